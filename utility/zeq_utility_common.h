/*
 * Holds the suite's shared settings as public members of TUtilityCommon, all generated from the
 * table macro, together with the free helpers that compute the date-based defaults. A
 * TUtilityCommonStart carries the start time, the settings file and the GUI thread.
 * TUtilityCommon::start evaluates each table default against it in table order, and end() releases
 * the texts, arrays, record and queue. The process's single instance comes from utilityCommon(),
 * and the module start and end functions drive it, so start comes before end and each takes effect
 * once. Any variable can also be listed by name and read as a QVariant.
 */
#pragma once
// Settings shared by every program of the suite: about 370 module variables (database account,
// project data, print and export options, addresses of the firm, the administrative body and the
// customer, tolerances, scales, window positions) with their defaults, the print information record
// and the queue of remembered tabs.
//
// The variables come from one table, ZEQ_UTILITY_COMMON_VARIABLES(X) with X(type, name, default),
// from which their declarations, their defaults at start and their release at the end are all
// generated, so the three cannot drift apart. The defaults are expressions over the start context
// c (the start time, the installation settings file).
//
// The database password is no part of the program: it is the key "databasePassword" of the section
// [suite] in the installation's settings file (beside the program, mode 0600); without it the
// password is empty. It is never logged or shown.
#include "platform/core/gui_thread.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace zeq {

// Only pointers to the runner are needed here: CommonCreateProcess and the return value of
// newRunner().
class TDosCommand;

// The values are separate bits so they combine; loCaseInsensitive | loPartialKey is 3, the value
// aOptionsPartial starts with.
enum TLocateOption : quint8 { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = QFlags<TLocateOption>;
// Defines the operators through which two TLocateOption values combine into a TLocateOptions, as
// in the aOptionsPartial default; without it, the | would give a plain int rather than a flags
// value.
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// Print information: 19 text fields.
// clang-format off
#define ZEQ_TLAC_INFO_FIELDS(X) \
    X(ZostavaAdresar) \
    X(ZostavaNazov) \
    X(Titul) \
    X(Podtitul) \
    X(Subor_NazovKompletDMN) \
    X(Subor_NazovKompletZoD) \
    X(Subor_Adresar) \
    X(Subor_XXXXXX) \
    X(Subor_UQ) \
    X(Subor_EEEEEE) \
    X(Subor_YYY) \
    X(Subor_OOOOOO) \
    X(Subor_CCCCC) \
    X(Subor_PP) \
    X(Subor_DDDDDD1) \
    X(Subor_DDDDDD2) \
    X(Subor_DDDDDD3) \
    X(datumTlace) \
    X(datumAktualizacie)
// clang-format on

struct TTlacInfo {
// Declares one QString per entry of the field list. TlacNastav and toVariant expand the same list,
// so all three stay in step when a field is added or removed.
#define ZEQ_TLAC_DECLARE(name) QString name;
    ZEQ_TLAC_INFO_FIELDS(ZEQ_TLAC_DECLARE)
#undef ZEQ_TLAC_DECLARE
};

// Sets all 19 fields of the record to empty text.
void TlacNastav(TTlacInfo& AInfo);

// A remembered tab of a window.
struct TZalozky {
    // The texts start empty. Tabs are stored by value in the CommonZalozky queue, which end()
    // empties and frees.
    QString formular;
    QString pgc;
    QString pagename;
    // Zero for a new tab.
    qint32 stav = 0;
};

// The original platform's time stamp: milliseconds since midnight and day number (1 January of the
// year 1 is day 1).
struct TTimeStamp {
    // Milliseconds since midnight, taken from msecsSinceStartOfDay, so from 0 to 86,399,999.
    qint32 Time = 0;
    // Days since 30 December 1899 plus 693,594, so that date is 693,594 itself and 1 January 1900
    // is 693,596.
    qint32 Date = 0;
    // Compares both fields member by member, so two stamps made from the same date-time are equal.
    bool operator==(const TTimeStamp&) const = default;
};

// The original platform's date-time: days since 30 December 1899 with the time as the fraction.
double zeqDateTimeToDayNumber(const QDateTime& AValue);
// For example, noon of 1 January 1900 gives Time 43,200,000 and Date 693,596. The value is read as
// it stands, with no time-zone conversion.
TTimeStamp zeqDateTimeToTimeStamp(const QDateTime& AValue);
// The date as eight digits YYYYMMDD ("%4d%2d%2d" with every blank replaced by "0").
QString zeqCommonDate(const QDate& ADate);
// The ceiling of (date-time x 100) modulo 10,000: changes every 1/100 day.
qint32 zeqSystemID(const QDateTime& AValue);

// What the defaults are taken from when the settings start.
struct TUtilityCommonStart {
    // Read once, when the context is built. Every date default in one start (CommonDate, SystemID,
    // Year, Month, Day, CommonTm0, CommonTm1) therefore comes from the same instant and they
    // agree; CommonTm0 and CommonTm1 start equal.
    QDateTime now = QDateTime::currentDateTime(); // the start time, local
    // When this is empty or names no existing file, installationSetting() gives empty text for
    // every key, so databasePassword starts empty.
    QString settingsFile;                         // the installation's settings file; may be missing
    // Not owned by the context; when it is set, the new runner is given the GUI thread it points
    // to.
    GuiThread* gui = nullptr;                     // the runner's GUI thread; the Qt adapter when empty

    // The value of key in the section [suite] of the settings file; empty when missing.
    QString installationSetting(const QString& key) const;
    // Returns a new runner on every call, with no parent, owned by the caller. start() calls it
    // once, for CommonCreateProcess.
    TDosCommand* newRunner() const;
};

// The installation's settings file of this program: "<program>.conn.ini" beside it.
QString utilityCommonSettingsFile();

// clang-format off
#define ZEQ_UTILITY_COMMON_VARIABLES(X) \
    X(QString, databaseUser, QStringLiteral("SYSDBA")) \
    X(QString, databasePassword, c.installationSetting(QStringLiteral("databasePassword"))) \
    X(QString, CommonVersion, QString()) \
    X(QString, ProjektNazov, QString()) \
    X(QString, ProjektServerRegister, QString()) \
    X(QString, ProjektServerAdministrator, QString()) \
    X(QString, ProjektSuborGDB, QString()) \
    X(QString, ProjektSuborISKN, QString()) \
    X(QString, ProjektSuborSUM, QString()) \
    X(QString, CommonProtokolText, QString()) \
    X(QString, CommonProtokolSubor, QString()) \
    X(QString, CommonPracovnikMeno, QString()) \
    X(QString, CommonPracovnikEmail, QString()) \
    X(QString, CommonSAGAext, QString()) \
    X(QString, CommonSAGAdefines, QString()) \
    X(QString, CommonSAGAadresar, QString()) \
    X(QString, CommonSAGAexport, QString()) \
    X(QString, CommonSAGAprogram, QString()) \
    X(QString, CommonSAGAvariant, QString()) \
    X(QString, CommonSAGAvariantDir, QString()) \
    X(QString, CommonProjektKataster, QString()) \
    X(QString, CommonProjektSkratka, QString()) \
    X(QString, CommonNazovKatastra, QString()) \
    X(QString, CommonNazovProjekt, QString()) \
    X(QString, commonTypProjektuText, QString()) \
    X(QString, CommonNazovPopis, QString()) \
    X(QString, CommonProjektName, QString()) \
    X(QString, CommonCisloKatastraStr, QString()) \
    X(QString, CommonSKU, QString()) \
    X(QString, CommonObec, QString()) \
    X(QString, CommonOkres, QString()) \
    X(QString, CommonKraj, QString()) \
    X(QString, CommonCisloOkres, QString()) \
    X(QString, CommonCisloObec, QString()) \
    X(QString, CommonCisloKraj, QString()) \
    X(QString, CommonZhromazdenie, QString()) \
    X(QString, CommonHelpFile, QString()) \
    X(QString, CommonExeDirectory, QString()) \
    X(QString, CommonReport, QString()) \
    X(QString, CommonDatumAktualizacie, QString()) \
    X(QString, CommonAdresarHydrology, QString()) \
    X(QString, CommonSpravaUQ, QString()) \
    X(QString, CommonSpravaEEEEEEmain, QString()) \
    X(QString, CommonSpravaEEEEEEtlac, QString()) \
    X(QString, CommonSpravaEEEEEElast, QString()) \
    X(QString, CommonSpravaYYY, QString()) \
    X(QString, CommonSpravaOOOOOO, QString()) \
    X(QString, CommonSpravaCCCCC, QString()) \
    X(QString, CommonSpravaPP, QString()) \
    X(QString, CommonSpravaTTT, QString()) \
    X(QString, CommonSpravaDDDDDD, QString()) \
    X(QString, CommonSpravaEEEEEEpopis, QString()) \
    X(QString, CommonSpravaOOOOOOpopis, QString()) \
    X(QString, CommonSpravaCCCCCpopis, QString()) \
    X(QString, CommonSpravaTTTpopis, QString()) \
    X(QString, CommonSpravaZoD, QString()) \
    X(QString, CommonSpravaZoDpopis, QString()) \
    X(QString, CommonSpravaZoDcisloTxt, QString()) \
    X(QString, CommonSpravaEtapa, QString()) \
    X(QString, CommonSpravaJEDNANIE, QString()) \
    X(QString, CommonSpravaROZHODNUTIE, QString()) \
    X(QString, CommonSpravaDATUMROZHODNUTIA, QString()) \
    X(QString, CommonSpravaDATUMZACATIA, QString()) \
    X(QString, CommonSpravaDATUMUKONCENIA, QString()) \
    X(QString, CommonSpravaDATUMKONANIA, QString()) \
    X(QString, CommonSpravaDATUMVYTVORENIA, QString()) \
    X(QString, CommonSpravaDATUMODOVZDANIA, QString()) \
    X(QString, CommonSpravaDATUMKONTROLY, QString()) \
    X(QString, CommonSpravaZODPOVEDNYPROJEKTANTMENO, QString()) \
    X(QString, CommonSpravaZODPOVEDNYPROJEKTANTPRIEZVISKO, QString()) \
    X(QString, CommonSpravaZODPOVEDNYPROJEKTANTTITUL, QString()) \
    X(QString, CommonSpravaZODPOVEDNYPROJEKTANTTITULZA, QString()) \
    X(QString, CommonSpravaZODPOVEDNYPROJEKTANTOSVEDCENIE, QString()) \
    X(QString, CommonSpravaZODPOVEDNYPROJEKTANTDATUM, QString()) \
    X(QString, CommonSpravaAUTORIZACNEOVERILPRIEZVISKO, QString()) \
    X(QString, CommonSpravaAUTORIZACNEOVERILTITUL, QString()) \
    X(QString, CommonSpravaAUTORIZACNEOVERILTITULZA, QString()) \
    X(QString, CommonSpravaAUTORIZACNEOVERILOSVEDCENIE, QString()) \
    X(QString, CommonSpravaAUTORIZACNEOVERILDATUM, QString()) \
    X(QString, CommonOPERAT, QString()) \
    X(QString, CommonOPERATROEP, QString()) \
    X(QString, CommonChybovyOperat, QString()) \
    X(QString, CommonTlacFinancovanieSposob, QStringLiteral("0")) \
    X(QString, CommonTlacFinancovanieText, QString()) \
    X(QString, commonGPcislo, QString()) \
    X(QString, commonGPhranice, QString()) \
    X(QString, commonGPucel, QString()) \
    X(QString, commonGPmapovelisty, QString()) \
    X(QString, CommonFormat, QString()) \
    X(QString, CommonAdresarData, QString()) \
    X(QString, CommonAdresarDokumenty, QString()) \
    X(QString, CommonAdresarVzor, QString()) \
    X(QString, CommonAdresarCD, QString()) \
    X(QString, CommonFirma, QString()) \
    X(QString, CommonSpravnyOrgan, QString()) \
    X(QString, CommonOdberatel, QString()) \
    X(QString, CommonVGI, QString()) \
    X(QString, CommonEXT, QString()) \
    X(QString, CommonTLAC, QString()) \
    X(QString, CommonFirmaNazov, QString()) \
    X(QString, CommonFirmaNazovOddelenie, QString()) \
    X(QString, CommonFirmaNazovKompletLine, QString()) \
    X(QString, CommonFirmaNazovKompletMemo, QString()) \
    X(QString, CommonFirmaICO, QString()) \
    X(QString, CommonFirmaDIC, QString()) \
    X(QString, CommonFirmaAdresa, QString()) \
    X(QString, CommonFirmaAdresaUlica, QString()) \
    X(QString, CommonFirmaAdresaUlicaNazov, QString()) \
    X(QString, CommonFirmaAdresaUlicaCislo, QString()) \
    X(QString, CommonFirmaAdresaMesto, QString()) \
    X(QString, CommonFirmaAdresaPSC, QString()) \
    X(QString, CommonFirmaAdresaTelefon, QString()) \
    X(QString, CommonFirmaPracovnik, QString()) \
    X(QString, CommonFirmaWWW, QString()) \
    X(QString, CommonFirmaEmail, QString()) \
    X(QString, CommonSpravnyOrganNazov, QString()) \
    X(QString, CommonSpravnyOrganNazovOddelenie, QString()) \
    X(QString, CommonSpravnyOrganNazovKompletLine, QString()) \
    X(QString, CommonSpravnyOrganNazovKompletMemo, QString()) \
    X(QString, CommonSpravnyOrganICO, QString()) \
    X(QString, CommonSpravnyOrganDIC, QString()) \
    X(QString, CommonSpravnyOrganAdresa, QString()) \
    X(QString, CommonSpravnyOrganAdresaUlica, QString()) \
    X(QString, CommonSpravnyOrganAdresaUlicaNazov, QString()) \
    X(QString, CommonSpravnyOrganAdresaUlicaCislo, QString()) \
    X(QString, CommonSpravnyOrganAdresaMesto, QString()) \
    X(QString, CommonSpravnyOrganAdresaPSC, QString()) \
    X(QString, CommonSpravnyOrganAdresaTelefon, QString()) \
    X(QString, CommonSpravnyOrganPracovnik, QString()) \
    X(QString, CommonSpravnyOrganWWW, QString()) \
    X(QString, CommonSpravnyOrganEmail, QString()) \
    X(QString, CommonPracovnikSpravnyOrganMeno, QString()) \
    X(QString, CommonPracovnikSpravnyOrganEmail, QString()) \
    X(QString, CommonOdberatelNazov, QString()) \
    X(QString, CommonOdberatelNazovOddelenie, QString()) \
    X(QString, CommonOdberatelNazovKompletLine, QString()) \
    X(QString, CommonOdberatelNazovKompletMemo, QString()) \
    X(QString, CommonOdberatelICO, QString()) \
    X(QString, CommonOdberatelDIC, QString()) \
    X(QString, CommonOdberatelAdresa, QString()) \
    X(QString, CommonOdberatelAdresaUlica, QString()) \
    X(QString, CommonOdberatelAdresaUlicaNazov, QString()) \
    X(QString, CommonOdberatelAdresaUlicaCislo, QString()) \
    X(QString, CommonOdberatelAdresaMesto, QString()) \
    X(QString, CommonOdberatelAdresaPSC, QString()) \
    X(QString, CommonOdberatelAdresaTelefon, QString()) \
    X(QString, CommonOdberatelPracovnik, QString()) \
    X(QString, CommonOdberatelWWW, QString()) \
    X(QString, CommonOdberatelEmail, QString()) \
    X(QString, CommonConfigurationDir, QString()) \
    X(QString, CommonExportDirectory, QString()) \
    X(QString, CommonExportDirectoryCD, QString()) \
    X(QString, CommonStorageDirectory, QString()) \
    X(QString, CommonLastDirectory, QString()) \
    X(QString, CommonExportName, QString()) \
    X(QString, CommonLastReport, QString()) \
    X(QString, CommonVyrovnanieSPFnazov, QString()) \
    X(QString, CommonVyrovnanieLSRnazov, QString()) \
    X(QString, CommonVyrovnanieSOPnazov, QString()) \
    X(QString, CommonVyrovnanieINVnazov, QString()) \
    X(QString, CommonProgressFile, QString()) \
    X(QString, StatusText1, QString()) \
    X(QString, StatusText2, QString()) \
    X(QString, StatusText3, QString()) \
    X(QString, CommonDate, zeqCommonDate(c.now.date())) \
    X(QString, CommonFilenameA, QString()) \
    X(QString, CommonFilenameB, QString()) \
    X(QString, CommonFilenameC, QString()) \
    X(QString, CommonFilenameD, QString()) \
    X(QString, CommonFilenameE, QString()) \
    X(QString, CommonFilenameF, QString()) \
    X(QString, CommonParameterOperatFilter, QString()) \
    X(QByteArray, CommonSpravaAUTORIZACNEOVERILMENO, QByteArray()) \
    X(TLocateOptions, aOptionsExact, TLocateOptions()) \
    X(TLocateOptions, aOptionsCaseInsensitive, TLocateOptions(loCaseInsensitive)) \
    X(TLocateOptions, aOptionsPartial, TLocateOptions(loCaseInsensitive | loPartialKey)) \
    X(bool, debugFileWrite, false) \
    X(bool, ProjektGDBOpened, false) \
    X(bool, ProjektServiceAdmin, false) \
    X(bool, ProjektServiceRegister, false) \
    X(bool, ProjektDataGDB, false) \
    X(bool, ProjektAdmin, false) \
    X(bool, NoProjektData, false) \
    X(bool, CommonSAGAvyskopis, false) \
    X(bool, CommonSAGAexportuj, false) \
    X(bool, CommonStartView, false) \
    X(bool, CommonMainUmiestnenie, true) \
    X(bool, CommonChyba, false) \
    X(bool, CommonChybyIgnorovat, false) \
    X(bool, CommonChybyZobrazitChyby, true) \
    X(bool, CommonCommandLineRead, false) \
    X(bool, CommonCommandReadOnly, false) \
    X(quint8, CommonImportAll, 10) \
    X(bool, CommonActiveProjekt, false) \
    X(bool, commomTlacTitul, false) \
    X(bool, commomTlacTitulDoplnok, false) \
    X(bool, CommonTypImportUpravaDielu, false) \
    X(bool, commonVytycenieVsetkyBody, false) \
    X(bool, commonOperatTlaceSTAVBY, false) \
    X(bool, commonOperatTlaceIdenticke, false) \
    X(bool, commonvyberBlokov, false) \
    X(bool, commonMusiMatVymeruRPS, false) \
    X(bool, commonMusiMatVymeruRNS, false) \
    X(bool, CommonExportPDF, false) \
    X(bool, CommonZobrazsuborXLS, true) \
    X(bool, CommonTlacRodneCisla, false) \
    X(bool, CommonTlacPoucenie, false) \
    X(bool, CommonTlacInformativnyVypis, false) \
    X(bool, CommonTlacZapisnica, false) \
    X(bool, commonTlacPosielatVypisyZastupovanym, false) \
    X(bool, CommonSpravcaPodlaWPU, true) \
    X(bool, CommonDoplnTypZastupcu, false) \
    X(bool, CommonDoplnTypZastupcuMN, false) \
    X(bool, CommonTlacZastupca, false) \
    X(bool, CommonTlacVlastnickeVztahy, false) \
    X(bool, CommonTlacPrechodne, false) \
    X(bool, CommonTlacPouziPP, false) \
    X(bool, commonPrimeranostTlacFarebne, true) \
    X(bool, CommonZapisnicaPodlaCisla, false) \
    X(bool, CommonZapisnicaSkratenyZoznam, false) \
    X(bool, CommonZapisnicaSPN, true) \
    X(bool, CommonZapisnicaSPNTlac, true) \
    X(bool, CommonZapisnicaSPNDetail, true) \
    X(bool, CommonZapisnicaSPNZobraz, true) \
    X(bool, CommonZapisnicaRozdielne, true) \
    X(bool, CommonZapisnicaKompletneIdentifikacie, false) \
    X(bool, CommonZapisnicaBlokyX, false) \
    X(bool, CommonZapisnicaSuhlasSNeprimernostouVymera, false) \
    X(bool, CommonZapisnicaSuhlasSNeprimernostouHodnota, false) \
    X(bool, CommonZapisnicaSuhlasSNeprimernostouPoloha, false) \
    X(bool, CommonZapisnicaParcelyZobrazPocet, true) \
    X(bool, CommonZapisnicaParcelyZobrazBlok, true) \
    X(bool, CommonZapisnicaParcelyZobrazPriemernaVymera, true) \
    X(bool, CommonTlacObalkyDatumyNarodenia, false) \
    X(bool, CommonExportVyber, false) \
    X(bool, CommonExportSQL, false) \
    X(bool, CommonZobrazChyby, true) \
    X(bool, CommonZobrazVGIbocnyPanel, false) \
    X(bool, CommonUserLayout, false) \
    X(bool, CommonExportFUVIdatumTlace, false) \
    X(bool, CommonExportVgiFaktorPolohy, false) \
    X(bool, CommonAutomatickeSpracovanie, false) \
    X(bool, CommonKontrolaVnorenia, true) \
    X(bool, CommonOkamzitaTlac, false) \
    X(bool, CommonUsporiadanieSpolocne, false) \
    X(bool, CommonCisloBlokuNazov, false) \
    X(bool, commonSpory, true) \
    X(bool, CommonVypisySpr7, false) \
    X(bool, CommonVypisySpr9, false) \
    X(bool, CommonExportMenaKonverzia, false) \
    X(bool, CommonNacitajZoznamBodov, false) \
    X(bool, CommonNacitajZoznamBodovVsetkych, false) \
    X(bool, ReadColorsDRP, false) \
    X(bool, ReadColorsLayers, false) \
    X(bool, ReadColorsSkala, false) \
    X(qint32, SystemID, zeqSystemID(c.now)) \
    X(qint32, ProjektSprava, 0) \
    X(qint32, CommonPracovnikCislo, 0) \
    X(qint32, CommonPracovnikUcastnik, 0) \
    X(qint32, zeqTimer, 0) \
    X(qint32, zeqTimerMenu, 0) \
    X(qint32, commonTypProjektu, 0) \
    X(qint32, CommonCKU, 0) \
    X(qint32, CommonSKUTyp, 0) \
    X(qint32, CommonCP, 0) \
    X(qint32, CommonCisloKatastraDefault, 0) \
    X(qint32, CommonLastFilterIndex, -1) \
    X(qint32, CommonAktualizovatZoznamVlastnik, 0) \
    X(qint32, CommonAktualizovatZoznamISKN, 0) \
    X(qint32, CommonCommandSub, 0) \
    X(qint32, CommonTypImportSTX, 0) \
    X(qint32, CommonTypImportSTXformat, 0) \
    X(qint32, CommonTypImportSTXvar, 0) \
    X(qint32, CommonTypImportXYZformat, 0) \
    X(qint32, CommonSpravaZoDcislo, 0) \
    X(qint32, CommonSpravaZODPOVEDNYPROJEKTANT, 0) \
    X(qint32, CommonSpravaAUTORIZACNEOVERIL, 0) \
    X(qint32, commonOperatTlace, 0) \
    X(qint32, commonOperatTlaceRPS, 0) \
    X(qint32, commonOperatTlaceOTH, 0) \
    X(qint32, commonOperatTlaceHlavicka, 0) \
    X(qint32, CommonExportTypAdresar, 1) \
    X(qint32, CommonTlacOdosielatel, 0) \
    X(qint32, commonGPtyp, 0) \
    X(qint32, commonGPzpmz, 0) \
    X(qint32, commonGPmierka, 2000) \
    X(qint32, commonVyslednyprienik, -1) \
    X(qint32, CommonFormatIndex, -1) \
    X(qint32, CommonTlacSpiatocnaAdresa, 1) \
    X(qint32, CommonpracovnikSpravnyOrgan, 0) \
    X(qint32, CommonOtvorProjekt, 0) \
    X(qint32, CommonExportTypData, 0) \
    X(qint32, commonSpracovaneNastavenieVGI, 0) \
    X(qint32, CommonExportTextFormat, 0) \
    X(qint32, CommonExportTextCodePage, 0) \
    X(qint32, CommonExportTextCodePageVGI, 0) \
    X(qint32, CommonPocetZmien, 0) \
    X(qint32, CommonCisloBlokuZdroj, 1) \
    X(qint32, CommonButtonHeight, 70) \
    X(qint32, CommonOdchylkaCKNintravilan, 1) \
    X(qint32, CommonOdchylkaCKNextravilan, 2) \
    X(qint32, CommonOdchylkaEKNintravilan, 3) \
    X(qint32, CommonOdchylkaEKNextravilan, 3) \
    X(qint32, CommonOdchylkaZEQintravilan, 1) \
    X(qint32, CommonOdchylkaZEQextravilan, 3) \
    X(qint32, CommonExportMenaData, 0) \
    X(qint32, CommonExportMenaTlac, 0) \
    X(qint32, CommonVyrovnanieZEQ, 0) \
    X(qint32, CommonVyrovnanieSPN, 0) \
    X(qint32, CommonVyrovnanieTYP, 0) \
    X(qint32, CommonVyrovnanieZAK, 0) \
    X(qint32, CommonVyrovnanieDUP, 0) \
    X(qint32, CommonVyrovnanieSPF, 0) \
    X(qint32, CommonVyrovnanieLSR, 0) \
    X(qint32, CommonVyrovnanieSOP, 0) \
    X(qint32, CommonVyrovnanieINV, 0) \
    X(qint32, CommonProgressAkt, 0) \
    X(qint32, CommonProgressMax, 100) \
    X(qint32, commonMessageTop, 0) \
    X(qint32, commonMessageLeft, 0) \
    X(qint32, commonLastFormTop, 0) \
    X(qint32, commonLastFormLeft, 0) \
    X(qint32, CommonKodKvalityCKNextravilan, 1) \
    X(qint32, CommonKodKvalityCKNintravilan, 0) \
    X(qint32, CommonKodKvalityEKNextravilan, 1) \
    X(qint32, CommonKodKvalityEKNintravilan, 1) \
    X(qint32, CommonKodKvalityZEQ, 0) \
    X(qint32, CommonMierkaCKNext, 0) \
    X(qint32, CommonMierkaCKNint, 3) \
    X(qint32, CommonMierkaEKNext, 3) \
    X(qint32, CommonMierkaEKNint, 3) \
    X(qint32, CommonMierkaZEQ, 3) \
    X(qint64, ProjektCislo, 0) \
    X(double, commonPrimeranostVymeraOd, -5.0) \
    X(double, commonPrimeranostVymeraDo, 5.0) \
    X(double, commonPrimeranostHodnotaOd, -10.0) \
    X(double, commonPrimeranostHodnotaDo, 10.0) \
    X(double, CommonMinPlocha, 0.01) \
    X(double, CommonMinimalnaVymera, 400.0) \
    X(double, CommonMinimalnaSpolocne, 25.0) \
    X(double, CommonMinVymeraPP, 400.0) \
    X(double, CommonMinVymeraLP, 2000.0) \
    X(double, CommonVymeraKU, 0.0) \
    X(double, CommonVymeraPU, 0.0) \
    X(double, CommonVymeraRPS, 0.0) \
    X(double, CommonVymeraRNS, 0.0) \
    X(double, CommonPrispevokSZO, 0.0) \
    X(double, CommonPrispevokVZO, 0.0) \
    X(double, CommonPrispevokSPF, 0.0) \
    X(double, CommonOdchylkaExtravilanPercenta, 10.0) \
    X(double, CommonOdchylkaIntravilanPercenta, 10.0) \
    X(double, CommonOdchylkaExtravilanMetre, 10.0) \
    X(quint16, i, 0) \
    X(quint16, Year, static_cast<quint16>(c.now.date().year())) \
    X(quint16, Month, static_cast<quint16>(c.now.date().month())) \
    X(quint16, Day, static_cast<quint16>(c.now.date().day())) \
    X(QObject*, CommonStatusBar, nullptr) \
    X(QObject*, CommonFormCxPgc, nullptr) \
    X(QObject*, pPgcMainCx, nullptr) \
    X(QObject*, pNastavenieProgramu, nullptr) \
    X(QObject*, pMainForm, nullptr) \
    X(QObject*, pCommonImg, nullptr) \
    X(QObject*, CommonStatusForm, nullptr) \
    X(std::unique_ptr<QQueue<TZalozky>>, CommonZalozky, std::make_unique<QQueue<TZalozky>>()) \
    X(TDosCommand*, CommonCreateProcess, c.newRunner()) \
    X(TTlacInfo, TlacovaZostava, TTlacInfo()) \
    X(TTimeStamp, CommonTm0, zeqDateTimeToTimeStamp(c.now)) \
    X(TTimeStamp, CommonTm1, zeqDateTimeToTimeStamp(c.now)) \
    X(QList<qint32>, CommonKatastre, QList<qint32>()) \
    X(QStringList, CommonKatastreNazov, QStringList()) \
    X(QList<qint32>, CommonKatastreIndex, QList<qint32>())
// clang-format on

class TUtilityCommon {
public:
// Each variable starts value-initialised (empty, zero, false or null) until start() assigns the
// table's defaults. Before start, CommonLastFilterIndex is 0 rather than -1, CommonZalozky and
// CommonCreateProcess are null, and databasePassword is empty.
#define ZEQ_COMMON_DECLARE(type, name, def) type name{};
    // One public member per table row, in table order; names() and value() follow the same order.
    ZEQ_UTILITY_COMMON_VARIABLES(ZEQ_COMMON_DECLARE)
#undef ZEQ_COMMON_DECLARE

    TUtilityCommon() = default;
    // A settings object other than the process's own frees its runner with it.
    ~TUtilityCommon();
    // Copying is deleted because an instance other than the process's own frees its runner in the
    // destructor, so two copies would both free the same runner; the queue's unique_ptr cannot be
    // copied either.
    TUtilityCommon(const TUtilityCommon&) = delete;
    TUtilityCommon& operator=(const TUtilityCommon&) = delete;

    // Gives every variable its default and creates the runner and the queue; runs once.
    void start(const TUtilityCommonStart& c);
    // Empties and frees the queue, clears every text (the record's too) and the arrays; runs once,
    // after start. The runner is left to the end of the process.
    void end();
    // True from the first start() on, and still true after end().
    bool started() const {
        return started_;
    }

    // The names of the variables, in table order, and the value of one as a QVariant (texts,
    // numbers, flags, option sets, time stamps as "Time/Date", lists; objects as their address).
    static QStringList names();
    // After start, value("CommonImportAll") gives the int 10, value("commonGPmierka") gives 2000
    // and value("CommonTm0") gives a "Time/Date" text. The print record comes back as its 19
    // texts, option sets as an int, and objects as an address integer (0 when null). A misspelt or
    // differently cased name gives an invalid QVariant.
    QVariant value(const QString& name) const;

private:
    // Set by the first start(); it blocks every later start, even after end(), so one object is
    // never started twice.
    bool started_ = false;
    // Set by the first end() that takes effect; later calls return at once.
    bool ended_ = false;
    // True only for the instance made by utilityCommon(); the destructor then leaves
    // CommonCreateProcess alone.
    bool process_ = false;
    // Lets utilityCommon() set process_, which has no public setter.
    friend TUtilityCommon& utilityCommon();
};

// The process's settings; they exist from the first call and get their defaults from
// utilityCommonModuleStart().
TUtilityCommon& utilityCommon();
// Start and end of the module, each once however often called: start after the modules it uses,
// end in the reverse order.
void utilityCommonModuleStart(const TUtilityCommonStart& c);
// Starts with the current time and utilityCommonSettingsFile(); once the settings have started, it
// does nothing, like the other form.
void utilityCommonModuleStart();
// Clears the texts, the record, the arrays and the queue of the process's settings; numbers, flags
// and the runner remain.
void utilityCommonModuleEnd();

} // namespace zeq
