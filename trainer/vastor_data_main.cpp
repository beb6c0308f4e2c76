/*
 * Builds and wires the trainer's single data module: a MySQL connection to the question bank, an
 * SQLite results file, and the datasets over them with their labels, keys, master links and post
 * hooks. The bank's settings file is re-read by a before-connect hook, so each connect uses what
 * the file holds at that moment. Result rows chain from fdpqryVysledok to fdpqryTesty by TESTID
 * and on to fdpqryzeqotazkyTest by question number, so moving through results drives the rows
 * shown below them. The scratch dataset fdpqryRegister takes SQL text built per call by the
 * routines at the end, which check table and column names first and turn each failure into a shown
 * warning and a default result.
 */
#include "trainer/vastor_data_main.h"

#include "platform/core/dialogs.h"
#include "platform/core/event_guard.h"
#include "trainer/install_paths.h"
#include "trainer/vastor_connection_settings.h"
#include "trainer/vastor_utility.h"
#include "utility/zeq_utility_database.h"

#include <QRegularExpression>
#include <QTime>

namespace zeq {

// Set when the program creates its module; the destructor clears it only while it still points to
// that instance.
TDataModuleVastorixMain* DataModuleVastorixMain = nullptr;

namespace {

// One statement shared by the three bank datasets, each of which is given it through setSql.
const QStringList bankSql = {QStringLiteral("SELECT * FROM `zeqotazky2022` ")};

// Pairs a dataset field name with its grid caption; both point to UTF-16 literals, which live for
// the whole program, so plain pointers suffice.
struct Label {
    const char16_t* field;
    const char16_t* label;
};

// Captions for the bank datasets; a "\r\n" inside a caption splits it over two header lines.
const Label bankLabels[] = {
    {u"PORCISLO", u"por.číslo\r\notázky"},
    {u"OTAZKA", u"text otázky"},
    {u"ODPOVED1SPRAVNA", u"odpoveď č.1\r\nsprávna"},
    {u"ODPOVED2", u"odpoveď č.2"},
    {u"ODPOVED3", u"odpoveď č.3"},
    {u"ODPOVED4", u"odpoveď č.4"},
    {u"ZAKON", u"odkaz na zákon"},
    {u"MN", u"citácia z MN"},
    {u"DMN", u"citácia z DMN alebo\r\nmetodických listov"},
    {u"POPIS", u"popis (širšie súvislosti)"},
    {u"POZNAMKA", u"poznámka"},
    {u"SPRACOVAL", u"autor/autori\r\nodpovee"},
    {u"DATUM", u"dátum\r\nposl.zmeny"},
    {u"SKUPINA", u"skupina\r\notázok"},
    {u"POCETNOST", u"početnosť\r\nvýberu"},
};

// Captions shared by the results datasets fdpqryTest, fdpqryTesty and fdpqryVysledok.
const Label resultLabels[] = {
    {u"OTAZKA", u"otázka"},
    {u"POZNAMKA", u"poznámka"},
    {u"SKUPINA", u"skupina\r\notázok"},
    {u"TESTID", u"číslo\r\ntestu"},
    {u"TESTPORADIE", u"por.\r\nčíslo"},
    {u"OTAZKACISLO", u"číslo\r\notázky"},
    {u"ODPOVEDSPRAVNA", u"správna\r\nodpoveď"},
    {u"ODPOVED", u"odpoveď\r\nv teste"},
    {u"CAS", u"doba\r\ntestu"},
    {u"BODY", u"body"},
    {u"ID", u"id"},
    {u"ODPOVEDANE", u"odpov.\r\nzadaná"},
};

// N is deduced from the array, so each table is walked whole without a separate count.
template <size_t N> void applyLabels(Dataset& d, const Label (&labels)[N]) {
    for (const Label& l : labels)
        d.setDisplayLabel(QString::fromUtf16(l.field), QString::fromUtf16(l.label));
}

// A letter, digit or underscore of ASCII (a digit only where digits is set).
bool isIdentifierChar(QChar c, bool digits) {
    // Compared as UTF-16 code units, so a letter with a diacritic such as "č" is rejected even
    // though QChar::isLetter would accept it.
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' ||
           (digits && u >= u'0' && u <= u'9');
}

// Table and column names reach the statements as text: only plain identifiers are let through.
// Checked by hand: compiling a pattern costs more than a generation's statements. The rule is
// "^[A-Za-z_][A-Za-z0-9_]*$", whose "$" also lets one final line feed through.
void requireIdentifier(const QString& name) {
    // Examples: "TESTID" passes; "TESTID\n" passes with end at 6; "", "1TEST" and "TEST ID" throw.
    // The message quotes the name exactly as it was given.
    qsizetype end = name.size();
    if (end > 0 && name.at(end - 1) == QLatin1Char('\n'))
        --end;
    // The first character may not be a digit; an empty name, or one that is only "\n", leaves
    // plain false.
    bool plain = end > 0 && isIdentifierChar(name.at(0), false);
    for (qsizetype i = 1; plain && i < end; ++i)
        plain = isIdentifierChar(name.at(i), true);
    if (!plain)
        throw DatabaseError(QStringLiteral("neplatný názov tabuľky alebo stĺpca: \"%1\"").arg(name));
}

} // namespace

// The settings path is fixed here but can be replaced later through setConnectionSettingsFile,
// because it is read only when the bank connects.
TDataModuleVastorixMain::TDataModuleVastorixMain(const QString& programFolder, QObject* parent)
    : QObject(parent), programFolder_(programFolder),
      connectionSettingsFile_(connectionSettingsPath(programFolder)) {
    setObjectName(QStringLiteral("DataModuleVastorixMain"));
    // setUpQueries runs before DataModuleCreate; neither of them opens a dataset or a connection.
    setUpQueries();
    // The hook reloads the settings file before every connect, so a changed server or password
    // takes effect at the next reconnect without a restart; a missing file makes load throw
    // DatabaseError from inside the hook.
    fdconvastor.setBeforeConnect([this](Connection& c) { connectQuestionBank(c); });
    fdconvastor.setDisplayName(QStringLiteral("databáza otázok"));
    fdconTest.setDisplayName(QStringLiteral("databáza výsledkov"));
    // SQLite waits up to 5000 ms on a locked results file before it reports the file busy.
    fdconTest.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    DataModuleCreate();
}

TDataModuleVastorixMain::~TDataModuleVastorixMain() {
    if (DataModuleVastorixMain == this)
        DataModuleVastorixMain = nullptr;
}

void TDataModuleVastorixMain::setUpQueries() {
    fdpqryzeqotazky.setSql(bankSql);
    // PORCISLO is the key that updates on zeqotazky2022 go by.
    fdpqryzeqotazky.setUpdateTable(QStringLiteral("zeqotazky2022"), {QStringLiteral("PORCISLO")});
    applyLabels(fdpqryzeqotazky, bankLabels);
    // This hook and the one on fdpqryzeqotazkyTest both call stampAuthor with testIDmail, so they
    // stamp the author field the same way.
    fdpqryzeqotazky.setBeforePost([this](Dataset& d) { fdpqryzeqotazkyPocetKompletneBeforePost(d); });

    fdpqryzeqotazkyVyber.setSql(bankSql);
    fdpqryzeqotazkyVyber.setUpdateTable(QStringLiteral("zeqotazky2022"), {QStringLiteral("PORCISLO")});

    fdpqryzeqotazkyTest.setSql(bankSql);
    fdpqryzeqotazkyTest.setUpdateTable(QStringLiteral("zeqotazky2022"), {QStringLiteral("PORCISLO")});
    // Detail of fdpqryTesty: the current test row's OTAZKACISLO selects the bank row that has that
    // PORCISLO.
    fdpqryzeqotazkyTest.setMaster(&fdpqryTesty, QStringLiteral("OTAZKACISLO"), QStringLiteral("PORCISLO"));
    fdpqryzeqotazkyTest.setIndexFieldNames({QStringLiteral("PORCISLO"), QStringLiteral("OTAZKA")});
    applyLabels(fdpqryzeqotazkyTest, bankLabels);
    fdpqryzeqotazkyTest.setBeforePost([this](Dataset& d) { fdpqryzeqotazkyTestBeforePost(d); });

    // In SQL, "ODPOVED1SPRAVNA<>''" is not true for NULL, so a question is counted only when its
    // right answer is non-empty.
    fdpqryzeqotazkyPocet.setSql({QStringLiteral("SELECT COUNT(*) AS POCET FROM `zeqotazky2022` "),
                                 QStringLiteral("where "), QStringLiteral("  (ODPOVED1SPRAVNA<>'') ")});
    fdpqryzeqotazkyPocet.setFieldKind(QStringLiteral("POCET"), FieldKind::LargeInt);
    fdpqryzeqotazkyPocet.setFieldReadOnly(QStringLiteral("POCET"), true);

    // Counts the questions whose four answers are all non-empty; NULL answers are left out, as in
    // the count above.
    fdpqryzeqotazkyPocetKompletne.setSql(
        {QStringLiteral("SELECT COUNT(*) AS POCET FROM `zeqotazky2022` "), QStringLiteral("where "),
         QStringLiteral("  (odpoved1spravna<>'') and"), QStringLiteral("  (odpoved2<>'') and"),
         QStringLiteral("  (odpoved3<>'') and"), QStringLiteral("  (odpoved4<>'')"), QString(),
         QStringLiteral("  ")});
    fdpqryzeqotazkyPocetKompletne.setFieldKind(QStringLiteral("POCET"), FieldKind::LargeInt);
    fdpqryzeqotazkyPocetKompletne.setFieldReadOnly(QStringLiteral("POCET"), true);
    fdpqryzeqotazkyPocetKompletne.setBeforePost(
        [this](Dataset& d) { fdpqryzeqotazkyPocetKompletneBeforePost(d); });

    fdpqryTest.setSql({QStringLiteral("SELECT * FROM `test` "), QStringLiteral("where testid=:test")});
    // The parameter starts as a null int; it is set to a test number before the dataset is opened,
    // as mnizobrazvsledky1Click does.
    fdpqryTest.setParam(QStringLiteral("test"), QVariant(QMetaType::fromType<int>()));
    fdpqryTest.setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    fdpqryTest.setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    // Calculated fields filled by fdpqryTestCalcFields from ODPOVED; ODPOVEDANE is shown as a
    // check box and ODPOVEDPISMENO as a centred letter.
    fdpqryTest.addCalcField(QStringLiteral("ODPOVEDANE"), FieldKind::SmallInt);
    fdpqryTest.addCalcField(QStringLiteral("ODPOVEDPISMENO"), FieldKind::String, 4);
    fdpqryTest.setFieldAlignment(QStringLiteral("ODPOVEDPISMENO"), Qt::AlignCenter);
    fdpqryTest.setFieldCheckBox(QStringLiteral("ODPOVEDANE"), true);
    applyLabels(fdpqryTest, resultLabels);
    // These fields stay in the record for scoring and timing but are hidden from the grid;
    // fdpqryTestBeforePost still writes BODY.
    for (const char* hidden : {"TESTID", "ODPOVEDSPRAVNA", "CAS", "BODY"})
        fdpqryTest.setFieldVisible(QLatin1String(hidden), false);
    fdpqryTest.setFieldReadOnly(QStringLiteral("ID"), true);
    fdpqryTest.setOnCalcFields([this](Dataset& d) { fdpqryTestCalcFields(d); });
    fdpqryTest.setBeforePost([this](Dataset& d) { fdpqryTestBeforePost(d); });

    fdpqryTesty.setSql({QStringLiteral("SELECT * FROM `test` ")});
    // Detail of fdpqryVysledok by TESTID: moving to a result row shows that test's question rows.
    fdpqryTesty.setMaster(&fdpqryVysledok, QStringLiteral("TESTID"), QStringLiteral("TESTID"));
    fdpqryTesty.setIndexFieldNames({QStringLiteral("TESTID"), QStringLiteral("TESTPORADIE")});
    fdpqryTesty.setUpdateTable(QStringLiteral("TEST"), {QStringLiteral("ID")}, QStringLiteral("ID"));
    applyLabels(fdpqryTesty, resultLabels);
    fdpqryTesty.setFieldReadOnly(QStringLiteral("ID"), true);

    fdpqryVysledok.setSql({QStringLiteral("SELECT * FROM `vysledky` ")});
    fdpqryVysledok.setIndexFieldNames({QStringLiteral("TESTID")});
    fdpqryVysledok.setUpdateTable(QStringLiteral("VYSLEDKY"), {QStringLiteral("TESTID")},
                                  QStringLiteral("TESTID"));
    applyLabels(fdpqryVysledok, resultLabels);

    // Empty until one of the SQL routines below writes its statement.
    fdpqryRegister.setSql({QString()});
}

void TDataModuleVastorixMain::connectQuestionBank(Connection& c) {
    // The driver link's library path is set once more whenever the driver is about to connect.
    fdphysmysqldrvrlnkvastorDriverCreated();
    // Loaded afresh on every connect; a failure to read the file ends the connect attempt with
    // DatabaseError.
    const VastorConnectionSettings s = VastorConnectionSettings::load(connectionSettingsFile_);
    c.setHostName(s.Server);
    c.setPort(s.Port);
    c.setDatabaseName(s.Database);
    c.setUserName(s.User_Name);
    c.setPassword(s.Password);
    // The connect timeout is 5 s. CLIENT_FOUND_ROWS makes an UPDATE report the rows it matched
    // rather than the rows it changed, so an update that rewrites equal values still counts one
    // row.
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;CLIENT_FOUND_ROWS=1");
    if (s.UseSSL)
        options += QStringLiteral(";CLIENT_SSL=1");
    c.setConnectOptions(options);
    // Runs after each connect; READ COMMITTED lets each statement see the rows that other sessions
    // committed before it.
    QStringList init{QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED")};
    // The driver speaks utf8mb4, a superset of "utf8"; another character set is asked for by name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    // Example: " Latin1 " becomes "latin1", passes the pattern, and is prepended, giving ["SET
    // NAMES latin1", "SET SESSION ..."], so the character set is in force before the isolation
    // statement runs. "utf8", "UTF8MB4" or an empty value add nothing, and "latin-1" is dropped
    // without a message because the dash fails the pattern.
    const QString cs = s.CharacterSet.trimmed().toLower();
    if (!cs.isEmpty() && cs != QLatin1String("utf8") && cs != QLatin1String("utf8mb4") &&
        plain.match(cs).hasMatch())
        init.prepend(QStringLiteral("SET NAMES ") + cs);
    c.setInitStatements(init);
}

void TDataModuleVastorixMain::requireQuestionBank() {
    // A one-row probe; a connection that is not open is opened first, which runs
    // connectQuestionBank and so rereads the settings.
    fdconvastor.exec(QStringLiteral("SELECT 1"));
}

void TDataModuleVastorixMain::DataModuleCreate() {
    // The client-library path and the results file are both derived from the program folder.
    fdphysmysqldrvrlnkvastor.VendorLib = clientLibraryPath(programFolder_);
    fdconTest.setDatabaseName(resultsDatabasePath(programFolder_));
    // -1 means that no test has been created or chosen yet.
    testID = -1;
    testIDmail.clear();
    // The loops run from 1 to size() because OneBasedArray throws std::out_of_range for index 0
    // and for size()+1; they leave identity tables, otazky[i]=i for 1..600 and odpoved[i]=i for
    // 1..4, for the shuffles.
    for (int i = 1; i <= otazky.size(); ++i)
        otazky[i] = i;
    for (int i = 1; i <= odpoved.size(); ++i)
        odpoved[i] = i;
    // A value from 0 to 86 399 999, which fits in qint32; the start timer and mouse moves stir it
    // from here on.
    RandomStart = clock().msecsSinceMidnight();
    commonuser.clear();
}

// Called from connectQuestionBank before each connect; it sets the same path that DataModuleCreate
// set.
void TDataModuleVastorixMain::fdphysmysqldrvrlnkvastorDriverCreated() {
    fdphysmysqldrvrlnkvastor.VendorLib = clientLibraryPath(programFolder_);
}

void TDataModuleVastorixMain::fdpqryTestCalcFields(Dataset& DataSet) {
    // Example: ODPOVED 3 gives ODPOVEDANE 1 and ODPOVEDPISMENO "C"; 0 gives 0 and no letter; 5
    // gives 1 but no letter, since only 1 to 4 map to letters.
    const int odpovedValue = DataSet.field(QStringLiteral("ODPOVED")).asInteger();
    DataSet.field(QStringLiteral("ODPOVEDANE")).setAsInteger(odpovedValue > 0 ? 1 : 0);
    static const char* const letters[] = {"A", "B", "C", "D"};
    DataSet.field(QStringLiteral("ODPOVEDPISMENO"))
        .setAsString(odpovedValue >= 1 && odpovedValue <= 4 ? QLatin1String(letters[odpovedValue - 1])
                                                            : QString());
}

void TDataModuleVastorixMain::fdpqryTestBeforePost(Dataset& DataSet) {
    // Example: ODPOVED 2 against ODPOVEDSPRAVNA 2 gives BODY 2, and ODPOVED 0 against 2 gives 0.
    const bool right = DataSet.field(QStringLiteral("ODPOVED")).asInteger() ==
                       DataSet.field(QStringLiteral("ODPOVEDSPRAVNA")).asInteger();
    DataSet.field(QStringLiteral("BODY")).setAsInteger(right ? 2 : 0);
}
namespace {

// Leading and trailing blanks and control characters removed.
QString trimControls(const QString& s) {
    // Removes every code unit up to 32, so spaces, tabs, CR and LF all go; "  Jan\r\n" gives
    // "Jan". Characters in the middle are kept.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// The user's address goes into the author field once: an empty address finds nothing, so the
// field is then only trimmed.
void stampAuthor(Dataset& DataSet, const QString& mail) {
    Field spracoval = DataSet.field(QStringLiteral("SPRACOVAL"));
    const QString old = spracoval.asString();
    if (!mail.isEmpty() && old.contains(mail, Qt::CaseSensitive))
        return;
    const QString stamped = trimControls(old + QLatin1Char(' ') + mail);
    // The field is written only when the text changes, so a post with nothing new leaves it
    // unmodified.
    if (stamped != old)
        spracoval.setAsString(stamped);
}

} // namespace

void TDataModuleVastorixMain::fdpqryzeqotazkyTestBeforePost(Dataset& DataSet) {
    stampAuthor(DataSet, testIDmail);
}
void TDataModuleVastorixMain::fdpqryzeqotazkyPocetKompletneBeforePost(Dataset& DataSet) {
    stampAuthor(DataSet, testIDmail);
}

void TDataModuleVastorixMain::fdqryUzivateliaBeforePost(Dataset& DataSet) {
    // The table's replacement defaults are applied first, and TYPE is checked after them.
    zeqNastavNahradneFD(DataSet, QStringLiteral("users"));
    Field type = DataSet.field(QStringLiteral("TYPE"));
    // NULL and "" both end as "customer"; a value made only of blanks is kept as it is.
    if (type.isNull())
        type.setAsString(QStringLiteral("customer"));
    if (type.asString().isEmpty())
        type.setAsString(QStringLiteral("customer"));
}

// ---- SQL routines on the scratch query ------------------------------------------------------------

int TDataModuleVastorixMain::UrciMaxCislo(const QString& Tabulka, const QString& Stlpec) {
    // Example: ("VYSLEDKY", "TESTID") builds "SELECT DISTINCT MAX(TESTID) AS TESTID FROM
    // VYSLEDKY", and the single row's text passes through zeqVyberCisloVsetky and zeqStrToInt. -1
    // is returned only on failure, which callers such as mnizobrazvsledky1Click test for.
    int result = -1;
    try {
        // The names are checked before the query is touched, so a bad name leaves fdpqryRegister
        // as it was and ends in the catch with -1.
        requireIdentifier(Tabulka);
        requireIdentifier(Stlpec);
        fdpqryRegister.close();
        fdpqryRegister.clearSql();
        fdpqryRegister.addSql(QStringLiteral("SELECT DISTINCT MAX(") + Stlpec + QStringLiteral(") AS ") +
                              Stlpec + QStringLiteral(" FROM ") + Tabulka);
        fdpqryRegister.open();
        // Any result other than exactly one row gives 0.
        if (zeqRecordCount(fdpqryRegister) == 1)
            result = zeqStrToInt(zeqVyberCisloVsetky(fdpqryRegister.field(Stlpec).asString()));
        else
            result = 0;
        fdpqryRegister.close();
    } catch (const std::exception& e) {
        // The failure is shown as a warning and does not leave the routine.
        reportException(e);
        result = -1;
    }
    return result;
}

int TDataModuleVastorixMain::UrciPocet(const QString& Tabulka, const QString& Stlpec,
                                       const QString& Podmienka) {
    // 0 stands both for "none" and for a failure. Example: ("TEST", "OTAZKACISLO", "TESTID=5")
    // builds "select count(distinct OTAZKACISLO) AS pocet from TEST" followed by " WHERE
    // TESTID=5"; the condition goes in unchecked.
    int result = 0;
    try {
        requireIdentifier(Tabulka);
        requireIdentifier(Stlpec);
        fdpqryRegister.close();
        fdpqryRegister.clearSql();
        fdpqryRegister.addSql(QStringLiteral("select count(distinct ") + Stlpec +
                              QStringLiteral(") AS pocet from ") + Tabulka);
        if (!Podmienka.isEmpty())
            fdpqryRegister.addSql(QStringLiteral(" WHERE ") + Podmienka);
        fdpqryRegister.open();
        if (zeqRecordCount(fdpqryRegister) == 1)
            result = fdpqryRegister.field(QStringLiteral("POCET")).asInteger();
        fdpqryRegister.close();
    } catch (const std::exception& e) {
        reportException(e);
        result = 0;
    }
    return result;
}

void TDataModuleVastorixMain::TableDeleteData(const QString& table, const QString& condiction) {
    try {
        // Only the table name is checked; the condition is appended after WHERE exactly as given.
        requireIdentifier(table);
        fdpqryRegister.close();
        fdpqryRegister.clearSql();
        fdpqryRegister.addSql(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
                              condiction);
        fdpqryRegister.execSql();
        if (fdpqryRegister.updatesPending())
            fdpqryRegister.applyUpdates(-1);
    } catch (const std::exception& e) {
        reportException(e);
    }
}

double TDataModuleVastorixMain::TableSumFloat(const QString& table, const QString& stlpec,
                                              const QString& vyber) {
    // 0 is returned both for an empty result and for a failure; a non-empty condition is added in
    // parentheses on a line of its own.
    double result = 0;
    try {
        requireIdentifier(table);
        requireIdentifier(stlpec);
        fdpqryRegister.close();
        fdpqryRegister.clearSql();
        fdpqryRegister.addSql(QStringLiteral("select sum (") + stlpec + QStringLiteral(") as sucet from ") +
                              table);
        if (!vyber.isEmpty())
            fdpqryRegister.addSql(QStringLiteral("where (") + vyber + QStringLiteral(")"));
        fdpqryRegister.open();
        if (!fdpqryRegister.isEmpty())
            result = fdpqryRegister.field(QStringLiteral("SUCET")).asFloat();
    } catch (const std::exception& e) {
        reportException(e);
        result = 0;
    }
    return result;
}

int TDataModuleVastorixMain::TableSumInteger(const QString& table, const QString& stlpec,
                                             const QString& vyber) {
    int result = 0;
    try {
        requireIdentifier(table);
        requireIdentifier(stlpec);
        fdpqryRegister.close();
        fdpqryRegister.clearSql();
        // The column is cast to Integer before it is summed, so the total is read as a whole
        // number.
        fdpqryRegister.addSql(QStringLiteral("select sum (cast( ") + stlpec +
                              QStringLiteral(" as Integer)) as sucet from ") + table);
        if (!vyber.isEmpty())
            fdpqryRegister.addSql(QStringLiteral("where (") + vyber + QStringLiteral(")"));
        fdpqryRegister.open();
        if (!fdpqryRegister.isEmpty())
            result = fdpqryRegister.field(QStringLiteral("SUCET")).asInteger();
    } catch (const std::exception& e) {
        reportException(e);
        result = 0;
    }
    return result;
}

void TDataModuleVastorixMain::TableUpdateData(const QString& table, const QString& data,
                                              const QString& condiction) {
    // data is the SET list as written, for example "BODY=0"; a non-empty condition adds a WHERE
    // line in parentheses, and an empty one updates every row of the table.
    try {
        requireIdentifier(table);
        fdpqryRegister.close();
        fdpqryRegister.clearSql();
        fdpqryRegister.addSql(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + data);
        if (!condiction.isEmpty())
            fdpqryRegister.addSql(QStringLiteral("WHERE (") + condiction + QStringLiteral(")"));
        fdpqryRegister.execSql();
        if (fdpqryRegister.updatesPending())
            fdpqryRegister.applyUpdates(-1);
    } catch (const std::exception& e) {
        reportException(e);
    }
    if (fdpqryRegister.updatesPending())
        fdpqryRegister.applyUpdates(-1);
}

} // namespace zeq
