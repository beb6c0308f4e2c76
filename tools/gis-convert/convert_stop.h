#pragma once
// Ctrl-C and SIGTERM in gis-convert: the first signal sets the stop flag, which the conversion reads
// at its next busy event and then ends in order. A conversion that does not end within a second
// (held in a system call: a slow disk, a hung network file system) ends there, with exit code 130
// and the last words it set for that moment on the error stream.
#include <QString>
#include <atomic>

namespace gisconvert {

void installStopHandlers(std::atomic<bool>& flag);
// What a stop now leaves on disk, one line; kept for the handler (which may not allocate).
void setStopWords(const QString& line);

} // namespace gisconvert
