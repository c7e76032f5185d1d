// StyledPaginate: a 1 MiB chapter of styled runs (three fonts, the size
// changing every sentence) laid out into 600x800 areas: ours through the
// stream block processor, area after area from where the last one stopped,
// as a text flow paginates; the reference through Pango, paragraph by
// paragraph as attributed runs at the same width.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Layout/LayoutEngine.h"

#ifdef ORVIA_HAVE_PANGO
#include <pango/pangoft2.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

// Breaks one generated chapter of mixed fonts and sizes into fixed areas with two layout engines
// and reports the time and the number of areas. TheChapter builds the text and its list of runs
// once, and both sides read that list. On the ours side FlowSource hands the runs to the processor
// through a callback and is restarted at the offset where the previous area ended. The reference
// turns the runs into UTF-8 paragraphs, lets Pango break them into lines and stacks the line
// heights itself.
constexpr double kWidth = 600;
constexpr double kHeight = 800;
// Compared with a count of characters, not of wchar_t storage. The generated text is all ASCII, so
// the count equals its UTF-8 size.
constexpr size_t kTargetBytes = 1u << 20;

const wchar_t* const kFontFiles[3] = {
    L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    L"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    L"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
};
// Parallel to kFontFiles: a run's font index picks the file on one side and the family on the
// other, so both lists must keep the same order.
const char* const kFamilies[3] = {"DejaVu Sans", "DejaVu Serif", "Liberation Serif"};
// Four sizes against three fonts: the pairs repeat only after 12 sentences, and each combination
// occurs.
const double kSizes[4] = {14, 16, 18, 15};

// One sentence in one font and size, or a paragraph break.
struct StyledRun {
    // Offset in characters into Chapter::text, not in bytes.
    size_t start = 0;
    size_t length = 0;
    // Index into kFontFiles and kFamilies; it and size keep their defaults in a paragraph break,
    // where they are not read.
    int font = 0;
    double size = 0;
    bool paragraphBreak = false;
};

struct Chapter {
    std::wstring text; // paragraph breaks are line feeds of their own
    // In text order and without gaps: each run starts where the one before it ends, and the first
    // starts at 0. FlowSource::Restart relies on this.
    std::vector<StyledRun> runs;
};

// Advances the caller's state, wrapping at 32 bits, and returns its upper 24 bits, since the low
// ones repeat soonest. From 2024 the first state is 87935527 and the result 343498.
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

const Chapter& TheChapter()
{
    static const Chapter chapter = [] {
        static const wchar_t* words[] = {L"the",        L"letter",       L"arrived",    L"on",         L"a",
                                         L"grey",       L"morning",      L"and",        L"nobody",     L"in",
                                         L"house",      L"knew",         L"who",        L"had",        L"sent",
                                         L"it",         L"from",         L"harbour",    L"town",       L"beyond",
                                         L"hills",      L"where",        L"fishermen",  L"mended",     L"nets",
                                         L"while",      L"gulls",        L"circled",    L"over",       L"boats",
                                         L"her",        L"grandmother",  L"remembered", L"stories",    L"about",
                                         L"travellers", L"that",         L"never",      L"returned",   L"wonderful",
                                         L"lanterns",   L"orchard",      L"whispered",  L"carefully",  L"afterwards",
                                         L"everybody",  L"particularly", L"neighbours", L"understood", L"nothing"};
        const size_t count = sizeof words / sizeof words[0];
        Chapter c;
        uint32_t state = 2024;
        int sentence = 0;
        // Tested between paragraphs only, so the text runs somewhat past the target and ends with
        // a complete paragraph and its line feed.
        while (c.text.size() < kTargetBytes) {
            // Gives 2 to 7 sentences. The first draw, 343498, leaves 4 modulo 6, so the chapter
            // opens with a paragraph of 6. An added or removed draw shifts the later ones and so
            // changes the rest of the chapter.
            const int sentences = 2 + static_cast<int>(Next(state) % 6);
            // The sentence counter carries on across paragraphs, so the rotation of fonts and
            // sizes does not start over at each one.
            for (int s = 0; s < sentences; ++s, ++sentence) {
                StyledRun run;
                run.start = c.text.size();
                run.font = sentence % 3;
                run.size = kSizes[sentence % 4];
                const int n = 5 + static_cast<int>(Next(state) % 16);
                for (int w = 0; w < n; ++w) {
                    std::wstring word = words[Next(state) % count];
                    if (w == 0) {
                        // In ASCII a capital is 32 below its small letter, so t (116) becomes T
                        // (84). This needs each entry of the word list to start with a small
                        // letter.
                        word[0] = static_cast<wchar_t>(word[0] - 32);
                    }
                    c.text += word;
                    // The last word takes a full stop without a draw; after the others one draw in
                    // seven gives a comma. The space behind the full stop belongs to the
                    // sentence's run.
                    c.text += w + 1 == n ? L". " : (Next(state) % 7 == 0 ? L", " : L" ");
                }
                run.length = c.text.size() - run.start;
                c.runs.push_back(run);
            }
            StyledRun feed;
            feed.start = c.text.size();
            feed.length = 1;
            feed.paragraphBreak = true;
            c.text += L'\n';
            c.runs.push_back(feed);
        }
        return c;
    }();
    return chapter;
}

// The item source of a text flow: one item per run, restartable at a text
// offset.
class FlowSource {
public:
    explicit FlowSource(const Chapter& chapter) : m_chapter(chapter) {}

    // Finds the first run that starts after offset and steps back one to the run holding it. With
    // runs at 0, 80 and 150, offset 100 finds index 2, so m_next becomes 1 and m_resume 20. The
    // first run starts at 0, so the step back cannot go below the first index. The offset must lie
    // inside the text.
    void Restart(size_t offset)
    {
        const auto& runs = m_chapter.runs;
        auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                                   [](size_t value, const StyledRun& run) { return value < run.start; });
        m_next = static_cast<size_t>(it - runs.begin()) - 1;
        m_resume = offset - runs[m_next].start;
    }

    static int Callback(void* userData, StreamLayoutItem* item)
    {
        auto* self = static_cast<FlowSource*>(userData);
        if (self->m_next >= self->m_chapter.runs.size()) {
            return 0;
        }
        const StyledRun& run = self->m_chapter.runs[self->m_next++];
        const size_t resume = self->m_resume;
        // Only the first item after a restart begins partway into its run; cleared here, the
        // following runs start at their beginning.
        self->m_resume = 0;
        // Counted from the start of the chapter, not of the area.
        item->nTextPosition = static_cast<int>(run.start + resume);
        if (run.paragraphBreak) {
            item->nKind = kItemLineBreak;
            return 1;
        }
        item->nKind = kItemText;
        // Points into the chapter's own text without a copy, so the chapter must outlive the
        // layout; here it is a static.
        item->pText = self->m_chapter.text.c_str() + run.start + resume;
        item->nTextLength = static_cast<int>(run.length - resume);
        item->nFontRefKind = kFontByFile;
        item->pFont = kFontFiles[run.font];
        item->dFontSize = run.size;
        item->dFirstLineIndent = 1;
        item->dParaSpacing = 0.3;
        return 1;
    }

private:
    const Chapter& m_chapter;
    size_t m_next = 0;
    size_t m_resume = 0;
};

void StyledPaginateOurs(benchmark::State& state)
{
    InitLayoutEngine(L"" ORVIA_SOURCE_DIR);
    const Chapter& chapter = TheChapter();
    // The processor receives this object's address as user data, so it has to live until the
    // processor is destroyed below.
    FlowSource source(chapter);
    const __MP_BOX rect{0, 0, kWidth, kHeight};
    IStreamBlockProcessor* p =
        CreateStreamBlockProcessor(&rect, kLayoutUnitPixel, 0, &source, &FlowSource::Callback, nullptr);
    p->SetHyphenationLanguage(0);
    p->SetLayoutOptions(13);
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        size_t offset = 0;
        while (offset < chapter.text.size()) {
            source.Restart(offset);
            // True when the area begins a paragraph, false when it continues one cut by the end of
            // the previous area. At offset 0 there is no character before to look at, so that case
            // is tested first.
            const bool fresh = offset == 0 || chapter.text[offset - 1] == L'\n';
            const int result = p->LayoutStreamEx(&fresh, false);
            const int consumed = p->GetLayoutEnumerator()->GetCharCount();
            // An area that takes no characters would leave offset unchanged and the loop would
            // never end, so it counts as a failure even with an accepted result.
            if ((result != 1 && result != 2) || consumed <= 0) {
                state.SkipWithError("layout stopped");
                break;
            }
            offset += static_cast<size_t>(consumed);
            ++pages;
        }
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    DestroyStreamBlockProcessor(p);
    UninitLayoutEngine();
}
// Two passes are fixed on both sides, so the library does not choose an iteration count by running
// time.
BENCHMARK(StyledPaginateOurs)->Name("StyledPaginate/ours")->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef ORVIA_HAVE_PANGO
// Handles values up to 0xFFFF in one to three bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82
// AC. The chapter's ASCII text takes the first branch.
void AppendUtf8(std::string& out, wchar_t c)
{
    const uint32_t u = static_cast<uint32_t>(c);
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

// A paragraph as UTF-8 text with the byte range, font and size of each run.
struct PangoParagraph {
    std::string text;
    // Byte ranges with the end excluded, as Pango's attributes want them. The pointers refer to
    // the chapter's own runs, which must stay in place.
    std::vector<std::pair<std::pair<unsigned, unsigned>, const StyledRun*>> runs;
};

std::vector<PangoParagraph> Paragraphs(const Chapter& chapter)
{
    // Starts with one open paragraph, and each break opens another. The chapter ends with a break,
    // so the last one stays empty and is dropped below; otherwise it would add a blank line to the
    // layout.
    std::vector<PangoParagraph> out(1);
    for (const StyledRun& run : chapter.runs) {
        if (run.paragraphBreak) {
            out.emplace_back();
            continue;
        }
        PangoParagraph& para = out.back();
        const unsigned from = static_cast<unsigned>(para.text.size());
        for (size_t i = 0; i < run.length; ++i) {
            AppendUtf8(para.text, chapter.text[run.start + i]);
        }
        para.runs.push_back({{from, static_cast<unsigned>(para.text.size())}, &run});
    }
    if (out.back().text.empty()) {
        out.pop_back();
    }
    return out;
}

void StyledPaginateRef(benchmark::State& state)
{
    const std::vector<PangoParagraph> paragraphs = Paragraphs(TheChapter());
    PangoFontMap* map = pango_ft2_font_map_new();
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    // Pango measures in units of 1/PANGO_SCALE, with PANGO_SCALE at 1024, so 600 pixels are 614400
    // units.
    pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int pages = 0;
    for (auto _ : state) {
        // Starts at 1 because the first area is already open and only a change of area adds to the
        // count. y runs on across paragraphs and goes back to 0 with each new area.
        pages = 1;
        int y = 0;
        for (const PangoParagraph& para : paragraphs) {
            PangoAttrList* attrs = pango_attr_list_new();
            for (const auto& [range, run] : para.runs) {
                PangoAttribute* family = pango_attr_family_new(kFamilies[run->font]);
                family->start_index = range.first;
                family->end_index = range.second;
                // The list takes ownership of the attribute, so it is not freed here.
                pango_attr_list_insert(attrs, family);
                PangoAttribute* size = pango_attr_size_new_absolute(static_cast<int>(run->size * PANGO_SCALE));
                size->start_index = range.first;
                size->end_index = range.second;
                pango_attr_list_insert(attrs, size);
            }
            pango_layout_set_text(layout, para.text.c_str(), static_cast<int>(para.text.size()));
            pango_layout_set_attributes(layout, attrs);
            // The layout holds its own reference by now; dropping this one leaves the list alive
            // until the layout replaces it.
            pango_attr_list_unref(attrs);
            // Whole lines go to the next area when they do not fit.
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            do {
                PangoRectangle line;
                pango_layout_iter_get_line_extents(iter, nullptr, &line);
                // Rounded to whole pixels before it is summed. With y at 790, a line of 19 would
                // reach 809, past 800, so it opens a new area and leaves y at 19.
                const int height = PANGO_PIXELS(line.height);
                if (y + height > static_cast<int>(kHeight)) {
                    ++pages;
                    y = 0;
                }
                y += height;
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
        }
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(StyledPaginateRef)->Name("StyledPaginate/ref")->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
