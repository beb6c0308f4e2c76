#pragma once
// The caption of a report's preview window: "zeq.projekt: " with the report's name and subtitle
// (the report variables "NazovZostavy" and "Podtitul"), or "zeq.projekt" when they give no text.
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QWidget;

namespace zeq {

// Removes every apostrophe, then leading and trailing blanks and control characters.
QString TrimApostrofy(const QString& AText);

// The caption rule. The two values are joined with a blank as variant values: when either has no
// value (a null or invalid QVariant), the join has none and counts as empty text.
QString zeqPreviewCaption(const QVariant& NazovZostavy, const QVariant& Podtitul);
// The same from a report's variable list; a missing variable has no value.
QString zeqPreviewCaption(const QVariantMap& variables);

// Gives a preview window the suite's caption.
void zeqSetPreviewCaption(QWidget& preview, const QVariantMap& variables);

} // namespace zeq
