// CDPKDisplayList: a page recorded as data instead of pixels. The recording
// run of the content interpreter adds one item per painted thing (paths,
// images, forms, shadings, Type 3 glyphs, text runs, and the tiling patterns
// used as colours), each with its geometry in device space, a paint style
// made from the graphics state and, where a clip was in force, a clip record.
// Forms, pattern cells and Type 3 glyphs are recorded into lists of their own,
// whose items the referring item copies (the pointers stay owned by the
// nested list, which this list keeps). Beside the items the list keeps the
// fonts and images it met, its own and those of every nested list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Font/Type3FontKey.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/TextList.h"

class CDPKFont;
class CDPKGState;
class CDPKImage;
class CDPKShading;
class IFontRegistry;

// Item kinds.
constexpr int32_t kDPKItemTextRun = 0;
constexpr int32_t kDPKItemImage = 1;
constexpr int32_t kDPKItemPath = 2;
constexpr int32_t kDPKItemAxial = 4;
constexpr int32_t kDPKItemRadial = 5;
constexpr int32_t kDPKItemMesh = 6;
constexpr int32_t kDPKItemPattern = 7;
constexpr int32_t kDPKItemForm = 8;
constexpr int32_t kDPKItemType3Glyph = 9;
constexpr int32_t kDPKItemSaveMarker = 10;

// Clip-record kinds.
constexpr int32_t kDPKClipWithPath = 1;
constexpr int32_t kDPKClipTextOnly = 2;

struct DPKPaintStyle;

// The items of a paint style's clip: a path item holding the clip path's
// segments (kind 1 only), then the text runs that clip.
struct DPKClipRecord {
    int32_t kind = kDPKClipWithPath;
    // The path item is owned here; the text-run items by the item vector.
    std::vector<struct DPKDisplayItem*> items;
    struct DPKPathItem* pathItem = nullptr;
    ~DPKClipRecord();
};

struct DPKPaintStyle {
    // Owned; null when no clip was in force.
    DPKClipRecord* clip = nullptr;
    int32_t fillRed = 0, fillGreen = 0, fillBlue = 0;
    int32_t strokeRed = 0, strokeGreen = 0, strokeBlue = 0;
    // The state's width times the CTM's mean scale.
    double lineWidth = 0;
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    double miterLimit = 0;
    // The first three dash values times the mean scale (0 where the array has
    // none), or -1, -1, -1 without a dash array.
    double dash[3] = {-1, -1, -1};
    double fillAlpha = 1;
    double strokeAlpha = 1;
    DPKPaintStyle* next = nullptr;
    ~DPKPaintStyle() { delete clip; }
};

// The header every item starts with.
struct DPKDisplayItem {
    explicit DPKDisplayItem(int32_t k) : kind(k) {}
    virtual ~DPKDisplayItem() = default;
    DPKDisplayItem(const DPKDisplayItem&) = delete;
    DPKDisplayItem& operator=(const DPKDisplayItem&) = delete;

    int32_t kind;
    double originX = 0;
    double originY = 0;
    DPKRect bounds;
    // Paths, shadings and Type 3 glyphs: the CTM (a b c d e f). Images, forms
    // and text runs: scale x, rotation, skew, scale y, e, f of their matrix.
    double placement[6] = {};
    // Shared, owned by the list; null only for the path item of a clip record.
    DPKPaintStyle* style = nullptr;
    // Paths and text runs painted with a pattern colour.
    DPKDisplayItem* fillPattern = nullptr;
    DPKDisplayItem* strokePattern = nullptr;
};

struct DPKPathItem final : DPKDisplayItem {
    DPKPathItem() : DPKDisplayItem(kDPKItemPath) {}
    ~DPKPathItem() override { DPKFreeSegmentChain(segments); }
    DPKSegmentNode* segments = nullptr;
    int32_t styleKind = kDPKStyleNone;
    uint8_t winding = 1;
};

struct DPKImageItem final : DPKDisplayItem {
    DPKImageItem() : DPKDisplayItem(kDPKItemImage) {}
    // 0 for an inline image.
    int32_t objectNumber = 0;
    // Inline images only: the bitmap header with its palette, and the pixels.
    std::vector<uint8_t> header;
    std::vector<uint8_t> pixels;
    int32_t pixelLength = 0;
    int32_t maskKind = 0;
    // Mask kinds 2 and 4: the mask bitmap.
    std::vector<uint8_t> maskHeader;
    std::vector<uint8_t> maskPixels;
    // The colour-key range, four bytes each.
    uint8_t maskLow[4] = {};
    uint8_t maskHigh[4] = {};
};

struct DPKFormItem final : DPKDisplayItem {
    DPKFormItem() : DPKDisplayItem(kDPKItemForm) {}
    std::vector<DPKDisplayItem*> content;
    uint8_t group = 0;
};

// Axial (4), radial (5) and mesh (6) shadings.
struct DPKShadingItem final : DPKDisplayItem {
    explicit DPKShadingItem(int32_t k) : DPKDisplayItem(k) {}
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    double domain[16] = {};
    double range[16] = {};
    // Axial: 0 none, 1 beyond the end, 2 before the start, 3 both.
    int32_t extend = 0;
    // Radial: Extend[0], Extend[1].
    int32_t extendStart = 0;
    int32_t extendEnd = 0;
    int32_t startColor[3] = {};
    int32_t endColor[3] = {};
    // Axial: x0, y0, x1, y1; radial: the two centres; in device space.
    double coords[4] = {};
    double r0 = 0;
    double r1 = 0;
    double ellipticity = 0;
    // Degrees.
    double rotation = 0;
    // Mesh: six doubles a vertex (edge flag, x, y, red, green, blue).
    std::vector<double> vertices;
};

struct DPKPatternItem final : DPKDisplayItem {
    DPKPatternItem() : DPKDisplayItem(kDPKItemPattern) {}
    double cellWidth = 0;
    double cellHeight = 0;
    double xStep = 0;
    double yStep = 0;
    double matrix[6] = {};
    std::vector<DPKDisplayItem*> cell;
};

struct DPKType3Item final : DPKDisplayItem {
    DPKType3Item() : DPKDisplayItem(kDPKItemType3Glyph) {}
    int32_t fontObject = 0;
    double advance = 0;
    uint32_t code = 0;
    double glyphMatrix[6] = {};
    std::vector<DPKDisplayItem*> content;
};

struct DPKTextRunItem final : DPKDisplayItem {
    DPKTextRunItem() : DPKDisplayItem(kDPKItemTextRun) {}
    ~DPKTextRunItem() override;
    CWideString text;
    CWideString encodingName;
    DPKTextGlyph* glyphs = nullptr;
    int32_t programObject = -1;
    int32_t fontId = 0;
    // The key of the font's record in the font table: the font
    // dictionary's object number, 0 for a direct dictionary; -1 for none.
    int32_t fontObject = -1;
    // The state's line width times |a| of the CTM.
    double lineWidth = 0;
    uint8_t hasProgram = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    double fontSizeX = 0;
    double fontSizeY = 0;
    int32_t renderMode = 0;
    int32_t vertical = 0;
};

struct DPKFontRecord {
    int32_t objectNumber = 0;
    int32_t hasProgram = 0;
    CWideString displayName;
    CWideString lookupName;
    CWideString family;
    int32_t kind = 0;
    int32_t style = 0;
    CWideString encodingName;
    uint8_t hasToUnicode = 0;
    uint8_t substituted = 0;
    int32_t programObject = -1;
    // Held by programHolder, so the bytes stay while the record does even
    // when the document lets its fonts go (after a page's text is made).
    const uint8_t* programData = nullptr;
    std::shared_ptr<const void> programHolder;
    int32_t programLength = 0;
    // Empty when the font has a program or no installed font was found.
    CWideString systemFontPath;
    int32_t metrics[3] = {};
};

struct DPKDisplayImageRecord {
    int32_t objectNumber = 0;
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;
    int32_t dataLength = 0;
    // 0 decoded pixels, else the code of the encoding the data keep.
    int32_t dataKind = 0;
};

class CDPKDisplayList {
public:
    CDPKDisplayList();
    virtual ~CDPKDisplayList() { Clear(); }
    CDPKDisplayList(const CDPKDisplayList&) = delete;
    CDPKDisplayList& operator=(const CDPKDisplayList&) = delete;

    // Pattern flags of AddPathItem.
    static constexpr int kFilledWithPattern = 1;
    static constexpr int kStrokedWithPattern = 2;

    // A path item from the painted path (segments copied, style kind and
    // winding taken over). Nothing for a null path.
    void AddPathItem(const DPKGraphicsPath* path, int patternFlags, CDPKGState* state);
    // An image item; the image is decoded and flipped as the item needs.
    void AddImageItem(CDPKImage* image, CDPKGState* state);
    // A form item: the form's BBox under formMatrix x CTM, its group byte,
    // the items of nested (taken over; null looks name up among the forms
    // recorded before). Nothing for an unknown name or a nested list without
    // items.
    void AddFormItem(const DPKRect& bbox, const DPKMatrix& formMatrix, uint8_t group, const char* name,
                     CDPKDisplayList* nested, CDPKGState* state);
    // Axial, radial and free-form mesh shadings; other types add nothing.
    void AddShadingItem(const CDPKShading* shading, CDPKGState* state);
    // A tiling pattern becomes the current fill (stroke) pattern: matrix is
    // the pattern matrix's decomposition, cell its width, height, XStep and
    // YStep; nested (taken over) holds the cell's items, null looks the name
    // up among the patterns recorded before.
    void AddFillPatternItem(const double* matrix, const double* cell, const char* name, CDPKDisplayList* nested);
    void AddStrokePatternItem(const double* matrix, const double* cell, const char* name, CDPKDisplayList* nested);
    void ClearFillPattern() { m_fillPattern = nullptr; }
    void ClearStrokePattern() { m_strokePattern = nullptr; }
    // A Type 3 glyph: the glyph's items come from the list recorded for the
    // font and code before, else from content (taken over and kept for the
    // font and code; null gives no items).
    void AddTextItem(const CDPKFont* font, double advance, uint32_t code, const double* glyphMatrix,
                     CDPKDisplayList* content, CDPKGState* state);
    // True when a form or pattern was recorded under the name.
    bool HasNamedContent(const char* name) const { return name != nullptr && m_named.count(name) != 0; }
    // True when a glyph drawing of the font and code is held.
    bool HasGlyph(const DPKType3FontKey& font, uint32_t code) const;
    // A text run (copied); nothing for a run without glyphs.
    void AddTextRun(const DPKTextRun* run, CDPKGState* state);
    // The same, taking the run's glyphs over instead of copying them (the
    // run is left without glyphs).
    void AdoptTextRun(DPKTextRun* run, CDPKGState* state);
    // Records a font the first time its object number is seen. The registry
    // (may be null) finds the installed font of a font without a program.
    void AddFontName(const CDPKFont* font, IFontRegistry* registry);

    // q and Q of the recording run.
    void PushState();
    void PopState();

    // Frees every item and record and empties every map.
    void Clear();
    // Clears and releases the containers' storage.
    void Destroy();

    const std::vector<DPKDisplayItem*>& GetItems() const { return m_items; }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    DPKDisplayItem* ItemAt(int index) const
    {
        return index >= 0 && index < ItemCount() ? m_items[size_t(index)] : nullptr;
    }
    // Takes an item over and appends it.
    void AppendItem(DPKDisplayItem* item);

    const std::map<int32_t, std::unique_ptr<DPKFontRecord>>& GetFonts() const { return m_fonts; }
    const std::map<int32_t, const DPKFontRecord*>& GetAllFonts() const { return m_allFonts; }
    const std::map<int32_t, std::unique_ptr<DPKDisplayImageRecord>>& GetImages() const { return m_images; }
    const std::map<int32_t, const DPKDisplayImageRecord*>& GetAllImages() const { return m_allImages; }
    // The tables handed out with the items: every font (image) record met,
    // nested lists' included, merged into the exported table, which stays
    // valid until the list is cleared.
    const std::map<int32_t, const DPKFontRecord*>& ExportFonts();
    const std::map<int32_t, const DPKDisplayImageRecord*>& ExportImages();
    const DPKPaintStyle* GetFirstStyle() const { return m_firstStyle; }
    int GetStateDepth() const { return static_cast<int>(m_stateStack.size()); }
    DPKDisplayItem* GetFillPattern() const { return m_fillPattern; }
    DPKDisplayItem* GetStrokePattern() const { return m_strokePattern; }

private:
    struct NamedContent {
        int32_t kind = 0;
        CDPKDisplayList* list = nullptr;
        DPKDisplayItem* patternItem = nullptr; // owned for patterns
        DPKDisplayItem* formItem = nullptr;
    };

    // The style an item takes: a new one when the state changed or there is
    // none yet, else the current one.
    DPKPaintStyle* StyleFor(CDPKGState* state);
    // Everything of a text-run item but its glyphs and texts, which it holds
    // already.
    void FinishTextRunItem(DPKTextRunItem* item, const DPKTextRun& run, CDPKGState* state);
    DPKPaintStyle* BuildStyle(CDPKGState* state);
    void AppendStyle(DPKPaintStyle* style);
    void MergeMaps(const CDPKDisplayList* nested);
    // Takes the nested list over; null when it could not be kept.
    CDPKDisplayList* Keep(CDPKDisplayList* nested);
    DPKDisplayItem*& AddPatternItem(const double* matrix, const double* cell, const char* name, CDPKDisplayList* nested,
                                    DPKDisplayItem*& current);

    CDPKGState* m_state = nullptr;
    DPKDisplayItem* m_fillPattern = nullptr;
    DPKDisplayItem* m_strokePattern = nullptr;
    std::map<std::string, NamedContent> m_named;
    std::map<DPKType3FontKey, std::map<uint32_t, CDPKDisplayList*>> m_glyphs;
    std::vector<DPKDisplayItem*> m_stateStack;
    DPKDisplayItem m_saveMarker{kDPKItemSaveMarker};
    std::vector<DPKDisplayItem*> m_items;
    DPKPaintStyle* m_firstStyle = nullptr;
    DPKPaintStyle* m_lastStyle = nullptr;
    // The style shared by the items painted while the state stays unchanged;
    // text runs take styles of their own that never become current.
    DPKPaintStyle* m_currentStyle = nullptr;
    // The style the last text run took, and the shared style it was made
    // from.
    DPKPaintStyle* m_textStyle = nullptr;
    const DPKPaintStyle* m_textStyleBase = nullptr;
    std::map<int32_t, std::unique_ptr<DPKFontRecord>> m_fonts;
    std::map<int32_t, const DPKFontRecord*> m_allFonts;
    std::map<int32_t, std::unique_ptr<DPKDisplayImageRecord>> m_images;
    std::map<int32_t, const DPKDisplayImageRecord*> m_allImages;
    std::map<int32_t, const DPKFontRecord*> m_exportedFonts;
    std::map<int32_t, const DPKDisplayImageRecord*> m_exportedImages;
    // Pattern items of names whose cell was recorded again.
    std::vector<std::unique_ptr<DPKDisplayItem>> m_orphanPatterns;
    // Every nested list given to this one (forms, pattern cells, glyphs).
    std::vector<std::unique_ptr<CDPKDisplayList>> m_nested;
};
