// The running Chinese text of the glyph benchmarks: 3,000 characters that
// repeat their frequent ones as running text does, ideographs drawn from the
// first 2,000 of the block with a skew toward the front (some 800 distinct),
// and punctuation every so often.
#pragma once

#include <cstdint>
#include <vector>

inline const std::vector<int>& BenchCjkText()
{
    static const std::vector<int> text = [] {
        constexpr size_t kLength = 3000;
        std::vector<int> t;
        uint32_t seed = 2024;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        while (t.size() < kLength) {
            if (t.size() % 17 == 16) {
                t.push_back(next() % 2 ? 0x3002 : 0xFF0C);
                continue;
            }
            const uint32_t a = next() % 2000;
            const uint32_t b = next() % 2000;
            t.push_back(static_cast<int>(0x4E00 + a * b / 2000));
        }
        return t;
    }();
    return text;
}
