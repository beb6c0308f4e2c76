#pragma once
// Shared pieces of the VGI benchmarks: the generated cadastral file and the same parcels as CSV for
// GDAL, the start of the modules with the shipped layer table, the size option, and the cost of
// fresh memory on this machine.
#include "formats/gis_formats_module.h"
#include "giskit/gis_kit.h"
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The generated files: a VGI file of `parcels` 10 m parcels on a 20 m grid, each with its number
// as a free attribute and a text, every third with a hole, every tenth followed by a line object
// with a symbol; and a CSV (with its .csvt) of the same shapes with WKT geometry and the columns our
// reader gives them: the 22 P_ fields with the values it fills and the free attribute PARCIS.
struct VgiParcels {
    QString vgi, csv;
    qint64 bytes = 0;
    long shapes = 0;
};

inline VgiParcels writeVgiParcels(const QString& dir, int parcels) {
    VgiParcels g;
    g.vgi = dir + QStringLiteral("/parcels_%1.vgi").arg(parcels);
    g.csv = dir + QStringLiteral("/parcels_%1.csv").arg(parcels);
    QByteArray v;
    QByteArray c = "WKT,P_KU,P_HLADINA,P_KOD,P_CISLO,P_CAST,P_DIEL,P_TEXT,P_TEMP,P_SYMBOL,P_TYPE,P_ANGLE,"
                   "P_HEIGHT,P_WORK,P_AREA,P_Z,P_P1,P_P2,P_P3,P_P4,P_P5,P_E,P_Q,PARCIS\n";
    v += "&V KU000001 YX cm 622500 1109000 4\n&R 400000 1200000 410000 1210000 1000\n";
    char buf[512];
    const auto add = [&](QByteArray& out, const char* fmt, auto... args) {
        const int n = std::snprintf(buf, sizeof buf, fmt, args...);
        out.append(buf, n);
    };
    // The attribute columns after the geometry, as the reader fills them for each kind of shape.
    const auto row = [&](int hladina, int cislo, const QByteArray& text, int symbol, int type, double height,
                         int p5, const QByteArray& parcis) {
        add(c, ",1,%d,0,%d,0,0,%s,0,%d,%d,0,%g,0,0,0,0,0,0,0,%d,,0,%s\n", hladina, cislo, text.constData(),
            symbol, type, height, p5, parcis.constData());
    };
    for (int i = 0; i < parcels; ++i) {
        const int x = 400000 + (i % 500) * 20;
        const int y = 1200000 + (i / 500) * 20;
        const bool hole = i % 3 == 0;
        const QByteArray number = QByteArray::number(i + 1), parcis = number + "/0";
        add(v, "&O KLADPAR %d\n&A PARCIS=%d/0\n&L P %d.00 %d.00\nL %d.00 %d.00\n", i + 1, i + 1, x, y, x + 10,
            y);
        if (hole)
            add(v,
                "NL %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\nNL %d.00 "
                "%d.00\n",
                x + 3, y + 3, x + 7, y + 3, x + 7, y + 7, x + 3, y + 7, x + 3, y + 3, x + 10, y);
        add(v, "L %d.00 %d.00\nL %d.00 %d.00\nL %d.00 %d.00\n&T %d.00 %d.00 '%d/0' D=5 F=1 H=1.6\n", x + 10,
            y + 10, x, y + 10, x, y, x + 5, y + 5, i + 1);
        if (hole)
            add(c,
                "\"POLYGON((-%d -%d,-%d -%d,-%d -%d,-%d -%d,-%d -%d),(-%d -%d,-%d -%d,-%d -%d,-%d -%d,-%d "
                "-%d))\"",
                x, y, x + 10, y, x + 10, y + 10, x, y + 10, x, y, x + 3, y + 3, x + 7, y + 3, x + 7, y + 7,
                x + 3, y + 7, x + 3, y + 3);
        else
            add(c, "\"POLYGON((-%d -%d,-%d -%d,-%d -%d,-%d -%d,-%d -%d))\"", x, y, x + 10, y, x + 10, y + 10,
                x, y + 10, x, y);
        row(3, i + 1, number, 0, 0, 1, 0, parcis);
        add(c, "\"POINT(-%d -%d)\"", x + 5, y + 5);
        row(3, i + 1, parcis, 0, 2, 2, 8, parcis);
        g.shapes += 2;
        if (i % 10 == 0) {
            add(v, "&O LINIE %d\n&L P %d.00 %d.50 S=12\n", i + 1, x, y + 15);
            QByteArray wkt = "\"LINESTRING(";
            for (int k = 1; k < 8; ++k)
                add(v, "L %d.00 %d.50\n", x + k, y + 15 + (k % 2));
            for (int k = 0; k < 8; ++k)
                add(wkt, "%s-%d -%d.5", k ? "," : "", x + k, y + 15 + (k ? k % 2 : 0));
            c += wkt + ")\"";
            row(6, 0, "", 0, 0, 1, 0, "");
            add(c, "\"POINT(-%d -%d.5)\"", x, y + 15);
            row(6, 0, "", 12, 3, 1, 0, "");
            g.shapes += 2;
        }
    }
    v += "&K\n";
    const QByteArray csvt =
        "WKT,Integer,Integer,Integer,Integer64,Integer64,Integer64,String,Integer64,Integer,"
        "Integer,Real,Real,Real,Real,Real,Integer(Boolean),Integer(Boolean),"
        "Integer(Boolean),Integer64,Integer64,String,Integer64,String\n";
    const QString csvtPath = g.csv.chopped(4) + QStringLiteral(".csvt");
    for (const auto& [path, data] : {std::pair{g.vgi, v}, std::pair{g.csv, c}, std::pair{csvtPath, csvt}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    g.bytes = v.size();
    return g;
}

// GDAL reads the CSV's WKT column as the geometry and keeps it out of the attributes.
inline std::vector<std::string> vgiCsvOpenOptions() {
    return {"KEEP_GEOM_COLUMNS=NO"};
}

inline std::vector<std::string> ogrGeoJsonArgs(const QString& csv, const QString& out) {
    std::vector<std::string> a = {"ogr2ogr", "-f", "GeoJSON"};
    for (const std::string& o : vgiCsvOpenOptions())
        a.insert(a.end(), {"-oo", o});
    a.insert(a.end(), {out.toStdString(), csv.toStdString()});
    return a;
}

// Starts the modules as gis-convert does and loads the shipped layer table.
inline void startVgiModules() {
    giskit::moduleStart();
    vgi::moduleStart();
    giskit::formats::moduleStart();
    vgi::layer::moduleStart();
    vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
}

// The value after `name` on the command line, else the environment variable, else the default.
inline int intOption(int argc, char** argv, const char* name, const char* env, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    const int e = env ? qEnvironmentVariableIntValue(env) : 0;
    return e > 0 ? e : fallback;
}

inline bool flagOption(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// Seconds to map bytes of new memory and write one byte into each 4 KB of it, nothing else: what
// the system takes to hand a process fresh memory, which on a virtual machine whose host backs
// guest memory on first use can be far above the clearing alone. Runs in a child process.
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
