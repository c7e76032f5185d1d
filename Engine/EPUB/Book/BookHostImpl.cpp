/*
 * Answers what the chapter layout asks of its book: fonts, image sizes, paints, block processors
 * and a place for finished page objects. Fonts go through two caches, first by what an element
 * asked for and then by the face and attributes that came out of it, so different requests can
 * share one font. Fonts and paints are made by the document's resource factory and kept here as
 * plain pointers, so the host must go before the document. Page objects and pictures end up in the
 * item lists of the chapter's page records.
 */
#include "Engine/EPUB/Book/BookHostImpl.h"

#include <cmath>
#include <cwchar>
#include <new>

#include "Engine/Base/ColorValue.h"
#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/Chapter.h"
#include "Engine/EPUB/Layout/Decorations.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/EPUB/Style/FontFaces.h"
#include "Engine/Layout/LayoutItems.h"
#include "Engine/VELM/Document/IXEKDoc.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/Structure/HtmlChapterSource.h"

namespace {

// Lets go of the book's hold on the font cache while a font is made (making
// one takes the cache's lock) and takes it again after.
class CFontHoldPause {
public:
    // Whether the hold existed is noted before it is dropped, so the destructor restores just that
    // and never takes a hold the book did not have.
    explicit CFontHoldPause(CEPKBook* book) : m_book(book), m_held(book->FontsHeld())
    {
        if (m_held)
            m_book->LetGoFonts();
    }
    ~CFontHoldPause()
    {
        if (m_held)
            m_book->HoldFonts();
    }
    // A copy would take the hold back while the first pause still counts on it being free.
    CFontHoldPause(const CFontHoldPause&) = delete;
    CFontHoldPause& operator=(const CFontHoldPause&) = delete;

private:
    CEPKBook* m_book;
    bool m_held;
};

// The generic family names of CSS. The comparison is case-sensitive, so "Serif" passes as an
// ordinary font name.
constexpr const wchar_t* kGenericKeywords[] = {L"serif", L"sans-serif", L"monospace", L"cursive", L"fantasy"};

bool IsGenericKeyword(const CWideString& name)
{
    for (const wchar_t* keyword : kGenericKeywords)
        if (std::wcscmp(name.GetString(), keyword) == 0)
            return true;
    return false;
}

const EPKFontGroup* FontGroupOf(const CEPKStyle* style) { return style != nullptr ? style->Font : nullptr; }

// Looks at the first source alone: a face whose first source is missing counts as having no
// program, whatever follows it.
bool HasProgram(const EPKFontFace* face) { return face != nullptr && !face->Sources.empty() && face->Sources[0]; }

} // namespace

// Gives the layout's font engine the table in which Answer registers fonts, so that the handles
// handed out can be turned back into fonts. The book's chapter source must exist by now; without
// one, or with another kind of engine, nothing is connected.
CEPKBookHostImpl::CEPKBookHostImpl(CEPKBook* book) : m_book(book)
{
    IXEKHtmlChapterSource* source = book->ChapterSource();
    if (auto* engine = dynamic_cast<CXEKLayoutFontEngine*>(source != nullptr ? source->GetFontEngine() : nullptr))
        engine->SetFontTable(&m_fontTable);
}

// The table is a member of this host and the engine outlives it, so the engine must let go of the
// pointer here.
CEPKBookHostImpl::~CEPKBookHostImpl()
{
    IXEKHtmlChapterSource* source = m_book->ChapterSource();
    if (auto* engine = dynamic_cast<CXEKLayoutFontEngine*>(source != nullptr ? source->GetFontEngine() : nullptr))
        engine->SetFontTable(nullptr);
}

EPKDisplayStore* CEPKBookHostImpl::GetDisplayStore(int chapter)
{
    CEPKChapter* c = m_book->Chapter(chapter);
    return c != nullptr ? &c->DisplayStore() : nullptr;
}

// A value of 0 is dropped. A chapter number outside the spine sends the link to the book's own
// list instead of losing it.
void CEPKBookHostImpl::AddLink(const EPKLinkRef* link, int value, int chapter)
{
    if (value == 0)
        return;
    EPKRecordLists* lists = m_book->ChapterLinks(chapter);
    (lists != nullptr ? *lists : m_book->BookLinks()).second.emplace_back(link, value);
}

bool CEPKBookHostImpl::EnsurePages(int page, int chapter)
{
    CEPKChapter* c = m_book->Chapter(chapter);
    return page >= 1 && c != nullptr && c->EnsurePages(page);
}

// Takes ownership in either case: on failure the object is destroyed with the parameter.
// EnsurePages has to succeed first, because the record of the page is used without a check.
bool CEPKBookHostImpl::AddPageObject(int page, int chapter, std::unique_ptr<EPKPageObject> object)
{
    if (!EnsurePages(page, chapter) || !object)
        return false;
    EPKPlacedItem item;
    item.object = std::move(object);
    m_book->Chapter(chapter)->Record(page)->items.push_back(std::move(item));
    return true;
}

void CEPKBookHostImpl::RegisterImagePath(const wchar_t* path, int resourceId)
{
    if (path == nullptr || *path == 0 || resourceId == 0 || m_book->Package() == nullptr)
        return;
    // The map is keyed by package path, so two resource ids naming the same entry share one
    // extracted file. A failed extraction leaves the string empty, and the next registration tries
    // again.
    std::wstring& file = m_extracted[path];
    if (file.empty()) {
        const wchar_t* extracted = nullptr;
        if (m_book->Package()->ExtractEntry(path, &extracted) == 0 && extracted != nullptr)
            file = extracted;
    }
    // The image is recorded even with an empty path; GetImageSize then takes it as unavailable.
    // Registering again replaces the path but keeps a size already measured.
    EPKBookImage& image = m_images[resourceId];
    image.path = file;
}

int CEPKBookHostImpl::RegisterImage(int, const EPKImageRef& image)
{
    RegisterImagePath(image.path.GetString(), image.resourceId);
    return 0;
}

const EPKBookImage* CEPKBookHostImpl::Image(int resourceId) const
{
    auto it = m_images.find(resourceId);
    return it != m_images.end() ? &it->second : nullptr;
}

bool CEPKBookHostImpl::GetImageSize(const EPKImageRef& image, int& width, int& height)
{
    // Counting pages lays out without registering images; an image met
    // there for the first time is registered now, so that a counted chapter
    // has the pages its shown layout has.
    if (m_images.find(image.resourceId) == m_images.end())
        RegisterImagePath(image.path.GetString(), image.resourceId);
    auto it = m_images.find(image.resourceId);
    if (it == m_images.end() || it->second.path.empty())
        return false;
    EPKBookImage& entry = it->second;
    // A side below 1 means not measured yet. The file is measured on first need and the size kept
    // in the entry; a failed measurement stores nothing, and the outputs stay as the caller left
    // them.
    if (entry.width < 1 || entry.height < 1) {
        IXEKHtmlChapterSource* source = m_book->ChapterSource();
        int w = 0;
        int h = 0;
        if (source == nullptr || source->GetImageSize(entry.path.c_str(), &w, &h) != 0)
            return false;
        entry.width = w;
        entry.height = h;
    }
    width = entry.width;
    height = entry.height;
    return true;
}

IHTMLBlockProcessor* CEPKBookHostImpl::CreateBlockProcessor(void* feeder, ItemCallback callback)
{
    IXEKHtmlChapterSource* source = m_book->ChapterSource();
    return source != nullptr ? source->CreateHTMLProcessor(feeder, callback) : nullptr;
}

// Processors go back to the source that made them, so they must be destroyed while the book still
// has it; without a source the call fails.
int CEPKBookHostImpl::DestroyBlockProcessor(IHTMLBlockProcessor* processor)
{
    IXEKHtmlChapterSource* source = m_book->ChapterSource();
    return source != nullptr ? source->DestroyHTMLProcessor(0, processor) : EngineResult::kFailed;
}

// Describes the font by its handle in the shared table, leaving the direct pointer null, and
// passes the id through as GetFont's result.
int CEPKBookHostImpl::Answer(EPKFontFields& out, int id, CXEKFont* font)
{
    out.refKind = kFontByHandle;
    out.font = nullptr;
    out.handle = m_fontTable.HandleOf(font);
    return id;
}

// Picks the font for an element and character set, or returns 0 with empty fields. The order is:
// an earlier answer, the settings' fallback for the character set, an embedded face with a
// program, then a name resolved by the chapter source. Settings shape the answer but are not in
// the lookup key, which is why the book's cache reset callback clears these lookups.
int CEPKBookHostImpl::GetFont(EPKFontFields& out, const CEPKStyle* style, int charset, bool embeddedAllowed)
{
    out = EPKFontFields();
    const EPKFontGroup* group = FontGroupOf(style);
    // Two families and an embedded face make the string "Arial", newline, "serif", newline, "#7".
    // The newlines keep the list "ab", "c" apart from "a", "bc".
    LookupKey key;
    key.charset = charset;
    key.embedded = embeddedAllowed;
    if (group != nullptr) {
        key.weight = group->Weight;
        key.style = group->FontStyle;
        for (const CWideString& family : group->Families) {
            key.families.append(family.GetString(), static_cast<size_t>(family.GetLength()));
            key.families.push_back(L'\n');
        }
        if (embeddedAllowed) {
            for (const EPKFontFace* face : group->Faces)
                if (HasProgram(face))
                    key.families += L"#" + std::to_wstring(face->Id);
        }
    }
    // Inserts an empty entry if there is none. One left with id 0 is not taken as an answer, so
    // the choice is worked out again next time.
    FontEntry& entry = m_lookups[key];
    if (entry.id != 0 && entry.font != nullptr)
        return Answer(out, entry.id, entry.font);

    CXEKFont* font = nullptr;
    int id = 0;
    std::wstring chosen;
    // A fallback font for the character set wins over what the element asks.
    const CEPKLayoutSettings& settings = m_book->Settings();
    for (unsigned i = 0; i < settings.FallbackFontCount(); ++i) {
        const __EKFONTFORCHARSET& fallback = settings.FallbackFonts()[i];
        if (fallback.charset == charset && fallback.fontName != nullptr && fallback.fontName[0] != 0) {
            chosen = fallback.fontName;
            break;
        }
    }
    // A fallback name skips the embedded faces as well, not just the family names.
    if (chosen.empty()) {
        if (embeddedAllowed && group != nullptr) {
            for (const EPKFontFace* face : group->Faces) {
                // The assignment inside the condition keeps the id of the first face that yields a
                // font; if none does, id is 0 again and the names get their turn.
                if (HasProgram(face) && (id = GetFontForKey(face, nullptr, style, &font)) != 0)
                    break;
            }
        }
        if (id == 0) {
            std::vector<CWideString> names;
            if (group != nullptr) {
                for (const CWideString& family : group->Families) {
                    // A generic keyword is swapped for the font the settings give it for this
                    // character set; without one the keyword itself goes on to be resolved.
                    const CWideString* generic = IsGenericKeyword(family) ? settings.GenericFont(family, charset) : nullptr;
                    names.push_back(generic != nullptr ? *generic : family);
                }
            }
            // Collected only after names is complete, since growing that vector could move the
            // strings the pointers refer to.
            std::vector<const wchar_t*> pointers;
            for (const CWideString& name : names)
                pointers.push_back(name.GetString());
            IXEKHtmlChapterSource* source = m_book->ChapterSource();
            const wchar_t* resolved =
                source != nullptr ? source->ResolveFontName(pointers.empty() ? nullptr : pointers.data(),
                                                            static_cast<int>(pointers.size()), charset)
                                  : nullptr;
            if (resolved == nullptr || *resolved == 0) {
                // Takes out the empty entry made above, so a request that resolves to nothing
                // leaves no trace.
                m_lookups.erase(key);
                return 0;
            }
            chosen = resolved;
        }
    }
    // An embedded face that worked has set id already; otherwise chosen holds the fallback or the
    // resolved name.
    if (id == 0)
        id = GetFontForKey(nullptr, chosen.c_str(), style, &font);
    entry.id = id;
    entry.font = font;
    if (id == 0 || font == nullptr)
        return 0;
    return Answer(out, id, font);
}

// The second cache, keyed by face id, name, weight and style. An embedded face brings its own
// family name and the name argument is ignored; a named font has face id 0.
int CEPKBookHostImpl::GetFontForKey(const EPKFontFace* face, const wchar_t* name, const CEPKStyle* style,
                                    CXEKFont** font)
{
    *font = nullptr;
    const EPKFontGroup* group = FontGroupOf(style);
    FontKey key;
    key.faceId = face != nullptr ? face->Id : 0;
    const wchar_t* keyName = face != nullptr ? face->FamilyName : name;
    key.name = keyName != nullptr ? keyName : L"";
    // Unset values become 400 and 1 before the search, so an element without a weight shares the
    // font of one that asks for 400.
    key.weight = group != nullptr && group->Weight != 0 ? group->Weight : 400;
    key.style = group != nullptr && group->FontStyle != 0 ? group->FontStyle : 1;
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) {
        *font = found->second.font;
        return found->second.id;
    }
    FontEntry made;
    made.font = MakeFont(key, face);
    // The id comes from the package's sequence, and m_fontObjects keeps the way back from id to
    // font for FontObject. Without a package the id stays 0, which callers take as no font.
    if (made.font != nullptr && m_book->Package() != nullptr) {
        made.id = m_book->Package()->NextSequenceId();
        m_fontObjects[made.id] = made.font;
    }
    if (made.font == nullptr)
        made.id = 0;
    // A failed font is stored too, so the same key is not built again.
    m_fonts.emplace(key, made);
    *font = made.font;
    return made.id;
}

// Builds a font resource from the key and, for an embedded face, attaches its program. Null means
// there was no factory, no name or no new resource. The document's factory makes the font; the
// caches here do not delete it.
CXEKFont* CEPKBookHostImpl::MakeFont(const FontKey& key, const EPKFontFace* face)
{
    IXEKDoc* doc = m_book->GetDocument();
    CXEKResourceSetElement* factory = doc != nullptr ? doc->GetResourceFactory() : nullptr;
    if (factory == nullptr || key.name.empty())
        return nullptr;
    // An embedded program is read before the cache is let go of.
    // An obfuscated one comes de-obfuscated from the package, which does it
    // once for the open; any other is read as stored.
    std::unique_ptr<EPKCoverImage> stored;
    const EPKCoverImage* program = nullptr;
    if (HasProgram(face) && m_book->Package() != nullptr) {
        const wchar_t* path = face->Sources[0]->href.GetString();
        const EPKFontProgram* font = m_book->Package()->FontProgram(path);
        if (font != nullptr && font->program) {
            program = font->program.get();
        } else {
            stored = m_book->Package()->ReadCoverImage(path);
            program = stored.get();
        }
    }
    // Lasts to the end of the function, so the hold returns on each way out and the program is
    // attached while the cache lock is still free.
    CFontHoldPause pause(m_book);
    auto* font = static_cast<CXEKFont*>(factory->CreateResource(kXEKKindFont));
    if (font == nullptr)
        return nullptr;
    CXEKFontElement* element = font->EnsureElement();
    if (element != nullptr)
        element->SetFontName(key.name.c_str());
    font->fontName = key.name.c_str();
    font->familyName = key.name.c_str();
    font->weight = key.weight;
    // Styles 2 and 3 count as italic; the default style 1 does not.
    font->italic = key.style == 2 || key.style == 3 ? 1 : 0;
    // The size field is a signed 32-bit number, so an empty or longer program is left out and the
    // font goes by its name alone.
    if (program != nullptr && element != nullptr && program->length > 0 && program->length <= INT32_MAX) {
        XEKFontProgram data;
        std::wcsncpy(data.fileType, program->extension, XEKFontProgram::kTypeCapacity - 1);
        data.size = static_cast<int32_t>(program->length);
        data.data = program->bytes.get();
        // A program the cache cannot read leaves the font to the default
        // face when it is drawn, like a font without one.
        element->SetProgram(&data);
    }
    return font;
}

CXEKFont* CEPKBookHostImpl::FontObject(int fontId) const
{
    auto it = m_fontObjects.find(fontId);
    return it != m_fontObjects.end() ? it->second : nullptr;
}

// Equal keys share one draw parameter, so it must not be changed for a single item after it is
// handed out. A null result is remembered as well.
CXEKDrawParam* CEPKBookHostImpl::Paint(const EPKPaintKey& key)
{
    auto found = m_paints.find(key);
    if (found != m_paints.end())
        return found->second;
    IXEKDoc* doc = m_book->GetDocument();
    CXEKResourceSetElement* factory = doc != nullptr ? doc->GetResourceFactory() : nullptr;
    auto* param = factory != nullptr ? static_cast<CXEKDrawParam*>(factory->CreateResource(kXEKKindDrawParam)) : nullptr;
    if (param != nullptr) {
        auto color = [](unsigned argb) {
            CColorValue value;
            // Alpha sits in the top byte: 0x80FF0000 splits into alpha 128, red 255, green 0 and
            // blue 0.
            value.SetARGB(static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF),
                          static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF));
            return value;
        };
        if (key.fill != 0)
            param->SetFillColor(color(key.fillColor));
        if (key.stroke != 0) {
            param->SetStrokeColor(color(key.strokeColor));
            param->SetLineWidth(key.width);
            // An explicit dash list wins over the named line style. Otherwise the lengths follow
            // the line width: at width 2, dotted gives the pattern 2, 2 and dashed 6, 6. Any other
            // style stays without a dash setting.
            if (!key.dashes.empty()) {
                param->SetDash(0, key.dashes.data(), static_cast<int>(key.dashes.size()));
            } else if (key.dash == EPKLineStyle::kDotted || key.dash == EPKLineStyle::kDashed) {
                const double length = key.dash == EPKLineStyle::kDotted ? key.width : 3 * key.width;
                const double pattern[2] = {length, length};
                param->SetDash(0, pattern, 2);
            }
        }
    }
    m_paints.emplace(key, param);
    return param;
}

// Returns false only when the page cannot be had or the picture is null. A picture without a
// viewport, or with a side below 1 in its view box or target, is accepted but places nothing, so
// the layout goes on.
bool CEPKBookHostImpl::PlaceImage(int page, int chapter, const EPKSvgPicture* picture, const EPKPlaceRect& rect)
{
    if (!EnsurePages(page, chapter) || picture == nullptr)
        return false;
    if (picture->viewport == nullptr)
        return true;
    const EPKDoubleRect& view = picture->viewport->viewBox;
    if (view.width < 1 || view.height < 1 || rect.right - rect.left < 1 || rect.bottom - rect.top < 1)
        return true;
    double scale = 1;
    double x = 0;
    double y = 0;
    // Yields one scale for both axes, so the picture keeps its proportions, plus the offset in
    // layout pixels.
    FitImage(EPKFitBox{view.x, view.y, view.x + view.width, view.y + view.height}, picture->viewport.get(),
             EPKFitBox{rect.left, rect.top, rect.right, rect.bottom}, scale, x, y);
    const double dpi = m_book->Settings().LayoutParam().dpi > 0 ? m_book->Settings().LayoutParam().dpi : 96;
    // Pixels to document units by way of millimetres: at 96 dpi and a unit of 0.1 mm, 96 px are
    // 25.4 mm, or about 254 units.
    auto units = [&](double px) { return static_cast<float>(m_book->MillimetresToUnits(px * 25.4 / dpi)); };
    auto placed = std::make_unique<EPKPlacedImage>();
    // A borrowed pointer: the picture has to outlive the page record that refers to it.
    placed->picture = picture;
    // The scale is converted like the offsets, so the matrix leads straight from view box
    // coordinates to document units. At 96 dpi and 0.1 mm a scale of 2 becomes about 5.29.
    placed->matrix[0] = units(scale);
    placed->matrix[3] = units(scale);
    placed->matrix[4] = units(x);
    placed->matrix[5] = units(y);
    EPKPlacedItem item;
    item.picture = std::move(placed);
    m_book->Chapter(chapter)->Record(page)->items.push_back(std::move(item));
    return true;
}
