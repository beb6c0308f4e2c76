#pragma once
// Ctrl-C and SIGTERM in gis-convert: the first signal sets the stop flag, which the conversion reads
// at its next busy event and then ends in order. A conversion that does not end within a second
// (held in a system call: a slow disk, a hung network file system) ends there, with exit code 130
// (or the code set for that moment) and the last words set for it on the error stream.
#include <QString>
#include <atomic>

namespace gisconvert {

void installStopHandlers(std::atomic<bool>& flag);
// What a stop now leaves on disk, one line, and the exit code that goes with it; kept for the
// handler (which may not allocate).
void setStopWords(const QString& line, int exitCode);
// The program's own last words are out: a stop from here on changes nothing, and a late end armed
// by an earlier stop is called off (the exit handlers that follow may take longer than the second,
// and the words kept for the handler are freed with them).
void endStopHandlers();

} // namespace gisconvert
