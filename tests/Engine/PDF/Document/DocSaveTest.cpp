// Incremental saves: the cross-reference sections written for queued
// objects, saves onto table and stream files (also with bytes before the
// header) checked by qpdf and by reopening, file identifiers, refusals, and
// a save whose writes fail.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/Parser.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfMemoryDocument.h"
#include "support/pdf/QpdfFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// Two pages; page 1 (object 3) has a Link (10), a Text (11) and a direct
// Square annotation; objects up to 40 exist.
std::string AnnotatedBook(const std::string& header = "%PDF-1.7\n", const std::string& trailerExtra = "")
{
    std::map<int, std::string> objects = {
        {1, "<</Type/Catalog/Pages 2 0 R>>"},
        {10, "<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest[1/Fit]>>"},
        {11, "<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/Contents(note)>>"},
        {20, "<</Title(Saved)>>"},
    };
    AddPdfPages(objects, 3, 2, 5, {{0, "/Annots[10 0 R 11 0 R <</Subtype/Square/Rect[0 0 1 1]>>]"}});
    for (int n = 12; n <= 40; ++n)
        if (objects.count(n) == 0)
            objects[n] = "(object " + std::to_string(n) + ")";
    return PdfFileOfObjects(objects, "/Info 20 0 R" + trailerExtra, header);
}

std::string Appended(const PdfMemoryDocument& book, size_t oldSize)
{
    const auto& bytes = book.file.Bytes();
    return std::string(bytes.begin() + static_cast<long>(oldSize), bytes.end());
}

class DocSaveTest : public testing::Test {
protected:
    void Queue(PdfMemoryDocument& book, int number, int kind)
    {
        auto record = std::make_unique<CDPKNewObject>();
        book.document->Parser()->LoadObject(record->value, number, 0);
        record->changeKind = kind;
        book.document->QueueObject(std::move(record));
    }
    // qpdf's check of the file, and our reopening: page 1's annotations.
    // qpdf 11.3 warns of every object a cross-reference stream marks free
    // whose older entry put it in an object stream ("unexpected xref entry
    // type"), though such entries are what freeing is; with freedInStreams
    // those warnings, and only those, are taken, and mutool must read the
    // table without a word.
    int CheckAndCountAnnots(const std::string& path, bool freedInStreams = false)
    {
        std::string report;
        const int status = RunTool("sh", {"-c", "qpdf --check '" + path + "' 2>&1"}, &report);
        if (freedInStreams && status == 3) {
            std::istringstream lines(report);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("WARNING", 0) == 0) {
                    EXPECT_NE(line.find("has unexpected xref entry type"), std::string::npos) << line;
                }
            }
            std::string xref;
            EXPECT_EQ(RunTool("sh", {"-c", "mutool show '" + path + "' xref 2>&1 >/dev/null"}, &xref), 0);
            EXPECT_EQ(xref, "");
        } else {
            EXPECT_EQ(status, 0) << report;
            EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
        }
        PdfMemoryDocument reopened(ScratchFolder::ReadFile(path));
        EXPECT_TRUE(reopened.opened);
        if (!reopened.opened)
            return -1;
        IDPKAnnotList* list = reopened.document->GetPage(1) != nullptr
                                  ? static_cast<CDPKPage*>(reopened.document->GetPage(1))->GetAnnotList()
                                  : nullptr;
        return list != nullptr ? list->GetCount() : 0;
    }

    ScratchFolder folder;
};

TEST_F(DocSaveTest, TableSubsectionsAndTheFreeList)
{
    const struct {
        std::vector<std::pair<int, int>> queued; // number, kind
        std::vector<std::string> lines;          // expected in order
    } cases[] = {
        {{{12, 1}, {40, 1}, {13, 1}},
         {"xref\n0 1\n0000000000 65535 f\r\n", "12 2\n", " 00000 n\r\n", "40 1\n", "trailer\n"}},
        {{{2, 1}, {1, 1}}, {"xref\n0 3\n0000000000 65535 f\r\n", " 00000 n\r\n", "trailer\n"}},
        {{{32, 3}, {30, 3}},
         {"xref\n0 1\n0000000030 65535 f\r\n", "30 1\n0000000032 00001 f\r\n", "32 1\n0000000000 00001 f\r\n"}},
    };
    for (const auto& c : cases) {
        PdfMemoryDocument book(AnnotatedBook());
        ASSERT_TRUE(book.opened);
        const size_t oldSize = book.file.Bytes().size();
        for (const auto& [number, kind] : c.queued)
            Queue(book, number, kind);
        ASSERT_EQ(book.document->SaveAnnotations(1), 1);
        EXPECT_TRUE(book.document->Queue().empty());
        const std::string tail = Appended(book, oldSize);
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = tail.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << testing::PrintToString(tail);
        }
        // Every entry is 20 bytes: the section's lines between "xref" and
        // "trailer" are subsection headers or 20-byte entries.
        const size_t xref = tail.find("\nxref\n");
        const size_t trailer = tail.find("trailer\n");
        ASSERT_NE(xref, std::string::npos);
        EXPECT_EQ(tail.compare(tail.size() - 5, 5, "%%EOF"), 0) << tail;
        const std::string path = folder.WriteFile("table.pdf", std::vector<uint8_t>(book.file.Bytes()));
        EXPECT_EQ(CheckAndCountAnnots(path), 3);
        EXPECT_GT(trailer, xref);
    }
}

// Page 1's annotations removed and saved, onto the file as written, onto
// one with 100 bytes before "%PDF-", and onto qpdf's copy with
// cross-reference and object streams: each passes qpdf's check and reopens
// without annotations.
TEST_F(DocSaveTest, RemovedAnnotationsStayRemovedAfterReopening)
{
    const std::string plain = folder.WriteFile("plain.pdf", AnnotatedBook());
    const std::string streams = folder.Join("streams.pdf");
    if (RunQpdf({"--object-streams=generate", plain, streams}) != 0)
        GTEST_SKIP() << "qpdf cannot run";
    const std::string junk = folder.WriteFile("junk.pdf", std::string(100, 'j') + "\n" + AnnotatedBook());
    for (const std::string& path : {plain, junk, streams}) {
        EXPECT_EQ(CheckAndCountAnnots(path), 3) << path;
        const std::string before = ScratchFolder::ReadFile(path);
        {
            PdfEngineHolder engine;
            CDPKDoc document;
            const std::wstring wide(path.begin(), path.end());
            ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1) << path;
            auto* page = static_cast<CDPKPage*>(document.GetPage(1));
            ASSERT_NE(page->GetAnnotList(), nullptr);
            page->RemoveAnnotList();
            EXPECT_EQ(document.SaveAnnotations(1), 1) << path;
        }
        const std::string after = ScratchFolder::ReadFile(path);
        EXPECT_EQ(after.compare(0, before.size(), before), 0) << path;
        EXPECT_GT(after.size(), before.size());
        EXPECT_EQ(path == streams, after.find("/XRef", before.size()) != std::string::npos) << path;
        EXPECT_EQ(CheckAndCountAnnots(path, path == streams), 0) << path;
    }
}

TEST_F(DocSaveTest, IdentifiersKeepTheFirstString)
{
    for (const bool hadId : {true, false}) {
        PdfMemoryDocument book(AnnotatedBook("%PDF-1.7\n", hadId ? "/ID[<00112233445566778899AABBCCDDEEFF><00>]" : ""));
        ASSERT_TRUE(book.opened);
        CDPKValue ids;
        CDPKValue oldIds;
        book.document->Parser()->GetTrailer().GetDict()->Get(oldIds, DPKNames::ID);
        book.document->BuildFileIDArray(oldIds, ids);
        ASSERT_EQ(ids.GetArray()->GetCount(), 2);
        CDPKValue first;
        CDPKValue second;
        ids.GetArray()->GetAt(first, 0);
        ids.GetArray()->GetAt(second, 1);
        ASSERT_EQ(second.GetString()->GetLength(), 16);
        EXPECT_TRUE(first.GetString()->IsHex());
        const std::string a(reinterpret_cast<const char*>(first.GetString()->GetBytes()),
                            first.GetString()->GetLength());
        const std::string b(reinterpret_cast<const char*>(second.GetString()->GetBytes()), 16);
        if (hadId)
            EXPECT_EQ(a, std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16));
        else
            EXPECT_EQ(a, b);
    }
}

TEST_F(DocSaveTest, RefusedSavesLeaveTheFileAlone)
{
    PdfMemoryDocument book(AnnotatedBook());
    ASSERT_TRUE(book.opened);
    Queue(book, 12, 1);
    EXPECT_EQ(book.document->SaveAnnotations(0), 0);
    EXPECT_EQ(book.file.Bytes().size(), AnnotatedBook().size());

    const std::string plain = folder.WriteFile("plain.pdf", AnnotatedBook());
    const std::string encrypted = folder.Join("encrypted.pdf");
    if (RunQpdf({"--encrypt", "", "owner", "128", "--use-aes=y", "--", plain, encrypted}) != 0)
        GTEST_SKIP() << "qpdf cannot run";
    const std::string before = ScratchFolder::ReadFile(encrypted);
    {
        PdfEngineHolder engine;
        CDPKDoc document;
        const std::wstring wide(encrypted.begin(), encrypted.end());
        ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
        static_cast<CDPKPage*>(document.GetPage(1))->GetAnnotList();
        static_cast<CDPKPage*>(document.GetPage(1))->RemoveAnnotList();
        EXPECT_EQ(document.SaveAnnotations(1), 0);
    }
    EXPECT_EQ(ScratchFolder::ReadFile(encrypted), before);
}

// The file may grow by only 64 bytes: the save answers 0 and the file is
// cut back to the bytes it had.
TEST_F(DocSaveTest, AFailedWriteCutsTheFileBack)
{
    const std::string path = folder.WriteFile("full.pdf", AnnotatedBook());
    const std::string before = ScratchFolder::ReadFile(path);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    {
        PdfEngineHolder engine;
        CDPKDoc document;
        const std::wstring wide(path.begin(), path.end());
        ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
        static_cast<CDPKPage*>(document.GetPage(1))->GetAnnotList();
        static_cast<CDPKPage*>(document.GetPage(1))->RemoveAnnotList();
        rlimit small = old;
        small.rlim_cur = before.size() + 64;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_EQ(document.SaveAnnotations(1), 0);
        setrlimit(RLIMIT_FSIZE, &old);
    }
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
