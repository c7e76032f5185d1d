// The table of contents of a plain-text book from hostile files: the input is
// split (at its first two bytes' count) into a cached heading list, read as a
// property list (wrong types, offsets out of order or past the end), and the
// book's bytes. The cache is checked and loaded, every entry looked up by
// offset, then the bytes are scanned line by line and the scan stopped at a
// line chosen by the input.
//
// No crash; a loaded list ascends and lies inside the book; a lookup answers
// the title of an entry at or before its offset; every line read moves on.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTCatalog.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string& CatalogFuzzFolder()
{
    static const std::string folder = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-kit-txt-catalog-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made + "/home");
        setenv("ORVIA_HOME", (made + "/home").c_str(), 1);
        return made;
    }();
    return folder;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 256 * 1024)
        return 0;
    const size_t cacheSize = std::min<size_t>((size_t{data[0]} << 8 | data[1]), size - 3);
    const uint8_t coding = data[2] % 6;
    const uint8_t* cacheBytes = data + 3;
    const uint8_t* bookBytes = cacheBytes + cacheSize;
    const size_t bookSize = size - 3 - cacheSize;

    const std::string book = CatalogFuzzFolder() + "/novel.txt";
    WriteBytes(book, bookBytes, bookSize);
    const std::u16string path = pf::FromUTF8(book);
    const std::string cache = CMKTXTCatalog::cacheFilePath(path);
    FUZZ_CHECK(!cache.empty());
    WriteBytes(cache, cacheBytes, cacheSize);
    // The cache is made newer than the book, so that it is taken when sound.
    std::error_code error;
    std::filesystem::last_write_time(
        cache, std::filesystem::last_write_time(book, error) + std::chrono::seconds(1), error);
    FuzzGatePassed();

    CMKTXTCatalog catalog(path, CMKTXTEngine::stringEncodingOf(coding), coding);
    if (catalog.hasGeneratedOutlines(path)) {
        catalog.loadOutline(path, CMKTXTEngine::stringEncodingOf(coding), coding);
        const pf::CValue list = catalog.arrayOfCatalog();
        int64_t previous = -1;
        for (size_t i = 0; i < list.Count(); ++i) {
            const int64_t page = list.At(i).Get(u"page").AsInteger();
            FUZZ_CHECK(page > previous && page < static_cast<int64_t>(bookSize));
            previous = page;
            const std::optional<std::u16string> title = catalog.getCatalogTextByPageIndex(static_cast<int32_t>(page));
            FUZZ_CHECK(title && *title == list.At(i).Get(u"title").AsText());
        }
        FUZZ_CHECK(list.Count() == 0 || !catalog.getCatalogTextByPageIndex(static_cast<int32_t>(
                                            list.At(0).Get(u"page").AsInteger() - 1)));
    }

    // A scan stopped at a line the input picks (its last byte).
    const int stopAt = data[size - 1];
    if (!catalog.openFile(path))
        return 0;
    for (int line = 0; line < stopAt && catalog.currentOffset() < catalog.totalFileLength(); ++line) {
        const int32_t before = catalog.currentOffset();
        const std::optional<std::string> bytes = catalog.readNextLineData();
        FUZZ_CHECK(catalog.startOffset() == before);
        FUZZ_CHECK(catalog.currentOffset() > before && catalog.currentOffset() <= catalog.totalFileLength());
        if (!bytes)
            continue;
        FUZZ_CHECK(bytes->size() < static_cast<size_t>(CMKTXTCatalog::kLineChunk));
        const uint32_t encoding = coding == kMKTxtUTF16LE   ? pf::kEncodingUTF16LE
                                  : coding == kMKTxtUTF16BE ? pf::kEncodingUTF16BE
                                                            : CMKTXTEngine::stringEncodingOf(coding);
        if (const std::optional<std::u16string> text = pf::Decode(bytes->data(), bytes->size(), encoding)) {
            if (catalog.formatLineText(*text)) {
                FUZZ_CHECK(!catalog.lineUnderTest().empty());
                FUZZ_CHECK(catalog.lineUnderTest().size() <= CMKTXTCatalog::kMaxLineUnits);
                catalog.analyseLineText();
            }
        }
    }
    catalog.closeFile();
    // The whole scan, stopped before it starts: no cache is written.
    std::filesystem::remove(cache, error);
    catalog.generateCatalogEnd();
    catalog.getOutline();
    FUZZ_CHECK(!std::filesystem::exists(cache));
    return 0;
}

}  // namespace ORVIA_UNITY_ID
