#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace sdx::catalogue {

// A catalogue on a PostgreSQL server, named by a location in libpq's URI form:
//   postgresql://[user@]host[:port]/dbname
//   postgresql:///dbname?host=/socket/dir
// Parts left out come from libpq's environment (PGHOST, PGUSER, PGDATABASE, ...) and
// service file (?service=name). A password is never part of a location: the location is
// kept in the settings and shown in messages, so a password in it would be stored and
// shown too. It comes from the password file (PGPASSFILE, ~/.pgpass) instead.
struct ServerLocation
{
    QString user;
    QString host; // a name, an address, or a socket folder (starts with /)
    int port = -1; // -1: libpq's default
    QString database;
    // Further connection parameters from the query (service, sslmode, ...), in order.
    QList<QPair<QString, QString>> options;
};

// True when the text names a server catalogue (postgresql:// or postgres://), whatever
// follows: anything else is the path of a catalogue file.
bool isServerLocation(const QString& location);

// The text as it may be shown or logged: a server location with any password left out
// (user:secret@ becomes user@, password=... goes); anything else as it is.
QString shownLocation(const QString& location);

// Reads a server location. Throws AppError (err::GenericStore) naming what is wrong: not
// a location, a password given, a parameter libpq does not know, a port that is no number.
ServerLocation parseServerLocation(const QString& location);

} // namespace sdx::catalogue
