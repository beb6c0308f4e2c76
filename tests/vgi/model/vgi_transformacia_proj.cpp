/*
 * Helpers for the transformation tests: they find PROJ's tools on PATH, run one as a child process
 * on given stdin, and return its output as rows of numbers.
 */
#include "vgi_transformacia_proj.h"

#include <QProcess>
#include <QStandardPaths>

// The steps are inverse Krovak on Bessel, geocentric, Helmert, then back to WGS-84 geodetic; push
// and pop +v_3 keep the height out of the Helmert step.
const char* const jtsk03Pipeline =
    "+proj=pipeline +step +inv +proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 "
    "+k=0.9999 +x_0=0 +y_0=0 +ellps=bessel +step +proj=push +v_3 +step +proj=cart +ellps=bessel +step "
    "+proj=helmert +x=485.021 +y=169.465 +z=483.839 +rx=-7.786342 +ry=-4.397554 +rz=-4.102655 +s=0 "
    "+convention=coordinate_frame +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3";

QString findTool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

std::optional<std::vector<std::vector<double>>> runNumbers(const QString& program, const QStringList& args,
                                                           const QByteArray& input) {
    QProcess process;
    process.start(program, args);
    // A tool that fails to start within 10 s, takes longer than 120 s, crashes or exits non-zero
    // gives nullopt; a timed-out child is killed and reaped.
    if (!process.waitForStarted(10000))
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    std::vector<std::vector<double>> rows;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        // Fields that are not numbers are dropped, and lines without any number are skipped, so a
        // row index follows an input line only when every output line holds a number.
        const QList<QByteArray> fields = line.simplified().split(' ');
        std::vector<double> row;
        for (const QByteArray& f : fields) {
            bool ok = false;
            const double v = f.toDouble(&ok);
            if (ok)
                row.push_back(v);
        }
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}
