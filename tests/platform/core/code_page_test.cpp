// One decoder reused over many values against a fresh CodePage::decode and decodeStrict for each.
#include "platform/core/code_page.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Valid texts, bytes the code page leaves undefined, a UTF-8 sequence cut short followed by the
// byte that would complete it, an overlong form and the IBM PC control bytes.
const QByteArray kValues[] = {
    QByteArray(),
    QByteArray("parcela 12/3"),
    QByteArray("\xE8\x9F\xC4\x8D", 4),
    QByteArray("\x81", 1),
    QByteArray("ab\xC4", 3),
    QByteArray("\x8D xyz", 5),
    QByteArray("\xC0\xAF", 2),
    QByteArray("\x1A\x1C\x7F\x09", 4),
    QByteArray("\xC5\xA5\x61h", 4), // "ťah"
    QByteArray("\xFF\xFE", 2),
};

} // namespace

TEST(CodePageDecoder, ReusedGivesWhatAFreshDecodeGivesForEachValue) {
    for (int cp : {1250, 852, 65001, 437, 1252, -5}) {
        SCOPED_TRACE(cp);
        zeq::CodePageDecoder decoder(cp);
        // Twice over, strict and lenient calls in a different order each time.
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < std::size(kValues); ++i) {
                const QByteArray& v = kValues[i];
                SCOPED_TRACE(v.toHex().toStdString());
                const auto lenient = [&] { EXPECT_EQ(decoder.decode(v), zeq::CodePage::decode(v, cp)); };
                const auto strict = [&] {
                    EXPECT_EQ(decoder.decodeStrict(v), zeq::CodePage::decodeStrict(v, cp));
                };
                if ((i + size_t(round)) % 2) {
                    strict();
                    lenient();
                } else {
                    lenient();
                    strict();
                }
            }
        }
    }
}

// What the reused decoder gives, spelt out: the reference above is no proof on its own.
TEST(CodePageDecoder, KnownResultsAndErrors) {
    const struct {
        int codePage;
        QByteArray bytes;
        QString lenient;
        std::optional<QString> strict;
    } cases[] = {
        {1250, "\xE8\x9D", QStringLiteral("čť"), QStringLiteral("čť")},
        {1250, "\x81", QString(QChar(0x81)), std::nullopt}, // undefined in 1250
        {852, "\x9F\x9C", QStringLiteral("čť"), QStringLiteral("čť")},
        {852, "\x1A", QStringLiteral("\x1A"), QStringLiteral("\x1A")},
        {65001, "\xC4\x8D", QStringLiteral("č"), QStringLiteral("č")},
        {65001, "ab\xC4", QStringLiteral("ab\uFFFD"), std::nullopt},
        {65001, "\x8D xyz", QStringLiteral("\uFFFD xyz"), std::nullopt},
        {65001, "\xC0\xAF", QStringLiteral("\uFFFD\uFFFD"), std::nullopt},
    };
    for (int cp : {1250, 852, 65001}) {
        zeq::CodePageDecoder decoder(cp);
        for (int round = 0; round < 2; ++round)
            for (const auto& c : cases) {
                if (c.codePage != cp)
                    continue;
                SCOPED_TRACE(QString::number(cp).toStdString() + " " + c.bytes.toHex().toStdString());
                EXPECT_EQ(decoder.decode(c.bytes), c.lenient);
                EXPECT_EQ(decoder.decodeStrict(c.bytes), c.strict);
            }
    }
}
