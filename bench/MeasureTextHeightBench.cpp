// MeasureTextHeight: 10,000 text fields whose bound values are 200
// characters of mixed Chinese and English, each measured in the width of its
// input area: ours through the fields (the layout engine's simple block
// processor over the document's font manager); the reference through Pango,
// the same texts in the same font, size and width (pango_layout_get_size).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "bench/BenchReflowStory.h"
#include "support/velm/VelmFormFields.h"

#ifdef ORVIA_HAVE_PANGO
#include <pango/pangoft2.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kFields = 10000;
constexpr int kValueLength = 200;
constexpr const wchar_t* kFont = L"WenQuanYi Zen Hei";
constexpr const char* kPangoFont = "WenQuanYi Zen Hei";
constexpr double kPoints = 10.0;

// Widens byte by byte, which is right only for ASCII text such as the font path.
std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

// Runs of ideographs and English words, drawn by a fixed generator so both
// sides see the same texts.
const std::vector<std::wstring>& Values()
{
    static const std::vector<std::wstring> values = [] {
        const std::wstring ideographs = L"表单控件的文字在输入框宽度里排成几行高由数决定页面书籍阅读内容标题作者日期";
        const wchar_t* words[] = {L"form", L"field", L"value", L"reader", L"page", L"layout", L"width", L"text"};
        std::vector<std::wstring> out;
        out.reserve(kFields);
        uint32_t seed = 12345;
        auto next = [&seed] {
            // The unsigned product wraps at 32 bits, which the generator depends on. The upper
            // half is returned because the low bits of such a generator repeat quickly: the lowest
            // simply alternates, and next() % 2 would follow it.
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (int i = 0; i < kFields; ++i) {
            std::wstring value;
            while (value.size() < kValueLength) {
                if (next() % 2 == 0) {
                    // Runs are 2 to 9 ideographs long, while words carry a space on both sides, so
                    // the text offers both kinds of line break.
                    const uint32_t run = 2 + next() % 8;
                    for (uint32_t k = 0; k < run; ++k)
                        value += ideographs[next() % ideographs.size()];
                } else {
                    value += L' ';
                    value += words[next() % 8];
                    value += L' ';
                }
            }
            // The last piece may overshoot. At 199 characters, adding a spaced "reader" makes 207,
            // and the cut back to exactly 200 can fall inside a word.
            value.resize(kValueLength);
            out.push_back(std::move(value));
        }
        return out;
    }();
    return values;
}

// The width of a field's input area in document units.
double FieldWidth(int index) { return 400.0 + 50.0 * (index % 5); }

void MeasureTextHeightOurs(benchmark::State& state)
{
    // Declared before the context that is given its address, so it is destroyed after the context.
    CFontRegistry registry;
    registry.RegisterFontFile(kFont, Wide(kBenchCjkFontPath).c_str());
    CXEKDocContext context(L"/tmp/");
    context.SetFontHost(XEKFontCacheHost());
    if (context.CreateFontManager() != 0) {
        state.SkipWithError("the font manager cannot start");
        return;
    }
    // Comes after CreateFontManager has succeeded, so that the fields' font name is looked up in
    // the registry filled above.
    context.GetFontCache()->SetRegistry(&registry);
    VelmFormFields forms;
    context.formFields = &forms;
    const std::vector<std::wstring>& values = Values();
    std::vector<std::unique_ptr<CXEKTextField>> fields;
    for (int i = 0; i < kFields; ++i) {
        const std::wstring name = L"f:" + std::to_wstring(i);
        // The value is stored under the same name the field is bound to; that name is how the
        // field reaches its text.
        forms.values[name] = values[static_cast<size_t>(i)];
        auto field = std::make_unique<CXEKTextField>();
        field->SetContext(&context);
        field->binding = name.c_str();
        field->width = FieldWidth(i);
        field->height = 200;
        field->uiBoundary = CDoubleRect{0, 0, FieldWidth(i), 200};
        field->textStyle = new CXEKControlTextStyle();
        field->textStyle->font = kFont;
        field->textStyle->size = static_cast<float>(kPoints);
        fields.push_back(std::move(field));
    }
    double total = 0;
    for (auto _ : state) {
        // Starts again on each pass, so the height counter reports the sum of one pass and can be
        // compared with the reference's.
        total = 0;
        for (const auto& field : fields) {
            double height = 0;
            if (field->MeasureTextHeight(0, &height) != 0) {
                state.SkipWithError("a field could not be measured");
                return;
            }
            total += height;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["height"] = total;
    // Detaches the fields while the context still exists.
    for (const auto& field : fields)
        field->SetContext(nullptr);
}
BENCHMARK(MeasureTextHeightOurs)->Name("MeasureTextHeight/ours")->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef ORVIA_HAVE_PANGO
// Writes one to three bytes per character, which covers code points below 0x10000, enough for the
// texts made by Values. U+8868 becomes E8 A1 A8.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

void MeasureTextHeightRef(benchmark::State& state)
{
    // Converted ahead of the loop so that the encoding is not part of the measured time.
    std::vector<std::string> texts;
    for (const std::wstring& value : Values())
        texts.push_back(Utf8(value));
    // The same document units as ours: 10 points in units, at 72 dpi so a
    // unit is a Pango pixel.
    CXEKDocContext units(L"/tmp/");
    const double size = units.PointsToUnits(kPoints);
    PangoFontMap* map = pango_ft2_font_map_new();
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string(kPangoFont);
    // An absolute size is in device units, not points, and Pango expects it multiplied by
    // PANGO_SCALE.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // Lines break between words where possible and inside a word only when it does not fit on a
    // line by itself.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    double total = 0;
    for (auto _ : state) {
        total = 0;
        for (int i = 0; i < kFields; ++i) {
            const std::string& text = texts[static_cast<size_t>(i)];
            // Two units come off the width here and two are added to the height below. A field of
            // 400 is laid out at 398, which is 407552 in Pango's 1/1024 units.
            pango_layout_set_width(layout, static_cast<int>((FieldWidth(i) - 2.0) * PANGO_SCALE));
            pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
            int width = 0;
            int height = 0;
            // The setters only mark the one reused layout as changed; asking for its size is what
            // makes Pango shape and break the text, so this call carries most of the work.
            pango_layout_get_size(layout, &width, &height);
            total += static_cast<double>(height) / PANGO_SCALE + 2.0;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["height"] = total;
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(MeasureTextHeightRef)->Name("MeasureTextHeight/ref")->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
