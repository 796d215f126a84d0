/*
 * Puts the same search into the record page's find mode and into the command line's find, then
 * demands the same titles in the same order. The fixture fills one catalogue that both sides
 * search: the window's result is read from the page's recordset, the command line's from its JSON
 * output. Each row opens a new page under its own locale, which the window gets as Qt's default
 * and the command line as LC_ALL.
 */
#include "cli/CliTestSupport.h"
#include "records/gui/RecordPageFixture.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLocale>

namespace sdx::records::test {
namespace {

// The same examples typed into the window's find mode and given to `find`: both must
// select the same records.
class CliFindMatchesWindow : public RecordPageFixture
{
protected:
    void SetUp() override
    {
        RecordPageFixture::SetUp();
        catalogue.addStyle(QStringLiteral("Pop"));
        catalogue.addStyle(QStringLiteral("Polka"));
        // The first and third records share the tempo 120 and the day 12 July 1997 but differ in
        // time, so a date row finds one or the other: 14:33:00 gives "Lonely Night", 00:00:00
        // gives "lovely".
        add("Lonely Night", 120, 1, QDateTime(QDate(1997, 7, 12), QTime(14, 33, 0)), "MIDI_CD");
        add("Hello World", 90, 2, QDateTime(QDate(2001, 1, 2), QTime(8, 0, 0)), "MIDI_CD");
        add("lovely", 120, 1, QDateTime(QDate(1997, 7, 12), QTime(0, 0, 0)), "USB");
        add("Löwenzahn", 100, 2, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "USB");
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so a row's choice would otherwise reach
        // later tests.
        QLocale::setDefault(QLocale::c());
        RecordPageFixture::TearDown();
    }
    void add(const char* title, int tempo, int style, const QDateTime& date, const char* volume)
    {
        catalogue.addRecord({ { QStringLiteral("Title"), QString::fromUtf8(title) }, { QStringLiteral("Tempo"), tempo },
            { QStringLiteral("StyleID"), style }, { QStringLiteral("LastDate"), date },
            { QStringLiteral("DiskVolume"), QString::fromLatin1(volume) } });
    }
    // Sends a key press and release for each character, so the box's own key handling runs. The
    // key code is 0: only the event's text carries the character.
    static void type(QWidget* box, const QString& text)
    {
        box->setFocus();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &release);
        }
    }
    QStringList windowTitles()
    {
        QStringList titles;
        catalogue::Recordset* set = page->dattabData().recordset();
        // An empty recordset is at both ends at once and gives an empty list without being moved.
        if (!set || (set->bof() && set->eof()))
            return titles;
        for (set->moveFirst(); !set->eof(); set->moveNext())
            titles << set->value(QStringLiteral("Title")).toString();
        return titles;
    }
    QStringList cliTitles(const QStringList& examples, const QString& locale)
    {
        // Set in this process's environment, so it must stay in place until the run has returned.
        qputenv("LC_ALL", locale.toUtf8());
        const cli::test::CliResult r = cli::test::runCli(
            QStringList { QStringLiteral("find"), QStringLiteral("--catalogue"), catalogue.path() } + examples,
            home.path());
        qunsetenv("LC_ALL");
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList titles;
        // Each output line is parsed as one JSON object; a line that is not one adds an empty
        // title, which makes the comparison fail.
        for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            titles << QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("Title")).toString();
        return titles;
    }

    QTemporaryDir home;
};

TEST_F(CliFindMatchesWindow, WildcardNumberDateAndListExamples)
{
    const struct
    {
        int box; // txtFields index, -1 for the style list
        const char* typed;
        const char* argument;
        const char* locale;
    } rows[] = {
        { 0, "lo", "Title=lo", "C.UTF-8" },
        { 0, "l?v*", "Title=l?v*", "C.UTF-8" },
        { 0, "*ö*", "Title=*ö*", "C.UTF-8" },
        { 11, "120", "Tempo=120", "C.UTF-8" },
        { 19, "usb", "DiskVolume=usb", "C.UTF-8" },
        // A date alone is the whole day on the command line, midnight in the window:
        // with a time both mean that moment.
        { 10, "12.07.1997 00:00:00", "LastDate=12.07.1997 00:00:00", "de_DE.UTF-8" },
        { 10, "12.07.1997 14:33:00", "LastDate=12.07.1997 14:33:00", "de_DE.UTF-8" },
        { 10, "7/12/1997 14:33:00", "LastDate=7/12/1997 14:33:00", "en_US.UTF-8" },
        { -1, "Polka", "Style=Polka", "C.UTF-8" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.argument);
        // Cuts the encoding off: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8" becomes "C".
        const QString localeName = QString::fromLatin1(row.locale).section(QLatin1Char('.'), 0, 0);
        QLocale::setDefault(localeName == QLatin1String("C") ? QLocale::c() : QLocale(localeName));
        openPage();
        click(RecordCommand::SearchEnter);
        if (row.box >= 0) {
            type(page->txtFields(row.box), QString::fromUtf8(row.typed));
        } else {
            QComboBox* list = page->cboFields(0);
            list->setCurrentIndex(list->findText(QString::fromUtf8(row.typed)));
        }
        click(RecordCommand::Search);
        const QStringList inWindow = windowTitles();
        // Two empty lists would compare equal, so a row that finds nothing must fail here.
        EXPECT_FALSE(inWindow.isEmpty());
        EXPECT_EQ(cliTitles({ QString::fromUtf8(row.argument) }, QString::fromLatin1(row.locale)), inWindow);
        // The page goes before the globals are reset, and the next row opens its own.
        page.reset();
        resetGlobals();
    }
}

} // namespace
} // namespace sdx::records::test
