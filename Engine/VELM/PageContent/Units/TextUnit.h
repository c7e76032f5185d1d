// A text unit: characters of one font and size placed at explicit
// positions, as a chain of runs (text codes), each with its spacing, its
// kerning gaps and the glyph transforms that map characters to glyphs
// where they are not one to one. Runs are laid out lazily: each keeps the
// far edge of every character along the reading direction and its box,
// which bounds, hit tests, selection and search read.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/TextHelpers.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/TextCodeItem.h"

class CXEKFont;
class CXEKGlyphPainter;
class CXEKTextUnit;
class CXEKTextUnitElement;
class CXEKWidthTable;
class CXMLWriter;
class IDrawPath;

// One glyph of a character: the glyph index (0: the one the font's
// character map gives), the advance adjustment and the offsets, all in
// thousandths of the font size (the y offset counts upward).
struct XEKGlyphRecord {
    int32_t glyphIndex = 0;
    float advanceAdjust = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// The glyphs of one character of a run. Count 1: the record is held
// inline; above 1: the array holds count records; 0: the character belongs
// to the glyph group of an earlier one and draws nothing.
struct XEKCharGlyphs {
    XEKCharGlyphs() = default;
    ~XEKCharGlyphs() { delete[] glyphs; }
    XEKCharGlyphs(const XEKCharGlyphs&) = delete;
    XEKCharGlyphs& operator=(const XEKCharGlyphs&) = delete;

    const XEKGlyphRecord* Records() const { return count > 1 ? glyphs : &record; }
    XEKGlyphRecord* Records() { return count > 1 ? glyphs : &record; }
    // Drops the array; the character maps to its own glyph again.
    void Reset()
    {
        delete[] glyphs;
        glyphs = nullptr;
        record = XEKGlyphRecord();
        count = 1;
    }

    XEKGlyphRecord record;
    XEKGlyphRecord* glyphs = nullptr;
    int32_t count = 1;
};

// A kerning gap: it lies before the character at charIndex. Amount is in
// thousandths of the font size; layout converts it into gap (document
// units) and marks the gaps wide enough to read as a word space.
struct XEKPositionEntry {
    int32_t charIndex = 0;
    int32_t amount = 0;
    bool isSpace = false;
    double gap = 0.0;
};

// A run as the interfaces exchange it. On output text and charEdges point
// into the run and stay valid while it is unchanged.
struct XEKTextCodeInfo {
    double x = 0.0;
    double y = 0.0;
    const wchar_t* text = nullptr;
    bool hasCharDistance = false;
    double charDistance = 0.0;
    double charSpace = 0.0;
    double wordSpace = 0.0;
    bool underLine = false;
    bool deleteLine = false;
    double box[4] = {0, 0, 0, 0};
    const double* charEdges = nullptr;
};

struct XEKAdvancedPosition {
    int32_t glyphIndex = 0;
    float advanceAdjust = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// A copy of one glyph transform handed out or taken in.
struct XEKTransformInfo {
    int32_t codePosition = 0;
    int32_t codeCount = 1;
    int32_t glyphCount = 1;
    int32_t* glyphs = nullptr;
    int32_t advancedCount = 0;
    XEKAdvancedPosition* advanced = nullptr;
};

// A glyph transform as read from its element: the group of codeCount
// characters from codePosition draws glyphCount glyphs, with their indices
// and adjustments as bracket lists.
struct CXEKCGTransform {
    CXEKCGTransform() = default;
    ~CXEKCGTransform();
    CXEKCGTransform(const CXEKCGTransform&) = delete;
    CXEKCGTransform& operator=(const CXEKCGTransform&) = delete;

    int32_t codePosition = 0;
    int32_t codeCount = 1;
    int32_t glyphCount = 1;
    CBracketList* glyphs = nullptr;
    std::vector<CBracketList*>* advancedPosition = nullptr;
};

// One run of a text unit.
struct CXEKTextCode {
    CXEKTextCode() = default;
    ~CXEKTextCode();
    CXEKTextCode(const CXEKTextCode&) = delete;
    CXEKTextCode& operator=(const CXEKTextCode&) = delete;
    // Start hook: takes x and y of the unit's last run read so far, so a
    // run without a position continues where the one before it stood
    // (unchanged when none was read); 1 without a unit.
    int InheritPosition(CXEKTextUnit* unit);
    // End hook: joins the text pieces into text (backslash escapes
    // resolved), builds the kerning gaps and takes over the unit's pending
    // glyph transforms as its own, building the glyph table from them; 5
    // without a unit.
    int FinishLoad(CXEKTextUnit* unit);

    // Drops the layout (character edges); the next layout measures anew.
    void DropLayout();
    bool IsLaidOut() const { return charEdges != nullptr; }
    int32_t GetLength() const { return text.GetLength(); }
    // Glyphs drawn by the run: the sum of the characters' counts.
    uint32_t GetGlyphCount() const;

    double x = 0.0;
    double y = 0.0;
    // When set, the advance of every glyph; CharSpace, WordSpace and the
    // kerning gaps are then off.
    double* charDistance = nullptr;
    double charSpace = 0.0;
    double wordSpace = 0.0;
    bool underLine = false;
    bool deleteLine = false;
    // The glyph transforms as read or set; written back unchanged.
    std::vector<CXEKCGTransform*>* transforms = nullptr;
    CWideString text;
    // One entry per character, or null: every character maps to its own
    // glyph.
    XEKCharGlyphs* glyphTable = nullptr;
    // Left, top, right, bottom in unit space; valid once laid out.
    double box[4] = {0, 0, 0, 0};
    // Far edge of each character along the reading direction (one element
    // for an empty run); null: not laid out.
    double* charEdges = nullptr;
    // Kerning gaps ordered by character index, or null.
    std::vector<XEKPositionEntry>* positionEntries = nullptr;
    CXEKTextCode* next = nullptr;
    // Loading only: text pieces and kerning amounts in document order.
    std::vector<CXEKTextCodeItem*>* items = nullptr;
};

class CXEKFontSubsetter;

class CXEKTextUnit final : public CXEKGraphicUnit {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKTextUnit;
    // Diagnostics of loading and saving.
    static constexpr int kNoFont = 1030;
    static constexpr int kBadTransform = 1031;
    static constexpr int kNegativeSize = 1032;
    static constexpr int kBadCodePosition = EngineResult::Location(kFile, 10);
    static constexpr int kBadGlyphCount = EngineResult::Location(kFile, 11);
    static constexpr int kBadCodeCount = EngineResult::Location(kFile, 12);
    static constexpr int kNoContainer = EngineResult::Location(kFile, 13);
    static constexpr int kInterfaceId = 77;

    CXEKTextUnit();
    ~CXEKTextUnit() override;
    int GetResourceKind() const override { return kXEKKindText; }
    CXEKElement* GetElement() override;
    CXEKTextUnitElement* EnsureTextElement();
    // 154 the editing companion, 77 the unit's text interface (the unit
    // itself); others as the graphic unit.
    void* QueryInterface(int interfaceId) override;

    // End hook of the Text element: chains the runs read, resolves the
    // font, normalises the directions and registers the ID. 5 without a
    // collection, kNoContainer when it has no resource container.
    int FinishLoad(CXEKResourceCluster* collection);
    // Resolves the font in the container (1030 when it is not there, 1032
    // for a negative size) and normalises the directions; kNoContainer
    // without a container.
    int FinishText(CXEKResourceContainer* container);

    // Graphic-unit slots. ComputeBounds lays the runs out first when the
    // first run is not laid out; it always answers true.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    bool HitTest(double x, double y, IDrawDevice* device, const CXEKDrawParam* drawParam) override;
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    // Queries.
    CXEKFont* GetFont() const { return fontResource; }
    double GetSize() const { return size; }
    // v thousandths of the font size in document units.
    double ScaleSize(double v) const;
    // The font size in document units.
    double GetEmSize() const;
    bool GetStroke() const { return stroke; }
    bool GetFill() const { return fill; }
    int32_t GetReadDirection() const { return readDirection; }
    int32_t GetCharDirection() const { return charDirection; }
    double GetHScale() const { return hScale; }
    int32_t GetTextCodeCount() const { return textCodeCount; }
    // Whether glyphs advance along their own vertical axis.
    bool IsVertical() const;
    int GetTextCodeInfo(int n, XEKTextCodeInfo* info) const;
    int HitTestChar(double x, double y, const CFloatMatrix* matrix, int* runIndex, int* charIndex) const;
    // Glyph origins of run n in unit space, as x, y pairs (new[]).
    int GetGlyphPositions(int n, double** positions, uint32_t* count);
    static void FreeGlyphPositions(double* positions);
    int GetPositionEntries(int n, XEKPositionEntry** entries, uint32_t* count) const;
    static void FreePositionEntries(XEKPositionEntry* entries);
    int GetTransforms(int n, XEKTransformInfo** infos, uint32_t* count) const;
    // Releases what GetTransforms handed out, with the arrays of every
    // record.
    static void FreeTransforms(XEKTransformInfo* infos, uint32_t count);

    CXEKTextCode* GetTextCode(int n) const;
    int RunIndex(const CXEKTextCode* run) const;
    int GetTextLength(const CXEKTextCode* run) const;
    void GetTextWithSpaces(const CXEKTextCode* run, CWideString& out) const;
    bool GetPositionEntry(const CXEKTextCode* run, int n, const XEKPositionEntry** entry) const;
    bool GetPositionAt(const CXEKTextCode* run, int n, int32_t* charIndex, int32_t* amount) const;
    int CharIndexAtPoint(double x, double y, const CFloatMatrix& matrix, const CXEKTextCode* run, bool snap,
                         bool countSpaces) const;
    int CharIndexInRun(double x, double y, const CXEKTextCode* run, bool snap, bool countSpaces) const;
    void CollectSubsetChars(CXEKFontSubsetter* subsetter) const;
    // Glyphs the unit names directly take their numbers in the font's
    // subset, once every unit has reported to the subsetter. True when a
    // number changed: the unit must then be written again.
    bool RemapSubsetGlyphs(const CXEKFontSubsetter& subsetter);

    // Font and directions.
    void RefreshFont();
    void ResolveFont(CXEKResourceContainer* container);
    void UpdateCharDirection();
    // The size, reading and character directions with the layout they give,
    // marking nothing modified: animation writes through these.
    void SetSizeValue(double value);
    void SetReadDirectionValue(int32_t value);
    void SetCharDirectionValue(int32_t value);
    static int32_t NormalizeDirection(int32_t degrees);

    // Loading: the last run read so far gives x and y; 1 without a unit.
    static int LastTextCodeOrigin(const CXEKTextUnit* unit, double* x, double* y);
    static int FinishTextCode(CXEKTextCode* run, CXEKTextUnit* unit);
    static int BuildPositionEntries(CXEKTextCode* run);
    static int BuildGlyphTable(CXEKTextCode* run, const std::vector<CXEKCGTransform*>* transforms);

    // Layout and drawing of runs. With a painter the glyphs are drawn; in
    // measuring mode only the edges and box are recorded. origins, when
    // given, receives glyph origins as x, y pairs, at most *count of them,
    // and *count becomes the number recorded.
    static void LayoutTextCode(CXEKTextUnit* unit, CXEKGlyphPainter* painter, CXEKTextCode* run,
                               const CFloatMatrix& matrix, bool measureOnly, bool vertical, double* origins,
                               uint32_t* count);
    static void RelayoutTextCode(CXEKTextUnit* unit, CXEKTextCode* run);
    static void RelayoutAll(CXEKTextUnit* unit);
    // The outlines of all glyphs into the caller's path: 1 without a path
    // or runs, else 0.
    static int DrawRuns(CXEKTextUnit* unit, IDrawPath* path, const CFloatMatrix& matrix);

    // Bound from the element: the Font resource ID and the attributes.
    int32_t font = 0;
    double size = 0.0;
    bool stroke = false;
    bool fill = true;
    double hScale = 1.0;
    int32_t readDirection = 0;
    int32_t charDirection = 0;
    // Loading only: the glyph transforms read since the last run.
    std::vector<CXEKCGTransform*>* cgTransform = nullptr;
    // Loading only: the runs in document order until the Text element
    // ends and they are chained.
    std::vector<CXEKTextCode*>* textCode = nullptr;

    CXEKTextCode* firstTextCode = nullptr;
    int32_t textCodeCount = 0;
    // The resolved Font resource and what it is realised with; not owned.
    CXEKFont* fontResource = nullptr;
    XEKFontRequest fontInfo;
    CXEKWidthTable* widthTable = nullptr;
    CFloatMatrix charDirectionMatrix;
};

// The companion of a text unit: its editing operations and its writer.
class CXEKTextUnitElement final : public CXEKGraphicUnitElement {
public:
    // Steps from 50 on, apart from the unit's own in this header.
    static constexpr int kFile = EngineResult::LocationFile::kXEKTextUnitElement;
    static constexpr int kNoRuns = EngineResult::Location(kFile, 50);
    static constexpr int kWriteFont = EngineResult::Location(kFile, 60);
    static constexpr int kWriteSize = EngineResult::Location(kFile, 61);
    static constexpr int kWriteStroke = EngineResult::Location(kFile, 62);
    static constexpr int kWriteFill = EngineResult::Location(kFile, 63);
    static constexpr int kWriteHScale = EngineResult::Location(kFile, 64);
    static constexpr int kWriteReadDirection = EngineResult::Location(kFile, 65);
    static constexpr int kWriteCharDirection = EngineResult::Location(kFile, 66);
    static constexpr int kWriteTransform = EngineResult::Location(kFile, 70);
    static constexpr int kWriteGlyphs = EngineResult::Location(kFile, 71);
    static constexpr int kWriteAdvanced = EngineResult::Location(kFile, 72);
    static constexpr int kWriteTextCode = EngineResult::Location(kFile, 80);
    static constexpr int kWriteTextAttribute = EngineResult::Location(kFile, 81);
    static constexpr int kWriteText = EngineResult::Location(kFile, 82);
    static constexpr int kWriteKerning = EngineResult::Location(kFile, 83);
    static constexpr int kInterfaceId = 154;

    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    // 77 the owner, 154 this companion; others as the unit companion.
    void* QueryInterface(int interfaceId) override;
    // The font ID follows the new context's ID map and the size the copy's
    // scale (1.0 without copy information).
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // The writer: attributes and children of the open "Text" element.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);

    void BeginUpdate();
    void EndUpdate();
    int SetFont(CXEKFont* font);
    void SetSize(double value);
    void SetStroke(bool value);
    void SetFill(bool value);
    void SetReadDirection(int32_t value);
    void SetCharDirection(int32_t value);
    void SetHScale(double value);
    int SetTextCodeInfo(int n, const XEKTextCodeInfo* info);
    int SetTransforms(int n, const XEKTransformInfo* infos, uint32_t count);
    int AppendTextCode(const XEKTextCodeInfo* info);
    int InsertTextCode(int index, const XEKTextCodeInfo* info);
    int RemoveTextCode(uint32_t n);
    int ReplaceChar(wchar_t oldChar, wchar_t newChar);

    bool IsBatch() const { return batch; }
    bool batch = false;

private:
    CXEKTextUnit& Text() const { return *static_cast<CXEKTextUnit*>(m_owner); }
};
