// The report preview caption rule and its helper on a real (offscreen) preview window.
#include "utility/zeq_report_caption.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace zeq;

namespace {

// The cases show the rule: apostrophes are removed, name and subtitle are joined by one blank and
// the whole is trimmed at its ends; a non-empty result follows "zeq.projekt: ", an empty one
// leaves "zeq.projekt" alone, and a missing or null Podtitul drops the name as well, so the \r\n
// inside the joined text stays.
TEST(ReportCaption, CaptionRule) {
    struct Case {
        const char* what;
        QVariantMap variables;
        QString caption;
    } cases[] = {
        {"name and subtitle with their apostrophes",
         {{"NazovZostavy", "'Zostava'"}, {"Podtitul", "'A'"}},
         QStringLiteral("zeq.projekt: Zostava A")},
        {"both empty: one blank, trimmed to nothing",
         {{"NazovZostavy", ""}, {"Podtitul", ""}},
         QStringLiteral("zeq.projekt")},
        {"no subtitle variable drops the name too",
         {{"NazovZostavy", "'Zostava'"}},
         QStringLiteral("zeq.projekt")},
        {"a null subtitle",
         {{"NazovZostavy", "'Zostava'"}, {"Podtitul", QVariant()}},
         QStringLiteral("zeq.projekt")},
        {"no variables", {}, QStringLiteral("zeq.projekt")},
        {"empty name, a subtitle",
         {{"NazovZostavy", ""}, {"Podtitul", "'Výpis'"}},
         QStringLiteral("zeq.projekt: Výpis")},
        {"inner apostrophes go, control characters at the ends too",
         {{"NazovZostavy", "\t'Sú''pis'\r\n"}, {"Podtitul", "'LV 12'\n"}},
         QStringLiteral("zeq.projekt: Súpis\r\n LV 12")},
        {"variant values other than text",
         {{"NazovZostavy", 2026}, {"Podtitul", 1.5}},
         QStringLiteral("zeq.projekt: 2026 1.5")},
    };
    // c.what is streamed into the failure message so that a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(zeqPreviewCaption(c.variables), c.caption) << c.what;
}

// Blanks, control codes and apostrophes are stripped together from both ends, so " ' a ' " loses
// every layer; U+00A0 is above 32 and stays.
TEST(ReportCaption, TrimApostrofy) {
    EXPECT_EQ(TrimApostrofy(QStringLiteral(" ' a ' ")), QStringLiteral("a"));
    EXPECT_EQ(TrimApostrofy(QStringLiteral("''")), QString());
    EXPECT_EQ(TrimApostrofy(QString::fromUtf8("\x01 x\x1f")), QStringLiteral("x"));
    EXPECT_EQ(TrimApostrofy(QStringLiteral("\u00A0x")), QStringLiteral("\u00A0x")); // only codes up to 32
}

// The widget's title is the caption that zeqPreviewCaption gives for the same variables.
TEST(ReportCaption, SetsThePreviewWindowsCaption) {
    QWidget preview;
    zeqSetPreviewCaption(preview, {{"NazovZostavy", "'Zostava'"}, {"Podtitul", "'A'"}});
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("zeq.projekt: Zostava A"));
}

} // namespace
