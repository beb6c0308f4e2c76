#pragma once
// The spreadsheet export of a banded grid: one worksheet with the band row (each band merged over
// its visible columns), the column captions, and every row the grid shows (after its filters), in
// the grid's column order. Numbers, Booleans, dates and date-times are written as native cells;
// texts as UTF-8 strings. The workbook is written to a temporary file beside the target, which
// replaces the target only when the whole workbook has been written.
#include <QString>
#include <stdexcept>

namespace zeq {

class BandedGrid;

// A failure to write the workbook; the message names the file and the library's reason.
class XlsxExportError : public std::runtime_error {
public:
    explicit XlsxExportError(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The default extension of the export format and the save dialog's filter.
QString xlsxExtension();    // ".xlsx"
QString xlsxDialogFilter(); // "Excel (*.xlsx)"
// fileName with ".xlsx" appended unless it already ends in it (without regard to case).
QString xlsxFinalFileName(const QString& fileName);

// Writes the grid to fileName (used as given). Throws XlsxExportError.
void exportGridToXlsx(const BandedGrid& grid, const QString& fileName,
                      const QString& sheetName = QStringLiteral("otázky"));

} // namespace zeq
