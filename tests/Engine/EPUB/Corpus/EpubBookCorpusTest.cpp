// Real EPUB books from Debian opened as the kit opens them, at 600 by 800 px
// and 16 px text: every chapter counts as many pages as paging through it
// one page at a time hands out, and the text of all pages is the text of
// the chapters (the live manuals name each file many times in their spine,
// each time from another anchor: every passage shows once).
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/Chapter.h"
#include "Engine/EPUB/Chapter/ChapterText.h"
#include "Engine/EPUB/Book/BookFixture.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Package.h"
#include "support/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

// Letters and digits only, so that line ends and list markers do not count.
std::wstring Letters(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        if (std::iswalnum(static_cast<wint_t>(c)))
            out += c;
    return out;
}

using EpubBookCorpus = EpkBookTest;

void PageThrough(const std::string& path)
{
    const std::wstring wide(path.begin(), path.end());
    IEPKBook* book = CreateEPKBook(wide.c_str());
    ASSERT_NE(book, nullptr);
    static __EKFONTFORCHARSET fonts[] = {{const_cast<wchar_t*>(L"DejaVu Sans"), 0, 0}};
    __EKLAYOUTPARAM param;
    param.portraitBox = {0, 0, 600 * 25.4 / 96, 800 * 25.4 / 96};
    param.fonts = fonts;
    param.fontCount = 1;
    param.fontScale = 1.2;
    param.reserved = 1;
    ASSERT_EQ(book->SetLayoutParam(&param), 0);
    int flags = 0;
    ASSERT_EQ(book->Open(&flags), 0);
    auto* epub = static_cast<CEPKBook*>(book);
    for (int n = 1; n <= book->GetChapterCount(); ++n) {
        SCOPED_TRACE(n);
        auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(n));
        int counted = 0;
        ASSERT_EQ(chapter->CountPages(&counted), 0);
        std::wstring paged;
        int pages = 0;
        for (int p = 1;; ++p) {
            EPKPageInfo info;
            CXEKPage* page = chapter->GetPage(p, &info);
            if (page == nullptr) {
                EXPECT_EQ(info.status, 52030151);
                break;
            }
            pages = p;
            paged += chapter->PlacedText(p);
            chapter->ReleasePage(page);
        }
        EXPECT_EQ(pages, counted);
        const EPKChapterContent* content = epub->Package()->ChapterContent(n);
        ASSERT_NE(content, nullptr);
        const std::wstring expected = Letters(EPKChapterText(*content));
        const std::wstring shown = Letters(paged);
        // List markers are the layout's own: the chapter's text is found in
        // the pages in order.
        size_t at = 0;
        size_t missing = 0;
        for (wchar_t c : expected) {
            const size_t found = shown.find(c, at);
            if (found == std::wstring::npos)
                ++missing;
            else
                at = found + 1;
        }
        EXPECT_EQ(missing, 0u);
        EXPECT_LE(shown.size(), expected.size() + expected.size() / 20 + 64);
        chapter->ReleaseLayout(0);
    }
    ReleaseEPKBook(book);
}

} // namespace

TEST_F(EpubBookCorpus, CountedPagesArePagedAndShowTheChaptersText)
{
    for (const char* name : {"ubuntu-packaging-guide.epub", "live-manual.en.epub", "live-manual.ja.epub"}) {
        SCOPED_TRACE(name);
        ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, name);
        PageThrough(path);
    }
}

}  // namespace ORVIA_UNITY_ID
