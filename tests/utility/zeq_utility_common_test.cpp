// Suite settings: defaults, start with an injected clock, end, and the database password setting.
#include "platform/core/gui_thread.h"
#include "utility/zeq_dos_command.h"
#include "utility/zeq_utility_common.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace zeq;

namespace {

// Builds a local date and time from its parts; hours down to milliseconds default to zero, so
// at(y, mo, d) is midnight.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Each date is written as yyyyMMdd with zero padding, so year 999 becomes 0999 and one-digit
// months and days get a leading zero.
TEST(UtilityCommon, CommonDateHasEightDigits) {
    struct Case {
        QDate date;
        const char* text;
    } cases[] = {
        {QDate(2026, 12, 31), "20261231"},
        {QDate(2026, 2, 1), "20260201"},
        {QDate(2026, 1, 5), "20260105"},
        {QDate(999, 3, 4), "09990304"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zeqCommonDate(c.date), QString::fromLatin1(c.text));
}

TEST(UtilityCommon, DayNumberTimeStampAndSystemID) {
    // Day numbers count from 1899-12-30 at midnight as 0, and the time of day is the fraction, so
    // noon adds 0.5.
    EXPECT_DOUBLE_EQ(zeqDateTimeToDayNumber(at(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(zeqDateTimeToDayNumber(at(2026, 1, 5, 12)), 46027.5);
    // SystemID is ceil(day number × 100) mod 10000, as the Python oracle below computes: 46027.5 ×
    // 100 = 4602750, which leaves 2750.
    EXPECT_EQ(zeqSystemID(at(2026, 1, 5, 12)), 2750);
    // The timestamp holds milliseconds since midnight (12 h = 43200000) and a day count equal to
    // the day number plus 693594, so 0001-01-01 is day 1.
    EXPECT_EQ(zeqDateTimeToTimeStamp(at(2026, 1, 5, 12)), (TTimeStamp{43200000, 46027 + 693594}));
    EXPECT_EQ(zeqDateTimeToTimeStamp(at(1, 1, 1)).Date, 1);
}

// An independent oracle: Python's datetime arithmetic for the day number, ceil and modulo.
TEST(UtilityCommon, SystemIDAndCommonDateAgreeWithPython) {
    // At 2026-02-01 midnight the ID is 5400 (46054 × 100 mod 10000); 00:14:24 is 864 s, exactly
    // 0.01 of a day, where ceil(day × 100) steps, and the times a millisecond either side check
    // that this code and Python round alike. The others cover a year's last millisecond, a leap
    // day and one millisecond past whole days.
    const std::vector<QDateTime> times = {
        at(2026, 1, 5, 12),        at(2026, 12, 31, 23, 59, 59, 999), at(2026, 2, 1),
        at(2026, 2, 1, 0, 14, 24), at(2026, 2, 1, 0, 14, 23, 999),    at(2026, 2, 1, 0, 14, 24, 1),
        at(2024, 2, 29, 7, 3, 1),  at(2000, 1, 1, 0, 0, 0, 1),
    };
    // Python builds the day number from whole days plus milliseconds over 86400000, then prints
    // the date as yyyyMMdd and the ID, one line per time.
    QString script =
        QStringLiteral("import datetime, math\n"
                       "base = datetime.datetime(1899, 12, 30)\n"
                       "for s in %1:\n"
                       "    t = datetime.datetime.strptime(s, '%Y-%m-%dT%H:%M:%S.%f')\n"
                       "    d = t - base\n"
                       "    day = d.days + (d.seconds * 1000 + d.microseconds // 1000) / 86400000\n"
                       "    print(t.strftime('%Y%m%d'), math.ceil(day * 100) % 10000)\n");
    QStringList quoted;
    // zzz000 pads milliseconds to six digits, so that strptime's %f reads them as microseconds.
    for (const QDateTime& t : times)
        quoted << QLatin1Char('\'') + t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000")) +
                      QLatin1Char('\'');
    // arg fills only %1: the %Y, %m and other format codes have letters after the percent sign,
    // not digits.
    script = script.arg(QLatin1Char('[') + quoted.join(',') + QLatin1Char(']'));
    // popen rather than QProcess: it spawns through the C library, which ThreadSanitizer follows.
    QTemporaryDir dir;
    QFile file(dir.filePath("oracle.py"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    // The interpreter runs from its fixed path, and the script's standard output is read piece by
    // piece into one buffer.
    FILE* python = ::popen(("/usr/bin/python3 " + QFile::encodeName(file.fileName())).constData(), "r");
    ASSERT_NE(python, nullptr);
    QByteArray output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, python) != nullptr)
        output += buffer;
    // pclose returns the exit status, and zero means the script ran without error.
    EXPECT_EQ(::pclose(python), 0);
    const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    // Each time must have produced exactly one line, and lines are matched to times by position.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(times.size()));
    for (size_t k = 0; k < times.size(); ++k) {
        const QString expected = lines[static_cast<qsizetype>(k)];
        const qint32 id = zeqSystemID(times[k]);
        // The modulo keeps every ID within 0 to 9999.
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 9999);
        EXPECT_EQ(zeqCommonDate(times[k].date()) + ' ' + QString::number(id), expected)
            << times[k].toString(Qt::ISODateWithMs).toStdString();
    }
}

// The start data injects a fixed clock, 2026-12-31 10:30, a pumped GUI thread and a settings file
// in a fresh temporary directory, so the settings come only from what a test writes there.
class UtilityCommonStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        start.now = at(2026, 12, 31, 10, 30);
        start.gui = &gui;
        start.settingsFile = dir.filePath("zeq.test.conn.ini");
    }
    // Writes the settings file and then sets its permissions, by default owner read and write
    // only, which is the mode 0600 that the password test looks for.
    void writeSettings(const QByteArray& text,
                       QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        QFile file(start.settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        file.setPermissions(permissions);
    }

    QTemporaryDir dir;
    PumpedGuiThread gui;
    TUtilityCommonStart start;
};

// The 10:30 clock gives CommonTm0 and CommonTm1 37800000 ms since midnight, and 2026-12-31 is day
// number 46387, 360 days after the 46027 of 2026-01-05.
TEST_F(UtilityCommonStartTest, EveryDefault) {
    writeSettings("[suite]\ndatabasePassword=heslo-z-instalacie\n");
    TUtilityCommon s;
    s.start(start);
    // The values that are not empty, zero or false.
    const std::map<QString, QVariant> expected = {
        {"databaseUser", "SYSDBA"},
        {"databasePassword", "heslo-z-instalacie"},
        {"aOptionsExact", 0},
        {"aOptionsCaseInsensitive", int(loCaseInsensitive)},
        {"aOptionsPartial", int(loCaseInsensitive | loPartialKey)},
        {"SystemID", zeqSystemID(start.now)},
        {"CommonDate", "20261231"},
        {"Year", 2026},
        {"Month", 12},
        {"Day", 31},
        {"CommonTm0", QStringLiteral("%1/%2").arg(37800000).arg(46387 + 693594)},
        {"CommonTm1", QStringLiteral("%1/%2").arg(37800000).arg(46387 + 693594)},
        {"CommonMainUmiestnenie", true},
        {"CommonChybyZobrazitChyby", true},
        {"CommonLastFilterIndex", -1},
        {"CommonImportAll", 10},
        {"CommonExportTypAdresar", 1},
        {"CommonZobrazsuborXLS", true},
        {"CommonSpravcaPodlaWPU", true},
        {"CommonTlacFinancovanieSposob", "0"},
        {"commonGPmierka", 2000},
        {"commonVyslednyprienik", -1},
        {"commonPrimeranostVymeraOd", -5.0},
        {"commonPrimeranostVymeraDo", 5.0},
        {"commonPrimeranostHodnotaOd", -10.0},
        {"commonPrimeranostHodnotaDo", 10.0},
        {"commonPrimeranostTlacFarebne", true},
        {"CommonFormatIndex", -1},
        {"CommonZapisnicaSPN", true},
        {"CommonZapisnicaSPNTlac", true},
        {"CommonZapisnicaSPNDetail", true},
        {"CommonZapisnicaSPNZobraz", true},
        {"CommonZapisnicaRozdielne", true},
        {"CommonZapisnicaParcelyZobrazPocet", true},
        {"CommonZapisnicaParcelyZobrazBlok", true},
        {"CommonZapisnicaParcelyZobrazPriemernaVymera", true},
        {"CommonTlacSpiatocnaAdresa", 1},
        {"CommonZobrazChyby", true},
        {"CommonKontrolaVnorenia", true},
        {"CommonCisloBlokuZdroj", 1},
        {"commonSpory", true},
        {"CommonButtonHeight", 70},
        {"CommonOdchylkaCKNintravilan", 1},
        {"CommonOdchylkaCKNextravilan", 2},
        {"CommonOdchylkaEKNintravilan", 3},
        {"CommonOdchylkaEKNextravilan", 3},
        {"CommonOdchylkaZEQintravilan", 1},
        {"CommonOdchylkaZEQextravilan", 3},
        {"CommonMinPlocha", 0.01},
        {"CommonMinimalnaVymera", 400.0},
        {"CommonMinimalnaSpolocne", 25.0},
        {"CommonMinVymeraPP", 400.0},
        {"CommonMinVymeraLP", 2000.0},
        {"CommonProgressMax", 100},
        {"CommonKodKvalityCKNextravilan", 1},
        {"CommonKodKvalityCKNintravilan", 0},
        {"CommonKodKvalityEKNextravilan", 1},
        {"CommonKodKvalityEKNintravilan", 1},
        {"CommonKodKvalityZEQ", 0},
        {"CommonMierkaCKNext", 0},
        {"CommonMierkaCKNint", 3},
        {"CommonMierkaEKNext", 3},
        {"CommonMierkaEKNint", 3},
        {"CommonMierkaZEQ", 3},
        {"CommonOdchylkaExtravilanPercenta", 10.0},
        {"CommonOdchylkaIntravilanPercenta", 10.0},
        {"CommonOdchylkaExtravilanMetre", 10.0},
    };
    const QStringList names = TUtilityCommon::names();
    // names() lists 371 settings with no name given twice; removeDuplicates returns how many it
    // dropped.
    EXPECT_EQ(names.size(), 371);
    EXPECT_EQ(QStringList(names).removeDuplicates(), 0);
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(names.contains(name)) << name.toStdString();
        // Values are compared as text, so the expectation's variant type need not match the
        // field's.
        EXPECT_EQ(s.value(name).toString(), value.toString()) << name.toStdString();
    }
    // Everything else starts empty, at 0 or false (objects aside).
    const QStringList objects = {"CommonZalozky", "CommonCreateProcess"};
    for (const QString& name : names) {
        if (expected.count(name) != 0 || objects.contains(name))
            continue;
        const QVariant v = s.value(name);
        // Emptiness depends on the type: text, lists and byte arrays must be empty, booleans
        // false, anything convertible to double zero, and anything else is read as a list of
        // qint32 that must be empty.
        const bool empty = v.typeId() == QMetaType::QString       ? v.toString().isEmpty()
                           : v.typeId() == QMetaType::QStringList ? v.toStringList().join(QString()).isEmpty()
                           : v.typeId() == QMetaType::QByteArray  ? v.toByteArray().isEmpty()
                           : v.typeId() == QMetaType::Bool        ? !v.toBool()
                           : v.canConvert<double>()               ? v.toDouble() == 0.0
                                                                  : v.value<QList<qint32>>().isEmpty();
        EXPECT_TRUE(empty) << name.toStdString() << " = " << v.toString().toStdString();
    }
    // start creates both objects: CommonZalozky empty, and CommonCreateProcess not running, with
    // no end status and no parent.
    ASSERT_NE(s.CommonZalozky, nullptr);
    EXPECT_TRUE(s.CommonZalozky->isEmpty());
    ASSERT_NE(s.CommonCreateProcess, nullptr);
    EXPECT_FALSE(s.CommonCreateProcess->IsRunning());
    EXPECT_EQ(s.CommonCreateProcess->EndStatus(), esNone);
    EXPECT_EQ(s.CommonCreateProcess->parent(), nullptr);
}

// The password is read only from databasePassword in the [suite] section; without it the password
// stays empty, while the user still defaults to SYSDBA.
TEST_F(UtilityCommonStartTest, DatabasePasswordComesOnlyFromTheInstallation) {
    {
        TUtilityCommon s; // no settings file
        s.start(start);
        EXPECT_TRUE(s.databasePassword.isEmpty());
        EXPECT_EQ(s.databaseUser, "SYSDBA");
    }
    {
        writeSettings("[vastor]\nPassword=other\n"); // another section's password is not it
        TUtilityCommon s;
        s.start(start);
        EXPECT_TRUE(s.databasePassword.isEmpty());
    }
    // A file that others can read is used but warned about, without the password in the warning.
    writeSettings("[suite]\ndatabasePassword=tajne123\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // Descriptor 2 points at a file while start runs, to capture what it writes to standard error;
    // stderr is flushed before each switch so that buffered text lands on the right side, and the
    // saved descriptor is then restored and closed.
    QTemporaryDir errDir;
    const QByteArray errPath = QFile::encodeName(errDir.filePath("stderr.txt"));
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* capture = std::fopen(errPath.constData(), "w");
    ::dup2(::fileno(capture), 2);
    TUtilityCommon s;
    s.start(start);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    EXPECT_EQ(s.databasePassword, "tajne123");
    QFile err(QString::fromLocal8Bit(errPath));
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    const QByteArray warning = err.readAll();
    // The warning names the expected mode and leaves the password out.
    EXPECT_TRUE(warning.contains("mode 0600")) << warning.toStdString();
    EXPECT_FALSE(warning.contains("tajne123"));
}

// end clears texts, arrays and the TlacovaZostava texts, sets CommonZalozky to null and keeps the
// runner and numeric settings; a second end changes nothing, and start on an ended object leaves
// it unset, as the still-empty databaseUser shows.
TEST_F(UtilityCommonStartTest, EndReleasesTextsArraysAndTheQueueButKeepsTheRunner) {
    TUtilityCommon s;
    s.start(start);
    s.CommonVersion = "1.0";
    s.CommonSpravaAUTORIZACNEOVERILMENO = "Meno";
    s.TlacovaZostava.Titul = "titul";
    s.TlacovaZostava.datumAktualizacie = "dnes";
    s.CommonKatastre = {1, 2};
    s.CommonKatastreNazov = {"Bratislava"};
    s.CommonKatastreIndex = {0};
    s.CommonZalozky->enqueue({"form", "pgc", "page", 1});
    TDosCommand* runner = s.CommonCreateProcess;
    s.end();
    EXPECT_TRUE(s.CommonVersion.isEmpty());
    EXPECT_TRUE(s.databaseUser.isEmpty());
    EXPECT_TRUE(s.CommonDate.isEmpty());
    EXPECT_TRUE(s.CommonSpravaAUTORIZACNEOVERILMENO.isEmpty());
    EXPECT_TRUE(s.TlacovaZostava.Titul.isEmpty());
    EXPECT_TRUE(s.TlacovaZostava.datumAktualizacie.isEmpty());
    EXPECT_TRUE(s.CommonKatastre.isEmpty());
    EXPECT_TRUE(s.CommonKatastreNazov.isEmpty());
    EXPECT_TRUE(s.CommonKatastreIndex.isEmpty());
    EXPECT_EQ(s.CommonZalozky, nullptr);
    EXPECT_EQ(s.CommonCreateProcess, runner);
    EXPECT_EQ(s.CommonButtonHeight, 70); // numbers stay
    s.end();                             // once only
    s.start(start);                      // and start once only
    EXPECT_TRUE(s.databaseUser.isEmpty());
}

// ZEQ_TLAC_INFO_FIELDS applies the given macro to each field name, so every field is filled with
// its own name and then checked empty after TlacNastav, whatever fields the list holds.
TEST(UtilityCommon, TlacNastavEmptiesAllFields) {
    TTlacInfo info;
#define ZEQ_TEST_FILL(name) info.name = QStringLiteral(#name);
    ZEQ_TLAC_INFO_FIELDS(ZEQ_TEST_FILL)
#undef ZEQ_TEST_FILL
    TlacNastav(info);
#define ZEQ_TEST_CHECK(name) EXPECT_TRUE(info.name.isEmpty()) << #name;
    ZEQ_TLAC_INFO_FIELDS(ZEQ_TEST_CHECK)
#undef ZEQ_TEST_CHECK
}

// The module settings are shared through utilityCommon(): the first start fixes CommonDate and the
// runner, and a second call with a 2030 clock changes neither.
TEST(UtilityCommon, TheModuleStartsOnce) {
    TUtilityCommonStart c;
    c.now = at(2026, 2, 1, 8);
    utilityCommonModuleStart(c);
    TDosCommand* runner = utilityCommon().CommonCreateProcess;
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(utilityCommon().CommonDate, "20260201");
    c.now = at(2030, 5, 5);
    utilityCommonModuleStart(c);
    EXPECT_EQ(utilityCommon().CommonDate, "20260201");
    EXPECT_EQ(utilityCommon().CommonCreateProcess, runner);
    // Other modules find the settings they use.
    utilityCommon().CommonChyba = true;
    utilityCommon().commonMessageTop = 10;
    utilityCommon().commonMessageLeft = 20;
    // value(name) returns the live field, so the assignment above shows through it, and
    // CommonVersion is still empty after start.
    EXPECT_TRUE(utilityCommon().value("CommonChyba").toBool());
    EXPECT_TRUE(utilityCommon().value("CommonVersion").toString().isEmpty());
}

} // namespace
