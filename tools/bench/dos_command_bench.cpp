// The console-command runner against a raw read() loop doing the same work: both read the output of
// `seq 1 N` through a pipe in 1024-byte blocks (the runner's block size), split it into lines, decode
// each line into a QString and keep it in a QStringList. The runner's side is the whole component:
// Execute() on a Qt event loop until OnTerminated, worker and reader threads, queued hand-over.
//
//   dos_command_bench [--lines N] [--pairs P] [--warm W]
//
// Cold runs: every measurement is a fresh process of this program (--one raw|runner N), the two
// sides alternated pair by pair (which side goes first alternates too). Warm runs: one process runs
// both sides alternately W times after one discarded pair. Only the run itself is timed; the lines
// are checked against seq's numbers afterwards, outside the timed region. The kept lines' memory is
// the heap in use after the run (lines still kept) less before it, per line.
#include "bench_pairs.h"
#include "utility/zeq_dos_command.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int BlockSize = 1024;

struct Sample {
    double ms = 0;
    double bytesPerLine = 0;
    bool ok = false;
};

size_t heapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The raw loop: the same pipe, block size, line rule (CR or LF ends a line, LF after CR in the same
// block does not) and kept result as the runner's.
QStringList rawRead(int lines) {
    QStringList kept;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return kept;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const std::string count = std::to_string(lines);
    char seq[] = "seq";
    char one[] = "1";
    char* argv[] = {seq, one, const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "seq", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return kept;
    }
    QByteArray partial;
    char buffer[BlockSize];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        qsizetype start = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n' && c != '\r')
                continue;
            if (c == '\n' && i > 0 && buffer[i - 1] == '\r') {
                start = i + 1;
                continue;
            }
            if (partial.isEmpty()) {
                kept.append(QString::fromUtf8(buffer + start, i - start));
            } else {
                partial.append(buffer + start, i - start);
                kept.append(QString::fromUtf8(partial));
                partial.clear();
            }
            start = i + 1;
        }
        partial.append(buffer + start, n - start);
    }
    if (!partial.isEmpty())
        kept.append(QString::fromUtf8(partial));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return kept;
}

bool linesAreSeq(const QStringList& lines, int count) {
    if (lines.size() != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (lines[i] != QString::number(i + 1))
            return false;
    return true;
}

double millisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Sample measureRaw(int lines) {
    const size_t before = heapInUse();
    const auto t0 = std::chrono::steady_clock::now();
    const QStringList kept = rawRead(lines);
    Sample s;
    s.ms = millisecondsSince(t0);
    s.bytesPerLine = (static_cast<double>(heapInUse()) - static_cast<double>(before)) / lines;
    s.ok = linesAreSeq(kept, lines);
    return s;
}

Sample measureRunner(int lines) {
    zeq::TDosCommand cmd;
    QEventLoop loop;
    cmd.setOnTerminated([&](zeq::TDosCommand*) { loop.quit(); });
    cmd.setCommandLine(QStringLiteral("seq 1 %1").arg(lines));
    const size_t before = heapInUse();
    const auto t0 = std::chrono::steady_clock::now();
    cmd.Execute();
    loop.exec();
    Sample s;
    s.ms = millisecondsSince(t0);
    s.bytesPerLine = (static_cast<double>(heapInUse()) - static_cast<double>(before)) / lines;
    s.ok = cmd.EndStatus() == zeq::esProcess && linesAreSeq(cmd.Lines(), lines);
    return s;
}

Sample measure(bool runner, int lines) {
    return runner ? measureRunner(lines) : measureRaw(lines);
}

void printSample(const Sample& s) {
    std::printf("%.3f %.1f %d\n", s.ms, s.bytesPerLine, s.ok ? 1 : 0);
}

// One cold run in a fresh process of this program.
Sample coldRun(const QString& self, bool runner, int lines) {
    QProcess p;
    p.start(self, {QStringLiteral("--one"), runner ? QStringLiteral("runner") : QStringLiteral("raw"),
                   QString::number(lines)});
    Sample s;
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return s;
    const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (f.size() == 3) {
        s.ms = f[0].toDouble();
        s.bytesPerLine = f[1].toDouble();
        s.ok = f[2].trimmed() == QLatin1String("1");
    }
    return s;
}

struct Summary {
    double median = 0, min = 0, max = 0, bytesPerLine = 0;
    bool ok = true;
};

Summary summarize(const std::vector<Sample>& samples) {
    Summary r;
    std::vector<double> ms;
    for (const Sample& s : samples) {
        ms.push_back(s.ms);
        r.ok = r.ok && s.ok;
        r.bytesPerLine = std::max(r.bytesPerLine, s.bytesPerLine);
    }
    const bench::Spread d = bench::spread(ms);
    r.median = d.median;
    r.min = d.min;
    r.max = d.max;
    return r;
}

void printLine(const char* what, int lines, size_t pairs, const Summary& runner, const Summary& raw) {
    std::printf("%s %d lines, %zu pairs: runner %.1f ms (%.1f-%.1f)  raw read() loop %.1f ms (%.1f-%.1f)  "
                "ratio %.2f%s\n",
                what, lines, pairs, runner.median, runner.min, runner.max, raw.median, raw.min, raw.max,
                raw.median > 0 ? runner.median / raw.median : 0.0,
                runner.ok && raw.ok ? "" : "  LINES LOST OR CHANGED");
}

// Cold pairs, alternated.
std::pair<Summary, Summary> coldPairs(const QString& self, int lines, int pairs) {
    const auto [runner, raw] =
        bench::alternatedPairs<Sample>(pairs, [&](bool ours) { return coldRun(self, ours, lines); });
    return {summarize(runner), summarize(raw)};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--one")) {
        printSample(measure(args[2] == QLatin1String("runner"), args[3].toInt()));
        return 0;
    }
    int lines = 1000000;
    int pairs = 7;
    int warm = 5;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines"))
            lines = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--pairs"))
            pairs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--warm"))
            warm = std::max(1, args[++i].toInt());
    }
    const QString self = QCoreApplication::applicationFilePath();

    const auto [coldRunner, coldRaw] = coldPairs(self, lines, pairs);
    printLine("cold", lines, pairs, coldRunner, coldRaw);

    // Warm: this process, after one discarded pair.
    measure(true, lines);
    measure(false, lines);
    const auto [warmRunner, warmRaw] =
        bench::alternatedPairs<Sample>(warm, [&](bool ours) { return measure(ours, lines); });
    printLine("warm", lines, warm, summarize(warmRunner), summarize(warmRaw));

    // Linearity: ten times the lines, cold, fewer pairs.
    const int big = lines * 10;
    const auto [bigRunner, bigRaw] = coldPairs(self, big, std::max(3, pairs / 2));
    printLine("cold", big, std::max(3, pairs / 2), bigRunner, bigRaw);
    std::printf("runner time per line: %.1f ns at %d lines, %.1f ns at %d lines (x%.2f)\n",
                coldRunner.median * 1e6 / lines, lines, bigRunner.median * 1e6 / big, big,
                coldRunner.median > 0 ? bigRunner.median * lines / (coldRunner.median * big) : 0.0);
    std::printf("heap per kept line: runner %.1f bytes, raw read() loop %.1f bytes (%d lines)\n",
                coldRunner.bytesPerLine, coldRaw.bytesPerLine, lines);
    return coldRunner.ok && coldRaw.ok && bigRunner.ok && bigRaw.ok ? 0 : 1;
}
