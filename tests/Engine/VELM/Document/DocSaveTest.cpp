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
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/PageContent/Font.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/FontCache.h"
#include "Engine/VELM/PageContent/ImageUnit.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/ImageFileBuilder.h"
#include "support/TestFonts.h"
#include "support/VelmBookFixture.h"
#include "support/VelmFormsBook.h"
#include "support/VelmStoryBuilder.h"
#include "support/VelmTextPage.h"
#include "support/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

// What a reader sees of a document: every page's text and the outline's
// titles in document order.
struct Seen {
    std::vector<std::wstring> pages;
    std::vector<std::wstring> outline;
    bool operator==(const Seen& o) const { return pages == o.pages && outline == o.outline; }
};

// Failures show what differs.
void PrintTo(const Seen& seen, std::ostream* out)
{
    for (const std::wstring& page : seen.pages)
        *out << "[" << std::string(page.begin(), page.begin() + std::min<size_t>(page.size(), 40)) << "] ";
    *out << seen.outline.size() << " outline entries";
}

void CollectTitles(const CXEKOutlineElem* entry, std::vector<std::wstring>& out)
{
    if (entry == nullptr)
        return;
    out.push_back(entry->title.GetString());
    for (int i = 0; i < entry->GetChildCount(); ++i)
        CollectTitles(entry->GetChild(i), out);
}

std::wstring PageText(CXEKDoc* doc, uint32_t index)
{
    CXEKPage* page = doc->GetPage(index);
    if (page == nullptr)
        return L"<no page>";
    wchar_t* out = nullptr;
    int length = 0;
    std::wstring text = page->GetText(&out, &length, 0, 1) == 0 && out != nullptr ? out : L"<failed>";
    doc->ReleasePage(page);
    return text;
}

Seen Look(CXEKDoc* doc)
{
    Seen seen;
    for (uint32_t i = 1; i <= doc->GetPageCountValue(); ++i)
        seen.pages.push_back(PageText(doc, i));
    if (CXEKOutline* outline = doc->GetOutline())
        for (int i = 0; i < outline->GetChildCount(); ++i)
            CollectTitles(outline->GetChild(i), seen.outline);
    return seen;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names in the folder that a save-as leaves as temporary files.
int TempFilesIn(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("~VELM", 0) == 0)
            ++count;
    return count;
}

// Pages of text in a document with a template and a public font: the
// document the page and protection tests edit.
VelmBookDoc TextDoc(int pages, bool protect = false)
{
    VelmBookDoc doc;
    doc.protect = protect;
    doc.ownerPassword = L"own";
    doc.userPassword = L"usr";
    doc.content.publicRes = "<Fonts><Font ID='1' FontName='Serif'/></Fonts>";
    for (int p = 0; p < pages; ++p)
        doc.content.pages.push_back(VelmTextPage(p));
    VelmBookTemplate tpl;
    tpl.id = 2;
    const VelmBookPage body = VelmTextPage(1000);
    tpl.content = body.content;
    tpl.res = body.res;
    doc.content.templates.push_back(tpl);
    doc.content.pages[0].templates = "2";
    return doc;
}

// Page n drawn whole at 48 dpi onto white: its pixels.
std::vector<uint32_t> Render(CXEKDoc* doc, uint32_t n, int* width = nullptr)
{
    CDoubleRect box;
    if (doc->GetPageBox(n, 0, &box) != 0)
        return {};
    const double millimetres = doc->GetUnit();
    const int w = static_cast<int>((box.right - box.left) * millimetres * 48 / 25.4);
    const int h = static_cast<int>((box.bottom - box.top) * millimetres * 48 / 25.4);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
    __EK_BITMAPBUFFER_DEV buffer{w, h, kBitmapFormatOpaque, w * 4, 48, reinterpret_cast<unsigned char*>(pixels.data())};
    __EK_RENDEROPTION option;
    option.nPageIndex = static_cast<int32_t>(n);
    option.pDevTarget = &buffer;
    option.rcView = __EK_BOX{box.left, box.top, box.right, box.bottom};
    if (doc->RenderPage(&option, nullptr) != 0)
        return {};
    if (width != nullptr)
        *width = w;
    return pixels;
}

// Pixels whose channels differ by more than a little.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int x = static_cast<int>((a[i] >> shift) & 0xFF);
            const int y = static_cast<int>((b[i] >> shift) & 0xFF);
            if (std::abs(x - y) > 24) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Where a picture given to a page this session lies, in page units.
constexpr double kPictureX = 100, kPictureY = 150, kPictureW = 40, kPictureH = 30;

// What a page shows of a picture and a font program given to it (or to the
// page it is a copy of): the colour amid the picture's place, and the
// picture's and the program's bytes as the book has them.
struct AddedFiles {
    uint32_t colour = 0;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> program;
};

AddedFiles LookAtAddedFiles(CXEKDoc* doc, uint32_t n)
{
    AddedFiles seen;
    CXEKPage* page = doc->AcquirePage(n, 0);
    if (page == nullptr)
        return seen;
    if (page->EnsureLevel(2) == 0 && page->GetResourceSet() != nullptr) {
        for (CXEKResourcePart* part : page->GetResourceSet()->parts) {
            for (int i = 0; i < part->GetResourceCount(); ++i) {
                CXEKIdObject* resource = part->GetResourceAt(i);
                XEKFileData data;
                if (auto* image = dynamic_cast<CXEKImageUnit*>(resource);
                    image != nullptr && image->GetImageData(&data) == 0) {
                    seen.picture.assign(data.data, data.data + data.size);
                    CXEKImageUnit::FreeFileData(&data);
                }
                const uint8_t* program = nullptr;
                int32_t size = 0;
                if (auto* font = dynamic_cast<CXEKFont*>(resource);
                    font != nullptr && font->embeddedFont != nullptr && font->LoadFontProgram(&program, &size) == 0)
                    seen.program.assign(program, program + size);
            }
        }
    }
    doc->ReleaseIndex(n, 0);
    int width = 0;
    const std::vector<uint32_t> pixels = Render(doc, n, &width);
    const double scale = doc->GetUnit() * 48 / 25.4;
    const size_t at = static_cast<size_t>((kPictureY + kPictureH / 2) * scale) * static_cast<size_t>(width) +
                      static_cast<size_t>((kPictureX + kPictureW / 2) * scale);
    seen.colour = at < pixels.size() ? pixels[at] & 0xFFFFFFu : 0;
    return seen;
}

// The IDs of what GiveFiles added.
struct GivenFiles {
    int32_t object = 0;
    int32_t font = 0;
};

// Page n gets, through its editors, a picture from the file placed on it
// and a new font with the program: both live in memory until the save.
GivenFiles GiveFiles(CXEKDoc* doc, uint32_t n, const std::wstring& picture, std::vector<uint8_t>& program)
{
    GivenFiles given;
    CXEKPage* page = doc->AcquirePage(n, 0);
    if (page == nullptr || page->EnsureLevel(2) != 0) {
        ADD_FAILURE() << "page " << n << " does not load";
        return given;
    }
    CXEKPageElement* edit = page->EnsureElement();
    CXEKResourceSet* set = edit->GetOrCreateResources();
    CXEKResourceSetElement* factory = set != nullptr ? set->EnsureElement() : nullptr;
    auto* image =
        factory != nullptr ? dynamic_cast<CXEKImageUnit*>(factory->CreateGraphicUnit(kXEKKindImage)) : nullptr;
    auto* font = factory != nullptr ? dynamic_cast<CXEKFont*>(factory->CreateResource(kXEKKindFont)) : nullptr;
    CXEKResourcePart* part = image != nullptr ? set->FindContainerOf(image->id, kXEKKindImage) : nullptr;
    CXEKPageObject* object = nullptr;
    if (part == nullptr || font == nullptr || edit->AddObject(&object, nullptr) != 0 || object == nullptr) {
        ADD_FAILURE() << "page " << n << " takes no new resources";
        doc->ReleaseIndex(n, 0);
        return given;
    }
    CXEKImageUnitElement* imageEdit = image->EnsureElement();
    imageEdit->folder = part->GetPartFolder();
    EXPECT_EQ(imageEdit->SetImage(picture.c_str(), float(kPictureW), float(kPictureH)), 0);
    imageEdit->SetWidth(8);
    imageEdit->SetHeight(6);
    object->EnsureElement()->SetUnit(image);
    object->EnsureElement()->SetCTM(CFloatMatrix{1, 0, 0, 1, float(kPictureX), float(kPictureY)});
    font->fontName = L"Added";
    XEKFontProgram bytes;
    std::copy_n(L"ttf", 3, bytes.fileType);
    bytes.data = program.data();
    bytes.size = int32_t(program.size());
    EXPECT_EQ(font->EnsureElement()->SetProgram(&bytes), 0);
    given = {object->id, font->id};
    doc->ReleaseIndex(n, 0);
    return given;
}

// A red and a green picture, as PNG files of the scratch folder.
struct TwoPictures {
    std::vector<uint8_t> red = SolidPng(0xFFE01010u);
    std::vector<uint8_t> green = SolidPng(0xFF10A010u);
    std::wstring redPath;
    std::wstring greenPath;

    static std::vector<uint8_t> SolidPng(uint32_t argb)
    {
        return testimage::EncodePNG(testimage::Checker(8, 6, argb, argb));
    }
};

class Progress final : public IXEKSaveProgress {
public:
    void DocumentBegin(int, int index) override { log += "D" + std::to_string(index); }
    void DocumentEnd(int, int index) override { log += "d" + std::to_string(index); }
    void PageBegin(uint32_t, uint32_t index) override { log += "P" + std::to_string(index); }
    void PackageBegin(int) override { log += "K"; }
    void PackageEnd(int) override { log += "k"; }
    void PageEnd(uint32_t, uint32_t index) override { last = index; }
    int IsCancelled() override { return cancelAfter != 0 && last >= cancelAfter ? 1 : 0; }

    std::string log;
    uint32_t last = 0;
    uint32_t cancelAfter = 0;
};

class DocSaveTest : public VelmFileTest {
protected:
    void TearDown() override { Close(); }

    CXEKDoc* Open(const std::string& path, const wchar_t* password = nullptr, int n = 0, int* result = nullptr)
    {
        Close();
        m_file = Opened(path);
        IXEKDoc* doc = nullptr;
        const int opened = m_file->OpenDocument(&doc, n, password);
        if (result != nullptr)
            *result = opened;
        m_doc = doc != nullptr ? static_cast<CXEKDoc*>(doc->QueryInterface(0)) : nullptr;
        return m_doc;
    }

    void Close()
    {
        if (m_file != nullptr)
            m_file->Close();
        m_doc = nullptr;
        m_file.reset();
    }

    IXEKPackageEditor* Editor() const
    {
        return static_cast<IXEKPackageEditor*>(m_file->EnsureElement()->QueryInterface(IXEKPackageEditor::kInterfaceID));
    }

    static std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

    TwoPictures WritePictures()
    {
        TwoPictures pictures;
        pictures.redPath = Wide(m_scratch.WriteFile("red.png", pictures.red));
        pictures.greenPath = Wide(m_scratch.WriteFile("green.png", pictures.green));
        return pictures;
    }

    // What document n of the book at path shows; pages empty when it does
    // not open.
    Seen Reopened(const std::string& path, const wchar_t* password = nullptr, int n = 0)
    {
        auto file = Opened(path);
        IXEKDoc* doc = nullptr;
        if (file->OpenDocument(&doc, n, password) != 0 || doc == nullptr)
            return Seen();
        Seen seen = Look(static_cast<CXEKDoc*>(doc->QueryInterface(0)));
        file->Close();
        return seen;
    }

    // The open book saved as a new package in each format version reads
    // back as seen.
    void ExpectEveryVersionReadsBack(const Seen& seen)
    {
        for (const int version : {0x100, 0x101, 0x102}) {
            SCOPED_TRACE(version);
            const std::string copy = m_scratch.Join("copy-" + std::to_string(version) + ".velm");
            ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), version, 16), 0);
            EXPECT_EQ(Reopened(copy), seen);
        }
    }

    std::unique_ptr<CXEKVELMFile> m_file;
    CXEKDoc* m_doc = nullptr;
};

// The book with everything the builders make: two documents. The first
// holds a page of vector art with a picture, a page of English text on an
// embedded font and a page of a composite unit under an alpha mask; the
// second text pages under a template with a public font, page sections,
// an outline whose entries go to pages, and document actions. False when
// the fonts to embed are missing.
bool RichSpec(VelmBookSpec& spec, int version = 0x102, int profile = 16)
{
    std::mt19937 random(7);
    CVelmTwinPages pages("", 148, 210);
    CVelmTwinText text(pages);
    if (text.Embed({VelmEnglishText()}) != 0)
        return false;
    AddVelmVectorPage(pages, random, 2);
    pages.BeginPage();
    text.AddParagraphs(random, {{false, VelmEnglishText()}});
    pages.EndPage();
    AddVelmCompositePage(pages);
    spec.version = version;
    spec.profile = profile;
    spec.documents = {VelmBookDoc(), TextDoc(4)};
    spec.documents[0].content = pages.Content();
    VelmBookContent& second = spec.documents[1].content;
    second.pageSections = "<PageSections><PageSection Title='Front' PageSeqBegin='1' PageSeqEnd='1'/>"
                          "<PageSection Title='Body' PageSeqBegin='2' PageSeqEnd='4' PageNumBegin='1'/>"
                          "</PageSections>";
    second.afterPages = "<Outlines><OutlineElem Title='One'><Actions><Action Event='LMD'><Goto>"
                        "<Dest Type='XYZ' PageNum='2'/></Goto></Action></Actions>"
                        "<OutlineElem Title='One.A'><Actions><Action Event='LMD'><Goto>"
                        "<Dest Type='XYZ' PageNum='4'/></Goto></Action></Actions></OutlineElem></OutlineElem>"
                        "<OutlineElem Title='Two'/></Outlines>"
                        "<Actions><Action Event='DO'><URI URI='https://example.org/'/></Action></Actions>";
    return true;
}

// Text pages firstText.. (VelmTextPage numbers) under a story of one
// section per page, sections named prefix0, prefix1...; optionally
// protected.
VelmBookDoc StoryDoc(int pages, int firstText, const std::string& prefix, bool protect = false)
{
    VelmBookDoc doc;
    doc.protect = protect;
    doc.ownerPassword = L"own";
    doc.userPassword = L"usr";
    for (int p = 0; p < pages; ++p)
        doc.content.pages.push_back(VelmTextPage(firstText + p));
    VelmStorySpec story;
    story.sections = pages;
    story.depth = 1;
    story.prefix = prefix;
    // Saved down to 1.1 as well, which knows no reference lists.
    story.referenceLists = false;
    for (int p = 0; p < pages; ++p)
        story.pageIDs.push_back(VelmBookPageID(doc.content, p));
    doc.content.structureRoot = VelmStructureRootXml(story);
    const std::string styles = VelmStyleTableXml(2, 40);
    doc.content.files = {{L"StyleTable.xml", std::vector<uint8_t>(styles.begin(), styles.end())}};
    return doc;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Each section of the document's story with the text of the pages its
// paragraphs lie on ("a1:Page 2 more words"); "<dangling>" for a page the
// document does not hold. Empty without a story.
std::vector<std::string> StoryOnPages(CXEKDoc* doc)
{
    std::vector<std::string> out;
    CXEKStructureDoc* story = doc->structureRoot.IsEmpty() ? nullptr : doc->GetStructureDoc();
    if (story == nullptr || story->GetMode() != 0)
        return out;
    for (int s = 0; s < story->GetSectionCount(); ++s) {
        const CXEKSection* section = story->GetSection(static_cast<unsigned>(s));
        std::vector<CXEKStructItem*> items;
        XEKCollectSectionItems(*section, items);
        std::vector<int32_t> ids;
        for (const CXEKStructItem* item : items)
            for (int n = 0; n < item->GetFragmentCount(); ++n)
                if (std::find(ids.begin(), ids.end(), item->GetFragment(n)->GetPageID()) == ids.end())
                    ids.push_back(item->GetFragment(n)->GetPageID());
        std::string line = Narrow(section->name.GetString()) + ":";
        for (size_t i = 0; i < ids.size(); ++i) {
            const uint32_t index = doc->GetPageIndex(ids[i]);
            line += (i != 0 ? "," : "") + (index == 0 ? std::string("<dangling>") : Narrow(PageText(doc, index)));
        }
        out.push_back(line);
    }
    return out;
}

} // namespace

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
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(0));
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
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(0));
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

TEST_F(DocSaveTest, NewPackageWithNewDocuments)
{
    CXEKVELMFile file(CWideString(L"/tmp/"), CWideString(Wide(m_scratch.Join("")).c_str()), CWideString());
    auto* editor = static_cast<IXEKPackageEditor*>(file.EnsureElement()->QueryInterface(104));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->QueryInterface(24), static_cast<IXEKVELMFile*>(&file));
    IXEKDoc* first = nullptr;
    ASSERT_EQ(editor->CreateDocument(0, &first), 0);
    ASSERT_NE(first, nullptr);
    auto* doc = static_cast<CXEKDoc*>(first->QueryInterface(0));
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
    CXEKDocElement* other = static_cast<CXEKDoc*>(second->QueryInterface(0))->EnsureElement();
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
        auto* doc = static_cast<CXEKDoc*>(created->QueryInterface(0));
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
    auto* builtDoc = static_cast<CXEKDoc*>(a->QueryInterface(0));
    auto* madeDoc = static_cast<CXEKDoc*>(b->QueryInterface(0));
    ASSERT_EQ(madeDoc->GetPageCountValue(), 4u);
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint32_t> expected = Render(builtDoc, n);
        const std::vector<uint32_t> got = Render(madeDoc, n);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_LT(Differing(got, expected), expected.size() / 200);
        std::wstring made = PageText(madeDoc, n);
        std::wstring builtText = PageText(builtDoc, n);
        // The made book's unit is a tenth of the builder's: the word gaps
        // that the text reads as spaces are measured again at that scale,
        // and a gap at the threshold may read otherwise.
        made.erase(std::remove(made.begin(), made.end(), L' '), made.end());
        builtText.erase(std::remove(builtText.begin(), builtText.end(), L' '), builtText.end());
        EXPECT_EQ(made, builtText);
    }
    builtFile->Close();
    madeFile->Close();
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
        auto* donor = static_cast<CXEKDoc*>(opened->QueryInterface(0));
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
    // The story of document n of the book at path.
    // The story of document n of the book at path, with the number of
    // styles its style table holds into styles.
    std::vector<std::string> ReopenedStory(const std::string& path, const wchar_t* password = nullptr,
                                           int* styles = nullptr)
    {
        auto file = Opened(path);
        IXEKDoc* opened = nullptr;
        if (file->OpenDocument(&opened, 0, password) != 0 || opened == nullptr)
            return {"<does not open>"};
        auto* doc = static_cast<CXEKDoc*>(opened->QueryInterface(0));
        std::vector<std::string> story = StoryOnPages(doc);
        if (styles != nullptr) {
            CXEKStructureDoc* structure = story.empty() ? nullptr : doc->GetStructureDoc();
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
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(0));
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
    CXEKStructureDoc* derived = m_doc->GetBuiltStructureDoc();
    ASSERT_NE(derived, nullptr);
    const uint32_t paragraphs = derived->GetParagraphCount();
    EXPECT_GT(paragraphs, 0u);
    const int sections = derived->GetSectionCount();
    IXEKStructureDoc* story = m_doc->EnsureElement()->GetOrCreateStructureDoc();
    ASSERT_NE(story, nullptr);
    ASSERT_NE(static_cast<IXEKStructureDoc*>(derived), story);
    EXPECT_EQ(m_doc->GetStructureDoc(), story);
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
        ASSERT_NE(m_doc->GetBuiltStructureDoc(), nullptr);
        IXEKStructureDoc* made = editor->GetOrCreateStructureDoc();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(editor->GetOrCreateStructureDoc(), made);
        EXPECT_EQ(m_doc->GetStructureDoc(), made);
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
        CXEKStructureDoc* found = m_doc->GetStructureDoc();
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
    auto* other = static_cast<CXEKDoc*>(otherDoc->QueryInterface(0));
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
