#pragma once
// Measurements on rendered audio for the audio tests.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace strat::testing {

// Frequency of a periodic signal from its sign changes (two per period) over samples
// [begin, end) taken every `stride` values (2 for one channel of interleaved stereo).
inline double ZeroCrossingHz(const std::vector<float>& x, size_t begin, size_t end, int rate,
                             size_t stride = 1) {
    int crossings = 0;
    float last = 0;
    for (size_t i = begin; i < end; ++i) {
        const float v = x[i * stride];
        if (v == 0) continue;
        if (last != 0 && (v > 0) != (last > 0)) ++crossings;
        last = v;
    }
    return crossings / 2.0 / (double(end - begin) / rate);
}

// Largest magnitude in [begin, end).
inline float PeakIn(const std::vector<float>& x, size_t begin, size_t end, size_t stride = 1) {
    float p = 0;
    for (size_t i = begin; i < end; ++i) p = std::max(p, std::abs(x[i * stride]));
    return p;
}

} // namespace strat::testing
