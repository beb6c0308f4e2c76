#pragma once
// What the benchmarks share: whole processes run and measured (wall time, peak memory), rounds in
// which the sides take turns, median and range of the per-round ratios, the memory a process keeps,
// and GDAL's read into memory with its feature count.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

// Processor seconds of this process so far.
inline double processCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor seconds of this process's finished children so far (an outside tool's runs).
inline double childrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Spread {
    double median = 0, min = 0, max = 0;
};

inline Spread spread(std::vector<double> v) {
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

// a[i] / b[i] for every round.
inline std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        r.push_back(b[i] != 0 ? a[i] / b[i] : 0.0);
    return r;
}

// Runs `rounds` rounds of measure(side) for every side 0 .. sides-1; the side that goes first turns
// from round to round (A B, B A, ... for two sides), so that a machine slowing down or warming up
// tilts no side. Returns the measurements by side, in round order.
template <typename T, typename Measure>
std::vector<std::vector<T>> alternatedRounds(int rounds, int sides, Measure measure) {
    std::vector<std::vector<T>> out(size_t(std::max(sides, 0)));
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < sides; ++k) {
            const int side = (r + k) % sides;
            out[size_t(side)].push_back(measure(side));
        }
    return out;
}

// Two sides: measure(true) is ours, measure(false) the outside one.
template <typename T, typename Measure>
std::pair<std::vector<T>, std::vector<T>> alternatedPairs(int pairs, Measure measure) {
    auto by = alternatedRounds<T>(pairs, 2, [&](int side) { return measure(side == 0); });
    return {std::move(by[0]), std::move(by[1])};
}

// One finished process: wall seconds from its start to its end (teardown included), its peak
// resident memory and, when asked for, what it wrote to standard output.
struct ProcessRun {
    double seconds = -1; // negative when it did not start or did not exit with 0
    double peakMiB = 0;
    std::string out;
    bool ok() const { return seconds >= 0; }
};

// Runs argv (found on PATH) with standard error thrown away and standard output captured or thrown
// away; waits for it. The peak memory comes from GNU time running it: a child started by this
// process directly would carry this process's own peak into its ru_maxrss (the kernel keeps the
// high-water mark of the memory an exec replaces), so a benchmark that made its data in memory
// would lift every side's peak to its own.
inline ProcessRun runProcess(const std::vector<std::string>& argv, bool captureOut = false) {
    ProcessRun run;
    static const bool haveTime = access("/usr/bin/time", X_OK) == 0;
    if (!haveTime) {
        static bool told = false;
        if (!std::exchange(told, true))
            std::fprintf(stderr, "no /usr/bin/time: peak memory not measured\n");
    }
    char rssFile[] = "/tmp/bench-rss-XXXXXX";
    const int rssFd = haveTime ? mkstemp(rssFile) : -1;
    if (rssFd >= 0)
        close(rssFd);
    std::vector<std::string> full;
    if (rssFd >= 0)
        full = {"/usr/bin/time", "-f", "%M", "-o", rssFile};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : full)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (captureOut && pipe2(fds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (captureOut)
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (captureOut) {
        close(fds[1]);
        char buf[4096];
        for (ssize_t n; spawned == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
            run.out.append(buf, size_t(n));
        close(fds[0]);
    }
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rssFd >= 0) {
        // The last line holds the figure (a failed command's status line comes first).
        if (std::FILE* f = std::fopen(rssFile, "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                run.peakMiB = std::atof(line) / 1024.0;
            std::fclose(f);
        }
        unlink(rssFile);
    }
    if (spawned == 0)
        run.seconds = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -s;
    return run;
}

// This program's own file, to run one side of a benchmark as a child process of its own.
inline std::string selfPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The number after "key=" in a child's output; 0 when missing.
inline double reported(const std::string& out, const char* key) {
    const std::string k = std::string(key) + "=";
    for (size_t at = out.find(k); at != std::string::npos; at = out.find(k, at + 1))
        if (at == 0 || out[at - 1] == ' ' || out[at - 1] == '\n')
            return std::atof(out.c_str() + at + k.size());
    return 0.0;
}

// Bytes resident in this process after free memory went back to the system (malloc_trim), so that
// what a reader freed is not counted as kept. Resident memory rather than the allocator's figures,
// because memory mapped by hand (a pool on huge pages) is invisible to mallinfo2.
inline double residentBytes() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Bytes the allocator has handed out and not had back (heap blocks and its own mappings).
inline double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// What a child measuring the memory a piece of work keeps prints, for the parent to read with
// reported(): kept= resident bytes, heap= allocator bytes, both after minus before.
struct KeptMemory {
    double resident0 = residentBytes(), heap0 = heapBytes();
    void print(double items) const {
        std::printf("items=%.0f kept=%.0f heap=%.0f\n", items, residentBytes() - resident0,
                    heapBytes() - heap0);
        std::fflush(stdout);
    }
};

// ogr2ogr reading a source into GDAL's in-memory layer ("-f Memory", nothing written): GDAL's read
// as a whole process. openOptions go with -oo.
inline std::vector<std::string> ogrMemoryArgs(const std::string& src,
                                              const std::vector<std::string>& openOptions) {
    std::vector<std::string> a = {"ogr2ogr", "-f", "Memory", "mem"};
    for (const std::string& o : openOptions)
        a.insert(a.end(), {"-oo", o});
    a.push_back(src);
    return a;
}

// The features GDAL's Memory driver holds after the same translation as ogrMemoryArgs, counted over
// all layers by python3-gdal; -1 when that failed. Proves the timed run read every feature.
inline long gdalMemoryCount(const std::string& src, const std::vector<std::string>& openOptions) {
    std::string oo = "[";
    for (const std::string& o : openOptions)
        oo += "'" + o + "',";
    oo += "]";
    const std::string script = "import sys\nfrom osgeo import gdal\ngdal.UseExceptions()\n"
                               "src = gdal.OpenEx(sys.argv[1], gdal.OF_VECTOR, open_options=" +
                               oo +
                               ")\n"
                               "ds = gdal.VectorTranslate('mem', src, options=['-f', 'Memory'])\n"
                               "print('count=%d' % sum(ds.GetLayer(i).GetFeatureCount() for i in "
                               "range(ds.GetLayerCount())))\n";
    const ProcessRun r = runProcess({"/usr/bin/python3", "-c", script, src}, true);
    return r.ok() ? long(reported(r.out, "count")) : -1;
}

// One line of a comparison: both medians, the median and range of the per-round ratio ours /
// anchor, and the goal beside it (none when goal <= 0).
inline void printRatio(const char* label, const std::vector<double>& ours, const std::vector<double>& anchor,
                       const char* unit, double goal, const char* goalText) {
    const Spread o = spread(ours), a = spread(anchor), r = spread(ratios(ours, anchor));
    std::printf("%-44s %10.3f %10.3f %s  ratio %.3f (%.3f-%.3f)", label, o.median, a.median, unit, r.median,
                r.min, r.max);
    if (goal > 0)
        std::printf("  goal %s: %s", goalText, r.median <= goal ? "met" : "missed");
    std::printf("\n");
    std::fflush(stdout);
}

// Seconds of each run (a failed run counts with its time and is told once).
inline std::vector<double> seconds(const std::vector<ProcessRun>& runs, const char* what) {
    std::vector<double> s;
    bool failed = false;
    for (const ProcessRun& r : runs) {
        failed = failed || !r.ok();
        s.push_back(r.seconds < 0 ? -r.seconds : r.seconds);
    }
    if (failed)
        std::printf("  (a run of %s failed)\n", what);
    return s;
}

// a[i] - b[i] for every round (one share of a whole process, e.g. the write less the read).
inline std::vector<double> minus(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        r.push_back(a[i] - b[i]);
    return r;
}

// The line for what a KeptMemory child reported: resident and allocator bytes, in all and per item
// (KB of 1000 bytes), with the goal per item beside it when there is one (goalKB > 0).
inline void printKept(const char* label, const std::string& childOut, double items, const char* item,
                      double goalKB) {
    const double kept = reported(childOut, "kept"), heap = reported(childOut, "heap");
    std::printf("%-44s %10.1f MB resident, %.3f KB per %s (allocator: %.1f MB, %.3f KB)", label, kept / 1e6,
                kept / 1e3 / items, item, heap / 1e6, heap / 1e3 / items);
    if (goalKB > 0)
        std::printf("  goal %.1f KB: %s", goalKB, kept / 1e3 / items <= goalKB ? "met" : "missed");
    std::printf("\n");
    std::fflush(stdout);
}

inline std::vector<double> peaks(const std::vector<ProcessRun>& runs) {
    std::vector<double> p;
    for (const ProcessRun& r : runs)
        p.push_back(r.peakMiB);
    return p;
}

inline std::vector<double> reportedValues(const std::vector<ProcessRun>& runs, const char* key,
                                          double scale) {
    std::vector<double> v;
    for (const ProcessRun& r : runs)
        v.push_back(reported(r.out, key) * scale);
    return v;
}

} // namespace bench
