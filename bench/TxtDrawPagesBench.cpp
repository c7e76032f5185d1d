// TxtDrawPages: the first 20 pages of a 2 MiB book of English and Chinese
// paragraphs laid out and drawn at 600x800 and 16 px: ours through the
// reading kit's TXT engine as `orvia render` sets it up (block reads of the
// UTF-8 file, the VELM text renderer's processor and glyph painters, a
// drawing pass for each of the two fonts), the
// reference through Pango and Cairo, paragraph by paragraph at the same text
// width and fonts, each line shown with pango_cairo_show_layout_line until
// the next one would pass the page's foot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 800;
constexpr double kSize = 16;
constexpr int kPages = 20;
constexpr size_t kBookBytes = 2u << 20;
// The page margin of TXT pages: a twentieth of the shorter side.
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
    ScratchFolder folder;
    setenv("ORVIA_HOME", folder.Join("home").c_str(), 1);
    const std::string path = folder.WriteFile("book.txt", pf::ToUTF8(pf::FromWide(Book())));
    const std::string root = ORVIA_RESOURCE_DIR "/../";
    // The kit's engine stands on the VELM engine, started for the run.
    if (XEKInitialize(std::wstring(root.begin(), root.end()).c_str(), nullptr, nullptr) != 0) {
        state.SkipWithError("the VELM engine does not start");
        return;
    }
    struct Stop {
        ~Stop() { XEKTerminate(); }
    } stop;
    pf::CDeviceFacts device = pf::CurrentDevice();
    device.idiom = pf::EDeviceIdiom::kPhone;
    device.screenScale = 1;
    pf::SetCurrentDevice(device);
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setNMarginX(kMargin);
    settings->setNMarginY(kMargin);
    settings->setTextAlign(3);
    settings->setFirstLineIndent(0);
    settings->setNHyphenationLanguage(0);
    settings->setLineSpace(0);
    settings->setParaSpace(0);
    settings->setDefaultGBFontFileName(u"SimHei");
    CMKTXTEngine engine;
    if (engine.openBookfromPath(pf::FromUTF8(path)) != kMKOpened) {
        state.SkipWithError("the book does not open");
        return;
    }
    // The zoom of 16 pixels, not a hair below (the size's integer part picks
    // the face's pixel size).
    float zoom = static_cast<float>(kSize / CMKTXTEngine::kBaseFontSize);
    if (CMKTXTEngine::kBaseFontSize * zoom < kSize)
        zoom = std::nextafter(zoom, 2 * zoom);
    engine.setFlowScale(zoom);
    engine.updateBookSettings();
    engine.setAnsiFont(u"Arial");
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
    __EK_BITMAPBUFFER_DEV buffer{kWidth, kHeight, kBitmapFormatOpaque, kWidth * 4, 96,
                                 reinterpret_cast<unsigned char*>(pixels.data())};
    int32_t bytes = 0;
    for (auto _ : state) {
        auto at = std::make_shared<CMKTXTDocPageData>();
        at->setRcPage(pf::MakeRect(0, 0, kWidth, kHeight));
        for (int page = 0; page < kPages; ++page) {
            std::shared_ptr<CMKTXTDocPageData> laid = engine.getPageDownPageData(at.get());
            if (laid == nullptr || !engine.txtFlow()->renderPageWithDev(&buffer, laid->pageTextData().get())) {
                state.SkipWithError("a page does not lay out or draw");
                return;
            }
            std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
            at = laid;
        }
        bytes = at->currentOffset();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["bytes"] = double(bytes);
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
