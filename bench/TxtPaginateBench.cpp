// TxtPaginate: a 2 MiB English text and a 2 MiB Chinese text laid out into
// 600x800 pages at 16 px, hyphenation off: ours page by page through the
// simple block processor, the reference paragraph by paragraph through Pango
// at the same width and fonts with word-char wrapping.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Layout/Simple/SimpleBlockProcessor.h"

#ifdef ORVIA_HAVE_PANGO
#include "BenchPangoLines.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

// The path here and the Pango family name given in TxtPaginateRef must stay the same typeface, or
// the two sides would lay out different glyph widths.
const wchar_t kLatinFont[] = L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const wchar_t kCjkFont[] = L"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr double kWidth = 600;
constexpr double kHeight = 800;
constexpr double kSize = 16;
// 2u << 20 is 2,097,152. Both generators test this limit only between paragraphs, so a text runs
// past it by at most part of its last paragraph.
constexpr size_t kTargetBytes = 2u << 20;

// A linear congruential generator whose state wraps modulo 2^32. The low bits of such a generator
// repeat after short cycles, so the lowest eight are dropped before callers take a small
// remainder.
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Takes a wchar_t as a whole code point, as it is on Linux. An ideographic space, U+3000, counts 3
// and a line feed counts 1.
size_t Utf8Length(wchar_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Prose-like English: sentences of common words, paragraphs of a few
// sentences, each paragraph ending with a line feed.
std::wstring EnglishText()
{
    // Entries must begin with a lower-case ASCII letter, because the first word of a sentence is
    // capitalised by subtracting 32.
    static const wchar_t* words[] = {L"the",           L"reader",       L"turned",    L"page",
                                     L"and",           L"story",        L"of",        L"a",
                                     L"quiet",         L"village",      L"by",        L"river",
                                     L"where",         L"evening",      L"light",     L"fell",
                                     L"across",        L"old",          L"stone",     L"bridge",
                                     L"children",      L"laughed",      L"while",     L"their",
                                     L"parents",       L"remembered",   L"winters",   L"long",
                                     L"ago",           L"nothing",      L"seemed",    L"more",
                                     L"important",     L"than",         L"next",      L"chapter",
                                     L"she",           L"wrote",        L"letters",   L"to",
                                     L"friends",       L"in",           L"distant",   L"cities",
                                     L"describing",    L"gardens",      L"markets",   L"festivals",
                                     L"with",          L"careful",      L"attention", L"detail",
                                     L"understanding", L"everything",   L"around",    L"her",
                                     L"was",           L"changing",     L"slowly",    L"beautiful",
                                     L"extraordinary", L"conversation", L"afternoon", L"mountains"};
    const size_t count = sizeof words / sizeof words[0];
    std::wstring text;
    size_t bytes = 0;
    // The fixed seed gives the same text on every run, so timings and page counts can be compared
    // between runs. Adding, removing or reordering a call to Next changes the whole text after it.
    uint32_t state = 12345;
    while (bytes < kTargetBytes) {
        // Gives 3 to 7 sentences, and the next draw gives 6 to 19 words in each.
        const int sentences = 3 + static_cast<int>(Next(state) % 5);
        for (int s = 0; s < sentences; ++s) {
            const int n = 6 + static_cast<int>(Next(state) % 14);
            for (int w = 0; w < n; ++w) {
                std::wstring word = words[Next(state) % count];
                if (w == 0) {
                    word[0] = static_cast<wchar_t>(word[0] - 32);
                }
                text += word;
                // The last word of a sentence takes "; " one time in four and ". " otherwise;
                // other words take ", " one time in nine. Whichever is chosen ends in a space,
                // which the paragraph end relies on.
                text += w + 1 == n ? (Next(state) % 4 == 0 ? L"; " : L". ") : (Next(state) % 9 == 0 ? L", " : L" ");
            }
        }
        // Overwrites the space after the last sentence, so "mountains. " becomes "mountains." plus
        // a line feed, and no blank is left hanging before the break.
        text.back() = L'\n';
        bytes = text.size(); // ASCII only
    }
    return text;
}

// Chinese: common ideographs with full-width punctuation, paragraphs opened
// by two ideographic spaces as Chinese TXT books are.
std::wstring ChineseText()
{
    static const wchar_t chars[] =
        L"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后"
        L"多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合"
        L"还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只"
        L"没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边"
        L"流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处理府研质";
    // Leaves out the literal's terminating null, which could otherwise be drawn and put a null
    // character into the text.
    const size_t count = sizeof chars / sizeof chars[0] - 1;
    std::wstring text;
    size_t bytes = 0;
    uint32_t state = 54321;
    while (bytes < kTargetBytes) {
        std::wstring para = L"\x3000\x3000";
        const int clauses = 4 + static_cast<int>(Next(state) % 8);
        for (int c = 0; c < clauses; ++c) {
            // Gives 5 to 19 ideographs per clause, with 4 to 11 clauses to a paragraph.
            const int n = 5 + static_cast<int>(Next(state) % 15);
            for (int i = 0; i < n; ++i) {
                para += chars[Next(state) % count];
            }
            // The closing clause gets the full stop without a draw; the others get a semicolon one
            // time in three and a comma otherwise.
            para += c + 1 == clauses ? L"。" : (Next(state) % 3 == 0 ? L"；" : L"，");
        }
        para += L'\n';
        // The size is counted in UTF-8 bytes, not characters. Nearly all characters here take 3
        // bytes, so the Chinese text has about 700,000 characters where the English one has about
        // 2,097,000.
        for (wchar_t c : para) {
            bytes += Utf8Length(c);
        }
        text += para;
    }
    return text;
}

// The first call builds both texts, whichever is asked for, and later calls return references that
// stay valid until the program ends. Callers fetch the text before their timing loop to keep
// generation out of the result.
const std::wstring& Text(int which)
{
    static const std::wstring english = EnglishText();
    static const std::wstring chinese = ChineseText();
    return which == 0 ? english : chinese;
}

// Lays out the whole text into pages, the way a TXT book is paginated: the
// next block of text per page, starting where the last page ended.
int PaginateOurs(ISimpleBlockProcessor* p, const std::wstring& text)
{
    // Each layout call counts as one page, so a block has to hold more characters than a page can
    // take; a smaller one would end pages early and raise the count.
    constexpr size_t kBlock = 8192;
    std::vector<wchar_t> block(kBlock + 1);
    size_t pos = 0;
    int pages = 0;
    while (pos < text.size()) {
        // The last block is cut to what is left. If a page consumed 1,800 characters, the next
        // block would cover positions 1,800 to 9,991, so the unused tail of a block is copied
        // again for the following page.
        const size_t n = std::min(kBlock, text.size() - pos);
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(pos), text.begin() + static_cast<std::ptrdiff_t>(pos + n),
                  block.begin());
        block[n] = 0;
        // Tells the processor whether the block opens a paragraph or continues one split by the
        // page break. The test for position 0 comes first so that text[pos - 1] is not read before
        // the start.
        const uint8_t starts = pos == 0 || text[pos - 1] == L'\n' ? 1 : 0;
        const int result = p->LayoutTextEx(block.data(), &starts, 0);
        ISimpleBlockLayoutEnumerator* e = p->GetLayoutEnumerator();
        // The count has to be read before Clear. Clearing ahead of the result check means the
        // failure path also leaves the enumerator cleared.
        const int consumed = e->GetCharCount();
        e->Clear();
        // A page that consumed nothing would leave pos where it was and the loop would never end,
        // so it stops the run like a failed layout does. The pages counted so far are returned.
        if ((result != kSimpleLayoutDone && result != kSimpleLayoutFull) || consumed <= 0) {
            break;
        }
        pos += static_cast<size_t>(consumed);
        ++pages;
    }
    return pages;
}

void TxtPaginateOurs(benchmark::State& state)
{
    // The empty wide literal joins with the macro's narrow string literal and turns the whole path
    // into a wide string.
    InitLayoutEngine(L"" ORVIA_SOURCE_DIR);
    const std::wstring& text = Text(static_cast<int>(state.range(0)));
    const __MP_BOX rect{0, 0, kWidth, kHeight};
    ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(&rect, kLayoutUnitPixel, 0, nullptr);
    // After SkipWithError the timing loop runs no iterations, so control falls through to the
    // destroy and uninit calls below and no early return is needed.
    if (p->SetFontFile(1, kCjkFont, kSize) != 1 || p->SetFontFile(0, kLatinFont, kSize) != 1) {
        state.SkipWithError("fonts missing");
    }
    p->SetHyphenationLanguage(kHyphenNone);
    p->SetAlignment(0);
    int pages = 0;
    // Only pagination is timed: the engine, fonts, processor and text are prepared above, and the
    // one processor is reused for each pass.
    for (auto _ : state) {
        pages = PaginateOurs(p, text);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    DestroySimpleBlockProcessor(p);
    UninitLayoutEngine();
}

#ifdef ORVIA_HAVE_PANGO
// Splits at line feeds, which are dropped, and converts to UTF-8 for Pango. Two line feeds in a
// row give an empty paragraph; a last paragraph without a line feed is kept if it isn't empty.
std::vector<std::string> Paragraphs(const std::wstring& text)
{
    std::vector<std::string> out;
    std::string cur;
    for (wchar_t c : text) {
        if (c == L'\n') {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        const uint32_t u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            cur += static_cast<char>(u);
        } else if (u < 0x800) {
            cur += static_cast<char>(0xC0 | (u >> 6));
            cur += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes reach up to U+FFFF, which covers both generated texts; a higher code
            // point would need a fourth. For example U+7684 becomes E7 9A 84.
            cur += static_cast<char>(0xE0 | (u >> 12));
            cur += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            cur += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    if (!cur.empty()) {
        out.push_back(cur);
    }
    return out;
}

// Conversion happens before the paragraphs are handed over. Only a width is passed, no page
// height, so the reference has no page count to set against ours.
void TxtPaginateRef(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::vector<std::string> paragraphs = Paragraphs(Text(which));
    BenchPangoLines(state, paragraphs, which == 0 ? "DejaVu Sans" : "WenQuanYi Zen Hei", kSize, kWidth);
}
BENCHMARK(TxtPaginateRef)->Name("TxtPaginate/ref")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

// Argument 0 selects English and 1 Chinese, as in Text. The iteration count is fixed at 2 instead
// of being chosen by the library from the running time.
BENCHMARK(TxtPaginateOurs)->Name("TxtPaginate/ours")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

}  // namespace ORVIA_UNITY_ID
