/*
 * Exercises a book object through its public calls: opening and reopening, the package it shares,
 * link parsing, the cover and the layout setters. Most tests start from the small sample book,
 * change one part of it with Set or Remove, and open the result through the fixture's OpenBook.
 * That helper hands back the book even when opening failed, so the status it fills in has to be
 * checked before content is read. Books made directly with CreateEPKBook are released by the test
 * that made them.
 */
#include "Engine/EPUB/Book/Book.h"

#include <gtest/gtest.h>

#include "BookFixture.h"
#include "Engine/EPUB/Book/BookHostImpl.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/IEPKPackage.h"
#include "Engine/EPUB/Outline.h"

namespace ORVIA_UNITY_ID {

using EPKBookTest = EpkBookTest;

// An encryption file naming one obfuscated font.
constexpr char kOneObfuscatedFont[] =
    "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
    "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
    "<enc:EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
    "<enc:CipherData><enc:CipherReference URI=\"OEBPS/fonts/a.ttf\"/></enc:CipherData>"
    "</enc:EncryptedData></encryption>";

TEST_F(EPKBookTest, OpenAnswersItsCodeAndTheFlagsOnlyQualifyASuccess)
{
    // Both start at -1, a value none of the checks accept, so an output that was left unwritten
    // would show up as a failure.
    int status = -1;
    int flags = -1;
    CEPKBook* book = OpenBook(CEpubBookBuilder::SmallBook(), &status, &flags);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(book->GetChapterCount(), 3);
    // Chapters are numbered from 1 up to the count, so with three chapters both 0 and 4 lie just
    // outside the range and give null.
    EXPECT_EQ(book->GetChapter(0), nullptr);
    EXPECT_EQ(book->GetChapter(4), nullptr);
    ASSERT_NE(book->GetChapter(3), nullptr);
    EXPECT_EQ(book->GetChapter(3)->GetNumber(), 3);
    ASSERT_NE(book->GetMetadata(), nullptr);
    ASSERT_NE(book->GetOutlineRoot(), nullptr);
    EXPECT_EQ(book->GetOutlineRoot()->Count(), 3u);

    // Opening again closes first and opens anew.
    int again = -1;
    ASSERT_EQ(book->Open(&again), 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(book->GetChapterCount(), 3);

    // A book without container.xml fails with a code, though the flags it
    // leaves say 0: callers must test the status.
    CEPKBook* broken = OpenBook(CEpubBookBuilder::SmallBook().Remove("META-INF/container.xml"), &status, &flags);
    EXPECT_NE(status, 0);
    EXPECT_EQ(flags, 0);
    // After a failed open the object still answers: no chapters, no metadata, and the same 0.1
    // unit that a never opened book reports.
    EXPECT_EQ(broken->GetChapterCount(), 0);
    EXPECT_EQ(broken->GetMetadata(), nullptr);
    EXPECT_EQ(broken->GetDocumentUnit(), 0.1f);
    // Closed and usable again: a second open fails the same way.
    EXPECT_NE(broken->Open(&flags), 0);

    // Encrypted resources are reported by the flags of a successful open.
    OpenBook(CEpubBookBuilder::SmallBook().Set("META-INF/encryption.xml", kOneObfuscatedFont), &status, &flags);
    // Listing one font changes the flags from 0 to 2 while the status stays 0, so nonzero flags
    // alone do not mean failure.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(flags, 2);
}

// The open book's own package, without a second open: the records the book
// reads, the flags of the book's open, the chapters' text; none for a book
// that did not open.
TEST_F(EPKBookTest, ThePackageOfAnOpenBookIsTheBooksOwn)
{
    int status = -1;
    CEPKBook* book =
        OpenBook(CEpubBookBuilder::SmallBook().Set("META-INF/encryption.xml", kOneObfuscatedFont), &status);
    ASSERT_EQ(status, 0);
    IEPKPackage* package = book->GetPackage();
    ASSERT_NE(package, nullptr);
    int flags = -1;
    EXPECT_EQ(package->OpenPackage(&flags), 0);
    EXPECT_EQ(flags, 2);
    // This compares pointers, so a package holding an equal copy of the metadata would fail here.
    EXPECT_EQ(package->GetMetadataRecord(), book->GetMetadata());
    EXPECT_EQ(package->GetSpineCount(), book->GetChapterCount());
    EXPECT_EQ(package->GetNcxEntryCount(), 4);
    ASSERT_NE(package->GetOutline(), nullptr);
    std::vector<EPKEncryptedFile> files;
    ASSERT_EQ(package->GetEncryptedFiles(&files), 0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_STREQ(files[0].path.GetString(), L"OEBPS/fonts/a.ttf");
    std::wstring text;
    ASSERT_EQ(package->GetChapterText(2, &text), 0);
    // A search is enough here, since the chapter's text may hold more than this sentence.
    EXPECT_NE(text.find(L"Text of chapter 2."), std::wstring::npos);
    package->ReleaseParsedChapter(2);
    // The book lays the chapter out after the package let go of its parse.
    int count = 0;
    EXPECT_EQ(book->GetChapter(2)->CountPages(&count), 0);
    EXPECT_GT(count, 0);

    CEPKBook* broken = OpenBook(CEpubBookBuilder::SmallBook().Remove("META-INF/container.xml"), &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(broken->GetPackage(), nullptr);
}

TEST_F(EPKBookTest, ABookMissingItsFileFailsAndABookBeforeTheStartIsRefused)
{
    // Creating a book does not need its file to exist; the missing file shows only at Open. The
    // object must still be released after that failure, and releasing null also answers 0.
    IEPKBook* missing = CreateEPKBook(folder.WideJoin("none.epub").c_str());
    ASSERT_NE(missing, nullptr);
    int flags = -1;
    EXPECT_NE(missing->Open(&flags), 0);
    EXPECT_EQ(missing->GetChapterCount(), 0);
    EXPECT_EQ(ReleaseEPKBook(missing), 0);
    EXPECT_EQ(ReleaseEPKBook(nullptr), 0);

    UninitEPKEngine();
    // A book can be created and released while the engine is stopped; only Open is refused, with a
    // code of its own.
    IEPKBook* early = CreateEPKBook(folder.WideJoin("none.epub").c_str());
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->Open(&flags), EPKResult::kNotStarted);
    EXPECT_EQ(ReleaseEPKBook(early), 0);
    // Starts the engine again, because the test began with it running and stopped it itself.
    ASSERT_EQ(InitEPKEngine(L"/tmp/", folder.WidePath().c_str(), nullptr), 0);
}

// The number follows C's prefix rules: "012" is octal, 1*8+2 = 10, and "0x1A" is hexadecimal,
// 16+10 = 26. Reading stops at '#'. A negative or absent number succeeds with chapter 0, while a
// wrong prefix, including one in lower case, or a null link fails.
TEST_F(EPKBookTest, ResolveLinkReadsTheChapterNumberWithAutomaticBase)
{
    int status = 0;
    CEPKBook* book = OpenBook(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    const struct {
        const wchar_t* link;
        int status;
        int chapter;
    } cases[] = {
        {L"ePub2VELM://12#p3", 0, 12},  {L"ePub2VELM://012", 0, 10},    {L"ePub2VELM://0x1A#x", 0, 26},
        {L"ePub2VELM://-4", 0, 0},      {L"ePub2VELM://", 0, 0},        {L"text/ch1.xhtml", 52010593, 0},
        {L"epub2velm://3", 52010593, 0}, {nullptr, 52010593, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link != nullptr ? std::string(c.link, c.link + wcslen(c.link)) : "null");
        // Set to -1 for each case, which shows that failing calls write 0 as well.
        int chapter = -1;
        EXPECT_EQ(book->ResolveLink(c.link, &chapter), c.status);
        EXPECT_EQ(chapter, c.chapter);
    }
}

TEST_F(EPKBookTest, CoverIsReadWholeAndFreed)
{
    int status = 0;
    CEPKBook* book = OpenBook(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    EPKCoverImage* cover = nullptr;
    int page = -1;
    ASSERT_EQ(book->GetCover(&cover, &page), 0);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(std::wstring(cover->extension), L"png");
    EXPECT_EQ(cover->length, 16);
    EXPECT_EQ(page, 0);
    book->FreeCover(&cover);
    EXPECT_EQ(cover, nullptr);
    // The first call set the pointer to null, so this one checks that freeing an already freed
    // cover is harmless.
    book->FreeCover(&cover);

    // No candidate: success without a record.
    std::string opf = CEpubBookBuilder::SmallOpf();
    // The literal must match the sample's element exactly: if find returned npos, erase would
    // throw std::out_of_range.
    opf.erase(opf.find("<meta name=\"cover\""), std::string("<meta name=\"cover\" content=\"cover-img\"/>").size());
    CEPKBook* plain = OpenBook(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kOpfPath, opf), &status);
    ASSERT_EQ(status, 0);
    page = -1;
    EXPECT_EQ(plain->GetCover(&cover, &page), 0);
    // A null cover with status 0 means the book has none, so callers have to test the pointer as
    // well as the status.
    EXPECT_EQ(cover, nullptr);
    EXPECT_EQ(page, 0);

    IEPKBook* closed = CreateEPKBook(L"/nowhere.epub");
    EXPECT_EQ(closed->GetCover(&cover, &page), EPKResult::kBookNotOpen);
    EXPECT_EQ(closed->GetDocumentUnit(), 0.1f);
    ReleaseEPKBook(closed);
}

TEST_F(EPKBookTest, SettersUnderTheLockEmptyTheFontLookupCache)
{
    int status = 0;
    CEPKBook* book = OpenBook(BookWithChapter(Paragraphs(3)), &status);
    ASSERT_EQ(status, 0);
    IEPKChapter* chapter = book->GetChapter(1);
    // Laying out a page is what fills the lookup cache. Without this step the later check for 0
    // would pass even if the setter cleared nothing.
    CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
    ASSERT_NE(page, nullptr);
    chapter->ReleasePage(page);
    ASSERT_GT(book->Host()->FontLookupCount(), 0u);
    __EKPARAGRAPHSTYLE style;
    style.alignment = 4;
    ASSERT_EQ(book->SetParagraphStyle(&style), 0);
    // Only the lookups are dropped when the style changes.
    EXPECT_EQ(book->Host()->FontLookupCount(), 0u);
    // The fonts made stay: a lookup finds them again.
    EXPECT_GT(book->Host()->FontCount(), 0u);
    const int red[4] = {255, 255, 0, 0};
    EXPECT_EQ(book->SetTextColor(red), 0);
    EXPECT_EQ(book->Settings().TextColor().mode, 2);
}

}  // namespace ORVIA_UNITY_ID
