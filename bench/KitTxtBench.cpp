// The reading kit's TXT engine.
// KitTxtPages: 8 MiB of English (UTF-8) and 8 MiB of Chinese (GB 18030) text
// paged forwards at 600 x 800 pixels and 16 px through CMKTXTEngine (block
// read, decode, layout, offset mapping; no drawing) opened as the reader
// opens a book (bench/BenchKitTxt.h: DejaVu Sans and WenQuanYi Zen Hei by
// registered name, paragraphs indented, no hyphenation), against Pango
// laying out the same paragraphs in the same faces at the same width and
// indent. Before the timing each side's page count is checked against the
// other's (within a tenth: the two line breakers differ): a face that does
// not open, so that nothing is laid out, fails the pair. A pass takes one to
// seven seconds a side: one iteration, three repetitions, the median
// counting.
// KitTxtDecode: a 64 MiB GB 18030 file read forwards block by block through
// readNextBlockData, against fread of the whole file and one iconv call.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchAgree.h"
#include "BenchKitTxt.h"
#include "Engine/Set/EngineSet.h"
#include "support/common/ScratchFolder.h"

#ifdef ORVIA_HAVE_PANGO
#include "BenchPangoLines.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kKitTxtPageBytes = 8u << 20;
constexpr size_t kKitTxtDecodeBytes = 64u << 20;

uint32_t KitTxtNext(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Paragraphs of words (0) or of ideographs with full-width marks (1), each
// ending with a line feed, to about the given UTF-16 length.
std::u16string KitTxtText(int which, size_t units)
{
    static const char16_t* words[] = {u"reader", u"turned", u"the", u"page", u"and", u"story", u"of", u"a",
                                      u"quiet", u"village", u"river", u"evening", u"light", u"across", u"stone",
                                      u"bridge", u"remembered", u"winters", u"important", u"chapter"};
    static const std::u16string ideographs = u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会"
                                             u"可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度";
    std::u16string text;
    uint32_t state = which == 0 ? 12345 : 54321;
    while (text.size() < units) {
        if (which == 1)
            text += u"\u3000\u3000";
        const int pieces = 20 + static_cast<int>(KitTxtNext(state) % 80);
        for (int i = 0; i < pieces; ++i) {
            if (which == 0) {
                text += words[KitTxtNext(state) % 20];
                text += i + 1 == pieces ? u"." : u" ";
            } else {
                text += ideographs[KitTxtNext(state) % ideographs.size()];
                if (i % 11 == 10)
                    text += u'\uFF0C';
            }
        }
        if (which == 1)
            text += u'\u3002';
        text += u'\n';
    }
    return text;
}

struct KitTxtBooks {
    ScratchFolder folder;
    std::string english, chinese, large;
    std::u16string englishText, chineseText;
    bool ok = false;

    KitTxtBooks()
    {
        setenv("ORVIA_HOME", folder.Join("home").c_str(), 1);
        const std::string root = ORVIA_RESOURCE_DIR "/../";
        EngineSetStart(std::wstring(root.begin(), root.end()).c_str(), nullptr);
        englishText = KitTxtText(0, kKitTxtPageBytes);
        chineseText = KitTxtText(1, kKitTxtPageBytes / 2);
        english = folder.WriteFile("english.txt", pf::ToUTF8(englishText));
        chinese = folder.WriteFile("chinese.txt", pf::Encode(chineseText, pf::kEncodingGB18030).value_or(""));
        std::string bytes = pf::Encode(chineseText, pf::kEncodingGB18030).value_or("");
        std::string big;
        while (big.size() < kKitTxtDecodeBytes)
            big += bytes;
        large = folder.WriteFile("large.txt", big);
        ok = !english.empty() && !chinese.empty() && !large.empty();
    }
};

KitTxtBooks& Books()
{
    static KitTxtBooks books;
    return books;
}

// The pages of a book paged forwards from its start.
int KitTxtPaging(CMKTXTEngine& engine)
{
    int pages = 0;
    auto page = std::make_shared<CMKTXTDocPageData>();
    page->setRcPage(pf::MakeRect(0, 0, kBenchTxtWidth, kBenchTxtHeight));
    page->setCurrentOffset(engine.fileStartPos());
    while (page != nullptr && engine.canPageNext(page.get())) {
        page = engine.getPageDownPageData(page.get());
        ++pages;
    }
    return pages;
}

// Each side's page count of each book, found once untimed; -1 when a side
// cannot run.
int KitTxtOurPages(int which)
{
    static int pages[2] = {0, 0};
    if (pages[which] == 0) {
        KitTxtBooks& books = Books();
        std::string why;
        auto engine = books.ok ? BenchOpenKitTxt(which == 0 ? books.english : books.chinese, &why) : nullptr;
        pages[which] = engine != nullptr ? KitTxtPaging(*engine) : -1;
    }
    return pages[which];
}

#ifdef ORVIA_HAVE_PANGO
const char* KitTxtFamily(int which) { return which == 0 ? "DejaVu Sans" : "WenQuanYi Zen Hei"; }

int KitTxtRefPages(int which)
{
    static long pages[2] = {0, 0};
    if (pages[which] == 0) {
        KitTxtBooks& books = Books();
        pages[which] =
            BenchPangoPages(BenchParagraphs(which == 0 ? books.englishText : books.chineseText), KitTxtFamily(which),
                            kBenchTxtSize, kBenchTxtWidth, kBenchTxtHeight, kBenchTxtIndent);
    }
    return static_cast<int>(pages[which]);
}
#endif

void KitTxtPagesOurs(benchmark::State& state)
{
    KitTxtBooks& books = Books();
    const int which = static_cast<int>(state.range(0));
    std::string why = "the books were not written";
    auto engine = books.ok ? BenchOpenKitTxt(which == 0 ? books.english : books.chinese, &why) : nullptr;
    if (engine == nullptr) {
        state.SkipWithError(why.c_str());
        return;
    }
#ifdef ORVIA_HAVE_PANGO
    if (!BenchAgree(state, "pages", KitTxtOurPages(which), KitTxtRefPages(which), 0.1))
        return;
#endif
    int pages = 0;
    for (auto _ : state) {
        pages = KitTxtPaging(*engine);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}

void KitTxtDecodeOurs(benchmark::State& state)
{
    KitTxtBooks& books = Books();
    std::string why;
    auto engine = books.ok ? BenchOpenKitTxt(books.large, &why) : nullptr;
    if (engine == nullptr || engine->textCoding() != kMKTxtGB18030) {
        state.SkipWithError("no book");
        return;
    }
    size_t units = 0;
    for (auto _ : state) {
        units = 0;
        int32_t offset = engine->fileStartPos();
        while (std::optional<std::u16string> text = engine->readNextBlockData(&offset))
            units += text->size();
    }
    state.counters["units"] = static_cast<double>(units);
    state.counters["block"] = engine->pageBlockSize();
}

void KitTxtDecodeRef(benchmark::State& state)
{
    KitTxtBooks& books = Books();
    size_t units = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(books.large.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("no book");
            return;
        }
        std::fseek(file, 0, SEEK_END);
        std::vector<char> bytes(static_cast<size_t>(std::max(std::ftell(file), 0L)));
        std::rewind(file);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        std::vector<char16_t> out(got * 2 + 2);
        iconv_t cd = iconv_open("UTF-16LE", "GB18030");
        char* in = bytes.data();
        size_t inLeft = got;
        char* o = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * 2;
        iconv(cd, &in, &inLeft, &o, &outLeft);
        iconv_close(cd);
        units = (out.size() * 2 - outLeft) / 2;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["units"] = static_cast<double>(units);
}

#ifdef ORVIA_HAVE_PANGO
void KitTxtPagesRef(benchmark::State& state)
{
    KitTxtBooks& books = Books();
    const int which = static_cast<int>(state.range(0));
    if (!BenchAgree(state, "pages", KitTxtRefPages(which), KitTxtOurPages(which), 0.1))
        return;
    const std::vector<std::string> paragraphs = BenchParagraphs(which == 0 ? books.englishText : books.chineseText);
    BenchPangoLines(state, paragraphs, KitTxtFamily(which), kBenchTxtSize, kBenchTxtWidth, kBenchTxtIndent);
}
BENCHMARK(KitTxtPagesRef)
    ->Name("KitTxtPages/ref")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
#endif

BENCHMARK(KitTxtPagesOurs)
    ->Name("KitTxtPages/ours")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(KitTxtDecodeOurs)->Name("KitTxtDecode/ours")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(KitTxtDecodeRef)->Name("KitTxtDecode/ref")->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

}  // namespace ORVIA_UNITY_ID
