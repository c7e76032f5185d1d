// Real EPUB books from Debian opened as the kit opens them, at 600 by 800 px
// and 16 px text: every chapter counts as many pages as paging through it
// one page at a time hands out, and the text of all pages is the text of
// the chapters (the live manuals name each file many times in their spine,
// each time from another anchor: every passage shows once). Every page they
// hand out draws ink inside its content box (the figures are printed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/BookFixture.h"
#include "Engine/EPUB/Book/Chapter.h"
#include "Engine/EPUB/Chapter/ChapterText.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Package.h"
#include "support/common/Corpus.h"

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

// The book opened at the reader's settings on 600 by 800 px pages with
// margins of that many millimetres; null (and a failure) when it does not
// open.
IEPKBook* OpenAtReaderSettings(const std::string& path, double marginMm)
{
    const std::wstring wide(path.begin(), path.end());
    IEPKBook* book = CreateEPKBook(wide.c_str());
    EXPECT_NE(book, nullptr);
    if (book == nullptr)
        return nullptr;
    static __EKFONTFORCHARSET fonts[] = {{const_cast<wchar_t*>(L"DejaVu Sans"), 0, 0}};
    __EKLAYOUTPARAM param;
    param.portraitBox = {0, 0, 600 * 25.4 / 96, 800 * 25.4 / 96};
    param.portraitMargin = {marginMm, marginMm, marginMm, marginMm};
    param.fonts = fonts;
    param.fontCount = 1;
    param.fontScale = 1.2;
    param.reserved = 1;
    int flags = 0;
    if (book->SetLayoutParam(&param) != 0 || book->Open(&flags) != 0) {
        ADD_FAILURE() << path << " does not open";
        ReleaseEPKBook(book);
        return nullptr;
    }
    return book;
}

void PageThrough(const std::string& path)
{
    IEPKBook* book = OpenAtReaderSettings(path, 0);
    ASSERT_NE(book, nullptr);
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
            CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(p, &info));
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

class EpubBookCorpus : public EpkBookTest {
protected:
    // The pages of a book at the reader's settings with margins of 5 mm; how
    // many there are and how many draw no ink inside their content box (the
    // page box less the margins). Pages without ink are named in *blank.
    static void CountInkedPages(const std::string& path, int* pages, std::vector<int>* blank)
    {
        *pages = 0;
        constexpr double kMarginMm = 5;
        IEPKBook* book = OpenAtReaderSettings(path, kMarginMm);
        ASSERT_NE(book, nullptr);
        auto* epub = static_cast<CEPKBook*>(book);
        const int inset = static_cast<int>(std::floor(kMarginMm / 25.4 * 96));
        for (int n = 1; n <= book->GetChapterCount(); ++n) {
            IEPKChapter* chapter = book->GetChapter(n);
            for (int p = 1;; ++p) {
                CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(p, nullptr));
                if (page == nullptr)
                    break;
                ++*pages;
                int width = 0;
                int height = 0;
                const std::vector<unsigned char> gray = EpkBookTest::Draw(epub, page, &width, &height);
                bool ink = false;
                for (int y = inset; y < height - inset && !ink; ++y)
                    for (int x = inset; x < width - inset && !ink; ++x)
                        ink = gray[static_cast<size_t>(y) * width + x] < 160;
                if (!ink)
                    blank->push_back(*pages);
                chapter->ReleasePage(page);
            }
            chapter->ReleaseLayout(0);
        }
        ReleaseEPKBook(book);
    }
};

} // namespace

TEST_F(EpubBookCorpus, EveryPageHasInkInsideItsContentBox)
{
    std::vector<std::string> names = {"ubuntu-packaging-guide.epub"};
    for (const char* language : {"ca", "de", "en", "es", "fr", "it", "ja", "pl", "pt_BR", "ro"})
        names.push_back(std::string("live-manual.") + language + ".epub");
    int books = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = CorpusDocument(name);
        if (path.empty())
            continue;
        ++books;
        int pages = 0;
        std::vector<int> blank;
        CountInkedPages(path, &pages, &blank);
        std::string listed;
        for (int page : blank)
            listed += " " + std::to_string(page);
        const int inked = pages - static_cast<int>(blank.size());
        std::printf("%s: %d of %d pages with ink inside the content box%s%s\n", name.c_str(), inked, pages,
                    blank.empty() ? "" : "; without:", listed.c_str());
        EXPECT_GT(pages, 0);
        // A page without ink is a fault of the paging: space or a line break
        // that shows nothing carried the flow onto a page of its own.
        EXPECT_TRUE(blank.empty()) << "pages without ink:" << listed;
    }
    if (books == 0)
        GTEST_SKIP() << "no corpus EPUB in " << CorpusFolder() << " (run scripts/fetch-corpus.sh with network)";
}

TEST_F(EpubBookCorpus, CountedPagesArePagedAndShowTheChaptersText)
{
    for (const char* name : {"ubuntu-packaging-guide.epub", "live-manual.en.epub", "live-manual.ja.epub"}) {
        SCOPED_TRACE(name);
        ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, name);
        PageThrough(path);
    }
}

}  // namespace ORVIA_UNITY_ID
