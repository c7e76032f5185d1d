// Test doubles of what the styled processors' callers hand them: a font
// engine that behaves like the VELM engine's layout font engine (fonts chosen
// by name or handle, sizes cut to whole units) with simple metrics a test can
// compute by hand, the item callback of a VELM text flow, the item callback
// of an EPUB chapter, and a plain list of item records.
//
// Metrics of every font, in em of the selected size: ascent 0.8, descent
// -0.2, line height 1.0, largest advance 1.0. Advances: Latin letters, digits
// and other narrow characters 0.5 (ink 0.05..0.45), space and tab 0.25, '-'
// and '/' 0.3, line feed and carriage return 0; wide characters (CJK, kana,
// full-width forms, CJK punctuation, curly quotes, dashes) 1.0, ink
// 0.1..0.9, except the CJK marks: closing marks ink 0.1..0.3, opening marks
// ink 0.7..0.9. Vertical metrics: advance 1.0, top bearing 0.1.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Layout/LayoutItems.h"

namespace layouttest {

struct TestFont {
    std::wstring name;
    bool kerning = false; // 'A' 'V' and Cyrillic 'Г' 'А' kern by -0.1 em
    bool verticalMetrics = false;
    std::set<int> verticalForms; // characters with a vertical form
    // Glyph advances of ideographs differ from the engine's advances by
    // this factor (1: they agree).
    double ideographGlyphFactor = 1.0;
    // Every glyph's ink fills its advance (no side bearings).
    bool inkFillsAdvance = false;
};

class CTestLayoutFontEngine : public IMPFontEngine {
public:
    // Fonts are chosen by name or by handle (their index).
    explicit CTestLayoutFontEngine(std::vector<TestFont> fonts);
    // Two fonts: "Serif" (handle 0) and "CJK" (handle 1, vertical metrics,
    // vertical forms for '，' and '。').
    CTestLayoutFontEngine();

    int InitEngine() override;
    int DoneEngine() override;
    int SelectFontByName(const wchar_t* name, double size, int weight, int style) override;
    int SelectFontFile(const wchar_t* path, double size, int weight, int style) override;
    int SelectFontHandle(int handle, double size, int weight, int style) override;
    int SelectFontName(const wchar_t* name) override;
    int SelectFontObject(void* font) override;
    int SetScriptHint(int bits) override;
    int SetFontSize(double size) override;
    int ReservedA() override { return 0; }
    int ReservedB() override { return 1; }
    double GetCharTop(int ch) override;
    double GetCharBottom(int ch) override;
    double GetAscent() override;
    double GetDescent() override;
    double GetLineHeight() override;
    double GetMaxAdvance() override;
    double GetCharAdvance(int ch) override;
    int HasKerning() override;
    int GetKerning(int first, int second, double* x, double* y) override;
    int HasVerticalMetrics() override;
    int GetCharMetrics(int ch, GlyphMetrics* metrics) override;
    int GetGlyphMetrics(int glyph, GlyphMetrics* metrics) override;
    int GetVerticalGlyph(int ch, bool* found) override;
    int GetCharBox(__MP_BOX* box, int ch) override;
    int GetFontKey() override;

    // The glyph index of a character's vertical form.
    static int VerticalGlyphOf(int ch) { return 0xF0000 + ch; }
    static bool IsWide(int ch);
    static double AdvanceEm(int ch);

    int InitCount() const { return m_initCount; }
    int DoneCount() const { return m_doneCount; }
    int LastScriptHint() const { return m_scriptHint; }
    double Size() const { return m_size; }
    int Weight() const { return m_weight; }
    const TestFont* Current() const { return m_current; }

private:
    int Select(const TestFont* font, double size, int weight, int style);

    std::vector<TestFont> m_fonts;
    const TestFont* m_current = nullptr;
    double m_size = 0;
    int m_weight = 1;
    int m_style = 1;
    int m_scriptHint = 0;
    int m_initCount = 0;
    int m_doneCount = 0;
};

// The pieces of a VELM text flow as its item callback sees them.
struct FlowStyle {
    std::wstring fontName = L"Serif"; // used when no handle is given
    int fontHandle = -1;              // >= 0: the style gives a font object
    double sizePt = -1;               // negative: no style gives one (10 pt)
    bool bold = false;
    bool italic = false;
    int alignment = 0;
    double firstLineIndent = 2.0;
    double lineSpacing = 1.0;
    double paraSpacing = 0;
    bool superscript = false;
    bool subscript = false;
};

struct FlowPiece {
    enum Kind { Text, Break, Image, Ruby, Upright, Embedded };
    Kind kind = Text;
    std::wstring text;
    FlowStyle style;               // the piece's own style
    FlowStyle paragraph;           // its paragraph's style
    double surroundingSizePt = 10; // raised and lowered pieces
    // Images.
    double width = 0;
    double height = 0;
    double margins[4] = {0, 0, 0, 0}; // left, right, top, bottom
    int placement = 2;
    int baselinePosition = 1000;
    bool turnsWithLine = true;
    // Groups: the caller's nested object.
    const void* nested = nullptr;
    int nestedChars = 0;
};

class CVelmFlowSource {
public:
    CVelmFlowSource(std::vector<FlowPiece> pieces, double resolution, double scale, double flowWidth, double flowHeight,
                    int formatVersion = 258);

    static int Callback(void* userData, StreamLayoutItem* item);
    // Repositions the flow at a text offset before the next layout.
    void Restart(int offset);
    int TotalChars() const { return m_total; }
    double UnitsOf(double points) const { return points / 72.0 * m_resolution * m_scale; }

private:
    int Next(StreamLayoutItem* item);
    int PieceChars(const FlowPiece& piece) const;

    std::vector<FlowPiece> m_pieces;
    std::vector<int> m_starts;
    // An embedded block restarted part way: the copy handed out with its
    // progress.
    ComplexEmbeddedBlock m_resumedBlock;
    double m_resolution;
    double m_scale;
    double m_width;
    double m_height;
    int m_formatVersion;
    int m_total = 0;
    size_t m_next = 0;
    int m_resume = 0;
};

// The boxes of an EPUB chapter as its item callback hands them out.
struct ChapterBox {
    enum Kind { Text, Picture, Ruby };
    Kind kind = Text;
    std::wstring text;
    std::wstring fontName = L"Serif";
    double styleSize = 12;
    double margins[4] = {0, 0, 0, 0}; // left, right, top, bottom (CSS lengths)
    // Pictures.
    double width = 0;
    double height = 0;
    int alignment = 0; // from float or text-align
    const ComplexRubyGroup* ruby = nullptr;
};

class CEpubChapterSource {
public:
    CEpubChapterSource(std::vector<ChapterBox> boxes, double resolution, double scale);

    static int Callback(void* userData, StreamLayoutItem* item);
    void Rewind()
    {
        m_next = 0;
        m_position = 0;
    }
    int Calls() const { return m_calls; }

private:
    std::vector<ChapterBox> m_boxes;
    double m_resolution;
    double m_scale;
    size_t m_next = 0;
    int m_position = 0;
    int m_calls = 0;
};

// Hands out whole records from a list, for streams a real caller would not
// build (floats, block objects, hostile values).
class CItemListSource {
public:
    explicit CItemListSource(std::vector<StreamLayoutItem> items) : m_items(std::move(items)) {}

    static int Callback(void* userData, StreamLayoutItem* item);
    void Rewind() { m_next = 0; }
    size_t Delivered() const { return m_next; }

private:
    std::vector<StreamLayoutItem> m_items;
    size_t m_next = 0;
};

// A text run record with the usual fields set.
StreamLayoutItem TextItem(int position, const wchar_t* text, double size, const wchar_t* font = L"Serif");

} // namespace layouttest
