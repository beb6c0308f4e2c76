// Speed and accuracy of the S-JTSK / WGS-84 entry points against PROJ's C API on the same points.
//
// The same 10^6 random points of the grid's working extent are converted by our entry points
// (JTSK2RAD, RAD2JTSK) and by proj_trans_generic with the "S-JTSK [JTSK03] to WGS 84" Helmert
// pipeline that the node table is built from; the run ends with both rates and their ratio.
// PROJ is loaded at run time (libproj.so.25, Debian's libproj25), so the build needs no PROJ headers.
//
//   transformation_bench [--accuracy-only] [--dump FILE] [benchmark options]
//
// --dump FILE writes, for the first 10,000 points, "E N lat lon projLat projLon X Y": the point, our
// JTSK2RAD result, PROJ's position and our RAD2JTSK of PROJ's position (absolute values), for an
// outside check with cs2cs (tools/bench/transformation-vs-proj).
#include "vgi/model/vgi_conversion.h"
#include "vgi/model/vgi_earth.h"
#include "vgi/model/vgi_transformacia_data.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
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

// Converts every point with one of our entry points, in place of a copy.
void runOurs(benchmark::State& state, const std::vector<double>& xs, const std::vector<double>& ys,
             void (*convert)(double&, double&)) {
    for (auto _ : state) {
        for (size_t k = 0; k < pointCount; ++k) {
            double x = xs[k], y = ys[k];
            convert(x, y);
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * pointCount);
}

// Converts the same points with PROJ in one proj_trans_generic call; the copy is not timed.
void runProj(benchmark::State& state, int direction, const std::vector<double>& xs,
             const std::vector<double>& ys, double scale = 1) {
    const Data& d = data();
    if (!d.hasProj) {
        state.SkipWithError("PROJ not found");
        return;
    }
    std::vector<double> x(pointCount), y(pointCount);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t k = 0; k < pointCount; ++k) {
            x[k] = xs[k] * scale;
            y[k] = ys[k] * scale;
        }
        state.ResumeTiming();
        d.proj.trans(direction, x, y);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * pointCount);
}

void BM_Ours_JTSK2WGS(benchmark::State& state) {
    runOurs(state, data().e, data().n, JTSK2RAD);
}
void BM_Proj_JTSK2WGS(benchmark::State& state) {
    runProj(state, 1, data().e, data().n);
}
void BM_Ours_WGS2JTSK(benchmark::State& state) {
    runOurs(state, data().packedLat, data().packedLon, RAD2JTSK);
}
void BM_Proj_WGS2JTSK(benchmark::State& state) {
    runProj(state, -1, data().lon, data().lat, degree);
}
// Consecutive points 1 m apart mostly stay in the kept triangle.
void BM_Ours_JTSK2WGS_Polyline(benchmark::State& state) {
    runOurs(state, data().lineE, data().lineN, JTSK2RAD);
}
void BM_Proj_JTSK2WGS_Polyline(benchmark::State& state) {
    runProj(state, 1, data().lineE, data().lineN);
}

BENCHMARK(BM_Ours_JTSK2WGS)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Proj_JTSK2WGS)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours_WGS2JTSK)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Proj_WGS2JTSK)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours_JTSK2WGS_Polyline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Proj_JTSK2WGS_Polyline)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each run's rate (points per second) for the closing ratios.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.real_accumulated_time > 0)
                rates[run.benchmark_name()] = double(run.iterations) * pointCount / run.real_accumulated_time;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* dumpPath = nullptr;
    bool accuracyOnly = false;
    std::vector<char*> rest;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--dump") == 0 && k + 1 < argc)
            dumpPath = argv[++k];
        else if (std::strcmp(argv[k], "--accuracy-only") == 0)
            accuracyOnly = true;
        else
            rest.push_back(argv[k]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    vgiConversionModuleStart();
    prepare();
    printAccuracy(dumpPath);
    if (accuracyOnly)
        return 0;

    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* ours, const char* proj, const char* label) {
        const auto o = reporter.rates.find(ours), p = reporter.rates.find(proj);
        if (o == reporter.rates.end() || p == reporter.rates.end())
            return;
        std::printf("%-26s ours %10.0f points/s, PROJ %10.0f points/s, ratio %.2f\n", label, o->second,
                    p->second, o->second / p->second);
    };
    ratio("BM_Ours_JTSK2WGS/iterations:3", "BM_Proj_JTSK2WGS/iterations:3", "S-JTSK -> WGS-84 scattered");
    ratio("BM_Ours_WGS2JTSK/iterations:3", "BM_Proj_WGS2JTSK/iterations:3", "WGS-84 -> S-JTSK scattered");
    ratio("BM_Ours_JTSK2WGS_Polyline/iterations:3", "BM_Proj_JTSK2WGS_Polyline/iterations:3",
          "S-JTSK -> WGS-84 polyline");
    benchmark::Shutdown();
    return 0;
}
