#pragma once
// SHA-256 digests through OpenSSL's EVP interface, as lower-case hexadecimal text.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zeq::net {

// Incremental digest, for data that arrives in pieces (a download's body).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void reset();
    void update(const void* data, size_t size);
    // The digest of everything given since the last reset, as 64 lower-case hexadecimal digits.
    QString finishHex();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

QString sha256Hex(const QByteArray& bytes);
// The digest of a file's contents, read in blocks; empty optional when it cannot be read.
std::optional<QString> sha256OfFile(const QString& fileName);

// True for exactly 64 hexadecimal digits (either case).
bool isSha256Hex(const QString& text);
// Case-insensitive equality of two digests; text that is not a digest never matches.
bool sha256Equal(const QString& a, const QString& b);

} // namespace zeq::net
