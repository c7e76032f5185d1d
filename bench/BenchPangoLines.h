// The reference side of the pagination pairs: Pango laying out each
// paragraph at a width (72 dpi, wrapping at words and then characters) and
// counting its lines, the timed loop of the state. Reports "lines". The
// pages those lines fill, for the pairs that check their page counts.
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

// A layout of a family at a size and width (72 dpi, wrapping at words and
// then characters), the first line of each paragraph indented by indent.
class CBenchPangoLayout {
public:
    CBenchPangoLayout(const char* family, double size, double width, double indent = 0)
        : m_map(pango_ft2_font_map_new())
    {
        pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(m_map), 72, 72);
        m_context = pango_font_map_create_context(m_map);
        m_desc = pango_font_description_from_string(family);
        pango_font_description_set_absolute_size(m_desc, size * PANGO_SCALE);
        m_layout = pango_layout_new(m_context);
        pango_layout_set_font_description(m_layout, m_desc);
        pango_layout_set_width(m_layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_indent(m_layout, static_cast<int>(indent * PANGO_SCALE));
    }
    ~CBenchPangoLayout()
    {
        g_object_unref(m_layout);
        pango_font_description_free(m_desc);
        g_object_unref(m_context);
        g_object_unref(m_map);
    }
    CBenchPangoLayout(const CBenchPangoLayout&) = delete;
    CBenchPangoLayout& operator=(const CBenchPangoLayout&) = delete;

    long Lines(const std::vector<std::string>& paragraphs)
    {
        long lines = 0;
        for (const std::string& para : paragraphs) {
            pango_layout_set_text(m_layout, para.c_str(), static_cast<int>(para.size()));
            lines += pango_layout_get_line_count(m_layout);
        }
        return lines;
    }
    // The height of one line of the font, in points.
    double LineHeight()
    {
        pango_layout_set_text(m_layout, "Hg", 2);
        int width = 0, height = 0;
        pango_layout_get_size(m_layout, &width, &height);
        return static_cast<double>(height) / PANGO_SCALE;
    }

private:
    PangoFontMap* m_map;
    PangoContext* m_context = nullptr;
    PangoFontDescription* m_desc = nullptr;
    PangoLayout* m_layout = nullptr;
};

inline void BenchPangoLines(benchmark::State& state, const std::vector<std::string>& paragraphs, const char* family,
                            double size, double width, double indent = 0)
{
    CBenchPangoLayout layout(family, size, width, indent);
    long lines = 0;
    for (auto _ : state) {
        lines = layout.Lines(paragraphs);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// The pages the paragraphs fill at a page height: lines run on from page to
// page, as a text book's do.
inline long BenchPangoPages(const std::vector<std::string>& paragraphs, const char* family, double size, double width,
                            double height, double indent = 0)
{
    CBenchPangoLayout layout(family, size, width, indent);
    const long perPage = static_cast<long>(height / layout.LineHeight());
    const long lines = layout.Lines(paragraphs);
    return perPage > 0 ? (lines + perPage - 1) / perPage : -1;
}
#endif
