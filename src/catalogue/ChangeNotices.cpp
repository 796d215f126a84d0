#include "catalogue/ChangeNotices.h"

#include "catalogue/PostgresSchema.h"
#include "catalogue/Schema.h"
#include "catalogue/ServerCatalogue.h"
#include "catalogue/ServerLocation.h"
#include "platform/AppError.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <libpq-fe.h>

#include <algorithm>
#include <utility>

namespace sdx::catalogue {
namespace {

PGconn* libpqHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

bool hasNoticeTrigger(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON "
                                      "c.oid = t.tgrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE n.nspname = current_schema() AND c.relname = 'tabData' AND t.tgname = ?")))
        return false;
    query.bindValue(0, kRecordsChangedTrigger);
    return query.exec() && query.next() && query.value(0).toLongLong() > 0;
}

// A catalogue made before the notices existed gets their trigger, in one transaction
// and one client at a time (the creation's lock). A client that may not change the
// schema leaves it as it is: the catalogue works as before, without notices.
void addNoticeTrigger(QSqlDatabase& db)
{
    if (hasNoticeTrigger(db) || !db.transaction())
        return;
    QSqlQuery query(db);
    bool done = query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    query.bindValue(0, QVariant(qint64(kApplicationId)));
    done = done && query.exec();
    // Another client may have added it while this one waited for the lock.
    if (done && !hasNoticeTrigger(db)) {
        for (const QString& statement : serverNoticeStatements())
            done = done && QSqlQuery(db).exec(statement);
    }
    if (!done || !db.commit())
        db.rollback();
}

} // namespace

QString clientMark()
{
    static const QString mark = QUuid::createUuid().toString(QUuid::Id128);
    return mark;
}

// The connection that listens, on the thread of the notices. Tells its owner through
// queued calls, which are dropped once the owner is gone.
class ChangeNotices::Listener : public QObject
{
public:
    explicit Listener(ChangeNotices* owner)
        : m_owner(owner)
        , m_retry(new QTimer(this)) // a child, so that it moves to the thread too
    {
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, [this] { connectNow(); });
    }
    ~Listener() override { dropConnection(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void watch(const QString& location)
    {
        m_retry->stop();
        dropConnection();
        m_location = location;
        m_missed = false;
        if (!m_location.isEmpty())
            connectNow();
    }

private:
    void connectNow()
    {
        dropConnection();
        m_connectionName = QStringLiteral("sdx-notices-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        bool listening = false;
        try {
            QSqlDatabase db = openServerConnection(m_location, m_connectionName);
            addNoticeTrigger(db);
            PGconn* connection = libpqHandle(db);
            listening = connection && QSqlQuery(db).exec(QStringLiteral("LISTEN ") + kRecordsChannel)
                && PQsocket(connection) >= 0;
            if (listening) {
                m_connection = connection;
                // Read here alone, not through Qt SQL's notifications: a connection the
                // server drops is then seen at once, and made again.
                m_socket = std::make_unique<QSocketNotifier>(PQsocket(connection), QSocketNotifier::Read);
                connect(m_socket.get(), &QSocketNotifier::activated, this, [this] { readNotices(); });
            }
        } catch (const AppError&) {
            m_connectionName.clear(); // openServerConnection removed it again
        }
        if (!listening) {
            lose(); // with no handle of the connection left
            return;
        }
        tell([](ChangeNotices& owner) { owner.setListening(true); });
        if (std::exchange(m_missed, false))
            tell([](ChangeNotices& owner) { owner.noticed(); });
        readNotices(); // notices that came with the answers above wait in libpq already
    }

    void readNotices()
    {
        if (!m_connection)
            return;
        if (PQconsumeInput(m_connection) == 0 || PQstatus(m_connection) != CONNECTION_OK) {
            lose();
            return;
        }
        const QByteArray channel = kRecordsChannel.toUtf8();
        const QByteArray own = clientMark().toUtf8();
        bool elsewhere = false;
        int passedOver = 0;
        while (PGnotify* notice = PQnotifies(m_connection)) {
            if (channel == notice->relname) {
                const bool ours = own == notice->extra;
                elsewhere = elsewhere || !ours;
                passedOver += ours ? 1 : 0;
            }
            PQfreemem(notice);
        }
        if (elsewhere)
            tell([](ChangeNotices& owner) { owner.noticed(); });
        if (passedOver > 0)
            tell([passedOver](ChangeNotices& owner) { owner.m_passedOver += passedOver; });
    }

    // Gone, or not made: tried again later; the owner hears of the changes once back.
    void lose()
    {
        const bool was = m_connection != nullptr;
        dropConnection();
        m_missed = true;
        if (was)
            tell([](ChangeNotices& owner) { owner.setListening(false); });
        m_retry->start(kRetryMs);
    }

    void dropConnection()
    {
        // The notifier goes first: libpq may have closed its socket already.
        m_socket.reset();
        m_connection = nullptr;
        if (m_connectionName.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (db.isValid()) {
                forgetServerConnection(db.driver());
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
    }

    template <typename Call> void tell(Call call)
    {
        ChangeNotices* owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, call] { call(*owner); }, Qt::QueuedConnection);
    }

    ChangeNotices* m_owner;
    QTimer* m_retry;
    QString m_location;
    QString m_connectionName;
    PGconn* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_socket;
    bool m_missed = false;
};

ChangeNotices::ChangeNotices(QObject* parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &ChangeNotices::quietOver);
}

ChangeNotices::~ChangeNotices()
{
    if (!m_thread)
        return;
    // The listener goes with its thread (and its connection with it, on that thread).
    m_thread->quit();
    m_thread->wait();
}

void ChangeNotices::watch(const QString& location)
{
    const QString wanted = isServerLocation(location) ? location : QString();
    if (wanted == m_location)
        return;
    m_location = wanted;
    m_quiet.stop();
    m_pending = false;
    m_gap = kQuietMs;
    setListening(false);
    if (!m_thread) {
        if (wanted.isEmpty())
            return;
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("sdx-notices"));
        m_listener = new Listener(this);
        m_listener->moveToThread(m_thread.get());
        connect(m_thread.get(), &QThread::finished, m_listener, &QObject::deleteLater);
        m_thread->start();
    }
    Listener* listener = m_listener;
    QMetaObject::invokeMethod(
        listener, [listener, wanted] { listener->watch(wanted); }, Qt::QueuedConnection);
}

void ChangeNotices::setListening(bool listening)
{
    if (listening == m_listening)
        return;
    m_listening = listening;
    emit listeningChanged(listening);
}

void ChangeNotices::noticed()
{
    if (m_location.isEmpty())
        return;
    if (m_quiet.isActive()) {
        m_pending = true;
        return;
    }
    deliver();
}

void ChangeNotices::quietOver()
{
    if (std::exchange(m_pending, false))
        deliver();
}

void ChangeNotices::deliver()
{
    QElapsedTimer took;
    took.start();
    emit recordsChangedElsewhere();
    // A window that takes long to show the changes (a large set read again from the
    // server) spends at most about a third of its time on them during a burst.
    m_gap = static_cast<int>(std::clamp<qint64>(2 * took.elapsed(), kQuietMs, 4000));
    m_quiet.start(m_gap);
}

} // namespace sdx::catalogue
