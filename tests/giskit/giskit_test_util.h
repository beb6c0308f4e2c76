#pragma once
// Small builders shared by the kit's tests.
#include "giskit/gis_layer_vector.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <ostream>
#include <utility>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}

inline TGIS_Shape* addShape(TGIS_LayerVector& layer, TGIS_ShapeType type,
                            std::initializer_list<std::initializer_list<std::pair<double, double>>> parts) {
    TGIS_Shape* s = layer.CreateShape(type);
    s->Lock(TGIS_Lock::Projection);
    for (const auto& part : parts) {
        s->AddPart();
        for (const auto& p : part)
            s->AddPoint(TGIS_Point{p.first, p.second});
    }
    s->Unlock();
    return s;
}

// Runs Debian's python with a script; the exit code and what it printed.
struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ProcessResult runProcess(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("cannot start ") + program;
        return r;
    }
    // A guard against a hung program, not a measure of speed: a sanitizer build on a loaded
    // machine may take many times its usual seconds.
    const bool ended = p.waitForFinished(300000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (!ended)
        r.err.prepend(program + QStringLiteral(" did not end within 300 s and was killed\n"));
    return r;
}

inline ProcessResult runPython(const QString& script, const QStringList& args = {}) {
    return runProcess(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
}
