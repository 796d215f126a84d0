#pragma once

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "support/TempCatalogue.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace sdx::test {

// A new empty catalogue in a temporary folder.
class CatalogueFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The same suites run against a server catalogue (see serverCatalogueRun()).
        if (serverCatalogueRun()) {
            m_server.emplace();
            if (!m_server->available())
                GTEST_SKIP() << m_server->reason().toStdString();
            m_path = m_server->location();
            catalogue::Database::createIfMissing(m_path);
        } else {
            m_path = m_dir.filePath(QStringLiteral("Sonduvex.mdb"));
            catalogue::Database::createEmpty(m_path);
        }
        m_db = catalogue::Database::open(m_path);
    }

    // Adds records to tabData with the given titles (path = "/midi/<title>.mid").
    void addTitles(const QStringList& titles)
    {
        catalogue::BulkInsert insert(m_db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
        for (const QString& title : titles)
            insert.add({ title, QStringLiteral("/midi/%1.mid").arg(title), QStringLiteral("MIDI") });
        insert.commit();
    }

    std::unique_ptr<catalogue::Recordset> open(const QString& source = QStringLiteral("tabData"))
    {
        return catalogue::Recordset::open(m_db, source);
    }

    // Titles of the set from its current position to the end.
    static QStringList titlesFromHere(catalogue::Recordset& set, const QString& field = QStringLiteral("Title"))
    {
        QStringList titles;
        while (!set.eof()) {
            titles << set.value(field).toString();
            set.moveNext();
        }
        return titles;
    }

    QTemporaryDir m_dir;
    std::optional<TempServerDatabase> m_server;
    QString m_path;
    std::shared_ptr<catalogue::Database> m_db;
};

// The error number a call throws as AppError, 0 when it throws nothing.
inline int errorNumberOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AppError& error) {
        return error.number();
    }
    return 0;
}

} // namespace sdx::test
