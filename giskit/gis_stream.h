#pragma once
// Buffered byte streams with a code page: lines are read and decoded, written encoded with CR LF.
// A line ends at a byte 10 (LF), or at 13 (CR) with an LF right after it taken along; NUL and Ctrl-Z
// are characters of their line. A line longer than 131072 bytes raises an error naming the file
// (never cut), and so does a line the code page cannot decode. Every failed write, flush or close
// raises the kit's file-write error with the path and the system's text; a writer calls Close
// before it puts the file in place, since buffered bytes may fail only there.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace zeq {
class CodePageDecoder;
}

// CreateNew: a new file, created exclusively (a name that is taken, a symlink too, is refused).
enum class TGIS_StreamMode : uint8_t { Read, Create, Append, ReadWrite, CreateNew };

class TGIS_Stream {
public:
    static constexpr int LineBufferSize = 131072;

    // Over a device that the stream owns.
    TGIS_Stream(std::unique_ptr<QIODevice> device, int codePage);
    virtual ~TGIS_Stream();
    TGIS_Stream(const TGIS_Stream&) = delete;
    TGIS_Stream& operator=(const TGIS_Stream&) = delete;

    // The main code page: the set value, or the system code page when it is 0.
    int CodePage() const;
    void setCodePage(int value);
    // The decoded lines with bytes above 127 were all valid UTF-8 with at least one multi-byte
    // sequence, while the code page is a single-byte one (a UTF-8 file without its byte-order mark
    // read in the wrong code page).
    bool looksUtf8() const { return utf8Lines_ && !notUtf8_ && !multiByteCodePage(CodePage()); }
    static bool multiByteCodePage(int codePage);
    // The automatic code-page correction of ReadLine is on.
    bool FixCodePage = true;
    // The correction has run once already.
    bool fixedCodePage = false;

    // Second code page: 0 reads raw bytes as characters U+0000 to U+00FF in zeqReadLine.
    int CodePageZEQ() const { return FCodePageZEQ; }
    void fset_CodePageZEQ(int value);
    void setCodePageZEQ(int value) { fset_CodePageZEQ(value); }
    // The converter that stands for the second code page ("" before one was set).
    const QString& layerEncodingZEQ() const { return FlayerEncodingZEQ; }

    // One line decoded in the main code page (with the correction), the ending bytes dropped.
    QString ReadLine();
    // The same line as ReadLine into line, reusing its storage: an ASCII line that lies whole in
    // the read buffer is widened straight from it, without a copy of its bytes.
    void readLineInto(QString& line);
    // The bytes of the next line when it is ASCII and lies whole in the read buffer (the line that
    // readLineInto gives as it stands), else a null view; nothing is read past. skipPeekedLine
    // then moves past that line as readLineInto would; the view stays valid until the next read
    // after that (a refill keeps the block the view lies in).
    QByteArrayView peekAsciiLine();
    void skipPeekedLine();
    // Moves past the lines that peekAsciiLine gives while skip(line) holds, calling counted() after
    // each one; the first other line stays unread (and peeked: peekAsciiLine gives it again without
    // a new scan).
    template <typename Skip, typename Counted> void skipAsciiLinesWhile(Skip&& skip, Counted&& counted) {
        for (;;) {
            // The lines whose end and the byte after it lie in the buffer, taken here as
            // peekAsciiLine and skipPeekedLine take them; the others go through those two.
            const char* data = buffer_.constData();
            const qsizetype size = buffer_.size();
            while (bufferPos_ < size) {
                const qsizetype stop =
                    asciiLineEnd(data, bufferPos_, std::min(size, bufferPos_ + qsizetype(LineBufferSize)));
                if (stop < 0 || stop + 1 >= size)
                    break;
                if (!skip(QByteArrayView(data + bufferPos_, stop - bufferPos_))) {
                    peekedFrom_ = bufferPos_;
                    peekedStop_ = stop;
                    return;
                }
                bufferPos_ = stop + (data[stop] == '\r' && data[stop + 1] == '\n' ? 2 : 1);
                counted();
            }
            const QByteArrayView line = peekAsciiLine();
            if (line.isNull() || !skip(line))
                return;
            skipPeekedLine();
            counted();
        }
    }
    // One line: raw bytes as characters when CodePageZEQ is 0, otherwise as ReadLine decodes.
    QString zeqReadLine();
    // The next line's bytes without decoding.
    QByteArray readRawLine(bool* highBytes = nullptr);

    void Write(const QString& text);
    void WriteLine(const QString& text);
    // The same as WriteLine(QString::fromLatin1(ascii, size)) for text of ASCII characters only,
    // without building the text (a code page that keeps ASCII takes the bytes as they are).
    void WriteAsciiLine(const char* ascii, qsizetype size);
    void WriteBytes(const QByteArray& bytes);

    // Writes what is buffered and closes the device; a failure raises the file-write error. The
    // destructor closes unchecked, so a writer calls this.
    void Close();

    bool Eof();
    int64_t Position() const;
    void setPosition(int64_t pos);
    int64_t Size() const;
    void Flush();

    // The file's path ("" for a stream in memory).
    const QString& path() const { return path_; }

protected:
    QIODevice* device() const { return device_.get(); }
    QString path_;

private:
    // The end of the ASCII line at data[from] before limit, -1 when it has a byte above 127 first
    // or no end there.
    static qsizetype asciiLineEnd(const char* data, qsizetype from, qsizetype limit);
    int readByte();
    void unreadByte();
    bool fillBuffer();
    void dropReadBuffer();
    QString decodeLine(const QByteArray& bytes, bool high);
    // Strict decoding in codePage through a converter made once per code page: a line with bytes
    // above 127 is decoded here, and opening a converter costs more than the decoding.
    std::optional<QString> decodeStrict(const QByteArray& bytes, int codePage);
    bool validUtf8(const QByteArray& bytes);
    // Raises the file-write error when the device reports one.
    void checkWritten();
    [[noreturn]] void raiseWriteError();
    // Written bytes wait in pending_ and go to the device in large blocks.
    void queueBytes(const char* data, qsizetype size);
    // Hands the pending bytes to the device; false (with the device's error) when it refused them.
    bool writePending(int& code, QString& text);
    void flushPending();
    // The code page writes every ASCII character as its own byte.
    bool keepsAscii();
    bool findKeepsAscii(int codePage);

    std::unique_ptr<QIODevice> device_;
    int FCodePage = 0;
    int FCodePageZEQ = 0;
    QString FlayerEncodingZEQ;
    QByteArray buffer_;
    QByteArray retired_; // the block before buffer_, kept for a view peekAsciiLine gave
    qsizetype bufferPos_ = 0;
    qsizetype peekedStop_ = -1; // the end of the line peekAsciiLine gave, -1 without one
    qsizetype peekedFrom_ = -1; // where that line starts in buffer_
    int64_t bufferStart_ = 0;   // device position of buffer_[0]
    // Bytes waiting for the device: a plain block, so that a line is one copy into its room.
    class PendingBytes {
    public:
        bool empty() const { return size_ == 0; }
        size_t size() const { return size_; }
        const char* data() const { return data_.get(); }
        void clear() { size_ = 0; }
        // n more bytes at the end, for the caller to fill.
        char* extend(size_t n) {
            if (capacity_ - size_ < n)
                reserve(size_ + n);
            char* at = data_.get() + size_;
            size_ += n;
            return at;
        }
        void append(const char* p, size_t n) {
            if (n > 0)
                std::memcpy(extend(n), p, n);
        }

    private:
        void reserve(size_t n);
        std::unique_ptr<char[]> data_;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };
    PendingBytes pending_;
    int asciiCodePage_ = -1; // the code page keepsAscii_ was found for
    bool keepsAscii_ = false;
    bool utf8Lines_ = false; // a decoded line was valid UTF-8 with a multi-byte sequence
    bool notUtf8_ = false;   // a decoded line was not valid UTF-8
    // The converter of decoderCodePage_, and a UTF-8 one for the check of looksUtf8.
    std::unique_ptr<zeq::CodePageDecoder> decoder_;
    int decoderCodePage_ = 0;
    std::unique_ptr<zeq::CodePageDecoder> utf8Check_;
};

class TGIS_BufferedStream : public TGIS_Stream {
public:
    using TGIS_Stream::TGIS_Stream;
};

// A file stream; opening a file that cannot be opened raises EGIS_Exception naming it.
class TGIS_BufferedFileStream : public TGIS_BufferedStream {
public:
    TGIS_BufferedFileStream(const QString& path, TGIS_StreamMode mode, int codePage = 0);
};

// A stream over bytes in memory (for tests and for text built before it is written).
class TGIS_MemoryStream : public TGIS_BufferedStream {
public:
    explicit TGIS_MemoryStream(const QByteArray& bytes = {}, int codePage = 0);
    // The bytes, the written ones included.
    QByteArray data() const;
};
