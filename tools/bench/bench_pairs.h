#pragma once
// What the benchmarks share: measurements in alternated pairs and their median and range.
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace bench {

// Processor seconds of this process so far.
inline double processCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Processor seconds of this process's finished children so far (an outside tool's runs).
inline double childrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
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

// Runs `pairs` pairs of measure(true) (ours) and measure(false) (the outside side); which side goes
// first alternates from pair to pair. Returns our measurements and the outside ones.
template <typename T, typename Measure>
std::pair<std::vector<T>, std::vector<T>> alternatedPairs(int pairs, Measure measure) {
    std::pair<std::vector<T>, std::vector<T>> out;
    for (int i = 0; i < pairs; ++i) {
        const bool oursFirst = i % 2 == 0;
        for (bool ours : {oursFirst, !oursFirst})
            (ours ? out.first : out.second).push_back(measure(ours));
    }
    return out;
}

} // namespace bench
