#pragma once
// gis-convert: converts a layer file into another format through the kit's registry, shows a
// file's information and lists the registered formats.
//
//   gis-convert [options] INPUT OUTPUT
//   gis-convert --info [--json] INPUT
//   gis-convert --formats
//
// Errors go to the error stream as "gis-convert: <message>"; the exit code tells usage,
// unreadable input, unwritten output and interruption apart; with --strict also a written but
// incomplete result.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <atomic>
#include <functional>

namespace gisconvert {

enum ExitCode : int {
    ExitOk = 0,
    ExitFailure = 1, // an unexpected failure
    ExitUsage = 2,
    ExitInput = 3,
    ExitOutput = 4,
    ExitIncomplete = 5, // with --strict: written, but points unconverted, shapes or characters left out
    ExitInterrupted = 130,
};

struct Environment {
    // Progress lines from the kit's busy events on the error stream (when it is a terminal).
    bool progress = false;
    // Set (by a signal handler) to stop at the next busy event; the old output stays as it was.
    const std::atomic<bool>* interrupt = nullptr;
    // The layer table read when --layers is not given.
    QString defaultLayerTable;
    // Told what a stop at this moment leaves on disk, for the last words of a process that a stop
    // could not end in time (none: nothing is told).
    std::function<void(const QString& line, int exitCode)> stopWords;
};

// Runs one command line (without the program name).
int run(const QStringList& arguments, QTextStream& out, QTextStream& err, const Environment& env);

// The shipped layer table beside an installed program (<root>/data/vgi/layers.txt for a program in
// <root>/BIN/WIN64), else the one of the source tree.
QString shippedLayerTable(const QString& programDir);

// "out.shp" and Polygon give "out_polygon.shp".
QString perTypePath(const QString& output, const QString& typeName);

} // namespace gisconvert
