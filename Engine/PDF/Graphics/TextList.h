// CDPKTextList: the text of a page as runs of glyphs, each with its
// characters and their boxes, the font's identification, sizes, colours and
// the run's matrix. The runs and their glyphs are linked through next
// pointers so that selection and hit testing can walk them without copies. The list owns deep copies
// of everything it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/SegmentNode.h"

// Narrow text (font and encoding names) as wide text; empty when it does
// not convert.
CWideString DPKWidenName(const std::string& text);
// The same into an existing string, which spares the copy of a returned one
// where a name is set per glyph.
void DPKWidenNameInto(const std::string& text, CWideString& out);

struct DPKTextGlyph {
    // A page makes and frees its glyphs by the thousand; the nodes a thread
    // frees are kept for its next ones instead of going back to the heap.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    uint32_t code = 0;
    uint32_t unicode[8] = {};
    uint32_t glyphIndex = 0;
    // Empty when the font names no glyph for the code.
    CWideString glyphName;
    // In page space.
    double originX = 0;
    double originY = 0;
    // In page space, top the larger y.
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    // The font's metrics for the code x 1000.
    int32_t advance = 0;
    int32_t verticalAdvance = 0;
    int32_t verticalOriginX = 0;
    int32_t verticalOriginY = 0;
    DPKTextGlyph* next = nullptr;
};

struct DPKTextRun {
    DPKTextRun() = default;
    ~DPKTextRun();
    DPKTextRun(const DPKTextRun&) = delete;
    DPKTextRun& operator=(const DPKTextRun&) = delete;

    // Appends a glyph (taken over) and widens the box by the glyph's box.
    // The first glyph sets the box: a run placed anywhere on or off the page
    // gets a box around its own glyphs.
    void AddGlyph(DPKTextGlyph* glyph);
    // A deep copy (glyphs, strings, clip path); the stroke colour stays 0.
    // Null when memory runs out.
    DPKTextRun* CopyForList(const DPKSegmentNode* clip) const;

    CWideString text;
    DPKTextGlyph* glyphs = nullptr;
    CWideString displayName;
    CWideString lookupName;
    int32_t fontId = 0;
    // -1 when the program is not an indirect object.
    int32_t programObject = -1;
    std::string resourceName;
    // 0 none, 1 bold, 2 italic, 3 bold italic.
    int32_t style = 0;
    double fontSizeX = 0;
    double fontSizeY = 0;
    uint8_t hasProgram = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    int32_t renderMode = 0;
    int32_t vertical = 0;
    uint32_t fillColor = 0;
    int32_t fillRed = 0;
    int32_t fillGreen = 0;
    int32_t fillBlue = 0;
    int32_t strokeRed = 0;
    int32_t strokeGreen = 0;
    int32_t strokeBlue = 0;
    double lineWidth = 0;
    // left, top, right, bottom of the glyph boxes; top the larger y.
    DPKRect box;
    // Scale x x horizontal scaling, rotation, skew, scale y, e, f of the text
    // rendering matrix.
    double matrix[6] = {};
    CWideString encodingName;
    DPKSegmentNode* clipPath = nullptr;
    // The marked-content number (MCID) the run was shown under; 0 outside
    // numbered marked content.
    int32_t markedContent = 0;
    // The key of the font's record in a display list's font table: the
    // font dictionary's object number, 0 for a direct one; -1 for none.
    int32_t fontObject = -1;
    DPKTextRun* next = nullptr;

private:
    DPKTextGlyph* m_lastGlyph = nullptr;
};

class CDPKTextList {
public:
    CDPKTextList() = default;
    virtual ~CDPKTextList() { Clear(); }
    CDPKTextList(const CDPKTextList&) = delete;
    CDPKTextList& operator=(const CDPKTextList&) = delete;

    // Appends a deep copy of the run with a copy of the clip path (may be
    // null) and the marked-content number; the copy's stroke colour is 0.
    void AddRun(const DPKTextRun* run, const DPKSegmentNode* clipPath, int32_t markedContent = 0);
    // Frees every run; the list can be filled again.
    void Clear();

    const DPKTextRun* GetFirstRun() const { return m_first; }
    const DPKTextRun* GetLastRun() const { return m_last; }

private:
    DPKTextRun* m_first = nullptr;
    DPKTextRun* m_last = nullptr;
};
