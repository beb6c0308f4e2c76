/*
 * Checks the vgi text helpers against tables of inputs and expected outputs. The areas covered are
 * splitting at a separator, trimming, dropping leading zeros, picking numbers and words out of
 * text, and reading decimals written with either a comma or a dot. It also covers stripping label
 * formatting, ASCII-only character classes and splitting parcel number text. The last test
 * compares the UTF-8 repair table built by moduleStart, byte by byte, with what ICU's windows-1250
 * converter gives. checkPicker runs a table against a one-argument helper and names the helper and
 * the input in each failure.
 */
#include "platform/core/code_page.h"
#include "vgi/model/vgi_chars.h"
#include "vgi/model/vgi_conv_utf8.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_text.h"

#include <gtest/gtest.h>

#include <QHash>
#include <functional>

using namespace vgi;

namespace {

struct PickCase {
    const char* input;
    const char* expected;
};

// Inputs and expected outputs are UTF-8, so cases can hold non-ASCII letters.
void checkPicker(const char* name, const std::function<QString(const QString&)>& f,
                 std::initializer_list<PickCase> cases) {
    for (const PickCase& c : cases)
        EXPECT_EQ(f(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << name << "(\"" << c.input << "\")";
}

TEST(TextSplit, BeforeAndAfterTheSeparator) {
    // The three splitters agree except where the plain result is empty: the GisFileVgi form then
    // returns "0". Only the first separator splits, so after it "a;b;c" gives "b;c", and a part
    // value other than before or after, here 2, gives nothing. Without a separator, the whole text
    // is the part before when the flag is false and the part after when it is true.
    const struct {
        const char* data;
        _TextVyberData part;
        bool implicitBefore;
        const char* plain;
        const char* vgi; // the main module's form
    } cases[] = {
        {"ab;cd", _TVTextPred, false, "ab", "ab"},    {"ab;cd", _TVTextZa, false, "cd", "cd"},
        {"abcd", _TVTextPred, false, "abcd", "abcd"}, {"abcd", _TVTextZa, false, "", "0"},
        {"abcd", _TVTextPred, true, "", "0"},         {"abcd", _TVTextZa, true, "abcd", "abcd"},
        {";cd", _TVTextPred, false, "", "0"},         {";cd", _TVTextZa, false, "cd", "cd"},
        {"a;b;c", _TVTextZa, false, "b;c", "b;c"},    {"", _TVTextPred, false, "", "0"},
        {"ab;cd", _TextVyberData(2), false, "", "0"},
    };
    for (const auto& c : cases) {
        const QString data = QString::fromUtf8(c.data);
        EXPECT_EQ(_TextVyber(data, QLatin1Char(';'), c.part, c.implicitBefore), QString::fromUtf8(c.plain))
            << c.data;
        EXPECT_EQ(_txtVyber(data, QLatin1Char(';'), c.part, c.implicitBefore), QString::fromUtf8(c.plain))
            << c.data;
        EXPECT_EQ(GisFileVgi::_TextVyber(data, QLatin1Char(';'), c.part, c.implicitBefore),
                  QString::fromUtf8(c.vgi))
            << c.data;
    }
    // No length limit.
    const QString longText = QString(40000, QLatin1Char('x')) + QLatin1Char(';') + QStringLiteral("end");
    EXPECT_EQ(_TextVyber(longText, QLatin1Char(';'), _TVTextZa, false), QStringLiteral("end"));
}

TEST(TextTrimAndZeros, Pickers) {
    // _TextTrim removes only spaces, so a leading tab stays. _OdstranNevyznamneNuly drops leading
    // zeros but keeps one 0 for all-zero or empty text, and stops at a leading space. The
    // _txtUprav form also strips spaces and tabs, yet " 07" keeps its zero.
    checkPicker("_TextTrim", _TextTrim, {{"  a b  ", "a b"}, {"   ", ""}, {"\ta ", "\ta"}, {"", ""}});
    checkPicker("_OdstranNevyznamneNuly", _OdstranNevyznamneNuly,
                {{"000", "0"}, {"", "0"}, {" 07", " 07"}, {"0070", "70"}, {"00a", "a"}, {"7", "7"}});
    checkPicker("_txtUpravOdstranNevyznamneNuly", _txtUpravOdstranNevyznamneNuly,
                {{"007", "7"}, {"000", "0"}, {" 07", "07"}, {"", "0"}, {"0070 ", "70"}, {"\t7\t", "7"}});
    checkPicker("_DelChars", [](const QString& s) { return _DelChars(s, QLatin1Char('"')); },
                {{"\"ab\"c\"", "abc"}, {"", ""}, {"abc", "abc"}});
}

TEST(TextNumbers, Pickers) {
    // _VyberCisloDesatinne takes digits from the very start, with one comma or dot kept as
    // written, so a sign or leading space gives "0". vgiVyberCisloFloat gathers digits past
    // letters ("1a2b5" gives "125"), keeps a minus only before any other non-blank character, and
    // writes a dot. zeqVyberCisloPrveFloat reads only a number at the start, skipping inner
    // blanks, so "x1" gives "0" and "1-2" gives "1".
    checkPicker("_VyberCisloDesatinne", _VyberCisloDesatinne,
                {{"12,5cm", "12,5"}, {"-3", "0"}, {"1.2.3", "1.2"}, {"", "0"}, {" 1", "0"}, {"7", "7"}});
    checkPicker("vgiVyberCisloFloat", vgiVyberCisloFloat,
                {{"-12,5 m", "-12.5"},
                 {"-", "0"},
                 {"1a2b5", "125"},
                 {"", "0"},
                 {"1.2.3", "1.2"},
                 {" \t-4", "-4"},
                 {"x-4", "4"},
                 {"abc", "0"}});
    checkPicker("zeqVyberCisloPrveFloat", zeqVyberCisloPrveFloat,
                {{"-1,5x", "-1.5"},
                 {"1 5", "15"},
                 {"", "0"},
                 {"x1", "0"},
                 {"1.2.3", "1.2"},
                 {"1-2", "1"},
                 {"--1", "-"},
                 {" - 2 , 5", "-2.5"}});
    checkPicker("_txtVyberCisloPrve", _txtVyberCisloPrve,
                {{"1 2x3", "12"}, {"x12", "0"}, {"", "0"}, {" 7 ", "7"}});
    // The text after the leading number and its blanks, or "0" when nothing is left. The first
    // non-numeric word keeps letters beyond ASCII and is empty for "12".
    checkPicker("_txtVyberTextZaCislom", _txtVyberTextZaCislom,
                {{"12 ab3", "ab3"}, {"123", "0"}, {"", "0"}, {"a1", "a1"}, {"1 2-3", "-3"}});
    checkPicker("zeqVyberTextPrvyNeciselny", zeqVyberTextPrvyNeciselny,
                {{"ls 12", "ls"}, {"LŠ12", "LŠ"}, {"12", ""}, {"", ""}, {"\tab\t cd", "ab"}});
}

TEST(TextNumbers, FloatReadingIgnoresTheProcessNumberFormat) {
    // Both a comma and a dot count as the decimal point, blanks inside are skipped ("1 000" is
    // 1000), and text with no number gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1,5", 1.5},       {"1.5", 1.5},    {"", 0},     {"-", 0}, {"abc", 0},
                 {"-2,25 m", -2.25}, {"1 000", 1000}, {".5", 0.5}, {"7.", 7}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(zeqStrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(TextLabels, ParseTextStripsFormatting) {
    EXPECT_EQ(_parse_text(QStringLiteral("{\\fArial;first\\Psecond}")), QStringLiteral("first\rsecond"));
    EXPECT_EQ(_parse_text(QStringLiteral("plain;text\\P")), QStringLiteral("plain;text\\P"));
    // Without a ";" nothing is cut off.
    EXPECT_EQ(_parse_text(QStringLiteral("{a\\Pb}")), QStringLiteral("{a\rb"));
}

TEST(CharacterClasses, AsciiOnly) {
    const struct {
        char16_t c;
        bool alpha;
        bool digit;
    } cases[] = {{u'a', true, false},       {u'Z', true, false},  {u'0', false, true},  {u'9', false, true},
                 {u'_', false, false},      {u'Č', false, false}, {u'á', false, false}, {u' ', false, false},
                 {u'\u0663', false, false}, {u'@', false, false}, {u'[', false, false}};
    for (const auto& c : cases) {
        const QChar ch(c.c);
        EXPECT_EQ(CharIsAlpha(ch), c.alpha) << int(c.c);
        EXPECT_EQ(CharIsDigit(ch), c.digit) << int(c.c);
        EXPECT_EQ(isDigit(ch), c.digit) << int(c.c);
        EXPECT_EQ(CharIsAlphaNum(ch), c.alpha || c.digit) << int(c.c);
    }
    // TCharSet8 is indexed by character code up to 255; bit 0xE1 matches á, and a character above
    // 255 is never in the set, even with every bit set.
    TCharSet8 set;
    set.set(0xE1).set('a');
    EXPECT_TRUE(CharInSet(QChar(u'á'), set));
    EXPECT_TRUE(CharInSet(QChar(u'a'), set));
    EXPECT_FALSE(CharInSet(QChar(u'b'), set));
    set.set();
    EXPECT_FALSE(CharInSet(QChar(u'Č'), set)); // above 255
    EXPECT_FALSE(CharInSet(QChar(u'\u0100'), set));
}

struct SplitCase {
    const char* text;
    const char* dielIn;
    const char* kod;
    const char* cislo;
    const char* cast;
    const char* diel;
};

TEST(ParcelTextSplit, FiveWaySplit) {
    // The kod comes before "-" and the cislo comes next. The cast follows "/" or ".", and the diel
    // follows a second separator, as in "345.6.7", "345/6/7" and "345.6/7". Zeros stay in cislo
    // ("0045") but leave kod and cast ("007-12/003" gives 7 and 3). The incoming diel stays for
    // "0045", "1" and "12/3.4", whose ".4" is dropped, but "12-345/6" sets it to 0.
    const SplitCase cases[] = {
        {"12-345/6", "9", "12", "345", "6", "0"},
        {"345.6.7", "9", "0", "345", "6", "7"},
        {"0045", "9", "0", "0045", "0", "9"},
        {"12/3.4", "9", "0", "12", "3", "9"}, // the piece after "." is dropped
        {"007-12/003", "", "7", "12", "3", "0"},
        {" 12 . 3 ", "", "0", "12", "3", "0"},
        {"345/6/7", "", "0", "345", "6", "7"},
        {"345.6/7", "", "0", "345", "6", "7"},
        {"1", "5", "0", "1", "0", "5"},
        {"", "5", "0", "", "0", "5"},
    };
    for (const SplitCase& c : cases) {
        QString kod, cislo, cast, diel = QString::fromUtf8(c.dielIn), castTxt = QStringLiteral("keep");
        _txtCisloParcelyUrci(QString::fromUtf8(c.text), kod, cislo, cast, diel, castTxt);
        EXPECT_EQ(kod, QString::fromUtf8(c.kod)) << c.text;
        EXPECT_EQ(cislo, QString::fromUtf8(c.cislo)) << c.text;
        EXPECT_EQ(cast, QString::fromUtf8(c.cast)) << c.text;
        EXPECT_EQ(diel, QString::fromUtf8(c.diel)) << c.text;
        // castTxt is never changed.
        EXPECT_EQ(castTxt, QStringLiteral("keep")) << c.text;
    }
}

// The repair table against ICU: the character of each byte (ISO 8859-2 above 0xA0, code page
// 1250 below it with ten letters taken from their ISO 8859-2 places), its UTF-8 bytes read back
// through ICU's windows-1250 converter.
TEST(RepairTable, MatchesIcuWindows1250ByteByByte) {
    // Builds the table read from gisFileVgiUtils.
    moduleStart();
    const auto& table = gisFileVgiUtils()._tabConvUTF8;
    ASSERT_EQ(table.size(), 127u);
    const QHash<int, int> remapped = {{0x8A, 0xA6}, {0x8C, 0xA9}, {0x8D, 0xAB}, {0x8E, 0xAC}, {0x8F, 0xAE},
                                      {0x9A, 0xB1}, {0x9C, 0xB5}, {0x9D, 0xB6}, {0x9E, 0xB7}, {0x9F, 0xBB}};
    // Entry k is for byte 0x81 + k, so the 127 entries run from 0x81 to 0xFF.
    for (int k = 0; k < 127; ++k) {
        const int b = 0x81 + k;
        QString expected;
        if (b == 0xA0) {
            expected = QStringLiteral(" ");
        } else {
            // Above 0xA0 the character comes from ISO 8859-2, code page 28592. Below it, it comes
            // from code page 1250 after the byte is replaced by its entry in remapped, if it has
            // one.
            const QString ch = b >= 0xA1
                                   ? zeq::CodePage::decode(QByteArray(1, char(b)), 28592)
                                   : zeq::CodePage::decode(QByteArray(1, char(remapped.value(b, b))), 1250);
            ASSERT_EQ(ch.size(), 1) << std::hex << b;
            // The expected entry is that character's UTF-8 bytes decoded as windows-1250, that is,
            // the text the character shows when misread that way.
            expected = zeq::CodePage::decode(ch.toUtf8(), 1250);
            // No byte may turn into the replacement character U+FFFD.
            ASSERT_FALSE(expected.contains(QChar(0xFFFD))) << std::hex << b;
        }
        EXPECT_EQ(table[size_t(k)], expected) << "byte 0x" << std::hex << b;
    }
    // The bytes code page 1250 leaves undefined are the characters of the same number in ICU.
    for (int b : {0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_EQ(zeq::CodePage::decode(QByteArray(1, char(b)), 1250), QString(QChar(char16_t(b))));
    // Spot checks of entries 1, 31, 64 and 126, for the bytes 0x82, 0xA0, 0xC1 and 0xFF.
    EXPECT_EQ(table[1], QString::fromUtf16(u"â€š"));
    EXPECT_EQ(table[31], QStringLiteral(" "));
    EXPECT_EQ(table[64], QString::fromUtf16(u"Ă\u0081"));
    EXPECT_EQ(table[126], QString::fromUtf16(u"Ë™"));
}

} // namespace
