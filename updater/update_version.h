#pragma once
// Version texts: series of decimal numbers separated by "." or ",".
#include <QString>

#include <stdexcept>

namespace zeq::updater {

// The platform's conversion error: a version part that is not a decimal integer.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when ANewVersion is greater than AOldVersion. Each text has its own separator ("," when it
// contains one, else "."); parts are compared in order, a missing part counts as 0. A part that
// is not a number raises EConvertError when the comparison reaches it.
bool compareVersions(const QString& ANewVersion, const QString& AOldVersion);

// Every "," replaced by "." (for log lines).
QString ReplaceComma(const QString& AString);

} // namespace zeq::updater
