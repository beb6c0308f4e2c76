/*
 * Downloads one file at a time with libcurl's multi interface into a ".part" file beside the
 * target, holding the body to its announced size and hashing it, and renames it onto the target
 * only when every check passes. start validates the request and either stores a refusal or sets up
 * an easy handle; poll drives libcurl, reports progress and hands a finished transfer to finish,
 * which picks one outcome and calls the result callback. cancel drops the transfer without any
 * callback, and download turns start and poll into a blocking loop around a caller's pump. One
 * Transfer, owned by transfer_, is shared with the libcurl callbacks through a raw pointer.
 */
#include "platform/net/http_client.h"

#include "platform/net/sha256.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeq::net {
namespace {

std::once_flag curlInitOnce;

void ensureCurl() {
    // Global libcurl setup runs exactly once per process, whichever client or moduleStart reaches
    // it first.
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme of an address as libcurl parses it, lower-case; empty when it is no valid URL.
QString schemeOf(const QString& url) {
    // Parsing with libcurl's own URL API gives the scheme the way libcurl itself will read the
    // address.
    CURLU* u = curl_url();
    if (!u)
        return {};
    QString scheme;
    if (curl_url_set(u, CURLUPART_URL, url.toUtf8().constData(), 0) == CURLUE_OK) {
        char* s = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) {
            scheme = QString::fromUtf8(s).toLower();
            curl_free(s);
        }
    }
    curl_url_cleanup(u);
    return scheme;
}

// Whether the address names a host under the reserved top-level name "invalid", which can never
// exist: such an address (an unconfigured default) is refused before any name look-up goes out.
bool hostIsReservedInvalid(const QString& url) {
    CURLU* u = curl_url();
    if (!u)
        return false;
    bool invalid = false;
    if (curl_url_set(u, CURLUPART_URL, url.toUtf8().constData(), 0) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
            QString host = QString::fromUtf8(h).toLower();
            curl_free(h);
            // A trailing dot marks a fully qualified name; it is dropped so that "host.invalid."
            // is caught too.
            if (host.endsWith(QLatin1Char('.')))
                host.chop(1);
            invalid = host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
        }
    }
    curl_url_cleanup(u);
    return invalid;
}

// Removes a regular file or a symbolic link (never a folder).
void removeFile(const QByteArray& path) {
    struct stat st {};
    // lstat does not follow links, so a link is removed itself rather than what it points to; a
    // folder at the path is left alone.
    if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(path.constData());
}

// Called while libcurl builds the TLS context; the file's certificates are loaded into that
// context's store, and a file that fails to load makes the connection fail with a CA error.
CURLcode addTrustAnchors(CURL*, void* sslctx, void* userptr) {
    const char* file = static_cast<const char*>(userptr);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    if (!store || X509_STORE_load_file(store, file) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

struct HttpClient::Transfer {
    DownloadRequest request;
    ProgressCallback progress;
    ResultCallback result;
    CURL* easy = nullptr;
    int fd = -1;
    QByteArray targetPath;
    QByteArray partPath;
    QByteArray caFile;
    Sha256 digest;
    qint64 bytes = 0;
    // Bytes written since the last progress report; poll reports them and sets this back to 0.
    qint64 pendingProgress = 0;
    qint64 announced = -1; // Content-Length of the response being received, -1 when none
    // Set when the body would pass the announced size; finish reports it before any other error.
    bool overAnnounced = false;
    bool writeFailed = false;
    int writeErrno = 0;
    std::optional<DownloadOutcome> refused; // delivered on the next poll
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

// Keeps the size that the current response announces. libcurl ignores Content-Length beside a
// chunked body and would take any amount, so the body is held to it here.
size_t readHeader(char* data, size_t size, size_t count, void* userptr) {
    auto* t = static_cast<HttpClient::Transfer*>(userptr);
    const size_t total = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(total)).trimmed();
    // Each status line begins a new response, so a limit from a redirect or interim answer does
    // not bind the final body.
    if (line.startsWith("HTTP/")) { // a new response: after a redirect or an interim answer
        t->announced = -1;
    } else if (line.toLower().startsWith("content-length:")) {
        bool ok = false;
        const qint64 n = line.mid(15).trimmed().toLongLong(&ok);
        // Only a valid, non-negative length is taken, and of several in one response the smallest
        // wins: 100 then 80 keeps 80.
        if (ok && n >= 0 && (t->announced < 0 || n < t->announced))
            t->announced = n;
    }
    return total;
}

size_t writeBody(char* data, size_t size, size_t count, void* userptr) {
    auto* t = static_cast<HttpClient::Transfer*>(userptr);
    const size_t total = size * count;
    // Checked before writing, so a chunk that would cross the limit is not written at all: with
    // 100 announced, 90 received and 20 arriving, 0 is returned and nothing of it reaches the
    // file.
    if (t->announced >= 0 && t->bytes + static_cast<qint64>(total) > t->announced) {
        t->overAnnounced = true;
        return 0;
    }
    size_t done = 0;
    while (done < total) {
        const ssize_t n = ::write(t->fd, data + done, total - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            t->writeFailed = true;
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            t->writeErrno = n < 0 ? errno : ENOSPC;
            return 0; // libcurl ends the transfer with CURLE_WRITE_ERROR
        }
        done += static_cast<size_t>(n);
    }
    // The hash and counters are updated only after the whole chunk is on disk, so the digest
    // covers exactly the file's content.
    t->digest.update(data, total);
    t->bytes += static_cast<qint64>(total);
    t->pendingProgress += static_cast<qint64>(total);
    return total;
}

} // namespace

HttpClient::HttpClient() {
    ensureCurl();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    cancel();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

bool HttpClient::busy() const {
    return transfer_ != nullptr;
}

bool HttpClient::start(const DownloadRequest& request, ProgressCallback progress, ResultCallback result) {
    // A second start while one transfer is current is rejected at once, without a result callback.
    if (transfer_)
        return false;
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->progress = std::move(progress);
    t->result = std::move(result);
    t->targetPath = QFile::encodeName(request.target);
    t->partPath = t->targetPath + ".part";

    // A refusal is not reported at once: it is stored and becomes the current transfer, so its
    // result arrives from the next poll, like any other outcome, and start still returns true. Any
    // existing target file is removed as well.
    auto refuse = [&](DownloadError error, const QString& text) {
        DownloadOutcome o;
        o.error = error;
        o.errorText = text;
        removeFile(t->targetPath);
        t->refused = o;
        transfer_ = std::move(t);
        return true;
    };

    const QString scheme = schemeOf(request.url);
    const bool digestGiven = !request.expectedSha256.isEmpty();
    // A given digest must be well-formed hex, or the request is refused before anything else is
    // checked.
    if (digestGiven && !isSha256Hex(request.expectedSha256))
        return refuse(DownloadError::Refused, QStringLiteral("neplatný SHA-256: ") + request.expectedSha256);
    // https is always allowed; plain http only when the request allows it and gives a digest to
    // check the content against.
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && request.allowPlainHttp && digestGiven))
        return refuse(DownloadError::Refused,
                      QStringLiteral("nepovolený protokol adresy: ") + urlWithoutCredentials(request.url));
    if (hostIsReservedInvalid(request.url))
        return refuse(DownloadError::Refused,
                      QStringLiteral("adresa nemá platný server: ") + urlWithoutCredentials(request.url));
    if (request.target.isEmpty())
        return refuse(DownloadError::Write, QStringLiteral("chýba názov cieľového súboru"));

    // A leftover part file is removed first so that O_EXCL can create a new one; O_NOFOLLOW keeps
    // open from following a symbolic link at that path.
    removeFile(t->partPath);
    t->fd = ::open(t->partPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (t->fd < 0)
        return refuse(DownloadError::Write, QFile::decodeName(t->partPath) + QStringLiteral(": ") +
                                                QString::fromLocal8Bit(std::strerror(errno)));

    CURL* e = curl_easy_init();
    if (!e) {
        ::close(t->fd);
        t->fd = -1;
        removeFile(t->partPath);
        return refuse(DownloadError::Transport, QStringLiteral("libcurl sa nedá inicializovať"));
    }
    t->easy = e;
    // Both the allowed protocols and the credential handling below depend on whether the first
    // address is https.
    const bool https = scheme == QLatin1String("https");
    curl_easy_setopt(e, CURLOPT_URL, request.url.toUtf8().constData());
    // A digest-protected http address may be sent on to https; any redirect must land on https.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedLimitBytes);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, request.lowSpeedTimeSeconds);
    // The deadline bounds the whole transfer, redirects included, while the low-speed pair ends a
    // stalled one earlier.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, request.deadlineMs);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "zeq-appupdate/1.0.2.0");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    // The same Transfer pointer goes to the body and header callbacks and to CURLOPT_PRIVATE;
    // moving the unique_ptr later does not move the object.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (!https) // credentials in a plain-http address would travel in clear
        curl_easy_setopt(e, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    // Credentials go only over https and only when both are given; UNRESTRICTED_AUTH 0 keeps them
    // from being sent on to another host after a redirect.
    if (https && !request.username.isEmpty() && !request.password.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, request.username.toUtf8().constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, request.password.toUtf8().constData());
        curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    if (!request.caFile.isEmpty()) {
        // libcurl keeps only the pointer to this path, so the bytes live in the Transfer for the
        // handle's whole life.
        t->caFile = QFile::encodeName(request.caFile);
        // A cached store would be shared with later transfers that did not ask for these anchors.
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, addTrustAnchors);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, t->caFile.data());
    }
    // When the handle cannot be added, all set up so far is undone: handle, descriptor and part
    // file.
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        curl_easy_cleanup(e);
        t->easy = nullptr;
        ::close(t->fd);
        t->fd = -1;
        removeFile(t->partPath);
        return refuse(DownloadError::Transport, QStringLiteral("libcurl odmietol požiadavku"));
    }
    transfer_ = std::move(t);
    return true;
}

void HttpClient::poll(int timeoutMs) {
    if (!transfer_)
        return;
    // transfer_ is emptied before the callback, so the refusal is delivered once and the callback
    // may start a new download.
    if (transfer_->refused) {
        std::unique_ptr<Transfer> t = std::move(transfer_);
        if (t->result)
            t->result(*t->refused);
        return;
    }
    auto* m = static_cast<CURLM*>(multi_);
    int running = 0;
    // The write and header callbacks run inside this call; the bytes they counted are reported
    // right after it.
    curl_multi_perform(m, &running);
    if (transfer_->pendingProgress > 0) {
        curl_off_t total = -1;
        // total is libcurl's content length, -1 when it is not known.
        curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        const qint64 delta = transfer_->pendingProgress;
        transfer_->pendingProgress = 0;
        if (transfer_->progress)
            transfer_->progress(delta, total);
        if (!transfer_) // the callback cancelled
            return;
    }
    int queued = 0;
    // Every message is read, but only a DONE message for the current handle ends the transfer.
    while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
        if (msg->msg == CURLMSG_DONE && transfer_ && msg->easy_handle == transfer_->easy) {
            finish(msg->data.result);
            return;
        }
    }
    // Waits for socket activity up to timeoutMs only while the transfer runs; otherwise poll
    // returns at once.
    if (running > 0)
        curl_multi_poll(m, nullptr, 0, timeoutMs, nullptr);
}

void HttpClient::finish(int curlCode) {
    // transfer_ is emptied first, so the result callback may start another download; t is
    // destroyed when finish returns.
    std::unique_ptr<Transfer> t = std::move(transfer_);
    DownloadOutcome o;
    long response = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &response);
    o.httpStatus = static_cast<int>(response);
    o.bytes = t->bytes;
    o.sha256 = t->digest.finishHex();
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;

    // The file is synced and closed before any rename; either call failing marks the write as
    // failed.
    bool closed = true;
    if (t->fd >= 0) {
        closed = ::fsync(t->fd) == 0;
        closed = ::close(t->fd) == 0 && closed;
        t->fd = -1;
    }
    // Outcomes are checked in a fixed order and the first that applies wins: size overrun, write
    // failure, transport error, sync or close failure, HTTP status, digest mismatch, rename
    // failure.
    if (t->overAnnounced) {
        o.error = DownloadError::Transport;
        o.errorText = QStringLiteral("server posiela viac ako ohlásených %1 bajtov").arg(t->announced);
    } else if (t->writeFailed) {
        o.error = DownloadError::Write;
        o.errorText = QFile::decodeName(t->partPath) + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(t->writeErrno));
    } else if (curlCode != CURLE_OK) {
        o.error = DownloadError::Transport;
        o.errorText = QString::fromUtf8(
            t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    } else if (!closed) {
        o.error = DownloadError::Write;
        o.errorText = QFile::decodeName(t->partPath) + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno));
    } else if (response < 200 || response > 299) {
        o.error = DownloadError::HttpStatus;
        o.status = o.httpStatus;
        o.errorText = QStringLiteral("HTTP %1").arg(response);
    } else if (!t->request.expectedSha256.isEmpty() && !sha256Equal(o.sha256, t->request.expectedSha256)) {
        o.error = DownloadError::Digest;
        o.errorText =
            QStringLiteral("SHA-256 sa nezhoduje: %1/%2").arg(o.sha256, t->request.expectedSha256.toLower());
    } else if (::rename(t->partPath.constData(), t->targetPath.constData()) != 0) {
        o.error = DownloadError::Write;
        o.errorText = QFile::decodeName(t->targetPath) + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno));
    } else {
        o.status = o.httpStatus;
    }
    // After any failure both the part file and the target are removed, so a failed download never
    // leaves an older target file behind.
    if (!o.ok()) {
        removeFile(t->partPath);
        removeFile(t->targetPath);
    }
    if (t->result)
        t->result(o);
}

// No result callback is called; the part file is removed only when its descriptor was still open.
void HttpClient::cancel() {
    if (!transfer_)
        return;
    std::unique_ptr<Transfer> t = std::move(transfer_);
    if (t->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    if (t->fd >= 0) {
        ::close(t->fd);
        t->fd = -1;
        removeFile(t->partPath);
    }
}

// The result callback writes into locals that live until the loop ends, because the loop runs
// until finished is set.
DownloadOutcome HttpClient::download(const DownloadRequest& request, const std::function<void()>& pump,
                                     ProgressCallback progress) {
    DownloadOutcome outcome;
    bool finished = false;
    if (!start(request, std::move(progress), [&](const DownloadOutcome& o) {
            outcome = o;
            finished = true;
        })) {
        // start returns false only while another transfer is current.
        outcome.error = DownloadError::Refused;
        outcome.errorText = QStringLiteral("iné sťahovanie ešte beží");
        return outcome;
    }
    try {
        while (!finished) {
            if (pump)
                pump();
            // Waiting is limited to 1 ms per round, so the pump runs often while the download goes
            // on.
            poll(1);
        }
    } catch (...) {
        cancel(); // an error of the pump or the progress callback abandons the download
        throw;
    }
    return outcome;
}

QString urlWithoutCredentials(const QString& url) {
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
    auto delimiterFrom = [&url](qsizetype from) {
        for (qsizetype i = from; i < url.size(); ++i) {
            const QChar c = url[i];
            if (c == u'/' || c == u'?' || c == u'#' || c == u'\\')
                return i;
        }
        return url.size();
    };
    // The host part ends at the first delimiter. An address that libcurl cannot parse is never
    // fetched, but may hold a password typed with "#", "/" or "?" in it: there the user information
    // is taken to end at the first delimiter after its first "@".
    qsizetype hostEnd = delimiterFrom(hostStart);
    if (schemeOf(url).isEmpty()) {
        const qsizetype firstAt = url.indexOf(u'@', hostStart);
        if (firstAt >= 0)
            hostEnd = delimiterFrom(firstAt);
    }
    if (hostEnd <= hostStart)
        return url;
    const qsizetype at = url.lastIndexOf(u'@', hostEnd - 1);
    if (at < hostStart)
        return url;
    return url.left(hostStart) + url.mid(at + 1);
}

// Sets up libcurl's global state ahead of the first client.
void moduleStart() {
    ensureCurl();
}

// libcurl's global state stays until the process ends, so that a late download still works.
void moduleEnd() {}

} // namespace zeq::net
