#include "catalogue/ServerLocation.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QUrl>

namespace sdx::catalogue {
namespace {

const QLatin1String kSchemes[] = { QLatin1String("postgresql://"), QLatin1String("postgres://") };

// The reason continues the sentence begun here, so callers pass a phrase that starts with a verb.
AppError badLocation(const QString& location, const QString& why)
{
    return AppError(err::GenericStore, QStringLiteral("The catalogue location '%1' %2.").arg(location, why));
}

AppError passwordRefused()
{
    // The location itself is not repeated: it holds the password.
    return AppError(err::GenericStore,
        QStringLiteral("A catalogue location may not hold a password: put it in the PostgreSQL password file "
                       "(PGPASSFILE or ~/.pgpass) instead."));
}

// Connection parameters a location may set beside the ones of its own parts. Others
// (password, and anything libpq does not know) are refused rather than passed on.
bool isKnownOption(const QString& key)
{
    // Names are compared exactly, so sslmode is accepted and SSLMode is refused.
    static const QStringList known { QStringLiteral("service"), QStringLiteral("passfile"),
        QStringLiteral("connect_timeout"), QStringLiteral("application_name"), QStringLiteral("sslmode"),
        QStringLiteral("sslcert"), QStringLiteral("sslkey"), QStringLiteral("sslrootcert"), QStringLiteral("sslcrl"),
        QStringLiteral("gssencmode"), QStringLiteral("krbsrvname"), QStringLiteral("target_session_attrs"),
        QStringLiteral("keepalives"), QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
        QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout"), QStringLiteral("hostaddr"),
        QStringLiteral("requirepeer"), QStringLiteral("channel_binding") };
    return known.contains(key);
}

// Turns my%20db into "my db". A plus sign stays a plus sign, unlike in web forms.
QString decoded(const QString& part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

int portNumber(const QString& location, const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // Accepts 1 to 65535; 0, 70000, an empty text and "54x" are all refused.
    if (!ok || port <= 0 || port > 65535)
        throw badLocation(location, QStringLiteral("has no valid port number ('%1')").arg(text));
    return port;
}

} // namespace

// Looks at the scheme only, in any letter case; a location that passes may still be refused by
// parseServerLocation.
bool isServerLocation(const QString& location)
{
    for (const QLatin1String scheme : kSchemes) {
        if (location.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString shownLocation(const QString& location)
{
    if (!isServerLocation(location))
        return location;
    const qsizetype start = location.indexOf(QStringLiteral("://")) + 3;
    QString shown = location;
    qsizetype end = shown.indexOf(QLatin1Char('/'), start);
    // The host part ends at the first '/' or '?', whichever comes first, so an '@' further on in
    // the path or the parameters is not taken for the end of the user.
    if (const qsizetype mark = shown.indexOf(QLatin1Char('?'), start); mark >= 0 && (end < 0 || mark < end))
        end = mark;
    // The last '@' counts, so a password that holds one goes entirely: user:p@w@host becomes
    // user@host.
    const qsizetype at = shown.lastIndexOf(QLatin1Char('@'), end < 0 ? -1 : end);
    if (at >= start) {
        const qsizetype colon = shown.indexOf(QLatin1Char(':'), start);
        // Only a colon before the '@' starts a password; in user@host:5432 it belongs to the port
        // and stays.
        if (colon >= 0 && colon < at)
            shown.remove(colon, at - colon);
    }
    if (const qsizetype mark = shown.indexOf(QLatin1Char('?')); mark >= 0) {
        QStringList kept;
        for (const QString& pair : shown.mid(mark + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            if (!pair.startsWith(QLatin1String("password=")) && pair != QLatin1String("password"))
                kept << pair;
        }
        shown.truncate(mark);
        // The '?' returns only if some parameter is left.
        if (!kept.isEmpty())
            shown += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    }
    return shown;
}

ServerLocation parseServerLocation(const QString& location)
{
    QString rest;
    for (const QLatin1String scheme : kSchemes) {
        if (location.startsWith(scheme, Qt::CaseInsensitive))
            rest = location.mid(scheme.size());
    }
    if (!isServerLocation(location))
        throw badLocation(location, QStringLiteral("is not a postgresql:// location"));

    ServerLocation result;
    QString query;
    // The parameters are cut off before the '/' is looked for, so a slash in a value such as a
    // file path does not start the database name.
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    QString authority = rest;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        result.database = decoded(rest.mid(slash + 1));
    }
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        // Tested before decoding: a plain colon is refused even with nothing after it, while %3A
        // is accepted as part of the user name.
        if (userInfo.contains(QLatin1Char(':')))
            throw passwordRefused();
        result.user = decoded(userInfo);
        authority = authority.mid(at + 1);
    }
    if (authority.contains(QLatin1Char(',')))
        throw badLocation(location, QStringLiteral("names several hosts; give one"));
    QString portText;
    // The brackets come first because the colons of the address would otherwise be read as the
    // start of a port. In [::1] the closing bracket is at 4, so the 3 characters from position 1
    // are the host.
    if (authority.startsWith(QLatin1Char('['))) { // an IPv6 address
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw badLocation(location, QStringLiteral("has an unclosed [ in its host"));
        result.host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (after.startsWith(QLatin1Char(':')))
            portText = after.mid(1);
        else if (!after.isEmpty())
            throw badLocation(location, QStringLiteral("has text after its host"));
    } else if (const qsizetype colon = authority.indexOf(QLatin1Char(':')); colon >= 0) {
        result.host = decoded(authority.left(colon));
        portText = authority.mid(colon + 1);
    } else {
        result.host = decoded(authority);
    }
    // A colon with nothing after it, as in "host:", leaves the port unset instead of failing.
    if (!portText.isEmpty())
        result.port = portNumber(location, portText);

    // Runs after the location's own parts, so host, port, dbname and user given here replace them:
    // host:5432 with ?port=5433 ends at 5433. An empty ?port= is refused.
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first '=' separates, so a value may contain more of them; a name without one
        // gets an empty value.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = decoded(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : decoded(pair.mid(equals + 1));
        if (key == QLatin1String("password"))
            throw passwordRefused();
        // Qt SQL hands the parameters to libpq separated by semicolons.
        if (value.contains(QLatin1Char(';')))
            throw badLocation(location, QStringLiteral("has a ';' in the parameter '%1'").arg(key));
        if (key == QLatin1String("host"))
            result.host = value;
        else if (key == QLatin1String("port"))
            result.port = portNumber(location, value);
        else if (key == QLatin1String("dbname"))
            result.database = value;
        else if (key == QLatin1String("user"))
            result.user = value;
        else if (isKnownOption(key))
            result.options.append({ key, value });
        else
            throw badLocation(location, QStringLiteral("has the unknown parameter '%1'").arg(key));
    }
    return result;
}

} // namespace sdx::catalogue
