// The complex block processor's set-up, the loading of its items and the
// layout run over paragraphs and lines; measuring, line breaking and the
// output of finished lines have files of their own (ComplexBlockMeasure.cpp,
// ComplexBlockBreak.cpp, ComplexBlockEmit.cpp).
#include "Engine/Layout/Complex/ComplexBlockProcessor.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>

#include <linebreak.h>

#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Layout/Text/CharClass.h"
#include "Engine/Layout/Text/GuessLanguage.h"
#include "Engine/Layout/Text/LineBreaks.h"

namespace {

// Corners may come in either order, since only the absolute size is kept: X from 100 to 40 gives a
// width of 60. The result starts at 0,0, so a rectangle's position is dropped here.
__MP_BOX SizeBox(double width, double height) { return {0, 0, std::fabs(width), std::fabs(height)}; }

// A negative length means the text ends at its zero character and is counted. Null text has length
// 0 whatever length is passed with it.
int TextLength(const wchar_t* text, int length)
{
    if (text == nullptr) {
        return 0;
    }
    return length >= 0 ? length : static_cast<int>(std::wcslen(text));
}

// Counts in the unit that nProgress is kept in: an object is one character, any other run is as
// long as its text. A null list counts as 0.
int CountSubChars(const ComplexSubItem* subs, int count)
{
    int total = 0;
    for (int i = 0; subs != nullptr && i < count; ++i) {
        total += subs[i].nKind == kItemObject ? 1 : SubItemTextLength(subs[i]);
    }
    return total;
}

} // namespace

CComplexBlockProcessor::CComplexBlockProcessor(const __MP_BOX* rect)
    : m_work(rect != nullptr ? SizeBox(rect->X1 - rect->X0, rect->Y1 - rect->Y0) : __MP_BOX{}), m_outer(m_work)
{
}

// ReleaseFontEngine releases an engine only if CreateFontEngine made it. One attached by the
// caller is left to the caller.
CComplexBlockProcessor::~CComplexBlockProcessor() { ReleaseFontEngine(); }

// A null rectangle leaves the present area as it is. Width and height are taken as given here,
// with no regard to the writing mode, unlike in SetLayoutArea.
void CComplexBlockProcessor::SetLayoutRect(const __MP_BOX* rect)
{
    if (rect == nullptr) {
        return;
    }
    m_outer = SizeBox(rect->X1 - rect->X0, rect->Y1 - rect->Y0);
    m_work = m_outer;
}

// Takes the size in line terms: X is the length of a line, Y the room for lines. In vertical mode
// the two are swapped for m_outer, and Run swaps them back for m_work, so 300 by 200 is kept as
// 200 by 300 and lines are again 300 long. The writing mode has to be set first, because a later
// change doesn't turn m_outer.
void CComplexBlockProcessor::SetLayoutArea(const __MP_BOX& rect)
{
    const double along = std::fabs(rect.X1 - rect.X0);
    const double across = std::fabs(rect.Y1 - rect.Y0);
    m_outer = m_writingMode == 0 ? SizeBox(along, across) : SizeBox(across, along);
}

// With kHyphenDetect nothing is selected yet; Language() picks the hyphenator once the text's
// language has been guessed. Until then the return value tells whether the language selected
// before is ready.
int CComplexBlockProcessor::SetHyphenationLanguage(int code)
{
    m_hyphenationLanguage = code;
    if (code != kHyphenDetect) {
        m_hyphenationReady = m_hyphenator.SelectLanguage(code);
    }
    return m_hyphenationReady ? 1 : 0;
}

void CComplexBlockProcessor::SetPunctuationMode(int mode)
{
    m_punctuationMode = mode;
    m_runLayout.SetPunctuationMode(mode);
    m_blockLayout.SetPunctuationMode(mode);
}

// The nested layouts must follow the same mode, as groups inside a line are laid out by them.
// Without an engine only the mode is stored; attaching or creating one passes it on.
void CComplexBlockProcessor::SetWritingMode(int mode)
{
    m_writingMode = mode;
    m_runLayout.SetWritingMode(mode);
    m_blockLayout.SetWritingMode(mode);
    if (m_engine) {
        m_engine->SetVertical(mode);
    }
}

void CComplexBlockProcessor::SetLayoutOptions(unsigned options)
{
    // Bit i of the mask switches option i, so 5 turns on options 0 and 2. The nested layouts are
    // given just these two.
    for (int i = 0; i < 4; ++i) {
        m_options[i] = (options & (1u << i)) != 0;
    }
    m_runLayout.SetOptions(m_options[0], m_options[2]);
    m_blockLayout.SetOptions(m_options[0], m_options[2]);
}

void CComplexBlockProcessor::SetWidestLineMode(bool on)
{
    m_widestLineMode = on;
    // Turning the mode on starts the measures afresh, with a smallest start large enough for real
    // positions to fall below it. Turning it off keeps the values, so they can still be read.
    if (on) {
        m_smallestStart = 1e7;
        m_widestLine = 0;
        m_widestRun = 0;
    }
}

void CComplexBlockProcessor::PrepareLineBreaking()
{
    // The line break library's tables are shared by the whole process, so they are set up once
    // even when several threads get here together.
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
}

void CComplexBlockProcessor::AttachFontEngine(IMPFontEngine* engine)
{
    // This must come before m_callersEngine changes, because the flag still tells who owns the old
    // engine. ReleaseFontEngine keeps the decorator of a caller's engine, so the reset after it is
    // needed to drop that one too.
    ReleaseFontEngine();
    m_engine.reset();
    m_callersEngine = true;
    m_engine = std::make_unique<CMPFontEngineDecorator>();
    m_engine->AttachEngine(engine);
    m_engine->SetVertical(m_writingMode);
    m_engine->InitEngine();
    m_hasKerning = m_engine->HasKerning() != 0;
    m_hasVerticalMetrics = m_engine->HasVerticalMetrics() != 0;
    m_fontAscent = m_engine->GetFontAscent();
    m_fontDescent = m_engine->GetFontDescent();
    m_fontLineHeight = m_engine->GetLineHeight();
    // The nested layouts hold a plain pointer to the decorator, so they have to be given the new
    // one whenever m_engine is replaced.
    m_runLayout.AttachFontEngine(m_engine.get());
    m_blockLayout.AttachFontEngine(m_engine.get());
}

bool CComplexBlockProcessor::CreateFontEngine(int unit, int dpi)
{
    ReleaseFontEngine();
    m_engine.reset();
    auto own = std::make_unique<CMPFontEngine>(unit, dpi);
    // InitEngine answers 0 for success. The old engine is already gone by now, so a failure leaves
    // the processor with no engine at all.
    if (own->InitEngine() != 0) {
        return false;
    }
    m_callersEngine = false;
    // Ownership passes from the unique_ptr to the decorator. With m_callersEngine false,
    // ReleaseFontEngine will call ReleaseEngine on it.
    m_engine = std::make_unique<CMPFontEngineDecorator>(own.release());
    m_engine->SetVertical(m_writingMode);
    m_runLayout.AttachFontEngine(m_engine.get());
    m_blockLayout.AttachFontEngine(m_engine.get());
    return true;
}

// Only an engine made here is let go, and the nested layouts lose their pointers to it at the same
// time. The marks and memos are dropped in both cases, since they were gathered with the engine in
// use until now.
void CComplexBlockProcessor::ReleaseFontEngine()
{
    if (m_engine && !m_callersEngine) {
        m_engine->ReleaseEngine();
        m_engine.reset();
        m_runLayout.AttachFontEngine(nullptr);
        m_blockLayout.AttachFontEngine(nullptr);
    }
    m_fontMarks.clear();
    m_mark = nullptr;
    m_memos.clear();
    m_memo = nullptr;
}

// ---------------------------------------------------------------------------
// Loading

const wchar_t* CComplexBlockProcessor::InternFont(const wchar_t* name)
{
    if (name == nullptr || *name == 0) {
        return nullptr;
    }
    const std::wstring_view view(name);
    auto found = m_fontNames.find(view);
    if (found == m_fontNames.end()) {
        found = m_fontNames.emplace(view).first;
    }
    return found->c_str();
}

// Turns a box that stays upright on the page into line terms for vertical text. A box 30 wide and
// 10 high with margins left 1, right 2, top 3, bottom 4 becomes 10 by 30 with left 3, right 4, top
// 2, bottom 1. All four margins are read before the first is written, since each one is both
// source and target.
void CComplexBlockProcessor::TurnBox(__MP_BOX& box, double margins[4]) const
{
    const double width = std::fabs(FiniteOrZero(box.X1 - box.X0));
    const double height = std::fabs(FiniteOrZero(box.Y1 - box.Y0));
    box = {0, 0, height, width};
    const double left = margins[kMarginLeft];
    const double right = margins[kMarginRight];
    const double top = margins[kMarginTop];
    const double bottom = margins[kMarginBottom];
    margins[kMarginLeft] = top;
    margins[kMarginRight] = bottom;
    margins[kMarginTop] = right;
    margins[kMarginBottom] = left;
}

// Makes a private copy of a group's runs, including texts and font names, so the caller's arrays
// aren't needed once the item is loaded. The returned pointer stays good until BeginLoading clears
// the lists. With upright set, the flags for raising, lowering and turning are cleared and no box
// is turned.
const ComplexSubItem* CComplexBlockProcessor::CopySubItems(const ComplexSubItem* subs, int count, bool upright)
{
    if (subs == nullptr || count <= 0) {
        return nullptr;
    }
    std::vector<ComplexSubItem>& list = m_subLists.emplace_back(subs, subs + count);
    for (ComplexSubItem& copy : list) {
        const int length = copy.nKind == kItemObject ? 0 : SubItemTextLength(copy);
        if (length > 0) {
            // The copy keeps a pointer into the stored string, so m_subTexts must be a container
            // that doesn't move its elements as it grows; a short string holds its characters
            // inside the object itself.
            copy.pText = m_subTexts.emplace_back(copy.pText, static_cast<size_t>(length)).c_str();
            copy.nTextLength = length;
        } else {
            copy.pText = nullptr;
            copy.nTextLength = 0;
        }
        if (copy.nFontRefKind != kFontByHandle) {
            copy.pFont = InternFont(copy.pFont);
        }
        // A script size not below the font size makes the run ordinary text, so it is neither
        // raised nor lowered. LoadNextItem applies the same rule to items.
        if (copy.dScriptSize >= copy.dFontSize) {
            copy.bLowered = 0;
            copy.bRaised = 0;
        }
        copy.nBaselinePosition = std::min(copy.nBaselinePosition, 1000);
        if (upright) {
            copy.bLowered = 0;
            copy.bRaised = 0;
            copy.bTurnsWithLine = 0;
        } else if (copy.nKind == kItemObject && copy.bTurnsWithLine == 0 && m_writingMode != 0) {
            TurnBox(copy.box, copy.margins);
        }
    }
    return list.data();
}

// Only notes where the items come from; LoadNextItem fetches them one at a time as the layout
// reaches them. Clearing the lists ends the life of the runs that the items of the last layout
// pointed to, so the items go with them.
void CComplexBlockProcessor::BeginLoading(const ComplexLayoutItem* array, std::vector<StreamLayoutItem>* stream,
                                          IPendingItemSource* more, size_t count, bool arrayForm)
{
    m_items.clear();
    m_subLists.clear();
    m_subTexts.clear();
    m_text.clear();
    m_ranges.clear();
    m_cachedItem = -1;
    m_source = ItemSource{array, stream, more, count, 0, arrayForm};
}

namespace {

// Brings a stream item into the array form, so that one loading path serves both. What pNested
// points to depends on nKind: a ruby group, an upright group or an embedded block. The pointers
// still lead to the caller's data, which LoadNextItem copies afterwards.
ComplexLayoutItem FromStreamItem(const StreamLayoutItem& from)
{
    ComplexLayoutItem to;
    to.nKind = from.nKind;
    to.pText = from.pText;
    to.nTextLength = from.nTextLength;
    to.nFontRefKind = from.nFontRefKind;
    to.pFont = from.pFont;
    to.nFontHandle = from.nFontHandle;
    to.dFontSize = from.dFontSize;
    to.nWeight = from.nWeight;
    to.nStyle = from.nStyle;
    to.bLowered = from.bLowered;
    to.bRaised = from.bRaised;
    to.dScriptSize = from.dScriptSize;
    to.dTabWidth = from.dTabWidth;
    to.dLetterSpacing = from.dLetterSpacing;
    to.dWordSpacing = from.dWordSpacing;
    to.nAlignment = from.nAlignment;
    to.dFirstLineIndent = from.dFirstLineIndent;
    to.nLineSpacingMode = from.nLineSpacingMode;
    to.dLineSpacing = from.dLineSpacing;
    to.dParaSpacing = from.dParaSpacing;
    to.box = from.box;
    std::copy(from.margins, from.margins + 4, to.margins);
    to.nBaselineMode = from.nBaselineMode;
    to.nBaselinePosition = std::min(from.nBaselinePosition, 1000);
    to.bTurnsWithLine = from.bTurnsWithLine;
    if (from.pNested == nullptr) {
        return to;
    }
    if (from.nKind == kItemRuby) {
        const auto* ruby = static_cast<const ComplexRubyGroup*>(from.pNested);
        to.pRubyText = ruby->pText;
        to.nRubyTextCount = ruby->nTextCount;
        to.pRubyBase = ruby->pBase;
        to.nRubyBaseCount = ruby->nBaseCount;
        to.nRubyAlignment = ruby->nAlignment;
        to.nRubyPosition = ruby->nPosition;
    } else if (from.nKind == kItemUpright) {
        const auto* group = static_cast<const ComplexUprightGroup*>(from.pNested);
        to.pNested = group->pRuns;
        to.nNestedCount = group->nCount;
        to.bHeightNeutral = group->bHeightNeutral;
    } else if (from.nKind == kItemEmbedded) {
        const auto* block = static_cast<const ComplexEmbeddedBlock*>(from.pNested);
        to.pNested = block->pRuns;
        to.nNestedCount = block->nCount;
        to.nLineCount = block->nLineCount;
        to.nProgress = block->nProgress;
    }
    return to;
}

} // namespace

// Appends one item together with its text and its range, and returns false when the source has no
// more. In the array form the source ends at the given count; in the stream form a pending source
// may add further items.
bool CComplexBlockProcessor::LoadNextItem()
{
    if (!m_source.arrayForm) {
        // The size is read anew on each call because PullNext may append to the stream. When it
        // returns true it must have added an item, as the element at next is read without another
        // check.
        if (m_source.next >= m_source.stream->size() &&
            (m_source.more == nullptr || !m_source.more->PullNext(*m_source.stream))) {
            return false;
        }
    } else if (m_source.next >= m_source.count) {
        return false;
    }
    const size_t index = m_source.next++;
    ComplexLayoutItem item = m_source.arrayForm ? m_source.array[index] : FromStreamItem((*m_source.stream)[index]);
    const int start = static_cast<int>(m_text.size());
    int textLength = 0;
    // A line break, an object or a group takes exactly one character of the block text, so a text
    // index is enough to find its item. Items of other kinds and empty runs add nothing and get an
    // empty range.
    if (item.nKind == kItemText) {
        textLength = TextLength(item.pText, item.nTextLength);
        if (textLength > 0) {
            m_text.append(item.pText, static_cast<size_t>(textLength));
        }
    } else if (item.nKind == kItemLineBreak) {
        m_text.push_back(L'\n');
    } else if (IsObjectKind(item.nKind) || IsGroupKind(item.nKind)) {
        m_text.push_back(kPlaceHolder);
    }
    // The block text holds the run's characters; the copy keeps only their
    // number.
    item.pText = nullptr;
    item.nTextLength = std::max(textLength, 0);
    if (item.nFontRefKind != kFontByHandle) {
        item.pFont = InternFont(item.pFont);
    }
    if (item.dScriptSize >= item.dFontSize) {
        item.bLowered = 0;
        item.bRaised = 0;
    }
    // A negative baseline position counts as 1000 in the array form, while the stream form keeps
    // it.
    if (item.nBaselinePosition > 1000 || (m_source.arrayForm && item.nBaselinePosition < 0)) {
        item.nBaselinePosition = 1000;
    }
    item.box = {FiniteOrZero(item.box.X0), FiniteOrZero(item.box.Y0), FiniteOrZero(item.box.X1),
                FiniteOrZero(item.box.Y1)};
    if (IsObjectKind(item.nKind) && item.bTurnsWithLine == 0 && m_writingMode != 0) {
        TurnBox(item.box, item.margins);
    }
    const bool ruby = item.nKind == kItemRuby;
    const bool nestedKind = item.nKind == kItemUpright || item.nKind == kItemEmbedded;
    // A list that doesn't belong to the item's kind, is null or has a negative count gets count 0,
    // and CopySubItems then turns its pointer into null.
    item.nRubyTextCount = ruby && item.pRubyText != nullptr ? std::max(item.nRubyTextCount, 0) : 0;
    item.nRubyBaseCount = ruby && item.pRubyBase != nullptr ? std::max(item.nRubyBaseCount, 0) : 0;
    item.nNestedCount = nestedKind && item.pNested != nullptr ? std::max(item.nNestedCount, 0) : 0;
    item.pRubyText = CopySubItems(item.pRubyText, item.nRubyTextCount, false);
    item.pRubyBase = CopySubItems(item.pRubyBase, item.nRubyBaseCount, false);
    item.pNested = CopySubItems(item.pNested, item.nNestedCount, item.nKind == kItemUpright);
    item.nNestedCharCount = CountSubChars(item.pRubyText, item.nRubyTextCount) +
                            CountSubChars(item.pRubyBase, item.nRubyBaseCount) +
                            CountSubChars(item.pNested, item.nNestedCount);
    // Progress is a character index into the nested runs, so it can be limited only after the
    // characters have been counted.
    item.nProgress = std::clamp(item.nProgress, 0, item.nNestedCharCount);
    m_items.push_back(item);
    // Ranges are half open, and their starts never decrease, which the binary search in ItemAt
    // relies on.
    m_ranges.emplace_back(start, static_cast<int>(m_text.size()));
    // This has to follow both appends, since ReplaceVerticalQuotes looks the item up by its index
    // and reads its range.
    if (m_writingMode != 0 && item.nKind == kItemText && textLength > 0 && m_engine) {
        ReplaceVerticalQuotes(static_cast<int>(m_items.size()) - 1);
    }
    return true;
}

// Makes sure the character at index is loaded, if there is one. The source may end earlier, so
// callers still compare the index with the text length. An item without text just leads to another
// turn.
void CComplexBlockProcessor::LoadThrough(size_t index)
{
    while (m_text.size() <= index && LoadNextItem()) {
    }
}

// Returns the index after the next line feed, or the text length when none follows, loading items
// as needed. For "ab\ncd" the end is 3 from index 0 and 5 from index 3. A feed inside a text run
// ends the paragraph just as a line break item does.
int CComplexBlockProcessor::FindParagraphEnd(int from)
{
    size_t search = static_cast<size_t>(from);
    for (;;) {
        const size_t feed = m_text.find(L'\n', search);
        if (feed != std::wstring::npos) {
            return static_cast<int>(feed) + 1;
        }
        // The text up to here holds no feed, so the next search looks only at what the new item
        // adds.
        search = m_text.size();
        if (!LoadNextItem()) {
            return static_cast<int>(m_text.size());
        }
    }
}

// Exchanges a quotation mark only where the item's font has no vertical glyph for it. One
// character replaces one, so ranges and indices stay valid. The font is selected at the first
// quotation mark, so items without any cost no selection.
void CComplexBlockProcessor::ReplaceVerticalQuotes(int item)
{
    const auto [from, to] = m_ranges[static_cast<size_t>(item)];
    bool selected = false;
    for (int i = from; i < to; ++i) {
        const int replacement = charclass::VerticalQuoteReplacement(m_text[static_cast<size_t>(i)]);
        if (replacement == 0) {
            continue;
        }
        if (!selected && !SelectItemFont(item)) {
            return;
        }
        selected = true;
        bool found = false;
        m_engine->GetVerticalGlyph(m_text[static_cast<size_t>(i)], &found);
        if (!found) {
            m_text[static_cast<size_t>(i)] = static_cast<wchar_t>(replacement);
        }
    }
    if (selected) {
        // Whoever selected a font before the item loaded selects it again.
        m_fontItem = -1;
    }
}

int CComplexBlockProcessor::LayoutItems(const ComplexLayoutItem* items, int count, bool measureOnly, bool allowOverflow)
{
    const bool fresh = true;
    return LayoutItemsEx(items, count, &fresh, measureOnly, allowOverflow);
}

// A null freshStart counts as true. False means the text goes on from earlier text, so its first
// line gets no first line indent. Null items or a count below 1 load nothing.
int CComplexBlockProcessor::LayoutItemsEx(const ComplexLayoutItem* items, int count, const bool* freshStart,
                                          bool measureOnly, bool allowOverflow)
{
    BeginLoading(items, nullptr, nullptr, items != nullptr && count > 0 ? static_cast<size_t>(count) : 0, true);
    m_measureOnly = measureOnly;
    m_allowOverflow = allowOverflow;
    return Run(freshStart == nullptr || *freshStart);
}

// The vector is kept by pointer and more may append to it during the run, so both must live until
// this returns.
int CComplexBlockProcessor::LayoutItemVector(std::vector<StreamLayoutItem>& items, const bool* freshStart,
                                             bool measureOnly, bool allowOverflow, IPendingItemSource* more)
{
    BeginLoading(nullptr, &items, more, items.size(), false);
    m_measureOnly = measureOnly;
    m_allowOverflow = allowOverflow;
    return Run(freshStart == nullptr || *freshStart);
}

// ---------------------------------------------------------------------------
// The layout run

void CComplexBlockProcessor::ResetRunState()
{
    m_index = 0;
    m_lineStart = 0;
    m_paraStart = 0;
    m_paraEnd = 0;
    m_pen = 0;
    m_lineBottom = 0;
    m_prevBaseline = 0;
    m_prevDescent = 0;
    m_prevFontDescent = 0;
    m_prevPitch = 0;
    m_pendingSpacing = 0;
    m_T = m_A = m_D = m_N = m_F = m_E = m_G = 0;
    m_paraStartFlag = false;
    m_indentPending = false;
    m_fontChanged = false;
    m_placedLines = 0;
    m_groupCount = 0;
    m_groupAtLineStart = -1;
    m_cachedItem = -1;
    m_fontItem = -1;
    m_anyFont = false;
    m_mark = nullptr;
    m_memo = nullptr;
    m_fontSize = 0;
    m_hasKerning = false;
    m_hasVerticalMetrics = false;
    m_fontAscent = 0;
    m_fontDescent = 0;
    m_fontLineHeight = 0;
    m_lineAscent = 0;
    m_lineDescent = 0;
    m_lineHeightOfFont = 0;
    m_spaceAdvance = 0;
    m_lastFont = FontChoice{};
    m_language = "zh";
    m_languageEnd = 0;
    m_languagePending = false;
    m_languageFrom = 0;
    m_breaksReady = false;
    m_lastBaseline = 0;
    m_lastDescent = 0;
    m_lastAscent = 0;
    m_lastNatural = 0;
    m_lastParaSpacing = 0;
    m_main.clear();
    m_ruby.clear();
    m_upright.clear();
    m_embedded.clear();
}

// Lays out paragraph after paragraph until the text ends or one of them returns something other
// than kComplexLayoutDone. Items are loaded along the way, so a run that stops early leaves the
// rest of the source unread.
int CComplexBlockProcessor::Run(bool freshStart)
{
    ResetRunState();
    if (!m_enumerator) {
        m_enumerator = std::make_unique<CComplexBlockLayoutEnumerator>();
    }
    m_enumerator->Clear();
    if (m_writingMode == 0) {
        m_work = m_outer;
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        m_enumerator->SetMatrix(identity);
    } else {
        // Vertical text is laid out as if horizontal, in an area with its sides swapped, and the
        // matrix turns the result. With an outer box of 200 by 300 the lines are 300 long, and the
        // point 10,20 lands at 180,10, so lines follow one another from right to left.
        m_work = {0, 0, m_outer.Y1, m_outer.X1};
        const double turn[6] = {0, 1, -1, 0, m_outer.X1, 0};
        m_enumerator->SetMatrix(turn);
    }
    if (!m_engine) {
        return m_text.empty() ? kComplexLayoutEmpty : kComplexLayoutNoFont;
    }
    // The mode must reach the engine before the first item loads, because loading vertical text
    // may ask it for glyphs.
    m_engine->SetVertical(m_writingMode);
    LoadThrough(0);
    if (m_text.empty()) {
        return kComplexLayoutEmpty;
    }
    for (;;) {
        m_paraStart = m_index;
        m_paraEnd = FindParagraphEnd(m_index);
        int result = BeginParagraph(freshStart);
        if (result != kComplexLayoutDone) {
            return result;
        }
        result = LayoutParagraph();
        m_index = m_paraEnd;
        if (result != kComplexLayoutDone) {
            return result;
        }
        LoadThrough(static_cast<size_t>(m_index));
        // A feed at the very end of the text closes its paragraph but starts no empty one after
        // it.
        if (m_index >= static_cast<int>(m_text.size())) {
            return result;
        }
    }
}

// Finds the item holding a character, or -1 past the end of the text. Layout mostly moves forward,
// so the last item found and those right after it are tried before the binary search.
int CComplexBlockProcessor::ItemAt(int index)
{
    if (index < 0) {
        return -1;
    }
    LoadThrough(static_cast<size_t>(index));
    const int count = static_cast<int>(m_ranges.size());
    auto holds = [&](int k) {
        return index >= m_ranges[static_cast<size_t>(k)].first && index < m_ranges[static_cast<size_t>(k)].second;
    };
    if (m_cachedItem >= 0 && m_cachedItem < count) {
        if (holds(m_cachedItem)) {
            return m_cachedItem;
        }
        for (int k = m_cachedItem + 1; k < count; ++k) {
            if (holds(k)) {
                m_cachedItem = k;
                return k;
            }
            // Empty ranges are stepped over. With ranges 0-3, 3-3 and 3-5 and the first one
            // cached, index 3 passes the empty one and finds the third. A range with text that
            // doesn't hold the index ends the walk.
            if (m_ranges[static_cast<size_t>(k)].first != m_ranges[static_cast<size_t>(k)].second) {
                break;
            }
        }
    }
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), index,
                               [](int value, const std::pair<int, int>& range) { return value < range.first; });
    while (it != m_ranges.begin()) {
        --it;
        const int k = static_cast<int>(it - m_ranges.begin());
        if (holds(k)) {
            m_cachedItem = k;
            return k;
        }
        if (it->first != it->second) {
            break;
        }
    }
    return -1;
}

int CComplexBlockProcessor::BeginParagraph(bool freshStart)
{
    m_T = m_A = m_D = m_N = 0;
    if (m_index > 0) {
        m_paraStartFlag = true;
        // Descents are negative here, so subtracting one moves down: a baseline at 100 with a
        // descent of -4 gives a bottom of 104.
        m_lineBottom = m_prevBaseline - m_prevDescent;
    } else {
        m_paraStartFlag = freshStart;
        m_lineBottom = 0;
    }
    if (m_lineBottom >= m_work.Y1) {
        return kComplexLayoutFull;
    }
    const int item = ItemAt(m_index);
    if (item < 0 || !SelectItemFont(item)) {
        return kComplexLayoutNoFont;
    }
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    // The first item sets the format of the whole paragraph. The values are copied before
    // LoadThrough below, which may grow m_items and leave the reference hanging.
    m_paraAlignment = it.nAlignment;
    m_paraLineSpacingMode = it.nLineSpacingMode;
    m_paraLineSpacing = FiniteOrZero(it.dLineSpacing);
    m_paraSpacing = FiniteOrZero(it.dParaSpacing);
    m_paraIndent = FiniteOrZero(it.dFirstLineIndent);
    // In this mode a positive paragraph spacing is raised to at least the line spacing less 1: 12
    // with a line spacing of 20 becomes 19. Zero and negative spacing stay as they are.
    if (m_paraLineSpacingMode == 0 && m_paraSpacing > 0 && m_paraSpacing < m_paraLineSpacing - 1) {
        m_paraSpacing = m_paraLineSpacing - 1;
    }
    // The language is guessed for a stretch of at least 20 characters, drawn out to the end of the
    // paragraph it reaches, or for all that is left if that is less. Later paragraphs that start
    // inside the stretch share its guess.
    if (m_index >= m_languageEnd) {
        const size_t from = static_cast<size_t>(m_index);
        LoadThrough(from + 20);
        size_t end = m_text.size();
        if (from + 20 < m_text.size()) {
            end = static_cast<size_t>(FindParagraphEnd(static_cast<int>(from) + 20));
        }
        m_languageFrom = static_cast<int>(from);
        m_languageEnd = static_cast<int>(end);
        m_languagePending = true;
    }
    return kComplexLayoutDone;
}

// The guess is made on first use, so a stretch whose language nobody asks for costs nothing. Under
// kHyphenDetect the hyphenator is switched at the same moment, so it follows the text.
const char* CComplexBlockProcessor::Language()
{
    if (m_languagePending) {
        m_languagePending = false;
        // The guessed text was loaded whole before the guess was put off,
        // and loaded text never changes.
        m_language = GuessLanguage(m_text.data() + m_languageFrom, m_languageEnd - m_languageFrom);
        if (m_language == nullptr) {
            m_language = "zh";
        }
        if (m_hyphenationLanguage == kHyphenDetect) {
            m_hyphenationReady = m_hyphenator.SelectLanguageByName(m_language);
        }
    }
    return m_language;
}

// Finds the break classes of the whole paragraph once, when first needed; LayoutParagraph clears
// the flag for the next one. Entries count from m_paraStart, not from the start of the text.
void CComplexBlockProcessor::EnsureBreaks()
{
    if (m_breaksReady) {
        return;
    }
    m_breaksReady = true;
    const char* language = Language();
    const size_t length = static_cast<size_t>(m_paraEnd - m_paraStart);
    m_breaks.assign(length, 0xFF);
    FindLineBreaks(m_text.data() + m_paraStart, length, language, reinterpret_cast<char*>(m_breaks.data()));
}

// Builds the paragraph line by line. Here kComplexLayoutFull from FillLine means that the line is
// full and another follows, while the same value returned to Run means that the area is full.
int CComplexBlockProcessor::LayoutParagraph()
{
    m_main.clear();
    m_ruby.clear();
    m_upright.clear();
    m_embedded.clear();
    m_breaksReady = false;
    const double height = m_work.Y1;
    for (;;) {
        // With overflow allowed, a line may start only above the bottom edge, so no more than the
        // last line can cross it.
        if (m_allowOverflow && m_lineBottom >= height) {
            return kComplexLayoutFull;
        }
        int result = BeginLine();
        if (result != kComplexLayoutDone) {
            return result;
        }
        result = FillLine();
        if ((result == kComplexLayoutDone || result == kComplexLayoutFull) && !m_main.empty()) {
            PlaceLine();
        }
        // Without overflow, a line that passes the bottom is not put out; the exception is the
        // first line placed while m_firstContent is set. The result depends on whether earlier
        // lines gave any characters: if not, the area is too small.
        if (!m_allowOverflow && m_lineBottom > height && !(m_placedLines == 1 && m_firstContent)) {
            return m_enumerator->GetCharCount() > 0 ? kComplexLayoutFull : kComplexLayoutTooBig;
        }
        if (result == kComplexLayoutDone || result == kComplexLayoutFull) {
            // A negative allowance sets no limit. With height 100 and allowance 5, a line ending
            // at 104 is put out and one ending at 105 is not.
            if (m_allowOverflow && m_overflowAllowance >= 0 && m_lineBottom >= height + m_overflowAllowance) {
                return kComplexLayoutFull;
            }
            EmitLine();
        }
        if (result != kComplexLayoutFull) {
            return result;
        }
    }
}

// Starts the line's measures from its first item, lays out a group that stands there and places
// the indent. It returns kComplexLayoutFull when the line clearly has no room below the previous
// one.
int CComplexBlockProcessor::BeginLine()
{
    m_main.clear();
    m_ruby.clear();
    m_upright.clear();
    m_embedded.clear();
    m_groupCount = 0;
    m_groupAtLineStart = -1;
    m_indentPending = false;
    m_lineStart = m_index;
    m_T = m_A = m_D = m_N = 0;
    const int item = ItemAt(m_index);
    if (item < 0 || !SelectItemFont(item)) {
        return kComplexLayoutNoFont;
    }
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    // Horizontal lines start with the measures of the selected font, vertical ones with the box of
    // their first glyph.
    if (!m_engine->IsVertical()) {
        m_A = m_lineAscent;
        m_D = m_lineDescent;
        m_N = m_lineHeightOfFont;
        m_T = m_N + m_D;
    } else if ((it.nKind == kItemText || it.nKind == kItemLineBreak) && m_anyFont) {
        WidenByGlyphBox(m_text[static_cast<size_t>(m_index)]);
    }
    if (it.nKind != kItemRuby) {
        m_F = m_lineHeightOfFont;
        m_E = m_lineDescent;
        m_G = m_F + m_E;
    }
    if (IsGroupKind(it.nKind)) {
        const double room = m_work.X1 - it.margins[kMarginLeft] - it.margins[kMarginRight];
        const int result = LayOutGroup(item, room);
        if (result != kLineLayoutDone) {
            return result;
        }
        // Tells FillLine that the group at this index is already laid out, so it isn't done twice.
        // The layout is needed here because the height check below must take the group into
        // account.
        m_groupAtLineStart = m_index;
    }
    if (IsObjectKind(it.nKind) || IsGroupKind(it.nKind)) {
        WidenByItem(item, true);
    }
    // Spares filling a line that can't fit: with the last bottom at 90, a height of 15 and an area
    // of 100 it would end at 105. The first line is never refused here.
    if (m_placedLines > 0 && !m_allowOverflow && m_prevBaseline - m_prevDescent + m_N > m_work.Y1) {
        return kComplexLayoutFull;
    }
    m_pen = 0;
    if (m_paraStartFlag && std::fabs(m_paraIndent) > 0) {
        // Cleared so that the paragraph's following lines get no indent. A negative indent counts
        // as well.
        m_paraStartFlag = false;
        return PlaceIndentStart();
    }
    return kComplexLayoutDone;
}

// ---------------------------------------------------------------------------
// Filling a line

int CComplexBlockProcessor::FillLine()
{
    const double width = m_work.X1;
    while (m_index < m_paraEnd) {
        const int c = m_text[static_cast<size_t>(m_index)];
        // Most characters belong to the item and font of the one before.
        int item = m_cachedItem;
        if (item < 0 || m_index < m_ranges[static_cast<size_t>(item)].first ||
            m_index >= m_ranges[static_cast<size_t>(item)].second) {
            item = ItemAt(m_index);
        }
        if (item < 0) {
            return kComplexLayoutNoFont;
        }
        if (item == m_fontItem) {
            m_fontChanged = false;
        } else if (!SelectItemFont(item)) {
            return kComplexLayoutNoFont;
        }
        ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
        const bool group = IsGroupKind(it.nKind);
        const bool object = IsObjectKind(it.nKind);

        if (group) {
            if (m_groupAtLineStart != m_index) {
                const double room = width - m_pen - it.margins[kMarginLeft] - it.margins[kMarginRight];
                const int laid = LayOutGroup(item, room);
                if (laid != kLineLayoutDone) {
                    return laid;
                }
            }
            m_groupAtLineStart = -1;
            Measured m;
            m.glyph.nKind = it.nKind;
            m.glyph.nItemIndex = item;
            m.pen0 = m_pen;
            const double advance = m_groupRect[2] - m_groupRect[0] + it.margins[kMarginLeft] + it.margins[kMarginRight];
            m.pen1 = m.pen0 + advance;
            // A group too wide beside the indent gives the indent up: at pen 20 with an advance of
            // 90 and a width of 100 it is placed from 0 to 90.
            if (m_indentPending && m.pen1 > width) {
                m.pen0 = 0;
                m.pen1 = advance;
            }
            if (m.pen1 > width) {
                bool fits = false;
                const int result = Break(m, fits);
                if (!fits) {
                    return result;
                }
            }
            const int placed = PlaceGroupRecord(item, m.pen0, m.pen1);
            if (placed != 0) {
                return placed;
            }
        } else if ((c == 0x0A || c == 0x0D) && !object) {
            // Line feeds and carriage returns get a glyph without moving the pen, so they can't
            // overflow the line.
            m_main.push_back(UnseenGlyph(c, it.nKind, item, m_pen));
            ++m_index;
        } else {
            Measured m = object ? MeasureObject(item, m_pen) : MeasureChar(item, c, m_pen);
            if (m.pen1 > width) {
                // Nothing but the indent stands on the line yet, so there is no earlier place to
                // break at.
                if (m_indentPending && !m_emergencyBreak) {
                    return kComplexLayoutTooBig;
                }
                bool fits = false;
                const int result = Break(m, fits);
                if (!fits) {
                    return result;
                }
            }
            // The pens are written only now because Break may have moved the character. An object
            // keeps the advance that MeasureObject gave it.
            m.glyph.dPen = m.pen0;
            if (!object) {
                m.glyph.dAdvance = m.pen1 - m.pen0;
            }
            m_main.push_back(m.glyph);
            m_pen = m.pen1;
            m_indentPending = false;
            ++m_index;
        }

        if (group) {
            continue;
        }
        // Every vertical glyph can widen the line by its own box, whereas horizontal text needs a
        // new look only when the font changes.
        if (m_engine->IsVertical() && !object) {
            if (m_anyFont) {
                WidenByGlyphBox(c);
            }
        } else if (m_fontChanged) {
            WidenByFont();
        }
        // The first entry was already counted by BeginLine, so only later objects widen the line
        // here.
        if (object && m_main.size() > 1) {
            WidenByItem(item, false);
        }
    }
    // Only a line that reaches the end of its paragraph comes here; the others have left through
    // the returns above.
    AlignLine(m_paraAlignment, true);
    return kComplexLayoutDone;
}

// Records a group that has been laid out and moves the pen behind it. It returns 0 when the line
// can go on, and otherwise the result that ends the line.
int CComplexBlockProcessor::PlaceGroupRecord(int item, double pen0, double pen1)
{
    ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    AppendGroup(item, pen0);
    m_pen = pen1;
    m_indentPending = false;
    if (m_main.size() > 1) {
        WidenByItem(item, false);
    }
    if (it.nKind == kItemEmbedded) {
        const int placed = static_cast<int>(m_blockLayout.OutputList().size());
        // Of 50 nested characters with 10 done, placing 25 moves the progress to 35 and ends the
        // line with m_index unchanged. Placing the last 15 then reaches 50, and the index moves
        // on. A block that placed nothing is passed as well, so it can't be tried again without
        // end.
        if (placed > 0 && it.nProgress + placed < it.nNestedCharCount) {
            // The block goes on at the same text index on the next line.
            it.nProgress += placed;
            return EndContinuingLine();
        }
    }
    ++m_index;
    return 0;
}
