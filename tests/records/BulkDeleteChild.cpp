// Deletes every record of a catalogue with the bulk delete, printing the number of
// records deleted so far at every yield, slowly enough to be killed in the middle of a
// batch. Used by the kill test of the bulk delete.
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/Toolkit.h"
#include "records/BulkDeletion.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

class CountingToolkit : public sdx::Toolkit
{
public:
    int msgBox(const QString& text, int, const QString&) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return sdx::answer::Abort;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    sdx::FileDialogResult showOpen(const sdx::FileDialogRequest&) override { return { 32755, {} }; }
    std::optional<QString> browseForFolder(const QString&, const QString&) override { return {}; }
    void clipboardClear() override { }
    void clipboardSetText(const QString&) override { }
    void beep() override { }
    sdx::MousePointer mousePointer() const override { return sdx::MousePointer::Default; }
    void setMousePointer(sdx::MousePointer) override { }
    void doEvents() override
    {
        std::printf("%d\n", ++m_yields);
        std::fflush(stdout);
        QThread::usleep(200);
    }
    QPoint cursorPos() const override { return {}; }

private:
    int m_yields = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    CountingToolkit toolkit;
    sdx::setToolkit(&toolkit);
    try {
        auto db = sdx::catalogue::Database::open(QString::fromLocal8Bit(argv[1]));
        auto set = sdx::catalogue::Recordset::open(db, QStringLiteral("tabData"));
        sdx::records::BulkDeletion(*set).run();
    } catch (const sdx::AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
