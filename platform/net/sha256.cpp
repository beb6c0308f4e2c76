/*
 * Wraps one OpenSSL EVP digest context behind the pimpl, so a Sha256 can be fed in pieces and read
 * out as hex text. The constructor creates the context and initialises it through reset().
 * finishHex() finalises the digest and resets again, so the same object can start a new digest at
 * once. sha256Hex and sha256OfFile build a temporary Sha256 over a buffer or over a file read in
 * 64 KiB blocks. isSha256Hex and sha256Equal only check and compare text.
 */
#include "platform/net/sha256.h"

#include <QFile>

#include <openssl/evp.h>
#include <stdexcept>

namespace zeq::net {

struct Sha256::Impl {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    impl_->ctx = EVP_MD_CTX_new();
    if (!impl_->ctx)
        throw std::bad_alloc();
    reset();
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(impl_->ctx);
}

void Sha256::reset() {
    if (EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

void Sha256::update(const void* data, size_t size) {
    // A zero-length update never reaches OpenSSL, so an empty buffer costs nothing.
    if (size > 0 && EVP_DigestUpdate(impl_->ctx, data, size) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

QString Sha256::finishHex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(impl_->ctx, md, &len) != 1)
        throw std::runtime_error("SHA-256 final failed");
    // The context is reset after finalising, so the object is ready for the next digest.
    reset();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), len).toHex());
}

QString sha256Hex(const QByteArray& bytes) {
    Sha256 d;
    d.update(bytes.constData(), static_cast<size_t>(bytes.size()));
    return d.finishHex();
}

std::optional<QString> sha256OfFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    Sha256 d;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(block.data(), block.size());
        // A read error gives no digest at all, rather than the digest of the part that was read.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        d.update(block.constData(), static_cast<size_t>(n));
    }
    return d.finishHex();
}

bool isSha256Hex(const QString& text) {
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

bool sha256Equal(const QString& a, const QString& b) {
    // Both sides must be well-formed, so two equal but malformed strings still do not match.
    return isSha256Hex(a) && isSha256Hex(b) && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace zeq::net
