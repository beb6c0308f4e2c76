#include "tools/gis-convert/convert_stop.h"

#include "giskit/gis_file_commit.h"

#include <QByteArray>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <unistd.h>

namespace gisconvert {

namespace {

std::atomic<bool>* stopFlag = nullptr;
std::atomic<bool> armed{false};
std::atomic<bool> ended{false};
std::atomic<const char*> words{"gis-convert: interrupted\n"};
std::atomic<int> wordsCode{130};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Every text ever set stays alive: the handler may read an old pointer while a new one is set.
// Never freed: a handler that runs during the exit handlers still finds them.
std::deque<QByteArray>& keptWords() {
    static auto* kept = new std::deque<QByteArray>;
    return *kept;
}

timer_t lateTimer{};
bool haveTimer = false;

extern "C" void onStop(int) {
    if (ended.load())
        return;
    if (stopFlag)
        stopFlag->store(true);
    if (armed.exchange(true))
        return;
    // 0.8 s, so that the process, its exit included, is gone within the second.
    const itimerspec late{{0, 0}, {0, 800'000'000}};
    if (!haveTimer || ::timer_settime(lateTimer, 0, &late, nullptr) != 0)
        ::alarm(1);
}

extern "C" void onLate(int) {
    if (ended.load())
        return;
    // What the export had under temporary names goes; the old files stay under their names.
    GisRemoveTemporariesNow();
    const char* w = words.load();
    const ssize_t ignored = ::write(STDERR_FILENO, w, std::strlen(w));
    (void)ignored;
    ::_exit(wordsCode.load());
}

} // namespace

void installStopHandlers(std::atomic<bool>& flag) {
    stopFlag = &flag;
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    struct sigaction late {};
    late.sa_handler = onLate;
    sigemptyset(&late.sa_mask);
    sigaction(SIGALRM, &late, nullptr);
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    haveTimer = ::timer_create(CLOCK_MONOTONIC, &ev, &lateTimer) == 0;
}

void setStopWords(const QString& line, int exitCode) {
    keptWords().push_back(line.toLocal8Bit());
    wordsCode.store(exitCode);
    words.store(keptWords().back().constData());
}

void endStopHandlers() {
    ended.store(true);
    if (haveTimer) {
        const itimerspec off{};
        ::timer_settime(lateTimer, 0, &off, nullptr);
    }
    ::alarm(0);
}

} // namespace gisconvert
