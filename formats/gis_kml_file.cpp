#include "formats/gis_kml_file.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"

#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

namespace {

bool allowedInXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

int errorCode(int fallback) {
    return errno != 0 ? errno : fallback;
}

} // namespace

QString kmlXmlText(const QString& text) {
    bool clean = true;
    for (const QChar c : text)
        if (c.isSurrogate() || !allowedInXml(c.unicode())) {
            clean = false;
            break;
        }
    if (clean)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (!c.isSurrogate() && allowedInXml(c.unicode()))
            out += c;
    }
    return out;
}

TKmlOutputFile::TKmlOutputFile(const QString& path) : path_(path) {
    const QFileInfo fi(path);
    // Devices and pipes take the text directly: they cannot be replaced by renaming.
    direct_ = fi.exists() && !fi.isFile() && !fi.isDir();
    written_ = direct_ ? path : GetTemporaryName(path);
}

TKmlOutputFile::~TKmlOutputFile() {
    if (!done_)
        discard();
}

void TKmlOutputFile::fail(const QString& path, int code) {
    discard();
    throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, path, code);
}

void TKmlOutputFile::discard() {
    done_ = true;
    if (file_.isOpen())
        file_.close();
    if (!direct_)
        QFile::remove(written_);
}

void TKmlOutputFile::open() {
    if (QFileInfo(path_).isDir())
        fail(path_, EISDIR);
    file_.setFileName(written_);
    errno = 0;
    const QIODevice::OpenMode mode =
        direct_ ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file_.open(mode))
        fail(written_, errorCode(EIO));
}

void TKmlOutputFile::commit() {
    errno = 0;
    if (file_.error() != QFileDevice::NoError || !file_.flush())
        fail(written_, errorCode(EIO));
    if (!direct_ && ::fsync(file_.handle()) != 0)
        fail(written_, errorCode(EIO));
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        fail(written_, errorCode(EIO));
    if (direct_) {
        done_ = true;
        return;
    }
    // The old file becomes the backup; when the new one cannot take its place, it comes back.
    const QString backup = GetBackupName(path_);
    const bool hadTarget = QFileInfo::exists(path_);
    if (hadTarget) {
        QFile::remove(backup);
        if (!QFile::rename(path_, backup))
            fail(path_, errorCode(EIO));
    }
    if (!QFile::rename(written_, path_)) {
        const int code = errorCode(EIO);
        if (hadTarget)
            QFile::rename(backup, path_);
        fail(path_, code);
    }
    done_ = true;
}
