// Any bytes as a plain-text book of the reading kit's TXT engine: the
// coding detected, blocks of a small size (taken from the first byte, so
// that invalid sequences, lone CRs and pairs of UTF-16 fall on block
// edges), ten pages forwards and five back, the first page drawn, a search
// for a word of the input through the whole book and a select-all.
//
// No crash; every page lies inside the file and every step moves; the
// search ends and its offsets stay inside the file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string& TxtFuzzFolder()
{
    static const std::string folder = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-kit-txt-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made + "/home");
        setenv("ORVIA_HOME", (made + "/home").c_str(), 1);
        const std::string root = ORVIA_RESOURCE_DIR "/../";
        EngineSetStart(std::wstring(root.begin(), root.end()).c_str(), nullptr);
        XEKRegisterFont(L"DefaultGBKFontName", L"" ORVIA_RESOURCE_DIR "/DefaultFonts/DroidSansFallback.ttf");
        return made;
    }();
    return folder;
}

std::shared_ptr<CMKTXTDocPageData> TxtFuzzPage(int32_t offset)
{
    auto page = std::make_shared<CMKTXTDocPageData>();
    page->setRcPage(pf::MakeRect(0, 0, 120, 160));
    page->setStartOffset(offset);
    page->setCurrentOffset(offset);
    return page;
}

void CheckPage(const CMKTXTEngine& engine, const CMKTXTDocPageData& page)
{
    FUZZ_CHECK(page.startOffset() >= engine.fileStartPos());
    FUZZ_CHECK(page.currentOffset() > page.startOffset());
    FUZZ_CHECK(page.currentOffset() <= engine.totalFileLength());
    FUZZ_CHECK(page.pageTextData() != nullptr);
}

void SearchBook(CMKTXTEngine& engine, const std::u16string& word)
{
    pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::Text(word));
    int64_t offset = 0;
    for (int calls = 0;; ++calls) {
        FUZZ_CHECK(calls < 100000);
        engine.searchingFor(search);
        const int64_t next = search.Get(u"offset").AsInteger();
        FUZZ_CHECK(next <= engine.totalFileLength());
        const pf::CValue hits = search.Get(u"searchResultsArray");
        for (size_t i = 0; i < hits.Count(); ++i) {
            const int64_t start = hits.At(i).Get(u"startOffset").AsInteger();
            FUZZ_CHECK(start >= 0 && start <= engine.totalFileLength());
        }
        if (search.Get(u"isEnd").AsBool())
            break;
        FUZZ_CHECK(next > offset);
        offset = next;
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::string path = TxtFuzzFolder() + "/book.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CMKTXTEngine engine;
    if (engine.openBookfromPath(pf::FromUTF8(path)) != kMKOpened)
        return 0;
    FuzzGatePassed();
    engine.updateBookSettings();
    engine.setPageBlockSize(size > 0 ? 16 + data[0] % 240 : 64);

    std::shared_ptr<CMKTXTDocPageData> page = TxtFuzzPage(engine.fileStartPos());
    std::shared_ptr<CMKTXTDocPageData> first;
    for (int n = 0; n < 10 && engine.canPageNext(page.get()); ++n) {
        auto next = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine.getDocPageDatafrom(page.get(), 1));
        if (next == nullptr)
            break;
        CheckPage(engine, *next);
        FUZZ_CHECK(next->startOffset() >= page->currentOffset() - 1);
        page = next;
        if (first == nullptr)
            first = next;
    }
    for (int n = 0; n < 5 && engine.canPagePrevious(page.get()); ++n) {
        auto before = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine.getDocPageDatafrom(page.get(), 0));
        if (before == nullptr)
            break;
        CheckPage(engine, *before);
        FUZZ_CHECK(before->startOffset() < page->startOffset());
        page = before;
    }
    if (first == nullptr)
        return 0;
    if (uint8_t* pixels = engine.txtFlow()->getPageImageBytes(first.get(), nullptr, nullptr))
        CMKPageBuffer::Free(pixels);
    pf::CPoint start, end;
    engine.txtFlow()->getWordByPoint(first.get(), {}, &start, &end, true);
    const std::u16string& content = first->pageTextData()->pageContent;
    const size_t word = content.find_first_not_of(u" \t\r\n");
    if (word != std::u16string::npos)
        SearchBook(engine, content.substr(word, 3));
    return 0;
}

}  // namespace ORVIA_UNITY_ID
