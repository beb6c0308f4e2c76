#pragma once
// What the benchmarks share: measurements in alternated pairs and their median and range.
#include <algorithm>
#include <utility>
#include <vector>

namespace bench {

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
