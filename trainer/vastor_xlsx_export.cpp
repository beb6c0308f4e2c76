/*
 * Turns a banded grid into a one-sheet xlsx workbook through libxlsxwriter. exportGridToXlsx first
 * collects the visible columns in display order and reserves a temporary file beside the target.
 * It then writes band captions to row 0, column captions to row 1 and data from row 2, using
 * cellKindOf and dateTimeOf to pick each cell's native type. Every library error goes through
 * Writer, which throws XlsxExportError naming the target. A scope guard closes the workbook on
 * early exits, and a rename moves the finished file over the target.
 */
#include "trainer/vastor_xlsx_export.h"

#include "platform/core/day_number.h"
#include "platform/core/variant_number.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <optional>
#include <xlsxwriter.h>

namespace zeq {

namespace {

// Excel's limit for the text of one cell.
constexpr int kMaxCellText = 32767;
// Upper bound, in character units, for each computed column width and for what one text cell can
// add to it.
constexpr int kMaxColumnWidth = 60;

// How a cell is stored; Text is also the fallback whenever a typed value fails to convert.
enum class CellKind { Text, Number, Boolean, Date, DateTime };

// Holds only the target name, so that every failure message can name the file; it keeps no
// libxlsxwriter state.
class Writer {
public:
    explicit Writer(QString target) : target_(std::move(target)) {}

    // Never returns: the library's error text is appended only when an error code is given, then
    // the exception is thrown.
    [[noreturn]] void fail(const QString& what, lxw_error e = LXW_NO_ERROR) const {
        QString m = QStringLiteral("XLS súbor %1 sa nepodarilo vytvoriť: %2").arg(target_, what);
        if (e != LXW_NO_ERROR)
            m += QStringLiteral(" (") + QString::fromUtf8(lxw_strerror(e)) + QStringLiteral(")");
        throw XlsxExportError(m);
    }
    void check(lxw_error e, const QString& what) const {
        if (e != LXW_NO_ERROR)
            fail(what, e);
    }

private:
    QString target_;
};

// When the model is a DatasetTableModel with a dataset, the field's declared kind wins over the
// value's own type, and unlisted kinds become Text. Otherwise a numeric variant (Booleans
// excluded, so they reach the Boolean case) is a Number, and the QVariant type decides the rest.
CellKind cellKindOf(const QAbstractItemModel& model, int column, const QVariant& raw) {
    if (const auto* dm = qobject_cast<const DatasetTableModel*>(&model); dm && dm->dataset()) {
        switch (dm->dataset()->fieldDef(dm->fieldIndexOf(column)).kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::LargeInt:
        case FieldKind::Float:
            return CellKind::Number;
        case FieldKind::Boolean:
            return CellKind::Boolean;
        case FieldKind::Date:
            return CellKind::Date;
        case FieldKind::DateTime:
            return CellKind::DateTime;
        default:
            return CellKind::Text;
        }
    }
    if (isNumberVariant(raw, BoolIsNumber::No))
        return CellKind::Number;
    switch (raw.typeId()) {
    case QMetaType::Bool:
        return CellKind::Boolean;
    case QMetaType::QDate:
        return CellKind::Date;
    case QMetaType::QDateTime:
        return CellKind::DateTime;
    default:
        return CellKind::Text;
    }
}

// A QDate counts as midnight of that day; any other value is tried as a day number, and nullopt
// sends the cell to the text path.
std::optional<QDateTime> dateTimeOf(const QVariant& raw) {
    if (raw.typeId() == QMetaType::QDateTime)
        return raw.toDateTime();
    if (raw.typeId() == QMetaType::QDate)
        return QDateTime(raw.toDate(), QTime(0, 0));
    if (const auto day = parseDayNumber(raw))
        return dateTimeFromDayNumber(*day);
    return std::nullopt;
}

// Column captions and band captions carry "\n" line breaks in the sheet.
QByteArray cellText(const QString& text) {
    // Converting CRLF to LF keeps a Windows-style break from leaving a stray carriage return in
    // the cell.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.toUtf8();
}

} // namespace

QString xlsxExtension() {
    return QStringLiteral(".xlsx");
}

QString xlsxDialogFilter() {
    return QStringLiteral("Excel (*.xlsx)");
}

// The check ignores case, so "Data.XLSX" stays as it is, while "data" becomes "data.xlsx".
QString xlsxFinalFileName(const QString& fileName) {
    if (fileName.endsWith(xlsxExtension(), Qt::CaseInsensitive))
        return fileName;
    return fileName + xlsxExtension();
}

void exportGridToXlsx(const BandedGrid& grid, const QString& fileName, const QString& sheetName) {
    Writer w(fileName);
    const QAbstractItemModel* source = grid.sourceModel();
    // Without a source model there are no values to read, so the export stops before any file is
    // created.
    if (!source)
        w.fail(QStringLiteral("mriežka nemá údaje"));

    // Visible columns in the order shown.
    const GridHeader* header = grid.header();
    QList<int> columns;
    // logicalIndex maps each visual position back to a model column; a negative index is skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column >= 0 && !grid.isColumnHidden(column))
            columns << column;
    }

    const QFileInfo target(fileName);
    // The temporary file lies in the target's own directory, so the final rename stays within one
    // file system. The leading dot and the XXXXXX template give a hidden, unique name.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        w.fail(QStringLiteral("dočasný súbor sa nedá vytvoriť v adresári ") + target.absolutePath());
    // Only the name is kept and the file is closed, so that libxlsxwriter can open the path
    // itself. The QTemporaryFile object still removes the file at scope exit until autoremove is
    // turned off.
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close();

    lxw_workbook* workbook = workbook_new(tempName.constData());
    if (!workbook)
        w.fail(QStringLiteral("zošit sa nedá založiť"));
    // Closes the workbook on every path; a close after a failure only frees it.
    struct Closer {
        // Held by reference, so setting workbook to nullptr before the explicit close disarms the
        // guard.
        lxw_workbook*& wb;
        ~Closer() {
            if (wb)
                workbook_close(wb);
        }
    } closer{workbook};

    // A null result is reported as an invalid sheet name.
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
    if (!sheet)
        w.fail(QStringLiteral("neplatný názov hárku ") + sheetName);

    // The workbook owns these formats. Number and Boolean cells are written with no format
    // (nullptr).
    lxw_format* bandFormat = workbook_add_format(workbook);
    format_set_bold(bandFormat);
    format_set_align(bandFormat, LXW_ALIGN_CENTER);
    format_set_bg_color(bandFormat, 0xFFFFE1);
    format_set_border(bandFormat, LXW_BORDER_THIN);
    lxw_format* captionFormat = workbook_add_format(workbook);
    format_set_bold(captionFormat);
    format_set_text_wrap(captionFormat);
    format_set_align(captionFormat, LXW_ALIGN_VERTICAL_TOP);
    format_set_border(captionFormat, LXW_BORDER_THIN);
    lxw_format* textFormat = workbook_add_format(workbook);
    format_set_text_wrap(textFormat);
    format_set_align(textFormat, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "d.m.yyyy");
    format_set_align(dateFormat, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* dateTimeFormat = workbook_add_format(workbook);
    format_set_num_format(dateTimeFormat, "d.m.yyyy h:mm:ss");
    format_set_align(dateTimeFormat, LXW_ALIGN_VERTICAL_TOP);

    // Row 0: the bands over their visible columns; row 1: the captions.
    for (int band = 0; band < grid.bandCount(); ++band) {
        const QList<int> bandColumns = grid.bandVisibleColumns(band);
        if (bandColumns.isEmpty())
            continue;
        // first and last are positions within columns, not model indices. A band over a single
        // visible column is written as an ordinary cell rather than as a merged range.
        const auto first = lxw_col_t(columns.indexOf(bandColumns.first()));
        const auto last = lxw_col_t(columns.indexOf(bandColumns.last()));
        const QByteArray caption = cellText(grid.bandCaption(band));
        if (first == last)
            w.check(worksheet_write_string(sheet, 0, first, caption.constData(), bandFormat),
                    QStringLiteral("pás ") + grid.bandCaption(band));
        else
            w.check(worksheet_merge_range(sheet, 0, first, 0, last, caption.constData(), bandFormat),
                    QStringLiteral("pás ") + grid.bandCaption(band));
    }
    // Widths start at 8 and grow to the longest caption line plus 2. For example, a caption with
    // lines of 4 and 5 characters needs 7, so the width stays 8.
    QList<int> widths(columns.size(), 8);
    for (int c = 0; c < columns.size(); ++c) {
        const QString caption = grid.columnCaption(columns[c]);
        w.check(worksheet_write_string(sheet, 1, lxw_col_t(c), cellText(caption).constData(), captionFormat),
                QStringLiteral("stĺpec ") + caption);
        for (const QString& line : caption.split(QLatin1Char('\n')))
            widths[c] = qMax(widths[c], int(line.size()) + 2);
    }

    // The shown rows.
    const int rows = grid.shownRowCount();
    for (int r = 0; r < rows; ++r) {
        const int sourceRow = grid.sourceRow(r);
        // Data starts below the two header rows. The error location uses r + 3 because Excel
        // numbers rows from 1.
        const auto row = lxw_row_t(r + 2);
        for (int c = 0; c < columns.size(); ++c) {
            const QModelIndex index = source->index(sourceRow, columns[c]);
            // RawValueRole is tried first so that typed values reach the sheet; models that do not
            // answer it fall back to EditRole. A null value leaves the cell empty.
            QVariant raw = source->data(index, DatasetTableModel::RawValueRole);
            if (!raw.isValid())
                raw = source->data(index, Qt::EditRole);
            if (raw.isNull())
                continue;
            const auto col = lxw_col_t(c);
            const QString where = QStringLiteral("riadok %1, stĺpec %2").arg(r + 3).arg(c + 1);
            switch (cellKindOf(*source, columns[c], raw)) {
            case CellKind::Number: {
                bool ok = false;
                // The ok flag decides. The continue skips both the text write and the width update
                // below, so numeric columns keep their caption-based width.
                const double v = raw.toDouble(&ok);
                if (ok) {
                    w.check(worksheet_write_number(sheet, row, col, v, nullptr), where);
                    continue;
                }
                break; // not a number after all: written as text
            }
            case CellKind::Boolean:
                w.check(worksheet_write_boolean(sheet, row, col, raw.toBool() ? 1 : 0, nullptr), where);
                continue;
            case CellKind::Date:
            case CellKind::DateTime: {
                const auto dt = dateTimeOf(raw);
                if (dt && dt->isValid()) {
                    const QDate d = dt->date();
                    const QTime t = dt->time();
                    // Milliseconds become fractional seconds; for example, 12:30:05.250 gives
                    // second 5.25.
                    lxw_datetime x{d.year(), d.month(),  d.day(),
                                   t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                    // cellKindOf is evaluated again to choose the format: Date gets the day-only
                    // format, DateTime the one with the time.
                    const bool dateOnly = cellKindOf(*source, columns[c], raw) == CellKind::Date;
                    w.check(
                        worksheet_write_datetime(sheet, row, col, &x, dateOnly ? dateFormat : dateTimeFormat),
                        where);
                    continue;
                }
                // An invalid or unparsable date also falls through to the text path.
                break;
            }
            case CellKind::Text:
                break;
            }
            // The text written is the display form, not the raw value. Text longer than Excel's
            // per-cell limit aborts the whole export rather than being truncated.
            const QString text = source->data(index, Qt::DisplayRole).toString();
            if (text.size() > kMaxCellText)
                w.fail(where + QStringLiteral(": text je dlhší ako %1 znakov").arg(kMaxCellText));
            w.check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), textFormat), where);
            // One text adds at most 60; for example, a 100-character text raises the width to 60.
            widths[c] = qMax(widths[c], qMin(int(text.size()) + 2, kMaxColumnWidth));
        }
    }
    for (int c = 0; c < columns.size(); ++c)
        w.check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMin(widths[c], kMaxColumnWidth),
                                     nullptr),
                QStringLiteral("šírka stĺpca"));
    // Freezing two rows keeps the band row and the caption row visible while scrolling.
    worksheet_freeze_panes(sheet, 2, 0);

    // The guard is disarmed first, so a failing close is not followed by a second close in its
    // destructor.
    lxw_workbook* wb = workbook;
    workbook = nullptr; // closed here, not by the closer
    w.check(workbook_close(wb), QStringLiteral("zápis súboru"));

    // The complete file replaces the target.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        w.fail(QStringLiteral("súbor sa nedá premenovať na ") + target.absoluteFilePath());
    // Autoremove is switched off only after a successful rename; if the rename fails, the
    // QTemporaryFile destructor deletes the temporary path.
    temp.setAutoRemove(false);
    // The temporary file was private to the user; the export is an ordinary document.
    QFile::setPermissions(target.absoluteFilePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace zeq
