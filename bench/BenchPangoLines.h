// The reference side of the pagination pairs: Pango laying out each
// paragraph at a width (72 dpi, wrapping at words and then characters) and
// counting its lines, the timed loop of the state. Reports "lines".
#pragma once

#ifdef ORVIA_HAVE_PANGO
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Text.h"

// A text's paragraphs (split at its line feeds) in UTF-8.
inline std::vector<std::string> BenchParagraphs(std::u16string_view text)
{
    std::vector<std::string> paragraphs;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(u'\n', at);
        end = end == std::u16string_view::npos ? text.size() : end;
        paragraphs.push_back(pf::ToUTF8(text.substr(at, end - at)));
        at = end + 1;
    }
    return paragraphs;
}

inline void BenchPangoLines(benchmark::State& state, const std::vector<std::string>& paragraphs, const char* family,
                            double size, double width)
{
    PangoFontMap* map = pango_ft2_font_map_new();
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* desc = pango_font_description_from_string(family);
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    long lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const std::string& para : paragraphs) {
            pango_layout_set_text(layout, para.c_str(), static_cast<int>(para.size()));
            lines += pango_layout_get_line_count(layout);
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
    g_object_unref(layout);
    pango_font_description_free(desc);
    g_object_unref(context);
    g_object_unref(map);
}
#endif
