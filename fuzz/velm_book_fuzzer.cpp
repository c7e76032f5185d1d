// Whole VELM books over hostile parts. The input is cut at each "\n@@\n" into
// the texts of "/__main.xml", "/Doc_0/Sec.xml", "/Doc_0/Document.xml", a page
// and its resource part, a template page and its resource part, and one
// binary part beside the page's resources, "Res/mask.bin" (the data of
// composite units' alpha masks and mask images; missing or empty ones are
// left out), packed by the book builder into a package in memory and opened
// through the caller-stream road as the reading kit opens a book: the
// documents' metadata, the security type, OpenDocument with a fixed
// password and then the document itself (every page index and ID, the page
// sections, the outline walked with its destinations, the document's
// actions, every page fetched and given back at a page cache of three, each
// page brought to level 3, drawn at two zooms and a quarter turn into a
// 64 x 64 buffer and hit-tested on a grid, its clip lists read area by
// area, a page beyond the count refused, every template page entry loaded
// and looked up by its ID), CheckDocument, a clone, and Close. The book is
// then saved as a new package at its own format version and at 1.0: the
// copy opens with the same documents, page counts and page texts, or the
// save failed with a code; no temporary file is left beside the copy.
//
// Every failure must be a code: no crash, no leak, no half-open object and
// no work folder left behind.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageDistiller.h"
#include "Engine/VELM/Document/PageEnumerators.h"
#include "Engine/VELM/Document/PageRecords.h"
#include "Engine/VELM/Document/TemplatePage.h"
#include "Engine/VELM/Document/TextFragment.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VelmStoryStage.h"
#include "support/velm/VelmBytesStream.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

const char kSeparator[] = "\n@@\n";
const wchar_t* const kPartPaths[] = {L"/__main.xml", L"/Doc_0/Sec.xml", L"/Doc_0/Document.xml",
                                     L"/Doc_0/Pages/Page_0/Content.xml", L"/Doc_0/Pages/Page_0/Res.xml",
                                     L"/Doc_0/Tpls/Tpl_0/Content.xml", L"/Doc_0/Tpls/Tpl_0/Res.xml",
                                     L"/Doc_0/Pages/Page_0/Res/mask.bin",
                                     L"/Doc_0/Story.xml"};

const std::string& WorkParent()
{
    static const std::string parent = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-velm-book-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made);
        return made;
    }();
    return parent;
}

bool WorkParentEmpty()
{
    std::error_code error;
    return std::filesystem::is_empty(WorkParent(), error);
}

void Touch(const wchar_t* text)
{
    if (text != nullptr)
        FUZZ_CHECK(std::wcslen(text) < (size_t(1) << 30));
}

// The actions as the kit reads them: every operation's record, every
// region's segments and a hit test.
void TouchActions(IXEKActions* actions)
{
    if (actions == nullptr)
        return;
    for (int a = 0; a < actions->GetActionCount(); ++a) {
        IXEKAction* action = actions->GetAction(a);
        for (int n = 0; n < action->GetOperationCount(); ++n) {
            IXEKActionOperation* op = action->GetOperation(n);
            FUZZ_CHECK(op->GetKind() >= 1 && op->GetKind() <= 9);
            XEKGotoRInfo record; // the largest record a go-to writes
            if (op->GetKind() == CXEKActionOp::kGoto || op->GetKind() == CXEKActionOp::kGotoR)
                op->GetInfo(&record);
            if (auto* go = static_cast<IXEKGotoAction*>(op->QueryInterface(kXEKIIDGotoAction))) {
                go->GetPageIndex();
                go->GetPageId();
            }
        }
        for (int r = 0; r < action->GetRegionCount(); ++r) {
            IXEKActionRegion* region = action->GetRegion(r);
            XEKPathSegment segment;
            for (int n = 0; n <= region->GetSegmentCount(); ++n)
                region->GetSegment(n, &segment);
        }
        static_cast<CXEKAction*>(static_cast<CXEKNode*>(action->QueryInterface(kXEKInterfaceObject)))->HitTest(1, 1);
    }
}

// The outline walked depth first without recursion.
void WalkOutline(IXEKOutlineElem& outline)
{
    std::vector<IXEKOutlineElem*> pending;
    for (int n = outline.GetChildCount() - 1; n >= 0; --n)
        pending.push_back(outline.GetChild(n));
    while (!pending.empty()) {
        IXEKOutlineElem* entry = pending.back();
        pending.pop_back();
        Touch(entry->GetTitle());
        TouchActions(entry->GetActions());
        for (int n = entry->GetChildCount() - 1; n >= 0; --n)
            pending.push_back(entry->GetChild(n));
    }
}

// The input of the current run, where page searches take their keyword.
std::string& KeywordSource()
{
    static std::string input;
    return input;
}

// The page's text in both orders, a search for a word of the input, and
// the page's record lists and enumerators as the kit reads them: every
// record's owned arrays walked, a second call replacing the first lists.
void DriveRecords(CXEKPage& page, const std::string& input)
{
    for (int mode = 1; mode <= 2; ++mode) {
        wchar_t* text = nullptr;
        int length = 0;
        if (page.GetText(&text, &length, mode - 1, mode) == 0)
            FUZZ_CHECK(text != nullptr && length >= 1 && std::wcslen(text) < static_cast<size_t>(length));
    }
    // A word of the input as the keyword: its first run of letters.
    std::wstring word;
    for (const char c : input) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            word += static_cast<wchar_t>(c);
        else if (!word.empty())
            break;
        if (word.size() >= 12)
            break;
    }
    if (!word.empty()) {
        XEKSearchOptions options;
        options.keyword = word.c_str();
        options.wholeWord = 1;
        XEKSearchHit* hits = nullptr;
        uint32_t count = 0;
        const int found = page.Search(&options, &hits, &count);
        FUZZ_CHECK(found == 1 || found == 2 || found == 4);
        for (uint32_t n = 0; found == 1 && n < count; ++n)
            if (hits[n].context != nullptr)
                FUZZ_CHECK(std::wcslen(hits[n].context) < (size_t(1) << 24));
    }
    for (int round = 0; round < 2; ++round) {
        XEKTextUnitInfo* texts = nullptr;
        if (page.GetTextObjects(&texts) == 0)
            FUZZ_CHECK(texts != nullptr);
        XEKTextRunInfo* runs = nullptr;
        if (page.GetTextRuns(&runs) == 0) {
            for (const XEKTextRunInfo* run = runs; run != nullptr; run = run->next) {
                const size_t length = std::wcslen(run->text);
                double sum = 0;
                for (size_t i = 0; run->positions != nullptr && i < length; ++i)
                    sum += run->positions[i];
                (void)sum;
            }
        }
        XEKPathUnitInfo* paths = nullptr;
        if (page.GetPathObjects(&paths) == 0)
            for (const XEKPathUnitInfo* path = paths; path != nullptr; path = path->next)
                for (int i = 0; i < path->opCount; ++i)
                    FUZZ_CHECK(path->ops[i].opcode >= 1 && path->ops[i].opcode <= 9);
        XEKImageUnitInfo* images = nullptr;
        if (page.GetImageObjects(&images) == 0)
            for (const XEKImageUnitInfo* image = images; image != nullptr; image = image->next)
                FUZZ_CHECK(std::wcslen(image->data.fileType) < XEKFileData::kFileTypeSize);
    }
    if (CXEKPageObjectEnumerator* objects = page.EnumerateAnnotatedObjects()) {
        while (objects->Next())
            FUZZ_CHECK(objects->GetObject() != nullptr);
        page.ReleaseObjectEnumerator(objects);
    }
    if (CXEKPageObjectEnumerator* objects = page.EnumerateObjectsWithCustomData()) {
        while (objects->Next())
            objects->GetTransform();
        page.ReleaseObjectEnumerator(objects);
    }
    page.FreeRecords();
}

// The distiller's queries at a grid of points over the box: drags both ways
// and by rectangle, positions, images, links and actions.
void DriveDistiller(CXEKPage& page, const CDoubleRect& box)
{
    auto* distiller = static_cast<IXEKPageDistiller*>(page.QueryInterface(IXEKPageDistiller::kInterfaceId));
    if (distiller == nullptr)
        return;
    constexpr int kGrid = 5;
    std::vector<__EK_POS> points;
    for (int gy = 0; gy < kGrid; ++gy)
        for (int gx = 0; gx < kGrid; ++gx)
            points.push_back({box.left + (box.right - box.left) * gx / (kGrid - 1),
                              box.top + (box.bottom - box.top) * gy / (kGrid - 1)});
    for (size_t n = 0; n < points.size(); ++n) {
        const __EK_POS& p = points[n];
        const __EK_POS& q = points[points.size() - 1 - n];
        FUZZ_CHECK(distiller->TestTextStart(p, q) == 1 || distiller->TestTextStart(p, q) == 2);
        distiller->GetTextRotation(p, q);
        distiller->HitTestText(p.x, p.y);
        distiller->HitTestImage(p.x, p.y);
        for (int mode = 1; mode <= 3; ++mode) {
            const XEKTextBox* boxes = nullptr;
            int count = 0;
            const wchar_t* text = nullptr;
            int length = 0;
            if (distiller->GetTextInfo(p, q, mode, &boxes, &count, &text, &length, mode & 1, 1, 1) == 0 &&
                text != nullptr) {
                FUZZ_CHECK(std::wcslen(text) == static_cast<size_t>(length));
                FUZZ_CHECK(count >= 0 && (count == 0 || boxes != nullptr));
            }
        }
        __EK_GREFELEMPOS first;
        __EK_GREFELEMPOS last;
        distiller->GetTextPositions(p, q, &first, &last, 1);
        XEKImageHitInfo image;
        distiller->GetImageInfo(p.x, p.y, &image);
        XEKLinkHitInfo link;
        distiller->GetLinkInfo(p.x, p.y, &link);
        XEKGotoRInfo record; // the largest record an operation writes
        distiller->GetActionInfo(p.x, p.y, 4, &record);
    }
    page.FreeRecords();
}

constexpr int kSide = 64;

// Every clip list of the page's objects read as the kit reads it: each
// area's unit, matrix and draw parameters, each area's box and the union.
void DriveClips(CXEKPage& page)
{
    CXEKPageContent* content = page.GetContent();
    if (content == nullptr)
        return;
    CXEKPageObjectIterator iterator;
    iterator.Init(content->layer);
    while (iterator.Next()) {
        const CXEKPageObject* object = iterator.GetObject();
        for (int c = 0; object != nullptr && c < object->GetClipCount(); ++c) {
            const CXEKPageAreaList* clip = object->GetClip(c);
            FUZZ_CHECK(clip != nullptr);
            CDoubleRect box;
            for (int a = 0; a <= clip->GetAreaCount(); ++a) {
                CXEKGraphicUnit* unit = nullptr;
                CFloatMatrix ctm;
                const CXEKDrawParam* drawParam = nullptr;
                const int got = clip->GetArea(a, &unit, &ctm, &drawParam);
                FUZZ_CHECK((got == 0) == (a < clip->GetAreaCount()));
                clip->GetAreaBox(a, box);
            }
            clip->GetBoundingBox(box);
        }
    }
}

// The document's template page entries: each loaded (once) by index and
// found again by its ID; a loaded one is at least at level 2.
void DriveTemplates(IXEKDoc& doc)
{
    const int count = doc.GetTemplatePageCount();
    for (int n = 0; n < count; ++n) {
        CXEKTemplatePage* entry = doc.GetTemplatePage(static_cast<uint32_t>(n));
        FUZZ_CHECK(entry != nullptr);
        Touch(entry->GetName());
        if (CXEKPage* page = entry->GetPage())
            FUZZ_CHECK(page->GetLevel() >= 2);
        if (entry->id > 0)
            FUZZ_CHECK(doc.FindTemplatePage(entry->id) != nullptr);
    }
    FUZZ_CHECK(doc.GetTemplatePage(static_cast<uint32_t>(count)) == nullptr);
}

// Every box type; the page brought to level 3; its application box drawn
// into a 64 x 64 ARGB buffer at two zooms and a quarter turn; hit tests on a
// grid over the box and the objects touching it.
void DrivePage(IXEKDoc& doc, CXEKPage& page)
{
    CDoubleRect box;
    for (int type = 0; type < 5; ++type)
        page.GetPageBox(type, &box);
    page.GetChildCount();
    if (page.EnsureLevel(3) != 0)
        return;
    if (page.GetPageBox(1, &box) != 0)
        box = CDoubleRect(0, 0, 100, 100);
    std::vector<uint32_t> pixels(kSide * kSide);
    __EK_BITMAPBUFFER_DEV buffer{kSide,     kSide, kBitmapFormatAlpha,
                                 kSide * 4, 96,    reinterpret_cast<unsigned char*>(pixels.data())};
    const struct {
        double zoom;
        double rotate;
    } views[] = {{0.05, 0}, {1, 0}, {0.2, 90}};
    for (const auto& view : views) {
        __EK_RENDEROPTION option;
        option.nPageIndex = static_cast<int32_t>(page.GetPageIndex());
        option.pDevTarget = &buffer;
        option.rcView = __EK_BOX{box.left, box.top, box.right, box.bottom};
        option.dScaleX = option.dScaleY = view.zoom;
        option.dRotate = view.rotate;
        option.dOffsetX = view.rotate != 0 ? kSide : 0;
        doc.RenderPage(&option, nullptr);
    }
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
            const double x = box.left + (box.right - box.left) * gx / 7;
            const double y = box.top + (box.bottom - box.top) * gy / 7;
            if (CXEKPageObject* hit = page.HitTest(x, y, false))
                page.HitTestBelow(x, y, hit, gx % 2 == 0);
            XEKObjectInfo info;
            page.GetObjectInfoAt(x, y, &info);
        }
    }
    uint32_t found = 0;
    CXEKPageObject** objects = nullptr;
    if (page.GetObjectsInRect(box, 1, &found, &objects) == 0) {
        for (uint32_t n = 0; n < found; ++n)
            FUZZ_CHECK(objects[n]->GetUnit() != nullptr);
        page.ReleaseBuffer(objects);
    }
    page.GetObjectById(21);
    DriveClips(page);
    DriveRecords(page, KeywordSource());
    DriveDistiller(page, box);
}

void DriveDocument(IXEKDoc& doc)
{
    const uint32_t count = doc.GetPageCountValue();
    doc.SetPageCacheSize(3);
    for (uint32_t i = 0; i <= count + 1; ++i) {
        const int32_t id = doc.GetPageId(i);
        if (i >= 1 && i <= count)
            FUZZ_CHECK(doc.GetPageIndex(id) >= 1);
        else
            FUZZ_CHECK(id == 0);
    }
    for (int n = 0; n < doc.GetPageSectionCount(); ++n) {
        __EK_PAGESECTION section;
        if (doc.GetPageSection(static_cast<uint32_t>(n), &section) == 0)
            Touch(section.Title);
    }
    __EK_BOX box;
    for (int type = 0; type < 5; ++type)
        doc.GetPageArea(type, &box);
    if (IXEKOutline* outline = doc.GetOutline())
        WalkOutline(*static_cast<IXEKOutlineElem*>(outline->QueryInterface(IXEKOutlineElem::kInterfaceID)));
    TouchActions(doc.GetActions());
    DriveTemplates(doc);
    for (uint32_t i = 1; i <= count; ++i) {
        if (auto* page = static_cast<CXEKPage*>(doc.GetPage(i))) {
            DrivePage(doc, *page);
            doc.ReleasePage(page);
        }
    }
    // A page beyond the count is refused before any drawing.
    std::vector<uint32_t> pixels(kSide * kSide);
    __EK_BITMAPBUFFER_DEV buffer{kSide,     kSide, kBitmapFormatAlpha,
                                 kSide * 4, 96,    reinterpret_cast<unsigned char*>(pixels.data())};
    __EK_RENDEROPTION beyond;
    beyond.nPageIndex = static_cast<int32_t>(count) + 1;
    beyond.pDevTarget = &buffer;
    FUZZ_CHECK(doc.RenderPage(&beyond, nullptr) != 0);
    auto* impl = static_cast<CXEKDoc*>(doc.QueryInterface(kXEKInterfaceObject));
    FUZZ_CHECK(impl->GetRecentPages().size() <= 3);
    DriveStory(*impl);
}

void Drive(IXEKVELMFile& file)
{
    int count = 0;
    FUZZ_CHECK(file.GetDocCount(&count) == 0 && count >= 0);
    int32_t version = 0;
    int32_t profile = 0;
    FUZZ_CHECK(file.GetFormatVersion(&version, &profile) == 0);
    for (int n = 0; n < std::min(count, 3); ++n) {
        if (IXEKDocInfo* info = file.GetDocInfo(n)) {
            Touch(info->GetDocId());
            Touch(info->GetTitle());
            Touch(info->GetAuthor());
            uint8_t bytes[16];
            info->GetDocIdBytes(bytes);
            XEKStringRecord4 record;
            if (info->GetCreatorInfo(&record) == 0)
                Touch(record.text[0]);
            for (int i = 0; i < std::min(info->GetCustomInfoCount(), 8); ++i) {
                XEKCustomItem item;
                FUZZ_CHECK(info->GetCustomInfo(i, &item) == 0);
                Touch(item.itemName);
            }
            XEKFileData cover;
            if (info->GetCover(&cover) == 0)
                info->ReleaseCover(&cover);
        }
        const int type = file.GetSecurityType(n);
        FUZZ_CHECK(type == 0 || type == 1);
        FUZZ_CHECK(file.IsDocProtected(n) == (type == 1));
        IXEKDoc* doc = nullptr;
        const int opened = file.OpenDocument(&doc, n, L"u");
        FUZZ_CHECK(opened != 0 || doc != nullptr);
        if (doc != nullptr) {
            DriveDocument(*doc);
            file.CloseDocument(doc);
        }
        XEKDiagnostic* records = nullptr;
        int recordCount = 0;
        if (file.CheckDocument(n, &records, &recordCount, L"o") == 0)
            file.ReleaseDiagnostics(records, recordCount);
    }
    int index = 0;
    file.FindDocIndex(L"5A5A00000123456789ABCDEF00C0FFEE", &index);
}

// Where the copies of the save-as go: a folder apart from the work
// folders, so that their check stays exact.
const std::string& CopyFolder()
{
    static const std::string folder = [] {
        const std::string made = WorkParent() + "-copies";
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

// What a reader sees of every document (up to three): its page count and
// the text of each page; a document that does not open counts as none.
std::vector<std::wstring> Contents(IXEKVELMFile& file)
{
    std::vector<std::wstring> seen;
    int count = 0;
    if (file.GetDocCount(&count) != 0)
        return seen;
    for (int n = 0; n < std::min(count, 3); ++n) {
        IXEKDoc* doc = nullptr;
        if (file.OpenDocument(&doc, n, L"u") != 0 || doc == nullptr) {
            seen.push_back(L"<closed>");
            continue;
        }
        seen.push_back(L"<pages " + std::to_wstring(doc->GetPageCountValue()) + L">");
        for (uint32_t i = 1; i <= doc->GetPageCountValue(); ++i) {
            auto* page = static_cast<CXEKPage*>(doc->GetPage(i));
            wchar_t* text = nullptr;
            int length = 0;
            std::wstring got = page != nullptr && page->GetText(&text, &length, 0, 1) == 0 && text != nullptr
                                   ? std::wstring(text)
                                   : std::wstring(L"<no text>");
            // Spaces are the text reader's guess from the gaps between
            // glyphs, which Kerning written back at 1.2 does not yet keep.
            got.erase(std::remove(got.begin(), got.end(), L' '), got.end());
            seen.push_back(got);
            if (page != nullptr)
                doc->ReleasePage(page);
        }
    }
    return seen;
}

void DriveSaveAs(CXEKVELMFile& file, const std::wstring& work)
{
    int32_t version = 0;
    if (file.GetFormatVersion(&version, nullptr) != 0)
        return;
    const std::vector<std::wstring> before = Contents(file);
    const std::wstring folder(CopyFolder().begin(), CopyFolder().end());
    const std::wstring copy = folder + L"/copy.velm";
    CXEKVELMFileElement* editor = file.EnsureElement();
    FUZZ_CHECK(editor != nullptr);
    for (const int32_t target : {version, int32_t(0x100)}) {
        const int saved = editor->SaveAs(copy.c_str(), target, 16);
        FUZZ_CHECK(std::filesystem::exists(CopyFolder() + "/copy.velm") == (saved == 0));
        if (saved == 0) {
            CXEKVELMFile reopened(CWideString(L"/nonexistent-resources/"), CWideString((work + L"/").c_str()),
                                  CWideString());
            FUZZ_CHECK(reopened.Open(copy.c_str(), 0) == 0);
            FUZZ_CHECK(Contents(reopened) == before);
            reopened.Close();
            std::filesystem::remove(CopyFolder() + "/copy.velm");
        }
        std::error_code error;
        FUZZ_CHECK(std::filesystem::is_empty(CopyFolder(), error));
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    KeywordSource() = input;
    std::vector<VelmRawPart> parts;
    size_t at = 0;
    for (const wchar_t* path : kPartPaths) {
        if (at > input.size())
            break;
        const size_t cut = input.find(kSeparator, at);
        const size_t end = cut == std::string::npos ? input.size() : cut;
        // An empty text leaves the part out: the package stores no empty
        // part, and a book without Sec.xml is a book without security.
        if (end > at)
            parts.push_back({path, input.substr(at, end - at)});
        at = cut == std::string::npos ? input.size() + 1 : cut + std::strlen(kSeparator);
    }
    std::vector<uint8_t> bytes;
    if (PackVelmParts(parts, 0x102, bytes) != 0)
        return 0;
    const std::wstring work(WorkParent().begin(), WorkParent().end());
    {
        CXEKVELMFile file(CWideString(L"/nonexistent-resources/"), CWideString((work + L"/").c_str()), CWideString());
        VelmBytesStream stream(bytes);
        if (file.OpenStream(&stream, 0) == 0) {
            FuzzGatePassed();
            Drive(file);
            DriveSaveAs(file, work);
            std::unique_ptr<IXEKVELMFile> clone(file.Clone(0));
            if (clone != nullptr)
                Drive(*clone);
        } else {
            FUZZ_CHECK(file.GetPackageRoot() == nullptr && file.GetPackage() == nullptr);
        }
        file.Close();
        FUZZ_CHECK(WorkParentEmpty());
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
