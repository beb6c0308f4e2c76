#pragma once
// The field kind and size a column's declared type gives (SQLite reports declared types only as
// text): "INTEGER" an integer, "VARCHAR(512)" a text of 512, "DATETIME" a date-time, …
#include "platform/dataset/dataset.h"

#include <QString>

namespace zeq {

// size: the number in the first parenthesis of digits, 0 without one.
FieldKind kindFromDeclaredType(const QString& declared, int& size);
// The same for any text, through Qt's upper case and a pattern; kindFromDeclaredType takes this
// way for text that is not short ASCII.
FieldKind kindFromAnyDeclaredType(const QString& declared, int& size);

} // namespace zeq
