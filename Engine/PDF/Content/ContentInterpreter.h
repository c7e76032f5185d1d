// CDPKContentInterpreter: runs PDF content streams (page contents, forms,
// tiling pattern cells, Type 3 glyph procedures, annotation appearances).
// It reads operands and operators with the object parser, looks each
// operator up in the table of the run's mode, checks the operands and calls
// the operator's handler. In the rendering mode the handlers turn the content
// into painted items: drawable resource objects, each with a snapshot of the
// graphics state, which the page's render cache keeps and draws later.
//
// Bad content never stops a run: unknown operators, wrong operand counts or
// kinds skip the operator, and only the end of the data ends the loop.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Content/RenderTarget.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Graphics/SegmentNode.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKClipMask;
class CDPKColorSpace;
class CDPKDisplayList;
class CDPKGraphicsList;
class CDPKImage;
class CDPKTextList;
class CDPKDict;
class CDPKFont;
class CDPKFontResource;
struct DPKSoftMask;
class CDPKString;
class CDPKGState;
class CDPKInlineImageStream;
class CDPKByteStream;
class CDPKObjectParser;
class CDPKParser;
class CDPKResourceCache;
class CDPKResourceObject;
class CDPKResources;
class CDPKTilingPattern;
class IDPKTextSink;

// The modes of a run; any other value runs the rendering table.
enum DPKInterpretMode : int {
    DPK_MODE_RENDER = 0,
    DPK_MODE_TEXT = 1,
    DPK_MODE_TEXT_MARKED = 2,
    DPK_MODE_GRAPHICS = 3,
    DPK_MODE_RECORD = 4,
    DPK_MODE_FONTS = 6,
};

// What an operand position accepts.
enum DPKOperandKind : int {
    DPK_OPERAND_BOOL = 0,
    DPK_OPERAND_INTEGER = 1,
    DPK_OPERAND_NUMBER = 2,
    DPK_OPERAND_STRING = 3,
    DPK_OPERAND_NAME = 4,
    DPK_OPERAND_ARRAY = 5,
    DPK_OPERAND_NAME_OR_DICT = 6,
    DPK_OPERAND_NUMBER_OR_NAME = 7,
    DPK_OPERAND_NONE = 8,
};

class CDPKContentInterpreter;
using DPKOperatorHandler = void (CDPKContentInterpreter::*)(CDPKValue* operands, int count);

struct DPKOperatorEntry {
    char name[4];
    // n >= 0: exactly n operands; -n: 0 to n.
    int32_t count;
    int32_t kinds[8];
    DPKOperatorHandler handler;
};

class CDPKContentInterpreter {
public:
    static constexpr int kMaxOperands = 8;
    // Nested runs (forms, pattern cells, glyph procedures, appearances) deeper
    // than this run as empty content: a form that reaches itself through
    // other forms would otherwise start runs without end.
    static constexpr int kMaxNestedRuns = kDPKMaxNestedRuns;

    // Counts a nested run under way on this thread: false (and nothing
    // counted) when kMaxNestedRuns are already under way. Run uses it around
    // its content; code that nests runs of its own outside Run may too.
    class CNestedRunScope {
    public:
        CNestedRunScope();
        ~CNestedRunScope();
        CNestedRunScope(const CNestedRunScope&) = delete;
        CNestedRunScope& operator=(const CNestedRunScope&) = delete;
        bool Entered() const { return m_entered; }

    private:
        bool m_entered;
    };

    // Marks a content stream (a form, pattern cell or glyph procedure, by
    // its stream object) as running on this thread: false (and nothing
    // marked) when it already runs there. Content that reaches itself, even
    // through other resource objects made for the same stream, then stops at
    // its second entry instead of at the depth bound.
    class CBusyContentScope {
    public:
        explicit CBusyContentScope(const CDPKValue& content);
        ~CBusyContentScope();
        CBusyContentScope(const CBusyContentScope&) = delete;
        CBusyContentScope& operator=(const CBusyContentScope&) = delete;
        bool Entered() const { return m_key != nullptr; }
        // True when the stream runs on this thread now.
        static bool IsBusy(const CDPKValue& content);

    private:
        const void* m_key = nullptr;
    };

    CDPKContentInterpreter();
    virtual ~CDPKContentInterpreter();
    CDPKContentInterpreter(const CDPKContentInterpreter&) = delete;
    CDPKContentInterpreter& operator=(const CDPKContentInterpreter&) = delete;

    // Constructs an interpreter in storage the caller provides (at least
    // sizeof(CDPKContentInterpreter) bytes, suitably aligned).
    static CDPKContentInterpreter* Create(void* storage);

    // The operator's table entry in the mode's table; null when none.
    static const DPKOperatorEntry* FindOperator(const char* name, int mode);
    // The mode's table and its entry count.
    static const DPKOperatorEntry* GetTable(int mode, int* count);

    // Interprets a page. 0 for no page or nothing to interpret, else 1.
    int RunPage(IDPKContentPage* page, int mode);
    // Interprets a nested content stream; the caller reads the painted items
    // afterwards. startState (may be null) is copied, never taken over; the
    // parent resources and the cache must outlive the interpreter.
    void Run(IDPKRenderTarget* target, CDPKParser* document, const CDPKValue& content, const CDPKGState* startState,
             CDPKResourceCache* cache, CDPKResources* parentResources, int mode);
    // Content run on behalf of a resource object: a form, a tiling pattern's
    // cell, an annotation's appearance. The state is copied, never taken
    // over; a display list and a graphics list, when given, are filled as
    // SetDisplayList and SetGraphicsList say.
    struct NestedRun {
        IDPKRenderTarget* target = nullptr;
        CDPKParser* document = nullptr;
        const CDPKValue* content = nullptr;
        const CDPKGState* state = nullptr;
        CDPKResourceCache* cache = nullptr;
        CDPKResources* resources = nullptr;
        int mode = DPK_MODE_RENDER;
        CDPKDisplayList* displayList = nullptr;
        CDPKGraphicsList* graphicsList = nullptr;
        // Where the painted items go: into list; without one, to the target
        // when itemsToTarget is set. The state of every item nobody takes
        // is freed.
        CDPKResourceUseList* list = nullptr;
        bool itemsToTarget = false;
    };
    // Runs the content in an interpreter of its own: the number of painted
    // items, or -1 when the content already runs on this thread (content
    // that reaches itself is not entered again).
    static int RunNested(const NestedRun& run);

    // 1 when the content value was interpreted, 0 when there was nothing.
    int InterpretStream(int mode);
    int ExecuteLoop(int mode);
    void Dispatch(const CDPKValue& token, CDPKValue* operands, int count, int mode);

    // How of GetCurrentObject.
    static constexpr int kObjectNew = 0;
    static constexpr int kObjectGet = 1;
    static constexpr int kObjectGetOrCreate = 2;
    CDPKResourceObject* GetCurrentObject(int kind, int how);
    // Finishes the object in slot (may hold null) into the painted-item list
    // with state (taken over; deleted when not kept).
    void AddPaintedItem(CDPKResourceObject* const* slot, CDPKGState* state);
    void SetResources(const CDPKValue& resources, CDPKResourceCache* cache, CDPKResources* parent);
    void SetTextResources(const CDPKValue& resources, CDPKResourceCache* cache, CDPKResources* parent);
    void ResetState();

    // What a run left behind.
    const std::vector<DPKPaintedItem>& GetPaintedItems() const { return m_items; }
    CDPKGState* GetState() const { return m_state; }
    CDPKResources* GetResources() const { return m_resources; }
    CDPKResources* GetTextResources() const { return m_textResources; }
    CDPKClipMask* GetRecorder() const { return m_recorder; }
    const DPKPathSegment* GetSegmentChain() const { return m_segmentHead; }
    int GetNestingKind() const { return m_nestingKind; }
    int GetMarkedContentDepth() const { return m_markedDepth; }
    int GetOpenSectionCount() const { return static_cast<int>(m_sectionNames.size()); }
    const double* GetType3Metrics() const { return m_type3Metrics; }
    // Whether the glyph procedure run declared its glyph with d1: a glyph
    // without colour of its own, drawn in the colour it is shown with.
    bool IsType3Uncoloured() const { return m_type3Uncoloured; }
    // The page text that the text-only mode feeds (not owned; none by
    // default). Set it before RunPage or Run in that mode.
    void SetTextPage(IDPKTextSink* page) { m_textPage = page; }
    IDPKTextSink* GetTextPage() const { return m_textPage; }
    // The lists a run fills (none by default; not owned). Set them before
    // RunPage or Run: a graphics list takes the painted paths (and in the
    // graphics-only mode every path operator), a display list the recording
    // run's items.
    void SetGraphicsList(CDPKGraphicsList* list) { m_graphicsList = list; }
    void SetDisplayList(CDPKDisplayList* list) { m_displayList = list; }
    void SetTextList(CDPKTextList* list) { m_textList = list; }
    CDPKGraphicsList* GetGraphicsList() const { return m_graphicsList; }
    CDPKDisplayList* GetDisplayList() const { return m_displayList; }
    CDPKTextList* GetTextList() const { return m_textList; }
    // The marked-content number (MCID) of the innermost marked-content
    // sequence that has one; 0 outside numbered marked content.
    int32_t GetMarkedContentNumber() const { return m_markedNumbers.empty() ? 0 : m_markedNumbers.back(); }

    // Runs the object parser of the current run; null outside a run.
    CDPKObjectParser* GetObjectParser() const { return m_parser; }

    // Inline images: the byte stream of the image's data with its filters
    // applied (count 0; the caller adds its reference), or null. rawOut (may
    // be null) receives the undecoded data stream under it, which reads up
    // to the "EI" that ends the image.
    CDPKByteStream* ParseInlineImage(CDPKInlineImageStream** rawOut = nullptr);
    static bool InlineImageNeedsFilters(const CDPKValue& dictionary);
    // The image of an inline image's decoded data, loaded; one reference for
    // the caller, or null.
    CDPKImage* LoadInlineImage(CDPKByteStream* stream);

    // Operators with no effect.
    void Op_Nop(CDPKValue* operands, int count);

    // Marked content.
    void Op_BDC(CDPKValue* operands, int count);
    void Op_BMC(CDPKValue* operands, int count);
    void Op_EMC(CDPKValue* operands, int count);

    // Graphics state.
    void Op_q(CDPKValue* operands, int count);
    void Op_Q(CDPKValue* operands, int count);
    void Op_cm(CDPKValue* operands, int count);
    void Op_w(CDPKValue* operands, int count);
    void Op_J(CDPKValue* operands, int count);
    void Op_j(CDPKValue* operands, int count);
    void Op_M(CDPKValue* operands, int count);
    void Op_d(CDPKValue* operands, int count);
    void Op_i(CDPKValue* operands, int count);
    void Op_ri(CDPKValue* operands, int count);
    void Op_gs(CDPKValue* operands, int count);
    void Op_gs_Text(CDPKValue* operands, int count);
    void Op_W(CDPKValue* operands, int count);
    void Op_WStar(CDPKValue* operands, int count);

    // Paths.
    void PaintPath(CDPKResourceObject* path);
    void Op_m(CDPKValue* operands, int count);
    void Op_l(CDPKValue* operands, int count);
    void Op_c(CDPKValue* operands, int count);
    void Op_v(CDPKValue* operands, int count);
    void Op_y(CDPKValue* operands, int count);
    void Op_h(CDPKValue* operands, int count);
    void Op_re(CDPKValue* operands, int count);
    void Op_S(CDPKValue* operands, int count);
    void Op_s(CDPKValue* operands, int count);
    void Op_F_f(CDPKValue* operands, int count);
    void Op_fStar(CDPKValue* operands, int count);
    void Op_B(CDPKValue* operands, int count);
    void Op_BStar(CDPKValue* operands, int count);
    void Op_b(CDPKValue* operands, int count);
    void Op_bStar(CDPKValue* operands, int count);
    void Op_n(CDPKValue* operands, int count);
    void Op_m_Record(CDPKValue* operands, int count);
    void Op_l_Record(CDPKValue* operands, int count);
    void Op_c_Record(CDPKValue* operands, int count);
    void Op_v_Record(CDPKValue* operands, int count);
    void Op_y_Record(CDPKValue* operands, int count);
    void Op_h_Record(CDPKValue* operands, int count);
    void Op_re_Record(CDPKValue* operands, int count);
    void Op_n_Record(CDPKValue* operands, int count);
    void Op_F_f_Record(CDPKValue* operands, int count);
    void Op_fStar_Record(CDPKValue* operands, int count);
    void Op_B_Record(CDPKValue* operands, int count);
    void Op_BStar_Record(CDPKValue* operands, int count);
    void Op_b_Record(CDPKValue* operands, int count);
    void Op_bStar_Record(CDPKValue* operands, int count);
    void Op_S_Record(CDPKValue* operands, int count);
    void Op_s_Record(CDPKValue* operands, int count);
    void Op_m_Graphics(CDPKValue* operands, int count);
    void Op_l_Graphics(CDPKValue* operands, int count);
    void Op_c_Graphics(CDPKValue* operands, int count);
    void Op_v_Graphics(CDPKValue* operands, int count);
    void Op_y_Graphics(CDPKValue* operands, int count);
    void Op_h_Graphics(CDPKValue* operands, int count);
    void Op_re_Graphics(CDPKValue* operands, int count);
    void Op_n_Graphics(CDPKValue* operands, int count);
    void Op_F_f_Graphics(CDPKValue* operands, int count);
    void Op_fStar_Graphics(CDPKValue* operands, int count);
    void Op_B_Graphics(CDPKValue* operands, int count);
    void Op_BStar_Graphics(CDPKValue* operands, int count);
    void Op_b_Graphics(CDPKValue* operands, int count);
    void Op_bStar_Graphics(CDPKValue* operands, int count);
    void Op_S_Graphics(CDPKValue* operands, int count);
    void Op_s_Graphics(CDPKValue* operands, int count);

    // Colours.
    void Op_CS(CDPKValue* operands, int count);
    void Op_cs(CDPKValue* operands, int count);
    void Op_SC(CDPKValue* operands, int count);
    void Op_sc(CDPKValue* operands, int count);
    void Op_SCN(CDPKValue* operands, int count);
    void Op_scn(CDPKValue* operands, int count);
    void Op_SCN_Record(CDPKValue* operands, int count);
    void Op_scn_Record(CDPKValue* operands, int count);
    void Op_G(CDPKValue* operands, int count);
    void Op_g(CDPKValue* operands, int count);
    void Op_RG(CDPKValue* operands, int count);
    void Op_rg(CDPKValue* operands, int count);
    void Op_K(CDPKValue* operands, int count);
    void Op_k(CDPKValue* operands, int count);

    // XObjects, inline images, shadings.
    void Op_Do(CDPKValue* operands, int count);
    void Op_Do_Record(CDPKValue* operands, int count);
    void Op_BI(CDPKValue* operands, int count);
    void Op_sh(CDPKValue* operands, int count);
    void Op_sh_Record(CDPKValue* operands, int count);

    // Text.
    void Op_BT(CDPKValue* operands, int count);
    void Op_ET(CDPKValue* operands, int count);
    void Op_ET_Record(CDPKValue* operands, int count);
    void Op_Tc(CDPKValue* operands, int count);
    void Op_Tw(CDPKValue* operands, int count);
    void Op_Tz(CDPKValue* operands, int count);
    void Op_TL(CDPKValue* operands, int count);
    void Op_Ts(CDPKValue* operands, int count);
    void Op_Tr(CDPKValue* operands, int count);
    void Op_Tf(CDPKValue* operands, int count);
    void Op_Tf_Fonts(CDPKValue* operands, int count);
    void Op_Td(CDPKValue* operands, int count);
    void Op_TD(CDPKValue* operands, int count);
    void Op_Tm(CDPKValue* operands, int count);
    void Op_TStar(CDPKValue* operands, int count);
    void Op_Tj(CDPKValue* operands, int count);
    void Op_TJ(CDPKValue* operands, int count);
    void Op_Quote(CDPKValue* operands, int count);
    void Op_DQuote(CDPKValue* operands, int count);
    void Op_d0(CDPKValue* operands, int count);
    void Op_d1(CDPKValue* operands, int count);

    // The text modes (TextModeOperators.cpp): text-only handlers, and the
    // ones the marked-content and recording modes share with them.
    void Op_BT_Text(CDPKValue* operands, int count);
    void Op_ET_Text(CDPKValue* operands, int count);
    void Op_Tc_Text(CDPKValue* operands, int count);
    void Op_Tw_Text(CDPKValue* operands, int count);
    void Op_Tz_Text(CDPKValue* operands, int count);
    void Op_Ts_Text(CDPKValue* operands, int count);
    void Op_TL_Text(CDPKValue* operands, int count);
    void Op_Tm_Text(CDPKValue* operands, int count);
    void Op_Td_Text(CDPKValue* operands, int count);
    void Op_TD_Text(CDPKValue* operands, int count);
    void Op_TStar_Text(CDPKValue* operands, int count);
    void Op_Tf_Text(CDPKValue* operands, int count);
    void Op_Tf_TextMC(CDPKValue* operands, int count);
    void Op_Tj_Text(CDPKValue* operands, int count);
    void Op_TJ_Text(CDPKValue* operands, int count);
    void Op_Quote_Text(CDPKValue* operands, int count);
    void Op_DQuote_Text(CDPKValue* operands, int count);
    void Op_q_Text(CDPKValue* operands, int count);
    void Op_Q_Text(CDPKValue* operands, int count);
    void Op_cm_Text(CDPKValue* operands, int count);
    void Op_Do_Text(CDPKValue* operands, int count);
    void Op_BI_Text(CDPKValue* operands, int count);
    // The text modes' page set-up: the page's top-left corner at the origin
    // with y upward (page points then have y <= 0), and, at the run's end,
    // the states an unbalanced q left dropped.
    void BeginTextModeRun(const DPKRect& renderBox);
    void EndTextModeRun();

    // Saved text parameters (ET stores, BT takes).
    struct SavedText {
        double charSpacing = 0;
        double wordSpacing = 0;
        double horizontalScaling = 100;
        double leading = 0;
        int32_t renderMode = 0;
        double rise = 0;
    };
    const SavedText& GetSavedText() const { return m_savedText; }

private:
    // A snapshot of the current state; null when there is none or the pool
    // is empty.
    CDPKGState* Snapshot() const;
    // Finishes the current object with a snapshot (the first step of Do, BI,
    // sh and of a new object).
    void FinishCurrentObject();
    // FinishCurrentObject, but an open text object stays open.
    void FinishObjectBeforePainting();
    void AppendSegment(int kind, double x1 = 0, double y1 = 0, double x2 = 0, double y2 = 0, double x3 = 0,
                       double y3 = 0);
    void AppendDeviceSegment(int kind, int points, const double* user);
    void FreeSegmentChain();
    // Deletes an object that nobody holds a reference on.
    static void DropUnowned(CDPKResourceObject* object);
    // Hands the painted items to the render target as a batch named name,
    // then empties the list.
    void FlushItems(const char* name);
    void ReleaseItems();
    void PaintWith(int paintMode, bool close);
    // The device colours of the graphics state's sides.
    void SetDeviceColor(bool stroke, const char* spaceName, CDPKValue* operands, int count);
    void SetColorSpace(bool stroke, CDPKValue* operands);
    void SetComponents(bool stroke, CDPKValue* operands, int count);
    void SetPatternColor(bool stroke, CDPKValue* operands, int count);
    void ClearPattern(bool stroke);
    // Text modes: the state's font taken over by the text object (false
    // without a font); one string through the text-only core.
    bool PrepareTextModeShow(CDPKFontResource& text);
    void ShowTextOnly(CDPKFontResource& text, const CDPKString& string);
    // One shown string in the mode of the run: into the page text (text
    // only), the text list (marked content), or through the recording show
    // and into the display list (recording).
    void ShowInTextMode(CDPKFontResource& text, const CDPKString& string);
    // The recording show of one string: a Type 3 string's glyphs become
    // glyph items, and what its glyph procedures drew joins the items.
    void ShowRecorded(CDPKFontResource& text, const CDPKString& string);
    // One string as one text run with its glyphs, into the text list and,
    // when recording, into the display list (Type 3 strings excepted).
    void ShowStringToTextList(CDPKFontResource& text, const CDPKString& string);
    // Keeps the use list's entries from index from on as items of the run.
    void AddType3Resources(const CDPKResourceUseList& list, int from);
    // The glyph loop the text modes share: each glyph of the string placed
    // as the text state says, handed to visit, then the position advanced.
    struct ShownGlyph;
    // Glyph names and indexes are read only when names is set.
    template <class Visit>
    void WalkShownGlyphs(CDPKFontResource& text, const CDPKString& string, bool names, Visit&& visit);
    // The names of the fonts the text modes show with, converted once per
    // font of a run.
    struct FontNames {
        const CDPKFont* font = nullptr;
        int fontId = 0;
        bool eu = false;
        CWideString display;
        CWideString lookup;
        CWideString encoding;
        // The font service's name of the font.
        CWideString service;
    };
    const FontNames& NamesOf(const CDPKFont& font);
    // A colour as the text runs keep it (0 to 255 per component), kept for
    // the space and components it was converted from: running text shows
    // string after string in one colour. The space is held while kept.
    struct ColorBytesMemo {
        // As many as a graphics state keeps per side.
        static constexpr int kComponents = 8;
        CDPKColorSpace* space = nullptr;
        double components[kComponents] = {};
        int32_t rgb[3] = {};
        bool kept = false;
    };
    void RunColorBytes(ColorBytesMemo& memo, CDPKColorSpace* space, const double* components, int32_t& red,
                       int32_t& green, int32_t& blue);
    static void ForgetColorBytes(ColorBytesMemo& memo);
    // The decomposition of the last text rendering matrix a run was built
    // under, which stays the same over a line of text.
    struct MatrixPartsMemo {
        double linear[4] = {};
        double parts[4] = {};
        bool kept = false;
    };
    // Marked content: the sequence that opens takes its properties' MCID,
    // or the enclosing number when it has none.
    void OpenMarkedContent(const CDPKValue* properties);
    void CloseMarkedContent();
    // Tf from the resources (null for none): the font selected, null when
    // none was found and the previous font stays. The text modes select
    // from the text resources, falling back on the run's.
    CDPKFont* SelectFont(CDPKResources* resources, CDPKValue* operands);
    CDPKFont* SelectTextModeFont(CDPKValue* operands);
    // The bodies the text operators share with their text-mode variants,
    // on the current text object. Tc, Tw and TL: the value into the text
    // object, when there is one, and into the state. Td and Tm return the text object they moved (null for none);
    // TD sets the leading and moves through moveLine; ' starts the next
    // line and shows through show; " sets the spacings and goes on through
    // quote.
    void SetTextSpacing(double CDPKFontResource::*textField, double CDPKGState::*stateField, const CDPKValue& operand);
    CDPKFontResource* MoveTextLine(CDPKValue* operands);
    CDPKFontResource* SetTextMatrix(CDPKValue* operands);
    void SetLeadingAndMove(CDPKValue* operands, int count, DPKOperatorHandler moveLine);
    void NextLineAndShow(CDPKValue* operands, int count, DPKOperatorHandler show);
    void SpaceAndQuote(CDPKValue* operands, int count, DPKOperatorHandler quote);
    // cm's matrix into the state; false without a state.
    bool ConcatOperandMatrix(CDPKValue* operands);
    // sh: the shading as a painted item, and with record also as the display
    // list's shading item.
    void PaintShading(CDPKValue* operands, bool record);
    // Reads an inline image's data up to the "EI" that ends them.
    static void DrainInlineData(CDPKByteStream* stream);
    // Recording and graphics-only painting (RecordOperators.cpp).
    void PaintRecorded(int paintMode, bool close);
    void PaintGraphics(int paintMode, bool close);
    void AddGraphicsRecord(int kind, int points, const double* user);
    // m, l, c, v and y of the recording and graphics-only runs: the
    // rendering handler build extends the path, then the operator's points
    // (points pairs) go in device space into the segment chain as a kind
    // segment, or with graphics into the graphics list as a kind record.
    void CollectPathOperator(DPKOperatorHandler build, CDPKValue* operands, int count, int points, int kind,
                             bool graphics);
    void AddGraphicsPaintRecord(int kind);
    void RecordPatternColor(bool stroke, CDPKValue* operands, int count);
    CDPKDisplayList* RecordPatternCell(CDPKTilingPattern* pattern);
    // Text: the current text object (null when the current object is none);
    // ET's saved parameters; the state's font taken for showing (false
    // without one); one string queued; the shown object finished as a
    // painted item and continued by a copy of it.
    CDPKFontResource* CurrentText();
    // The current text object, or a new one when no object is under way.
    CDPKFontResource* TextOrStart();
    // BT of every mode: the text object (got by objectMode) starts with an
    // identity text matrix, the saved scaling and rise and the state's text
    // parameters.
    void StartTextObject(int objectMode);
    void SaveTextParameters(const CDPKFontResource& text);
    bool PrepareShow(CDPKFontResource& text);
    void ShowText(CDPKFontResource& text, const CDPKString& string, double adjustment);
    void FinishShownText(CDPKFontResource* text);
    // gs's SMask: a form group whose drawing becomes the state's soft mask;
    // none for a value that is no dictionary.
    void SetSoftMask(const CDPKValue& mask);
    // The Font entry of a parameter dictionary, as Tf would set it.
    void SetFontFromExtGState(CDPKResources* resources, CDPKDict& dict);
    void ReadBackdrop(DPKSoftMask& record, CDPKDict& mask, const CDPKValue& groupDict);
    // The first selection of a tiling pattern runs its cell and paints the
    // pattern item.
    void RecordTilingCell(CDPKTilingPattern* pattern, bool stroke);

    bool m_borrowedResources = false;
    double m_type3Metrics[6] = {};
    bool m_type3Uncoloured = false;
    int m_pendingClip = 0;
    bool m_endPath = false;
    CDPKParser* m_document = nullptr;
    CDPKValue m_content;
    CDPKResources* m_resources = nullptr;
    CDPKResources* m_textResources = nullptr;
    CDPKObjectParser* m_parser = nullptr;
    // Held without a reference of our own; finishing moves it into the list.
    CDPKResourceObject* m_current = nullptr;
    CDPKResourceObject* m_setAsideText = nullptr;
    CDPKGState* m_state = nullptr;
    SavedText m_savedText;
    CDPKClipMask* m_recorder = nullptr;
    bool m_setUp = false;
    // The mode of the run that did the set-up.
    int m_setUpMode = DPK_MODE_RENDER;
    DPKPathSegment* m_segmentHead = nullptr;
    DPKPathSegment* m_segmentTail = nullptr;
    std::vector<DPKPaintedItem> m_items;
    std::vector<const char*> m_sectionNames;
    int m_markedDepth = 0;
    int m_nestingKind = 0;
    IDPKRenderTarget* m_target = nullptr;
    IDPKTextSink* m_textPage = nullptr; // not owned
    // The mode of the loop under way.
    int m_runMode = DPK_MODE_RENDER;
    CDPKGraphicsList* m_graphicsList = nullptr;
    CDPKDisplayList* m_displayList = nullptr;
    CDPKTextList* m_textList = nullptr;
    std::vector<int32_t> m_markedNumbers;
    // The fonts of the run so far, most recent last.
    std::vector<FontNames> m_fontNames;
    ColorBytesMemo m_fillBytes;
    ColorBytesMemo m_strokeBytes;
    MatrixPartsMemo m_runMatrixParts;
    // The code points of the string being made a run, kept for the next.
    std::vector<uint32_t> m_runCodes;
    CDPKValue m_operands[kMaxOperands];
    int m_operandCount = 0;
};
