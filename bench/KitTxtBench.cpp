// The reading kit's TXT engine.
// KitTxtPages: 8 MiB of English (UTF-8) and 8 MiB of Chinese (GB 18030) text
// paged forwards at 600 x 800 pixels and 16 px through CMKTXTEngine (block
// read, decode, layout, offset mapping; no drawing), against Pango laying
// out the same paragraphs at the same width and font, as TxtPaginate's
// reference does.
// KitTxtDecode: a 64 MiB GB 18030 file read forwards block by block through
// readNextBlockData, against fread of the whole file and one iconv call.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"

#ifdef ORVIA_HAVE_PANGO
#include "BenchPangoLines.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kKitTxtLatinFont[] = L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const wchar_t kKitTxtCjkFont[] = L"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr double kKitTxtSize = 16;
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
        XEKInitialize(std::wstring(root.begin(), root.end()).c_str(), nullptr, nullptr);
        XEKRegisterFont(L"DefaultGBKFontName", kKitTxtCjkFont);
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

// The engine on a phone of scale 1 with no margins: the layout box is the
// page, 600 x 800 pixels, at 16 px.
std::unique_ptr<CMKTXTEngine> KitTxtOpen(const std::string& path)
{
    pf::CDeviceFacts device = pf::CurrentDevice();
    device.idiom = pf::EDeviceIdiom::kPhone;
    device.screenScale = 1;
    pf::SetCurrentDevice(device);
    CMKSettingData::sharedSetting()->setNMarginX(0);
    CMKSettingData::sharedSetting()->setNMarginY(0);
    auto engine = std::make_unique<CMKTXTEngine>();
    if (engine->openBookfromPath(pf::FromUTF8(path)) != kMKOpened)
        return nullptr;
    engine->txtFlow()->setDScale(static_cast<float>(kKitTxtSize / CMKTXTEngine::kBaseFontSize));
    engine->updateBookSettings();
    engine->processor()->SetFontFile(0, kKitTxtLatinFont, kKitTxtSize);
    engine->processor()->SetHyphenationLanguage(0);
    return engine;
}

void KitTxtPagesOurs(benchmark::State& state)
{
    KitTxtBooks& books = Books();
    auto engine = books.ok ? KitTxtOpen(state.range(0) == 0 ? books.english : books.chinese) : nullptr;
    if (engine == nullptr) {
        state.SkipWithError("no book");
        return;
    }
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        auto page = std::make_shared<CMKTXTDocPageData>();
        page->setRcPage(pf::MakeRect(0, 0, 600, 800));
        page->setCurrentOffset(engine->fileStartPos());
        while (page != nullptr && engine->canPageNext(page.get())) {
            page = engine->getPageDownPageData(page.get());
            ++pages;
        }
    }
    state.counters["pages"] = pages;
}

void KitTxtDecodeOurs(benchmark::State& state)
{
    KitTxtBooks& books = Books();
    auto engine = books.ok ? KitTxtOpen(books.large) : nullptr;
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
    const std::u16string& text = state.range(0) == 0 ? books.englishText : books.chineseText;
    const std::vector<std::string> paragraphs = BenchParagraphs(text);
    BenchPangoLines(state, paragraphs, state.range(0) == 0 ? "DejaVu Sans" : "WenQuanYi Zen Hei", kKitTxtSize, 600);
}
BENCHMARK(KitTxtPagesRef)->Name("KitTxtPages/ref")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

BENCHMARK(KitTxtPagesOurs)->Name("KitTxtPages/ours")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(KitTxtDecodeOurs)->Name("KitTxtDecode/ours")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(KitTxtDecodeRef)->Name("KitTxtDecode/ref")->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

}  // namespace ORVIA_UNITY_ID
