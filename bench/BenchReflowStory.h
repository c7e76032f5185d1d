// The reflow story of the layout benchmarks: 20,000 reflow items, about
// 1 MiB of English and Chinese text (as UTF-8) in six piece styles on DejaVu
// Sans and WenQuanYi Zen Hei, with line breaks ending paragraphs and an image
// now and then on a line of its own. Seeded, so every run lays out the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchCjkText.h"

// Provides one fixed sequence of text runs, breaks and images, with the fonts and styles it is set
// in. An item names its style by index into the style table, and that style's chinese flag decides
// whether its text is cut from BenchCjkText or drawn from an English word list. Both tables are
// built on first use and then shared read-only. All random draws come from one seeded sequence, so
// adding, removing or reordering a draw changes everything generated after it.
struct BenchReflowStyle {
    const wchar_t* font;
    const char* family; // the same font by its fontconfig family
    double size;        // points
    bool bold;
    bool italic;
    bool chinese;
};

// The index range 0 to 5 is also written out where the story picks a style (next() % 6) and in
// ReflowBook's loop, so a change in the number of styles must reach both. The table is static
// because PangoBlock runs keep pointers into it.
inline const BenchReflowStyle* BenchReflowStyles()
{
    static const BenchReflowStyle styles[6] = {
        {L"DejaVu Sans", "DejaVu Sans", 11, false, false, false},
        {L"DejaVu Sans", "DejaVu Sans", 14, true, false, false},
        {L"DejaVu Sans", "DejaVu Sans", 10, false, true, false},
        {L"WenQuanYi Zen Hei", "WenQuanYi Zen Hei", 12, false, false, true},
        {L"WenQuanYi Zen Hei", "WenQuanYi Zen Hei", 16, true, false, true},
        {L"WenQuanYi Zen Hei", "WenQuanYi Zen Hei", 10, false, false, true},
    };
    return styles;
}

constexpr const char* kBenchLatinFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBenchCjkFontPath = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct BenchReflowItem {
    enum Kind { Text, Break, Image };
    Kind kind = Text;
    std::wstring text;
    // Index into BenchReflowStyles(), set for Text items; the other kinds leave it at 0.
    int style = 0;
    double width = 0; // images, in device units
    double height = 0;
};

inline const std::vector<BenchReflowItem>& BenchReflowStory()
{
    static const std::vector<BenchReflowItem> story = [] {
        constexpr size_t kItems = 20000;
        static const wchar_t* words[] = {L"the",      L"letter",    L"arrived",  L"on",        L"a",       L"grey",
                                         L"morning",  L"and",       L"nobody",   L"in",        L"house",   L"knew",
                                         L"who",      L"had",       L"sent",     L"it",        L"from",    L"harbour",
                                         L"town",     L"beyond",    L"hills",    L"where",     L"nets",    L"while",
                                         L"gulls",    L"circled",   L"over",     L"boats",     L"stories", L"lanterns",
                                         L"orchard",  L"whispered", L"carefully", L"everybody", L"nothing", L"returned"};
        const size_t wordCount = sizeof words / sizeof words[0];
        const std::vector<int>& cjk = BenchCjkText();
        std::vector<BenchReflowItem> out;
        out.reserve(kItems);
        uint32_t seed = 55;
        auto next = [&seed] {
            // Unsigned arithmetic wraps modulo 2^32. The shift drops the low bits, which repeat
            // with short periods in such a sequence and would show in the small remainders taken
            // below.
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        size_t cjkAt = 0;
        while (out.size() < kItems) {
            BenchReflowItem item;
            // The break test comes first, so it wins where both match: item 399 is an image (399 %
            // 9 is 3), but item 3599 is a break (3599 % 9 is 8).
            if (out.size() % 9 == 8) {
                item.kind = BenchReflowItem::Break;
            } else if (out.size() % 400 == 399) {
                item.kind = BenchReflowItem::Image;
                // Widths run from 150 to 849, so some images exceed the 600-unit page of
                // BenchReflowBook.h and must be shrunk; heights stop at 579, below its 800.
                item.width = 150 + next() % 700;
                item.height = 80 + next() % 500;
            } else {
                item.style = static_cast<int>(next() % 6);
                if (BenchReflowStyles()[item.style].chinese) {
                    const size_t n = 16 + next() % 9;
                    // cjkAt runs on from item to item, so successive Chinese runs continue the
                    // source text and wrap at its end; the remainder needs that text to be
                    // non-empty.
                    for (size_t i = 0; i < n; ++i, ++cjkAt)
                        item.text += static_cast<wchar_t>(cjk[cjkAt % cjk.size()]);
                } else {
                    const size_t n = 7 + next() % 7;
                    for (size_t i = 0; i < n; ++i) {
                        item.text += words[next() % wordCount];
                        item.text += i + 1 == n ? L". " : L" ";
                    }
                }
            }
            out.push_back(std::move(item));
        }
        return out;
    }();
    return story;
}
