/*
 * Makes book descriptions for save tests and reads open documents back as plain values, so that a
 * test can compare what it sees before and after a save. TextDoc, StoryDoc and RichSpec only
 * describe books; Look, Render and StoryOnPages turn a document into texts and pixels. GiveFiles
 * edits a page, and LookAtAddedFiles reads back the picture and font of such a page. Document
 * pages are numbered from 1. A page from GetPage goes back through ReleasePage, one from
 * AcquirePage through ReleaseIndex.
 */
#include "support/velm/VelmDocSaveFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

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
#include "support/velm/VelmStoryBuilder.h"
#include "support/velm/VelmTextPage.h"
#include "tools/gen/books/VelmFormsBook.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace velmdoc {

namespace {

// Walks depth first, a parent before its children, so an entry One with child One.A, followed by
// Two, gives One, One.A, Two. The list does not keep the nesting, so a moved entry shows only if
// the order changes.
void CollectTitles(const CXEKOutlineElem* entry, std::vector<std::wstring>& out)
{
    if (entry == nullptr)
        return;
    out.push_back(entry->title.GetString());
    for (int i = 0; i < entry->GetChildCount(); ++i)
        CollectTitles(entry->GetChild(i), out);
}

// Cuts each wide character down to one char, so only ASCII text survives unchanged.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

} // namespace

// GoogleTest finds this function by argument-dependent lookup and uses it to print a Seen when a
// comparison fails. Pages are cut to 40 characters to keep the message readable.
void PrintTo(const Seen& seen, std::ostream* out)
{
    for (const std::wstring& page : seen.pages)
        *out << "[" << std::string(page.begin(), page.begin() + std::min<size_t>(page.size(), 40)) << "] ";
    *out << seen.outline.size() << " outline entries";
}

// Failures come back as marker texts instead of an empty string, so an unreadable page cannot pass
// for a blank one in a comparison.
std::wstring PageText(CXEKDoc* doc, uint32_t index)
{
    CXEKPage* page = doc->GetPage(index);
    if (page == nullptr)
        return L"<no page>";
    wchar_t* out = nullptr;
    int length = 0;
    // The text is copied into a string before the page is released, so nothing obtained through
    // the page is used afterwards.
    std::wstring text = page->GetText(&out, &length, 0, 1) == 0 && out != nullptr ? out : L"<failed>";
    doc->ReleasePage(page);
    return text;
}

Seen Look(CXEKDoc* doc)
{
    Seen seen;
    for (uint32_t i = 1; i <= doc->GetPageCountValue(); ++i)
        seen.pages.push_back(PageText(doc, i));
    // The outline object itself has no title to collect, so the walk starts at its children. A
    // document without an outline leaves the list empty.
    if (CXEKOutline* outline = doc->GetOutline())
        for (int i = 0; i < outline->GetChildCount(); ++i)
            CollectTitles(outline->GetChild(i), seen.outline);
    return seen;
}

// Binary mode keeps line ends as they are, so contents can be compared byte for byte. A file that
// does not open gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int TempFilesIn(const std::string& folder)
{
    int count = 0;
    // Looks at the folder itself and not at its subfolders. rfind with position 0 can match only
    // at the start of the name, which makes it a prefix test.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("~VELM", 0) == 0)
            ++count;
    return count;
}

// Needs at least one page, because the template is attached to the first. The passwords are filled
// in even without protect, so the flag alone tells the two forms apart.
VelmBookDoc TextDoc(int pages, bool protect)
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
    // Number 1000 keeps the template's content apart from the body pages, which are built from 0
    // up to pages - 1.
    const VelmBookPage body = VelmTextPage(1000);
    tpl.content = body.content;
    tpl.res = body.res;
    doc.content.templates.push_back(tpl);
    doc.content.pages[0].templates = "2";
    return doc;
}

// Draws at 48 dots per inch, one 32-bit value per pixel, rows from w values each. A failure
// returns an empty vector and leaves width untouched.
std::vector<uint32_t> Render(CXEKDoc* doc, uint32_t n, int* width)
{
    CDoubleRect box;
    if (doc->GetPageBox(n, 0, &box) != 0)
        return {};
    const double millimetres = doc->GetUnit();
    // Box units become millimetres, then pixels, and the fraction is dropped: a box 148 mm wide
    // gives 148 * 48 / 25.4 = 279.7, so 279 pixels.
    const int w = static_cast<int>((box.right - box.left) * millimetres * 48 / 25.4);
    const int h = static_cast<int>((box.bottom - box.top) * millimetres * 48 / 25.4);
    // Starts out all white, so places the page does not paint compare as white. The device buffer
    // points into this vector, which must not be resized before the rendering is done.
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

// Counts pixels, not channels, that differ visibly. Two empty vectors give 0, so a caller has to
// make sure that the renderings worked before it trusts a match.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Pictures of different sizes have no pixel pairs to compare; the larger size is returned,
    // which is never 0 here.
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int x = static_cast<int>((a[i] >> shift) & 0xFF);
            const int y = static_cast<int>((b[i] >> shift) & 0xFF);
            // A channel may be off by up to 24: 64 against 88 passes, 64 against 89 counts. The
            // break keeps a pixel with several differing channels from being counted twice.
            if (std::abs(x - y) > 24) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Reads the image data and embedded font program from the page's own resources, then the drawn
// colour at the middle of the picture. What cannot be read keeps its initial value.
AddedFiles LookAtAddedFiles(CXEKDoc* doc, uint32_t n)
{
    AddedFiles seen;
    CXEKPage* page = doc->AcquirePage(n, 0);
    if (page == nullptr)
        return seen;
    if (page->EnsureLevel(2) == 0 && page->GetResourceSet() != nullptr) {
        // Every part is searched to the end, so with several images or embedded fonts the last one
        // that loads is reported.
        for (CXEKResourcePart* part : page->GetResourceSet()->parts) {
            for (int i = 0; i < part->GetResourceCount(); ++i) {
                CXEKIdObject* resource = part->GetResourceAt(i);
                XEKFileData data;
                if (auto* image = dynamic_cast<CXEKImageUnit*>(resource);
                    image != nullptr && image->GetImageData(&data) == 0) {
                    // The bytes are copied first, because FreeFileData then gives up the buffer
                    // they came from.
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
    // Reached also when the resources did not load, so the acquired page is given back either way.
    // Render takes the page by number and needs no pointer to it.
    doc->ReleaseIndex(n, 0);
    int width = 0;
    const std::vector<uint32_t> pixels = Render(doc, n, &width);
    const double scale = doc->GetUnit() * 48 / 25.4;
    // Row times width plus column, with the middle of the picture turned from page units into
    // pixels. Row and column are cut to whole numbers separately; cutting only the sum would shift
    // the column.
    const size_t at = static_cast<size_t>((kPictureY + kPictureH / 2) * scale) * static_cast<size_t>(width) +
                      static_cast<size_t>((kPictureX + kPictureW / 2) * scale);
    // A failed rendering leaves no pixels, so the test is false and the colour is 0, the same as
    // black. The mask drops the top byte.
    seen.colour = at < pixels.size() ? pixels[at] & 0xFFFFFFu : 0;
    return seen;
}

// Adds an image and a font to the page's resources and an object that shows the image. ADD_FAILURE
// with a return is used because GoogleTest's fatal assertions work only in functions that return
// void.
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
    // The order matters: AddObject runs only once the image's part and the font exist, so a
    // failure before it adds no object to the page.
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
    // The matrix only moves the image to the picture position, where LookAtAddedFiles later
    // samples the middle.
    object->EnsureElement()->SetCTM(CFloatMatrix{1, 0, 0, 1, float(kPictureX), float(kPictureY)});
    font->fontName = L"Added";
    XEKFontProgram bytes;
    std::copy_n(L"ttf", 3, bytes.fileType);
    // Points into the caller's vector without a copy, so the vector has to stay unchanged while
    // the program is being set.
    bytes.data = program.data();
    bytes.size = int32_t(program.size());
    EXPECT_EQ(font->EnsureElement()->SetProgram(&bytes), 0);
    // The IDs are read while the page is still held.
    given = {object->id, font->id};
    doc->ReleaseIndex(n, 0);
    return given;
}

// Fills spec with two documents: one of generated vector, paragraph and composite pages, one of
// four text pages with sections, an outline and actions. If the font cannot be embedded it returns
// false before touching spec.
bool RichSpec(VelmBookSpec& spec, int version, int profile)
{
    // The fixed seed makes every run produce the same book. The generator is shared by the page
    // calls below, so changing their order changes the content.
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
    // The sections cover the four pages of the second document, 1 and then 2 to 4, and the outline
    // below aims at pages 2 and 4. A different page count for TextDoc has to be matched here.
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

// Describes a document with one story section for each page. Texts are numbered from firstText, so
// 3 pages from 10 use 10, 11 and 12, and documents with separate ranges can be told apart after
// they are combined.
VelmBookDoc StoryDoc(int pages, int firstText, const std::string& prefix, bool protect)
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
    // Asked for after the pages are in the content. The loop then counts up from the first ID,
    // which relies on the pages having consecutive IDs.
    const int firstPage = VelmBookPageID(doc.content, 0);
    for (int p = 0; p < pages; ++p)
        story.pageIDs.push_back(firstPage + p);
    doc.content.structureRoot = VelmStructureRootXml(story);
    const std::string styles = VelmStyleTableXml(2, 40);
    doc.content.files = {{L"StyleTable.xml", std::vector<uint8_t>(styles.begin(), styles.end())}};
    return doc;
}

// Gives one line per section, its name and the texts of the pages its fragments point to, such as
// "name:text,text". A document without a usable story gives an empty list.
std::vector<std::string> StoryOnPages(CXEKDoc* doc)
{
    std::vector<std::string> out;
    CXEKStructureDoc* story = doc->structureRoot.IsEmpty() ? nullptr : doc->GetStructureDocObject();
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
            // Index 0 means that no page has this ID, as pages count from 1. The marker makes a
            // reference to a lost page visible in the comparison instead of skipping it.
            line += (i != 0 ? "," : "") + (index == 0 ? std::string("<dangling>") : Narrow(PageText(doc, index)));
        }
        out.push_back(line);
    }
    return out;
}

} // namespace velmdoc
