#include "platform/dataset/connection.h"

#include "platform/core/event_guard.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <cstring>

namespace zeq {
namespace {
QAtomicInt serial;
}

Connection::Connection(QString name, QString driver)
    : name_(std::move(name)), driver_(std::move(driver)), sqlite_(driver_ == QLatin1String("QSQLITE")),
      mysql_(driver_ == QLatin1String("QMYSQL")),
      connectionName_(QStringLiteral("zeq-%1-%2").arg(name_).arg(serial.fetchAndAddRelaxed(1))) {}

Connection::~Connection() {
    dropStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(connectionName_, false);
}

bool Connection::isConnected() const {
    const QSqlDatabase db = database();
    return db.isValid() && db.isOpen();
}

void Connection::dropStatements() {
    forgetStatements();
    scratch_ = QSqlQuery();
    tableSchemas_.clear();
    schemaVersion_ = -1;
}

void Connection::schemaVersionSeen(qint64 version) {
    if (version >= 0 && schemaVersion_ >= 0 && version != schemaVersion_) {
        forgetStatements();
        scratch_ = QSqlQuery();
    }
    schemaVersion_ = version;
}

void Connection::forgetStatements() {
    lastStatement_ = nullptr;
    lastText_.clear();
    statements_.clear();
}

void Connection::close() {
    dropStatements();
    QSqlDatabase db = database();
    if (db.isValid())
        db.close();
}

QString Connection::describe() const {
    if (isSqlite())
        return databaseName_;
    return QStringLiteral("na serveri %1:%2 (databáza %3, používateľ %4)")
        .arg(hostName_)
        .arg(port_)
        .arg(databaseName_, userName_);
}

QString Connection::scrub(const QString& text) const {
    if (password_.isEmpty())
        return text;
    QString t = text;
    t.replace(password_, QStringLiteral("***"));
    return t;
}

QString Connection::quoteIdentifier(const QString& name) const {
    if (isMysql())
        return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) +
               QLatin1Char('`');
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

void Connection::ensureOpen() {
    if (isConnected())
        return;
    // A server that did not answer in this action is not waited for again in it.
    const unsigned long long action = currentUserAction();
    if (action != 0 && failedOpenAction_ == action)
        throw DatabaseError(failedOpenMessage_);
    failedOpenAction_ = 0;
    try {
        open();
    } catch (const DatabaseError& e) {
        failedOpenAction_ = action;
        failedOpenMessage_ = e.message();
        throw;
    }
}

void Connection::open() {
    // Statements of a connection that was closed behind our back are gone with it.
    dropStatements();
    if (beforeConnect_)
        beforeConnect_(*this);
    if (!QSqlDatabase::isDriverAvailable(driver_))
        throw DatabaseError(QStringLiteral("%1 sa nedá otvoriť: ovládač databázy %2 nie je nainštalovaný")
                                .arg(displayName(), driver_));
    if (isSqlite() && requireExistingFile_ && databaseName_ != QLatin1String(":memory:"))
        checkDatabaseFile();
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? database()
                          : QSqlDatabase::addDatabase(driver_, connectionName_);
    db.setDatabaseName(databaseName_);
    db.setHostName(hostName_);
    db.setPort(port_);
    db.setUserName(userName_);
    db.setPassword(password_);
    QString options = connectOptions_;
    // Affected rows count the rows matched, so that an update that changes nothing still proves that
    // its row exists.
    if (isMysql() && !options.contains(QLatin1String("CLIENT_FOUND_ROWS")))
        options +=
            (options.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("CLIENT_FOUND_ROWS=1");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        const QString err = scrub(e.databaseText().isEmpty() ? e.text() : e.databaseText());
        db.setPassword(QString());
        // The program's own sentence; the driver's text, in its language, only as the detail.
        throw DatabaseError(QStringLiteral("%1 %2 sa nedá otvoriť.\r\nspráva ovládača: %3")
                                .arg(displayName(), describe(), err));
    }
    if (isSqlite() && requireExistingFile_)
        checkSqliteHeader(db);
    for (const QString& s : initStatements_) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            const QString err = scrub(q.lastError().text());
            q.finish();
            db.close();
            throw DatabaseError(QStringLiteral("%1: spojenie sa nepodarilo nastaviť.\r\nspráva ovládača: %2")
                                    .arg(displayName(), err));
        }
    }
}

void Connection::checkDatabaseFile() const {
    // SQLite would create a missing file, and reports a folder or a file it cannot read only as
    // "unable to open database file"; the user is told which.
    const QFileInfo info(databaseName_);
    if (!info.exists())
        throw DatabaseError(
            QStringLiteral("%1: súbor databázy %2 neexistuje").arg(displayName(), databaseName_));
    if (info.isDir())
        throw DatabaseError(
            QStringLiteral("%1: %2 je adresár, nie súbor databázy").arg(displayName(), databaseName_));
    if (!info.isFile()) // a pipe or a device: opening it could wait forever
        throw DatabaseError(QStringLiteral("%1: %2 nie je súbor databázy").arg(displayName(), databaseName_));
    QFile file(databaseName_);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("%1: súbor databázy %2 sa nedá otvoriť: %3")
                                .arg(displayName(), databaseName_, file.errorString()));
}

void Connection::checkSqliteHeader(QSqlDatabase& db) const {
    // SQLite reads the file's header only at the first statement.
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return;
    const QSqlError error = q.lastError();
    q.finish();
    db.close();
    if (error.nativeErrorCode() == QLatin1String("26")) // SQLITE_NOTADB
        throw DatabaseError(
            QStringLiteral("%1: súbor %2 nie je databáza SQLite").arg(displayName(), databaseName_));
    throw DatabaseError(QStringLiteral("%1: %2").arg(displayName(), scrub(error.text())));
}

DatabaseError Connection::failure(const QSqlError& error) const {
    // The client's own errors for a connection that the server or the network ended:
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST and CR_SERVER_LOST_EXTENDED.
    const QString code = error.nativeErrorCode();
    const bool lost = isMysql() && (code == QLatin1String("2006") || code == QLatin1String("2013") ||
                                    code == QLatin1String("2055"));
    return DatabaseError(scrub(error.text()), lost);
}

void Connection::reopen() {
    close();
    ensureOpen();
}

QSqlQuery& Connection::prepared(const QString& sql) {
    ensureOpen();
    if (isSqlite()) {
        // The text of the last statement asked for again (a dataset's insert, row after row) is
        // known by its shared buffer, which cannot change while it is held here.
        if (lastStatement_ && sql.data_ptr().isSharedWith(lastText_.data_ptr()) &&
            sql.constData() == lastText_.constData() && sql.size() == lastText_.size())
            return *lastStatement_;
        if (auto it = statements_.find(sql); it != statements_.end()) {
            lastText_ = sql;
            lastStatement_ = &it->second;
            return it->second;
        }
        // A few statements repeat (the inserts and read-backs of each table); a connection that
        // runs many different texts starts its list again.
        if (statements_.size() >= 64)
            forgetStatements();
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(q.lastError());
    if (!isSqlite())
        return scratch_ = std::move(q);
    QSqlQuery& kept = statements_.emplace(sql, std::move(q)).first->second;
    lastText_ = sql;
    lastStatement_ = &kept;
    return kept;
}

bool Connection::isBound(const QVariant& bound, const QVariant& value) {
    // A prepared statement keeps its values from one run to the next; binding one costs more than
    // the row it goes into, so a value of the same type, nullness and content stays bound.
    // Only kinds whose equality means the same bound value are compared (not date-times, which
    // compare equal across time zones), each straight from its storage (doubles by their bits, so
    // that -0.0 is not 0.0). For these kinds a variant is null exactly when its null flag is set.
    const QVariant::Private& b = bound.data_ptr();
    const QVariant::Private& v = value.data_ptr();
    const int type = v.typeId();
    if (b.typeId() != type)
        return false;
    switch (type) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::QString:
    case QMetaType::Double:
        break;
    default:
        return false;
    }
    if (b.is_null != v.is_null)
        return false;
    if (v.is_null)
        return true;
    const void* x = bound.constData();
    const void* y = value.constData();
    switch (type) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(x) == *static_cast<const qlonglong*>(y);
    case QMetaType::Int:
        return *static_cast<const int*>(x) == *static_cast<const int*>(y);
    case QMetaType::QString:
        // A null text is bound as NULL, an empty one as ''.
        return static_cast<const QString*>(x)->isNull() == static_cast<const QString*>(y)->isNull() &&
               *static_cast<const QString*>(x) == *static_cast<const QString*>(y);
    default:
        return std::memcmp(x, y, sizeof(double)) == 0;
    }
}

void Connection::bind(QSqlQuery& q, int position, const QVariant& value) {
    if (!isBound(q.boundValue(position), value))
        q.bindValue(position, value);
}

QString Connection::placeholder(int position) {
#define ZEQ_PLACEHOLDER(n) QStringLiteral(":zeq" #n)
#define ZEQ_PLACEHOLDERS10(t)                                                                                \
    ZEQ_PLACEHOLDER(t##0), ZEQ_PLACEHOLDER(t##1), ZEQ_PLACEHOLDER(t##2), ZEQ_PLACEHOLDER(t##3),              \
        ZEQ_PLACEHOLDER(t##4), ZEQ_PLACEHOLDER(t##5), ZEQ_PLACEHOLDER(t##6), ZEQ_PLACEHOLDER(t##7),          \
        ZEQ_PLACEHOLDER(t##8), ZEQ_PLACEHOLDER(t##9)
    // The first forty as texts of the program, made by the compiler.
    static const QString written[] = {ZEQ_PLACEHOLDER(0),   ZEQ_PLACEHOLDER(1),    ZEQ_PLACEHOLDER(2),
                                      ZEQ_PLACEHOLDER(3),   ZEQ_PLACEHOLDER(4),    ZEQ_PLACEHOLDER(5),
                                      ZEQ_PLACEHOLDER(6),   ZEQ_PLACEHOLDER(7),    ZEQ_PLACEHOLDER(8),
                                      ZEQ_PLACEHOLDER(9),   ZEQ_PLACEHOLDERS10(1), ZEQ_PLACEHOLDERS10(2),
                                      ZEQ_PLACEHOLDERS10(3)};
#undef ZEQ_PLACEHOLDERS10
#undef ZEQ_PLACEHOLDER
    if (position >= 0 && position < int(std::size(written)))
        return written[position];
    return QStringLiteral(":zeq") + QString::number(position);
}

void Connection::bindNamed(QSqlQuery& q, int position, const QVariant& value) {
    // Named values are kept by their place in the text too, so the check by position holds.
    if (!isBound(q.boundValue(position), value))
        q.bindValue(placeholder(position), value);
}

int Connection::run(const QString& sql, const QVariantList& values, QVariant* lastInsertId, bool named) {
    // An insert may have reached the table before the connection broke: it is not run twice.
    // Other statements write the same values by key again, or read.
    if (lastInsertId || !isMysql())
        return runOnce(sql, values, lastInsertId, named);
    return reconnecting([&] { return runOnce(sql, values, lastInsertId, named); });
}

int Connection::runOnce(const QString& sql, const QVariantList& values, QVariant* lastInsertId, bool named) {
    QSqlQuery& q = prepared(sql);
    // The values bound now are read once; the list is let go before any value is bound, which
    // would otherwise copy it.
    std::array<bool, 64> same{};
    {
        const QVariantList bound = q.boundValues();
        for (qsizetype i = 0; i < values.size() && i < qsizetype(same.size()); ++i)
            same[size_t(i)] = i < bound.size() && isBound(bound.at(i), values[i]);
    }
    for (int i = 0; i < values.size(); ++i) {
        if (i < int(same.size()) && same[size_t(i)])
            continue;
        if (named)
            q.bindValue(placeholder(i), values[i]);
        else
            q.bindValue(i, values[i]);
    }
    if (!q.exec()) {
        DatabaseError err = failure(q.lastError());
        q.finish();
        throw err;
    }
    const int n = q.numRowsAffected();
    if (lastInsertId)
        *lastInsertId = q.lastInsertId();
    q.finish();
    return n;
}

int Connection::exec(const QString& sql, const QVariantList& values, QVariant* lastInsertId) {
    return run(sql, values, lastInsertId, false);
}

int Connection::execNamed(const QString& sql, const QVariantList& values, QVariant* lastInsertId) {
    return run(sql, values, lastInsertId, true);
}

} // namespace zeq
