#pragma once
// Running a program in the gis-convert tests: the kit tests' runner under the name these tests use.
#include "tests/giskit/giskit_test_util.h"

using ProgramRun = ProcessResult;

inline ProgramRun runProgram(const QString& program, const QStringList& args) {
    return runProcess(program, args);
}

// gis-convert on the shipped layer table (GIS_CONVERT_PATH: the test binary's definition).
inline ProgramRun gisConvertWithLayers(QStringList args) {
    args.prepend(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
    args.prepend(QStringLiteral("--layers"));
    return runProgram(QStringLiteral(GIS_CONVERT_PATH), args);
}
