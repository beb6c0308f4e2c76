// The question grid's spreadsheet export over the demo bank, read back by python3-openpyxl: the
// sheet, the band row, the captions, the filtered rows, diacritics and native numbers and dates.
#include "bank_fixture.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "trainer/vastor_otazky_form.h"
#include "trainer/vastor_xlsx_export.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace zeq;

namespace {

// Reads the workbook with openpyxl and prints what a reviewer would check, as JSON.
const char* kReader = R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = list(ws.iter_rows(values_only=True))
def cell(v):
    if isinstance(v, (datetime.datetime, datetime.date)):
        return {"date": v.isoformat()}
    if isinstance(v, bool):
        return {"bool": v}
    if isinstance(v, (int, float)):
        return {"number": v}
    return v
print(json.dumps({
    "sheets": wb.sheetnames,
    "merged": sorted(str(r) for r in ws.merged_cells.ranges),
    "bands": [cell(v) for v in rows[0]],
    "captions": [cell(v) for v in rows[1]],
    "data": [[cell(v) for v in r] for r in rows[2:]],
}, ensure_ascii=False))
)";

// The reader script runs under python3 and is given up to 60 s. A non-zero exit fails the test and
// prints stderr. Output that is not JSON gives an empty object, so the later checks fail instead
// of crashing.
QJsonObject readBack(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), file});
    p.waitForFinished(60000);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

class XlsxExport : public BankFixture {
protected:
    void SetUp() override {
        BankFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(out.isValid());
        // The question window is docked, and the bank query is opened so the grid has rows to
        // export.
        form = dockFormVastorOtazky(&owner, &sheet);
        dm->fdpqryzeqotazky.open();
    }
    void TearDown() override {
        delete FormVastorOtazky;
        BankFixture::TearDown();
    }
    QWidget owner;
    QWidget sheet{&owner};
    TFormVastorOtazky* form = nullptr;
    QTemporaryDir out;
};

TEST_F(XlsxExport, FilteredRowsWithBandsCaptionsAndNativeCells) {
    // Only group "B" questions, by the grid's filter row.
    BandedGrid& grid = *form->cxgrdOtazky;
    grid.setFilterRowVisible(true);
    // The filter row filters the SKUPINA column for "B". The file name has diacritics and a space,
    // so the export must handle such paths.
    grid.setFilterText(form->bankModel->columnOf(QStringLiteral("SKUPINA")), QStringLiteral("B"));
    const QString file = out.filePath(QStringLiteral("otázky banky.xlsx"));
    exportGridToXlsx(grid, file);

    const QJsonObject x = readBack(file);
    EXPECT_EQ(x[u"sheets"].toArray(), QJsonArray({QStringLiteral("otázky")}));
    // Bands over their visible columns: otázka 3, odpovede 4, popis 3 (ZAKON, MN, DMN hidden), ostatné 2.
    EXPECT_EQ(x[u"merged"].toArray(), QJsonArray({"A1:C1", "D1:G1", "H1:J1", "K1:L1"}));
    const QJsonArray bands = x[u"bands"].toArray();
    ASSERT_EQ(bands.size(), 12);
    EXPECT_EQ(bands[0].toString(), QStringLiteral("otázka"));
    EXPECT_EQ(bands[3].toString(), QStringLiteral("odpovede"));
    EXPECT_EQ(bands[7].toString(), QStringLiteral("popis"));
    EXPECT_EQ(bands[10].toString(), QStringLiteral("ostatné"));
    QStringList captions;
    for (const QJsonValue& v : x[u"captions"].toArray())
        captions << v.toString();
    EXPECT_EQ(captions[0], grid.columnCaption(form->bankModel->columnOf(QStringLiteral("PORCISLO"))));
    EXPECT_EQ(captions[7], QStringLiteral("popis, text zo zákona, \nMN, DMN alebo ML"));
    EXPECT_EQ(captions[9], QStringLiteral("autor/autori\nodpovede"));
    // Captions keep their line breaks as "\n" only, with no "\r" left in any of them.
    EXPECT_FALSE(captions.join(QString()).contains(QLatin1Char('\r')));

    // Exactly the filtered rows, as the server counts them, with numbers and dates as such.
    const QJsonArray data = x[u"data"].toArray();
    // The export must contain exactly the rows the server counts for this filter.
    EXPECT_EQ(QString::number(data.size()),
              bank.adminQuery(QStringLiteral("SELECT COUNT(*) FROM zeqotazky2022 WHERE SKUPINA LIKE '%B%'")));
    ASSERT_FALSE(data.isEmpty());
    const QJsonArray firstRow = data[0].toArray();
    // toInt(-1) turns a missing or non-numeric first cell into -1, which fails the check and
    // prints the row.
    const int porcislo = firstRow[0].toObject()[u"number"].toInt(-1);
    ASSERT_GT(porcislo, 0) << QJsonDocument(firstRow).toJson().toStdString();
    const auto server = [&](const char* field) {
        return bank.adminQuery(QStringLiteral("SELECT %1 FROM zeqotazky2022 WHERE PORCISLO=%2")
                                   .arg(QLatin1String(field))
                                   .arg(porcislo));
    };
    EXPECT_EQ(firstRow[1].toString(), QStringLiteral("B"));
    EXPECT_EQ(firstRow[2].toString(), server("OTAZKA")); // diacritics intact
    EXPECT_TRUE(firstRow[2].toString().contains(QStringLiteral("otázka")));
    EXPECT_EQ(QString::number(firstRow[10].toObject()[u"number"].toInt(-1)), server("POCETNOST"));
    // Column 11 must be a native date whose first ten ISO characters match the server's DATUM
    // text.
    EXPECT_EQ(firstRow[11].toObject()[u"date"].toString().left(10), server("DATUM"));
}

TEST_F(XlsxExport, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const QString file = out.filePath(QStringLiteral("otazky.xlsx"));
    {
        // The scope closes the file before the export tries to replace it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // An over-long text (more than Excel's 32,767 characters per cell) fails the export.
    dm->fdpqryzeqotazky.close();
    // Closing the query before the update and opening it after makes the export read the
    // 40,000-character POPIS of row 7.
    bank.adminQuery(QStringLiteral("UPDATE zeqotazky2022 SET POPIS = REPEAT('á', 40000) WHERE PORCISLO = 7"));
    dm->fdpqryzeqotazky.open();
    try {
        exportGridToXlsx(*form->cxgrdOtazky, file);
        FAIL() << "an over-long cell was written";
    } catch (const XlsxExportError& e) {
        // The export must throw XlsxExportError, and its message must name the target file.
        EXPECT_TRUE(e.message().contains(file)) << e.what();
    }
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Counting hidden files too, the folder holds only the old file, untouched, so the failed
    // write left nothing behind.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("otazky.xlsx")});
}

TEST(XlsxNames, TheFinalNameGetsOneExtension) {
    // A name already ending in .xlsx, in any letter case, is kept. Any other name, even one ending
    // in .xls, gets ".xlsx" appended.
    EXPECT_EQ(xlsxFinalFileName(QStringLiteral("/a/otazky.xlsx")), QStringLiteral("/a/otazky.xlsx"));
    EXPECT_EQ(xlsxFinalFileName(QStringLiteral("/a/otazky.XLSX")), QStringLiteral("/a/otazky.XLSX"));
    EXPECT_EQ(xlsxFinalFileName(QStringLiteral("/a/otazky")), QStringLiteral("/a/otazky.xlsx"));
    EXPECT_EQ(xlsxFinalFileName(QStringLiteral("/a/otazky.xls")), QStringLiteral("/a/otazky.xls.xlsx"));
}

} // namespace
