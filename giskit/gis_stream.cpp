#include "giskit/gis_stream.h"

#include "giskit/gis_file_commit.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"
#include "platform/core/code_page.h"
#include "platform/core/format_settings.h"

#include <QBuffer>
#include <QFile>
#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr qsizetype kReadChunk = 65536;
// Pending written bytes go to the device once they reach this size.
constexpr qsizetype kWriteChunk = 262144;

// NUL and Ctrl-Z are characters of their line: only LF and CR end one.
bool isLineEnd(uint8_t c) {
    return c == 10 || c == 13;
}

// The end of the ASCII line that starts at data[from]: the index of its ending byte when that lies
// before limit and no byte above 127 comes before it, else -1.
qsizetype findAsciiLineEnd(const char* data, qsizetype from, qsizetype limit) {
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time: as signed bytes, the ending bytes and the other control bytes lie
    // below 14 and the bytes above 127 below 0, so one compare flags every byte that decides.
    const __m128i bound = _mm_set1_epi8(14);
    for (; i + 16 <= limit; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        for (unsigned m = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, bound))); m != 0; m &= m - 1) {
            const uint8_t c = uint8_t(data[i + std::countr_zero(m)]);
            if (c > 127)
                return -1;
            if (isLineEnd(c))
                return i + std::countr_zero(m);
        }
    }
#endif
    for (; i < limit; ++i) {
        const uint8_t c = uint8_t(data[i]);
        if (c > 127)
            return -1;
        if (isLineEnd(c))
            return i;
    }
    return -1;
}
} // namespace

qsizetype TGIS_Stream::asciiLineEnd(const char* data, qsizetype from, qsizetype limit) {
    return findAsciiLineEnd(data, from, limit);
}

void TGIS_Stream::PendingBytes::reserve(size_t n) {
    const size_t capacity = std::max({n, 2 * capacity_, size_t(kWriteChunk) + 4096});
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0)
        std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
}

TGIS_Stream::TGIS_Stream(std::unique_ptr<QIODevice> device, int codePage)
    : device_(std::move(device)), FCodePage(codePage) {}

TGIS_Stream::~TGIS_Stream() {
    if (device_ && device_->isOpen() && device_->isWritable()) {
        if (!pending_.empty())
            device_->write(pending_.data(), qint64(pending_.size()));
        device_->close();
    }
}

int TGIS_Stream::CodePage() const {
    return FCodePage != 0 ? FCodePage : GisSystemCodePage();
}

void TGIS_Stream::setCodePage(int value) {
    FCodePage = value;
}

void TGIS_Stream::fset_CodePageZEQ(int value) {
    if (value == FCodePageZEQ && !FlayerEncodingZEQ.isEmpty())
        return;
    FCodePageZEQ = value;
    // Code page 0 stands for the ANSI code page, as the platform's encoding for 0 does.
    const int effective = value == 0 ? zeq::formatSettings().ansiCodePage : value;
    FlayerEncodingZEQ = zeq::CodePage::converterName(effective);
    if (FlayerEncodingZEQ.isEmpty()) {
        FCodePageZEQ = GisSystemCodePage();
        FlayerEncodingZEQ = zeq::CodePage::converterName(FCodePageZEQ);
    }
}

bool TGIS_Stream::fillBuffer() {
    flushPending();
    bufferStart_ += bufferPos_;
    // A peeked line may lie in the block being replaced (skipPeekedLine reads one byte past a CR
    // at its end): that block stays until the next refill.
    retired_.swap(buffer_);
    buffer_ = device_->read(kReadChunk);
    bufferPos_ = 0;
    peekedStop_ = -1;
    return !buffer_.isEmpty();
}

void TGIS_Stream::dropReadBuffer() {
    if (buffer_.isEmpty() && bufferPos_ == 0)
        return;
    const int64_t logical = bufferStart_ + bufferPos_;
    buffer_.clear();
    bufferPos_ = 0;
    peekedStop_ = -1;
    bufferStart_ = logical;
    if (!device_->isSequential())
        device_->seek(logical);
}

int TGIS_Stream::readByte() {
    if (bufferPos_ >= buffer_.size() && !fillBuffer())
        return -1;
    return uint8_t(buffer_[bufferPos_++]);
}

void TGIS_Stream::unreadByte() {
    if (bufferPos_ > 0)
        --bufferPos_;
}

QByteArray TGIS_Stream::readRawLine(bool* highBytes) {
    // Copies each run of line bytes out of the read buffer at once; a line ends at LF, CR, CR LF
    // or the end of the data. A line longer than LineBufferSize is an error: cutting it would read
    // its rest as a line of its own.
    QByteArray line;
    bool high = false;
    for (;;) {
        const qsizetype room = qsizetype(LineBufferSize) + 1 - line.size();
        if (room <= 0)
            throw EGIS_Exception(GIS_RS_ERR_LINETOOLONG, path_, LineBufferSize);
        if (bufferPos_ >= buffer_.size() && !fillBuffer())
            break;
        const char* data = buffer_.constData();
        const qsizetype limit = std::min(buffer_.size(), bufferPos_ + room);
        qsizetype stop = bufferPos_;
        for (; stop < limit; ++stop) {
            const uint8_t c = uint8_t(data[stop]);
            if (isLineEnd(c))
                break;
            if (c > 127)
                high = true;
        }
        line.append(data + bufferPos_, stop - bufferPos_);
        bufferPos_ = stop;
        if (stop == limit)
            continue; // the buffer is used up (read on) or the line is over its length (raise)
        const uint8_t end = uint8_t(data[bufferPos_++]);
        if (end == 13) {
            const int n = readByte();
            if (n >= 0 && n != 10)
                unreadByte();
        }
        break;
    }
    if (highBytes)
        *highBytes = high;
    return line;
}

bool TGIS_Stream::multiByteCodePage(int codePage) {
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1200:
    case 1201:
    case 54936:
    case 65000:
    case 65001:
        return true;
    default:
        return false;
    }
}

std::optional<QString> TGIS_Stream::decodeStrict(const QByteArray& bytes, int codePage) {
    if (!decoder_ || decoderCodePage_ != codePage) {
        decoder_ = std::make_unique<zeq::CodePageDecoder>(codePage);
        decoderCodePage_ = codePage;
    }
    return decoder_->decodeStrict(bytes);
}

bool TGIS_Stream::validUtf8(const QByteArray& bytes) {
    if (!utf8Check_)
        utf8Check_ = std::make_unique<zeq::CodePageDecoder>(65001);
    return utf8Check_->decodeStrict(bytes).has_value();
}

QString TGIS_Stream::decodeLine(const QByteArray& bytes, bool high) {
    if (bytes.isEmpty())
        return {};
    if (!high)
        return QString::fromLatin1(bytes);
    if (!notUtf8_) {
        if (validUtf8(bytes))
            utf8Lines_ = true;
        else
            notUtf8_ = true;
    }
    const int readIn = CodePage();
    std::optional<QString> text = decodeStrict(bytes, readIn);
    if (text)
        return *text;
    if (FixCodePage && !fixedCodePage) {
        fixedCodePage = true;
        if (CodePage() == 65001)
            FCodePage = GisSystemCodePage();
        else if (CodePage() == GisSystemCodePage())
            FCodePage = 65001;
        text = decodeStrict(bytes, CodePage());
        if (text)
            return *text;
    }
    // The code page the line was read in, not the one the correction tried after it.
    throw EGIS_Exception(GIS_RS_ERR_BADCODEPAGE, path_, readIn);
}

QString TGIS_Stream::ReadLine() {
    bool high = false;
    const QByteArray bytes = readRawLine(&high);
    return decodeLine(bytes, high);
}

QByteArrayView TGIS_Stream::peekAsciiLine() {
    // The line peeked last and not read yet is the same line.
    if (peekedStop_ >= 0 && peekedFrom_ == bufferPos_)
        return QByteArrayView(buffer_.constData() + bufferPos_, peekedStop_ - bufferPos_);
    peekedStop_ = -1;
    if (bufferPos_ < buffer_.size() || fillBuffer()) {
        const char* data = buffer_.constData();
        const qsizetype limit = std::min(buffer_.size(), bufferPos_ + qsizetype(LineBufferSize));
        // A line that ends inside the buffer and holds only ASCII needs no decoding; any other
        // takes the general road from the same place.
        if (const qsizetype stop = findAsciiLineEnd(data, bufferPos_, limit); stop >= 0) {
            peekedStop_ = stop;
            peekedFrom_ = bufferPos_;
            return QByteArrayView(data + bufferPos_, stop - bufferPos_);
        }
    }
    return {};
}

void TGIS_Stream::skipPeekedLine() {
    const qsizetype stop = peekedStop_;
    peekedStop_ = -1;
    bufferPos_ = stop + 1;
    if (uint8_t(buffer_.constData()[stop]) == 13) {
        const int next = readByte();
        if (next >= 0 && next != 10)
            unreadByte();
    }
}

void TGIS_Stream::readLineInto(QString& out) {
    const QByteArrayView ascii = peekAsciiLine();
    if (!ascii.isNull()) {
        out = QLatin1StringView(ascii.data(), ascii.size()); // into out's storage
        skipPeekedLine();
        return;
    }
    out = ReadLine();
}

QString TGIS_Stream::zeqReadLine() {
    bool high = false;
    const QByteArray bytes = readRawLine(&high);
    if (FCodePageZEQ == 0)
        return QString::fromLatin1(bytes); // one character per byte, U+0000 to U+00FF
    return decodeLine(bytes, high);
}

// Qt keeps only its own error kind and text: the system's error is the errno its call left.
void TGIS_Stream::raiseWriteError() {
    GisRaiseFileWrite(path_, errno);
}

void TGIS_Stream::checkWritten() {
    if (const auto* f = qobject_cast<QFileDevice*>(device_.get()); f && f->error() != QFileDevice::NoError)
        raiseWriteError();
}

void TGIS_Stream::queueBytes(const char* data, qsizetype size) {
    dropReadBuffer();
    pending_.append(data, size_t(size));
    if (qsizetype(pending_.size()) >= kWriteChunk)
        flushPending();
}

bool TGIS_Stream::writePending(int& code, QString& text) {
    if (pending_.empty())
        return true;
    const auto* f = qobject_cast<QFileDevice*>(device_.get());
    errno = 0;
    const bool ok = device_->write(pending_.data(), qint64(pending_.size())) == qint64(pending_.size()) &&
                    (!f || f->error() == QFileDevice::NoError);
    const int err = errno;
    pending_.clear();
    bufferStart_ = device_->pos();
    if (!ok) {
        code = err != 0 ? err : EIO;
        text = device_->errorString();
    }
    return ok;
}

void TGIS_Stream::flushPending() {
    int code = 0;
    QString text;
    if (!writePending(code, text))
        GisRaiseFileWrite(path_, code);
}

bool TGIS_Stream::keepsAscii() {
    const int cp = FCodePage != 0 ? FCodePage : GisSystemCodePage();
    return cp == asciiCodePage_ ? keepsAscii_ : findKeepsAscii(cp);
}

bool TGIS_Stream::findKeepsAscii(int cp) {
    QByteArray ascii(128, Qt::Uninitialized);
    for (int i = 0; i < 128; ++i)
        ascii[i] = char(i);
    keepsAscii_ = zeq::CodePage::encode(QString::fromLatin1(ascii), cp) == ascii;
    asciiCodePage_ = cp;
    return keepsAscii_;
}

void TGIS_Stream::WriteBytes(const QByteArray& bytes) {
    queueBytes(bytes.constData(), bytes.size());
}

void TGIS_Stream::Write(const QString& text) {
    WriteBytes(zeq::CodePage::encode(text, CodePage()));
}

void TGIS_Stream::WriteLine(const QString& text) {
    if (keepsAscii() && QtPrivate::isAscii(QStringView(text))) {
        dropReadBuffer();
        char* out = pending_.extend(size_t(text.size()) + 2);
        for (QChar c : text)
            *out++ = char(c.unicode());
        out[0] = '\r';
        out[1] = '\n';
        if (qsizetype(pending_.size()) >= kWriteChunk)
            flushPending();
        return;
    }
    QByteArray bytes = zeq::CodePage::encode(text, CodePage());
    bytes.append("\r\n", 2);
    WriteBytes(bytes);
}

void TGIS_Stream::WriteAsciiLine(const char* ascii, qsizetype size) {
    if (!keepsAscii()) {
        WriteLine(QString::fromLatin1(ascii, size));
        return;
    }
    if (!buffer_.isEmpty() || bufferPos_ != 0)
        dropReadBuffer();
    // One copy of the line and its end into the room the block keeps.
    char* out = pending_.extend(size_t(size) + 2);
    std::memcpy(out, ascii, size_t(size));
    out[size] = '\r';
    out[size + 1] = '\n';
    if (qsizetype(pending_.size()) >= kWriteChunk)
        flushPending();
}

bool TGIS_Stream::Eof() {
    if (bufferPos_ < buffer_.size())
        return false;
    return !fillBuffer();
}

int64_t TGIS_Stream::Position() const {
    if (buffer_.isEmpty() && bufferPos_ == 0)
        return device_->pos() + int64_t(pending_.size());
    return bufferStart_ + bufferPos_;
}

void TGIS_Stream::setPosition(int64_t pos) {
    flushPending();
    buffer_.clear();
    bufferPos_ = 0;
    peekedStop_ = -1;
    device_->seek(pos);
    bufferStart_ = device_->pos();
}

int64_t TGIS_Stream::Size() const {
    if (pending_.empty())
        return device_->size();
    return std::max<int64_t>(device_->size(), device_->pos() + int64_t(pending_.size()));
}

void TGIS_Stream::Flush() {
    flushPending();
    errno = 0;
    if (auto* f = qobject_cast<QFileDevice*>(device_.get()); f && f->isWritable() && !f->flush())
        raiseWriteError();
}

void TGIS_Stream::Close() {
    if (!device_->isOpen())
        return;
    auto* f = qobject_cast<QFileDevice*>(device_.get());
    if (!f || !f->isWritable()) {
        if (!pending_.empty() && device_->isWritable())
            flushPending();
        device_->close();
        return;
    }
    // The pending bytes first; the close would clear the error of a refused write, so it is kept.
    int code = 0;
    QString text;
    if (!writePending(code, text)) {
        f->close();
        GisRaiseFileWrite(path_, code);
    }
    // QFileDevice::close flushes without saying whether it worked: flush first, then close and look
    // at the error the close left.
    errno = 0;
    const bool flushed = f->flush();
    const int err = errno;
    f->close();
    if (!flushed || f->error() != QFileDevice::NoError) {
        errno = err != 0 ? err : errno;
        raiseWriteError();
    }
}

namespace {

std::unique_ptr<QIODevice> openFile(const QString& path, TGIS_StreamMode mode) {
    auto f = std::make_unique<QFile>(path);
    QIODevice::OpenMode m;
    switch (mode) {
    case TGIS_StreamMode::Read:
        m = QIODevice::ReadOnly;
        break;
    case TGIS_StreamMode::Create:
        m = QIODevice::WriteOnly | QIODevice::Truncate;
        break;
    case TGIS_StreamMode::CreateNew: {
        const int fd = GisOpenExclusive(path);
        if (fd < 0)
            GisRaiseFileWrite(path, errno);
        if (!f->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            GisRaiseFileWrite(path, errno);
        }
        return f;
    }
    case TGIS_StreamMode::Append:
        m = QIODevice::WriteOnly | QIODevice::Append;
        break;
    case TGIS_StreamMode::ReadWrite:
        m = QIODevice::ReadWrite;
        break;
    }
    if (!f->open(m)) {
        if (mode == TGIS_StreamMode::Read)
            throw EGIS_Exception(GIS_RS_ERR_FILEREAD, path);
        GisRaiseFileWrite(path, errno);
    }
    return f;
}

std::unique_ptr<QIODevice> openBuffer(const QByteArray& bytes) {
    auto b = std::make_unique<QBuffer>();
    b->setData(bytes);
    b->open(QIODevice::ReadWrite);
    return b;
}

} // namespace

TGIS_BufferedFileStream::TGIS_BufferedFileStream(const QString& path, TGIS_StreamMode mode, int codePage)
    : TGIS_BufferedStream(openFile(path, mode), codePage) {
    path_ = path;
}

TGIS_MemoryStream::TGIS_MemoryStream(const QByteArray& bytes, int codePage)
    : TGIS_BufferedStream(openBuffer(bytes), codePage) {}

QByteArray TGIS_MemoryStream::data() const {
    // Handing the pending bytes to the buffer changes no content.
    const_cast<TGIS_MemoryStream*>(this)->Flush();
    return static_cast<QBuffer*>(device())->data();
}
