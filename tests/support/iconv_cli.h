#pragma once
// The iconv command-line tool as the tests' oracle for code-page bytes.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <stdexcept>

// bytes converted by `iconv -f from -t to`; throws std::runtime_error with iconv's error text when
// it fails (a character the target lacks, for example).
inline QByteArray iconvConvert(const QByteArray& bytes, const QString& from, const QString& to) {
    QProcess p;
    p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), from, QStringLiteral("-t"), to});
    if (!p.waitForStarted())
        throw std::runtime_error("cannot start iconv");
    p.write(bytes);
    p.closeWriteChannel();
    p.waitForFinished();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}
