// TxtDrawPages: the first 20 pages of a 2 MiB book of English and Chinese
// paragraphs laid out and drawn at 600x800 and 16 px: ours through the TXT
// renderer (the VELM text renderer's processor and glyph painters), the
// reference through Pango and Cairo, paragraph by paragraph at the same text
// width and fonts, each line shown with pango_cairo_show_layout_line until
// the next one would pass the page's foot.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "Engine/TXT/TxtRender.h"
#include "Engine/VELM/Binding/EngineStart.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 800;
constexpr double kSize = 16;
constexpr int kPages = 20;
constexpr size_t kBookBytes = 2u << 20;
// The TXT renderer's page margin: a twentieth of the shorter side.
constexpr int kMargin = kWidth / 20;

// Paragraphs that take turns: English prose of a few dozen words, then
// Chinese clauses opened by two ideographic spaces; a word of the other
// script now and then, as mixed books have.
const std::wstring& Book()
{
    static const std::wstring book = [] {
        static const wchar_t* words[] = {L"letters", L"winter", L"the",     L"quiet",   L"harbour", L"of",
                                         L"a",       L"town",   L"lantern", L"evening", L"reading", L"and",
                                         L"rain",    L"bridge", L"across",  L"stories", L"slowly",  L"morning"};
        static const wchar_t ideographs[] = L"天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜";
        const size_t wordCount = sizeof words / sizeof words[0];
        const size_t ideographCount = sizeof ideographs / sizeof ideographs[0] - 1;
        uint32_t seed = 777;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        std::wstring text;
        size_t bytes = 0;
        for (int paragraph = 0; bytes < kBookBytes; ++paragraph) {
            std::wstring para;
            if (paragraph % 2 == 0) {
                for (int w = 0, n = 30 + int(next() % 60); w < n; ++w) {
                    para += words[next() % wordCount];
                    para += w + 1 == n ? L"." : (next() % 8 == 0 ? L", " : L" ");
                }
                bytes += para.size();
            } else {
                para = L"\x3000\x3000";
                for (int c = 0, n = 3 + int(next() % 6); c < n; ++c) {
                    for (int i = 0, m = 6 + int(next() % 14); i < m; ++i)
                        para += ideographs[next() % ideographCount];
                    if (next() % 5 == 0)
                        para += L"reading";
                    para += c + 1 == n ? L"。" : L"，";
                }
                bytes += para.size() * 3;
            }
            text += para + L"\n";
            ++bytes;
        }
        return text;
    }();
    return book;
}

void TxtDrawPagesOurs(benchmark::State& state)
{
    TxtRenderOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.fontSize = kSize;
    const std::string root = ORVIA_RESOURCE_DIR "/../";
    // The renderer stands on the VELM engine, started for the run.
    if (XEKInitialize(std::wstring(root.begin(), root.end()).c_str(), nullptr, nullptr) != 0) {
        state.SkipWithError("the VELM engine does not start");
        return;
    }
    struct Stop {
        ~Stop() { XEKTerminate(); }
    } stop;
    CTxtRender render;
    std::string error;
    if (render.Open(options, &error) != 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    render.SetText(Book().c_str());
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    __EK_BITMAPBUFFER_DEV buffer{kWidth, kHeight, kBitmapFormatOpaque, kWidth * 4, 96,
                                 reinterpret_cast<unsigned char*>(pixels.data())};
    size_t characters = 0;
    for (auto _ : state) {
        size_t start = 0;
        for (int page = 0; page < kPages; ++page) {
            TxtPage laid;
            if (render.LayoutPage(start, laid, &error) != 0 || render.DrawPage(laid, buffer, &error) != 0) {
                state.SkipWithError(error.c_str());
                return;
            }
            std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
            start += laid.count;
        }
        characters = start;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["characters"] = double(characters);
}

std::string Utf8(const std::wstring& text, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i) {
        const uint32_t u = uint32_t(text[i]);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

void TxtDrawPagesRef(benchmark::State& state)
{
    const std::wstring& book = Book();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string("Liberation Sans, WenQuanYi Zen Hei");
    pango_font_description_set_absolute_size(desc, kSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_width(layout, (kWidth - 2 * kMargin) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_justify(layout, TRUE);
    pango_layout_set_indent(layout, int(2 * kSize * PANGO_SCALE));
    long lines = 0;
    for (auto _ : state) {
        lines = 0;
        size_t paragraph = 0;
        int skipLines = 0; // lines of the paragraph shown on earlier pages
        for (int page = 0; page < kPages && paragraph < book.size(); ++page) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            double y = kMargin;
            bool full = false;
            while (!full && paragraph < book.size()) {
                size_t end = book.find(L'\n', paragraph);
                if (end == std::wstring::npos)
                    end = book.size();
                const std::string text = Utf8(book, paragraph, end);
                pango_layout_set_text(layout, text.c_str(), int(text.size()));
                const int count = pango_layout_get_line_count(layout);
                for (int i = skipLines; i < count; ++i) {
                    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
                    PangoRectangle logical;
                    pango_layout_line_get_pixel_extents(line, nullptr, &logical);
                    if (y + logical.height > kHeight - kMargin) {
                        skipLines = i;
                        full = true;
                        break;
                    }
                    cairo_move_to(cr, kMargin, y - logical.y);
                    pango_cairo_show_layout_line(cr, line);
                    y += logical.height;
                    ++lines;
                }
                if (!full) {
                    skipLines = 0;
                    paragraph = end + 1;
                }
            }
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.counters["lines"] = double(lines);
    pango_font_description_free(desc);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(TxtDrawPagesOurs)->Name("TxtDrawPages/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TxtDrawPagesRef)->Name("TxtDrawPages/ref")->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
