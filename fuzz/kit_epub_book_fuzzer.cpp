// Whole EPUB books opened through the reading kit's EPUB engine: positions
// from percents, anchors and page-break lists of any length and order taken
// from the input, pages stepped both ways across chapters, the first page
// rendered small, a search step and a word picked, and a pagination pass
// cancelled at a chapter the input picks. The engines are started once.
//
// No crash, no index past a list, no page outside the book, no pass left
// running after the close.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/EpubEngineStart.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// The setup runs inside the static's initializer, so it happens on the first call alone and later
// calls just hand back the path. The process id in the name keeps fuzzers running side by side
// from overwriting each other's book.
const std::string& KitEpubFuzzFolder()
{
    static const std::string folder = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-kit-epub-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made + "/home");
        // Set before the engines start, so whatever reads ORVIA_HOME from then on gets this
        // process's own folder.
        setenv("ORVIA_HOME", (made + "/home").c_str(), 1);
        XEKInitialize(L"/nonexistent-resources/", nullptr, nullptr);
        StartEpubEngineOnce();
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        settings->setPageSize(pf::MakeSize(120, 160));
        return made;
    }();
    return folder;
}

// A byte of the input from the end (0 when short), for choices.
uint8_t Pick(const std::string& input, size_t n) { return n < input.size() ? uint8_t(input[input.size() - 1 - n]) : 0; }

// The two numbers form one position: nPageNumber carries the chapter, and the page counts from 1
// within that chapter. The rectangle matches the page size put in the settings.
std::shared_ptr<CMKEPubDocPageData> KitEpubPage(int32_t chapter, int32_t page)
{
    auto data = std::make_shared<CMKEPubDocPageData>();
    data->setRcPage(pf::MakeRect(0, 0, 120, 160));
    data->setNPageNumber(chapter);
    data->setNPageNumberOfChapter(page);
    return data;
}

// Null passes, since a step past either end of the book may give no page. The upper bound applies
// to the chapter number; the page within the chapter is only held to be at least 1.
void KitEpubCheckPage(CMKEPubEngine& engine, const CMKDocPageData* page)
{
    if (page == nullptr)
        return;
    FUZZ_CHECK(page->nPageNumber() >= 1 && page->nPageNumber() <= int64_t(engine.totalPageNumber()));
    FUZZ_CHECK(dynamic_cast<const CMKEPubDocPageData*>(page)->nPageNumberOfChapter() >= 1);
}

// Leaves the shared settings without a page-break list, whatever the input put there.
void KitEpubDrivePositions(CMKEPubEngine& engine, const std::string& input)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    // A page-break list of any length, order and sign.
    std::vector<int64_t> list;
    const size_t length = Pick(input, 0) % 12;
    // The last input byte gives the length (0 to 11) and the bytes before it the values, read as
    // signed. Entries 0, 3, 6 and 9 are scaled by 1000 and the others by 3, so bytes 5, 5, 0xFF
    // give 5000, 15, -3: out of order and of mixed sign.
    for (size_t i = 0; i < length; ++i)
        list.push_back(int64_t(int8_t(Pick(input, i + 1))) * (i % 3 == 0 ? 1000 : 3));
    pf::CValue pages = pf::CValue::Array();
    for (int64_t v : list)
        pages.Append(pf::CValue::Integer(v));
    // Below the first page, the first, an ordinary one, and 2^40, which a 32-bit page number
    // cannot hold.
    for (int64_t asked : {int64_t(-3), int64_t(1), int64_t(7), int64_t(1) << 40}) {
        const pf::CValue position = pf::CValue::Dictionary();
        position.Set(u"page", pf::CValue::Integer(asked));
        engine.getPosfromPagesInfo(pages, position);
        auto data = KitEpubPage(1, 1);
        engine.gotoPosition(data.get(), position);
        KitEpubCheckPage(engine, data.get());
    }
    settings->setPagesBreakInfo(list);
    // Fractions outside 0 to 1 are asked too, and must still land on a page of the book.
    for (float percent : {0.0f, 0.37f, 1.0f, -4.0f, 12.0f}) {
        const pf::CValue position = pf::CValue::Dictionary();
        engine.getPosfromPercent(percent, position);
        auto data = KitEpubPage(1, 1);
        engine.gotoPosition(data.get(), position);
        KitEpubCheckPage(engine, data.get());
        const pf::CValue here = pf::CValue::Dictionary();
        engine.getPositionfromData(data.get(), here);
    }
    // Up to four bytes from the middle: ten bytes of input give bytes 5 to 8, five give only bytes
    // 2 to 4. They need not be valid UTF-8.
    const std::string tag = input.size() > 4 ? input.substr(input.size() / 2, 4) : "p1";
    const pf::CValue anchored = pf::CValue::Dictionary();
    anchored.Set(u"tag", pf::CValue::Text(pf::FromUTF8(tag)));
    anchored.Set(u"chapter", pf::CValue::Integer(1 + Pick(input, 3) % 4));
    auto data = KitEpubPage(1, 1);
    engine.gotoPosition(data.get(), anchored);
    const pf::CValue here = pf::CValue::Dictionary();
    engine.getPositionfromData(data.get(), here);
    // The settings object outlives this book, so a list left here would carry over into the next
    // input.
    settings->setPagesBreakInfo(std::nullopt);
}

// Walks forward, then back from wherever that ended; page keeps the last page that was not null,
// which the word pick and selection then use.
void KitEpubDrivePages(CMKEPubEngine& engine, const std::string& input)
{
    std::shared_ptr<CMKDocPageData> page = KitEpubPage(1, 1);
    int width = 0, height = 0;
    uint8_t* pixels = engine.epubFlow()->getPageImageBytes(page.get(), &width, &height);
    // The bound is four times the 120 by 160 page each way. The caller owns the pixels and frees
    // them.
    FUZZ_CHECK(pixels == nullptr || (width > 0 && height > 0 && width <= 480 && height <= 640));
    CMKPageBuffer::Free(pixels);
    const int steps = 2 + Pick(input, 5) % 12;
    for (int i = 0; i < steps && page != nullptr; ++i) {
        std::shared_ptr<CMKDocPageData> next = engine.getDocPageDatafrom(page.get(), 1);
        KitEpubCheckPage(engine, next.get());
        if (next == nullptr)
            break;
        page = next;
    }
    for (int i = 0; i < steps && page != nullptr; ++i) {
        std::shared_ptr<CMKDocPageData> previous = engine.getDocPageDatafrom(page.get(), 0);
        KitEpubCheckPage(engine, previous.get());
        if (previous == nullptr)
            break;
        page = previous;
    }
    CMKEPubPage* flow = engine.epubFlow();
    pf::CPoint start, end;
    flow->getWordByPoint(page.get(), pf::MakePoint(Pick(input, 6) % 120, Pick(input, 7) % 160), &start, &end, false);
    flow->selectTextToPageEnd(page.get(), pf::MakePoint(10, 10));
    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::TextUTF8(input.size() > 3 ? input.substr(input.size() - 3) : "a"));
    search.Set(u"chapter", pf::CValue::Integer(1 + Pick(input, 8) % 3));
    flow->searchingFor(search);
}

void KitEpubDriveBook(const std::u16string& path, const std::string& input)
{
    auto engine = std::make_shared<CMKEPubEngine>();
    engine->setDocType(kMKDocEPUB);
    const int32_t opened = engine->openBookfromPath(path);
    FUZZ_CHECK(opened == kMKOpenFailed || opened == kMKOpened);
    if (opened != kMKOpened) {
        FUZZ_CHECK(engine->book() == nullptr);
        return;
    }
    FuzzGatePassed();
    KitEpubDrivePositions(*engine, input);
    KitEpubDrivePages(*engine, input);
    // A pass stopped at a chapter the input picks, then one the close stops.
    class Stopper : public CMKDocEngineDelegate {
    public:
        explicit Stopper(int at) : m_at(at) {}
        // Cancels through the shared setting at the m_at-th report: a picked byte of 6 gives 1 + 6
        // % 4 = 3, the third call.
        void processingPages(float) override
        {
            if (++m_seen >= m_at)
                CMKSettingData::sharedSetting()->setBEnablePagesBreak(false);
        }

    private:
        int m_at;
        int m_seen = 0;
    } stopper(1 + Pick(input, 9) % 4);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    engine->setDelegate(&stopper);
    engine->getPagesBreak(pf::CValue());
    // Required whether the stopper fired or the book ended before its count was reached.
    FUZZ_CHECK(engine->eGeneratePageBreak() == 2);
    // The stopper is a local whose count may already be reached; left in place, it would switch
    // the second pass off from the other thread.
    engine->setDelegate(nullptr);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    // The lambda holds its own shared_ptr, so the engine lives as long as the pass. The close does
    // not wait for the thread to begin, so it may come before, during or after the pass.
    std::thread pass([engine] { engine->getPagesBreak(pf::CValue()); });
    engine->closeBook();
    pass.join();
    FUZZ_CHECK(engine->book() == nullptr);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = KitEpubFuzzFolder() + "/book.epub";
    {
        // The inner scope closes the stream, so every byte is written out before the engine opens
        // the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The same bytes are both the book and the source of the choices, so changing a choice changes
    // the file too.
    KitEpubDriveBook(pf::FromUTF8(path), std::string(reinterpret_cast<const char*>(data), size));
    std::filesystem::remove(path);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
