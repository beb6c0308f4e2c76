#pragma once
// Copying a cell value from the neighbouring row of the question grid (Ctrl+D: previous row,
// Ctrl+E: next row), over what the grid offers: its focused row, its navigator's previous and next
// buttons, a column's value in the focused row and the focused cell's editor.
#include <QString>

namespace zeq {

class KopirujStlpecGrid {
public:
    virtual ~KopirujStlpecGrid() = default;
    virtual int focusedRowIndex() const = 0;
    virtual void navigatorPrior() = 0;
    virtual void navigatorNext() = 0;
    // The column's value in the focused row, as text.
    virtual QString valueText(int column) const = 0;
    // Puts a text into the column's cell editor (of the row focused when the copy started).
    virtual void setEditValue(int column, const QString& text) = 0;
};

// typ 0: from the previous row; typ 1: from the next row; other values do nothing. At the first
// (typ 0) or last (typ 1) row nothing changes.
void KopirujStlpec(KopirujStlpecGrid& view, int column, int typ);

} // namespace zeq
