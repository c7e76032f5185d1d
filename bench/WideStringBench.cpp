// WideFromUTF8: a 16 MiB UTF-8 text, half of its bytes CJK, made into a
// CWideString, against glibc iconv converting the same bytes into a wide
// buffer that is allocated once.
#include "Engine/Base/WideString.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kTextBytes = 16u << 20;

// Runs of ASCII words and runs of CJK ideographs (3 bytes each in UTF-8), in
// equal byte shares, with a line break now and then.
const std::string& MixedText()
{
    static const std::string text = [] {
        std::string t;
        t.reserve(kTextBytes + 64);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        size_t asciiBytes = 0;
        size_t cjkBytes = 0;
        while (t.size() < kTextBytes) {
            if (asciiBytes <= cjkBytes) {
                size_t words = 3 + next() % 6;
                for (size_t w = 0; w < words; ++w) {
                    size_t len = 2 + next() % 7;
                    for (size_t i = 0; i < len; ++i)
                        t.push_back(static_cast<char>('a' + next() % 26));
                    t.push_back(next() % 9 == 0 ? '\n' : ' ');
                    asciiBytes += len + 1;
                }
            } else {
                size_t chars = 4 + next() % 20;
                for (size_t i = 0; i < chars; ++i) {
                    uint32_t cp = 0x4E00 + next() % (0x9FA5 - 0x4E00);
                    t.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                    t.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                    t.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                }
                cjkBytes += chars * 3;
            }
        }
        // Cut back to whole characters at the size limit.
        while (t.size() > kTextBytes || (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80 ||
               static_cast<unsigned char>(t.back()) >= 0xC0)
            t.pop_back();
        return t;
    }();
    return text;
}

void WideFromUTF8Ours(benchmark::State& state)
{
    const std::string& text = MixedText();
    for (auto _ : state) {
        CWideString s;
        s.SetUTF8(text.c_str());
        benchmark::DoNotOptimize(s.GetString());
        if (s.IsEmpty())
            state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void WideFromUTF8Ref(benchmark::State& state)
{
    const std::string& text = MixedText();
    iconv_t cd = iconv_open("WCHAR_T", "UTF-8");
    std::vector<wchar_t> out(text.size() + 1);
    for (auto _ : state) {
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* o = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * sizeof(wchar_t);
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1))
            state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(WideFromUTF8Ours)->Name("WideFromUTF8/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WideFromUTF8Ref)->Name("WideFromUTF8/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
