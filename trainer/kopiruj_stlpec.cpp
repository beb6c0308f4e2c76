/*
 * Copies one column's value from the neighbouring row into the editor of the row that had focus,
 * by moving the grid's navigator to that row and back again.
 */
#include "trainer/kopiruj_stlpec.h"

namespace zeq {

void KopirujStlpec(KopirujStlpecGrid& view, int column, int typ) {
    if (typ == 0) {
        if (view.focusedRowIndex() > 0) {
            view.navigatorPrior();
            const QString text = view.valueText(column);
            view.navigatorNext();
            view.setEditValue(column, text);
        }
    } else if (typ == 1) {
        const int start = view.focusedRowIndex();
        view.navigatorNext();
        // Only a row index greater than the start shows that the move happened; otherwise no step
        // back is taken and nothing is written.
        if (view.focusedRowIndex() > start) {
            const QString text = view.valueText(column);
            view.navigatorPrior();
            view.setEditValue(column, text);
        }
    }
}

} // namespace zeq
