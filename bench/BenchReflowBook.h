// The reflow story of bench/BenchReflowStory.h as a VELM document's reflow
// items over the two Debian fonts, and as the attributed paragraphs the
// Pango references lay out: what the reflow layout pairs share.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pango/pango.h>

#include "Engine/Base/Charset.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "bench/BenchReflowStory.h"
#include "tools/gen/books/VelmBook.h"

namespace benchreflow {

constexpr double kWidth = 600;
constexpr double kHeight = 800;
// A document unit that is one device unit at 72 dpi and scale 1.
constexpr double kPointUnit = 25.4 / 72.0;

inline std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

// The story as reflow items with their six piece styles, in a document
// whose font cache knows the two Debian fonts (also as the defaults).
struct ReflowBook {
    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    std::vector<std::unique_ptr<CXEKPieceStyle>> styles;
    std::vector<CXEKHtmlItem*> items;
    int length = 0;
    bool ok = false;

    ReflowBook()
    {
        for (const wchar_t* name : {L"DejaVu Sans", L"Arial"})
            registry.RegisterFontFile(name, Wide(kBenchLatinFontPath).c_str());
        for (const wchar_t* name : {L"WenQuanYi Zen Hei", L"SimSun"})
            registry.RegisterFontFile(name, Wide(kBenchCjkFontPath).c_str());
        context.SetFontHost(XEKFontCacheHost());
        if (context.CreateFontManager() != 0)
            return;
        context.GetFontCache()->SetRegistry(&registry);
        context.SetUnit(kPointUnit);
        for (int i = 0; i < 6; ++i) {
            const BenchReflowStyle& s = BenchReflowStyles()[i];
            auto style = std::make_unique<CXEKPieceStyle>();
            XEKPieceStyleFont font;
            font.name = s.font;
            font.size = s.size;
            font.style = s.italic ? 1 : 0;
            font.weight = s.bold ? 1 : 0;
            style->AddFont(font);
            styles.push_back(std::move(style));
        }
        for (const BenchReflowItem& b : BenchReflowStory()) {
            CXEKHtmlItem* item = nullptr;
            if (b.kind == BenchReflowItem::Break) {
                item = new CXEKHtmlBreak(0);
            } else if (b.kind == BenchReflowItem::Image) {
                auto* image = new CXEKHtmlImage(1, static_cast<const CXEKPageObject*>(nullptr));
                image->box[2] = b.width;
                image->box[3] = b.height;
                item = image;
            } else {
                item = new CXEKHtmlText(b.text.c_str(), 0, 0);
                item->style = styles[static_cast<size_t>(b.style)].get();
            }
            length += item->GetLength();
            items.push_back(item);
        }
        int style = 0, key = 0;
        CXEKFontCache* cache = context.GetFontCache();
        ok = cache->FindFaceByName(L"WenQuanYi Zen Hei", &style, &key) == 0 && !cache->IsFallbackKey(key) &&
             cache->FindFaceByName(L"DejaVu Sans", &style, &key) == 0 && !cache->IsFallbackKey(key);
    }
    ~ReflowBook()
    {
        for (CXEKHtmlItem* item : items)
            delete item;
    }
};

// A paragraph as UTF-8 text with the byte range and style of each run, or an
// image on a line of its own.
struct PangoBlock {
    std::string text;
    std::vector<std::pair<std::pair<unsigned, unsigned>, const BenchReflowStyle*>> runs;
    double imageHeight = -1;
};

inline std::vector<PangoBlock> Blocks()
{
    std::vector<PangoBlock> out(1);
    for (const BenchReflowItem& item : BenchReflowStory()) {
        if (item.kind == BenchReflowItem::Break) {
            out.emplace_back();
            continue;
        }
        if (item.kind == BenchReflowItem::Image) {
            // Shrunk to the page as ours shrinks it, keeping proportions.
            double scale = std::min({1.0, kWidth / item.width, kHeight / item.height});
            PangoBlock image;
            image.imageHeight = item.height * scale;
            out.push_back(image);
            out.emplace_back();
            continue;
        }
        PangoBlock& para = out.back();
        const unsigned from = static_cast<unsigned>(para.text.size());
        char* utf8 = nullptr;
        if (WideToUTF8Alloc(&utf8, item.text.c_str(), static_cast<int>(item.text.size())) > 0)
            para.text += utf8;
        delete[] utf8;
        para.runs.push_back({{from, static_cast<unsigned>(para.text.size())}, &BenchReflowStyles()[item.style]});
    }
    return out;
}

// The block's text and run attributes into the layout: sizes in points, or
// in device units when absolute.
inline void SetBlockText(PangoLayout* layout, const PangoBlock& block, bool absoluteSize)
{
    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& [range, style] : block.runs) {
        const int size = static_cast<int>(style->size * PANGO_SCALE);
        PangoAttribute* attr[4] = {
            pango_attr_family_new(style->family),
            absoluteSize ? pango_attr_size_new_absolute(size) : pango_attr_size_new(size),
            pango_attr_weight_new(style->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL),
            pango_attr_style_new(style->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL),
        };
        for (PangoAttribute* a : attr) {
            a->start_index = range.first;
            a->end_index = range.second;
            pango_attr_list_insert(attrs, a);
        }
    }
    pango_layout_set_text(layout, block.text.c_str(), static_cast<int>(block.text.size()));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

} // namespace benchreflow
