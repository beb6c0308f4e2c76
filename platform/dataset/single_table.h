#pragma once
// The table of a statement "SELECT … FROM table" with nothing but a condition or an order after it:
// the dataset writes such a statement's rows back into that table when no update table is set.
#include <QString>

namespace zeq {

// The table name, or an empty text when the statement is not of that form. The form is
//   ^\s*select\s.+?\sfrom\s+[`"\[]?([A-Za-z_][A-Za-z0-9_]*)[`"\]]?\s*(?:(?:where|order)\s.*)?$
// without regard to case, "." matching line breaks; a text of ASCII characters is matched by hand
// (the same first match the pattern finds), any other through the pattern.
QString singleSelectTable(const QString& sql);

} // namespace zeq
