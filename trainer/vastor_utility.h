#pragma once
// Text helpers of the exam trainer.
#include <QString>

namespace zeq {

// The text with one "/" appended, unless it is empty or ends with "/" already.
QString addslash(const QString& text);
// Every digit "0" … "9" of the text, in order; "0" when there is none.
QString zeqVyberCisloVsetky(const QString& text);
// The value of the text's leading digits (reading stops at the first other character); 0 when the
// text does not begin with a digit or the value does not fit a 32-bit signed integer.
int zeqStrToInt(const QString& text);

} // namespace zeq
