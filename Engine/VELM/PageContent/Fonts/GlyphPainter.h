// What text layout hands its glyphs to: the font state of a text unit, and
// the two painters that draw a placed glyph on a device, either as a
// rendered bitmap or as an outline path (large, stroked, or asked for by
// the device). A painter lives for one drawing call.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"

class CXEKDocContext;
class CXEKFontCache;
class CXEKTextUnit;
class IDrawDevice;
class IDrawPath;
struct XEKGlyphRecord;

// The font state handed to the font manager and the painters.
struct CXEKTextState {
    // Filled from the unit (the defaults without one); the font size is in
    // document units.
    void FromTextUnit(const CXEKTextUnit* unit);
    // The context's font manager, null without context or manager.
    CXEKFontCache* FontManager() const;

    CXEKDocContext* context = nullptr;
    XEKFontRequest fontInfo;
    int32_t charDirection = 0;
    const CFloatMatrix* charDirectionMatrix = nullptr;
    double hScale = 1.0;
    bool fill = true;
    bool stroke = false;
};

// True when glyphs of em document units drawn under the matrix are to be
// outlines rather than bitmaps: the em square covers more than 128 x 128
// device units.
bool XEKTextNeedsOutlines(const CFloatMatrix& matrix, double em);

// The device's settings glyph rendering passes on: its anti-aliasing bit
// (1 without device), its LCD text mode, and whether it asks for outlines.
int XEKGlyphRenderFlag(IDrawDevice* device);
int XEKGlyphOption(IDrawDevice* device);
bool XEKWantsGlyphOutlines(IDrawDevice* device);

class CXEKGlyphPainter {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKGlyphPainter;

    // The painter keeps the state and the device; neither is owned.
    CXEKGlyphPainter(CXEKTextState* state, const CFloatMatrix& textMatrix, IDrawDevice* device);
    virtual ~CXEKGlyphPainter() = default;
    CXEKGlyphPainter(const CXEKGlyphPainter&) = delete;
    CXEKGlyphPainter& operator=(const CXEKGlyphPainter&) = delete;

    // Draws one glyph with its origin at (x, y) in unit space: 0, or the
    // location of what failed.
    virtual int DrawGlyph(double x, double y, int character, const XEKGlyphRecord& glyph, bool vertical) = 0;
    virtual void UpdateMatrix() {}

protected:
    // HScale, then the char direction, then the given matrix.
    CFloatMatrix GlyphSpace(const CFloatMatrix& then) const;

    CXEKTextState* m_state;
    CFloatMatrix m_textMatrix;
    int32_t m_charDirection = 0;
    CFloatMatrix m_charDirectionMatrix;
    IDrawDevice* m_device;
};

// Adds glyph outlines to a path; with a device, draws the path after each
// glyph.
class CXEKGlyphPathPainter final : public CXEKGlyphPainter {
public:
    static constexpr int kNoState = EngineResult::Location(kFile, 10);
    static constexpr int kNoContext = EngineResult::Location(kFile, 11);
    static constexpr int kNoFontManager = EngineResult::Location(kFile, 12);
    static constexpr int kNoPath = EngineResult::Location(kFile, 13);
    static constexpr int kOutlineFailed = EngineResult::Location(kFile, 14);

    // With resetEachGlyph the path is emptied before every glyph.
    CXEKGlyphPathPainter(CXEKTextState* state, const CFloatMatrix& textMatrix, IDrawDevice* device, IDrawPath* path,
                         bool resetEachGlyph);
    int DrawGlyph(double x, double y, int character, const XEKGlyphRecord& glyph, bool vertical) override;

private:
    IDrawPath* m_path;
    int32_t m_reset;
    CFloatMatrix m_placement;
    CFloatMatrix m_work;
};

// Draws glyphs from the bitmaps the font manager renders.
class CXEKGlyphBitmapPainter final : public CXEKGlyphPainter {
public:
    static constexpr int kNoState = EngineResult::Location(kFile, 20);
    static constexpr int kNoContext = EngineResult::Location(kFile, 21);
    static constexpr int kNoFontManager = EngineResult::Location(kFile, 22);
    static constexpr int kNoDevice = EngineResult::Location(kFile, 23);
    static constexpr int kRenderFailed = EngineResult::Location(kFile, 24);

    CXEKGlyphBitmapPainter(CXEKTextState* state, const CFloatMatrix& textMatrix, IDrawDevice* device);
    int DrawGlyph(double x, double y, int character, const XEKGlyphRecord& glyph, bool vertical) override;
    void UpdateMatrix() override;
    // Turns every following glyph by the angle (0, 90, 180 or 270 degrees);
    // the state's char direction follows.
    void SetCharDirection(int32_t angle);

    const CFloatMatrix& GetGlyphMatrix() const { return m_glyphMatrix; }

private:
    CFloatMatrix m_glyphMatrix;
};
