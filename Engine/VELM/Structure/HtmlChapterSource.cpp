/*
 * Answers an HTML layout's questions about one VELM document: block processors, font names, image
 * sizes, and chapter text or paragraph numbers. A chapter request enters through GetChapterData,
 * which finds the structure for the asked mode, lets FillChapter run the query for the request's
 * kind, and hands out a heap result that FreeChapterData takes back. A plain failure on that path
 * is replaced by a code that tells which query gave it. The font engine made in the constructor is
 * handed to the processors and lives as long as the source.
 */
#include "Engine/VELM/Structure/HtmlChapterSource.h"

#include <cstring>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

using EngineResult::Location;

constexpr int kHtmlChapterSourceFile = EngineResult::LocationFile::kXEKChapterSource;
constexpr int kNoStructure = Location(kHtmlChapterSourceFile, 131);
constexpr int kStructureNotLoaded = Location(kHtmlChapterSourceFile, 133);
constexpr int kSectionParagraphsFailed = Location(kHtmlChapterSourceFile, 142);
constexpr int kRangeParagraphsFailed = Location(kHtmlChapterSourceFile, 144);
constexpr int kNoWriterOptions = Location(kHtmlChapterSourceFile, 160);
constexpr int kSectionHtmlFailed = Location(kHtmlChapterSourceFile, 162);
constexpr int kParagraphsHtmlFailed = Location(kHtmlChapterSourceFile, 164);
constexpr int kNoCssOptions = Location(kHtmlChapterSourceFile, 177);
constexpr int kNoStyleTable = Location(kHtmlChapterSourceFile, 179);

// A plain failure of a structure query becomes the query's own code;
// anything more telling passes through.
int HtmlChapterSourceMapped(int status, int code) { return status == EngineResult::kFailed ? code : status; }

CXEKDoc* DocOf(IXEKDoc* doc)
{
    return doc != nullptr ? static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject)) : nullptr;
}

// A new[] copy of the string, or null without memory.
wchar_t* CopyText(const CWideString& text)
{
    const size_t length = static_cast<size_t>(text.GetLength());
    // One more place for the closing zero: a text of 5 characters takes 6. An empty text still
    // gets a one-character buffer, so null can only mean that memory ran out.
    auto* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy == nullptr)
        return nullptr;
    if (length != 0)
        std::memcpy(copy, text.GetString(), length * sizeof(wchar_t));
    copy[length] = 0;
    return copy;
}

int StoreHtmlChapterSourceText(const CWideString& text, XEKChapterResult& result)
{
    result.text = CopyText(text);
    return result.text != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
}

int StoreNumbers(const std::set<int>& numbers, XEKChapterResult& result)
{
    // No numbers is still a success: values stays null and count 0, so readers must go by count.
    if (numbers.empty())
        return EngineResult::kOk;
    result.values = new (std::nothrow) int32_t[numbers.size()];
    if (result.values == nullptr)
        return EngineResult::kOutOfMemory;
    // The set runs in ascending order without duplicates: 7, 3 and 7 added by a query come out as
    // 3, 7 with count 2.
    for (int number : numbers)
        result.values[result.count++] = number;
    return EngineResult::kOk;
}

} // namespace

CXEKHtmlChapterSource::CXEKHtmlChapterSource(IXEKDoc* doc, StructureLookup lookup)
    : m_doc(doc), m_lookup(std::move(lookup))
{
    CXEKDoc* impl = DocOf(doc);
    m_context = impl != nullptr ? impl->GetContext() : nullptr;
    // Without a font cache, or without memory, the engine stays null; the source still serves
    // chapters and image sizes, but makes no processors.
    if (m_context != nullptr && m_context->GetFontCache() != nullptr)
        m_fontEngine = new (std::nothrow) CXEKLayoutFontEngine(m_context->GetFontCache());
}

CXEKHtmlChapterSource::~CXEKHtmlChapterSource()
{
    // The font engine was built on the cache reached through the context, so it goes first. The
    // context came from the document and is deleted only when m_ownsContext is set.
    delete m_fontEngine;
    if (m_ownsContext != 0)
        delete m_context;
}

IHTMLBlockProcessor* CXEKHtmlChapterSource::CreateHTMLProcessor(void* userData, ItemCallback callback)
{
    if (m_fontEngine == nullptr)
        return nullptr;
    const __MP_BOX empty{0, 0, 0, 0};
    return CreateHTMLBlockProcessor(&empty, 0, 0, userData, callback, m_fontEngine);
}

int CXEKHtmlChapterSource::DestroyHTMLProcessor(int passThrough, IHTMLBlockProcessor* processor)
{
    return processor != nullptr ? DestroyHTMLBlockProcessor(processor) : passThrough;
}

IMPFontEngine* CXEKHtmlChapterSource::GetFontEngine() { return m_fontEngine; }

int CXEKHtmlChapterSource::UnloadPage(CXEKPage* page)
{
    CXEKDoc* impl = DocOf(m_doc);
    if (page == nullptr || impl == nullptr)
        return EngineResult::kFailed;
    return impl->UnloadPage(page);
}

IXEKChapterStructure* CXEKHtmlChapterSource::FindStructure(int mode)
{
    // A lookup replaces the document altogether: a null from it is final. Without one, mode 0
    // picks the structure document and any other value the built one.
    if (m_lookup)
        return m_lookup(mode);
    if (m_doc == nullptr)
        return nullptr;
    // The source is made over the engine's own documents: the interface is
    // the structure document object's.
    auto* structure = static_cast<CXEKStructureDoc*>(mode == 0 ? m_doc->GetStructureDoc() : m_doc->GetBuiltStructureDoc());
    return dynamic_cast<IXEKChapterStructure*>(structure);
}

int CXEKHtmlChapterSource::FillChapter(const XEKChapterRequest& request, IXEKChapterStructure& structure,
                                       XEKChapterResult& result)
{
    // Loading comes first because an open range end is looked up below, and that needs the
    // paragraphs to be there.
    const int loaded = structure.EnsureLoaded();
    if (loaded != EngineResult::kOk)
        return HtmlChapterSourceMapped(loaded, kStructureNotLoaded);
    const int first = request.firstParagraph;
    // With firstParagraph 10, lastParagraph -1 and a structure ending at 42, the range is 10 to
    // 42. The two ends serve kinds 2 and 4 only.
    const int last = request.lastParagraph == -1 ? structure.GetLastParagraph() : request.lastParagraph;
    CWideString text;
    std::set<int> numbers;
    int status = EngineResult::kOk;
    switch (request.kind) {
    case 1:
        if (request.writerOptions == nullptr)
            return kNoWriterOptions;
        status = structure.GetSectionHTML(request.sectionIndex, text, request.writerOptions);
        // A kFailed from the query becomes kSectionHtmlFailed, while a code such as kOutOfMemory
        // would reach the caller unchanged. Kinds 2 to 4 follow the same pattern.
        return status != EngineResult::kOk ? HtmlChapterSourceMapped(status, kSectionHtmlFailed) : StoreHtmlChapterSourceText(text, result);
    case 2:
        if (request.writerOptions == nullptr)
            return kNoWriterOptions;
        status = structure.GetParagraphsHTML(first, last, text, request.writerOptions);
        return status != EngineResult::kOk ? HtmlChapterSourceMapped(status, kParagraphsHtmlFailed) : StoreHtmlChapterSourceText(text, result);
    case 3:
        status = structure.VisitSectionParagraphs(request.sectionIndex, numbers);
        return status != EngineResult::kOk ? HtmlChapterSourceMapped(status, kSectionParagraphsFailed) : StoreNumbers(numbers, result);
    case 4:
        status = structure.VisitParagraphRange(first, last, numbers);
        return status != EngineResult::kOk ? HtmlChapterSourceMapped(status, kRangeParagraphsFailed) : StoreNumbers(numbers, result);
    case 5: {
        if (request.writerOptions == nullptr)
            return kNoCssOptions;
        const CXEKStyleTable* styles = structure.GetStyleTable();
        if (styles == nullptr)
            return kNoStyleTable;
        // A table without styles writes an empty sheet.
        styles->WriteCSS(text);
        return StoreHtmlChapterSourceText(text, result);
    }
    default:
        // An unknown kind is noticed only here, after the structure has been loaded.
        return EngineResult::kInvalidArgument;
    }
}

int CXEKHtmlChapterSource::GetChapterData(const XEKChapterRequest& request, XEKChapterResult** out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    auto* result = new (std::nothrow) XEKChapterResult();
    if (result == nullptr)
        return EngineResult::kOutOfMemory;
    IXEKChapterStructure* structure = FindStructure(request.structureMode);
    const int status = structure != nullptr ? FillChapter(request, *structure, *result) : kNoStructure;
    if (status != EngineResult::kOk) {
        // The result may be partly filled; its pointers start as null, so freeing works wherever
        // the filling stopped. The caller's pointer is not written on failure, so it may be read
        // only after kOk.
        FreeChapterData(result);
        return status;
    }
    *out = result;
    return EngineResult::kOk;
}

void CXEKHtmlChapterSource::FreeChapterData(XEKChapterResult* result)
{
    if (result == nullptr)
        return;
    delete[] result->text;
    delete[] result->values;
    delete result;
}

// Goes over the candidates twice: first for a name with a font file of its own, then for one whose
// substitute has a file. With A known only through a substitute and B having a file, B is answered
// even though A comes first. Null candidates are skipped, and charset matters only for the default
// name.
const wchar_t* CXEKHtmlChapterSource::ResolveFontName(const wchar_t* const* names, int count, int charset)
{
    IFontRegistry* registry = XEKGetFontRegistry();
    if (names != nullptr && count > 0 && registry != nullptr) {
        CWideString path;
        for (int i = 0; i < count; ++i) {
            if (names[i] != nullptr && registry->FindFontFile(names[i], path, nullptr))
                return names[i];
        }
        // The candidate itself is answered, not its substitute: the layout
        // asks the registry again by that name and gets the same face.
        CWideString substitute;
        for (int i = 0; i < count; ++i) {
            if (names[i] != nullptr && registry->FindSubstitution(names[i], substitute) &&
                registry->FindFontFile(substitute.GetString(), path, nullptr))
                return names[i];
        }
    }
    // The default name is kept in a member because the answered pointer must outlive this call;
    // the next fall to the default overwrites it.
    m_resolvedName = XEKGetDefaultFontName(m_context != nullptr ? m_context->GetFontCache() : nullptr, charset);
    return m_resolvedName.GetString();
}

int CXEKHtmlChapterSource::GetImageSize(const wchar_t* path, int* width, int* height)
{
    if (path == nullptr || *path == 0 || width == nullptr || height == nullptr)
        return EngineResult::kFailed;
    const EosFileStreamParam param{path, 1};
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, kEosStreamFile, &param, kEosOpenRead) != 0 || stream == nullptr)
        return EngineResult::kFailed;
    int w = 0;
    int h = 0;
    const int read = GetImageFileSize(stream, &w, &h);
    // The stream goes back before the read is judged, so a file that is no image does not leave it
    // open. The caller's width and height change only on success.
    ReleaseStream(&stream);
    if (read != 1)
        return EngineResult::kFailed;
    *width = w;
    *height = h;
    return EngineResult::kOk;
}

int XEKCreateHtmlChapterSource(IXEKDoc* doc, IXEKHtmlChapterSource** out)
{
    if (!XEKIsInitialized())
        return EngineResult::kNotInitialised;
    if (doc == nullptr || out == nullptr)
        return EngineResult::kInvalidArgument;
    // No lookup is given, so chapters come from the document's own structure documents. The caller
    // owns the source and gives it back with XEKReleaseHtmlChapterSource.
    auto* source = new (std::nothrow) CXEKHtmlChapterSource(doc);
    if (source == nullptr)
        return EngineResult::kOutOfMemory;
    *out = source;
    return EngineResult::kOk;
}

int XEKReleaseHtmlChapterSource(IXEKHtmlChapterSource* source)
{
    if (source == nullptr)
        return EngineResult::kInvalidArgument;
    delete source;
    return EngineResult::kOk;
}
