/*
 * Checks the package file object from opening to closing: what a built book reads back as, which
 * inputs are refused, and when work folders appear and vanish. Most tests feed it the two-document
 * book from TwoDocuments, by path or by stream, while the refusal test packs raw parts to get a
 * broken root. A file object holds one open package at a time; without one, its queries return 1.
 * The work folder count is the recurring measure, since reading alone must create none and closing
 * must remove what extraction or writing made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/XEKStream.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmBytesStream.h"
#include "support/velm/VelmSecurityParts.h"

namespace ORVIA_UNITY_ID {

// The two documents differ on purpose: the first carries the metadata, the second only a title and
// two pages, so a mixed-up index shows in the title or the page count.
VelmBookSpec TwoDocuments(int version)
{
    VelmBookSpec spec;
    spec.version = version;
    spec.documents.resize(2);
    spec.documents[0].title = L"First";
    spec.documents[0].author = L"An Author";
    spec.documents[0].creator = L"maker";
    spec.documents[0].creationDate = L"2026-01-01";
    spec.documents[0].modDate = L"2026-01-02";
    spec.documents[0].custom = {{L"Publisher", L"Orvia"}};
    spec.documents[1].title = L"Second";
    spec.documents[1].pages = 2;
    return spec;
}

// Runs once per format version. The tests further down that don't vary the version use the plain
// VelmFileTest fixture.
class VELMFileTest : public VelmFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(VELMFileTest, ABuilderBookReadsBackWhatItWasMadeOf)
{
    const int version = GetParam();
    auto file = Opened(Book(TwoDocuments(version)));
    int32_t read = 0;
    int32_t profile = 0;
    ASSERT_EQ(file->GetFormatVersion(&read, &profile), 0);
    EXPECT_EQ(read, version);
    EXPECT_EQ(profile, 16);
    int count = 0;
    ASSERT_EQ(file->GetDocCount(&count), 0);
    EXPECT_EQ(count, 2);
    IXEKDocInfo* info = file->GetDocInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetTitle(), L"First");
    EXPECT_STREQ(info->GetAuthor(), L"An Author");
    EXPECT_STREQ(info->GetDocId(), VelmBookDocID(0).c_str());
    XEKStringRecord4 creator;
    ASSERT_EQ(info->GetCreatorInfo(&creator), 0);
    EXPECT_STREQ(creator.text[0], L"maker");
    // What each version keeps of the dates and custom items.
    XEKStringRecord4 modifier;
    // The versions differ in what comes back. 1.0 gives the modification date but no custom item,
    // 1.1 gives the date and one item, and 1.2 gives the item and modifier info in place of the
    // date.
    EXPECT_EQ(info->GetModifierInfo(&modifier), version >= 0x102 ? 0 : 1);
    EXPECT_EQ(info->GetModDate() != nullptr, version < 0x102);
    EXPECT_EQ(info->GetCustomInfoCount(), version > 0x100 ? 1 : 0);
    EXPECT_STREQ(file->GetDocInfo(1)->GetTitle(), L"Second");
    EXPECT_EQ(file->GetDocInfo(2), nullptr);
    // Starts at a value neither lookup should give, so FindDocIndex has to write the index itself:
    // 1 when found, -1 when the identifier is unknown.
    int index = -2;
    EXPECT_EQ(file->FindDocIndex(VelmBookDocID(1).c_str(), &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(file->FindDocIndex(L"0000", &index), 1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(file->GetSecurityType(0), 0);
    EXPECT_FALSE(file->IsDocProtected(1));
}

INSTANTIATE_TEST_SUITE_P(Versions, VELMFileTest, ::testing::Values(0x100, 0x101, 0x102));

// Drives one file object through good and bad opens in a row, then counts folders while the book
// and its clone each extract a part.
TEST_F(VelmFileTest, OpenCloneAndCloseKeepNoWorkFolderBehind)
{
    const std::string book = Book(TwoDocuments(0x102));
    // Begins like a package but has no valid content after that, unlike the missing file, which
    // can't be opened at all.
    const std::string junk = m_scratch.WriteFile("junk.velm", std::string("@VPK not a package"));
    auto file = MakeFile();
    int32_t version = 0;
    EXPECT_EQ(file->GetFormatVersion(&version, nullptr), 1) << "nothing open";
    EXPECT_EQ(file->Clone(0), nullptr) << "nothing to clone";
    struct Step {
        const char* name;
        std::string path;
        // -1 stands for any nonzero result; other values must match exactly.
        int result;
        int folders; // work folders afterwards: an open that only reads makes none
    };
    // The order matters. The failing opens follow a good one, which shows that a failed open also
    // closes the book before it, and the last step opens the book again for the clone checks
    // below.
    const Step steps[] = {
        {"a book", book, 0, 0},
        {"another open closes the first", book, 0, 0},
        {"an empty path", "", 5, 0},
        {"junk", junk, -1, 0},
        {"a missing file", m_scratch.Join("missing.velm"), -1, 0},
        {"the book again", book, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Widens byte by byte, which is right only for ASCII paths.
        const std::wstring wide(step.path.begin(), step.path.end());
        const int result = file->Open(wide.c_str(), 0);
        if (step.result >= 0)
            EXPECT_EQ(result, step.result);
        else
            EXPECT_NE(result, 0);
        EXPECT_EQ(WorkFolders(), step.folders);
        EXPECT_EQ(file->GetFormatVersion(&version, nullptr), result == 0 ? 0 : 1);
    }
    // Each package makes its folder when first asked for one, and its
    // close takes it away.
    CWideString extracted;
    // Extraction needs a real file on disk, so this is the call that creates the work folder.
    ASSERT_EQ(file->GetPackage()->ExtractPart(CWideString(L"/__main.xml"), extracted, 0, nullptr), 0);
    EXPECT_EQ(WorkFolders(), 1);
    IXEKVELMFile* clone = file->Clone(0);
    ASSERT_NE(clone, nullptr);
    // The clone has a package of its own, but no folder until it extracts something too.
    EXPECT_EQ(WorkFolders(), 1);
    int count = 0;
    EXPECT_EQ(clone->GetDocCount(&count), 0);
    EXPECT_EQ(count, 2);
    CWideString again;
    ASSERT_EQ(static_cast<CXEKVELMFile*>(clone)->GetPackage()->ExtractPart(CWideString(L"/__main.xml"), again, 0,
                                                                          nullptr),
              0);
    EXPECT_EQ(WorkFolders(), 2);
    // Different paths for the same part show that the clone does not share the original's folder.
    EXPECT_NE(again, extracted);
    delete clone;
    // Deleting the clone takes away only its own folder; the original's stays until Close.
    EXPECT_EQ(WorkFolders(), 1);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(WorkFolders(), 0);
    EXPECT_EQ(file->GetDocCount(&count), 1);
}

// A book opened only to be read makes no work folder; a write afterwards
// goes on as before, and what it wrote reads back.
TEST_F(VelmFileTest, AWriteAfterAReadingOpenStillWorks)
{
    VelmBookSpec spec = TwoDocuments(0x102);
    spec.documents[0].pages = 3;
    spec.documents[0].outlineEntries = 40;
    const std::string path = Book(spec);
    const std::string note = "<?xml version='1.0' encoding='UTF-8'?><Note>kept</Note>";
    // Declared outside the block so the outline count from before the save can be compared with
    // the one after reopening.
    int entries = 0;
    {
        auto file = Opened(path);
        IXEKDoc* doc = nullptr;
        ASSERT_EQ(file->OpenDocument(&doc, 0, nullptr), 0);
        ASSERT_NE(doc->GetOutline(), nullptr);
        entries = static_cast<CXEKDoc*>(doc)->GetOutline()->GetChildCount();
        EXPECT_GT(entries, 0);
        IXEKPage* page = doc->GetPage(2);
        ASSERT_NE(page, nullptr);
        doc->ReleasePage(page);
        // Outline and page have been read by now, so this covers real reading and not just the
        // open.
        EXPECT_EQ(WorkFolders(), 0);
        CXEKDocContext* context = static_cast<CXEKDoc*>(doc)->GetContext();
        // Adds a part the book did not have. The default key here has to match the one used for
        // reading it back below.
        ASSERT_EQ(context->WritePartFromBuffer(L"/Doc_0/Note.xml", note.data(), static_cast<int64_t>(note.size()),
                                               CXEKPartKey(), kXEKFilterDeflate),
                  0);
        ASSERT_EQ(file->GetPackage()->Save(true, false), 0);
    }
    // The block has destroyed the first file object, so its folder must be gone before the saved
    // book is opened again.
    EXPECT_EQ(WorkFolders(), 0);
    auto file = Opened(path);
    IXEKDoc* doc = nullptr;
    ASSERT_EQ(file->OpenDocument(&doc, 0, nullptr), 0);
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    ASSERT_EQ(static_cast<CXEKDoc*>(doc)->GetContext()->ReadPartData(L"/Doc_0/Note.xml", CXEKPartKey(), &bytes, &size,
                                                                      0),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)), note);
    // ReadPartData hands the buffer over to the caller, to be freed as an array.
    delete[] bytes;
    ASSERT_NE(doc->GetOutline(), nullptr);
    EXPECT_EQ(static_cast<CXEKDoc*>(doc)->GetOutline()->GetChildCount(), entries);
    EXPECT_EQ(doc->GetPageCountValue(), 3u);
}

TEST_F(VelmFileTest, OpenStreamAndItsClone)
{
    std::vector<uint8_t> bytes;
    ASSERT_EQ(BuildVelmBook(TwoDocuments(0x101), bytes), 0);
    auto file = MakeFile();
    // A null stream gets the same result, 5, as an empty path does in Open.
    EXPECT_EQ(file->OpenStream(nullptr, 0), 5);
    VelmBytesStream stream(bytes);
    ASSERT_EQ(file->OpenStream(&stream, 0), 0);
    int count = 0;
    EXPECT_EQ(file->GetDocCount(&count), 0);
    EXPECT_EQ(count, 2);
    std::unique_ptr<IXEKVELMFile> clone(file->Clone(0));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetDocInfo(1)->GetTitle(), L"Second");
    clone.reset();
    // The stream is declared after the file and so is destroyed before it. Closing here ends the
    // package's use of the stream while it still exists.
    file->Close();
    EXPECT_EQ(WorkFolders(), 0);
}

// The container itself packs without error in each case, so the refusal comes from the root part:
// its version, its profile or its absence.
TEST_F(VelmFileTest, HeaderAndIndexRefusals)
{
    struct Case {
        const char* name;
        // Empty means the package is packed without /__main.xml and gets an unrelated part
        // instead, so it is not an empty package.
        std::string root;
        int result;
    };
    const Case cases[] = {
        {"version 0", VelmRootXml("0.0"), 20},
        {"an unknown profile", VelmRootXml("1.2", "", "VELM_X"), 21},
        {"no root part", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VelmRawPart> parts;
        if (!c.root.empty())
            parts.push_back({L"/__main.xml", c.root});
        else
            parts.push_back({L"/other.xml", "<a/>"});
        std::vector<uint8_t> bytes;
        ASSERT_EQ(PackVelmParts(parts, 0x102, bytes), 0);
        auto file = MakeFile();
        VelmBytesStream stream(bytes);
        const int result = file->OpenStream(&stream, 0);
        if (c.result >= 0)
            EXPECT_EQ(result, c.result);
        else
            EXPECT_NE(result, 0);
        EXPECT_EQ(WorkFolders(), 0);
        // A refused open must not leave a partly loaded root behind.
        EXPECT_EQ(file->GetPackageRoot(), nullptr);
    }
}

TEST_F(VelmFileTest, OpenDocumentIndexesAndCheckDocument)
{
    auto file = Opened(Book(TwoDocuments(0x102)));
    IXEKDoc* doc = nullptr;
    // Indexes count from 0, so -1 and 2 lie just outside the two documents. Both leave doc null.
    EXPECT_EQ(file->OpenDocument(&doc, -1, nullptr), 20220570);
    EXPECT_EQ(file->OpenDocument(&doc, 2, nullptr), 20220570);
    EXPECT_EQ(doc, nullptr);
    // An unprotected document takes any password; a second open hands out
    // the same document.
    EXPECT_EQ(file->OpenDocument(&doc, 1, L"whatever"), 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPageCountValue(), 2u);
    IXEKDoc* same = nullptr;
    EXPECT_EQ(file->OpenDocument(&same, 1, nullptr), 0);
    // The same pointer comes back, not a second copy of the document.
    EXPECT_EQ(same, doc);
    file->CloseDocument(nullptr);
    file->CloseDocument(doc);
    // The whole document is read: the root part parses, so no 1180.
    XEKDiagnostic* records = nullptr;
    int count = 0;
    // The records come from the file object and go back to it through ReleaseDiagnostics with the
    // same count.
    ASSERT_EQ(file->CheckDocument(0, &records, &count, nullptr), 0);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(records[i].code, 1180);
    file->ReleaseDiagnostics(records, count);
    // An index out of range has its own code here, different from the one OpenDocument gives.
    EXPECT_EQ(file->CheckDocument(3, &records, &count, nullptr), 20220844);
}

}  // namespace ORVIA_UNITY_ID
