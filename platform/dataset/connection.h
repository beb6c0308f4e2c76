#pragma once
// One database connection over Qt SQL (QSQLITE for the results file, QMYSQL for the question bank).
// It opens lazily, when the first dataset or statement needs it. Statements run in auto-commit.
// The password is kept in memory only: describe() and every error text leave it out.
#include "platform/dataset/database_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

namespace zeq {

class Connection {
public:
    // driver: "QSQLITE" or "QMYSQL". name: the component's name, used in messages.
    Connection(QString name, QString driver);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }
    // What the user knows the database as ("databáza otázok"), the subject of its messages; the
    // component's name until one is set.
    void setDisplayName(const QString& v) { displayName_ = v; }
    const QString& displayName() const { return displayName_.isEmpty() ? name_ : displayName_; }
    const QString& driver() const { return driver_; }
    bool isSqlite() const { return sqlite_; }
    bool isMysql() const { return mysql_; }

    // Settings; they take effect at the next open.
    void setDatabaseName(const QString& v) { databaseName_ = v; }
    const QString& databaseName() const { return databaseName_; }
    void setHostName(const QString& v) { hostName_ = v; }
    const QString& hostName() const { return hostName_; }
    void setPort(int v) { port_ = v; }
    int port() const { return port_; }
    void setUserName(const QString& v) { userName_ = v; }
    const QString& userName() const { return userName_; }
    void setPassword(const QString& v) { password_ = v; }
    void setConnectOptions(const QString& v) { connectOptions_ = v; }
    const QString& connectOptions() const { return connectOptions_; }
    // Statements run right after the connection opens (session settings).
    void setInitStatements(const QStringList& v) { initStatements_ = v; }
    // A SQLite file must exist already (the program creates no database); on by default.
    void setRequireExistingFile(bool v) { requireExistingFile_ = v; }
    // Runs before each open (the question bank loads its connection settings here); may throw.
    void setBeforeConnect(std::function<void(Connection&)> f) { beforeConnect_ = std::move(f); }

    // Opens the connection unless it is open; throws DatabaseError. Inside one user action
    // (platform/core/event_guard.h) a failed open is tried only once: later uses in the same action
    // get the same error at once.
    void ensureOpen();
    bool isConnected() const;
    void close();

    // Runs one statement with bound values (positional "?" placeholders); returns the rows affected
    // and, when asked, the key the database assigned to an inserted row.
    int exec(const QString& sql, const QVariantList& values = {}, QVariant* lastInsertId = nullptr);
    // A statement prepared on this connection, kept for the next use of the same text on SQLite
    // (parsing costs more than running a one-row statement); finish() it after use. Throws
    // DatabaseError when it cannot be prepared.
    QSqlQuery& prepared(const QString& sql);
    // Binds a value to a statement's placeholder unless that value is bound there already.
    static void bind(QSqlQuery& q, int position, const QVariant& value);

    // The placeholders of the statements the layer makes itself: ":zeq0", ":zeq1", … each once and
    // in this order. Qt binds a value by name with one look-up, where a value bound by position
    // has the position's name made anew each time (most of the cost of a bound value).
    static QString placeholder(int position);
    // As exec(), for a statement whose placeholders are placeholder(0), placeholder(1), …
    int execNamed(const QString& sql, const QVariantList& values, QVariant* lastInsertId = nullptr);
    // As bind(), by placeholder(position).
    static void bindNamed(QSqlQuery& q, int position, const QVariant& value);

    // What the schema of a SQLite file says about one table, kept while the file's schema version
    // stays as it was when it was read; datasets of the connection share it. Emptied when the
    // connection closes or opens again.
    struct TableSchema {
        qint64 version = -1;
        std::map<QString, QString> declaredTypes; // by lower-case column name
        std::optional<QStringList> primaryKey;
    };
    std::unordered_map<QString, TableSchema>& tableSchemas() { return tableSchemas_; }
    // Tells the schema version just read from the file (-1: none could be read). The statements
    // kept from before a change are dropped: their result columns would be those of the old schema.
    void schemaVersionSeen(qint64 version);

    QSqlDatabase database() const;
    // Where the database is, for messages, without the password: "na serveri H:P (databáza D,
    // používateľ U)", or the SQLite file's path.
    QString describe() const;
    // Removes the password from a text that a driver produced.
    QString scrub(const QString& text) const;
    // Quotes an identifier for this driver.
    QString quoteIdentifier(const QString& name) const;

    // The error of a failed statement, marked when the server connection is gone.
    DatabaseError failure(const QSqlError& error) const;
    // Runs a statement (run: prepares, binds and executes on database(), throwing failure()); when
    // it finds the server connection gone, opens the connection again and runs it once more. A
    // server that is still away gives the open's error.
    template <class F> decltype(auto) reconnecting(F&& run) {
        try {
            return run();
        } catch (const DatabaseError& e) {
            if (!e.connectionLost())
                throw;
        }
        reopen();
        return run();
    }

private:
    QString name_;
    QString displayName_;
    QString driver_;
    // Which driver, told once (asked for every value bound).
    bool sqlite_ = false, mysql_ = false;
    QString connectionName_;
    QString databaseName_, hostName_, userName_, password_, connectOptions_;
    int port_ = -1;
    QStringList initStatements_;
    bool requireExistingFile_ = true;
    std::function<void(Connection&)> beforeConnect_;
    // Prepared statements of the open connection, by their text; emptied before it closes.
    std::unordered_map<QString, QSqlQuery> statements_;
    // The kept statement asked for last and its text (nodes stay where they are until removed).
    QSqlQuery* lastStatement_ = nullptr;
    QString lastText_;
    void forgetStatements();
    void reopen();
    // Throw a message that says why a SQLite file cannot serve: missing, a folder, not a plain
    // file, unreadable (before the open) or no database (right after it).
    void checkDatabaseFile() const;
    void checkSqliteHeader(QSqlDatabase& db) const;
    // The action in which the last open failed, and its error (0: the last open did not fail).
    unsigned long long failedOpenAction_ = 0;
    QString failedOpenMessage_;
    QSqlQuery scratch_;                                     // the statement of a driver that keeps none
    std::unordered_map<QString, TableSchema> tableSchemas_; // by table name as asked for
    qint64 schemaVersion_ = -1;
    void dropStatements();
    // Whether value is what bound holds already (then binding it again changes nothing).
    static bool isBound(const QVariant& bound, const QVariant& value);
    int run(const QString& sql, const QVariantList& values, QVariant* lastInsertId, bool named);
    int runOnce(const QString& sql, const QVariantList& values, QVariant* lastInsertId, bool named);
    void open();
};

} // namespace zeq
