#pragma once
// Runs PROJ's command-line tools (cct, cs2cs) as the oracle of the transformation tests.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Full path of a tool on PATH, or empty when it is not installed.
QString findTool(const QString& name);

// Runs `program args` with `input` on stdin; the whitespace-separated numbers of each output line.
// Empty when the tool failed.
std::optional<std::vector<std::vector<double>>> runNumbers(const QString& program, const QStringList& args,
                                                           const QByteArray& input);

// The "S-JTSK [JTSK03] to WGS 84" Helmert pipeline, as pinned in the grid generator.
extern const char* const jtsk03Pipeline;
