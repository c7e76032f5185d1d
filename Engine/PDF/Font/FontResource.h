// CDPKFontResource: the text object, the drawable of kind 0 that the content
// interpreter makes for shown text. It carries the text state (text matrix,
// spacings, scaling, leading, font and size, render mode, rise, the line and
// the position of the next glyph), the strings shown with it, and the text
// object it was copied from, whose end position it continues at. NextGlyph
// places one glyph; GetBBox gives the box of all queued strings; Draw shows
// the queued strings through the document's font cache
// (FontResourceDraw.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Font/GlyphRecord.h"
#include "Engine/PDF/Graphics/ResourceObject.h"

class CDPKDisplayList;
class CDPKFont;
class CDrawPath;
struct GlyphFontRequest;
struct GlyphRequest;
class CDPKResourceUseList;

// One shown string: its bytes and the adjustment (thousandths of text space)
// applied before its first glyph, against the writing direction.
struct DPKShownString {
    double adjustment = 0;
    std::string bytes;
};

// What the font cache is told about the run a glyph belongs to.
struct DPKTextRunInfo {
    CWideString fontName; // lookup name, or the resource name when that is empty
    uint8_t embedded = 0;
    int32_t programObject = -1; // object number of the program, -1 when none
    int32_t fontId = 0;
    int32_t charset = 0;
    int32_t vertical = 0;
    int32_t style = 0;
    double fillColor[3] = {0, 0, 0}; // red, green, blue
    // The text rendering matrix taken apart (scale x times the horizontal
    // scaling, rotation, skew, scale y), signs turned for a y-down device.
    float glyphMatrix[4] = {1, 0, 0, 1};
    double scaledSize = 0; // font size x horizontal scaling
    double size = 0;
};

class CDPKFontResource : public CDPKResourceObject {
public:
    CDPKFontResource() = default;
    ~CDPKFontResource() override;

    // Glyphs whose width plus height in device pixels stays below this are
    // drawn as grey boxes instead of being rasterised.
    static constexpr double kGreekingSize = 4.0;
    // The bit pattern of a grey box and how much its colour is lightened.
    static constexpr uint8_t kGreekingPattern = 0xA0;
    static constexpr int kGreekingLighten = 50;
    // Part of the em below the baseline that the culling box covers.
    static constexpr double kCullDescent = 0.3;

    int GetKind() const override { return kDPKResourceFontText; }
    // DrawGlyphs; for a Type 3 text object DrawType3Bracket.
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;
    // Shows the queued strings: each glyph placed by NextGlyph, skipped when
    // its box misses the clip rectangle (null for none; the page scaled by
    // the object matrix without its offset, y up, as the page renderer
    // passes its visible area), and
    // drawn as a glyph image from the font cache (plain filled text) or as
    // an outline that is filled, stroked or added to the text clip as the
    // render mode says. Bit 3 (8) of drawFlags asks for anti-aliased text.
    // The text clip collected since BT is applied once the object that
    // ended the text is drawn. 0 without a device or a state, else 1.
    int DrawGlyphs(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
                   int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2);
    // A Type 3 text object stands twice in a drawing list, before and after
    // what its glyph procedures drew: the first drawing saves the device's
    // clip, so that a clip set by a procedure stays inside its glyphs, and
    // the second restores it. In Type3Font.cpp.
    int DrawType3Bracket(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                         const DPKRect* clip, int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2);
    // The run description under the state's CTM (identity without a state).
    void GetRunInfo(const CDPKGState* state, DPKTextRunInfo* info) const;
    // r = {left, top, right, bottom} of the queued strings' glyphs, through
    // the state's CTM when a state is given; cached after the first call.
    void GetBBox(DPKRect* rect, CDPKGState* state) override;

    void EndText() { m_textEnded = 1; }
    void AdvancePosition(double dx, double dy);
    // position += the text matrix's linear part applied to (amount, 0), or
    // (0, amount) for vertical writing.
    void AdvanceByAmount(double amount, int vertical);
    void TransformVector(double x, double y, double* outX, double* outY) const;
    void TransformPoint(double x, double y, double* outX, double* outY) const;
    // The next line starts at (x, y) of text space; the line start through
    // the text matrix becomes the position of the next glyph.
    void StartLine(double x, double y);
    // object as a text object; null for any other kind.
    static CDPKFontResource* FromObject(CDPKResourceObject* object);
    // The 2x2 product of the text matrix's and the CTM's linear parts.
    void GetRenderMatrix(double* a, double* b, double* c, double* d, const CDPKGState* state) const;
    // The length of the text-space y unit of one font size in device space.
    double GetDeviceFontSize(const CDPKGState* state) const;
    // Links to previous and copies its text state, line and position (not the
    // position-set, Type 3 and text-ended bytes).
    void CopyFrom(CDPKFontResource* previous);
    // Queues a copy of the bytes with the pending adjustment when one is
    // pending, else with adjustment.
    void ShowString(const uint8_t* bytes, int length, CDPKGState* state, double adjustment);
    // The recording interpreter's entry: the same, and a Type 3 string's
    // glyphs also go into the display list (may be null) as glyph items.
    void ShowStringRecorded(const uint8_t* bytes, int length, CDPKGState* state, double adjustment,
                            CDPKDisplayList* displayList = nullptr);
    // Expands a string of a Type 3 text object at once, glyph by glyph,
    // through the font's glyph procedures, recording their drawing in the
    // use list (and, with a display list, one glyph item each). 1 when the
    // string was walked, 0 without a Type 3 font. In Content/Type3Glyphs.cpp.
    int Show(CDPKGState* state, const DPKShownString& string, CDPKDisplayList* displayList);
    // What the glyph procedures of a Type 3 text object drew; null before.
    CDPKResourceUseList* GetUseList() const { return m_useList.get(); }
    // What the glyph procedures drew when object is a Type 3 text object,
    // to be drawn between its two Draw calls; null for anything else.
    static const CDPKResourceUseList* GlyphItemsOf(CDPKResourceObject* object)
    {
        const CDPKFontResource* text = FromObject(object);
        return text != nullptr ? text->GetBracketedItems() : nullptr;
    }
    const CDPKResourceUseList* GetBracketedItems() const override { return type3 != 0 ? m_useList.get() : nullptr; }
    CDPKResourceUseList* EnsureUseList();

    // Places the glyph of the code at the start of bytes: fills record
    // (origin through the state's CTM when a state is given and this is no
    // Type 3 text), assigns fontName when the font's name differs, and
    // moves the position by the glyph's advance. Returns the bytes used, -1
    // without a font (nothing changes then).
    int NextGlyph(const CDPKGState* state, const uint8_t* bytes, int length, int vertical, DPKGlyphRecord* record,
                  CWideString* fontName);

    // The text state (public like the graphics state's parameters: the
    // interpreter's text operators write them).
    DPKMatrix textMatrix;
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizontalScaling = 1.0;
    double leading = 0;
    CDPKFont* font = nullptr; // not owned
    double fontSize = 1.0;
    int32_t renderMode = 0;
    double rise = 0;
    double lineX = 0, lineY = 0;
    double positionX = 0, positionY = 0;
    uint8_t positionSet = 0;
    uint8_t adjustmentPending = 0;
    double pendingAdjustment = 0;
    uint8_t type3 = 0;
    uint8_t maskMode = 0;

    uint8_t IsTextEnded() const { return m_textEnded; }
    CDPKFontResource* GetPrevious() const { return m_previous; }
    const std::vector<DPKShownString>& GetStrings() const { return m_strings; }

    // The glyph outlines collected for the text clip so far (shared along
    // the text objects of one BT ... ET); null when none.
    CDrawPath* GetTextClipPath() const { return m_textClip.get(); }
    // Text drawn into a layer of its own (under a soft mask, in a knockout
    // group) paints there, but its clip belongs to the canvas beneath: while
    // held, the drawing that ends the text keeps the clip it collected, and
    // ApplyTextClip then clips the given canvas with it.
    void HoldTextClip(bool hold) { m_holdClip = hold ? 1 : 0; }
    void ApplyTextClip(IPDFDrawDevice* device, CDrawCanvas* context);

private:
    struct GlyphPass;
    void QueueString(const uint8_t* bytes, int length, CDPKGState* state, double adjustment,
                     CDPKDisplayList* displayList);
    // The run description under the given CTM.
    void RunInfoUnder(const CDPKGState* state, const DPKMatrix& ctm, DPKTextRunInfo* info) const;
    // Culls one placed glyph (origin in user space) and draws it the way its
    // render mode and colour ask for.
    void DrawPlacedGlyph(GlyphPass& pass, const DPKGlyphRecord& record);
    // How much the glyph is narrowed across: a face standing in for a font
    // that is not embedded draws each glyph no wider than the width the
    // file gives it, so that a narrow face's text keeps its places.
    double GlyphFit(GlyphPass& pass, const DPKGlyphRecord& record);
    // (x, y): the origin in device space.
    void DrawGlyphImage(GlyphPass& pass, const DPKGlyphRecord& record, double x, double y);
    // (userX, userY): the origin in user space.
    void DrawGlyphOutline(GlyphPass& pass, const DPKGlyphRecord& record, double userX, double userY);
    // Where drawing and boxes start: the line through the text matrix when
    // the line was set, else the previous object's position, else this one's.
    void StartPosition(double* x, double* y) const;

    uint8_t m_textEnded = 0;
    uint8_t m_holdClip = 0;
    // Between the two drawings of a Type 3 text object.
    uint8_t m_type3Open = 0;
    CDPKFontResource* m_previous = nullptr; // not owned
    DPKRect m_box;
    uint8_t m_boxCached = 0;
    // Held by value: a page queues its strings by the hundred thousand.
    std::vector<DPKShownString> m_strings;
    std::shared_ptr<CDrawPath> m_textClip;
    struct UseListRelease {
        void operator()(CDPKResourceUseList* list) const;
    };
    std::unique_ptr<CDPKResourceUseList, UseListRelease> m_useList;
};

// The font's lookup name as a wide string, or its resource name when the
// lookup name converts to nothing.
CWideString DPKFontWideName(const CDPKFont& font);
