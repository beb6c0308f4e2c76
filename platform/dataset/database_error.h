#pragma once
// The exception of the database layer: a failing connection, statement, post or field access.
#include <QString>
#include <stdexcept>

namespace zeq {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace zeq
