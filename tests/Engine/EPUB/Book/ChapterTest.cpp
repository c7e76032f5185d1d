#include "Engine/EPUB/Book/Chapter.h"

#include <gtest/gtest.h>

#include "BookFixture.h"
#include "Engine/EPUB/Layout/Layout.h"

namespace ORVIA_UNITY_ID {

using EPKChapterTest = EpkBookTest;

// Chapter 1 of 40 paragraphs fills many small pages.
TEST_F(EPKChapterTest, GetPageLaysOutInBatchesAndCountsFromTheEnd)
{
    int status = 0;
    CEPKBook* book = OpenBook(BookWithChapter(Paragraphs(40)), &status);
    ASSERT_EQ(status, 0);
    auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(1));
    EPKPageInfo info;

    EXPECT_EQ(chapter->GetPage(0, &info), nullptr);
    EXPECT_EQ(info.status, 52030121);

    CXEKPage* first = static_cast<CXEKPage*>(chapter->GetPage(1, &info));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.pageNumber, 1);
    EXPECT_EQ(info.pageCount, -1);
    // A first request lays out eight pages (the chapter has more).
    EXPECT_EQ(chapter->State(), 1);
    EXPECT_EQ(chapter->LaidOutCount(), 8);
    EXPECT_NE(PageText(chapter, 1).find(L"Paragraph 1 "), std::wstring::npos);
    chapter->ReleasePage(first);

    CXEKPage* third = static_cast<CXEKPage*>(chapter->GetPage(3, &info));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(info.pageNumber, 3);
    EXPECT_GT(info.fraction, 0);
    EXPECT_LT(info.fraction, 1);
    chapter->ReleasePage(third);

    CXEKPage* last = static_cast<CXEKPage*>(chapter->GetPage(-1, &info));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(chapter->State(), 2);
    const int count = info.pageCount;
    ASSERT_GT(count, 8);
    EXPECT_EQ(info.pageNumber, count);
    EXPECT_NE(PageText(chapter, count).find(L"Paragraph 40 "), std::wstring::npos);
    chapter->ReleasePage(last);

    EXPECT_EQ(chapter->GetPage(count + 1, &info), nullptr);
    EXPECT_EQ(info.status, 52030151);
    EXPECT_EQ(info.pageCount, count);
    EXPECT_EQ(chapter->GetPage(-count - 1, &info), nullptr);
    EXPECT_EQ(info.status, 52030157);

    // Every paragraph on exactly one page, in order.
    std::wstring all;
    for (int n = 1; n <= count; ++n) {
        CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(n, nullptr));
        ASSERT_NE(page, nullptr);
        all += PageText(chapter, n);
        chapter->ReleasePage(page);
    }
    size_t at = 0;
    for (int p = 1; p <= 40; ++p) {
        const std::wstring word = L"Paragraph " + std::to_wstring(p) + L" ";
        const size_t found = all.find(word, at);
        ASSERT_NE(found, std::wstring::npos) << p;
        EXPECT_EQ(all.find(word, found + 1), std::wstring::npos) << p;
        at = found;
    }

    // Counting leaves the chapter unprepared with no pages, and agrees.
    int counted = 0;
    ASSERT_EQ(chapter->CountPages(&counted), 0);
    EXPECT_EQ(counted, count);
    EXPECT_EQ(chapter->State(), 0);
    EXPECT_EQ(chapter->RecordCount(), 0);
}

// A negative page on a fresh chapter lays it out whole at once.
TEST_F(EPKChapterTest, TheLastPageOfAFreshChapter)
{
    int status = 0;
    CEPKBook* book = OpenBook(BookWithChapter(Paragraphs(20)), &status);
    ASSERT_EQ(status, 0);
    auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(1));
    EPKPageInfo info;
    CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(-1, &info));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(chapter->State(), 2);
    EXPECT_EQ(info.pageNumber, info.pageCount);
    chapter->ReleasePage(page);
}

TEST_F(EPKChapterTest, ReleasedPagesStayBuiltForTheCacheSize)
{
    for (const unsigned size : {3u, 0u}) {
        SCOPED_TRACE(size);
        int status = 0;
        CEPKBook* book = OpenBook(BookWithChapter(Paragraphs(40)), &status, nullptr, SmallPages(size));
        ASSERT_EQ(status, 0);
        auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(1));
        CXEKPage* one = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
        ASSERT_NE(one, nullptr);
        chapter->ReleasePage(one);
        const uint32_t built = book->GetDocument()->GetPageCountValue();
        // Two further hand-outs, then page 1 again.
        for (int n : {2, 3}) {
            CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(n, nullptr));
            ASSERT_NE(page, nullptr);
            chapter->ReleasePage(page);
        }
        CXEKPage* again = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
        ASSERT_NE(again, nullptr);
        if (size == 3) {
            EXPECT_EQ(again, one);
            EXPECT_EQ(chapter->Record(1)->page, one);
            EXPECT_EQ(book->GetDocument()->GetPageCountValue(), built + 2);
        } else {
            // Every release freed its page and its place in the document:
            // page 1 was built anew, the only page alive.
            EXPECT_EQ(book->GetDocument()->GetPageCountValue(), built + 1);
            EXPECT_EQ(chapter->CachedPages(), 0u);
        }
        chapter->ReleasePage(again);
        // Releasing twice changes nothing.
        chapter->ReleasePage(again);
    }
}

// A page handed out outlives the layout that made it: counting, releasing
// the layout or the book's chapters leave it drawable until it is given
// back.
TEST_F(EPKChapterTest, AHeldPageSurvivesCountingAndReleases)
{
    int status = 0;
    CEPKBook* book = OpenBook(BookWithChapter(Paragraphs(10)), &status);
    ASSERT_EQ(status, 0);
    auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(1));
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        CXEKPage* held = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
        ASSERT_NE(held, nullptr);
        const size_t inkBefore = Ink(Draw(book, held));
        ASSERT_GT(inkBefore, 0u);
        int count = 0;
        if (how == 0)
            ASSERT_EQ(chapter->CountPages(&count), 0);
        else if (how == 1)
            chapter->ReleaseLayout(0);
        else
            book->ReleaseChapters(0);
        EXPECT_EQ(chapter->RecordCount(), 0);
        EXPECT_EQ(Ink(Draw(book, held)), inkBefore);
        chapter->ReleasePage(held);
    }
}

// Pages let go leave the book's document: paging chapter after chapter keeps
// only the pages alive there, and a page held meanwhile moves down to its new
// place and still draws.
TEST_F(EPKChapterTest, PagesLetGoLeaveTheDocument)
{
    CEpubBookBuilder builder = BookWithChapter(Paragraphs(30));
    for (const char* other : {"OEBPS/text/ch2.xhtml", "OEBPS/text/ch3.xhtml"})
        builder.Set(other, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                           "<head><title>More</title></head><body>" +
                               Paragraphs(30) + "</body></html>\n");
    int status = 0;
    CEPKBook* book = OpenBook(builder, &status);
    ASSERT_EQ(status, 0);
    IXEKDoc* doc = book->GetDocument();
    const uint32_t before = doc->GetPageCountValue();
    auto chapter = [&](int n) { return static_cast<CEPKChapter*>(book->GetChapter(n)); };
    // Every page of a chapter handed out and given back, then its layout let go.
    auto pageThrough = [&](int n) {
        int count = 0;
        ASSERT_EQ(chapter(n)->CountPages(&count), 0);
        ASSERT_GT(count, 3) << n;
        for (int p = 1; p <= count; ++p) {
            IXEKPage* page = chapter(n)->GetPage(p, nullptr);
            ASSERT_NE(page, nullptr) << n << " " << p;
            chapter(n)->ReleasePage(page);
        }
        chapter(n)->ReleaseLayout(1);
    };

    pageThrough(1);
    EXPECT_EQ(doc->GetPageCountValue(), before);
    // Chapter 1's cached pages stand before the held one until they go.
    int count = 0;
    ASSERT_EQ(chapter(1)->CountPages(&count), 0);
    for (int p = 1; p <= 3; ++p)
        chapter(1)->ReleasePage(chapter(1)->GetPage(p, nullptr));
    CXEKPage* held = static_cast<CXEKPage*>(chapter(2)->GetPage(2, nullptr));
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetPageIndex(), before + 4);
    const size_t ink = Ink(Draw(book, held));
    ASSERT_GT(ink, 0u);
    chapter(1)->ReleaseLayout(1);
    EXPECT_EQ(held->GetPageIndex(), before + 1);
    EXPECT_EQ(doc->GetPageCountValue(), before + 1);
    EXPECT_EQ(Ink(Draw(book, held)), ink);

    for (int round = 0; round < 4; ++round) {
        for (int n : {3, 1, 2}) {
            SCOPED_TRACE(round * 3 + n);
            pageThrough(n);
            // The held page alone: nothing of the pages let go is left.
            EXPECT_EQ(doc->GetPageCountValue(), before + 1);
        }
    }
    EXPECT_EQ(Ink(Draw(book, held)), ink);
    chapter(2)->ReleasePage(held);
    EXPECT_EQ(doc->GetPageCountValue(), before);
}

TEST_F(EPKChapterTest, PagesByPositionPercentAndLink)
{
    int status = 0;
    CEPKBook* book = OpenBook(BookWithChapter(Paragraphs(40)), &status);
    ASSERT_EQ(status, 0);
    auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(1));
    EPKPageInfo info;

    CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPageAtLink(L"ePub2VELM://1#p30", &info));
    ASSERT_NE(page, nullptr);
    const int linked = info.pageNumber;
    EXPECT_GT(linked, 1);
    EXPECT_NE(PageText(chapter, linked).find(L"Paragraph 30 "), std::wstring::npos);
    chapter->ReleasePage(page);

    // The bare anchor works too; an unknown anchor leads to the start.
    page = chapter->GetPageAtLink(L"p30", &info);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(info.pageNumber, linked);
    chapter->ReleasePage(page);
    page = chapter->GetPageAtLink(L"ePub2VELM://1#nowhere", &info);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(info.pageNumber, 1);
    chapter->ReleasePage(page);
    EXPECT_EQ(chapter->GetPageAtLink(L"ePub2VELM://2#p30", &info), nullptr);
    EXPECT_EQ(info.status, 52030245);

    // The position of a page leads back to it.
    page = chapter->GetPage(5, &info);
    ASSERT_NE(page, nullptr);
    chapter->ReleasePage(page);
    const __EKFLOWPOSITION position = info.position;
    page = chapter->GetPageAtPosition(&position, &info);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(info.pageNumber, 5);
    chapter->ReleasePage(page);

    page = chapter->GetPageAtPercent(0, &info);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(info.pageNumber, 1);
    chapter->ReleasePage(page);
    page = chapter->GetPageAtPercent(1.0, &info);
    ASSERT_NE(page, nullptr);
    EXPECT_GE(info.pageNumber, linked);
    chapter->ReleasePage(page);

    EPKLinkPosition where;
    ASSERT_EQ(chapter->GetLinkPosition(L"ePub2VELM://1#p30", &where), 0);
    EXPECT_GT(where.fraction, 0.5);
    EXPECT_EQ(chapter->GetLinkPosition(L"ePub2VELM://3", &where), 52030245);

    EPKChapterSizeInfo size;
    ASSERT_EQ(chapter->GetSizeInfo(&size), 0);
    EXPECT_GT(size.size, 0);
    EXPECT_GT(size.fraction, 0.5);
    EXPECT_LT(size.fraction, 1);
}

// A spine naming one file three times, each entry from its own anchor:
// every passage shows once, in the chapter its entry begins.
TEST_F(EPKChapterTest, SpineEntriesWithFragmentsShowEachPassageOnce)
{
    std::string opf = CEpubBookBuilder::SmallOpf();
    auto replace = [&opf](const std::string& from, const std::string& to) {
        opf.replace(opf.find(from), from.size(), to);
    };
    replace("<item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"ch1b\" href=\"text/ch1.xhtml#b\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"ch1c\" href=\"text/ch1.xhtml#c\" media-type=\"application/xhtml+xml\"/>");
    replace("<itemref idref=\"ch1\"/>", "<itemref idref=\"ch1\"/><itemref idref=\"ch1b\"/><itemref idref=\"ch1c\"/>");
    CEpubBookBuilder builder = BookWithChapter("<div><h1>Alpha</h1><p>First words.</p></div>"
                                               "<div id=\"b\"><h1>Beta</h1><p>Second words.</p></div>"
                                               "<h1 id=\"c\">Gamma</h1><p>Third words.</p>");
    builder.Set(CEpubBookBuilder::kOpfPath, opf);
    int status = 0;
    CEPKBook* book = OpenBook(builder, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(book->GetChapterCount(), 5);
    const wchar_t* expected[] = {L"AlphaFirstwords.", L"BetaSecondwords.", L"GammaThirdwords."};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(n));
        EPKPageInfo info;
        CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(-1, &info));
        ASSERT_NE(page, nullptr);
        std::wstring text;
        for (int p = 1; p <= info.pageCount; ++p)
            for (wchar_t c : PageText(chapter, p))
                if (c > L' ')
                    text += c;
        chapter->ReleasePage(page);
        EXPECT_EQ(text, expected[n - 1]);
    }
}

// Entries sharing one file count only their passages toward the book's
// size: their shares add up to what the file alone would have, in the
// passages' proportions, so percents land in the chapter that shows them.
TEST_F(EPKChapterTest, SpineEntriesSharingAFileCountTheirPassages)
{
    std::string opf = CEpubBookBuilder::SmallOpf();
    auto replace = [&opf](const std::string& from, const std::string& to) {
        opf.replace(opf.find(from), from.size(), to);
    };
    replace("<item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"ch1b\" href=\"text/ch1.xhtml#b\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"ch1c\" href=\"text/ch1.xhtml#c\" media-type=\"application/xhtml+xml\"/>");
    replace("<itemref idref=\"ch1\"/>", "<itemref idref=\"ch1\"/><itemref idref=\"ch1b\"/><itemref idref=\"ch1c\"/>");
    const std::string first = "<div><p>" + std::string(400, 'a') + "</p></div>";
    const std::string second = "<div id=\"b\"><p>" + std::string(100, 'b') + "</p></div>";
    const std::string third = "<p id=\"c\">" + std::string(1000, 'c') + "</p>";
    CEpubBookBuilder builder = BookWithChapter(first + second + third);
    builder.Set(CEpubBookBuilder::kOpfPath, opf);
    int status = 0;
    CEPKBook* book = OpenBook(builder, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(book->GetChapterCount(), 5);
    EPKChapterSizeInfo sizes[5];
    double shares = 0;
    for (int n = 1; n <= 5; ++n) {
        ASSERT_EQ(book->GetChapter(n)->GetSizeInfo(&sizes[n - 1]), 0) << n;
        shares += sizes[n - 1].fraction;
    }
    EXPECT_NEAR(shares, 1.0, 1e-9);
    // From the second anchor's attribute to the third's: the second
    // passage but for "<div " and with "<p " of the third.
    EXPECT_EQ(sizes[1].size, static_cast<int>(second.size()) - 2);
    EXPECT_GT(sizes[2].size, 1000);
    EXPECT_LT(sizes[2].size, 1100);
    EXPECT_GT(sizes[0].size, 400);
    EXPECT_LT(sizes[0].size, sizes[2].size);
    const int file = sizes[0].size + sizes[1].size + sizes[2].size;
    EXPECT_NEAR(sizes[2].fraction / sizes[0].fraction, static_cast<double>(sizes[2].size) / sizes[0].size, 1e-9);
    EXPECT_GT(file, 1500);
}

// Space that shows nothing at a chapter's end (the bottom padding of a box
// without border or background, or a bottom margin) stops at the page's
// bottom instead of making an empty last page; a padding with a background
// shows, and goes on onto the next page. Counting agrees with the layout.
TEST_F(EPKChapterTest, TrailingSpaceMakesNoEmptyLastPage)
{
    // The small pages hold 136 px of content; the text line ends near 120 px.
    const struct {
        const char* css;
        const char* body;
        int pages;
    } kCases[] = {
        {"p{margin:0; padding:100px 0 40px 0}", "<p>Last</p>", 1},
        {"p{margin:0 0 40px 0; padding-top:100px}", "<p>Last</p>", 1},
        {"div{padding-bottom:30px} p{margin:0; padding:100px 0 20px 0}", "<div><p>Last</p></div>", 1},
        {"p{margin:0; padding:100px 0 40px 0; background-color:#cccccc}", "<p>Last</p>", 2},
        {"p{margin:0; padding:100px 0 40px 0}", "<p>Last</p><p>Next</p>", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.css) + " " + c.body);
        int status = 0;
        CEPKBook* book = OpenBook(BookWithChapter(c.body, std::string("body{margin:0} ") + c.css), &status);
        ASSERT_EQ(status, 0);
        auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(1));
        EPKPageInfo info;
        CXEKPage* last = static_cast<CXEKPage*>(chapter->GetPage(-1, &info));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(info.pageCount, c.pages);
        chapter->ReleasePage(last);
        if (c.pages == 2 && std::string(c.body).find("Next") != std::string::npos) {
            EXPECT_EQ(PageText(chapter, 2), L"Next");
        }
        int counted = 0;
        ASSERT_EQ(chapter->CountPages(&counted), 0);
        EXPECT_EQ(counted, c.pages);
    }
}

// A line break that shows nothing at a chapter's end (a trailing "<br/>",
// also after a rule, as the live manuals end their style guide) stops at
// the page's bottom instead of making an empty last page; text after it
// still goes on to the next page, and counting agrees with the layout.
TEST_F(EPKChapterTest, TrailingLineBreakMakesNoEmptyLastPage)
{
    // The small pages hold 136 px of content; a text line is about 20 px.
    const struct {
        const char* css;
        const char* body;
        int pages;
        const wchar_t* second;
    } kCases[] = {
        {"p{margin:0; padding-top:110px}", "<p>Last</p><div><br/></div>", 1, nullptr},
        {"p{margin:0; padding-top:110px}", "<p>Last<br/><br/></p>", 1, nullptr},
        {"p{margin:0; padding-top:100px}", "<p>Last</p><div><hr/><br/></div>", 1, nullptr},
        // The rule's margin below passes the page's bottom.
        {"p{margin:0; padding-top:104px}", "<p>Last</p><div><hr/><br/></div>", 1, nullptr},
        {"p{margin:0; padding-top:104px}", "<p>Last</p><hr/><p>Next</p>", 2, L"Next"},
        {"p{margin:0; padding-top:110px}", "<p>Last</p><div><br/>Next</div>", 2, L"Next"},
        {"p{margin:0; padding-top:110px}", "<p>Last</p><div><br/><br/>Next</div>", 2, L"Next"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.css) + " " + c.body);
        int status = 0;
        CEPKBook* book = OpenBook(BookWithChapter(c.body, std::string("body{margin:0} ") + c.css), &status);
        ASSERT_EQ(status, 0);
        auto* chapter = static_cast<CEPKChapter*>(book->GetChapter(1));
        EPKPageInfo info;
        CXEKPage* last = static_cast<CXEKPage*>(chapter->GetPage(-1, &info));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(info.pageCount, c.pages);
        chapter->ReleasePage(last);
        EXPECT_NE(PageText(chapter, 1).find(L"Last"), std::wstring::npos);
        if (c.second != nullptr) {
            EXPECT_NE(PageText(chapter, 2).find(c.second), std::wstring::npos);
        }
        int counted = 0;
        ASSERT_EQ(chapter->CountPages(&counted), 0);
        EXPECT_EQ(counted, c.pages);
    }
}

}  // namespace ORVIA_UNITY_ID
