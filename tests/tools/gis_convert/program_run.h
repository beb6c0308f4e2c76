#pragma once
// Running a program in the gis-convert tests: the kit tests' runner under the name these tests use.
#include "tests/giskit/giskit_test_util.h"

using ProgramRun = ProcessResult;

inline ProgramRun runProgram(const QString& program, const QStringList& args) {
    return runProcess(program, args);
}
