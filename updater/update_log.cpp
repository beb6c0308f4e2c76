#include "updater/update_log.h"

#include "updater/update_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace zeq::updater {

QString logTimeStamp(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           when.time().toString(timeFormat.trimmed());
}

void DoLog(bool AEnable, const QString& ALogPath, const QString& AMessage) {
    if (!AEnable)
        return;
    const QString line = logTimeStamp(now()) + QStringLiteral(": ") + AMessage + QStringLiteral("\r\n");
    const QString folder = QFileInfo(ALogPath).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    QFile f(ALogPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(("súbor " + ALogPath + " sa nedá otvoriť: " + f.errorString()).toStdString());
    const QByteArray bytes = line.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EInOutError(("do súboru " + ALogPath + " sa nedá zapisovať: " + f.errorString()).toStdString());
}

} // namespace zeq::updater
