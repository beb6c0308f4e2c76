#include "formats/gis_kml_file.h"

#include "giskit/gis_file_commit.h"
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

TKmlOutputFile::TKmlOutputFile(const QString& path) : path_(path), written_(GetTemporaryName(path)) {}

TKmlOutputFile::~TKmlOutputFile() {
    if (!done_)
        discard();
}

void TKmlOutputFile::fail(const QString& path, int code) {
    discard();
    GisRaiseFileWrite(path, code);
}

void TKmlOutputFile::discard() {
    done_ = true;
    if (file_.isOpen())
        file_.close();
    if (created_)
        QFile::remove(written_);
    lock_.reset();
}

void TKmlOutputFile::open() {
    errno = 0;
    // The temporary file is new: a file or symlink of that name is never written through. A pipe,
    // socket or device under the name is never opened (a FIFO without a reader would hold us).
    int fd = -1;
    try {
        GisRefuseSpecialOutput(path_);
        lock_ = std::make_unique<TGIS_OutputLock>(path_);
        fd = GisCreateTemporary(path_, written_);
    } catch (...) {
        done_ = true;
        throw;
    }
    created_ = true;
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(written_, errorCode(EIO));
    }
}

void TKmlOutputFile::commit() {
    errno = 0;
    if (file_.error() != QFileDevice::NoError || !file_.flush())
        fail(written_, errorCode(EIO));
    if (::fsync(file_.handle()) != 0)
        fail(written_, errorCode(EIO));
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        fail(written_, errorCode(EIO));
    done_ = true;
    // The old file keeps its backup name; when the new one cannot take its place, it stays.
    GisReplaceFiles({TGIS_FileReplace{written_, path_}}, *lock_);
    GisCommitStep("replaced", path_);
    lock_.reset();
}
