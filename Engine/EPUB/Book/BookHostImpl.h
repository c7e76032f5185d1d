// The book's side of CEPKBookHost: what the chapter layout asks of an open
// book. Page records and display stores come from the book's chapters, fonts
// become font resources of the book's VELM document (so that the chapter
// source's block processors measure with the fonts the pages draw with),
// images are extracted once and measured once, and block processors come
// from the chapter source. The caches live as long as the host, which the
// book makes at each open and drops at its close.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/EPUB/Layout/BookHost.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"

class CEPKBook;
class CXEKDrawParam;
class CXEKFont;
struct EPKFontFace;

// An SVG picture placed on a page: the picture and the matrix {a b c d e f}
// (document units) that puts its view box into its box.
struct EPKPlacedImage {
    const EPKSvgPicture* picture = nullptr;
    float matrix[6] = {1, 0, 0, 1, 0, 0};
};

// One thing the layout put on a page, in placement order.
struct EPKPlacedItem {
    std::unique_ptr<EPKPageObject> object;
    std::unique_ptr<EPKPlacedImage> picture;
};

// An image of the book: the extracted file and its size (0 until measured).
struct EPKBookImage {
    std::wstring path;
    int width = 0;
    int height = 0;
};

// How a path or text is painted; units of the same look share one draw
// parameter of the document.
struct EPKPaintKey {
    int fill = 0; // 1 filled with fillColor (0xAARRGGBB)
    unsigned fillColor = 0;
    int stroke = 0;
    unsigned strokeColor = 0;
    double width = 0;
    int dash = 0; // 0 solid, 2 dotted, 3 dashed
    // Dash and gap lengths given as they are (an SVG stroke-dasharray); they
    // take the place of dash when given.
    std::vector<double> dashes;
    bool operator<(const EPKPaintKey& o) const
    {
        return std::tie(fill, fillColor, stroke, strokeColor, width, dash, dashes) <
               std::tie(o.fill, o.fillColor, o.stroke, o.strokeColor, o.width, o.dash, o.dashes);
    }
};

class CEPKBookHostImpl final : public CEPKBookHost {
public:
    explicit CEPKBookHostImpl(CEPKBook* book);
    ~CEPKBookHostImpl() override;
    CEPKBookHostImpl(const CEPKBookHostImpl&) = delete;
    CEPKBookHostImpl& operator=(const CEPKBookHostImpl&) = delete;

    EPKDisplayStore* GetDisplayStore(int chapter) override;
    void AddLink(const EPKLinkRef* link, int value, int chapter) override;
    bool EnsurePages(int page, int chapter) override;
    bool AddPageObject(int page, int chapter, std::unique_ptr<EPKPageObject> object) override;
    int RegisterImage(int chapter, const EPKImageRef& image) override;
    IHTMLBlockProcessor* CreateBlockProcessor(void* feeder, ItemCallback callback) override;
    int DestroyBlockProcessor(IHTMLBlockProcessor* processor) override;
    int GetFont(EPKFontFields& out, const CEPKStyle* style, int charset, bool embeddedAllowed) override;
    bool GetImageSize(const EPKImageRef& image, int& width, int& height) override;
    bool PlaceImage(int page, int chapter, const EPKSvgPicture* picture, const EPKPlaceRect& rect) override;

    // The font resource of a font id (0 or unknown: null).
    CXEKFont* FontObject(int fontId) const;
    // The registered image of a resource id, or null.
    const EPKBookImage* Image(int resourceId) const;
    // Extracts the package entry once and registers it under the id.
    void RegisterImagePath(const wchar_t* path, int resourceId);
    // The document's draw parameter for the look, made once; null when it
    // cannot be made.
    CXEKDrawParam* Paint(const EPKPaintKey& key);
    // Empties the font lookup cache (the settings changed).
    void ClearFontLookups() { m_lookups.clear(); }
    size_t FontLookupCount() const { return m_lookups.size(); }
    size_t FontCount() const { return m_fonts.size(); }

private:
    struct FontKey {
        int faceId = 0;
        std::wstring name;
        int weight = 400;
        int style = 1;
        bool operator<(const FontKey& o) const
        {
            return std::tie(faceId, name, weight, style) < std::tie(o.faceId, o.name, o.weight, o.style);
        }
    };
    struct FontEntry {
        int id = 0;
        CXEKFont* font = nullptr;
    };
    // What an element asks for: its families (and faces), weight, style and
    // the character set.
    struct LookupKey {
        std::wstring families;
        int weight = 0;
        int style = 0;
        int charset = 0;
        bool embedded = false;
        bool operator<(const LookupKey& o) const
        {
            return std::tie(families, weight, style, charset, embedded) <
                   std::tie(o.families, o.weight, o.style, o.charset, o.embedded);
        }
    };

    // The font of a face (or a name) at the element's weight and style,
    // made in the document on first use; its id (0 none) and the font.
    int GetFontForKey(const EPKFontFace* face, const wchar_t* name, const CEPKStyle* style, CXEKFont** font);
    CXEKFont* MakeFont(const FontKey& key, const EPKFontFace* face);
    int Answer(EPKFontFields& out, int id, CXEKFont* font);

    CEPKBook* m_book;
    std::map<FontKey, FontEntry> m_fonts;
    std::map<int, CXEKFont*> m_fontObjects;
    std::map<LookupKey, FontEntry> m_lookups;
    std::map<EPKPaintKey, CXEKDrawParam*> m_paints;
    std::map<std::wstring, std::wstring> m_extracted;
    std::map<int, EPKBookImage> m_images;
    // The handles the block processors select the document's fonts by.
    CXEKLayoutFontTable m_fontTable;
};
