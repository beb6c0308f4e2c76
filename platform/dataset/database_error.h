#pragma once
// The exception of the database layer: a failing connection, statement, post or field access.
#include <QString>
#include <stdexcept>

namespace zeq {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, bool connectionLost = false)
        : std::runtime_error(message.toUtf8().toStdString()), message_(message),
          connectionLost_(connectionLost) {}
    const QString& message() const { return message_; }
    // The server connection was found gone (server restarted, network lost) by this statement.
    bool connectionLost() const { return connectionLost_; }

private:
    QString message_;
    bool connectionLost_ = false;
};

} // namespace zeq
