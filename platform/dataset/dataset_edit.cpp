/*
 * Editing for the dataset goes through a buffer. edit and append fill buffer_ and enter Edit or
 * Insert state. post writes the buffer to the database with an UPDATE or INSERT, moves it into the
 * row, then rebuilds or extends the view. cancel drops the buffer and, for an insert, removes the
 * provisional row. remove deletes the current row by its key. Each statement is matched to its
 * table row through resolvedKeys_, which fetch fills. rows_, view_, insertRow_ and current_ must
 * agree after every call.
 */
#include "platform/dataset/dataset.h"

#include "platform/dataset/dataset_internal.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace zeq {

using namespace dataset_detail;

// ---- Dataset: editing ----------------------------------------------------------------------------

void Dataset::requireWritable() const {
    // The browse check comes first, so a closed or edit-state dataset reports that before the
    // read-only error.
    requireBrowse("modify");
    if (readOnly_)
        throw DatabaseError(QStringLiteral("%1: cannot modify a read-only dataset").arg(name_));
}

// Calling edit again while a buffer is open keeps the existing buffer and its changes.
void Dataset::edit() {
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    requireWritable();
    // Without a current row there is nothing to edit; it never turns into an append.
    if (current_ < 0)
        return;
    // current_ indexes view_, which holds indexes into rows_, so two lookups reach the stored
    // values.
    buffer_ = rows_[size_t(view_[size_t(current_)])].values;
    bufferCalcStale_ = false;
    modified_ = false;
    setState(DatasetState::Edit);
}

void Dataset::append() {
    requireWritable();
    // Any pending edit or insert is posted if modified and dropped otherwise, so only one
    // provisional row exists at a time.
    checkBrowseMode();
    Row r;
    r.values.resize(fieldCount());
    r.id = nextRowId_++;
    rows_.push_back(std::move(r));
    // insertRow_ indexes rows_, not view_. accepts() and the view sort use it to keep this row
    // visible and last.
    insertRow_ = int(rows_.size()) - 1;
    view_.push_back(insertRow_);
    ++viewVersion_;
    // A buffer of its own, not one shared with the provisional row that the first set copies.
    buffer_ = QVector<QVariant>(fieldCount());
    // The new row's calculated fields are made when one of them is read, or when it is posted.
    bufferCalcStale_ = !calcFields_.empty();
    modified_ = false;
    current_ = int(view_.size()) - 1;
    bof_ = eof_ = false;
    setState(DatasetState::Insert);
    notifyRowsReset();
}

void Dataset::cancel() {
    if (state_ == DatasetState::Edit) {
        buffer_.clear();
        bufferCalcStale_ = false;
        modified_ = false;
        setState(DatasetState::Browse);
        notify([this] {
            emit recordChanged(-1);
            if (current_ >= 0)
                emit rowChanged(current_);
        });
    } else if (state_ == DatasetState::Insert) {
        // With 6 shown rows and the appended one at view position 5, the rebuild leaves 5.
        // current_ then becomes 4, the row shown just before the append.
        const int removed = insertRow_;
        insertRow_ = -1;
        rows_.erase(rows_.begin() + removed);
        buffer_.clear();
        bufferCalcStale_ = false;
        modified_ = false;
        const int keep = current_;
        current_ = keep;
        // The rebuild clamps current_ to the smaller view. The line below then moves it back one
        // row.
        rebuildView(std::nullopt);
        if (!view_.empty())
            current_ = std::clamp(keep - 1, 0, int(view_.size()) - 1);
        setState(DatasetState::Browse);
        notifyRowsReset();
    }
}

void Dataset::checkBrowseMode() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    // An unmodified buffer is cancelled, which for an insert removes the untouched provisional
    // row.
    if (modified_)
        post();
    else
        cancel();
}

void Dataset::post() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw DatabaseError(QStringLiteral("%1: dataset not in edit or insert mode").arg(name_));
    if (beforePost_)
        beforePost_(*this);
    // The database is written before the row or state changes. If a write throws, the buffer and
    // the Edit or Insert state remain, so the caller can correct values and post again.
    const bool inserting = state_ == DatasetState::Insert;
    bool leftToDatabase = false;
    if (inserting)
        leftToDatabase = writeInsert();
    else
        writeUpdate();
    const int rowIndex = view_[size_t(current_)];
    Row& row = rows_[size_t(rowIndex)];
    // The buffer is moved, not copied. buffer_ is cleared just below, so no stale copy is left.
    row.values = std::move(buffer_);
    if (inserting) {
        // Only a row with fields the database filled in has values to read back.
        if (leftToDatabase)
            refreshRowFromTable(row);
        insertRow_ = -1;
    }
    // Calculated fields are recomputed from the stored values, including any the database filled
    // in.
    calcRow(row.values);
    buffer_.clear();
    bufferCalcStale_ = false;
    modified_ = false;
    const quint64 id = row.id;
    const int before = current_;
    // A posted insert always tells that the rows changed; only an update compares the views.
    std::vector<int> oldView;
    if (!inserting)
        oldView = view_;
    // The fast path applies only when the appended row would end up last anyway. It then keeps the
    // view and only bumps the version and cursor flags.
    if (inserting && appendedRowStaysLast(rowIndex)) {
        // What rebuildView(id) makes of it, without filtering and comparing every row again.
        ++viewVersion_;
        current_ = int(view_.size()) - 1;
        bof_ = current_ <= 0;
        eof_ = false;
    } else {
        rebuildView(id);
    }
    setState(DatasetState::Browse);
    // An update whose view order and membership are unchanged sends per-row signals instead of a
    // full reset.
    if (view_ != oldView || inserting) {
        notifyRowsReset();
    } else {
        notify([this, before] {
            emit recordChanged(-1);
            emit rowChanged(current_);
            if (before != current_)
                emit currentRowChanged(current_);
        });
    }
}

void Dataset::writeUpdate() {
    const QString table = effectiveUpdateTable();
    if (table.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no table to update").arg(name_));
    if (resolvedKeys_.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the table %2 has no key to update by").arg(name_, table));
    Connection& c = requireConnection();
    const QVector<QVariant>& old = rows_[size_t(view_[size_t(current_)])].values;
    QStringList sets;
    QVariantList values;
    // Only non-calculated fields whose values differ from the stored row go into SET. If the user
    // changed nothing, no statement runs.
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef& d = fields_[size_t(i)];
        if (d.calculated || sameValue(old.value(i), buffer_.value(i)))
            continue;
        // Placeholders are numbered from the shared values list. Changing two fields with one key
        // column gives SET a = p0, b = p1 WHERE id = p2.
        sets << c.quoteIdentifier(d.name) + QStringLiteral(" = ") +
                    Connection::placeholder(int(values.size()));
        values << bindValue(d, buffer_.value(i));
    }
    if (sets.isEmpty())
        return;
    QStringList where;
    for (const QString& k : resolvedKeys_) {
        const auto i = fieldIndex(k);
        if (!i)
            throw notFound(name_, k);
        where << c.quoteIdentifier(fields_[size_t(*i)].name) + QStringLiteral(" = ") +
                     Connection::placeholder(int(values.size()));
        // The WHERE clause binds the key as stored before the edit, so an edit that changes a key
        // field still finds its row.
        values << bindValue(fields_[size_t(*i)], old.value(*i));
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(c.quoteIdentifier(table), sets.join(QStringLiteral(", ")),
                                 where.join(QStringLiteral(" AND ")));
    const int n = c.execNamed(sql, values);
    // Zero matches means the row is gone or its key changed. More than one means the key is not
    // unique. Either way post throws and the dataset keeps its edit state.
    if (n != 1)
        throw DatabaseError(QStringLiteral("%1: the row to update was not found in %2 (changed or deleted by "
                                           "another user); %3 rows matched")
                                .arg(name_, table)
                                .arg(n));
}

bool Dataset::writeInsert() {
    const QString table = effectiveUpdateTable();
    if (table.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no table to insert into").arg(name_));
    Connection& c = requireConnection();
    std::vector<int> columns;
    QVariantList values;
    int autoInc = -1;
    if (!autoIncField_.isEmpty())
        autoInc = fieldIndex(autoIncField_).value_or(-1);
    bool omitted = false;
    static const QVariant none;
    columns.reserve(size_t(fieldCount()));
    values.reserve(fieldCount());
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef& d = fields_[size_t(i)];
        if (d.calculated)
            continue;
        const QVariant& v = i < buffer_.size() ? buffer_.at(i) : none;
        // Null fields are left out of the INSERT so column defaults apply. Any omitted column
        // except an auto-increment one makes post read the row back.
        if (v.isNull()) {
            omitted = omitted || i != autoInc;
            continue;
        }
        columns.push_back(i);
        values << bindValue(d, v);
    }
    // Rows of one dataset mostly fill the same columns: their statement text is made once.
    if (lastInsert_.table != table || lastInsert_.columns != columns || lastInsert_.sql.isEmpty()) {
        QStringList cols, marks;
        for (const int i : columns) {
            cols << c.quoteIdentifier(fields_[size_t(i)].name);
            marks << Connection::placeholder(int(marks.size()));
        }
        // With no columns to bind, the statement uses the MySQL form or the DEFAULT VALUES form
        // depending on the connection.
        if (cols.isEmpty())
            lastInsert_.sql =
                c.isMysql() ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(c.quoteIdentifier(table))
                            : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(c.quoteIdentifier(table));
        else
            lastInsert_.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(c.quoteIdentifier(table), cols.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", ")));
        lastInsert_.table = table;
        lastInsert_.columns = std::move(columns);
    }
    QVariant id;
    c.execNamed(lastInsert_.sql, values, &id);
    // The id the connection reports fills an empty auto-increment field. Without one, the row is
    // read back so that the key can still be found.
    if (autoInc >= 0 && buffer_.value(autoInc).isNull()) {
        if (id.isValid() && !id.isNull())
            buffer_[autoInc] = normalize(fields_[size_t(autoInc)], id);
        else
            omitted = true;
    }
    return omitted;
}

void Dataset::refreshRowFromTable(Row& row) {
    // Reads the inserted row back, so that values the database assigned (defaults) show.
    const QString table = effectiveUpdateTable();
    const QVariantList key = keyValues(row.values);
    // A row without a complete key cannot be located, so it keeps its posted values.
    if (table.isEmpty() || key.isEmpty())
        return;
    for (const QVariant& k : key)
        if (k.isNull())
            return;
    Connection& c = requireConnection();
    QStringList where;
    QVariantList values;
    for (const QString& k : resolvedKeys_) {
        const int i = *fieldIndex(k);
        where << c.quoteIdentifier(fields_[size_t(i)].name) + QStringLiteral(" = ") +
                     Connection::placeholder(int(values.size()));
        values << bindValue(fields_[size_t(i)], row.values.value(i));
    }
    QSqlQuery* prepared = nullptr;
    try {
        prepared = &c.prepared(QStringLiteral("SELECT * FROM %1 WHERE %2")
                                   .arg(c.quoteIdentifier(table), where.join(QStringLiteral(" AND "))));
    } catch (const DatabaseError&) {
        // A read-back that cannot be prepared is skipped. The insert has already succeeded.
        return;
    }
    QSqlQuery& q = *prepared;
    for (int i = 0; i < values.size(); ++i)
        Connection::bindNamed(q, i, values[i]);
    if (q.exec() && q.next()) {
        const QSqlRecord rec = q.record();
        for (int j = 0; j < rec.count(); ++j)
            if (const auto i = fieldIndex(rec.fieldName(j)); i && !fields_[size_t(*i)].calculated) {
                try {
                    row.values[*i] = normalize(fields_[size_t(*i)], q.value(j));
                } catch (const DatabaseError&) {
                }
            }
    }
    // Finishing the kept statement releases it for its next use on the connection.
    q.finish();
}

void Dataset::remove() {
    requireWritable();
    // Removing during an insert only discards the provisional row. No DELETE is sent.
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DatasetState::Edit)
        cancel();
    if (current_ < 0)
        throw DatabaseError(
            QStringLiteral("%1: cannot perform this operation on an empty dataset").arg(name_));
    const QString table = effectiveUpdateTable();
    if (table.isEmpty() || resolvedKeys_.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no table and key to delete by").arg(name_));
    Connection& c = requireConnection();
    const int rowIndex = view_[size_t(current_)];
    const QVector<QVariant>& values = rows_[size_t(rowIndex)].values;
    QStringList where;
    QVariantList bind;
    for (const QString& k : resolvedKeys_) {
        const int i = *fieldIndex(k);
        where << c.quoteIdentifier(fields_[size_t(i)].name) + QStringLiteral(" = ") +
                     Connection::placeholder(int(bind.size()));
        bind << bindValue(fields_[size_t(i)], values.value(i));
    }
    const int n = c.execNamed(QStringLiteral("DELETE FROM %1 WHERE %2")
                                  .arg(c.quoteIdentifier(table), where.join(QStringLiteral(" AND "))),
                              bind);
    // When the DELETE does not match exactly one row, it throws and the row stays in rows_.
    if (n != 1)
        throw DatabaseError(QStringLiteral("%1: the row to delete was not found in %2").arg(name_, table));
    rows_.erase(rows_.begin() + rowIndex);
    const int keep = current_;
    rebuildView(std::nullopt);
    // The cursor stays at the same view position, so the next row moves up. Deleting the last of 5
    // rows at position 4 leaves it at 3.
    current_ = view_.empty() ? -1 : std::clamp(keep, 0, int(view_.size()) - 1);
    notifyRowsReset();
}

} // namespace zeq
