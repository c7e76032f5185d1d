// The text layout of reflowed reading: a story's reflow items laid out by
// the stream block processor into one page of a given size, or into a column
// without end in the flow direction, copied into flat glyph and line records
// that the reader's page drawing, pagination, hit tests and selection read.
//
// The items belong to the caller and must outlive the queries. Coordinates
// of glyphs and lines are layout space (device units at the layout's
// resolution and zoom); the layout matrix maps them to the page, which for
// vertical writing turns the lines a quarter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/LayoutContext.h"

class CXEKDocContext;
class CXEKHtmlItem;
class CXEKPageHolder;
class IDrawDevice;
class IStreamBlockLayoutEnumerator;
class IStreamBlockProcessor;

struct XEKLayoutGlyph {
    double originX = 0;
    double originY = 0;
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    int32_t charCode = 0;
    int32_t glyphIndex = 0;
    double scale = 1.0;
    uint8_t visible = 1;
    int32_t boxRotation = 0;   // degrees: 0, 90, 180 or 270
    int32_t glyphRotation = 0; // degrees: 0, 90, 180 or 270
};

struct XEKLayoutLine {
    uint32_t firstGlyph = 0;
    uint32_t glyphCount = 0;
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
    // Following lines that may share a row with this one.
    int32_t rowShare = 0;
    // The hyphen a break added at the end of the line; there when its
    // character code is not 0. It is outside the glyph vector, so glyph
    // indexes stay character offsets.
    XEKLayoutGlyph trailing;
};

struct XEKLayoutRow {
    double top = 0;
    double bottom = 0;
    int32_t lineCount = 0;
};

constexpr int32_t kXEKLineGlyphChar = 1;
constexpr int32_t kXEKLineGlyphObject = 2;

struct XEKLineGlyphInfo {
    int32_t kind = kXEKLineGlyphChar;
    uint8_t visible = 1;
    int32_t charCode = 0; // 10 for a line break
    double originX = 0;
    double originY = 0;
    int32_t objectValue[2] = {0, 0}; // an image's object and unit IDs
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

class CXEKTextLayout final : public CXEKNode {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    static constexpr int kBadArgument = 5;
    static constexpr int kNoMemory = 8;
    // The length of a column without end.
    static constexpr double kUnbounded = 1e12;
    static constexpr int32_t kDefaultResolution = 96;

    // The font engine is made here over the context's font manager.
    explicit CXEKTextLayout(CXEKDocContext* context);
    ~CXEKTextLayout() override;
    int GetTypeCode() const override { return 45; }

    // The box in layout units, set before each build.
    void SetSize(double width, double height)
    {
        m_width = width;
        m_height = height;
    }
    void SetZoom(double zoom) { m_zoom = zoom; }
    void SetResolution(int32_t resolution) { m_resolution = resolution; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    double GetZoom() const { return m_zoom; }

    // Empties glyphs and lines and forgets the items.
    void Reset();
    // 1 when a processor is ready for the box (bounded) or for the column.
    int PrepareProcessor(bool bounded);
    // Lays the items out from the start offset. Bounded: one page from the
    // start. Unbounded: the whole column from the first item, shifted so the
    // line holding the start begins at position. 0 laid out (also when the
    // start is at or past the end: nothing then), 5 bad box or negative
    // start, 1 failure.
    int Build(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t start, double position,
              bool bounded);
    // Where the page starting at start ends: the end offset, and 1 in
    // textEnded when the items ended on it. 0, 5 or 1 as Build.
    int MeasurePage(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t start, int32_t* endOffset,
                    int32_t* textEnded);
    void BuildRowGroups();
    // The line holding the character, with its row; past the end the last
    // line and the row count. -1 without lines.
    int32_t LineOfChar(int32_t index, int32_t* row) const;
    // Up to count entries for the line's glyphs, offsets added; the count
    // written back leaves out the trailing glyph, which is written after
    // them when wanted and when count exceeds the line's glyphs. 0, or 1.
    int GetGlyphRange(int32_t line, double dx, double dy, bool withoutTrailing, XEKLineGlyphInfo* out,
                      int32_t* count) const;
    // The character at the point among the lines first .. first + count - 1
    // (the line containing it, else the nearest). 0, 1 without lines, 8.
    int HitTest(double x, double y, int32_t first, int32_t count, double dx, double dy, int32_t* index) const;
    // Draws lines first .. last; glyph indexes are relative to base in the
    // items. 0, or 5 without device.
    int Draw(CXEKPageHolder* pages, IDrawDevice* device, int32_t first, int32_t last, int32_t base, double dx,
             double dy);

    // A paragraph's items laid out from their start into a box of the given
    // size at zoom 1: what a paragraph asks to measure its lines.
    int LayOutParagraph(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, double width, double height);

    const std::vector<XEKLayoutGlyph>& GetGlyphs() const { return m_glyphs; }
    const std::vector<XEKLayoutLine>& GetLines() const { return m_lines; }
    const std::vector<XEKLayoutRow>& GetRows() const { return m_rows; }
    int32_t GetFirstLine() const { return m_firstLine; }
    int32_t GetWritingMode() const { return m_writingMode; }
    const CFloatMatrix& GetMatrix() const { return m_matrix; }
    const CFloatMatrix& GetInverseMatrix() const { return m_inverse; }
    // The rectangle the processor was last given.
    double GetLayoutBottom() const { return m_rectBottom; }
    double GetLayoutRight() const { return m_rectRight; }

private:
    // Steps 1-4 of a build: checks, items, processor, source. 0 to go on;
    // otherwise the result to return (nothing laid out is -1: return 0).
    int Begin(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t start, bool bounded);
    void CopyGlyphs(IStreamBlockLayoutEnumerator* enumerator);
    void CopyLines(IStreamBlockLayoutEnumerator* enumerator);
    void ShiftToStart(int32_t start, double position);
    void DestroyProcessor();

    double m_width = 0;
    double m_height = 0;
    double m_zoom = 1.0;
    int32_t m_resolution = kDefaultResolution;
    std::vector<XEKLayoutGlyph> m_glyphs;
    std::vector<XEKLayoutLine> m_lines;
    std::vector<XEKLayoutRow> m_rows;
    int32_t m_firstLine = 0;
    // The story offset of glyph 0: the start of a bounded build, else 0.
    int64_t m_glyphBase = 0;
    CFloatMatrix m_matrix;
    CFloatMatrix m_inverse;
    int32_t m_writingMode = 0;
    const std::vector<CXEKHtmlItem*>* m_items = nullptr;
    IStreamBlockProcessor* m_processor = nullptr;
    CXEKLayoutContext m_source;
    std::unique_ptr<CXEKLayoutFontEngine> m_fontEngine;
    double m_rectRight = 0;
    double m_rectBottom = 0;
};
