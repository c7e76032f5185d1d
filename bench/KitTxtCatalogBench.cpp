// The reading kit's TXT table of contents and page numbers.
// KitTxtHeadingScan: the heading scan (no cache) of a generated 64 MiB
// GB 18030 novel of 5,000 chapters through CMKTXTCatalog, against iconv
// decoding the same file and PCRE2 matching a pattern of the same rules line
// by line.
// KitTxtPageBreakPass: the page-break pass (a second renderer, processor and
// file handle) over 8 MiB of English (UTF-8) and 8 MiB of Chinese (GB 18030)
// text at 600 x 800 pixels and 16 px, the engine opened as the reader opens
// a book (bench/BenchKitTxt.h): the pass lays out in the faces the reading
// engine holds, DejaVu Sans for all but wide characters and WenQuanYi Zen
// Hei for those, each by its registered name. Against Pango laying out the
// same paragraphs in the same faces at the same width and indent. Each side's
// result (headings; pages, within a tenth) is checked against the other's
// before the timing; both pairs run five repetitions, the median counting.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchAgree.h"
#include "BenchKitTxt.h"
#include "Classes/Kit/Engines/TXT/TXTCatalog.h"
#include "support/common/ScratchFolder.h"

#ifdef ORVIA_HAVE_PANGO
#include "BenchPangoLines.h"
#endif
#ifdef ORVIA_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kCatalogNovelBytes = 64u << 20;
constexpr int kCatalogChapters = 5000;
constexpr size_t kCatalogPassBytes = 8u << 20;

uint32_t CatalogNext(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

const std::u16string& CatalogIdeographs()
{
    static const std::u16string text = u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会"
                                       u"可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度";
    return text;
}

// A paragraph of ideographs with full-width marks, indented, with a line feed.
std::u16string CatalogParagraph(uint32_t& state)
{
    std::u16string text = u"\u3000\u3000";
    const int pieces = 20 + static_cast<int>(CatalogNext(state) % 80);
    for (int i = 0; i < pieces; ++i) {
        text += CatalogIdeographs()[CatalogNext(state) % CatalogIdeographs().size()];
        if (i % 11 == 10)
            text += u'\uFF0C';
    }
    return text + u"\u3002\n";
}

// English words (0) or Chinese paragraphs (1) to about the given length.
std::u16string CatalogText(int which, size_t units)
{
    static const char16_t* words[] = {u"reader", u"turned", u"the", u"page", u"and", u"story", u"of", u"a",
                                      u"quiet", u"village", u"river", u"evening", u"light", u"across", u"stone",
                                      u"bridge", u"remembered", u"winters", u"important", u"chapter"};
    std::u16string text;
    uint32_t state = which == 0 ? 12345 : 54321;
    while (text.size() < units) {
        if (which == 1) {
            text += CatalogParagraph(state);
            continue;
        }
        const int pieces = 20 + static_cast<int>(CatalogNext(state) % 80);
        for (int i = 0; i < pieces; ++i) {
            text += words[CatalogNext(state) % 20];
            text += i + 1 == pieces ? u".\n" : u" ";
        }
    }
    return text;
}

// The novel: chapters of equal share, each led by a heading of one of the
// forms a book uses.
std::string CatalogNovel()
{
    uint32_t state = 777;
    std::string bytes;
    const size_t chapterBytes = kCatalogNovelBytes / kCatalogChapters;
    for (int n = 1; n <= kCatalogChapters; ++n) {
        const std::u16string number = pf::FromUTF8(std::to_string(n));
        std::u16string heading;
        switch (n % 3) {
        case 0: heading = u"第" + number + u"章 风起云涌\n"; break;
        case 1: heading = u"\u3000\u3000【第" + number + u"回】\n"; break;
        default: heading = u"Volume 第 " + number + u" 卷\n"; break;
        }
        std::u16string chapter = heading;
        while (chapter.size() * 2 < chapterBytes)
            chapter += CatalogParagraph(state);
        bytes += pf::Encode(chapter, pf::kEncodingGB18030).value_or("");
    }
    return bytes;
}

struct CatalogBooks {
    ScratchFolder folder;
    std::string novel, english, chinese;
    std::u16string englishText, chineseText;
    bool ok = false;

    CatalogBooks()
    {
        setenv("ORVIA_HOME", folder.Join("home").c_str(), 1);
        const std::string root = ORVIA_RESOURCE_DIR "/../";
        XEKInitialize(std::wstring(root.begin(), root.end()).c_str(), nullptr, nullptr);
        novel = folder.WriteFile("novel.txt", CatalogNovel());
        englishText = CatalogText(0, kCatalogPassBytes);
        chineseText = CatalogText(1, kCatalogPassBytes / 2);
        english = folder.WriteFile("english.txt", pf::ToUTF8(englishText));
        chinese = folder.WriteFile("chinese.txt", pf::Encode(chineseText, pf::kEncodingGB18030).value_or(""));
        ok = true;
    }
};

CatalogBooks& CatalogFixture()
{
    static CatalogBooks books;
    return books;
}

size_t CatalogScan(const std::string& novel)
{
    CMKTXTCatalog catalog(pf::FromUTF8(novel), pf::kEncodingGB18030, kMKTxtGB18030);
    return catalog.getOutline().Count();
}

// Both sides must find every chapter the novel was written with.
void KitTxtHeadingScanOurs(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    // No catalog folder: nothing is cached, every round scans.
    CMKSettingData::sharedSetting()->setDirectoryOfCatalog(u"");
    static const size_t found = CatalogScan(books.novel);
    if (!BenchAgree(state, "headings", double(found), kCatalogChapters))
        return;
    size_t headings = 0;
    for (auto _ : state) {
        headings = CatalogScan(books.novel);
        benchmark::DoNotOptimize(headings);
    }
}

#ifdef ORVIA_HAVE_PCRE2
// The rules: 3 to 49 characters trimmed of blanks; 第 at the start or after
// a blank, blanks, a numeral, blanks and numerals, a unit word.
class CatalogPattern {
public:
    CatalogPattern()
    {
        const char* pattern = "^[\\t \\x{3000}]*(?:.*[\\t \\x{3000}《「『〖【》」』〗】.\\-—~．－〜。])?第"
                              "[\\t \\x{3000}《「『〖【》」』〗】.\\-—~．－〜。]*"
                              "[一二三四五六七八九零十百千两0-9０-９壹贰叁肆伍陆柒捌玖拾佰仟]"
                              "[\\t \\x{3000}《「『〖【》」』〗】.\\-—~．－〜。一二三四五六七八九零十百千两0-9０-９"
                              "壹贰叁肆伍陆柒捌玖拾佰仟]*[卷部章回节集篇话]";
        int error = 0;
        PCRE2_SIZE where = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &where,
                               nullptr);
        if (m_code != nullptr) {
            pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
            m_match = pcre2_match_data_create_from_pattern(m_code, nullptr);
        }
    }
    ~CatalogPattern()
    {
        pcre2_match_data_free(m_match);
        pcre2_code_free(m_code);
    }
    CatalogPattern(const CatalogPattern&) = delete;
    CatalogPattern& operator=(const CatalogPattern&) = delete;
    explicit operator bool() const { return m_match != nullptr; }

    // The file read, decoded to UTF-8 and matched line by line.
    size_t Scan(const std::string& path)
    {
        size_t headings = 0;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return 0;
        std::string bytes(kCatalogNovelBytes + (1 << 20), '\0');
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        std::string utf8(bytes.size() * 2, '\0');
        iconv_t cd = iconv_open("UTF-8", "GB18030");
        char* in = bytes.data();
        size_t inLeft = bytes.size();
        char* out = utf8.data();
        size_t outLeft = utf8.size();
        iconv(cd, &in, &inLeft, &out, &outLeft);
        iconv_close(cd);
        utf8.resize(utf8.size() - outLeft);
        for (size_t at = 0; at < utf8.size();) {
            size_t end = utf8.find('\n', at);
            if (end == std::string::npos)
                break;
            size_t chars = 0;
            for (size_t i = at; i < end && chars <= 49; ++i)
                chars += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
            if (chars >= 3 && chars <= 49 &&
                pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(utf8.data() + at), end - at, 0, 0, m_match,
                            nullptr) >= 0)
                ++headings;
            at = end + 1;
        }
        return headings;
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_match = nullptr;
};

void KitTxtHeadingScanRef(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    CatalogPattern pattern;
    if (!pattern) {
        state.SkipWithError("the pattern does not compile");
        return;
    }
    static const size_t found = pattern.Scan(books.novel);
    if (!BenchAgree(state, "headings", double(found), kCatalogChapters))
        return;
    size_t headings = 0;
    for (auto _ : state) {
        headings = pattern.Scan(books.novel);
        benchmark::DoNotOptimize(headings);
    }
}
BENCHMARK(KitTxtHeadingScanRef)
    ->Name("KitTxtHeadingScan/ref")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
#endif

class CatalogPassCount : public CMKDocEngineDelegate {
public:
    size_t pages = 0;
    void savePagesBreakInfo(const std::vector<int64_t>& list) override { pages = list.size(); }
};

// One page-break pass; the pages it found.
size_t CatalogPass(CMKTXTEngine& engine)
{
    CatalogPassCount count;
    engine.setDelegate(&count);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    auto page = std::make_shared<CMKTXTDocPageData>();
    page->setRcPage(pf::MakeRect(0, 0, kBenchTxtWidth, kBenchTxtHeight));
    engine.getPagesBreak(pf::CValue::Object(page));
    engine.setDelegate(nullptr);
    return count.pages;
}

const char* CatalogFamily(int which) { return which == 0 ? "DejaVu Sans" : "WenQuanYi Zen Hei"; }

// Each side's pages of each book, found once untimed; -1 when a side cannot
// run.
double CatalogOurPages(int which)
{
    static double pages[2] = {0, 0};
    if (pages[which] == 0) {
        CatalogBooks& books = CatalogFixture();
        std::string why;
        auto engine = BenchOpenKitTxt(which == 0 ? books.english : books.chinese, &why);
        pages[which] = engine != nullptr ? double(CatalogPass(*engine)) : -1;
    }
    return pages[which];
}

#ifdef ORVIA_HAVE_PANGO
double CatalogRefPages(int which)
{
    static double pages[2] = {0, 0};
    if (pages[which] == 0) {
        CatalogBooks& books = CatalogFixture();
        pages[which] = double(BenchPangoPages(BenchParagraphs(which == 0 ? books.englishText : books.chineseText),
                                              CatalogFamily(which), kBenchTxtSize, kBenchTxtWidth, kBenchTxtHeight,
                                              kBenchTxtIndent));
    }
    return pages[which];
}
#endif

void KitTxtPageBreakPassOurs(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    const int which = static_cast<int>(state.range(0));
    std::string why;
    auto engine = BenchOpenKitTxt(which == 0 ? books.english : books.chinese, &why);
    if (engine == nullptr) {
        state.SkipWithError(why.c_str());
        return;
    }
#ifdef ORVIA_HAVE_PANGO
    if (!BenchAgree(state, "pages", CatalogOurPages(which), CatalogRefPages(which), 0.1))
        return;
#endif
    for (auto _ : state)
        benchmark::DoNotOptimize(CatalogPass(*engine));
}

#ifdef ORVIA_HAVE_PANGO
void KitTxtPageBreakPassRef(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    const int which = static_cast<int>(state.range(0));
    if (!BenchAgree(state, "pages", CatalogRefPages(which), CatalogOurPages(which), 0.1))
        return;
    const std::vector<std::string> paragraphs = BenchParagraphs(which == 0 ? books.englishText : books.chineseText);
    BenchPangoLines(state, paragraphs, CatalogFamily(which), kBenchTxtSize, kBenchTxtWidth, kBenchTxtIndent);
}
BENCHMARK(KitTxtPageBreakPassRef)
    ->Name("KitTxtPageBreakPass/ref")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
#endif

BENCHMARK(KitTxtHeadingScanOurs)
    ->Name("KitTxtHeadingScan/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(KitTxtPageBreakPassOurs)
    ->Name("KitTxtPageBreakPass/ours")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

#ifdef ORVIA_HAVE_PCRE2
#undef PCRE2_CODE_UNIT_WIDTH
#endif

}  // namespace ORVIA_UNITY_ID
