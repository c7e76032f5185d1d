// The reading kit's TXT table of contents and page numbers.
// KitTxtHeadingScan: the heading scan (no cache) of a generated 64 MiB
// GB 18030 novel of 5,000 chapters through CMKTXTCatalog, against iconv
// decoding the same file and PCRE2 matching a pattern of the same rules line
// by line.
// KitTxtPageBreakPass: the page-break pass (a second renderer, processor and
// file handle) over 8 MiB of English (UTF-8) and 8 MiB of Chinese (GB 18030)
// text at 600 x 800 pixels and 16 px, against Pango laying out the same
// paragraphs at the same width and font, as TxtPaginate's reference does.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTCatalog.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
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

const wchar_t kCatalogLatinFont[] = L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const wchar_t kCatalogCjkFont[] = L"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr double kCatalogFontSize = 16;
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
        XEKRegisterFont(L"DefaultGBKFontName", kCatalogCjkFont);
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

void KitTxtHeadingScanOurs(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    // No catalog folder: nothing is cached, every round scans.
    CMKSettingData::sharedSetting()->setDirectoryOfCatalog(u"");
    size_t headings = 0;
    for (auto _ : state) {
        CMKTXTCatalog catalog(pf::FromUTF8(books.novel), pf::kEncodingGB18030, kMKTxtGB18030);
        headings = catalog.getOutline().Count();
    }
    state.counters["headings"] = static_cast<double>(headings);
    if (headings != kCatalogChapters)
        state.SkipWithError("the scan found another number of headings");
}

#ifdef ORVIA_HAVE_PCRE2
void KitTxtHeadingScanRef(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    // The rules: 3 to 49 characters trimmed of blanks; 第 at the start or
    // after a blank, blanks, a numeral, blanks and numerals, a unit word.
    const char* pattern = "^[\\t \\x{3000}]*(?:.*[\\t \\x{3000}《「『〖【》」』〗】.\\-—~．－〜。])?第"
                          "[\\t \\x{3000}《「『〖【》」』〗】.\\-—~．－〜。]*"
                          "[一二三四五六七八九零十百千两0-9０-９壹贰叁肆伍陆柒捌玖拾佰仟]"
                          "[\\t \\x{3000}《「『〖【》」』〗】.\\-—~．－〜。一二三四五六七八九零十百千两0-9０-９"
                          "壹贰叁肆伍陆柒捌玖拾佰仟]*[卷部章回节集篇话]";
    int error = 0;
    PCRE2_SIZE where = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                     &error, &where, nullptr);
    if (code == nullptr) {
        state.SkipWithError("the pattern does not compile");
        return;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    size_t headings = 0;
    for (auto _ : state) {
        headings = 0;
        std::FILE* file = std::fopen(books.novel.c_str(), "rb");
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
                pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(utf8.data() + at), end - at, 0, 0, match, nullptr) >= 0)
                ++headings;
            at = end + 1;
        }
    }
    state.counters["headings"] = static_cast<double>(headings);
    pcre2_match_data_free(match);
    pcre2_code_free(code);
}
BENCHMARK(KitTxtHeadingScanRef)->Name("KitTxtHeadingScan/ref")->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

// The engine on a phone of scale 1 with no margins: the layout box is the
// page, 600 x 800 pixels, at 16 px, the Latin face DejaVu Sans.
std::shared_ptr<CMKTXTEngine> CatalogOpen(const std::string& path)
{
    pf::CDeviceFacts device = pf::CurrentDevice();
    device.idiom = pf::EDeviceIdiom::kPhone;
    device.screenScale = 1;
    pf::SetCurrentDevice(device);
    const auto settings = CMKSettingData::sharedSetting();
    settings->setNMarginX(0);
    settings->setNMarginY(0);
    settings->setDefaultGBFontFileName(u"DefaultGBKFontName");
    auto engine = std::make_shared<CMKTXTEngine>();
    if (engine->openBookfromPath(pf::FromUTF8(path)) != kMKOpened)
        return nullptr;
    engine->txtFlow()->setDScale(static_cast<float>(kCatalogFontSize / CMKTXTEngine::kBaseFontSize));
    engine->updateBookSettings();
    return engine;
}

class CatalogPassCount : public CMKDocEngineDelegate {
public:
    size_t pages = 0;
    void savePagesBreakInfo(const std::vector<int64_t>& list) override { pages = list.size(); }
};

void KitTxtPageBreakPassOurs(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    auto engine = CatalogOpen(state.range(0) == 0 ? books.english : books.chinese);
    if (engine == nullptr) {
        state.SkipWithError("no book");
        return;
    }
    CatalogPassCount count;
    engine->setDelegate(&count);
    for (auto _ : state) {
        CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
        auto page = std::make_shared<CMKTXTDocPageData>();
        page->setRcPage(pf::MakeRect(0, 0, 600, 800));
        engine->getPagesBreak(pf::CValue::Object(page));
    }
    engine->setDelegate(nullptr);
    state.counters["pages"] = static_cast<double>(count.pages);
}

#ifdef ORVIA_HAVE_PANGO
void KitTxtPageBreakPassRef(benchmark::State& state)
{
    CatalogBooks& books = CatalogFixture();
    const std::u16string& text = state.range(0) == 0 ? books.englishText : books.chineseText;
    const std::vector<std::string> paragraphs = BenchParagraphs(text);
    BenchPangoLines(state, paragraphs, state.range(0) == 0 ? "DejaVu Sans" : "WenQuanYi Zen Hei", kCatalogFontSize, 600);
}
BENCHMARK(KitTxtPageBreakPassRef)
    ->Name("KitTxtPageBreakPass/ref")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
#endif

BENCHMARK(KitTxtHeadingScanOurs)->Name("KitTxtHeadingScan/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(KitTxtPageBreakPassOurs)
    ->Name("KitTxtPageBreakPass/ours")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

#ifdef ORVIA_HAVE_PCRE2
#undef PCRE2_CODE_UNIT_WIDTH
#endif

}  // namespace ORVIA_UNITY_ID
