#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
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
#include "Engine/Base/Stream/StreamFactory.h"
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
#include "support/velm/VelmDocSaveFixture.h"
#include "support/velm/VelmStoryBuilder.h"
#include "support/velm/VelmTextPage.h"
#include "tools/gen/books/VelmFormsBook.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

using namespace velmdoc;

TEST_F(DocSaveTest, EditedBookSavedInPlaceReopensAsEdited)
{
    VelmBookSpec spec;
    if (!RichSpec(spec))
        GTEST_SKIP() << "the fonts to embed are missing";
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    const Seen original = Look(m_doc);
    ASSERT_EQ(original.pages.size(), 3u);
    ASSERT_EQ(editor->DeletePage(2), 0);
    CXEKPage* blank = nullptr;
    ASSERT_EQ(editor->InsertPage(3, nullptr, &blank), 0);
    ASSERT_NE(blank, nullptr);
    m_doc->ReleasePage(blank);
    EXPECT_EQ(editor->GetRemovedPageCount(), 1u);
    const Seen edited = Look(m_doc);
    ASSERT_EQ(edited.pages.size(), 3u);
    EXPECT_EQ(edited.pages[0], original.pages[0]);
    EXPECT_EQ(edited.pages[1], original.pages[2]);
    EXPECT_EQ(edited.pages[2], L"");

    ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
    EXPECT_EQ(editor->GetRemovedPageCount(), 0u);
    EXPECT_FALSE(editor->IsModified());
    Close();
    EXPECT_EQ(Reopened(path), edited);
}

TEST_F(DocSaveTest, SaveAsToEveryVersionAndProfileKeepsPagesTextAndOutline)
{
    VelmBookSpec spec;
    if (!RichSpec(spec))
        GTEST_SKIP() << "the fonts to embed are missing";
    const std::string source = Book(spec);
    const Seen first = Reopened(source, nullptr, 0);
    const Seen second = Reopened(source, nullptr, 1);
    ASSERT_EQ(first.pages.size(), 3u);
    ASSERT_FALSE(first.pages[1].empty());
    ASSERT_EQ(second.pages.size(), 4u);
    ASSERT_FALSE(second.outline.empty());
    struct Case {
        int version;
        int profile;
        int result;
    };
    // A VELM_M document must name its structure document, which this book
    // has none of: refused, and nothing is left behind.
    constexpr int kNoStructureRoot = 20432047;
    for (const Case c : {Case{0x100, 1, 0}, Case{0x100, 16, 0}, Case{0x101, 8, kNoStructureRoot},
                         Case{0x101, 16, 0}, Case{0x102, 1, 0}, Case{0x102, 8, kNoStructureRoot},
                         Case{0x102, 16, 0}}) {
        SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.profile));
        const std::string copy = m_scratch.Join("copy-" + std::to_string(c.version) + "-" +
                                                std::to_string(c.profile) + ".velm");
        Opened(source).swap(m_file);
        ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), c.version, c.profile), c.result);
        Close();
        EXPECT_EQ(TempFilesIn(m_scratch.Join("")), 0);
        if (c.result != 0) {
            EXPECT_FALSE(std::filesystem::exists(copy));
            continue;
        }
        auto file = Opened(copy);
        int32_t version = 0;
        int32_t profile = 0;
        ASSERT_EQ(file->GetFormatVersion(&version, &profile), 0);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(profile, c.profile);
        file->Close();
        EXPECT_EQ(Reopened(copy, nullptr, 0), first);
        Seen other = Reopened(copy, nullptr, 1);
        EXPECT_EQ(other.pages, second.pages);
        // The smallest profile carries no outline.
        if (c.profile != 1) {
            EXPECT_EQ(other.outline, second.outline);
        }
        EXPECT_EQ(TempFilesIn(m_scratch.Join("")), 0);
    }
}

// A copy at the book's own version and profile takes the parts that did
// not change as the book stores them: a page nobody read keeps its stored
// bytes and brings the files its resources name (the picture, the embedded
// font) along, so it draws exactly as before; an edited document reads back
// as edited.
TEST_F(DocSaveTest, SaveAsInTheOwnFormatCopiesUnchangedPartsAsStored)
{
    VelmBookSpec spec;
    if (!RichSpec(spec))
        GTEST_SKIP() << "the fonts to embed are missing";
    const std::string source = Book(spec);
    ASSERT_NE(Open(source), nullptr);
    std::vector<std::vector<uint32_t>> before;
    std::vector<std::wstring> paths;
    for (uint32_t n = 1; n <= 3; ++n) {
        before.push_back(Render(m_doc, n));
        ASSERT_FALSE(before.back().empty()) << n;
        ASSERT_NE(m_doc->GetPagePath(n), nullptr);
        paths.push_back(m_doc->GetPagePath(n)->GetString());
    }
    ASSERT_NE(Open(source, nullptr, 1), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    ASSERT_EQ(editor->DeletePage(2), 0);
    CXEKPage* blank = nullptr;
    ASSERT_EQ(editor->InsertPage(4, nullptr, &blank), 0);
    m_doc->ReleasePage(blank);
    const Seen edited = Look(m_doc);
    const std::string copy = m_scratch.Join("copy-own.velm");
    ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 16), 0);
    Close();

    EXPECT_EQ(Reopened(copy, nullptr, 1), edited);
    auto original = Opened(source);
    auto copied = Opened(copy);
    for (const std::wstring& path : paths) {
        std::vector<uint8_t> stored;
        std::vector<uint8_t> taken;
        ASSERT_EQ(original->GetPackage()->ReadStoredBlock(CWideString(path.c_str()), stored), 0);
        ASSERT_EQ(copied->GetPackage()->ReadStoredBlock(CWideString(path.c_str()), taken), 0);
        EXPECT_EQ(taken, stored) << std::string(path.begin(), path.end());
    }
    original->Close();
    copied->Close();
    ASSERT_NE(Open(copy), nullptr);
    for (uint32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(Differing(Render(m_doc, n), before[n - 1]), 0u) << n;
}

// An unchanged document alone in its package goes over without a page
// being read: every part the save does not write anew (pages, their
// resources, pictures, fonts) keeps its stored bytes, none is lost, and the
// copy opens and draws as the book does.
TEST_F(DocSaveTest, SaveAsOfAnUnchangedBookTakesEveryPartAsStored)
{
    VelmBookSpec spec;
    if (!RichSpec(spec))
        GTEST_SKIP() << "the fonts to embed are missing";
    spec.documents.resize(1);
    const std::string source = Book(spec);
    ASSERT_NE(Open(source), nullptr);
    const uint32_t count = m_doc->GetPageCountValue();
    ASSERT_EQ(count, 3u);
    std::vector<std::vector<uint32_t>> before;
    for (uint32_t n = 1; n <= count; ++n) {
        before.push_back(Render(m_doc, n));
        ASSERT_FALSE(before.back().empty()) << n;
    }
    Close();
    ASSERT_NE(Open(source), nullptr);
    const std::string copy = m_scratch.Join("copy-unchanged.velm");
    ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 16), 0);
    Close();

    auto original = Opened(source);
    auto copied = Opened(copy);
    std::vector<CWideString> names;
    std::vector<CWideString> taken;
    ASSERT_EQ(original->GetPackage()->ListParts(CWideString(L"/"), names), 0);
    ASSERT_EQ(copied->GetPackage()->ListParts(CWideString(L"/"), taken), 0);
    const auto text = [](const std::vector<CWideString>& list) {
        std::vector<std::wstring> out;
        for (const CWideString& name : list)
            out.push_back(name.GetString());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(text(taken), text(names));
    size_t compared = 0;
    for (const std::wstring& name : text(names)) {
        if (name.find(L"/Pages/") == std::wstring::npos)
            continue;
        std::vector<uint8_t> stored;
        std::vector<uint8_t> kept;
        ASSERT_EQ(original->GetPackage()->ReadStoredBlock(CWideString(name.c_str()), stored), 0);
        ASSERT_EQ(copied->GetPackage()->ReadStoredBlock(CWideString(name.c_str()), kept), 0);
        EXPECT_EQ(kept, stored) << std::string(name.begin(), name.end());
        ++compared;
    }
    // The pages and the files of their resources.
    EXPECT_GT(compared, size_t(count));
    original->Close();
    copied->Close();
    ASSERT_NE(Open(copy), nullptr);
    for (uint32_t n = 1; n <= count; ++n)
        EXPECT_EQ(Differing(Render(m_doc, n), before[n - 1]), 0u) << n;
}

TEST_F(DocSaveTest, CancelledSaveAsLeavesTheTargetAsItWas)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(5), TextDoc(4)};
    const std::string source = Book(spec);
    const std::string target = m_scratch.Join("target.velm");
    {
        std::ofstream(target) << "the old target";
    }
    Opened(source).swap(m_file);
    Progress progress;
    progress.cancelAfter = 3;
    EXPECT_EQ(Editor()->SaveAsWithProgress(Wide(target).c_str(), 0x102, 16, &progress), 11);
    // Page 4 was never begun, nor the package written.
    EXPECT_EQ(progress.log, "D0P1P2P3");
    EXPECT_EQ(ReadAll(target), "the old target");
    EXPECT_EQ(TempFilesIn(m_scratch.Join("")), 0);

    // Not cancelled, both documents are reported and the open source stays
    // as it was: the second document is still not open.
    Progress whole;
    ASSERT_EQ(Editor()->SaveAsWithProgress(Wide(target).c_str(), 0x102, 16, &whole), 0);
    EXPECT_EQ(whole.log, "D0P1P2P3P4P5d0D1P1P2P3P4d1Kk");
    int docs = 0;
    ASSERT_EQ(m_file->GetDocCount(&docs), 0);
    EXPECT_EQ(docs, 2);
    EXPECT_EQ(Reopened(target, nullptr, 0).pages.size(), 5u);
}

TEST_F(DocSaveTest, SaveAsRefusesBadTargetsBeforeWritingAnything)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(3, true)};
    const std::string source = Book(spec);
    const std::string before = ReadAll(source);
    ASSERT_NE(Open(source, L"own"), nullptr);
    EXPECT_EQ(Editor()->SaveAs(L"", 0x102, 16), 5);
    EXPECT_EQ(Editor()->SaveAs(nullptr, 0x102, 16), 5);
    // A format 1.0 package cannot carry the document's passwords.
    const std::string copy = m_scratch.Join("copy.velm");
    EXPECT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x100, 16), 53);
    EXPECT_FALSE(std::filesystem::exists(copy));
    // The open book's own file, by its name or another: writing it would
    // destroy the book while it is read.
    EXPECT_EQ(Editor()->SaveAs(Wide(source).c_str(), 0x102, 16), CXEKVELMFileElement::kSaveAsOntoSource);
    const std::string link = m_scratch.Join("link.velm");
    ASSERT_EQ(::link(source.c_str(), link.c_str()), 0);
    EXPECT_EQ(Editor()->SaveAs(Wide(link).c_str(), 0x102, 16), CXEKVELMFileElement::kSaveAsOntoSource);
    EXPECT_EQ(ReadAll(source), before);
    EXPECT_EQ(TempFilesIn(m_scratch.Join("")), 0);
    // A protected document that is not open cannot be copied.
    Close();
    Opened(source).swap(m_file);
    EXPECT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 16), 50);
}

TEST_F(DocSaveTest, ProtectedBookSavedAsNewOpensWithEitherPassword)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(4, true)};
    const std::string source = Book(spec);
    ASSERT_NE(Open(source, L"usr"), nullptr);
    const Seen seen = Look(m_doc);
    ASSERT_EQ(seen.pages.size(), 4u);
    // The enciphered resource parts are read with their keys: the text is
    // there to compare.
    EXPECT_EQ(seen.pages[1], L"Page 2 more words");
    const std::wstring docID = m_file->GetPackageRoot()->GetDocInfo(0)->docID.GetString();
    const std::string copy = m_scratch.Join("copy.velm");
    ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 16), 0);
    Close();

    auto file = Opened(copy);
    EXPECT_TRUE(file->IsDocProtected(0));
    EXPECT_EQ(file->GetPackageRoot()->GetDocInfo(0)->docID, docID.c_str());
    IXEKDoc* doc = nullptr;
    EXPECT_EQ(file->OpenDocument(&doc, 0, L"wrong"), 50);
    file->Close();
    EXPECT_EQ(Reopened(copy, L"own"), seen);
    EXPECT_EQ(Reopened(copy, L"usr"), seen);
}

namespace {

// Every part of the open document's package, read whole and deciphered with
// the key the document reads it with: the parts in a page's folder (the page
// and its resources) under the page's segment, any other part under the
// segment that lists it (the document's own key when none does).
std::map<std::wstring, std::vector<uint8_t>> PartsAsRead(CXEKDoc* doc, CVPKPackage* package)
{
    CXEKDocContext* context = doc->GetContext();
    std::map<std::wstring, int32_t> pageFolders;
    for (uint32_t n = 1; n <= doc->GetPageCountValue(); ++n)
        if (const CWideString* path = doc->GetPagePath(n)) {
            const std::wstring page = path->GetString();
            pageFolders[page.substr(0, page.rfind(L'/') + 1)] = doc->GetSegmentOfPage(n);
        }
    std::vector<CWideString> names;
    EXPECT_EQ(package->ListParts(CWideString(L"/"), names), 0);
    std::map<std::wstring, std::vector<uint8_t>> parts;
    for (const CWideString& name : names) {
        const std::wstring wide = name.GetString();
        int32_t segment = 0;
        const auto page = pageFolders.find(wide.substr(0, wide.rfind(L'/') + 1));
        if (page != pageFolders.end())
            segment = page->second;
        else if (!context->FindSegmentOfEncryptedPart(name, &segment))
            segment = 0;
        uint8_t* data = nullptr;
        int64_t size = 0;
        const int result =
            context->ReadPartData(name.GetString(), context->GetPartKey(segment, name.GetString(), segment), &data,
                                  &size, 0);
        EXPECT_EQ(result, 0) << std::string(wide.begin(), wide.end());
        parts[name.GetString()] = data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
        delete[] data;
    }
    return parts;
}

// The page part as the page's own writer writes it now.
std::vector<uint8_t> WrittenPage(CXEKPage* page)
{
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, 3, nullptr, 0) != 0 || stream == nullptr)
        return {};
    std::vector<uint8_t> bytes;
    if (page->EnsureElement()->WritePage(stream, 16, 0x102) == 0 && stream->Open(kEosOpenRead) == 0) {
        bytes.resize(static_cast<size_t>(std::max<int64_t>(stream->GetSize(), 0)));
        int64_t read = 0;
        if (stream->Read(bytes.data(), static_cast<int64_t>(bytes.size()), &read) != 0)
            read = 0;
        bytes.resize(static_cast<size_t>(read));
    }
    ReleaseStream(&stream);
    return bytes;
}

} // namespace

// A protected book with security segments saved in place after every page
// changed: each page part is written again under the key its page is read
// with (its segment's, or the document's outside segments). Reopened, every
// part reads back byte for byte: the pages as their writer wrote them, the
// rest as they were.
TEST_F(DocSaveTest, PagesWrittenUnderTheirSegmentKeysReadBackByteForByte)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(4, true)};
    spec.documents[0].segments = {{{{1, 2}}, {L"Text"}}, {{{4, 4}}, {}}};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path, L"own"), nullptr);
    const Seen seen = Look(m_doc);
    ASSERT_EQ(seen.pages.size(), 4u);
    // Pages of a segment read under its key: their text is there.
    EXPECT_EQ(seen.pages[0], L"Page 1 more words");
    EXPECT_EQ(seen.pages[3], L"Page 4 more words");
    const std::vector<int32_t> segments = {1, 1, 0, 2};
    auto before = PartsAsRead(m_doc, m_file->GetPackage());
    ASSERT_FALSE(before.empty());
    std::map<std::wstring, std::vector<uint8_t>> pages;
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(m_doc->GetSegmentOfPage(n), segments[n - 1]);
        CXEKPage* page = m_doc->GetPage(n);
        ASSERT_NE(page, nullptr);
        page->EnsureElement()->SetModified();
        const std::vector<uint8_t> written = WrittenPage(page);
        ASSERT_FALSE(written.empty());
        pages[m_doc->GetPagePath(n)->GetString()] = written;
        m_doc->ReleasePage(page);
    }
    ASSERT_EQ(m_doc->EnsureElement()->SaveDocumentPart(1, 0, nullptr), 0);
    Close();

    ASSERT_NE(Open(path, L"usr"), nullptr);
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(m_doc->GetSegmentOfPage(n), segments[n - 1]) << n;
    const auto after = PartsAsRead(m_doc, m_file->GetPackage());
    for (const auto& [name, bytes] : pages)
        before[name] = bytes;
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const auto found = after.find(name);
        ASSERT_NE(found, after.end());
        EXPECT_TRUE(found->second == bytes);
    }
    EXPECT_EQ(Look(m_doc), seen);
}


TEST_F(DocSaveTest, ChangedPasswordsRewriteEveryPart)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(4, true)};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path, L"own"), nullptr);
    const Seen seen = Look(m_doc);
    EXPECT_EQ(seen.pages[3], L"Page 4 more words");
    CXEKDocElement* editor = m_doc->EnsureElement();
    ASSERT_EQ(editor->SetUserPassword(L"new user"), 0);
    ASSERT_EQ(editor->SetOwnerPassword(L"new owner"), 0);
    ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
    EXPECT_EQ(m_doc->GetContext()->GetSecurityChanged(), 0);
    // The document reads on with its new keys.
    EXPECT_EQ(Look(m_doc), seen);
    Close();
    EXPECT_EQ(Reopened(path, L"new user"), seen);
    EXPECT_EQ(Reopened(path, L"new owner"), seen);
    EXPECT_TRUE(Reopened(path, L"usr").pages.empty());
}

TEST_F(DocSaveTest, NewPackageWithNewDocuments)
{
    CXEKVELMFile file(CWideString(L"/tmp/"), CWideString(Wide(m_scratch.Join("")).c_str()), CWideString());
    auto* editor = static_cast<IXEKPackageEditor*>(file.EnsureElement()->QueryInterface(104));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->QueryInterface(24), static_cast<IXEKVELMFile*>(&file));
    IXEKDoc* first = nullptr;
    ASSERT_EQ(editor->CreateDocument(0, &first), 0);
    ASSERT_NE(first, nullptr);
    auto* doc = static_cast<CXEKDoc*>(first->QueryInterface(kXEKInterfaceObject));
    EXPECT_EQ(std::wstring(doc->GetRootPartPath().GetString()).find(L"Document.xml") != std::wstring::npos, true);
    IXEKDoc* second = nullptr;
    ASSERT_EQ(editor->CreateDocument(1, &second), 0);
    IXEKDoc* none = nullptr;
    EXPECT_EQ(editor->CreateDocument(5, &none), 5);
    EXPECT_EQ(none, nullptr);

    CXEKDocElement* pages = doc->EnsureElement();
    const __EK_BOX area{0, 0, 148, 210};
    ASSERT_EQ(pages->SetPageArea(0, &area), 0);
    ASSERT_EQ(pages->SetPageArea(2, &area), 0);
    VelmBookSpec spec;
    spec.documents = {TextDoc(3)};
    const std::string donor = Book(spec, "donor.velm");
    ASSERT_EQ(pages->InsertPagesFromPackage(1, Wide(donor).c_str(), 1, 3), 0);
    // A document made empty has no page area until it is given one, and
    // is not written without.
    CXEKDocElement* other = static_cast<CXEKDoc*>(second->QueryInterface(kXEKInterfaceObject))->EnsureElement();
    ASSERT_EQ(other->InsertPage(1, nullptr, nullptr), 0);
    const std::string out = m_scratch.Join("made.velm");
    EXPECT_EQ(editor->SaveAs(Wide(out).c_str(), 0x102, 16), 20431876);
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_EQ(other->SetPageArea(0, &area), 0);
    ASSERT_EQ(other->SetPageArea(2, &area), 0);
    ASSERT_EQ(editor->SaveAs(Wide(out).c_str(), 0x102, 16), 0);
    file.Close();
    auto check = Opened(out);
    IXEKDoc* reopened = nullptr;
    ASSERT_EQ(check->OpenDocument(&reopened, 0, nullptr), 0);
    check->Close();
    EXPECT_EQ(Reopened(out, nullptr, 0).pages, Reopened(donor).pages);
    EXPECT_EQ(Reopened(out, nullptr, 1).pages.size(), 1u);
}

// An A-profile copy carries its fonts cut to the characters its text uses:
// two public fonts of a registry of test faces, used across pages that are
// not all held when the save starts, one of them naming a glyph directly.
// The copy's subsets open in FreeType with every character used, and each
// page reads and draws as before without the faces the save cut them from.
TEST_F(DocSaveTest, ProfileACopyCarriesFontSubsetsOfEveryPage)
{
    using namespace testfonts;
    m_scratch.WriteFile("zq-serif.ttf", LatinFont("Serif"));
    m_scratch.WriteFile("zq-han.ttf", CjkFont(false));
    CFontRegistry registry;
    registry.RegisterFontFile(L"Serif", m_scratch.WideJoin("zq-serif.ttf").c_str());
    registry.RegisterFontFile(L"Han", m_scratch.WideJoin("zq-han.ttf").c_str());

    struct PageFonts {
        std::string serif;
        std::string han;
        bool namedGlyph;
    };
    // U+4E2D and U+3001 in UTF-8.
    const std::string ideograph = "\xE4\xB8\xAD";
    const std::string comma = "\xE3\x80\x81";
    const PageFonts texts[] = {{"AB", ideograph, false}, {"BA", "", false}, {"A", ideograph + comma, false},
                              {"", "", true}, {"B", comma, false}};
    VelmBookSpec spec;
    spec.documents[0].content.publicRes = "<Fonts><Font ID='1' FontName='Serif'/><Font ID='2' FontName='Han'/></Fonts>";
    int id = 100;
    for (const PageFonts& text : texts) {
        VelmBookPage page;
        std::string objects;
        const auto unit = [&](int font, const std::string& body) {
            const std::string unitId = std::to_string(++id);
            page.res += "<Text ID='" + unitId + "' Font='" + std::to_string(font) + "' Size='10'>" + body + "</Text>";
            objects += "<PageObject ID='" + std::to_string(++id) + "' BaseRef='" + unitId + "'/>";
        };
        if (!text.serif.empty())
            unit(1, "<TextCode x='10' y='20'>" + text.serif + "</TextCode>");
        if (!text.han.empty())
            unit(2, "<TextCode x='10' y='40'>" + text.han + "</TextCode>");
        // Glyph 2 of the Latin face is 'B': the unit names it for an 'x'
        // the face does not have.
        if (text.namedGlyph)
            unit(1, "<CGTransform CodePosition='0' CodeCount='1' GlyphCount='1'><Glyphs>[2]</Glyphs>"
                        "</CGTransform><TextCode x='10' y='20'>x</TextCode>");
        page.res = "<Texts>" + page.res + "</Texts>";
        page.content = "<Layer><PageBlock ID='" + std::to_string(++id) + "'>" + objects + "</PageBlock></Layer>";
        spec.documents[0].content.pages.push_back(page);
    }
    const uint32_t count = std::size(texts);
    const std::string source = Book(spec);
    ASSERT_NE(Open(source), nullptr);
    m_doc->GetContext()->GetFontCache()->SetRegistry(&registry);
    std::vector<std::vector<uint32_t>> before;
    std::vector<std::wstring> textBefore;
    int width = 0;
    for (uint32_t n = 1; n <= count; ++n) {
        before.push_back(Render(m_doc, n, &width));
        textBefore.push_back(PageText(m_doc, n));
    }
    // Inside the ink of the 'A' of page 1 at 48 dpi.
    const size_t probe = static_cast<size_t>(35 * width + 20);
    ASSERT_GT(before[0].size(), probe);
    ASSERT_NE(before[0][probe] & 0xFFFFFFu, 0xFFFFFFu) << "the test face draws nothing";
    // Only page 2 stays loaded: the others are read again by the save.
    ASSERT_EQ(m_doc->SetPageCacheSize(1), 0);
    CXEKPage* held = m_doc->GetPage(2);
    ASSERT_NE(held, nullptr);
    for (uint32_t n : {1u, 3u, 4u, 5u})
        ASSERT_EQ(m_doc->GetLoadedPage(n), nullptr) << n;

    const std::string copy = m_scratch.Join("copy-a.velm");
    EXPECT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 1), 0);
    m_doc->ReleasePage(held);
    Close();

    ASSERT_NE(Open(copy), nullptr);
    for (uint32_t n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(PageText(m_doc, n), textBefore[n - 1]);
        const std::vector<uint32_t> after = Render(m_doc, n);
        size_t ink = 0;
        for (uint32_t pixel : before[n - 1])
            ink += (pixel & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
        ASSERT_GT(ink, 0u);
        // Edges may fall a pixel column apart; a glyph missing or replaced
        // would differ by far more.
        EXPECT_LE(Differing(after, before[n - 1]), ink / 4);
    }
    // Each used character's pair leads to a glyph of the subset shaped as the
    // face's own glyph for it; the directly named glyph follows them.
    struct Used {
        int32_t font;
        const char* face;
        std::vector<uint32_t> characters;
        std::vector<uint32_t> named;
    };
    FT_Library library = nullptr;
    ASSERT_EQ(CreateFreeTypeLibrary(&library), 0);
    const auto box = [](FT_Face face, uint32_t glyph) {
        FT_BBox cbox{};
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0)
            FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
        return std::vector<long>{cbox.xMin, cbox.yMin, cbox.xMax, cbox.yMax};
    };
    for (const Used& used : {Used{1, "zq-serif.ttf", {'A', 'B'}, {2}}, Used{2, "zq-han.ttf", {0x3001, 0x4E2D}, {}}}) {
        SCOPED_TRACE(used.font);
        auto* font = dynamic_cast<CXEKFont*>(m_doc->GetResources()->FindResource(used.font, kXEKKindFont));
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->embeddedFont, nullptr);
        CXEKFontFile* cluster = font->embeddedFont->cluster;
        ASSERT_NE(cluster, nullptr);
        ASSERT_EQ(cluster->Load(), 0);
        ASSERT_NE(cluster->SyncIndexFile(), nullptr);
        EFCEntryRecord entry;
        ASSERT_EQ(cluster->SyncIndexFile()->GetEntry(font->embeddedFont->fontFileEx.index, &entry), 0);
        FT_Face face = nullptr;
        FT_Face original = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, entry.pBlob, FT_Long(entry.nBlobLength), 0, &face), 0);
        ASSERT_EQ(FT_New_Face(library, m_scratch.Join(used.face).c_str(), 0, &original), 0);
        ASSERT_EQ(entry.nPairCount, used.characters.size());
        for (size_t i = 0; i < used.characters.size(); ++i) {
            EXPECT_EQ(entry.pPairs[i].first, used.characters[i]);
            EXPECT_EQ(box(face, entry.pPairs[i].second), box(original, FT_Get_Char_Index(original, used.characters[i])))
                << used.characters[i];
        }
        for (size_t i = 0; i < used.named.size(); ++i)
            EXPECT_EQ(box(face, uint32_t(3 + used.characters.size() + i)), box(original, used.named[i]));
        // Cut: the leading glyphs, the characters, the named glyphs.
        EXPECT_EQ(face->num_glyphs, long(3 + used.characters.size() + used.named.size()));
        FT_Done_Face(original);
        FT_Done_Face(face);
    }
    DestroyFreeTypeLibrary(library);
    const std::vector<uint32_t> first = Render(m_doc, 1);
    ASSERT_GT(first.size(), probe);
    EXPECT_EQ(first[probe], before[0][probe]);
}

// The editor the document hands out: extensions set, read and removed by
// their PartID, page sections edited; a save keeps both.
TEST_F(DocSaveTest, EditorSetsExtensionsAndPageSections)
{
    VelmBookSpec spec;
    spec.documents = {TextDoc(3)};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    auto* editor = static_cast<IXEKDocEditor*>(m_doc->QueryInterface(IXEKDocEditor::kInterfaceID));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->QueryInterface(CXEKDoc::kInterfaceID), static_cast<IXEKDoc*>(m_doc));
    EXPECT_EQ(editor->QueryInterface(IXEKDocEditor::kInterfaceID), editor);

    const auto set = [&](const wchar_t* id, const std::string& bytes, const wchar_t* name) {
        __EK_EXTENSIONDATA data;
        data.PartID = id;
        data.Name = name;
        data.Data.data = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
        data.Data.size = static_cast<uint32_t>(bytes.size());
        const int result = editor->SetExtension(&data);
        data.Data.data = nullptr; // the caller's bytes, not the record's
        return result;
    };
    for (const wchar_t* bad : {L"", L"..", L"a/b", L"a\\b"})
        EXPECT_EQ(set(bad, "x", L"bad"), 5) << bad;
    // No bytes: nothing to keep, and no entry is made for it.
    EXPECT_EQ(set(L"Empty", "", L"none"), 5);
    ASSERT_EQ(set(L"Notes", "first", L"one"), 0);
    // Another letter case names the same extension: it is replaced.
    ASSERT_EQ(set(L"NOTES", "second note", L"two"), 0);
    ASSERT_EQ(set(L"Marks", "m", L"marks"), 0);
    EXPECT_EQ(m_doc->GetExtensionCount(), 2);
    EXPECT_EQ(editor->RemoveExtensionByID(L"Nowhere"), 3003);
    EXPECT_EQ(editor->RemoveExtensionByID(L"marks"), 0);

    __EK_PAGESECTION section;
    section.Title = L"Front";
    section.PageSeqBegin = 1;
    section.PageSeqEnd = 1;
    section.PageNumBegin = 1;
    EXPECT_EQ(editor->SetPageSection(0, &section), 20431409);
    ASSERT_EQ(editor->AppendPageSection(&section), 0);
    section.Title = L"Body";
    section.PageSeqBegin = 2;
    section.PageSeqEnd = 3;
    ASSERT_EQ(editor->AppendPageSection(&section), 0);
    EXPECT_EQ(editor->InsertPageSection(5, &section), 5);
    EXPECT_EQ(editor->SetPageSection(2, &section), 20431412);
    section.Title = L"Main";
    ASSERT_EQ(editor->SetPageSection(1, &section), 0);
    ASSERT_EQ(editor->MovePageSection(1, 0), 0);
    EXPECT_EQ(editor->RemovePageSection(7), 5);
    ASSERT_EQ(editor->SaveDocument(0), 0);
    Close();

    ASSERT_NE(Open(path), nullptr);
    __EK_EXTENSIONDATA read;
    read.PartID = L"notes";
    ASSERT_EQ(m_doc->GetExtensionDataByID(&read), 0);
    EXPECT_EQ(std::wstring(read.Name), L"two");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.Data.data), read.Data.size), "second note");
    m_doc->ReleaseExtensionData(&read);
    EXPECT_EQ(m_doc->GetExtensionCount(), 1);
    ASSERT_EQ(m_doc->GetPageSectionCount(), 2);
    __EK_PAGESECTION first;
    ASSERT_EQ(m_doc->GetPageSection(0, &first), 0);
    EXPECT_EQ(std::wstring(first.Title), L"Main");
    EXPECT_EQ(first.PageSeqEnd, 3);
    auto* reopened = static_cast<IXEKDocEditor*>(m_doc->QueryInterface(IXEKDocEditor::kInterfaceID));
    ASSERT_EQ(reopened->RemoveAllPageSections(), 0);
    EXPECT_EQ(m_doc->GetPageSectionCount(), 0);
}

// The sample book made by the engine itself: a new package, its document
// given the builder's pages through page editing, saved as a new file. It
// draws as the builder's book does.
TEST_F(DocSaveTest, SampleBookWrittenByTheEngineDrawsAsTheBuilders)
{
    std::mt19937 random(7);
    CVelmTwinPages pages("", 148, 210);
    CVelmTwinText text(pages);
    if (text.Embed({VelmEnglishText(), VelmChineseText()}) != 0)
        GTEST_SKIP() << "the fonts to embed are missing";
    AddVelmVectorPage(pages, random, 2);
    pages.BeginPage();
    text.AddParagraphs(random, {{false, VelmEnglishText()}});
    pages.EndPage();
    pages.BeginPage();
    text.AddParagraphs(random, {{true, VelmChineseText()}});
    pages.EndPage();
    AddVelmCompositePage(pages);
    const std::string built = m_scratch.Join("built.velm");
    ASSERT_EQ(pages.Finish(built), 0);

    const std::string made = m_scratch.Join("made.velm");
    {
        CXEKVELMFile file(CWideString(L"/tmp/"), CWideString(Wide(m_scratch.Join("")).c_str()), CWideString());
        IXEKDoc* created = nullptr;
        ASSERT_EQ(file.EnsureElement()->CreateDocument(0, &created), 0);
        auto* doc = static_cast<CXEKDoc*>(created->QueryInterface(kXEKInterfaceObject));
        const __EK_BOX area{0, 0, 1480, 2100};
        ASSERT_EQ(doc->EnsureElement()->SetPageArea(0, &area), 0);
        ASSERT_EQ(doc->EnsureElement()->SetPageArea(2, &area), 0);
        for (int n = 1; n <= 4; ++n)
            ASSERT_EQ(doc->EnsureElement()->InsertPagesFromPackage(static_cast<uint32_t>(n), Wide(built).c_str(), n, 1),
                      0);
        ASSERT_EQ(file.EnsureElement()->SaveAs(Wide(made).c_str(), 0x102, 16), 0);
        file.Close();
    }
    auto builtFile = Opened(built);
    auto madeFile = Opened(made);
    IXEKDoc* a = nullptr;
    IXEKDoc* b = nullptr;
    ASSERT_EQ(builtFile->OpenDocument(&a, 0, nullptr), 0);
    ASSERT_EQ(madeFile->OpenDocument(&b, 0, nullptr), 0);
    auto* builtDoc = static_cast<CXEKDoc*>(a->QueryInterface(kXEKInterfaceObject));
    auto* madeDoc = static_cast<CXEKDoc*>(b->QueryInterface(kXEKInterfaceObject));
    ASSERT_EQ(madeDoc->GetPageCountValue(), 4u);
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint32_t> expected = Render(builtDoc, n);
        const std::vector<uint32_t> got = Render(madeDoc, n);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_LT(Differing(got, expected), expected.size() / 200);
        EXPECT_EQ(PageText(madeDoc, n), PageText(builtDoc, n));
    }
    builtFile->Close();
    madeFile->Close();
}

// A save into a new package leaves the open book as it was: files given to
// a page this session and written into the copy are still the book's own
// unsaved files, and its own save in place stores them too.
TEST_F(DocSaveTest, FilesGivenThisSessionSurviveASaveAsThenASaveInPlace)
{
    const TwoPictures pictures = WritePictures();
    std::vector<uint8_t> font = testfonts::LatinFont("Added");
    VelmBookSpec spec;
    spec.documents = {TextDoc(2)};
    const std::string path = Book(spec);
    ASSERT_NE(Open(path), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    const GivenFiles given = GiveFiles(m_doc, 1, pictures.redPath, font);
    ASSERT_NE(given.object, 0);
    const std::string copy = m_scratch.Join("copy.velm");
    ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), 0x102, 16), 0);
    ASSERT_EQ(editor->SaveDocumentPart(1, 0, nullptr), 0);
    Close();
    for (const std::string& saved : {copy, path}) {
        SCOPED_TRACE(saved);
        ASSERT_NE(Open(saved), nullptr);
        const AddedFiles seen = LookAtAddedFiles(m_doc, 1);
        EXPECT_EQ(seen.colour, 0xE01010u);
        EXPECT_EQ(seen.picture, pictures.red);
        EXPECT_EQ(seen.program, font);
        Close();
    }
}

}  // namespace ORVIA_UNITY_ID
