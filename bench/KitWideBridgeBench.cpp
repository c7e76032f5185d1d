// KitWideBridge: 16 MiB of platform text (UTF-16; half its characters CJK,
// 1% beyond the basic plane, the rest ASCII words) made into a new
// zero-terminated 32-bit string through the kit's bridge and back into new
// platform text, against glibc iconv converting the same text UTF-16LE to
// UTF-32LE and back, each side making its two results anew every round.
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// 16 MiB at two bytes a unit: 8,388,608 UTF-16 units.
constexpr size_t kTextUnits = (16u << 20) / sizeof(char16_t);

// Built once, on the first call, from a generator with a fixed seed, so both benchmarks convert
// the same text. Each makes that call before its timed loop.
const std::u16string& PlatformText()
{
    static const std::u16string text = [] {
        std::u16string t;
        t.reserve(kTextUnits + 64);
        uint32_t seed = 4242;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        while (t.size() < kTextUnits) {
            const uint32_t pick = next() % 100;
            if (pick == 0) {
                // The last term takes off the 0x10000 that surrogates leave out. A draw of 0 gives
                // c = 0x10000, split into 0xD840 and 0xDC00, which is U+20000.
                const uint32_t c = 0x20000 + next() % 0xA6D6 - 0x10000;
                t.push_back(char16_t(0xD800 + (c >> 10)));
                t.push_back(char16_t(0xDC00 + (c & 0x3FF)));
            } else if (pick <= 50) {
                t.push_back(char16_t(0x4E00 + next() % (0x9FA5 - 0x4E00)));
            } else {
                t.push_back(next() % 7 == 0 ? u' ' : char16_t(u'a' + next() % 26));
            }
        }
        // Only a pair can overshoot, and by one unit, so dropping to kTextUnits - 1 removes both
        // its halves.
        if (t.size() > kTextUnits)
            t.resize(kTextUnits - 1); // a pair at the end is never cut
        return t;
    }();
    return text;
}

void KitWideBridgeOurs(benchmark::State& state)
{
    const std::u16string& text = PlatformText();
    for (auto _ : state) {
        wchar_t* wide = CMKDocEngine::allocWCharWithString(text);
        std::u16string back = CMKDocEngineBuilder::WCharArrayToNSString(wide);
        benchmark::DoNotOptimize(back.data());
        if (back.size() != text.size())
            state.SkipWithError("the bridge changed the text");
        // The wide string belongs to the caller and is freed each round. SkipWithError only marks
        // the run, so this is reached after a mismatch too.
        CMKDocEngine::deallocWChar(wide);
    }
    // Counts the UTF-16 input once a round, as the reference does, so the two rates compare.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}

// One whole conversion. iconv moves the pointers and counts it is given, so it works on local
// copies. A full output buffer is a failure as well, and then written keeps its old value.
bool Convert(iconv_t cd, const void* in, size_t inBytes, void* out, size_t outBytes, size_t* written)
{
    char* source = static_cast<char*>(const_cast<void*>(in));
    char* target = static_cast<char*>(out);
    size_t outLeft = outBytes;
    if (iconv(cd, &source, &inBytes, &target, &outLeft) == static_cast<size_t>(-1))
        return false;
    *written = outBytes - outLeft;
    return true;
}

void KitWideBridgeRef(benchmark::State& state)
{
    const std::u16string& text = PlatformText();
    // The names with an explicit byte order neither write nor expect a byte order mark, so the way
    // back can give exactly inBytes.
    iconv_t toWide = iconv_open("UTF-32LE", "UTF-16LE");
    iconv_t toText = iconv_open("UTF-16LE", "UTF-32LE");
    const size_t inBytes = text.size() * sizeof(char16_t);
    for (auto _ : state) {
        // A code point takes at least one UTF-16 unit, so text.size() elements are always enough;
        // the extra one holds the terminating zero.
        std::unique_ptr<char32_t[]> wide(new char32_t[text.size() + 1]);
        size_t wideBytes = 0;
        if (!Convert(toWide, text.data(), inBytes, wide.get(), text.size() * 4, &wideBytes))
            state.SkipWithError("iconv failed");
        wide[wideBytes / 4] = 0;
        std::unique_ptr<char16_t[]> back(new char16_t[text.size() + 1]);
        size_t backBytes = 0;
        // wideBytes leaves the terminator out, so it is not converted back.
        if (!Convert(toText, wide.get(), wideBytes, back.get(), inBytes, &backBytes) || backBytes != inBytes)
            state.SkipWithError("iconv changed the text");
        benchmark::DoNotOptimize(back.get());
        benchmark::ClobberMemory();
    }
    iconv_close(toWide);
    iconv_close(toText);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(inBytes));
}

} // namespace

BENCHMARK(KitWideBridgeOurs)->Name("KitWideBridge/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(KitWideBridgeRef)->Name("KitWideBridge/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
