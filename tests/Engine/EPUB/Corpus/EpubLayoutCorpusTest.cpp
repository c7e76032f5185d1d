// Every chapter of real EPUB books from Debian paginated through the layout
// test host with DejaVu Sans and WenQuanYi Zen Hei at 600 by 800 px, counting
// only and keeping pages, to the same page count: every glyph stands inside
// the page's content box, and the text of all pages,
// read in order, is the chapter's text, nothing lost or doubled at page
// breaks (white space aside: lines end where the processor breaks them).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Engine/EPUB/EpubFixture.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "support/common/Corpus.h"
#include "support/epub/EpubLayoutHost.h"

namespace ORVIA_UNITY_ID {

namespace {

using EpubLayoutCorpus = EpubBookTest;

constexpr int kDpi = 96;
constexpr double kWidthPx = 600;
constexpr double kHeightPx = 800;
constexpr double kMarginPx = 24;

wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

void AppendVisible(std::wstring& out, const wchar_t* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c > L' ' && c != 0xA0 && c != 0x3000 && c != 0xAD && c != 0x200B)
            out += Fold(c);
    }
}

struct BookFigures {
    int chapters = 0;
    int pages = 0;
    size_t characters = 0;
    size_t anchors = 0; // ids found on the page their first glyph shows on
};

BookFigures PaginateBook(const std::string& path, const std::wstring& working)
{
    BookFigures figures;
    const std::wstring wide(path.begin(), path.end());
    CEPKPackage package(wide.c_str(), working.c_str());
    EXPECT_EQ(package.OpenPackage(nullptr), 0);
    std::unique_ptr<CEpubLayoutHost> host = CEpubLayoutHost::WithSystemFonts(kDpi);
    if (!host) {
        ADD_FAILURE() << "DejaVu Sans or WenQuanYi Zen Hei is not installed";
        return figures;
    }
    host->SetPackage(&package);
    CEPKLayoutSettings settings;
    __EKLAYOUTPARAM param;
    const double mm = 25.4 / kDpi;
    param.portraitBox = {0, 0, kWidthPx * mm, kHeightPx * mm};
    param.portraitMargin = {kMarginPx * mm, kMarginPx * mm, kMarginPx * mm, kMarginPx * mm};
    param.dpi = kDpi;
    param.defaultFontSize = 12; // 16 px
    EXPECT_EQ(settings.SetLayoutParam(&param), 0);
    settings.SetAnchorCapture(true);
    CEPKLayout layout(EPKLayoutBook{&package, host.get(), &settings});
    EXPECT_TRUE(layout.PrepareChapters(package.SpineCount()));
    // A second layout only counts, as the book counts pages ahead.
    CEPKLayout counting(EPKLayoutBook{&package, host.get(), &settings});
    EXPECT_TRUE(counting.PrepareChapters(package.SpineCount()));
    counting.SetCountingMode(true);
    for (int chapter = 1; chapter <= package.SpineCount(); ++chapter) {
        if (package.EnsureChapterParsed(chapter) != 0)
            continue;
        const EPKChapterContent* content = package.ChapterContent(chapter);
        if (content == nullptr)
            continue;
        const int pages = layout.LayoutChapter(content, chapter, 0, 0, 0);
        EXPECT_GE(pages, 1) << chapter;
        EXPECT_EQ(counting.LayoutChapter(content, chapter, 0, 0, 0), pages) << chapter;
        ++figures.chapters;
        figures.pages += pages;

        std::wstring expected;
        for (const auto& item : content->items) {
            if (item->type != EPKItemType::kTextRun)
                continue;
            const auto* data = dynamic_cast<const EPKTextData*>(item->data.get());
            if (data != nullptr)
                AppendVisible(expected, data->text.GetString(), data->text.GetLength());
        }
        std::wstring shown;
        std::map<int, int> firstPage; // text item -> the page of its first glyph
        int outside = 0;
        for (int page = 1; page <= pages; ++page) {
            const CEpubLayoutHost::Objects* objects = host->PageObjects(chapter, page);
            if (objects == nullptr)
                continue;
            for (const auto& object : *objects) {
                if (object->kind != EPKPageObjectKind::kText)
                    continue;
                const auto& text = static_cast<const EPKTextObject&>(*object);
                for (int g = 0; g < text.placed; ++g) {
                    const double x = text.origins[static_cast<size_t>(g) * 2] / mm;
                    const double y = text.origins[static_cast<size_t>(g) * 2 + 1] / mm;
                    if (x < kMarginPx - 0.01 || x > kWidthPx - kMarginPx + 0.01 || y < kMarginPx - 0.01 ||
                        y > kHeightPx - kMarginPx + 0.01)
                        ++outside;
                }
                const EPKContentItem* item = text.item >= 0 && static_cast<size_t>(text.item) < content->items.size()
                                                 ? content->items[static_cast<size_t>(text.item)].get()
                                                 : nullptr;
                if (item != nullptr && item->type == EPKItemType::kTextRun) {
                    AppendVisible(shown, text.text, static_cast<size_t>(text.placed));
                    firstPage.emplace(text.item, page);
                }
            }
        }
        EXPECT_EQ(outside, 0) << path << " chapter " << chapter;
        EXPECT_TRUE(shown == expected) << path << " chapter " << chapter << ": " << shown.size() << " of "
                                       << expected.size() << " characters shown";
        figures.characters += expected.size();
        // Every id is found by the first anchor record at or after the item
        // where its element began, on the page that item's first glyph shows on.
        for (const auto& [id, begins] : content->idMap) {
            const EPKAnchorRecord* found = host->AnchorFrom(chapter, begins);
            if (found == nullptr)
                continue; // nothing is shown after the id
            const auto first = firstPage.find(found->item);
            if (first == firstPage.end())
                continue; // a picture
            EXPECT_EQ(found->page, first->second) << path << " chapter " << chapter;
            ++figures.anchors;
        }
        package.ReleaseParsedChapter(chapter);
    }
    return figures;
}

TEST_F(EpubLayoutCorpus, UbuntuPackagingGuidePaginates)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "ubuntu-packaging-guide.epub");
    const BookFigures figures = PaginateBook(path, folder.WidePath());
    EXPECT_EQ(figures.chapters, 125);
    EXPECT_GT(figures.pages, 125);
    EXPECT_GT(figures.characters, 700000u);
    EXPECT_GT(figures.anchors, 20u);
    RecordProperty("anchors", static_cast<int>(figures.anchors));
    RecordProperty("pages", figures.pages);
}

TEST_F(EpubLayoutCorpus, LiveManualPaginates)
{
    for (const char* book : {"live-manual.en.epub", "live-manual.ja.epub"}) {
        ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, book);
        const BookFigures figures = PaginateBook(path, folder.WidePath());
        EXPECT_GT(figures.chapters, 10) << book;
        EXPECT_GT(figures.pages, figures.chapters) << book;
        EXPECT_GT(figures.anchors, 100u) << book;
        RecordProperty(std::string(book) + ".pages", figures.pages);
        RecordProperty(std::string(book) + ".chapters", figures.chapters);
        RecordProperty(std::string(book) + ".anchors", static_cast<int>(figures.anchors));
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
