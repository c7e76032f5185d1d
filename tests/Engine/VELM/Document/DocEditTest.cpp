#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/IXEKDocEditor.h"
#include "Engine/VELM/Document/IXEKSaveProgress.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/fonts/TestFonts.h"
#include "support/images/ImageFileBuilder.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmBytesStream.h"
#include "support/velm/VelmDocSaveFixture.h"
#include "support/velm/VelmStoryBuilder.h"
#include "support/velm/VelmTextPage.h"
#include "tools/gen/books/VelmFormsBook.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

using namespace velmdoc;

TEST_F(DocSaveTest, PagesInsertedAndDeleted)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(4)};
    ASSERT_NE(Open(Book(spec)), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    EXPECT_EQ(editor->DeletePages(0, 1), 5);
    EXPECT_EQ(editor->DeletePages(5, 1), 5);
    EXPECT_EQ(editor->DeletePages(1, 0), 5);
    EXPECT_EQ(editor->InsertPages(6, nullptr, 1, 1, 1, nullptr, nullptr), 20430844);
    EXPECT_EQ(editor->InsertPages(0, nullptr, 1, 1, 1, nullptr, nullptr), 20430844);
    // At count + 1 a blank page is appended with an ID of its own.
    ASSERT_EQ(editor->InsertPages(5, nullptr, 1, 1, 2, nullptr, nullptr), 0);
    ASSERT_EQ(m_doc->GetPageCountValue(), 5u);
    const int32_t id = m_doc->GetPageId(5);
    EXPECT_NE(id, 0);
    for (uint32_t i = 1; i < 5; ++i)
        EXPECT_NE(m_doc->GetPageId(i), id);
    EXPECT_EQ(m_doc->GetPageIndex(id), 5u);
    // Size mode 2 gave it the area of the page before it.
    CDoubleRect box;
    CDoubleRect before;
    ASSERT_EQ(m_doc->GetPageBox(5, 0, &box), 0);
    ASSERT_EQ(m_doc->GetPageBox(4, 0, &before), 0);
    EXPECT_DOUBLE_EQ(box.right, before.right);
    EXPECT_DOUBLE_EQ(box.bottom, before.bottom);
    // Deleting beyond the end stops at the last page.
    ASSERT_EQ(editor->DeletePages(3, 100), 0);
    EXPECT_EQ(m_doc->GetPageCountValue(), 2u);
    EXPECT_EQ(PageText(m_doc, 2), L"Page 2 more words");
}

TEST_F(DocSaveTest, InsertedPageTakesItsLayersAlong)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(2), TextDoc(3)};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    IXEKDoc* otherDoc = nullptr;
    ASSERT_EQ(m_file->OpenDocument(&otherDoc, 1, nullptr), 0);
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(kXEKInterfaceObject));
    const std::wstring moved = PageText(other, 2);
    ASSERT_FALSE(moved.empty());
    CXEKPage* source = other->GetPage(2);
    ASSERT_NE(source, nullptr);
    CXEKPage* inserted = nullptr;
    ASSERT_EQ(m_doc->EnsureElement()->InsertPage(1, source, &inserted), 0);
    other->ReleasePage(source);
    ASSERT_NE(inserted, nullptr);
    m_doc->ReleasePage(inserted);
    EXPECT_EQ(PageText(m_doc, 1), moved);
    // The source page neither draws nor writes what moved.
    EXPECT_EQ(PageText(other, 2), L"");
    const std::string copy = m_scratch.Join("copy.velm");
    ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 16), 0);
    Close();
    const Seen first = Reopened(copy, nullptr, 0);
    ASSERT_EQ(first.pages.size(), 3u);
    EXPECT_EQ(first.pages[0], moved);
    EXPECT_EQ(Reopened(copy, nullptr, 1).pages[1], L"");
}

TEST_F(DocSaveTest, MergedPageDrawsOnEveryTarget)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(3)};
    const std::string donor = Book(spec, "donor.velm");
    spec.documents = {TextDoc(3)};
    spec.documents[0].content.pages[2] = VelmTextPage(7);
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    EXPECT_EQ(editor->MergePageFromPackage(1, L"", 1, 0), 20430995);
    EXPECT_EQ(editor->MergePage(4, 1, m_doc->GetLoadedPage(1), 0, nullptr), 20431161);
    ASSERT_EQ(editor->MergePageFromPackage(2, Wide(donor).c_str(), 3, 1), 0);
    EXPECT_EQ(PageText(m_doc, 2), L"Page 3 more words Page 2 more words");
    ASSERT_EQ(editor->InsertPagesFromPackage(4, Wide(donor).c_str(), 1, 2), 0);
    EXPECT_EQ(editor->InsertPagesFromPackage(1, Wide(donor).c_str(), 3, 2), 20430720);
    ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
    Close();
    const Seen seen = Reopened(path);
    ASSERT_EQ(seen.pages.size(), 5u);
    EXPECT_EQ(seen.pages[1], L"Page 3 more words Page 2 more words");
    EXPECT_EQ(seen.pages[2], L"Page 8 more words");
    EXPECT_EQ(seen.pages[3], L"Page 1 more words");
    EXPECT_EQ(seen.pages[4], L"Page 2 more words");
}

TEST_F(DocSaveTest, PlacementFitsAndAligns)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(1), TextDoc(1)};
    spec.documents[0].content.width = 200;
    spec.documents[0].content.height = 200;
    ASSERT_NE(Open(Book(spec)), nullptr);
    IXEKDoc* otherDoc = nullptr;
    ASSERT_EQ(m_file->OpenDocument(&otherDoc, 1, nullptr), 0);
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(kXEKInterfaceObject));
    CXEKPage* target = m_doc->GetPage(1);
    CXEKPage* source = other->GetPage(1);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(source, nullptr);
    struct Case {
        double width;
        double height;
        XEKPlacement placement;
        float scale;
        float dx;
        float dy;
    };
    for (const Case& c : {Case{100, 200, {2, 0, 0}, 1, 0, 0}, Case{200, 100, {2, 1, 1}, 1, 0, 50},
                          Case{100, 50, {2, 2, 2}, 2, 0, 100}, Case{100, 100, {1, 0, 0}, 2, 0, 0},
                          Case{50, 50, {0, 2, 1}, 1, 150, 75}}) {
        const CDoubleRect box(0, 0, c.width, c.height);
        ASSERT_EQ(source->EnsureElement()->SetPageBox(0, &box), 0);
        CFloatMatrix matrix;
        ASSERT_EQ(m_doc->EnsureElement()->ComputePlacement(target, source, &c.placement, matrix), 0);
        EXPECT_FLOAT_EQ(matrix.a, c.scale);
        EXPECT_FLOAT_EQ(matrix.d, c.scale);
        EXPECT_FLOAT_EQ(matrix.e, c.dx);
        EXPECT_FLOAT_EQ(matrix.f, c.dy);
    }
    m_doc->ReleasePage(target);
    other->ReleasePage(source);
}

// Pages inserted from specs: from a package by path or from the caller's
// stream, from any of its documents and pages, or blank; a page merged
// from a spec onto a run of pages. The edited book reads the same after a
// save in every version.
TEST_F(DocSaveTest, PagesInsertedAndMergedFromSpecs)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(2), TextDoc(3)};
    for (int p = 0; p < 3; ++p)
        spec.documents[1].content.pages[static_cast<size_t>(p)] = VelmTextPage(20 + p);
    spec.documents[1].content.pages[0].templates = "2";
    const std::string donor = Book(spec, "donor.velm");
    const std::string donorText = ReadAll(donor);
    const std::vector<uint8_t> donorBytes(donorText.begin(), donorText.end());
    spec.documents = {TextDoc(2)};
    ASSERT_NE(Open(Book(spec)), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    const std::wstring path = Wide(donor);

    XEKPageSource none;
    XEKPageSource missing;
    missing.path = L"/no/such/book.velm";
    XEKPageSource noDoc;
    noDoc.path = path.c_str();
    noDoc.docIndex = 5;
    XEKPageSource pastEnd;
    pastEnd.path = path.c_str();
    pastEnd.firstPage = 3;
    const struct {
        const XEKPageSource* source;
        int32_t count;
        int result; // -1: any failure
    } refused[] = {{&none, 1, 20430672}, {&missing, 1, -1}, {&noDoc, 1, -1}, {&pastEnd, 1, 5}};
    for (const auto& c : refused) {
        XEKInsertPagesSpec insert;
        insert.source = c.source;
        insert.count = c.count;
        const int result = editor->InsertPagesFromSpec(1, &insert);
        if (c.result < 0) {
            EXPECT_NE(result, 0);
        } else {
            EXPECT_EQ(result, c.result);
        }
    }
    EXPECT_EQ(editor->InsertPagesFromSpec(1, nullptr), 5);
    EXPECT_EQ(m_doc->GetPageCountValue(), 2u);

    // Count 0: from page 2 of the second document to its end.
    XEKPageSource second;
    second.path = path.c_str();
    second.docIndex = 1;
    second.firstPage = 2;
    XEKInsertPagesSpec rest;
    rest.source = &second;
    ASSERT_EQ(editor->InsertPagesFromSpec(3, &rest), 0);
    // First page 0 is page 1, here read from the caller's stream.
    VelmBytesStream stream(donorBytes);
    XEKPageSource fromStream;
    fromStream.stream = &stream;
    XEKInsertPagesSpec one;
    one.source = &fromStream;
    one.count = 1;
    ASSERT_EQ(editor->InsertPagesFromSpec(1, &one), 0);
    // No source: one blank page with the area of the page before it.
    XEKInsertPagesSpec blank;
    blank.sizeMode = 2;
    ASSERT_EQ(editor->InsertPagesFromSpec(6, &blank), 0);
    ASSERT_EQ(m_doc->GetPageCountValue(), 6u);
    CDoubleRect box;
    CDoubleRect before;
    ASSERT_EQ(m_doc->GetPageBox(6, 0, &box), 0);
    ASSERT_EQ(m_doc->GetPageBox(5, 0, &before), 0);
    EXPECT_DOUBLE_EQ(box.bottom, before.bottom);

    XEKMergePageSpec merge;
    EXPECT_EQ(editor->MergePageFromSpec(2, 2, &merge), 20430995);
    merge.path = path.c_str();
    merge.docIndex = 1;
    for (const int32_t page : {0, 4})
        EXPECT_EQ((merge.sourcePage = page, editor->MergePageFromSpec(2, 2, &merge)), 20431049);
    merge.sourcePage = 1;
    merge.where = 1;
    ASSERT_EQ(editor->MergePageFromSpec(2, 2, &merge), 0);

    const Seen edited = Look(m_doc);
    const std::vector<std::wstring> expected = {L"Page 1 more words",
                                                L"Page 21 more words Page 1 more words",
                                                L"Page 21 more words Page 2 more words",
                                                L"Page 22 more words",
                                                L"Page 23 more words",
                                                L""};
    EXPECT_EQ(edited.pages, expected);
    ExpectEveryVersionReadsBack(edited);
}

// A page object copied to another page keeps its original; a moved one
// leaves its page. The resources they draw with become the document's, so
// both pages read them back after a save in every version.
TEST_F(DocSaveTest, PageObjectsCopiedAndMovedBetweenPages)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(3)};
    ASSERT_NE(Open(Book(spec)), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    CXEKPage* first = m_doc->GetPage(1);
    CXEKPage* second = m_doc->GetPage(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Objects 16 ("Page 1") and 27 ("more words" of page 2).
    CXEKPageObject* title = first->EnsureElement()->FindObjectById(16);
    CXEKPageObject* words = second->EnsureElement()->FindObjectById(27);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(editor->CopyPageObject(1, nullptr, 3), nullptr);
    // An object is taken only from the page it is on.
    EXPECT_EQ(editor->CopyPageObject(2, title, 3), nullptr);
    EXPECT_EQ(editor->MovePageObject(1, words, 3), nullptr);

    CXEKPageObject* copied = editor->CopyPageObject(1, title, 3);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, title);
    EXPECT_NE(copied->id, title->id);
    EXPECT_EQ(editor->MovePageObject(2, words, 3), words);
    m_doc->ReleasePage(first);
    m_doc->ReleasePage(second);

    const Seen edited = Look(m_doc);
    ASSERT_EQ(edited.pages.size(), 3u);
    EXPECT_EQ(edited.pages[0], L"Page 1 more words");
    EXPECT_EQ(edited.pages[1], L"Page 2");
    for (const wchar_t* part : {L"Page 3", L"Page 1", L"more words"})
        EXPECT_NE(edited.pages[2].find(part), std::wstring::npos) << part;
    ExpectEveryVersionReadsBack(edited);

    // A composite object stays where it is.
    CXEKPage* page = m_doc->GetPage(1);
    ASSERT_NE(page, nullptr);
    CXEKPageObject* parts[] = {page->EnsureElement()->FindObjectById(17), page->EnsureElement()->FindObjectById(18)};
    CXEKPageObject* group = page->EnsureElement()->GroupObjects(parts, 2);
    m_doc->ReleasePage(page);
    ASSERT_NE(group, nullptr);
    const Seen grouped = Look(m_doc);
    EXPECT_EQ(editor->MovePageObject(1, group, 2), nullptr);
    EXPECT_EQ(editor->CopyPageObject(1, group, 2), nullptr);
    EXPECT_EQ(Look(m_doc), grouped);
}

// The first text object of page n goes, its unit with it.
void RemoveFirstText(CXEKDoc* doc, uint32_t n)
{
    CXEKPage* page = doc->GetPage(n);
    ASSERT_NE(page, nullptr);
    std::unique_ptr<CXEKPageObjectIterator> texts(page->CreateObjectIterator(kXEKKindText));
    ASSERT_TRUE(texts != nullptr && texts->Next());
    EXPECT_EQ(page->EnsureElement()->RemoveObject(texts->GetObject()->id, 1), 0);
    doc->ReleasePage(page);
}

// Pages copied within their book are copied as they stand: a page with an
// object removed, one whose text units changed in its resources only, and
// one inserted in this session, which has no stored part. Copy and source
// go their own ways afterwards, and all of it reads back after a save in
// place, in a protected book too, and in every version.
TEST_F(DocSaveTest, PagesCopiedWithinTheBookCarryTheirUnsavedChanges)
{
    for (const bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        const wchar_t* password = protect ? L"usr" : nullptr;
        VelmBookSpec spec;
        spec.documents = {TextDoc(3)};
        const std::string donor = Book(spec, "donor.velm");
        spec.documents = {TextDoc(3, protect)};
        const std::string path = Book(spec, protect ? "protected.velm" : "book.velm");
        ASSERT_NE(Open(path, password), nullptr);
        CXEKDocElement* editor = m_doc->EnsureElement();
        RemoveFirstText(m_doc, 2);
        CXEKPage* third = m_doc->GetPage(3);
        ASSERT_NE(third, nullptr);
        // Font 31 draws "more words" on page 3.
        ASSERT_EQ(third->EnsureElement()->ReplaceChar(31, L'o', L'0'), 0);
        m_doc->ReleasePage(third);
        ASSERT_EQ(editor->InsertPagesFromPackage(4, Wide(donor).c_str(), 2, 1), 0);
        const std::vector<std::wstring> edited{L"Page 1 more words", L"more words", L"Page 3 m0re w0rds",
                                               L"Page 2 more words"};
        ASSERT_EQ(Look(m_doc).pages, edited);

        ASSERT_EQ(editor->InsertPages(5, m_doc, 2, 3, 0, nullptr, nullptr), 0);
        std::vector<std::wstring> expected = edited;
        expected.insert(expected.end(), edited.begin() + 1, edited.end());
        ASSERT_EQ(Look(m_doc).pages, expected);

        // Each side changes alone: the copy of page 2, and the source of the
        // copy on page 7.
        RemoveFirstText(m_doc, 5);
        RemoveFirstText(m_doc, 4);
        expected[4] = L"";
        expected[3] = L"more words";
        const Seen seen = Look(m_doc);
        EXPECT_EQ(seen.pages, expected);

        ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
        Close();
        ASSERT_NE(Open(path, password), nullptr);
        EXPECT_EQ(Look(m_doc), seen);
        if (!protect)
            ExpectEveryVersionReadsBack(seen);
        Close();
    }
}

// A page merged onto other pages of its own book stays as it stands, and
// every target gets its content with the changes not saved yet.
TEST_F(DocSaveTest, PageMergedWithinTheBookStaysAndCarriesItsChanges)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(3)};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    RemoveFirstText(m_doc, 3);
    CXEKPage* source = m_doc->AcquirePage(3, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(m_doc->EnsureElement()->MergePage(1, 2, source, 1, nullptr), 0);
    m_doc->ReleaseIndex(3, 0);
    const std::vector<std::wstring> expected{L"more words Page 1 more words", L"more words Page 2 more words",
                                             L"more words"};
    const Seen seen = Look(m_doc);
    EXPECT_EQ(seen.pages, expected);
    ASSERT_EQ(m_doc->EnsureElement()->SaveDocumentPart(1, 0, nullptr), 0);
    Close();
    ASSERT_NE(Open(path), nullptr);
    EXPECT_EQ(Look(m_doc), seen);
}

// A picture and a font program given to a page this session exist only in
// memory until the save. Copies of the page made within the book, inserted
// and merged, keep them when the page they came from goes before the save,
// gives them up, or takes another picture: the save, in place or into a new
// package, stores them for the copies.
TEST_F(DocSaveTest, PageCopiesKeepTheFilesGivenToTheirSourceThisSession)
{
    const TwoPictures pictures = WritePictures();
    const std::vector<uint8_t>& png = pictures.red;
    std::vector<uint8_t> font = testfonts::LatinFont("Added");
    enum class Then { kDeleted, kGivenUp, kReplaced };
    struct Case {
        const char* name;
        Then then;
        bool saveAs;
    };
    for (const Case& c :
         {Case{"deleted, in place", Then::kDeleted, false}, Case{"deleted, save-as", Then::kDeleted, true},
          Case{"given up, in place", Then::kGivenUp, false}, Case{"given up, save-as", Then::kGivenUp, true},
          Case{"replaced, in place", Then::kReplaced, false}, Case{"replaced, save-as", Then::kReplaced, true}}) {
        SCOPED_TRACE(c.name);
        VelmBookSpec spec;
        spec.documents = {TextDoc(2)};
        const std::string path = Book(spec);
        ASSERT_NE(Open(path), nullptr);
        CXEKDocElement* editor = m_doc->EnsureElement();
        const GivenFiles given = GiveFiles(m_doc, 1, pictures.redPath, font);
        ASSERT_NE(given.object, 0);
        ASSERT_EQ(LookAtAddedFiles(m_doc, 1).colour, 0xE01010u) << "the new picture is not drawn";

        // A copy goes in before the page, which becomes page 2, and one is
        // merged onto the page after it: the save meets one copy before the
        // page and one after.
        ASSERT_EQ(editor->InsertPages(1, m_doc, 1, 1, 0, nullptr, nullptr), 0);
        CXEKPage* source = m_doc->AcquirePage(2, 0);
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(editor->MergePage(3, 1, source, 1, nullptr), 0);
        std::vector<uint32_t> copies{1, 3};
        CXEKPageElement* edit = source->EnsureElement();
        if (c.then == Then::kGivenUp) {
            ASSERT_EQ(edit->RemoveObject(given.object, 1), 0);
            EXPECT_EQ(edit->GetOrCreateResources()->EnsureElement()->RemoveResource(kXEKKindFont, given.font), 1);
        } else if (c.then == Then::kReplaced) {
            CXEKPageObject* object = source->GetObjectById(given.object);
            auto* image = object != nullptr ? dynamic_cast<CXEKImageUnit*>(object->GetUnit()) : nullptr;
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->EnsureElement()->SetImageFile(pictures.greenPath.c_str()), 0);
        }
        m_doc->ReleaseIndex(2, 0);
        if (c.then == Then::kDeleted) {
            ASSERT_EQ(editor->DeletePage(2), 0);
            copies = {1, 2};
        }
        const auto expectEachKeepsItsOwn = [&] {
            for (const uint32_t n : copies) {
                SCOPED_TRACE(n);
                const AddedFiles seen = LookAtAddedFiles(m_doc, n);
                EXPECT_EQ(seen.colour, 0xE01010u);
                EXPECT_EQ(seen.picture, png);
                EXPECT_EQ(seen.program, font);
            }
            const AddedFiles seen = LookAtAddedFiles(m_doc, 2);
            if (c.then == Then::kGivenUp) {
                EXPECT_NE(seen.colour, 0xE01010u);
                EXPECT_TRUE(seen.picture.empty());
                EXPECT_TRUE(seen.program.empty());
            } else if (c.then == Then::kReplaced) {
                EXPECT_EQ(seen.colour, 0x10A010u);
                EXPECT_EQ(seen.picture, pictures.green);
                EXPECT_EQ(seen.program, font);
            }
        };
        expectEachKeepsItsOwn();

        std::string saved = path;
        if (c.saveAs) {
            saved = m_scratch.Join("copy.velm");
            ASSERT_EQ(Editor()->SaveAs(Wide(saved).c_str(), 0x102, 16), 0);
        } else {
            ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
        }
        Close();
        ASSERT_NE(Open(saved), nullptr);
        expectEachKeepsItsOwn();
        Close();
    }
}

// Pages of two books given pictures and font programs this session are
// named alike in each book. A page inserted from the other book takes its
// files under names of this book: both pages keep their own after the save.
TEST_F(DocSaveTest, PageFromAnotherBookKeepsItsUnsavedFilesApartFromOurs)
{
    const TwoPictures pictures = WritePictures();
    std::vector<uint8_t> ourFont = testfonts::LatinFont("Ours");
    std::vector<uint8_t> theirFont = testfonts::LatinFont("Theirs");
    ASSERT_NE(ourFont, theirFont);
    VelmBookSpec spec;
    spec.documents = {TextDoc(2)};
    const std::string donorPath = Book(spec, "donor.velm");
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs);
        const std::string path = Book(spec);
        auto donorFile = Opened(donorPath);
        IXEKDoc* opened = nullptr;
        ASSERT_EQ(donorFile->OpenDocument(&opened, 0, nullptr), 0);
        auto* donor = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject));
        ASSERT_NE(GiveFiles(donor, 1, pictures.redPath, theirFont).object, 0);
        ASSERT_NE(Open(path), nullptr);
        ASSERT_NE(GiveFiles(m_doc, 1, pictures.greenPath, ourFont).object, 0);
        ASSERT_EQ(m_doc->EnsureElement()->InsertPages(3, donor, 1, 1, 0, nullptr, nullptr), 0);
        donorFile->Close();
        donorFile.reset();

        std::string saved = path;
        if (saveAs) {
            saved = m_scratch.Join("copy.velm");
            ASSERT_EQ(Editor()->SaveAs(Wide(saved).c_str(), 0x102, 16), 0);
        } else {
            ASSERT_EQ(m_doc->EnsureElement()->SaveDocumentPart(1, 0, nullptr), 0);
        }
        Close();
        ASSERT_NE(Open(saved), nullptr);
        const AddedFiles first = LookAtAddedFiles(m_doc, 1);
        EXPECT_EQ(first.colour, 0x10A010u);
        EXPECT_EQ(first.picture, pictures.green);
        EXPECT_EQ(first.program, ourFont);
        const AddedFiles inserted = LookAtAddedFiles(m_doc, 3);
        EXPECT_EQ(inserted.colour, 0xE01010u);
        EXPECT_EQ(inserted.picture, pictures.red);
        EXPECT_EQ(inserted.program, theirFont);
        Close();
    }
}

// A document given forms keeps them through a save; pages inserted from a
// document with forms bring its forms along, renamed where the name is
// taken, their controls bound to the new name; without the copy option
// they come alone. Removed forms are gone after the next save.
TEST_F(DocSaveTest, FormsMadeCopiedWithPagesAndRemoved)
{
    VelmBookSpec spec;
    spec.documents[0] = VelmFormsDoc();
    const std::string donor = Book(spec, "donor.velm");
    spec.documents = {TextDoc(2)};
    ASSERT_NE(Open(Book(spec)), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    ASSERT_EQ(m_doc->GetForms(), nullptr);
    CXEKForms* forms = editor->GetOrCreateForms();
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(editor->GetOrCreateForms(), forms);
    ASSERT_NE(forms->EnsureElement()->AddForm(L"f"), nullptr);
    ASSERT_EQ(editor->InsertPagesFromPackage(3, Wide(donor).c_str(), 1, 1), 0);
    ASSERT_EQ(forms->GetFormCount(), 2);
    const auto boundTo = [](CXEKDoc* doc, uint32_t n) {
        std::vector<std::wstring> bindings;
        CXEKPage* page = doc->GetPage(n);
        CXEKResourceSet* set = page != nullptr ? page->GetResourceSet() : nullptr;
        for (int r = 0; set != nullptr && r < set->GetResourceCount(); ++r)
            if (auto* control = dynamic_cast<CXEKFormControl*>(set->GetResourceAt(r)))
                if (control->GetBinding() != nullptr)
                    bindings.emplace_back(control->GetBinding());
        if (page != nullptr)
            doc->ReleasePage(page);
        return bindings;
    };
    const auto fieldText = [](CXEKDoc* doc, const wchar_t* name) {
        const wchar_t* text = nullptr;
        CXEKForms* found = doc->GetForms();
        return found != nullptr && found->GetFieldText(name, &text) == 0 && text != nullptr ? std::wstring(text)
                                                                                             : L"<none>";
    };
    const auto allRenamed = [](const std::vector<std::wstring>& bindings) {
        return !bindings.empty() && std::all_of(bindings.begin(), bindings.end(), [](const std::wstring& b) {
            return b.rfind(L"f-1:", 0) == 0;
        });
    };
    EXPECT_TRUE(allRenamed(boundTo(m_doc, 3)));
    EXPECT_EQ(fieldText(m_doc, L"f-1:/data/name"), L"Ann Example");
    editor->SetEditOptions(1, 1, 0);
    ASSERT_EQ(editor->InsertPagesFromPackage(4, Wide(donor).c_str(), 1, 1), 0);
    EXPECT_EQ(forms->GetFormCount(), 2);

    const std::string kept = m_scratch.Join("kept.velm");
    ASSERT_EQ(Editor()->SaveAs(Wide(kept).c_str(), 0x102, 16), 0);
    Open(kept);
    ASSERT_NE(m_doc, nullptr);
    ASSERT_NE(m_doc->GetForms(), nullptr);
    EXPECT_EQ(m_doc->GetForms()->GetFormCount(), 2);
    EXPECT_EQ(fieldText(m_doc, L"f-1:/data/name"), L"Ann Example");
    EXPECT_TRUE(allRenamed(boundTo(m_doc, 3)));

    m_doc->EnsureElement()->RemoveForms();
    EXPECT_EQ(m_doc->GetForms(), nullptr);
    const std::string removed = m_scratch.Join("removed.velm");
    ASSERT_EQ(Editor()->SaveAs(Wide(removed).c_str(), 0x102, 16), 0);
    Open(removed);
    ASSERT_NE(m_doc, nullptr);
    EXPECT_EQ(m_doc->GetForms(), nullptr);
    EXPECT_EQ(m_doc->GetPageCountValue(), 4u);
}

class DocStoryTest : public DocSaveTest {
protected:
    // The story of document n of the book at path, with the number of
    // styles its style table holds into styles.
    std::vector<std::string> ReopenedStory(const std::string& path, const wchar_t* password = nullptr,
                                           int* styles = nullptr)
    {
        auto file = Opened(path);
        IXEKDoc* opened = nullptr;
        if (file->OpenDocument(&opened, 0, password) != 0 || opened == nullptr)
            return {"<does not open>"};
        auto* doc = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject));
        std::vector<std::string> story = StoryOnPages(doc);
        if (styles != nullptr) {
            CXEKStructureDoc* structure = story.empty() ? nullptr : doc->GetStructureDocObject();
            *styles = structure != nullptr && structure->GetStyleTable() != nullptr
                          ? structure->GetStyleTable()->GetStyleCount()
                          : -1;
        }
        file->Close();
        return story;
    }
};

// Pages of another book join with their story, under the page IDs they are
// given here; a deleted page takes its story along; the story reads back
// so after a save in place and a save-as to the versions that carry one.
TEST_F(DocStoryTest, StoryFollowsPagesInsertedAndDeleted)
{
    VelmBookSpec spec;
    spec.documents = {StoryDoc(3, 0, "a"), StoryDoc(2, 10, "b")};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    ASSERT_EQ(StoryOnPages(m_doc), (std::vector<std::string>{"a0:Page 1 more words", "a1:Page 2 more words",
                                                              "a2:Page 3 more words"}));
    IXEKDoc* otherDoc = nullptr;
    ASSERT_EQ(m_file->OpenDocument(&otherDoc, 1, nullptr), 0);
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(kXEKInterfaceObject));
    CXEKPage* source = other->GetPage(1);
    ASSERT_NE(source, nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    CXEKPage* inserted = nullptr;
    ASSERT_EQ(editor->InsertPage(2, source, &inserted), 0);
    other->ReleasePage(source);
    ASSERT_NE(inserted, nullptr);
    m_doc->ReleasePage(inserted);
    EXPECT_EQ(StoryOnPages(m_doc), (std::vector<std::string>{"a0:Page 1 more words", "b0:Page 11 more words",
                                                              "a1:Page 2 more words", "a2:Page 3 more words"}));
    ASSERT_EQ(editor->DeletePage(3), 0);
    const std::vector<std::string> edited{"a0:Page 1 more words", "b0:Page 11 more words", "a2:Page 3 more words"};
    EXPECT_EQ(StoryOnPages(m_doc), edited);
    // The source book keeps its story; only the page's content moved.
    EXPECT_EQ(StoryOnPages(other), (std::vector<std::string>{"b0:", "b1:Page 12 more words"}));

    ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
    Close();
    EXPECT_EQ(ReopenedStory(path), edited);
    ASSERT_NE(Open(path), nullptr);
    for (const int version : {0x100, 0x101, 0x102}) {
        SCOPED_TRACE(version);
        const std::string copy = m_scratch.Join("copy-" + std::to_string(version) + ".velm");
        ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), version, 16), 0);
        // Format 1.0 carries no story; the others carry its style table
        // too, with the other book's styles added.
        int styles = 0;
        EXPECT_EQ(ReopenedStory(copy, nullptr, &styles), version == 0x100 ? std::vector<std::string>{} : edited);
        EXPECT_EQ(styles, version == 0x100 ? -1 : 4);
    }
}

// Pages of the same book copied within it bring a copy of their story that
// names the copies; the edit can also be told to leave the story alone.
TEST_F(DocStoryTest, PagesCopiedWithinTheBookAndStoryLeftAlone)
{
    VelmBookSpec spec;
    spec.documents = {StoryDoc(2, 0, "a")};
    ASSERT_NE(Open(Book(spec)), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    ASSERT_EQ(editor->InsertPages(1, m_doc, 2, 1, 0, nullptr, nullptr), 0);
    // The copy carries the page's content and a story of its own; the
    // source page keeps both.
    EXPECT_EQ(StoryOnPages(m_doc),
              (std::vector<std::string>{"a1:Page 2 more words", "a0:Page 1 more words", "a1:Page 2 more words"}));
    editor->SetEditOptions(1, 0, 1);
    ASSERT_EQ(editor->DeletePage(2), 0);
    EXPECT_EQ(StoryOnPages(m_doc),
              (std::vector<std::string>{"a1:Page 2 more words", "a0:<dangling>", "a1:Page 2 more words"}));
}

// Pages copied within their own book, into the middle of the copied range
// or after it: the pages before the insertion point stay, the rest move on
// behind the copies, and each copy carries the content and the story of
// the page it copies while the source page keeps its own. So after a save
// in place too.
TEST_F(DocStoryTest, PageRangeCopiedIntoItself)
{
    struct Case {
        int pages;
        uint32_t at, first, count;
        std::vector<int> expected; // the page each page's text comes from
    };
    const Case cases[] = {
        {5, 3, 2, 3, {1, 2, 2, 3, 4, 3, 4, 5}},
        {1, 2, 1, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        VelmBookSpec spec;
        spec.documents = {StoryDoc(c.pages, 0, "a")};
        const std::string path = Book(spec, "book-" + std::to_string(c.pages) + ".velm");
        ASSERT_NE(Open(path), nullptr);
        CXEKDocElement* editor = m_doc->EnsureElement();
        ASSERT_EQ(editor->InsertPages(c.at, m_doc, c.first, c.count, 0, nullptr, nullptr), 0);
        std::vector<std::wstring> pages;
        std::vector<std::string> story;
        for (const int p : c.expected) {
            const std::string text = "Page " + std::to_string(p) + " more words";
            pages.push_back(Wide(text));
            story.push_back("a" + std::to_string(p - 1) + ":" + text);
        }
        EXPECT_EQ(Look(m_doc).pages, pages);
        EXPECT_EQ(StoryOnPages(m_doc), story);
        // Every page has an ID of its own.
        std::vector<int32_t> ids;
        for (uint32_t p = 1; p <= m_doc->GetPageCountValue(); ++p)
            ids.push_back(m_doc->GetPageId(p));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

        ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
        Close();
        ASSERT_NE(Open(path), nullptr);
        EXPECT_EQ(Look(m_doc).pages, pages);
        EXPECT_EQ(StoryOnPages(m_doc), story);
        Close();
    }
}

// A caller holding the structure document derived from the pages can go on
// using it after a story takes its place in the document.
TEST_F(DocStoryTest, DerivedStructureDocOutlivesItsReplacement)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(2)};
    ASSERT_NE(Open(Book(spec)), nullptr);
    CXEKStructureDoc* derived = m_doc->GetBuiltStructureDocObject();
    ASSERT_NE(derived, nullptr);
    const uint32_t paragraphs = derived->GetParagraphCount();
    EXPECT_GT(paragraphs, 0u);
    const int sections = derived->GetSectionCount();
    IXEKStructureDoc* story = m_doc->EnsureElement()->GetOrCreateStructureDoc();
    ASSERT_NE(story, nullptr);
    ASSERT_NE(static_cast<IXEKStructureDoc*>(derived), story);
    EXPECT_EQ(m_doc->GetStructureDocObject(), story);
    EXPECT_EQ(derived->GetMode(), 1);
    EXPECT_EQ(derived->GetSectionCount(), sections);
    EXPECT_EQ(derived->GetParagraphCount(), paragraphs);
    EXPECT_EQ(derived->IsEmpty(), 0);
    Close();
}

// A document without a story is given an empty one, which a save writes
// as a part of its own and a reopened book finds; removed, it leaves the
// document and the package at the next save. Format 1.0 carries none.
TEST_F(DocStoryTest, StructureDocCreatedAndRemovedAtEveryVersion)
{
    for (const int version : {0x100, 0x101, 0x102}) {
        SCOPED_TRACE(version);
        VelmBookSpec spec;
        spec.version = version;
        spec.documents = {TextDoc(2)};
        const std::string path = Book(spec, "book-" + std::to_string(version) + ".velm");
        ASSERT_NE(Open(path), nullptr);
        CXEKDocElement* editor = m_doc->EnsureElement();
        // The story derived from the pages gives way to the new one.
        ASSERT_NE(m_doc->GetBuiltStructureDocObject(), nullptr);
        IXEKStructureDoc* made = editor->GetOrCreateStructureDoc();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(editor->GetOrCreateStructureDoc(), made);
        EXPECT_EQ(m_doc->GetStructureDocObject(), made);
        EXPECT_EQ(made->IsEmpty(), 1);
        EXPECT_EQ(made->GetSectionCount(), 0);
        const std::wstring part = m_doc->structureRoot.GetString();
        EXPECT_EQ(part, std::wstring(m_doc->GetDocumentFolder().GetString()) + L"StructureRoot.xml");
        ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
        Close();

        ASSERT_NE(Open(path), nullptr);
        if (version == 0x100) {
            EXPECT_TRUE(m_doc->structureRoot.IsEmpty());
            continue;
        }
        EXPECT_EQ(m_doc->structureRoot.GetString(), part);
        CXEKStructureDoc* found = m_doc->GetStructureDocObject();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetMode(), 0);
        EXPECT_EQ(found->IsEmpty(), 1);
        CVPKPackage* package = m_doc->GetContext()->GetSourcePackage();
        EXPECT_EQ(package->GetPathKind(CWideString(part.c_str())), 2);

        m_doc->EnsureElement()->RemoveStructureDoc();
        EXPECT_TRUE(m_doc->structureRoot.IsEmpty());
        ASSERT_EQ(m_doc->EnsureElement()->SaveDocumentPart(1, 0, nullptr), 0);
        Close();
        ASSERT_NE(Open(path), nullptr);
        EXPECT_TRUE(m_doc->structureRoot.IsEmpty());
        EXPECT_EQ(m_doc->GetContext()->GetSourcePackage()->GetPathKind(CWideString(part.c_str())), 0);
        EXPECT_EQ(Look(m_doc).pages.size(), 2u);
    }
}

// A story removed from a book that had one takes its style table's part
// along; a story made again in its place is written whole.
TEST_F(DocStoryTest, StoryRemovedThenMadeAgain)
{
    VelmBookSpec spec;
    spec.documents = {StoryDoc(2, 0, "a"), StoryDoc(2, 10, "b")};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    const std::wstring styles = std::wstring(m_doc->GetDocumentFolder().GetString()) + L"StyleTable.xml";
    CVPKPackage* package = m_doc->GetContext()->GetSourcePackage();
    ASSERT_EQ(package->GetPathKind(CWideString(styles.c_str())), 2);
    CXEKDocElement* editor = m_doc->EnsureElement();
    editor->RemoveStructureDoc();
    ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
    EXPECT_EQ(package->GetPathKind(CWideString(styles.c_str())), 0);
    Close();
    EXPECT_EQ(ReopenedStory(path), std::vector<std::string>{});

    ASSERT_NE(Open(path), nullptr);
    IXEKDoc* otherDoc = nullptr;
    ASSERT_EQ(m_file->OpenDocument(&otherDoc, 1, nullptr), 0);
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(kXEKInterfaceObject));
    // Inserting a page with a story makes this document's story again.
    ASSERT_EQ(m_doc->EnsureElement()->InsertPages(3, other, 2, 1, 0, nullptr, nullptr), 0);
    const std::vector<std::string> story{"b1:Page 12 more words"};
    EXPECT_EQ(StoryOnPages(m_doc), story);
    ASSERT_EQ(m_doc->EnsureElement()->SaveDocumentPart(1, 0, nullptr), 0);
    Close();
    EXPECT_EQ(ReopenedStory(path), story);
}

// A new password rewrites the story's parts under the new keys as well.
TEST_F(DocStoryTest, StoryReadsOnAfterPasswordsChange)
{
    VelmBookSpec spec;
    spec.documents = {StoryDoc(2, 0, "a", true)};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path, L"own"), nullptr);
    const std::vector<std::string> story = StoryOnPages(m_doc);
    ASSERT_EQ(story, (std::vector<std::string>{"a0:Page 1 more words", "a1:Page 2 more words"}));
    // Opened again, the story has not been read when the save needs it.
    Close();
    ASSERT_NE(Open(path, L"own"), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    ASSERT_EQ(editor->SetUserPassword(L"new user"), 0);
    ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
    Close();
    EXPECT_EQ(ReopenedStory(path, L"new user"), story);
    const std::string copy = m_scratch.Join("copy.velm");
    ASSERT_NE(Open(path, L"own"), nullptr);
    ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 16), 0);
    EXPECT_EQ(ReopenedStory(copy, L"new user"), story);
}

}  // namespace ORVIA_UNITY_ID
