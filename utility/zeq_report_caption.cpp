/*
 * Builds a preview window's caption from two report variables. The two values are joined, stripped
 * of apostrophes and of outer blanks, then given the prefix; when nothing is left, the bare prefix
 * is used.
 */
#include "utility/zeq_report_caption.h"

#include <QWidget>

namespace zeq {

QString TrimApostrofy(const QString& AText) {
    QString text = AText;
    // Apostrophes go first, so one standing between blanks does not stop the trim: " ' x " becomes
    // "  x " and then "x".
    text.remove(QLatin1Char('\''));
    // Blanks and control characters: every code up to 32.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString zeqPreviewCaption(const QVariant& NazovZostavy, const QVariant& Podtitul) {
    const bool noValue =
        !NazovZostavy.isValid() || NazovZostavy.isNull() || !Podtitul.isValid() || Podtitul.isNull();
    // Two empty but valid texts join to a single blank, which the trim turns into empty text, so
    // the caption is then the bare prefix as well.
    const QString joined =
        noValue ? QString() : NazovZostavy.toString() + QLatin1Char(' ') + Podtitul.toString();
    const QString t = TrimApostrofy(joined);
    return t.isEmpty() ? QStringLiteral("zeq.projekt") : QStringLiteral("zeq.projekt: ") + t;
}

QString zeqPreviewCaption(const QVariantMap& variables) {
    return zeqPreviewCaption(variables.value(QStringLiteral("NazovZostavy")),
                             variables.value(QStringLiteral("Podtitul")));
}

void zeqSetPreviewCaption(QWidget& preview, const QVariantMap& variables) {
    preview.setWindowTitle(zeqPreviewCaption(variables));
}

} // namespace zeq
