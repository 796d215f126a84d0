#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace sdx::catalogue {
class Database;
}

namespace sdx::test {

// A new empty catalogue "Sonduvex.mdb" in a temporary folder that is also the program
// folder for the test's lifetime.
class TempCatalogue
{
public:
    TempCatalogue();
    ~TempCatalogue();

    QString folder() const { return m_dir.path(); }
    QString path() const;
    std::shared_ptr<catalogue::Database> open() const;
    // Adds one tabData record with the given field values (LongName and DiskVolume
    // default to a unique path and "TESTVOL").
    void addRecord(const QVariantMap& fields) const;
    void addStyle(const QString& name) const;
    void addClass(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace sdx::test
