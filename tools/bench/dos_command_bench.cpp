// One million lines from `seq` read through the console-command runner (worker and reader threads,
// line splitting, queued calls to the Qt event loop), against the same output read by a plain read()
// loop on a pipe in 1024-byte blocks, the runner's own block size. Prints both rates and their
// ratio, and checks that not one line is lost: the SHA-256 of the runner's lines joined with line
// feeds equals that of seq's output (itself checked against `seq | sha256sum`).
#include "utility/zeq_dos_command.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Lines = 1000000;
QByteArray referenceHash;

QByteArray plainReadHash() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const std::string count = std::to_string(Lines);
    char seq[] = "seq";
    char one[] = "1";
    char* argv[] = {seq, one, const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "seq", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            hash.addData(QByteArrayView(buffer, n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return hash.result().toHex();
}

void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        if (plainReadHash() != referenceHash)
            state.SkipWithError("plain read: output differs from seq's");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_Runner(benchmark::State& state) {
    for (auto _ : state) {
        zeq::TDosCommand cmd;
        QEventLoop loop;
        cmd.setOnTerminated([&](zeq::TDosCommand*) { loop.quit(); });
        cmd.setCommandLine(QStringLiteral("seq 1 %1").arg(Lines));
        cmd.Execute();
        loop.exec();
        state.PauseTiming();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString& line : cmd.Lines()) {
            hash.addData(line.toLatin1());
            hash.addData("\n");
        }
        if (cmd.EndStatus() != zeq::esProcess || cmd.Lines().size() != Lines ||
            hash.result().toHex() != referenceHash)
            state.SkipWithError("runner: lines lost or changed");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Runner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps the line rates of the runs so that the ratio can be printed after them.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && !run.error_occurred)
                rates[run.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The oracle: coreutils' own checksum of seq's output.
    FILE* pipe = ::popen("seq 1 1000000 | sha256sum", "r");
    char line[128] = {};
    const bool read = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
    if (pipe != nullptr)
        ::pclose(pipe);
    referenceHash = QByteArray(line).left(64);
    if (!read || plainReadHash() != referenceHash) {
        std::fprintf(stderr, "seq | sha256sum and the plain read disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.rates["BM_PlainRead/iterations:5/real_time"];
    const double runner = reporter.rates["BM_Runner/iterations:3/real_time"];
    std::printf("\nsha256 of seq 1 %d: %s (runner's lines equal: %s)\n", Lines, referenceHash.constData(),
                runner > 0 ? "yes" : "no");
    std::printf("plain read(): %.0f lines/s\nrunner:       %.0f lines/s\nratio runner/plain: %.3f\n", plain,
                runner, plain > 0 ? runner / plain : 0.0);
    benchmark::Shutdown();
    return 0;
}
