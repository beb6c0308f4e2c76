// Speed and accuracy of the S-JTSK / WGS-84 entry points against PROJ's C API on the same points.
//
// The same 10^6 random points of the grid's working extent are converted by our entry points
// (JTSK2RAD, RAD2JTSK) and by proj_trans_generic with the "S-JTSK [JTSK03] to WGS 84" Helmert
// pipeline that the node table is built from; each case prints both times and their ratio on one line.
// PROJ is loaded at run time (libproj.so.25, Debian's libproj25), so the build needs no PROJ headers.
//
//   transformation_bench [--accuracy-only] [--dump FILE] [--pairs P]
//
// Speed: for each case, P pairs of cold runs (each a fresh process of this program that prepares the
// points and times one conversion by one side, --one CASE ours|proj) and P pairs of warm runs in this
// process after one discarded pair, ours and PROJ alternated, which one goes first alternating too.
//
// --dump FILE writes, for the first 10,000 points, "E N lat lon projLat projLon X Y": the point, our
// JTSK2RAD result, PROJ's position and our RAD2JTSK of PROJ's position (absolute values), for an
// outside check with cs2cs (tools/bench/transformation-vs-proj).
#include "bench_pairs.h"
#include "vgi/model/vgi_conversion.h"
#include "vgi/model/vgi_earth.h"
#include "vgi/model/vgi_transformacia_data.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const pipeline =
    "+proj=pipeline +step +inv +proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 "
    "+k=0.9999 +x_0=0 +y_0=0 +ellps=bessel +step +proj=push +v_3 +step +proj=cart +ellps=bessel +step "
    "+proj=helmert +x=485.021 +y=169.465 +z=483.839 +rx=-7.786342 +ry=-4.397554 +rz=-4.102655 +s=0 "
    "+convention=coordinate_frame +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3";

// The few PROJ entry points used, resolved with dlsym.
struct Proj {
    using Create = void* (*)(void*, const char*);
    using TransGeneric = size_t (*)(void*, int, double*, size_t, size_t, double*, size_t, size_t, double*,
                                    size_t, size_t, double*, size_t, size_t);
    using Destroy = void* (*)(void*);
    void* library = nullptr;
    void* pj = nullptr;
    Create create = nullptr;
    TransGeneric transGeneric = nullptr;
    Destroy destroy = nullptr;

    bool open() {
        library = dlopen("libproj.so.25", RTLD_NOW);
        if (!library)
            library = dlopen("libproj.so", RTLD_NOW);
        if (!library)
            return false;
        create = reinterpret_cast<Create>(dlsym(library, "proj_create"));
        transGeneric = reinterpret_cast<TransGeneric>(dlsym(library, "proj_trans_generic"));
        destroy = reinterpret_cast<Destroy>(dlsym(library, "proj_destroy"));
        if (!create || !transGeneric || !destroy)
            return false;
        pj = create(nullptr, pipeline);
        return pj != nullptr;
    }
    // direction 1: S-JTSK (E, N metres) -> WGS-84 (lon, lat radians); -1 the inverse. In place.
    void trans(int direction, std::vector<double>& x, std::vector<double>& y) const {
        transGeneric(pj, direction, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                     nullptr, 0, 0, nullptr, 0, 0);
    }
};

constexpr size_t pointCount = 1000000;
constexpr double degree = Pi / 180.0;

struct Data {
    std::vector<double> e, n;     // kit axes, metres
    std::vector<double> lat, lon; // PROJ's WGS-84 positions of the same points, degrees
    std::vector<double> packedLat, packedLon;
    std::vector<double> lineE, lineN; // a polyline with 1 m steps
    Proj proj;
    bool hasProj = false;
};

Data& data() {
    static Data d;
    return d;
}

void prepare() {
    Data& d = data();
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> x(gridXMin + 1, gridXMax - 1), y(gridYMin + 1, gridYMax - 1);
    d.e.resize(pointCount);
    d.n.resize(pointCount);
    for (size_t k = 0; k < pointCount; ++k) {
        d.e[k] = x(random);
        d.n[k] = y(random);
    }
    for (size_t k = 0; k < pointCount; ++k) {
        d.lineE.push_back(-400000.5 + double(k % 100000));
        d.lineN.push_back(-1200000.5 - double(k / 100000) * 1000 + 0.3 * double(k % 100000));
    }
    d.hasProj = d.proj.open();
    if (d.hasProj) {
        std::vector<double> lon = d.e, lat = d.n;
        d.proj.trans(1, lon, lat);
        d.lat.resize(pointCount);
        d.lon.resize(pointCount);
        for (size_t k = 0; k < pointCount; ++k) {
            d.lat[k] = lat[k] / degree;
            d.lon[k] = lon[k] / degree;
        }
    } else {
        // Without PROJ the WGS-84 side comes from our own forward conversion.
        d.lat.resize(pointCount);
        d.lon.resize(pointCount);
        for (size_t k = 0; k < pointCount; ++k) {
            double a = d.e[k], b = d.n[k];
            JTSK2RAD(a, b);
            d.lat[k] = a;
            d.lon[k] = b;
        }
    }
    for (size_t k = 0; k < pointCount; ++k) {
        d.packedLat.push_back(Degrees2SMS(d.lat[k]));
        d.packedLon.push_back(Degrees2SMS(d.lon[k]));
    }
}

double metresApart(double lat1, double lon1, double lat2, double lon2) {
    return std::hypot((lat1 - lat2) * degree * 6378137.0,
                      (lon1 - lon2) * degree * 6378137.0 * std::cos(lat1 * degree));
}

void printAccuracy(const char* dumpPath) {
    const Data& d = data();
    std::printf("accuracy\n  worked examples (published positions):\n");
    struct Example {
        double x, y, lat, lon, packedLat, packedLon;
    } const examples[] = {{400000.5, 1200000.5, 49.0029463, 19.3591615, 490010.6067, 192132.9814},
                          {300000, 1250000, 48.6101469, 20.7604557, 0, 0}};
    for (const Example& ex : examples) {
        double a = ex.x, b = ex.y;
        JTSK2RAD(a, b);
        std::printf("    %.1f %.1f -> %.7f %.7f: %.4f m from the published position", ex.x, ex.y, a, b,
                    metresApart(a, b, ex.lat, ex.lon));
        if (ex.packedLat != 0) {
            double p = ex.x, q = ex.y;
            JTSK2WGS(p, q);
            std::printf("; packed %.4f %.4f (published %.4f %.4f)", p, q, ex.packedLat, ex.packedLon);
        }
        std::printf("\n");
    }
    if (!d.hasProj) {
        std::printf("  PROJ (libproj.so.25) not found: no comparison\n");
        return;
    }
    const size_t count = 10000;
    double largest[2] = {0, 0}, sum[2] = {0, 0};
    FILE* dump = dumpPath ? std::fopen(dumpPath, "w") : nullptr;
    for (size_t k = 0; k < count; ++k) {
        double a = d.e[k], b = d.n[k];
        JTSK2RAD(a, b);
        const double forward = metresApart(a, b, d.lat[k], d.lon[k]);
        double x = d.packedLat[k], y = d.packedLon[k];
        RAD2JTSK(x, y);
        if (dump)
            std::fprintf(dump, "%.4f %.4f %.10f %.10f %.10f %.10f %.4f %.4f\n", d.e[k], d.n[k], a, b,
                         d.lat[k], d.lon[k], x, y);
        const double inverse = std::hypot(x - std::fabs(d.e[k]), y - std::fabs(d.n[k]));
        largest[0] = std::max(largest[0], forward);
        largest[1] = std::max(largest[1], inverse);
        sum[0] += forward;
        sum[1] += inverse;
    }
    if (dump)
        std::fclose(dump);
    std::printf("  against PROJ's JTSK03 Helmert pipeline, %zu random points:\n", count);
    std::printf("    S-JTSK -> WGS-84 (JTSK2RAD): max %.3f m, mean %.3f m\n", largest[0], sum[0] / count);
    std::printf("    WGS-84 -> S-JTSK (RAD2JTSK, packed): max %.3f m, mean %.3f m\n", largest[1],
                sum[1] / count);
}

// One timed conversion of all points of a case by one side. Both sides convert the same values in
// place in two arrays; filling the arrays and summing the results happen outside the timed region.
struct Case {
    const char* label;
    const std::vector<double>* xs;
    const std::vector<double>* ys;
    void (*ours)(double&, double&);
    int projDirection;
    bool projSwapped; // PROJ takes (lon, lat) in radians for the inverse
};

std::vector<Case> cases() {
    const Data& d = data();
    return {{"S-JTSK -> WGS-84 scattered", &d.e, &d.n, JTSK2RAD, 1, false},
            {"WGS-84 -> S-JTSK scattered", &d.packedLat, &d.packedLon, RAD2JTSK, -1, true},
            {"S-JTSK -> WGS-84 polyline", &d.lineE, &d.lineN, JTSK2RAD, 1, false}};
}

volatile double sink = 0;

double timeOne(const Case& c, bool ours) {
    const Data& d = data();
    std::vector<double> x(pointCount), y(pointCount);
    if (ours || !c.projSwapped) {
        x = *c.xs;
        y = *c.ys;
    } else {
        for (size_t k = 0; k < pointCount; ++k) {
            x[k] = d.lon[k] * degree;
            y[k] = d.lat[k] * degree;
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (ours) {
        for (size_t k = 0; k < pointCount; ++k)
            c.ours(x[k], y[k]);
    } else {
        d.proj.trans(c.projDirection, x, y);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    double sum = 0;
    for (size_t k = 0; k < pointCount; k += 997)
        sum += x[k] + y[k];
    sink = sink + sum;
    return ms;
}

void printLine(const char* what, const char* label, size_t pairs, const std::vector<double>& ours,
               const std::vector<double>& proj) {
    const bench::Spread o = bench::spread(ours), p = bench::spread(proj);
    std::printf("%s %-26s %zu pairs: ours %7.1f ms (%.1f-%.1f)  PROJ %7.1f ms (%.1f-%.1f)  ratio %.2f\n",
                what, label, pairs, o.median, o.min, o.max, p.median, p.min, p.max,
                p.median > 0 ? o.median / p.median : 0.0);
}

// One cold measurement in a fresh process of this program.
double coldRun(const char* self, size_t caseIndex, bool ours) {
    const std::string command =
        std::string("'") + self + "' --one " + std::to_string(caseIndex) + (ours ? " ours" : " proj");
    FILE* pipe = ::popen(command.c_str(), "r");
    double ms = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &ms) != 1)
        ms = -1;
    if (pipe != nullptr)
        ::pclose(pipe);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    const char* dumpPath = nullptr;
    bool accuracyOnly = false;
    int pairs = 5;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--dump") == 0 && k + 1 < argc)
            dumpPath = argv[++k];
        else if (std::strcmp(argv[k], "--accuracy-only") == 0)
            accuracyOnly = true;
        else if (std::strcmp(argv[k], "--pairs") == 0 && k + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++k]));
    }
    vgiConversionModuleStart();
    prepare();
    const std::vector<Case> all = cases();
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        const size_t index = std::strtoul(argv[2], nullptr, 10);
        if (index >= all.size() || !data().hasProj)
            return 1;
        std::printf("%.4f\n", timeOne(all[index], std::strcmp(argv[3], "ours") == 0));
        return 0;
    }
    printAccuracy(dumpPath);
    if (accuracyOnly)
        return 0;
    if (!data().hasProj) {
        std::printf("PROJ (libproj.so.25) not found: no speed comparison\n");
        return 0;
    }
    std::printf("speed, %zu points, alternated pairs (median, min-max; ratio ours/PROJ time):\n", pointCount);
    for (size_t c = 0; c < all.size(); ++c) {
        const auto [ours, proj] =
            bench::alternatedPairs<double>(pairs, [&](bool side) { return coldRun(argv[0], c, side); });
        printLine("cold", all[c].label, size_t(pairs), ours, proj);
    }
    for (const Case& c : all) {
        timeOne(c, true); // one discarded pair
        timeOne(c, false);
        const auto [ours, proj] =
            bench::alternatedPairs<double>(pairs, [&](bool side) { return timeOne(c, side); });
        printLine("warm", c.label, size_t(pairs), ours, proj);
    }
    return 0;
}
