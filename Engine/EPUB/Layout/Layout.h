// CEPKLayout: paginates the spine chapters of an open book. It does not
// break lines: it drives the HTML block processor, which pulls styled
// elements from a feeder and returns lines, and places blocks and lines on
// pages of the reader's size. Per chapter it keeps whether the chapter is
// complete, its page count, where every item and page starts and a running
// content weight for percentage positions.
//
// Lengths inside are device pixels at the book's dpi, page-relative; page
// objects and positions are millimetres.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/EPUB/Layout/BookHost.h"
#include "Engine/EPUB/Layout/ChapterPositions.h"
#include "Engine/EPUB/Layout/ElementFeeder.h"
#include "Engine/EPUB/Layout/LayoutSettings.h"
#include "Engine/EPUB/Layout/Lengths.h"
#include "Engine/EPUB/Style/ContentRecords.h"

class CEPKPackage;
struct EPKTableColumn;

// What the engine reaches through the book.
struct EPKLayoutBook {
    CEPKPackage* package = nullptr;
    CEPKBookHost* host = nullptr;
    const CEPKLayoutSettings* settings = nullptr;
};

struct EPKProcessorSlot {
    int id = 0;
    IHTMLBlockProcessor* processor = nullptr;
    std::unique_ptr<CEPKElementFeeder> feeder;
};

class CEPKProcessorPool {
public:
    explicit CEPKProcessorPool(CEPKLayout* owner) : m_owner(owner) {}
    ~CEPKProcessorPool();
    CEPKProcessorPool(const CEPKProcessorPool&) = delete;
    CEPKProcessorPool& operator=(const CEPKProcessorPool&) = delete;

    // A free slot, or a new one; null when no processor can be made.
    EPKProcessorSlot* Acquire();
    void Release(EPKProcessorSlot* slot);

private:
    CEPKLayout* m_owner;
    std::map<int, std::unique_ptr<EPKProcessorSlot>> m_slots;
    std::vector<EPKProcessorSlot*> m_free;
    int m_counter = 0;
};

// One open block.
struct EPKBlockBox {
    int item = -1;
    const CEPKStyle* style = nullptr;
    double paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    double outerLeft = 0, outerRight = 0;
    int startPage = 0;
    double startY = 0;
    int endPage = 0;
    double endY = 0;
    int childCounter = 0;
    // A list's: how far its items' text moves right to leave its widest
    // outside marker room on the page.
    double markerShift = 0;
    double specifiedHeight = 0;
    bool decorated = false;
    bool inheritsDecorated = false;
};

// The float that text flows beside.
struct EPKFloatRecord {
    int page = 0;
    double y = 0; // where the float ends
    bool right = false;
    double edge = 0; // the float's inner x edge
    double placeholderWidth = 0;
    double placeholderHeight = 0;
};

struct EPKFirstLineRecord {
    bool set = false;
    int page = 0;
    double y = 0;
};

struct EPKPageContext {
    int page = 0;
    double y = 0;
    double x0 = 0, x1 = 0;
    double lineTop = 0, lineBottom = 0;
    bool lineOpen = false;
    double collapsed = 0; // the collapsed margin; a quarter page at the start
    int listItemClosed = 0;
    std::unique_ptr<EPKFloatRecord> floatRecord;
    std::unique_ptr<EPKFirstLineRecord> firstLine;
    std::vector<std::unique_ptr<EPKBlockBox>> blocks;
    std::vector<int> pending; // the inline run not yet laid out
    const EPKChapterContent* content = nullptr;
    double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    double pageLeft = 0, pageTop = 0, pageRight = 0, pageBottom = 0;
    double contentHeight = 0;
    // The extent blocks open in when no block encloses them (page less
    // margins, or the body's box).
    double bodyLeft = 0, bodyRight = 0;
    EPKColor bodyBackground;
    int stopPage = 0;
    int itemLimit = 0;
    int resumeIndex = 0;
    // Measuring and table cells lay out in contexts of their own.
    bool own = true;
    // The last page recorded in the page starts.
    int lastRecordedPage = 0;
    int lastPositionItem = -1;
    // A float context: the floated element's own box spans the whole float
    // (its far margin is already part of the room the float takes).
    bool spanFloat = false;
    // The item of the one picture a page of a picture book shows with
    // nothing else, or -1.
    int lonePicture = -1;
};

class CEPKLayout {
public:
    explicit CEPKLayout(const EPKLayoutBook& book);
    virtual ~CEPKLayout();
    CEPKLayout(const CEPKLayout&) = delete;
    CEPKLayout& operator=(const CEPKLayout&) = delete;

    bool PrepareChapters(int count);
    bool IsChapterLaidOut(int chapter) const;
    bool HasPageContext(int chapter);
    void ReleasePageContext(int chapter);
    void ResetChapter(int chapter, bool clearPositions);
    int LayoutChapter(const EPKChapterContent* content, int chapter, int startPage, int stopPage, int itemLimit);

    bool PageOfPosition(int chapter, const __EKFLOWPOSITION& position, int& page) const;
    bool PositionOfPage(int chapter, int page, __EKFLOWPOSITION& position) const;
    bool PositionAtPercent(int chapter, double fraction, __EKFLOWPOSITION& position) const;
    bool PercentOfPosition(int chapter, const __EKFLOWPOSITION& position, double& fraction) const;

    void SetCountingMode(bool counting) { m_counting = counting; }
    bool CountingMode() const { return m_counting; }
    // Whether text laid out since the last clear found no font to be drawn
    // in.
    bool TextWithoutFont() const { return m_textWithoutFont; }
    void ClearTextWithoutFont() { m_textWithoutFont = false; }
    void NoteTextWithoutFont() { m_textWithoutFont = true; }
    int ChapterCount() const { return static_cast<int>(m_chapters.size()); }
    const EPKChapterLayout* Chapter(int chapter) const;
    const EPKDisplayStore& FallbackStore() const { return m_fallbackStore; }

    // What the feeder and the pool read.
    const EPKLayoutBook& Book() const { return m_book; }
    const CEPKLengths& Lengths() const { return m_lengths; }
    const __EKLAYOUTPARAM& Param() const { return m_book.settings->LayoutParam(); }
    const __EKPARAGRAPHSTYLE& ParagraphStyle() const { return m_book.settings->ParagraphStyle(); }
    int CurrentChapter() const { return m_currentChapter; }
    const EPKPageContext* CurrentContext() const { return m_context; }
    // The text of an item as it is shown: a list marker, the transformed
    // copy (made once), or the item's own text; null without text. original
    // is the text before the transform.
    const wchar_t* ShownText(int index, int& length, const wchar_t*& original);
    const EPKContentItem* Item(int index) const;

    // Widens the block's outer extent (and so its content box) and the
    // context's extent to take in [left, right].
    static void ExtendExtents(EPKBlockBox* block, EPKPageContext& ctx, double left, double right);

private:
    friend class CEPKProcessorPool;

    struct TableModel;

    // Flow and pagination.
    void FlowItems(EPKBlockBox* block, EPKPageContext& ctx, int& index, int endIndex, bool measure);
    bool StopReached(const EPKPageContext& ctx, int stopAt) const;
    void PlaceRun(EPKPageContext& ctx, bool measure);
    int LayoutInlineRun(EPKPageContext& ctx, double& height);
    void PlaceGlyphs(EPKPageContext& ctx, IHTMLBlockLayoutEnumerator& e);
    // PlaceGlyphs while counting pages: the lines and boxes grown, nothing placed.
    void CountGlyphLines(EPKPageContext& ctx, const std::vector<StreamLineRecord>& lines,
                         const std::vector<StreamOutputItem>& records);
    // The steps of PlaceGlyphs for one glyph: its line grown (or moved to
    // the next page), its position recorded, and a picture or the glyph of
    // a text object put on the page.
    double PxToMm(double px) const;
    // A glyph that shows nothing (a line break) never carries its line onto
    // a new page: its line stops at the page's bottom.
    void GrowGlyphLine(EPKPageContext& ctx, double top, double bottom, bool showsNothing);
    void RecordGlyphPlace(EPKChapterLayout& chapter, EPKPageContext& ctx, const EPKRunRecord& run,
                          const StreamOutputItem& r, double pageY, double top, int& lastItem);
    // The picture of a page of a picture book drawn as large as the page's
    // room allows, its proportions kept, in the middle of that room.
    EPKPlaceRect FittedLonePicture(const EPKPageContext& ctx, const EPKContentItem& item,
                                   const EPKPlaceRect& laid) const;
    bool PlacePictureGlyph(const EPKPageContext& ctx, const EPKContentItem& item, const EPKRunRecord& run,
                           const StreamOutputItem& r, double pageY);
    void PlaceTextGlyph(const EPKPageContext& ctx, const EPKRunRecord& run, const StreamOutputItem& r, double pageY);
    std::unique_ptr<EPKBlockBox> BeginBlock(EPKBlockBox* parent, EPKPageContext& ctx, int index, bool nested);
    void EndBlock(EPKBlockBox& block, EPKPageContext& ctx, bool nested);
    void RestoreExtent(EPKPageContext& ctx) const;
    void NormaliseY(EPKPageContext& ctx);
    void NewPage(EPKPageContext& ctx);
    void TellPage(const EPKPageContext& ctx);
    void ApplyBodyBox(EPKPageContext& ctx, const EPKContentItem& body);
    bool MergeBrokenParagraphs(const EPKPageContext& ctx, int& index) const;
    int AppendRubyToRun(EPKPageContext& ctx, int index) const;
    bool ParagraphOverride(const EPKContentItem& item) const;
    double ParagraphSpacingFactor() const;
    double Px(const EPKLength& length, double reference, const CEPKStyle* style) const;
    double LineHeightPx(const CEPKStyle* style) const;

    // Floats.
    struct FloatPlan;
    bool FlowFloat(EPKBlockBox* block, EPKPageContext& ctx, int& index);
    bool FlowInlineFloat(EPKBlockBox* block, EPKPageContext& ctx, int& index);
    bool PlanFloat(EPKBlockBox* block, EPKPageContext& ctx, int index, FloatPlan& plan);
    EPKPageContext NewFloatContext(const EPKPageContext& ctx, const FloatPlan& plan) const;
    void OpenFloat(EPKPageContext& ctx, const EPKPageContext& fc, const FloatPlan& plan, const CEPKStyle* style);
    void CloseFloat(EPKPageContext& ctx, bool reconcile);
    void ContinueAfterFloat(EPKPageContext& ctx, int page, double y);
    static bool IsDecorated(const CEPKStyle* style);

    // Anchor capture.
    bool Capturing() const { return !m_counting && m_book.settings->AnchorCapture() && m_book.host != nullptr; }
    void CaptureAnchor(const EPKPageContext& ctx, int item);
    // Hands the blocks that ended to the current anchor record and ends it.
    void FlushAnchors();
    void NoteEndedBlock(const EPKBlockBox& block, bool measure);

    // Lists, tables, decorations.
    void PlaceListMarker(EPKBlockBox* list, EPKBlockBox& item, EPKPageContext& ctx, int index);
    // Where the ink of the marker pending in marks starts and ends on its
    // line, from its start; false when it shows nothing.
    bool MarkerInk(EPKPageContext& marks, double& start, double& end);
    double SpaceBeforeNextBlock(const EPKPageContext& ctx, int index) const;
    int LayoutTable(EPKBlockBox* parent, EPKPageContext& ctx, int index, bool measure);
    // The table's steps: its model of rows and cells from the items at
    // index, the widths of its columns, each row's cells measured and then
    // placed (a row ending the cells that span down into it).
    void BuildTableModel(TableModel& model, const EPKPageContext& ctx, int index) const;
    double PreferredCellWidth(const EPKContentItem& item) const;
    std::vector<EPKTableColumn> LayoutTableColumns(const TableModel& model, const EPKBlockBox* tableBox,
                                                   const EPKPageContext& ctx) const;
    void MeasureTableRow(TableModel& model, int row, const std::vector<EPKTableColumn>& columns, EPKPageContext& ctx);
    void PlaceTableRow(TableModel& model, int row, double rowHeight, const std::vector<int>& endingHere,
                       std::vector<int>& spanning, EPKPageContext& ctx);
    void HorizontalRule(EPKBlockBox* block, EPKPageContext& ctx, int index, bool measure);
    // A border side without a colour of its own takes currentColor when one
    // is given, and is not drawn otherwise.
    void BlockDecorations(double left, double right, int startPage, int endPage, double top, double bottom,
                          const CEPKStyle* style, int layer, const EPKPageContext& ctx,
                          const EPKColor* currentColor = nullptr);
    // Whether an inline element's style draws something of its own: text
    // decoration, or a background or border not merely handed down from the
    // enclosing block.
    static bool InlineDecorates(const CEPKStyle* style, const CEPKStyle* block);
    void InlineDecorations(const CEPKStyle* style, const CEPKStyle* block, double left, double top, double right,
                           double bottom, int page, const EPKPageContext& ctx);
    EPKDisplayStore* Store();
    void AddPageBackgrounds(const EPKPageContext& ctx, int fromPage);

    void ComputeWeights(EPKChapterLayout& chapter, const EPKChapterContent& content);
    EPKPageContext* FindContext(int chapter);

    EPKLayoutBook m_book;
    CEPKLengths m_lengths;
    std::unique_ptr<CEPKProcessorPool> m_pool;
    EPKProcessorSlot* m_slot = nullptr;
    bool m_counting = false;
    std::vector<EPKChapterLayout> m_chapters;
    int m_currentChapter = 0;
    EPKPageContext* m_context = nullptr;
    std::map<int, std::unique_ptr<EPKPageContext>> m_contexts;
    EPKDisplayStore m_fallbackStore;
    // Transformed copies of item texts and list marker texts, by chapter and
    // item index. Page objects point into them, so they live until the
    // chapter is reset.
    std::map<std::pair<int, int>, std::wstring> m_transformed;
    std::map<std::pair<int, int>, CWideString> m_markers;
    bool m_textWithoutFont = false;
    // The block whose background the last anchor record lay in (-1 none).
    int m_lastBackgroundMarker = -1;
    int m_lastBackgroundPage = 0;
    // The anchor record of the element placed last (kept by the host), and
    // the blocks that ended since.
    EPKAnchorRecord* m_anchor = nullptr;
    int m_anchorItem = -1;
    int m_anchorPage = 0;
    std::vector<const CEPKStyle*> m_pendingStyles;
    // The text object glyphs are appended to, and where its next glyph must
    // come from.
    EPKTextObject* m_textObject = nullptr;
    const EPKRunRecord* m_textRun = nullptr;
    int m_textNext = -1;
    int m_textPage = 0;
    int m_depth = 0; // nesting of FlowItems (floats, cells)
};
