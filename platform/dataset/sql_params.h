#pragma once
// Named parameters (":name") in SQL text, turned into positional "?" placeholders so that every
// value is bound, never spliced, on every driver.
#include <QString>
#include <QStringList>

namespace zeq {

struct PositionalSql {
    QString sql;       // the text with each ":name" replaced by "?"
    QStringList names; // the parameter name of each "?", in order (a name may repeat)
};

// Leaves quoted texts ('…', "…", `…`), comments (-- …, /* … */) and "::" alone.
PositionalSql toPositional(const QString& sql);

// The distinct parameter names, in order of first appearance.
QStringList parameterNames(const QString& sql);

} // namespace zeq
