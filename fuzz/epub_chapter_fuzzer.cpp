// The XHTML chapter reader, its element handlers and the cascade over a
// hostile chapter: the input splits at the first kSheetMarker into one XHTML
// chapter and one style sheet, which replace chapter 1 and OEBPS/style.css of
// a small, otherwise sound book (the frames of a chapter may name chapters 2
// and 3, which are sound). The chapter is parsed and its items walked.
//
// A parse never crashes and answers a code; the items of a parsed chapter
// stand at their positions, carry the data their type says, and every text
// run and marker has a style; ids point inside the item list. The chapter's
// bytes also go through both forms of the white-space collapse. Read again
// with every element matched rather than matches shared along element paths,
// the chapter gives the same items with the same style records.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/XmlPart.h"
#include "fuzz/EpubEngineStart.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "tools/gen/books/EpubBookBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kSheetMarker[] = "\n@@@sheet@@@\n";

void CheckItems(const EPKChapterContent& content)
{
    const int count = static_cast<int>(content.items.size());
    for (int i = 0; i < count; ++i) {
        const EPKContentItem& item = *content.items[static_cast<size_t>(i)];
        FUZZ_CHECK(item.position == i);
        FUZZ_CHECK(item.type >= EPKItemType::kTextRun && item.type <= EPKItemType::kFloatEnd);
        FUZZ_CHECK(item.style != nullptr);
        switch (item.type) {
        case EPKItemType::kTextRun:
            FUZZ_CHECK(dynamic_cast<const EPKTextData*>(item.data.get()) != nullptr);
            FUZZ_CHECK(!static_cast<const EPKTextData&>(*item.data).text.IsEmpty());
            break;
        case EPKItemType::kPicture:
            FUZZ_CHECK(dynamic_cast<const EPKTextData*>(item.data.get()) != nullptr);
            FUZZ_CHECK(static_cast<const EPKTextData&>(*item.data).picture != nullptr);
            break;
        case EPKItemType::kSvgPicture: {
            const auto* picture = dynamic_cast<const EPKSvgPicture*>(item.data.get());
            FUZZ_CHECK(picture != nullptr && (!picture->shapes.empty() || !picture->images.empty()));
            for (const auto& shape : picture->shapes)
                FUZZ_CHECK(shape->CommandCount() > 0);
            break;
        }
        case EPKItemType::kTablePartStart:
            if (const auto* cell = dynamic_cast<const EPKCellAttributes*>(item.data.get())) {
                FUZZ_CHECK(cell->columnSpan >= 1 && cell->columnSpan <= 1000);
                FUZZ_CHECK(cell->rowSpan >= 1 && cell->rowSpan <= 65534);
            }
            break;
        default:
            break;
        }
    }
    for (const auto& [id, position] : content.idMap)
        FUZZ_CHECK(!id.IsEmpty() && position >= 0 && position <= count);
}

// A run's or a picture's text by its length, and whether it ends there:
// what a reading left in a reused buffer beyond it must not show.
std::wstring ItemText(const EPKContentItem& item)
{
    if (item.type != EPKItemType::kTextRun && item.type != EPKItemType::kPicture)
        return std::wstring();
    const CWideString& text = static_cast<const EPKTextData&>(*item.data).text;
    FUZZ_CHECK(text.GetString()[text.GetLength()] == L'\0');
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// The white-space collapse of UTF-8 (by blocks) and of wide text agree on
// the chapter's bytes where those are UTF-8 up to their first zero, where
// the UTF-8 form stops too.
void CompareCollapses(const std::string& bytes)
{
    const std::string text(bytes.c_str());
    wchar_t* decoded = nullptr;
    const int count = UTF8ToWideAlloc(&decoded, text.data(), static_cast<int>(text.size()));
    const std::unique_ptr<wchar_t[]> wide(decoded);
    if (count < 0 || wide == nullptr)
        return;
    for (const int mode : {0, kCollapseKeepLineEnds}) {
        for (const bool before : {false, true}) {
            std::string utf8 = bytes;
            std::wstring expected(wide.get(), static_cast<size_t>(count));
            bool utf8Flag = before;
            bool wideFlag = before;
            const int bytesLeft = CollapseWhiteSpaceUtf8(utf8.data(), utf8.size(), mode, &utf8Flag);
            expected.resize(static_cast<size_t>(CollapseWhiteSpace(expected.data(), mode, &wideFlag)));
            FUZZ_CHECK(bytesLeft >= 0 && static_cast<size_t>(bytesLeft) <= text.size());
            FUZZ_CHECK(utf8[static_cast<size_t>(bytesLeft)] == 0);
            std::vector<wchar_t> collapsed;
            const size_t end = WidenUTF8Into(collapsed, utf8.data(), static_cast<size_t>(bytesLeft), 0);
            FUZZ_CHECK(std::wstring(collapsed.data(), end) == expected);
            FUZZ_CHECK(utf8Flag == wideFlag);
        }
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEpubEngineOnce();

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t marker = input.find(kSheetMarker);
    const std::string chapter = input.substr(0, marker);
    const std::string sheet = marker == std::string::npos ? std::string() : input.substr(marker + sizeof kSheetMarker - 1);
    CompareCollapses(chapter);
    const std::string path = FuzzScratchPath("chapter.epub");
    const std::vector<unsigned char> book =
        CEpubBookBuilder::SmallBook().Set("OEBPS/text/ch1.xhtml", chapter).Set("OEBPS/style.css", sheet).Finish();
    FUZZ_CHECK(WriteFuzzFile(path, book.data(), book.size()));

    const std::wstring widePath = WidePath(path);
    CEPKPackage package(widePath.c_str(), WidePath(FuzzScratchFolder()).c_str());
    FUZZ_CHECK(package.OpenPackage(nullptr) == 0);
    const int status = package.EnsureChapterParsed(1);
    // A failed chapter keeps its code and is not read again.
    FUZZ_CHECK(package.EnsureChapterParsed(1) == status);
    const EPKChapterContent* content = package.ChapterContent(1);
    if (status == 0) {
        FUZZ_CHECK(content != nullptr);
        FuzzGatePassed();
        CheckItems(*content);
        // A second reading after a release gives the same items, with the
        // same texts, though it reuses the first reading's records and their
        // text buffers.
        const size_t items = content->items.size();
        std::vector<std::wstring> texts;
        for (const auto& item : content->items)
            texts.push_back(ItemText(*item));
        package.ReleaseParsedChapter(1);
        FUZZ_CHECK(package.EnsureChapterParsed(1) == 0);
        const EPKChapterContent* again = package.ChapterContent(1);
        FUZZ_CHECK(again != nullptr && again->items.size() == items);
        for (size_t i = 0; i < items; ++i)
            FUZZ_CHECK(ItemText(*again->items[i]) == texts[i]);
    }
    for (int n = 2; n <= package.SpineCount(); ++n) {
        if (const EPKChapterContent* other = package.ChapterContent(n))
            CheckItems(*other);
    }
    // Matching every element gives what sharing the matches of element
    // paths gave: the same items with the same style records (ids are
    // handed out in the same order).
    package.ReleaseParsedChapter(1);
    CEPKPackage shared(widePath.c_str(), WidePath(FuzzScratchFolder()).c_str());
    CEPKPackage unshared(widePath.c_str(), WidePath(FuzzScratchFolder()).c_str());
    FUZZ_CHECK(shared.OpenPackage(nullptr) == 0 && unshared.OpenPackage(nullptr) == 0);
    unshared.RuleStore().SetElementSharing(false);
    FUZZ_CHECK(shared.EnsureChapterParsed(1) == status && unshared.EnsureChapterParsed(1) == status);
    const EPKChapterContent* one = shared.ChapterContent(1);
    const EPKChapterContent* other = unshared.ChapterContent(1);
    FUZZ_CHECK((one == nullptr) == (other == nullptr));
    if (one != nullptr) {
        FUZZ_CHECK(one->items.size() == other->items.size());
        for (size_t i = 0; i < one->items.size(); ++i) {
            const EPKContentItem& a = *one->items[i];
            const EPKContentItem& b = *other->items[i];
            FUZZ_CHECK(a.type == b.type && a.flags == b.flags && a.paragraph == b.paragraph);
            FUZZ_CHECK((a.style == nullptr) == (b.style == nullptr));
            FUZZ_CHECK(a.style == nullptr || (a.style->Id == b.style->Id && a.style->Key == b.style->Key));
        }
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
