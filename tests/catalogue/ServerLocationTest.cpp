#include "catalogue/ServerLocation.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

struct Parsed
{
    const char* location;
    const char* user;
    const char* host;
    int port;
    const char* database;
    const char* options; // key=value joined by "&"
};

TEST(ServerLocation, ReadsEveryPartOfALocation)
{
    const Parsed cases[] = {
        { "postgresql://nas/midi", "", "nas", -1, "midi", "" },
        { "postgresql://anna@nas:5433/midi", "anna", "nas", 5433, "midi", "" },
        { "POSTGRES://anna@nas/midi", "anna", "nas", -1, "midi", "" },
        { "postgresql:///midi?host=/run/postgresql", "", "/run/postgresql", -1, "midi", "" },
        { "postgresql://[::1]:5432/midi", "", "::1", 5432, "midi", "" },
        { "postgresql://a%40b@nas/my%20db", "a@b", "nas", -1, "my db", "" },
        { "postgresql://?service=studio", "", "", -1, "", "service=studio" },
        { "postgresql://nas/midi?sslmode=require&user=ben&port=6000", "ben", "nas", 6000, "midi", "sslmode=require" },
        // Everything left to libpq's environment and service file.
        { "postgresql://", "", "", -1, "", "" },
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.location);
        const ServerLocation parsed = parseServerLocation(QString::fromUtf8(c.location));
        EXPECT_EQ(parsed.user, QString::fromUtf8(c.user));
        EXPECT_EQ(parsed.host, QString::fromUtf8(c.host));
        EXPECT_EQ(parsed.port, c.port);
        EXPECT_EQ(parsed.database, QString::fromUtf8(c.database));
        QStringList options;
        for (const auto& [key, value] : parsed.options)
            options << key + QLatin1Char('=') + value;
        EXPECT_EQ(options.join(QLatin1Char('&')), QString::fromUtf8(c.options));
    }
}

TEST(ServerLocation, TellsLocationsFromFilePaths)
{
    EXPECT_TRUE(isServerLocation(QStringLiteral("postgresql://nas/midi")));
    EXPECT_TRUE(isServerLocation(QStringLiteral("PostgreSQL:///midi")));
    EXPECT_TRUE(isServerLocation(QStringLiteral("postgres://nas/midi")));
    for (const char* path : { "/home/anna/Sonduvex.mdb", "postgresql:/midi", "Sonduvex.mdb", "./postgresql://x", "" })
        EXPECT_FALSE(isServerLocation(QString::fromUtf8(path))) << path;
}

TEST(ServerLocation, ShowsLocationsWithoutTheirPassword)
{
    const std::pair<const char*, const char*> cases[] = {
        { "postgresql://anna:s3cret@nas/midi", "postgresql://anna@nas/midi" },
        { "postgresql://anna:s3cret@nas:5433", "postgresql://anna@nas:5433" },
        { "postgresql://nas/midi?sslmode=require&password=s3cret", "postgresql://nas/midi?sslmode=require" },
        { "postgresql://nas/midi?password=s3cret", "postgresql://nas/midi" },
        { "postgresql://anna@nas:5433/midi", "postgresql://anna@nas:5433/midi" },
        { "postgresql://nas/a@b", "postgresql://nas/a@b" },
        { "/home/anna:x@y/Sonduvex.mdb", "/home/anna:x@y/Sonduvex.mdb" },
    };
    for (const auto& [given, shown] : cases)
        EXPECT_EQ(shownLocation(QString::fromUtf8(given)), QString::fromUtf8(shown)) << given;
}

TEST(ServerLocation, RefusesPasswordsAndWhatLibpqWouldNotTake)
{
    struct Refused
    {
        const char* location;
        const char* says;
    };
    const Refused cases[] = {
        { "postgresql://anna:s3cret@nas/midi", "may not hold a password" },
        { "postgresql://nas/midi?password=s3cret", "may not hold a password" },
        { "postgresql://anna:@nas/midi", "may not hold a password" },
        { "postgresql://nas:port/midi", "no valid port number" },
        { "postgresql://nas:70000/midi", "no valid port number" },
        { "postgresql://nas/midi?sslmode=require;password=x", "';'" },
        { "postgresql://nas/midi?color=blue", "unknown parameter 'color'" },
        { "postgresql://a,b/midi", "several hosts" },
        { "/home/anna/Sonduvex.mdb", "not a postgresql:// location" },
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.location);
        try {
            parseServerLocation(QString::fromUtf8(c.location));
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.description().contains(QString::fromUtf8(c.says))) << error.description().toStdString();
            // A refused password is never repeated in the message.
            EXPECT_FALSE(error.description().contains(QStringLiteral("s3cret")));
        }
    }
}

} // namespace
