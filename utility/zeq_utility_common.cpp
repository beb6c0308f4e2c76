/*
 * Implements the settings lifecycle and its helpers: the date conversions that feed the defaults,
 * the settings-file lookup that supplies the password, and the runner factory. The table macro is
 * expanded here three more times: to assign the defaults in start(), to release values in end(),
 * and to map names to QVariant. Overloaded releaseValue and toVariant helpers decide, per type,
 * what each expansion does. A function-local pointer holds the process's instance, which is
 * created on first use and never freed here.
 */
#include "utility/zeq_utility_common.h"

#include "platform/core/ini_file.h"
#include "utility/zeq_dos_command.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>

namespace zeq {

namespace {

// Day number of 1 January of the year 1 in the time-stamp convention, less one: the distance between
// the date-time's day 0 (30 December 1899) and the time stamp's day 0.
constexpr qint64 DateDelta = 693594;
// Day 0 both for the day number and for the time stamp's offset; dates before it give negative day
// counts.
const QDate DateTimeEpoch(1899, 12, 30);

// What the end does to each kind of variable: texts, the record and the arrays are cleared, the
// queue is emptied and freed; numbers, flags, references and the runner stay.
void releaseValue(QString& v) {
    v.clear();
}
void releaseValue(QByteArray& v) {
    v.clear();
}
void releaseValue(TTlacInfo& v) {
    TlacNastav(v);
}
// Chosen for every QList, QStringList included, over the catch-all below, because partial ordering
// prefers the more specialised template.
template <class T> void releaseValue(QList<T>& v) {
    v.clear();
}
// The queue's elements are cleared before the queue itself is freed; after end() the pointer is
// null.
void releaseValue(std::unique_ptr<QQueue<TZalozky>>& v) {
    if (v)
        v->clear();
    v.reset();
}
// Catch-all for flags, numbers, option sets, time stamps and pointers (the runner among them),
// which end() leaves as they are.
template <class T> void releaseValue(T&) {}

QVariant toVariant(const QString& v) {
    return v;
}
QVariant toVariant(const QByteArray& v) {
    return v;
}
QVariant toVariant(bool v) {
    return v;
}
// Small unsigned numbers are widened to int, so CommonImportAll's default of 10 reads back as an
// int QVariant.
QVariant toVariant(quint8 v) {
    return static_cast<int>(v);
}
QVariant toVariant(qint32 v) {
    return v;
}
QVariant toVariant(qint64 v) {
    return v;
}
QVariant toVariant(double v) {
    return v;
}
QVariant toVariant(quint16 v) {
    return static_cast<int>(v);
}
QVariant toVariant(TLocateOptions v) {
    return static_cast<int>(v.toInt());
}
// Time comes first: noon of 1 January 1900 gives "43200000/693596".
QVariant toVariant(const TTimeStamp& v) {
    return QStringLiteral("%1/%2").arg(v.Time).arg(v.Date);
}
QVariant toVariant(const QList<qint32>& v) {
    return QVariant::fromValue(v);
}
QVariant toVariant(const QStringList& v) {
    return v;
}
// The fields come out as a QStringList, in the order of ZEQ_TLAC_INFO_FIELDS.
QVariant toVariant(const TTlacInfo& v) {
    QStringList fields;
#define ZEQ_TLAC_COLLECT(name) fields << v.name;
    ZEQ_TLAC_INFO_FIELDS(ZEQ_TLAC_COLLECT)
#undef ZEQ_TLAC_COLLECT
    return fields;
}
// Any object pointer, including the runner and the QObject pointers, becomes its address as an
// unsigned integer; null gives 0.
template <class T> QVariant toVariant(T* v) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(v));
}
template <class T> QVariant toVariant(const std::unique_ptr<T>& v) {
    return toVariant(v.get());
}

// Returned by reference so that utilityCommon() can store the instance it creates; the pointer
// starts null.
TUtilityCommon*& processSettings() {
    static TUtilityCommon* settings = nullptr;
    return settings;
}

} // namespace

// Expands the field list, so a field added to ZEQ_TLAC_INFO_FIELDS is cleared here with no further
// change.
void TlacNastav(TTlacInfo& AInfo) {
#define ZEQ_TLAC_CLEAR(name) AInfo.name.clear();
    ZEQ_TLAC_INFO_FIELDS(ZEQ_TLAC_CLEAR)
#undef ZEQ_TLAC_CLEAR
}

double zeqDateTimeToDayNumber(const QDateTime& AValue) {
    const qint64 days = DateTimeEpoch.daysTo(AValue.date());
    const qint64 ms = AValue.time().msecsSinceStartOfDay();
    // Whole days from the epoch plus the fraction of the day; noon of 1 January 1900 is 2 +
    // 43200000/86400000 = 2.5. The value's own date and time are used, with no zone conversion.
    return static_cast<double>(days) + static_cast<double>(ms) / 86400000.0;
}

TTimeStamp zeqDateTimeToTimeStamp(const QDateTime& AValue) {
    TTimeStamp stamp;
    stamp.Time = AValue.time().msecsSinceStartOfDay();
    // For example, 1 January 1900 is 2 days after the epoch, so Date is 2 + 693594 = 693596.
    stamp.Date = static_cast<qint32>(DateTimeEpoch.daysTo(AValue.date()) + DateDelta);
    return stamp;
}

QString zeqCommonDate(const QDate& ADate) {
    // "%4d%2d%2d": each number right-aligned in 4, 2 and 2 characters, then every blank becomes "0".
    QString text = QStringLiteral("%1%2%3").arg(ADate.year(), 4).arg(ADate.month(), 2).arg(ADate.day(), 2);
    // For 5 March of year 987, " 987", " 3" and " 5" join to " 987 3 5", which becomes "09870305".
    // The widths are minimums, so a five-digit year gives nine characters.
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    return text;
}

qint32 zeqSystemID(const QDateTime& AValue) {
    // For example, day number 45000.123 scales to 4500012.3, its ceiling is 4500013, and modulo
    // 10000 that is 13. Because fmod keeps the sign, dates before the epoch give results of zero
    // or below.
    const double scaled = std::ceil(zeqDateTimeToDayNumber(AValue) * 100.0);
    return static_cast<qint32>(std::fmod(scaled, 10000.0));
}

QString TUtilityCommonStart::installationSetting(const QString& key) const {
    if (settingsFile.isEmpty() || !QFileInfo::exists(settingsFile))
        return {};
    // Only a group or other read bit triggers the warning; the file is still read after it.
    const QFile::Permissions open = QFile::ReadGroup | QFile::ReadOther;
    if (QFileInfo(settingsFile).permissions() & open)
        std::fprintf(stderr, "warning: the settings file %s can be read by other users; make it mode 0600\n",
                     QFile::encodeName(settingsFile).constData());
    IniFile ini(settingsFile);
    try {
        // A load that throws is reported with its message and then treated like a missing file.
        ini.load();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "warning: %s\n", e.what());
        return {};
    }
    return ini.readString(QStringLiteral("suite"), key);
}

TDosCommand* TUtilityCommonStart::newRunner() const {
    // The runner has no parent object, so whoever receives it owns it.
    return new TDosCommand(nullptr, gui != nullptr ? *gui : defaultGuiThread());
}

QString utilityCommonSettingsFile() {
    // Without an application object there is no program path, hence no settings file and, in turn,
    // an empty password.
    if (QCoreApplication::instance() == nullptr)
        return {};
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // For a program app in directory d, the result is d/app.conn.ini.
    return program.absolutePath() + QLatin1Char('/') + program.fileName() + QStringLiteral(".conn.ini");
}

TUtilityCommon::~TUtilityCommon() {
    // Only instances not made by utilityCommon() free their runner.
    if (!process_)
        delete CommonCreateProcess;
}

void TUtilityCommon::start(const TUtilityCommonStart& c) {
    if (started_)
        return;
    // Set before the defaults are assigned and never cleared, so a second call, even one after
    // end(), changes nothing.
    started_ = true;
#define ZEQ_COMMON_DEFAULT(type, name, def) name = def;
    // Defaults are assigned in table order, each evaluated once with c in scope. This reads the
    // settings file once for the password, creates one runner and gives CommonZalozky a fresh
    // empty queue.
    ZEQ_UTILITY_COMMON_VARIABLES(ZEQ_COMMON_DEFAULT)
#undef ZEQ_COMMON_DEFAULT
}

void TUtilityCommon::end() {
    if (!started_ || ended_)
        return;
    ended_ = true;
#define ZEQ_COMMON_RELEASE(type, name, def) releaseValue(name);
    // Each variable goes to the releaseValue overload that fits its type; types with no overload
    // fall to the catch-all and keep their value.
    ZEQ_UTILITY_COMMON_VARIABLES(ZEQ_COMMON_RELEASE)
#undef ZEQ_COMMON_RELEASE
}

QStringList TUtilityCommon::names() {
    // Built on the first call from the table, so the names match the declarations in order and in
    // count.
    static const QStringList list = {
#define ZEQ_COMMON_NAME(type, name, def) QStringLiteral(#name),
        ZEQ_UTILITY_COMMON_VARIABLES(ZEQ_COMMON_NAME)
#undef ZEQ_COMMON_NAME
    };
    return list;
}

QVariant TUtilityCommon::value(const QString& name) const {
// Each name in table order is compared exactly, case included; the first match returns, and an
// unknown name falls through to an invalid QVariant.
#define ZEQ_COMMON_VALUE(type, n, def)                                                                       \
    if (name == QLatin1String(#n))                                                                           \
        return toVariant(n);
    ZEQ_UTILITY_COMMON_VARIABLES(ZEQ_COMMON_VALUE)
#undef ZEQ_COMMON_VALUE
    return {};
}

TUtilityCommon& utilityCommon() {
    // Never freed: the runner it holds is left to the end of the process.
    TUtilityCommon*& settings = processSettings();
    if (settings == nullptr) {
        settings = new TUtilityCommon;
        // Marks the process's instance, so the destructor would leave its runner alone.
        settings->process_ = true;
    }
    return *settings;
}

void utilityCommonModuleStart(const TUtilityCommonStart& c) {
    // Every call goes to start(), which acts only the first time.
    utilityCommon().start(c);
}

void utilityCommonModuleStart() {
    // The context keeps its current local time and its null GUI thread, so the runner gets
    // defaultGuiThread().
    TUtilityCommonStart c;
    c.settingsFile = utilityCommonSettingsFile();
    utilityCommonModuleStart(c);
}

void utilityCommonModuleEnd() {
    // Takes effect only after a start, and only once.
    utilityCommon().end();
}

} // namespace zeq
