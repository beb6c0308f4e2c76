#pragma once
// The update log: one line per step, "<date> <time>: <message>" with CR LF, appended to a text
// file (UTF-8, the system encoding here).
#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace zeq::updater {

// The platform's input-output error.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The locale's short date, a blank and its long time (without a time-zone name).
QString logTimeStamp(const QDateTime& when);

// Writes text on stderr the first time this process says something under key and returns true;
// later calls with the same key write nothing and return false.
bool sayOnceOnStderr(const QString& key, const QString& text);

// Writes one line when AEnable is set. Missing folders of ALogPath are made first; when that
// fails the line is dropped. A log that is a symbolic link, no regular file, another user's or a
// file with a second name, and a log that cannot be opened or written for any other reason, is
// said once on stderr and its lines are dropped: the update goes on without it.
void DoLog(bool AEnable, const QString& ALogPath, const QString& AMessage);

} // namespace zeq::updater
