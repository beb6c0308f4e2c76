/*
 * Moves a dataset's current row over its view, whose entries are positions in rows_, and keeps the
 * bof_ and eof_ flags that tell when a move ran past either end. Each moving call first throws if
 * the dataset is closed, then runs checkBrowseMode, and only then changes the row. Row changes are
 * signalled through notify. locate finds a row by field value, first through a cached sorted index
 * for integer fields and otherwise by a linear scan. Bookmarks name a row by its id and, as a
 * fallback, by its key values.
 */
#include "platform/dataset/dataset.h"

#include "platform/dataset/dataset_internal.h"

#include <algorithm>
#include <limits>

namespace zeq {

using namespace dataset_detail;

// ---- Dataset: navigation -------------------------------------------------------------------------

void Dataset::requireBrowse(const char* what) const {
    // Throws DatabaseError on a closed dataset, naming the action, e.g. "move in".
    if (!isOpen())
        throw DatabaseError(QStringLiteral("%1: cannot %2 a closed dataset").arg(name_, QLatin1String(what)));
}

void Dataset::setState(DatasetState s) {
    // Setting the same state again emits nothing.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void Dataset::setCurrent(int row, bool emitAlways) {
    // emitAlways makes listeners hear of the row even when it has not changed.
    if (row == current_ && !emitAlways)
        return;
    current_ = row;
    notify([this, row] { emit currentRowChanged(row); });
}

void Dataset::notifyRowsReset() {
    notify([this] {
        emit rowsReset();
        // Listeners hear the current row after the reset, so they can re-read it.
        emit currentRowChanged(current_);
    });
}

void Dataset::followMaster(bool force) {
    Dataset* m = master_.data();
    // With no master, or a master not inside notify, a failure reaches the caller at once.
    if (!m || m->notifying_ == 0) {
        masterMoved(force);
        return;
    }
    // The master's other receivers (the grids on it) still hear of its change; the failure is
    // passed on once they have.
    try {
        masterMoved(force);
    } catch (...) {
        // Only the first failure is kept.
        if (!m->deferredFailure_)
            m->deferredFailure_ = std::current_exception();
    }
}

void Dataset::first() {
    requireBrowse("move in");
    checkBrowseMode();
    // On an empty view the current row is -1 and both bof_ and eof_ are set.
    setCurrent(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
}

void Dataset::last() {
    requireBrowse("move in");
    checkBrowseMode();
    // On an empty view this sets -1, and bof_ is set too.
    setCurrent(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void Dataset::next() {
    requireBrowse("move in");
    checkBrowseMode();
    if (current_ + 1 < int(view_.size())) {
        setCurrent(current_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
        bof_ = view_.empty();
    }
}

void Dataset::prior() {
    requireBrowse("move in");
    checkBrowseMode();
    if (current_ > 0) {
        setCurrent(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        eof_ = view_.empty();
    }
}

void Dataset::moveBy(int distance) {
    requireBrowse("move in");
    checkBrowseMode();
    if (view_.empty())
        return;
    // For example, current 2 and distance -5 in a 10-row view gives row 0 with bof_ set and eof_
    // clear.
    const int target = std::clamp(current_ + distance, 0, int(view_.size()) - 1);
    bof_ = current_ + distance < 0;
    eof_ = current_ + distance >= int(view_.size());
    setCurrent(target);
}

void Dataset::setRecNo(int recNo) {
    requireBrowse("move in");
    checkBrowseMode();
    if (view_.empty())
        return;
    // recNo counts from 1, so recNo 1 is view position 0; out-of-range numbers go to the nearer
    // end.
    setCurrent(std::clamp(recNo - 1, 0, int(view_.size()) - 1));
    bof_ = eof_ = false;
}

bool Dataset::locate(const QString& fieldName, const QVariant& value) {
    requireBrowse("search in");
    checkBrowseMode();
    const auto fi = fieldIndex(fieldName);
    if (!fi)
        throw notFound(name_, fieldName);
    const FieldDef& d = fields_[size_t(*fi)];
    QVariant wanted;
    try {
        wanted = normalize(d, value);
    } catch (const DatabaseError&) {
        return false; // a value the field cannot hold matches no row
    }
    // nullopt means the index cannot answer and the scan below runs; -1 means no row matches.
    if (const auto row = locateByIndex(*fi, wanted)) {
        if (*row < 0)
            return false;
        setCurrent(*row);
        bof_ = eof_ = false;
        return true;
    }
    // The wanted value's forms are made once, not per row.
    const bool wantedNull = wanted.isNull();
    const bool wantedNumeric = !wantedNull && isNumericVariant(wanted);
    const double wantedNumber = wantedNumeric ? numberOf(wanted) : 0.0;
    const QString wantedText = wantedNull ? QString() : wanted.toString();
    const QVariant none;
    for (size_t i = 0; i < view_.size(); ++i) {
        const QVector<QVariant>& values = rows_[size_t(view_[i])].values;
        const QVariant& v = *fi < values.size() ? values.at(*fi) : none;
        // Integer fields hold 64-bit integers: a row of that type is compared straight from its
        // storage (a null one still matches nothing).
        if (wantedNumeric && v.typeId() == QMetaType::LongLong) {
            // A number matches whatever variant type it was given in, e.g. wanted 5 as an int or
            // 5.0 as a double both find a stored 5LL.
            if (double(*static_cast<const qlonglong*>(v.constData())) == wantedNumber && !v.isNull()) {
                setCurrent(int(i));
                bof_ = eof_ = false;
                return true;
            }
            continue;
        }
        bool equal;
        if (v.isNull() || wantedNull)
            equal = v.isNull() && wantedNull;
        else if (wantedNumeric && isNumericVariant(v))
            equal = numberOf(v) == wantedNumber;
        else
            equal = v.toString() == wantedText;
        if (equal) {
            setCurrent(int(i));
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

std::optional<int> Dataset::locateByIndex(int field, const QVariant& wanted) {
    // Only stored integer fields are indexed; calculated and other fields fall back to the scan.
    if (!isIntegerKind(fields_[size_t(field)].kind) || fields_[size_t(field)].calculated)
        return std::nullopt;
    LocateIndex& index = locateIndex_;
    // The index is rebuilt whenever another field is searched or the view changes (viewVersion_).
    if (index.field != field || index.viewVersion != viewVersion_) {
        index.field = field;
        index.viewVersion = viewVersion_;
        index.usable = true;
        index.rows.clear();
        index.firstNull = -1;
        index.rows.reserve(view_.size());
        for (size_t i = 0; i < view_.size() && index.usable; ++i) {
            const QVector<QVariant>& values = rows_[size_t(view_[i])].values;
            if (qint64 number; field < values.size() && plainInteger(values.at(field), number)) {
                // Compared as locate compares numbers: as doubles.
                index.rows.emplace_back(double(number), int(i));
            } else if (field >= values.size() || values.at(field).isNull()) {
                if (index.firstNull < 0)
                    index.firstNull = int(i);
            } else {
                // A non-null value that is not a 64-bit integer makes the index unusable for this
                // field and view.
                index.usable = false;
            }
        }
        // Rows read in the order of their key (a bank by its numbers) are in order already.
        if (!index.usable)
            index.rows.clear();
        else if (!std::is_sorted(index.rows.begin(), index.rows.end()))
            std::sort(index.rows.begin(), index.rows.end());
    }
    if (!index.usable)
        return std::nullopt;
    // A wanted value the field holds is a 64-bit integer or null.
    if (wanted.isNull())
        return index.firstNull;
    if (!isNumericVariant(wanted))
        return std::nullopt;
    // Equal values lie together, the first shown row first.
    const double number = numberOf(wanted);
    // Pairs sort by number, then by view position, so lower_bound with the smallest int finds the
    // first shown match. For example, values 7, 3, 7 at positions 0, 1, 2 give (3,1), (7,0),
    // (7,2), and wanted 7 returns 0, as the scan would.
    const auto it = std::lower_bound(index.rows.begin(), index.rows.end(),
                                     std::pair<double, int>(number, std::numeric_limits<int>::min()));
    return it == index.rows.end() || it->first != number ? -1 : it->second;
}

Bookmark Dataset::bookmark() const {
    // With no current row the bookmark is empty.
    if (current_ < 0 || current_ >= int(view_.size()))
        return {};
    const Row& r = rows_[size_t(view_[size_t(current_)])];
    return {r.id, keyValues(r.values)};
}

// Only the row id is checked here, not the key values that gotoBookmark also tries.
bool Dataset::bookmarkValid(const Bookmark& b) const {
    if (!b.isValid())
        return false;
    for (int i : view_)
        if (rows_[size_t(i)].id == b.rowId)
            return true;
    return false;
}

bool Dataset::gotoBookmark(const Bookmark& b) {
    requireBrowse("move in");
    checkBrowseMode();
    if (!b.isValid())
        return false;
    for (size_t i = 0; i < view_.size(); ++i)
        if (rows_[size_t(view_[i])].id == b.rowId) {
            setCurrent(int(i));
            bof_ = eof_ = false;
            return true;
        }
    // A row whose id has changed can still be found by equal key values, the first in the view
    // winning.
    if (!b.key.isEmpty())
        for (size_t i = 0; i < view_.size(); ++i)
            if (keyValues(rows_[size_t(view_[i])].values) == b.key) {
                setCurrent(int(i));
                bof_ = eof_ = false;
                return true;
            }
    // When nothing matches, the current row stays where it was.
    return false;
}

} // namespace zeq
