#pragma once
// One HTTP(S) download at a time through libcurl, driven from the caller's thread: start() sets
// the request up, poll() moves it on and delivers the progress and result callbacks, so both
// always run on the thread that polls (the GUI thread in the program).
//
// Rules that do not depend on the caller:
// - the certificate chain and the host name are always verified; a CA file only adds trust
//   anchors to the system's;
// - only https is spoken, plain http only when the caller allows it and gives the SHA-256 digest
//   that the body must have; redirects must stay on https;
// - Basic credentials go only over https and never to another host after a redirect;
// - the body is streamed to "<target>.part" and renamed onto the target only when it is complete,
//   was answered with a 2xx status and matches the expected digest; otherwise neither the partial
//   file nor the target is left behind;
// - a download ends unfinished at its deadline, and when the body runs past the size that the
//   response announced (Content-Length, also beside a chunked body).
#include <QString>

#include <functional>
#include <memory>

namespace zeq::net {

struct DownloadRequest {
    QString url;
    QString target;
    QString username; // Basic authorization when both are set (https only)
    QString password;
    QString caFile; // extra trust anchors (PEM), for test servers
    bool allowPlainHttp = false;
    QString expectedSha256; // 64 hex digits; required for plain http
    long connectTimeoutSeconds = 30;
    long lowSpeedLimitBytes = 1024;    // abort when below this many bytes per second …
    long lowSpeedTimeSeconds = 60;     // … for this long (a trickling server must not hold the wait)
    long deadlineMs = 30L * 60 * 1000; // the whole download, connection and redirects included
    long maxRedirects = 5;
};

enum class DownloadError {
    None,
    Refused,    // the request itself is not allowed (protocol, digest text, busy client)
    Transport,  // no usable response: DNS, connection, TLS, timeout, interrupted or overlong body
    HttpStatus, // the server answered with a status other than 2xx
    Write,      // the local file could not be written or renamed into place
    Digest,     // the body does not match the expected SHA-256
};

struct DownloadOutcome {
    // The server's status for a response that was received whole (the body is at the target only
    // for 2xx); 0 when there was no usable response or the body could not be kept.
    int status = 0;
    int httpStatus = 0; // what the server answered, even where status is 0
    DownloadError error = DownloadError::None;
    QString errorText;
    qint64 bytes = 0;
    QString sha256; // digest of the received body
    bool ok() const { return error == DownloadError::None; }
};

class HttpClient {
public:
    // received: bytes since the last call; total: the announced size, -1 when unknown.
    using ProgressCallback = std::function<void(qint64 received, qint64 total)>;
    using ResultCallback = std::function<void(const DownloadOutcome&)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a download. Returns false (and calls nothing) while another one runs. A request that
    // is refused still ends through the result callback, on the next poll().
    bool start(const DownloadRequest& request, ProgressCallback progress, ResultCallback result);
    bool busy() const;
    // Moves the transfer on, waiting at most timeoutMs for network activity.
    void poll(int timeoutMs);
    // Abandons the running download (its result callback is not called); files are removed.
    void cancel();

    // start() and a wait loop that calls pump() and then poll(1) until the result arrives.
    DownloadOutcome download(const DownloadRequest& request, const std::function<void()>& pump,
                             ProgressCallback progress = {});

    struct Transfer; // the state of the running download (private to http_client.cpp)

private:
    void finish(int curlCode);
    void* multi_ = nullptr;
    std::unique_ptr<Transfer> transfer_;
};

// The address with any user name and password removed, for log lines.
QString urlWithoutCredentials(const QString& url);

// Process-wide libcurl set-up; call once at program start and end (start is also done on demand).
void moduleStart();
void moduleEnd();

} // namespace zeq::net
