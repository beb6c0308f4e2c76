#pragma once
// Shared pieces of the VGI benchmarks: the outside yardstick (one ogr2ogr run converting a CSV of
// WKT shapes to GeoJSON), the cost of fresh memory on this machine, the start of the modules with
// the shipped layer table, and the table of measured times.
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// Seconds of the run; negative when ogr2ogr failed or is missing.
inline double timeOgr2ogrGeoJson(const QString& csv, const QString& out) {
    QFile::remove(out);
    const auto t0 = std::chrono::steady_clock::now();
    QProcess p;
    p.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("GeoJSON"), out, csv});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Bytes now resident in this process.
inline size_t residentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// Seconds to map bytes of new memory on huge pages, as the layer's shape pool asks for it, and
// write one byte into each 4 KB of it. Nothing else is done there: the time is what the system
// takes to hand a process fresh memory, which on a virtual machine whose host backs guest memory
// on first use can be far above the clearing alone. It runs in a child process, so the peak memory
// of this one stays the reader's.
inline double timeFreshMemory(size_t bytes) {
    if (bytes == 0)
        return 0.0;
    int fds[2];
    if (pipe(fds) != 0)
        return -1.0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double s = -1.0;
        const auto t0 = std::chrono::steady_clock::now();
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, bytes, MADV_HUGEPAGE);
            for (size_t at = 0; at < bytes; at += 4096)
                static_cast<volatile char*>(p)[at] = 1;
            s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        _exit(write(fds[1], &s, sizeof s) == sizeof s ? 0 : 1);
    }
    close(fds[1]);
    double s = -1.0;
    if (pid < 0 || read(fds[0], &s, sizeof s) != sizeof s)
        s = -1.0;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return s;
}

// Mean seconds per run, by measurement.
inline std::map<std::string, double>& benchSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}
inline double benchSecondsOf(const std::string& key) {
    const auto it = benchSeconds().find(key);
    return it == benchSeconds().end() ? 0.0 : it->second;
}

// Starts the VGI modules, loads the layer table and runs the registered benchmarks.
inline void runVgiBenchmarks(int& argc, char** argv) {
    vgi::moduleStart();
    vgi::layer::moduleStart();
    vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
