// The complex block processor: one block of styled items laid out into lines
// inside a rectangle, horizontally or in vertical writing, with line
// breaking, hyphenation, indents, paragraph spacing, alignment, justification
// and CJK punctuation handling. The stream and HTML processors own one each.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Engine/Layout/Complex/ComplexBlockLayoutEnumerator.h"
#include "Engine/Layout/Complex/EmbeddedBlockLayout.h"
#include "Engine/Layout/Complex/IComplexBlockProcessor.h"
#include "Engine/Layout/Complex/IPendingItemSource.h"
#include "Engine/Layout/Complex/RunLayout.h"
#include "Engine/Layout/Font/MPFontEngineDecorator.h"
#include "Engine/Layout/LayoutGlyph.h"
#include "Engine/Layout/MercEnviroment.h"
#include "Engine/Layout/Text/Hyphenator.h"

class CComplexBlockProcessor : public IComplexBlockProcessor {
public:
    explicit CComplexBlockProcessor(const __MP_BOX* rect);
    ~CComplexBlockProcessor() override;
    CComplexBlockProcessor(const CComplexBlockProcessor&) = delete;
    CComplexBlockProcessor& operator=(const CComplexBlockProcessor&) = delete;

    void SetLayoutRect(const __MP_BOX* rect) override;
    IComplexBlockLayoutEnumerator* GetLayoutEnumerator() override { return m_enumerator.get(); }
    void SetBlankLineMode(int) override {}
    int SetHyphenationLanguage(int code) override;
    void SetPunctuationMode(int mode) override;
    void SetWritingMode(int mode) override;
    void SetLayoutOptions(unsigned options) override;
    void SetTrimLineStart(int trim) override { m_trimLineStart = trim != 0; }
    int LayoutItems(const ComplexLayoutItem* items, int count, bool measureOnly, bool allowOverflow) override;
    int LayoutItemsEx(const ComplexLayoutItem* items, int count, const bool* freshStart, bool measureOnly,
                      bool allowOverflow) override;

    // The stream and HTML processors' entry: their gathered items, which a
    // source may extend while the layout reads them.
    int LayoutItemVector(std::vector<StreamLayoutItem>& items, const bool* freshStart, bool measureOnly,
                         bool allowOverflow, IPendingItemSource* more = nullptr);
    // A caller's engine, which the processor never shuts down or deletes.
    void AttachFontEngine(IMPFontEngine* engine);
    // The processor's own engine from the unit and resolution; false when
    // it cannot start.
    bool CreateFontEngine(int unit, int dpi);
    void ReleaseFontEngine();
    // A rectangle in layout coordinates: its size along and across the
    // lines of the next layout.
    void SetLayoutArea(const __MP_BOX& rect);
    void PrepareLineBreaking();

    // Set by the owner before a layout.
    void SetEmergencyBreak(bool allowed) { m_emergencyBreak = allowed; }
    void SetFirstContent(bool first) { m_firstContent = first; }
    void SetOverflowAllowance(double allowance) { m_overflowAllowance = allowance; }
    void SetWidestLineMode(bool on);

    int GetWritingMode() const { return m_writingMode; }
    CMPFontEngineDecorator* GetFontEngine() { return m_engine.get(); }
    // Of the last emitted line.
    double LastBaseline() const { return m_lastBaseline; }
    double LastDescent() const { return m_lastDescent; }
    double LastAscent() const { return m_lastAscent; }
    double LastNaturalHeight() const { return m_lastNatural; }
    double LastParaSpacing() const { return m_lastParaSpacing; }
    // Kept while the widest-line mode is on.
    double SmallestLineStart() const { return m_smallestStart; }
    double WidestLine() const { return m_widestLine; }
    double WidestUnbreakableRun() const { return m_widestRun; }
    const std::wstring& BlockText() const { return m_text; }

private:
    // The character that stands in the block text for an object or a group,
    // so that line breaking sees it as an ordinary letter.
    static constexpr wchar_t kPlaceHolder = 64;
    // Below this a length or a squeeze target counts as zero.
    static constexpr double kTiny = 0.0001;

    enum class FontMark { Plain, Ratio, UndecidedPlain, UndecidedDiffering };
    struct MarkEntry {
        FontMark mark = FontMark::Plain;
        double ratio = 0;
    };
    // The items of the current layout call, copied one by one as the layout
    // reaches them: a block never needs more than the paragraphs it sets.
    struct ItemSource {
        const ComplexLayoutItem* array = nullptr;
        std::vector<StreamLayoutItem>* stream = nullptr;
        IPendingItemSource* more = nullptr;
        size_t count = 0;
        size_t next = 0;
        bool arrayForm = false;
    };

    // Loading.
    void BeginLoading(const ComplexLayoutItem* array, std::vector<StreamLayoutItem>* stream, IPendingItemSource* more,
                      size_t count, bool arrayForm);
    bool LoadNextItem();
    void LoadThrough(size_t index);
    int FindParagraphEnd(int from);
    const wchar_t* InternFont(const wchar_t* name);
    const ComplexSubItem* CopySubItems(const ComplexSubItem* subs, int count, bool upright);
    void TurnBox(__MP_BOX& box, double margins[4]) const;
    void ReplaceVerticalQuotes(int item);

    // The layout run.
    int Run(bool freshStart);
    void ResetRunState();
    int BeginParagraph(bool freshStart);
    int LayoutParagraph();
    int BeginLine();
    int FillLine();
    int ItemAt(int index);
    // A font as an item refers to it.
    struct FontChoice {
        int refKind = kFontByName;
        const wchar_t* font = nullptr;
        int handle = 0;
        double size = 0;
        int weight = 1;
        int style = 1;
    };
    bool SelectItemFont(int item);
    bool SelectChoice(const FontChoice& choice);
    void TakeFont(int item, const FontChoice& choice);
    // The font an item without a usable font of its own is set in.
    bool SelectFallbackFont(int item);
    void MakeFontMark();
    double CharAdvance(int c);
    void WidenByGlyphBox(int c);
    void WidenByFont();
    void WidenByItem(int item, bool atLineStart);
    int LayOutGroup(int item, double room);
    bool IsLineFirst() const { return m_index == m_lineStart || m_indentPending; }
    int PlaceIndentStart();
    // A character that takes no room and shows nothing (a trimmed space, a
    // line feed) in the current font.
    LayoutGlyph UnseenGlyph(int c, int kind, int item, double pen) const;

    // Characters, objects and groups on the line.
    struct Measured {
        LayoutGlyph glyph;
        double pen0 = 0;
        double pen1 = 0;
    };
    Measured MeasureChar(int item, int c, double pen);
    Measured MeasureObject(int item, double pen);
    void AppendGroup(int item, double pen0);
    // Appends a laid-out group; 0 to go on, or the line's result when an
    // embedded block continues on the next line.
    int PlaceGroupRecord(int item, double pen0, double pen1);
    void AppendOne(int index);

    // Breaking and line ends.
    int Break(Measured& measured, bool& fits);
    int FindBreakPosition(int c);
    bool FitLineEnd(int breakPos, Measured& measured);
    double SqueezeRoom(double* alreadySqueezed) const;
    double SqueezeLine(double amount);
    int CutAndAlign(int breakPos, int overflowIndex);
    bool Hyphenate(int breakPos, int overflowIndex);
    void CutMainList(int endIndex);
    void MarkExpansionPoints(size_t count);
    void AlignLine(int alignment, bool lastLine);
    void MoveRecord(LayoutGlyph& g, double shift) const;
    double LastVisibleEnd(size_t count) const;
    int EndContinuingLine();
    int BreakActionBefore(int index);
    // The paragraph's break opportunities and the language of the text they
    // are found in are worked out when a line first needs them: most
    // paragraphs fit on their line and never ask.
    void EnsureBreaks();
    const char* Language();

    // Line placement and emission.
    void PlaceLine();
    void PlaceGroupsAndObjects(double baseline, bool fixedPitch, double pitch);
    void EmitLine();
    void TrackWidestLine(const __MP_LINEINFO& line);

    __MP_BOX m_work;
    __MP_BOX m_outer;

    // Items and their text.
    // Deques keep the loaded items and their copies in place as more load.
    ItemSource m_source;
    std::deque<ComplexLayoutItem> m_items;
    std::deque<std::vector<ComplexSubItem>> m_subLists;
    std::deque<std::wstring> m_subTexts;
    std::set<std::wstring, std::less<>> m_fontNames;
    std::wstring m_text;
    std::vector<std::pair<int, int>> m_ranges;
    int m_cachedItem = -1;

    // Run state.
    int m_index = 0;
    int m_lineStart = 0;
    int m_paraStart = 0;
    int m_paraEnd = 0;
    double m_pen = 0;
    double m_lineBottom = 0;
    double m_prevBaseline = 0;
    double m_prevDescent = 0;
    double m_prevFontDescent = 0;
    double m_prevPitch = 0;
    double m_pendingSpacing = 0;
    double m_T = 0;
    double m_A = 0;
    double m_D = 0;
    double m_N = 0;
    double m_F = 0;
    double m_E = 0;
    double m_G = 0;
    int m_paraAlignment = 0;
    int m_paraLineSpacingMode = 0;
    double m_paraLineSpacing = 1.0;
    double m_paraSpacing = 0;
    double m_paraIndent = 0;
    bool m_paraStartFlag = false;
    bool m_indentPending = false;
    bool m_fontChanged = false;
    int m_placedLines = 0;
    int m_groupCount = 0;
    int m_groupAtLineStart = -1;
    double m_groupRect[4] = {0, 0, 0, 0};
    std::vector<uint8_t> m_breaks;
    bool m_breaksReady = false;

    // The line being built.
    std::vector<LayoutGlyph> m_main;
    std::vector<LayoutGlyph> m_ruby;
    std::vector<LayoutGlyph> m_upright;
    std::vector<LayoutGlyph> m_embedded;

    // The selected font, with the decorator's values read when it was
    // selected (so that what a line takes from its font never depends on
    // what the engine was last asked).
    int m_fontItem = -1;
    bool m_anyFont = false;
    FontChoice m_lastFont;
    double m_lineAscent = 0;
    double m_lineDescent = 0;
    double m_lineHeightOfFont = 0;
    double m_spaceAdvance = 0;
    double m_fontSize = 0;
    bool m_hasKerning = false;
    bool m_hasVerticalMetrics = false;
    double m_fontAscent = 0;
    double m_fontDescent = 0;
    double m_fontLineHeight = 0;
    MarkEntry* m_mark = nullptr;
    std::map<int, MarkEntry> m_fontMarks;

    // What the engine answered for the Latin letters of one font at one size
    // under one script hint: their advances and the kerning of their pairs,
    // which horizontal text asks for at every character. Kept as long as the
    // font marks are, since both go by the engine's font key.
    struct MeasureMemo {
        static constexpr int kAdvanceCodes = 256;
        static constexpr int kKernFirst = 0x20;
        static constexpr int kKernCodes = 0x60;
        enum : uint8_t { kUnknown = 0, kKerned = 1, kNoKerning = 2 };
        double advance[kAdvanceCodes];
        double kerning[kKernCodes * kKernCodes];
        uint8_t kerningState[kKernCodes * kKernCodes];
        // The same answers for the characters and pairs beyond the tables
        // (Cyrillic, Greek, typographic quotes), which a whole book in such
        // a script would otherwise ask the engine for at every character.
        struct Kerned {
            uint8_t state = kUnknown;
            double value = 0;
        };
        std::unordered_map<int, double> otherAdvances;
        std::unordered_map<uint64_t, Kerned> otherKerning;
    };
    using MemoKey = std::tuple<int, double, int>;
    std::map<MemoKey, std::unique_ptr<MeasureMemo>> m_memos;
    MeasureMemo* m_memo = nullptr;
    int m_scriptHint = 0;
    void SelectMemo();
    double EngineAdvance(int c);
    int EngineKerning(int first, int second, double* x, double* y);

    // Settings.
    CMercEnviroment m_environment;
    bool m_trimLineStart = true;
    int m_hyphenationLanguage = 0;
    int m_punctuationMode = 0;
    bool m_hyphenationReady = false;
    CHyphenator m_hyphenator;
    double m_justificationLimit = 0.9;
    const char* m_language = "zh";
    int m_languageEnd = 0;
    // The text the next guess reads, while it has not been made.
    bool m_languagePending = false;
    int m_languageFrom = 0;
    int m_writingMode = 0;
    CRunLayout m_runLayout;
    CEmbeddedBlockLayout m_blockLayout;
    bool m_options[4] = {false, false, false, false};
    std::unique_ptr<CMPFontEngineDecorator> m_engine;
    bool m_callersEngine = false;
    double m_overflowAllowance = -1.0;
    bool m_measureOnly = false;
    bool m_allowOverflow = false;
    bool m_widestLineMode = false;
    double m_smallestStart = 0;
    double m_widestLine = 0;
    double m_widestRun = 0;
    bool m_emergencyBreak = true;
    bool m_firstContent = false;
    std::unique_ptr<CComplexBlockLayoutEnumerator> m_enumerator;

    // Of the last emitted line.
    double m_lastBaseline = 0;
    double m_lastDescent = 0;
    double m_lastAscent = 0;
    double m_lastNatural = 0;
    double m_lastParaSpacing = 0;
};
