#pragma once
// Text routines that take VGI records, attribute values and labels apart: splitting at a
// separator, picking numbers and words, stripping zeros and blanks, the parcel-number text split.
// Positions count characters of the UTF-16 text; no routine raises an error.
#include <QString>
#include <cstdint>

namespace vgi {

// Which part of a separated text _TextVyber returns.
enum _TextVyberData : uint8_t {
    _TVTextPred = 0, // before the separator
    _TVTextZa = 1,   // after it
};

// The part of Data before or after the first Oddelovac. Without a separator, ImplicitnePred false
// assumes it after the end, true before the start. Empty Data or another Parameter: empty.
QString _TextVyber(const QString& Data, QChar Oddelovac, _TextVyberData Parameter, bool ImplicitnePred);
QString _txtVyber(const QString& Data, QChar Oddelovac, _TextVyberData Parameter, bool ImplicitnePred);

// Data without leading and trailing blanks (the blank only; tabs stay).
QString _TextTrim(const QString& Data);
// Data without its leading "0" characters; "0" when nothing is left.
QString _OdstranNevyznamneNuly(const QString& Data);
// Leading "0"s become blanks, then blanks and control characters are trimmed; "0" when empty.
QString _txtUpravOdstranNevyznamneNuly(const QString& Data);
// The leading decimal number of Data, the first "." or "," kept as it is; "0" when none.
QString _VyberCisloDesatinne(const QString& Data);

// Trims blanks and control characters (codes up to 32) at both ends.
QString trimControl(const QString& s);

// Splits a parcel-number text into code, number, part and piece texts. Diel starts with the value
// the caller passed; CastTxt is left unchanged.
void _txtCisloParcelyUrci(const QString& Txt, QString& Kod, QString& Cislo, QString& Cast, QString& Diel,
                          QString& CastTxt);

// The forms of the main VGI module.
namespace GisFileVgi {
// As vgi::_TextVyber, but an empty result is "0".
QString _TextVyber(const QString& Data, QChar Oddelovac, _TextVyberData Parameter, bool ImplicitnePred);
} // namespace GisFileVgi

// S with every Chr removed.
QString _DelChars(const QString& S, QChar Chr);
// Strips the formatting of a multi-line label ("\P" to CR, "}" removed, cut through the first ";")
// when it contains "{".
QString _parse_text(const QString& lineName);
// Every digit of Data up to a second separator, the first separator as "."; "-" in front when the
// trimmed text begins with "-"; "0" for an empty result or a lone "-".
QString vgiVyberCisloFloat(const QString& Data);
// The first decimal number of Data (blanks skipped, separator written "."); "0" when none.
QString zeqVyberCisloPrveFloat(const QString& Data);
// zeqVyberCisloPrveFloat read with "." as the decimal separator; 0 when it does not convert.
double zeqStrToFloat(const QString& S);
// Leading digits of Data, blanks skipped anywhere; "0" when none.
QString _txtVyberCisloPrve(const QString& Data);
// The rest of Data from its first character that is neither a digit nor a blank; "0" when none.
QString _txtVyberTextZaCislom(const QString& Data);
// The leading characters up to the first blank or digit, trimmed; empty when none.
QString zeqVyberTextPrvyNeciselny(const QString& Data);

} // namespace vgi
