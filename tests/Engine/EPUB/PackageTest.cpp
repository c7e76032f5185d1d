/*
 * Opens generated EPUB archives through the package class and checks what it answers for good,
 * broken and incomplete books. Opening reads the container, package and encryption files; chapters
 * are parsed later, on request, by their spine number counted from 1, and can be released and
 * parsed again. Failures come back as status codes, so the tests compare exact numbers where
 * callers can tell the cases apart. Books start from SmallBook, with single archive members set or
 * removed to produce the case under test.
 */
#include "Engine/EPUB/Package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "EpubFixture.h"
#include "support/common/FailingAllocations.h"
#include "tools/gen/books/ZipWriter.h"

namespace ORVIA_UNITY_ID {

namespace {

using Package = EpubBookTest;

// The small book's package file with extra spine entries (after ch2's) and
// manifest items (after ch1's).
std::string OpfWith(const std::string& spineEntries, const std::string& manifestItems)
{
    // Both search strings must stand in SmallOpf letter for letter, as the result of find is used
    // unchecked. Spine entries go in before ch3's, so a single added entry becomes chapter 3 and
    // ch3 moves to 4.
    std::string opf = CEpubBookBuilder::SmallOpf();
    const std::string spineAt = "<itemref idref=\"ch2\"/>";
    opf.insert(opf.find(spineAt) + spineAt.size(), spineEntries);
    const std::string itemAt = "<item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>";
    opf.insert(opf.find(itemAt) + itemAt.size(), manifestItems);
    return opf;
}

TEST_F(Package, OpensOnceAndNeverReopensAfterAFailure)
{
    const std::string path = folder.Join("once.epub");
    EXPECT_TRUE(CEpubBookBuilder::SmallBook().WriteTo(path));
    int status = -1;
    auto package = OpenFile(path, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(package->OpenStatus(), 0);
    // The second open reads nothing: the file may be gone.
    std::filesystem::remove(path);
    // The null argument does no harm here because the stored result is answered before anything is
    // read.
    EXPECT_EQ(package->OpenPackage(nullptr), 0);
    EXPECT_EQ(package->SpineCount(), 3);

    auto failed = OpenWithOpf("<package><manifest/></package>", &status);
    EXPECT_EQ(status, EPKResult::kNoSpine);
    // A repeated open after a failure has its own code, not the kNoSpine of the first attempt, so
    // a caller can tell the two apart.
    EXPECT_EQ(failed->OpenPackage(nullptr), EPKResult::kEarlierOpenFailed);
}

TEST_F(Package, FilesThatAreNoBook)
{
    int status = -1;
    // The archive itself cannot be opened, so no part was being read and FailedPart stays empty.
    auto missing = OpenFile(folder.Join("missing.epub"), &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(missing->FailedPart().IsEmpty());

    // Not a ZIP archive: no members, so no container.xml.
    const std::string text = folder.WriteFile("text.epub", "just some text, no archive at all");
    auto notZip = OpenFile(text, &status);
    EXPECT_EQ(status, EPKResult::kPartRead);
    EXPECT_STREQ(notZip->FailedPart().GetString(), EPKKeywords::kContainerFile);

    // The package file named by container.xml is missing.
    auto noOpf = Open(CEpubBookBuilder::SmallBook().Remove(CEpubBookBuilder::kOpfPath), &status);
    EXPECT_EQ(status, EPKResult::kPartRead);
    EXPECT_STREQ(noOpf->FailedPart().GetString(), L"OEBPS/content.opf");

    // The file is there but the spine element is never closed, which gives kPartParse, where an
    // absent file gives kPartRead.
    auto badOpf = OpenWithOpf("<package><spine></package>", &status);
    EXPECT_EQ(status, EPKResult::kPartParse);
}

TEST_F(Package, NeedsTheEngineStarted)
{
    // Opening depends on state the engine sets up at its start. With the engine stopped, Open
    // still hands back a package, and the status tells why it cannot be used.
    UninitEPKEngine();
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    EXPECT_EQ(status, EPKResult::kNoVocabulary);
    // Starts the engine again, so that whatever runs after this test finds it running as before.
    ASSERT_EQ(InitEPKEngine(L"/tmp/", nullptr, nullptr), 0);
}

TEST_F(Package, ChapterSizesAndParses)
{
    const std::string chapter = "<html><body><p>sized</p></body></html>";
    int status = -1;
    // Chapter 3's file leaves the archive while the spine goes on naming it, so the book opens and
    // only requests for that chapter fail.
    auto package = Open(
        CEpubBookBuilder::SmallBook().Set("OEBPS/text/ch2.xhtml", chapter).Remove("OEBPS/text/ch3.xhtml"), &status);
    ASSERT_EQ(status, 0);
    int64_t size = -1;
    EXPECT_EQ(package->GetChapterSize(2, &size), 0);
    EXPECT_EQ(size, static_cast<int64_t>(chapter.size()));
    // Chapters run from 1 to 3 here, so 0 and 4 lie just outside. A refused call also sets the
    // size to 0, which replaces the chapter's size left from the call before.
    EXPECT_EQ(package->GetChapterSize(0, &size), 51010421);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(package->GetChapterSize(4, &size), 51010421);
    // The spine names a file the archive does not have.
    EXPECT_EQ(package->GetChapterSize(3, &size), 9990532);

    // The same range check as for sizes, but with a code of its own.
    EXPECT_EQ(package->EnsureChapterParsed(0), 51010306);
    EXPECT_EQ(package->EnsureChapterParsed(4), 51010306);
    // Neither opening the book, asking for sizes nor the refused calls above have parsed chapter
    // 1.
    EXPECT_EQ(package->SpineEntry(1)->status, EPKChapterStatus::kNeverParsed);
    EXPECT_EQ(package->EnsureChapterParsed(1), 0);
    EXPECT_EQ(package->SpineEntry(1)->status, EPKChapterStatus::kParsed);
    EXPECT_NE(package->ChapterContent(1), nullptr);
    package->ReleaseParsedChapter(1);
    package->ReleaseParsedChapter(99);
    // Releasing drops the content but leaves a state that differs from kNeverParsed. The release
    // of chapter 99, beyond the spine, is simply ignored.
    EXPECT_EQ(package->SpineEntry(1)->status, EPKChapterStatus::kReleased);
    EXPECT_EQ(package->ChapterContent(1), nullptr);
    // A released chapter is not lost: the next request parses it again.
    EXPECT_EQ(package->EnsureChapterParsed(1), 0);
    // A chapter whose file is missing answers its code on every request.
    EXPECT_EQ(package->EnsureChapterParsed(3), 7210);
    EXPECT_EQ(package->EnsureChapterParsed(3), 7210);
}

// Spine entries may name a place inside a document; the document is read.
// An archive name that really holds a "#" is read as it stands.
TEST_F(Package, FragmentSpineEntriesReadTheirFile)
{
    std::string opf = CEpubBookBuilder::SmallOpf();
    // Replaces the first place each path occurs, so the item for chapter 2 now points at
    // "text/ch1.xhtml#sec" and the one for chapter 3 at a file with "#" in its name.
    for (auto [from, to] : {std::pair<std::string, std::string>{"text/ch2.xhtml", "text/ch1.xhtml#sec"},
                            {"text/ch3.xhtml", "text/c#3.xhtml"}})
        opf.replace(opf.find(from), from.size(), to);
    const std::string chapter = "<html><body><p>one</p><p id=\"sec\">two</p></body></html>";
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook()
                            .Set(CEpubBookBuilder::kOpfPath, opf)
                            .Set("OEBPS/text/ch1.xhtml", chapter)
                            .Set("OEBPS/text/c#3.xhtml", chapter),
                        &status);
    ASSERT_EQ(status, 0);
    // Chapter 2 shares chapter 1's file: it counts its passage, from its
    // anchor on; chapter 1 the part before it.
    const int64_t anchor = static_cast<int64_t>(chapter.find("id=\"sec\""));
    // The id attribute starts at byte 25 of the 55 in the file. Chapter 1 counts 25 and chapter 2
    // the other 30, so the two add up to the file with nothing counted twice; chapter 3 has its
    // file to itself and counts all 55.
    const int64_t sizes[] = {anchor, static_cast<int64_t>(chapter.size()) - anchor,
                             static_cast<int64_t>(chapter.size())};
    for (int chapterNumber : {1, 2, 3}) {
        int64_t size = -1;
        EXPECT_EQ(package->GetChapterSize(chapterNumber, &size), 0) << chapterNumber;
        EXPECT_EQ(size, sizes[chapterNumber - 1]) << chapterNumber;
    }
    for (int chapterNumber : {2, 3}) {
        ASSERT_EQ(package->EnsureChapterParsed(chapterNumber), 0) << chapterNumber;
        // The anchor's own element belongs to the passage that starts at it, so chapter 2 must
        // still know the id "sec".
        EXPECT_EQ(package->ChapterContent(chapterNumber)->idMap.count(CWideString(L"sec")), 1u);
    }
    // A place in a file the archive lacks is still a missing file.
    opf.replace(opf.find("text/ch1.xhtml#sec"), 18, "text/no.xhtml#sec");
    package = Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kOpfPath, opf), &status);
    // Opening does not check that spine files exist; the gap shows only once the chapter is
    // requested.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(package->EnsureChapterParsed(2), 7210);
}

// Entries into two files, interleaved in the spine: each chapter keeps the
// passage from its anchor to the next entry into its own file, whatever
// lies between them in the spine, and reads the same in any order.
TEST_F(Package, InterleavedSpineEntriesKeepTheirOwnPassages)
{
    // The spine becomes ch1, ch2, ch1#b, ch2#y, ch3. Chapter 1 therefore ends at the anchor of
    // chapter 3, not at its direct neighbour, and chapter 2 ends at that of chapter 4.
    const std::string opf =
        OpfWith("<itemref idref=\"ch1b\"/><itemref idref=\"ch2y\"/>",
                "<item id=\"ch1b\" href=\"text/ch1.xhtml#b\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"ch2y\" href=\"text/ch2.xhtml#y\" media-type=\"application/xhtml+xml\"/>");
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook()
                            .Set(CEpubBookBuilder::kOpfPath, opf)
                            .Set("OEBPS/text/ch1.xhtml", "<html><body><p>a</p><p id=\"b\">b</p></body></html>")
                            .Set("OEBPS/text/ch2.xhtml", "<html><body><p>x</p><p id=\"y\">y</p></body></html>"),
                        &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(package->SpineCount(), 5);
    // Joins the text runs of one chapter and releases it afterwards, so each order below parses
    // every chapter afresh instead of reading kept content.
    auto text = [&package](int chapter) {
        std::wstring out;
        if (package->EnsureChapterParsed(chapter) != 0)
            return std::wstring(L"(failed)");
        for (const auto& item : package->ChapterContent(chapter)->items) {
            if (item->type == EPKItemType::kTextRun)
                out += static_cast<const EPKTextData&>(*item->data).text.GetString();
        }
        package->ReleaseParsedChapter(chapter);
        return out;
    };
    const wchar_t* expected[] = {L"a", L"x", L"b", L"y"};
    // Forward, backward and mixed, all on the same package, so anything one reading leaves behind
    // would show in the next.
    for (const auto& order : {std::vector<int>{1, 2, 3, 4}, std::vector<int>{4, 3, 2, 1}, std::vector<int>{3, 1, 4, 2}}) {
        for (int chapter : order)
            EXPECT_EQ(text(chapter), expected[chapter - 1]) << chapter;
    }
}

// A chapter whose reading runs out of memory at any allocation answers a code
// and never leaves an exception or a half-cut passage behind: what it keeps
// is the passage a whole reading gives.
TEST_F(Package, AChapterOutOfMemoryAnswersACode)
{
    const std::string opf =
        OpfWith("<itemref idref=\"ch1b\"/>", "<item id=\"ch1b\" href=\"text/ch1.xhtml#b\" media-type=\"application/xhtml+xml\"/>");
    // Both paragraphs share one div, so the cut at "b" falls inside an element that is still open.
    const CEpubBookBuilder book = CEpubBookBuilder::SmallBook()
                                      .Set(CEpubBookBuilder::kOpfPath, opf)
                                      .Set("OEBPS/text/ch1.xhtml",
                                           "<html><body><div><p>a</p><p id=\"b\">b</p></div></body></html>");
    int failures = 0;
    // Each round makes the next allocation fail, beginning with the first, until a round ends
    // without reaching its number. The package is opened anew each time and outside the failing
    // scope, so only the parse is hit.
    for (int nth = 1;; ++nth) {
        int status = -1;
        auto package = Open(book, &status);
        ASSERT_EQ(status, 0);
        int parsed = -1;
        bool failed = false;
        {
            // The guard covers just this block; Failed has to be asked before it goes out of
            // scope.
            CFailingNthAllocation failing(nth);
            EXPECT_NO_THROW(parsed = package->EnsureChapterParsed(1)) << nth;
            failed = failing.Failed();
        }
        // The parse needed fewer than nth allocations and ran undisturbed, so it must succeed, and
        // no higher number can bring a new case.
        if (!failed) {
            EXPECT_EQ(parsed, 0);
            break;
        }
        ++failures;
        // An error code is a proper answer. Only a parse that claims success despite the failed
        // allocation has to show the right content.
        if (parsed != 0)
            continue;
        std::wstring text;
        for (const auto& item : package->ChapterContent(1)->items) {
            if (item->type == EPKItemType::kTextRun)
                text += static_cast<const EPKTextData&>(*item->data).text.GetString();
        }
        // Text of "ab" would mean that the cut was lost and the passage ran on into the next
        // chapter.
        EXPECT_EQ(text, L"a") << nth;
    }
    // Makes sure the loop really met failing allocations and did not end in its first rounds.
    EXPECT_GT(failures, 10);
}

TEST_F(Package, ExtractsEntriesAndReadsCovers)
{
    int status = -1;
    auto package = Open(
        CEpubBookBuilder::SmallBook().Set("OEBPS/images/a.very-long-extension-of-more-than-31-chars", "long"), &status);
    ASSERT_EQ(status, 0);
    const wchar_t* file = nullptr;
    ASSERT_EQ(package->ExtractEntry(L"OEBPS/style.css", &file), 0);
    ASSERT_NE(file, nullptr);
    // Copies character by character, which is enough for an ASCII path.
    const std::string narrow(file, file + std::wcslen(file));
    EXPECT_EQ(std::filesystem::path(narrow).parent_path(), std::filesystem::path(folder.Path()));
    EXPECT_EQ(ScratchFolder::ReadFile(narrow), "p { margin: 0 }\n");
    const wchar_t* again = nullptr;
    ASSERT_EQ(package->ExtractEntry(L"OEBPS/style.css", &again), 0);
    EXPECT_STREQ(again, file); // extracted once
    // Empty and null names are refused with the same code.
    EXPECT_EQ(package->ExtractEntry(L"", &again), 51010353);
    EXPECT_EQ(package->ExtractEntry(nullptr, &again), 51010353);
    EXPECT_NE(package->ExtractEntry(L"OEBPS/none.css", &again), 0);

    auto cover = package->ReadCoverImage(L"OEBPS/images/cover.png");
    ASSERT_TRUE(cover);
    EXPECT_STREQ(cover->extension, L"png");
    ASSERT_EQ(cover->length, 16);
    // The length is given because the data holds zero bytes: without it the string would end after
    // 8 of the 16.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cover->bytes.get()), 16),
              std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    auto longName = package->ReadCoverImage(L"OEBPS/images/a.very-long-extension-of-more-than-31-chars");
    ASSERT_TRUE(longName);
    // The part after the last dot has 41 characters and is cut to 31.
    EXPECT_EQ(std::wcslen(longName->extension), 31u);
    // Covers have no status code: a missing entry and an empty name both give an empty result.
    EXPECT_FALSE(package->ReadCoverImage(L"OEBPS/images/none.png"));
    EXPECT_FALSE(package->ReadCoverImage(L""));
}

TEST_F(Package, ObfuscatedFontsAreReportedAndTheBookStillOpens)
{
    auto book = CEpubBookBuilder::SmallBook().Set(
        "META-INF/encryption.xml",
        "<encryption xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
        "<enc:EncryptionMethod Algorithm=\"http://ns.adobe.com/pdf/enc#RC\"/><enc:CipherData>"
        "<enc:CipherReference URI=\"OEBPS/fonts/f.otf\"/></enc:CipherData></enc:EncryptedData></encryption>");
    int status = -1;
    int flags = 0;
    auto package = Open(book, &status, &flags);
    ASSERT_EQ(status, 0);
    // Compared for equality, so no other flag may be set. Encrypted resources are reported beside
    // a status of 0 and do not stop the open.
    EXPECT_EQ(flags, EPKPackageFlags::kEncryptedResources);
    EXPECT_EQ(package->SpineCount(), 3);
}

// The files the encryption file names, as paths of the package: dot segments
// resolved from the top, "%XX" of ASCII decoded; a reference naming no path
// lists a file that cannot be read, and the list is still made.
TEST_F(Package, EncryptedFilesArePathsOfThePackage)
{
    auto entry = [](const std::string& uri) {
        return "<enc:EncryptedData><enc:EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
               "<enc:CipherData><enc:CipherReference URI=\"" +
               uri + "\"/></enc:CipherData></enc:EncryptedData>";
    };
    // The first reference goes up from fonts and back into it, and its "%20" becomes a space. The
    // second resolves to nothing, and the third loses its leading slash.
    auto book = CEpubBookBuilder::SmallBook().Set("META-INF/encryption.xml",
                                                  "<encryption xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\">" +
                                                      entry("OEBPS/fonts/../fonts/a%20b.otf") + entry(".") +
                                                      entry("/OEBPS/c.otf") + "</encryption>");
    int status = -1;
    auto package = Open(book, &status);
    ASSERT_EQ(status, 0);
    std::vector<EPKEncryptedFile> files;
    ASSERT_EQ(package->EncryptedFiles(files), 0);
    // The reference without a path keeps its place in the list with an empty path, so the entries
    // stay in the order of the encryption file.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(std::wstring(files[0].path.GetString()), L"OEBPS/fonts/a b.otf");
    EXPECT_EQ(files[1].path.GetLength(), 0);
    EXPECT_EQ(std::wstring(files[2].path.GetString()), L"OEBPS/c.otf");
    for (const EPKEncryptedFile& file : files) {
        // The method comes from the Algorithm attribute and is known even for the entry whose path
        // is empty.
        EXPECT_EQ(file.method, EPKFontMethod::kIdpf);
        EXPECT_EQ(file.outcome, EPKFontOutcome::kUnreadable);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
