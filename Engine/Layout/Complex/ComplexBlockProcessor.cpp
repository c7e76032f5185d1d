#include "Engine/Layout/Complex/ComplexBlockProcessor.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>

#include <linebreak.h>

#include "Engine/Layout/Complex/ComplexLineEmitter.h"
#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Layout/Text/CharClass.h"
#include "Engine/Layout/Text/GuessLanguage.h"

namespace {

constexpr wchar_t kPlaceHolder = 64;
constexpr double kTiny = 0.0001;

__MP_BOX SizeBox(double width, double height) { return {0, 0, std::fabs(width), std::fabs(height)}; }

int TextLength(const wchar_t* text, int length)
{
    if (text == nullptr) {
        return 0;
    }
    return length >= 0 ? length : static_cast<int>(std::wcslen(text));
}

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

CComplexBlockProcessor::~CComplexBlockProcessor() { ReleaseFontEngine(); }

void CComplexBlockProcessor::SetLayoutRect(const __MP_BOX* rect)
{
    if (rect == nullptr) {
        return;
    }
    m_outer = SizeBox(rect->X1 - rect->X0, rect->Y1 - rect->Y0);
    m_work = m_outer;
}

void CComplexBlockProcessor::SetLayoutArea(const __MP_BOX& rect)
{
    const double along = std::fabs(rect.X1 - rect.X0);
    const double across = std::fabs(rect.Y1 - rect.Y0);
    m_outer = m_writingMode == 0 ? SizeBox(along, across) : SizeBox(across, along);
}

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
    for (int i = 0; i < 4; ++i) {
        m_options[i] = (options & (1u << i)) != 0;
    }
    m_runLayout.SetOptions(m_options[0], m_options[2]);
    m_blockLayout.SetOptions(m_options[0], m_options[2]);
}

void CComplexBlockProcessor::SetWidestLineMode(bool on)
{
    m_widestLineMode = on;
    if (on) {
        m_smallestStart = 1e7;
        m_widestLine = 0;
        m_widestRun = 0;
    }
}

void CComplexBlockProcessor::PrepareLineBreaking()
{
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
}

void CComplexBlockProcessor::AttachFontEngine(IMPFontEngine* engine)
{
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
    m_runLayout.AttachFontEngine(m_engine.get());
    m_blockLayout.AttachFontEngine(m_engine.get());
}

bool CComplexBlockProcessor::CreateFontEngine(int unit, int dpi)
{
    ReleaseFontEngine();
    m_engine.reset();
    auto own = std::make_unique<CMPFontEngine>(unit, dpi);
    if (own->InitEngine() != 0) {
        return false;
    }
    m_callersEngine = false;
    m_engine = std::make_unique<CMPFontEngineDecorator>(own.release());
    m_engine->SetVertical(m_writingMode);
    m_runLayout.AttachFontEngine(m_engine.get());
    m_blockLayout.AttachFontEngine(m_engine.get());
    return true;
}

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

const ComplexSubItem* CComplexBlockProcessor::CopySubItems(const ComplexSubItem* subs, int count, bool upright)
{
    if (subs == nullptr || count <= 0) {
        return nullptr;
    }
    std::vector<ComplexSubItem>& list = m_subLists.emplace_back(subs, subs + count);
    for (ComplexSubItem& copy : list) {
        const int length = copy.nKind == kItemObject ? 0 : SubItemTextLength(copy);
        if (length > 0) {
            copy.pText = m_subTexts.emplace_back(copy.pText, static_cast<size_t>(length)).c_str();
            copy.nTextLength = length;
        } else {
            copy.pText = nullptr;
            copy.nTextLength = 0;
        }
        if (copy.nFontRefKind != kFontByHandle) {
            copy.pFont = InternFont(copy.pFont);
        }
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

bool CComplexBlockProcessor::LoadNextItem()
{
    if (!m_source.arrayForm) {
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
    item.nRubyTextCount = ruby && item.pRubyText != nullptr ? std::max(item.nRubyTextCount, 0) : 0;
    item.nRubyBaseCount = ruby && item.pRubyBase != nullptr ? std::max(item.nRubyBaseCount, 0) : 0;
    item.nNestedCount = nestedKind && item.pNested != nullptr ? std::max(item.nNestedCount, 0) : 0;
    item.pRubyText = CopySubItems(item.pRubyText, item.nRubyTextCount, false);
    item.pRubyBase = CopySubItems(item.pRubyBase, item.nRubyBaseCount, false);
    item.pNested = CopySubItems(item.pNested, item.nNestedCount, item.nKind == kItemUpright);
    item.nNestedCharCount = CountSubChars(item.pRubyText, item.nRubyTextCount) +
                            CountSubChars(item.pRubyBase, item.nRubyBaseCount) +
                            CountSubChars(item.pNested, item.nNestedCount);
    item.nProgress = std::clamp(item.nProgress, 0, item.nNestedCharCount);
    m_items.push_back(item);
    m_ranges.emplace_back(start, static_cast<int>(m_text.size()));
    if (m_writingMode != 0 && item.nKind == kItemText && textLength > 0 && m_engine) {
        ReplaceVerticalQuotes(static_cast<int>(m_items.size()) - 1);
    }
    return true;
}

void CComplexBlockProcessor::LoadThrough(size_t index)
{
    while (m_text.size() <= index && LoadNextItem()) {
    }
}

int CComplexBlockProcessor::FindParagraphEnd(int from)
{
    size_t search = static_cast<size_t>(from);
    for (;;) {
        const size_t feed = m_text.find(L'\n', search);
        if (feed != std::wstring::npos) {
            return static_cast<int>(feed) + 1;
        }
        search = m_text.size();
        if (!LoadNextItem()) {
            return static_cast<int>(m_text.size());
        }
    }
}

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

int CComplexBlockProcessor::LayoutItemsEx(const ComplexLayoutItem* items, int count, const bool* freshStart,
                                          bool measureOnly, bool allowOverflow)
{
    BeginLoading(items, nullptr, nullptr, items != nullptr && count > 0 ? static_cast<size_t>(count) : 0, true);
    m_measureOnly = measureOnly;
    m_allowOverflow = allowOverflow;
    return Run(freshStart == nullptr || *freshStart);
}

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
        m_work = {0, 0, m_outer.Y1, m_outer.X1};
        const double turn[6] = {0, 1, -1, 0, m_outer.X1, 0};
        m_enumerator->SetMatrix(turn);
    }
    if (!m_engine) {
        return m_text.empty() ? kComplexLayoutEmpty : kComplexLayoutNoFont;
    }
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
        if (m_index >= static_cast<int>(m_text.size())) {
            return result;
        }
    }
}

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

bool CComplexBlockProcessor::SelectChoice(const FontChoice& choice)
{
    return SelectFontByRef(m_engine.get(), choice.refKind, choice.font, choice.handle, choice.size, choice.weight,
                           choice.style) != 0;
}

void CComplexBlockProcessor::TakeFont(int item, const FontChoice& choice)
{
    m_anyFont = true;
    m_lastFont = choice;
    m_fontItem = item;
    m_fontSize = choice.size;
    m_hasKerning = m_engine->HasKerning() != 0;
    m_hasVerticalMetrics = m_engine->HasVerticalMetrics() != 0;
    m_fontAscent = m_engine->GetFontAscent();
    m_fontDescent = m_engine->GetFontDescent();
    m_fontLineHeight = m_engine->GetLineHeight();
    m_lineAscent = m_engine->GetAscent();
    m_lineDescent = m_engine->GetDescent();
    m_lineHeightOfFont = m_fontLineHeight;
    MakeFontMark();
    m_spaceAdvance = CharAdvance(' ');
    m_fontChanged = true;
}

bool CComplexBlockProcessor::SelectFallbackFont(int item)
{
    // Objects, groups and line breaks set no character in their own font,
    // and callers give them none: they take the font of the text before
    // them; a block that opens with them takes its first group run's font,
    // or else the font of the first text after them.
    std::vector<FontChoice> candidates;
    if (m_anyFont) {
        candidates.push_back(m_lastFont);
    } else {
        const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
        const ComplexSubItem* first = it.nKind == kItemRuby ? it.pRubyBase : it.pNested;
        const int firstCount = it.nKind == kItemRuby ? it.nRubyBaseCount : it.nNestedCount;
        if (IsGroupKind(it.nKind) && first != nullptr && firstCount > 0) {
            candidates.push_back({first->nFontRefKind, first->pFont, first->nFontHandle, first->dFontSize,
                                  first->nWeight, first->nStyle});
        }
        for (size_t k = static_cast<size_t>(item) + 1;; ++k) {
            while (k >= m_items.size() && LoadNextItem()) {
            }
            if (k >= m_items.size()) {
                break;
            }
            const ComplexLayoutItem& next = m_items[k];
            if (next.nKind == kItemText && next.nTextLength > 0) {
                candidates.push_back(
                    {next.nFontRefKind, next.pFont, next.nFontHandle, next.dFontSize, next.nWeight, next.nStyle});
                break;
            }
        }
    }
    for (const FontChoice& choice : candidates) {
        if (SelectChoice(choice)) {
            TakeFont(item, choice);
            return true;
        }
    }
    // No font anywhere: the item takes no room for one.
    m_fontItem = item;
    m_fontSize = 0;
    m_hasKerning = false;
    m_hasVerticalMetrics = false;
    m_fontAscent = m_fontDescent = m_fontLineHeight = 0;
    m_lineAscent = m_lineDescent = m_lineHeightOfFont = 0;
    m_spaceAdvance = 0;
    m_mark = nullptr;
    m_fontChanged = false;
    return true;
}

bool CComplexBlockProcessor::SelectItemFont(int item)
{
    if (item == m_fontItem) {
        m_fontChanged = false;
        return true;
    }
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const auto [from, to] = m_ranges[static_cast<size_t>(item)];
    m_engine->SetScriptHint(it.nKind == kItemText ? charclass::ScriptHintOf(m_text.data() + from, to - from) : 2);
    const FontChoice own{it.nFontRefKind, it.pFont, it.nFontHandle, it.dFontSize, it.nWeight, it.nStyle};
    if (SelectChoice(own)) {
        TakeFont(item, own);
        return true;
    }
    if (it.nKind == kItemText) {
        return false;
    }
    return SelectFallbackFont(item);
}

void CComplexBlockProcessor::MakeFontMark()
{
    m_mark = nullptr;
    const int key = m_engine->GetFontKey();
    if (key == 0) {
        return;
    }
    auto found = m_fontMarks.find(key);
    if (found != m_fontMarks.end()) {
        m_mark = &found->second;
        return;
    }
    const int c = m_index < static_cast<int>(m_text.size()) ? m_text[static_cast<size_t>(m_index)] : L' ';
    const double advance = m_engine->GetCharAdvance(c);
    GlyphMetrics metrics;
    m_engine->GetCharMetrics(c, &metrics);
    const double q = advance != 0 ? metrics.horiAdvance / advance : 0;
    const bool differs = q < 0.9 || q > 1.1;
    MarkEntry entry;
    if (charclass::IsIdeograph(c)) {
        entry.mark = differs ? FontMark::Ratio : FontMark::Plain;
        entry.ratio = m_fontSize > 0 ? metrics.horiAdvance / m_fontSize : 0;
    } else {
        entry.mark = differs ? FontMark::UndecidedDiffering : FontMark::UndecidedPlain;
    }
    m_mark = &m_fontMarks.emplace(key, entry).first->second;
}

double CComplexBlockProcessor::CharAdvance(int c)
{
    if (m_mark == nullptr || m_mark->mark == FontMark::Plain) {
        return m_engine->GetCharAdvance(c);
    }
    const bool ideograph = charclass::IsIdeograph(c);
    switch (m_mark->mark) {
    case FontMark::Ratio:
        return ideograph ? m_mark->ratio * m_fontSize : m_engine->GetCharAdvance(c);
    case FontMark::UndecidedPlain: {
        const double advance = m_engine->GetCharAdvance(c);
        if (!ideograph) {
            return advance;
        }
        GlyphMetrics metrics;
        m_engine->GetCharMetrics(c, &metrics);
        const double q = advance != 0 ? metrics.horiAdvance / advance : 0;
        if (q < 0.9 || q > 1.1) {
            m_mark->mark = FontMark::Ratio;
            m_mark->ratio = m_fontSize > 0 ? metrics.horiAdvance / m_fontSize : 0;
            return metrics.horiAdvance;
        }
        m_mark->mark = FontMark::Plain;
        return advance;
    }
    case FontMark::UndecidedDiffering: {
        GlyphMetrics metrics;
        m_engine->GetCharMetrics(c, &metrics);
        if (ideograph) {
            m_mark->mark = FontMark::Ratio;
            m_mark->ratio = m_fontSize > 0 ? metrics.horiAdvance / m_fontSize : 0;
        }
        return metrics.horiAdvance;
    }
    default:
        return m_engine->GetCharAdvance(c);
    }
}

int CComplexBlockProcessor::BeginParagraph(bool freshStart)
{
    m_T = m_A = m_D = m_N = 0;
    if (m_index > 0) {
        m_paraStartFlag = true;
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
    m_paraAlignment = it.nAlignment;
    m_paraLineSpacingMode = it.nLineSpacingMode;
    m_paraLineSpacing = FiniteOrZero(it.dLineSpacing);
    m_paraSpacing = FiniteOrZero(it.dParaSpacing);
    m_paraIndent = FiniteOrZero(it.dFirstLineIndent);
    if (m_paraLineSpacingMode == 0 && m_paraSpacing > 0 && m_paraSpacing < m_paraLineSpacing - 1) {
        m_paraSpacing = m_paraLineSpacing - 1;
    }
    if (m_index >= m_languageEnd) {
        const size_t from = static_cast<size_t>(m_index);
        LoadThrough(from + 20);
        size_t end = m_text.size();
        if (from + 20 < m_text.size()) {
            end = static_cast<size_t>(FindParagraphEnd(static_cast<int>(from) + 20));
        }
        m_language = GuessLanguage(m_text.data() + from, static_cast<int>(end - from));
        if (m_language == nullptr) {
            m_language = "zh";
        }
        m_languageEnd = static_cast<int>(end);
        if (m_hyphenationLanguage == kHyphenDetect) {
            m_hyphenationReady = m_hyphenator.SelectLanguageByName(m_language);
        }
    }
    return kComplexLayoutDone;
}

int CComplexBlockProcessor::LayoutParagraph()
{
    m_main.clear();
    m_ruby.clear();
    m_upright.clear();
    m_embedded.clear();
    const int length = m_paraEnd - m_paraStart;
    m_paragraph.assign(m_text, static_cast<size_t>(m_paraStart), static_cast<size_t>(length));
    m_breaks.assign(static_cast<size_t>(length), 0xFF);
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(m_paragraph.data()), static_cast<size_t>(length), m_language,
                         reinterpret_cast<char*>(m_breaks.data()));
    const double height = m_work.Y1;
    for (;;) {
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
        if (!m_allowOverflow && m_lineBottom > height && !(m_placedLines == 1 && m_firstContent)) {
            return m_enumerator->GetCharCount() > 0 ? kComplexLayoutFull : kComplexLayoutTooBig;
        }
        if (result == kComplexLayoutDone || result == kComplexLayoutFull) {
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

void CComplexBlockProcessor::WidenByGlyphBox(int c)
{
    __MP_BOX box{0, -0.3, 1.0, 0.95};
    double top = 0;
    double bottom = 0;
    if (m_engine->GetCharBox(&box, c) == 1) {
        top = box.Y1 * m_fontSize;
        bottom = box.Y0 * m_fontSize;
    } else {
        top = m_engine->GetCharTop(c);
        bottom = m_engine->GetCharBottom(c);
    }
    m_A = std::max(m_A, top);
    m_D = std::min(m_D, bottom);
    m_N = std::max(m_N, top - bottom);
    m_T = std::max(m_T, top);
}

void CComplexBlockProcessor::WidenByFont()
{
    const double ascent = m_lineAscent;
    const double descent = m_lineDescent;
    const double lineHeight = m_lineHeightOfFont;
    m_A = std::max(m_A, ascent);
    m_D = std::min(m_D, descent);
    m_N = std::max(m_N, lineHeight);
    m_T = std::max(m_T, lineHeight + descent);
}

int CComplexBlockProcessor::LayOutGroup(int item, double room)
{
    ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    int result = kLineLayoutDone;
    if (it.nKind == kItemRuby) {
        result = m_runLayout.LayoutRuby(&it, m_groupRect, m_measureOnly);
    } else if (it.nKind == kItemUpright) {
        // The group is set horizontally whatever the writing mode.
        m_engine->SetVertical(0);
        m_runLayout.SetWritingMode(0);
        double width = 0;
        double height = 0;
        result = m_runLayout.LayoutRun(it.pNested, it.nNestedCount, &width, &height);
        m_runLayout.SetWritingMode(m_writingMode);
        m_engine->SetVertical(m_writingMode);
        // It stands across the line: its run width spans across the line
        // and its line height along it.
        m_groupRect[0] = 0;
        m_groupRect[1] = 0;
        m_groupRect[2] = height;
        m_groupRect[3] = width;
    } else if (it.nKind == kItemEmbedded) {
        result =
            m_blockLayout.LayoutBlock(&it, it.nProgress, m_groupRect, m_paraAlignment, m_language, room, m_measureOnly);
    }
    // The line layouts select fonts of their own.
    m_fontItem = -1;
    return result;
}

void CComplexBlockProcessor::WidenByItem(int item, bool atLineStart)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const double mt = it.margins[kMarginTop];
    const double mb = it.margins[kMarginBottom];
    if (IsObjectKind(it.nKind)) {
        const double height = std::fabs(it.box.Y1 - it.box.Y0);
        m_N = std::max(m_N, height + mt + mb);
        if (it.nBaselineMode == 0) {
            const double above = height * it.nBaselinePosition / 1000.0;
            m_A = std::max(m_A, mt + above);
            m_D = std::min(m_D, -(height - above + mb));
            m_T = std::max(m_T, mt + above);
        }
        return;
    }
    const double groupHeight = m_groupRect[3] - m_groupRect[1];
    if (it.nKind == kItemRuby) {
        const double baseline = m_runLayout.BaseBaseline();
        m_N = std::max(m_N, groupHeight + mt + mb);
        m_A = std::max(m_A, baseline + mt);
        m_T = std::max(m_T, baseline + mt);
        m_D = std::min(m_D, -(groupHeight - baseline + mb));
        if (atLineStart) {
            m_F = m_runLayout.BaseFontHeight();
            m_E = m_runLayout.BaseFontDescent();
            m_G = m_F + m_E;
        }
    } else if (it.nKind == kItemUpright) {
        m_N = std::max(m_N, it.bHeightNeutral != 0 ? mt + mb : groupHeight + mt + mb);
    } else if (it.nKind == kItemEmbedded) {
        m_N = std::max(m_N, groupHeight + mt + mb);
    }
}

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
        m_groupAtLineStart = m_index;
    }
    if (IsObjectKind(it.nKind) || IsGroupKind(it.nKind)) {
        WidenByItem(item, true);
    }
    if (m_placedLines > 0 && !m_allowOverflow && m_prevBaseline - m_prevDescent + m_N > m_work.Y1) {
        return kComplexLayoutFull;
    }
    m_pen = 0;
    if (m_paraStartFlag && std::fabs(m_paraIndent) > 0) {
        m_paraStartFlag = false;
        return PlaceIndentStart();
    }
    return kComplexLayoutDone;
}

LayoutGlyph CComplexBlockProcessor::UnseenGlyph(int c, int kind, int item, double pen) const
{
    LayoutGlyph g;
    g.nChar = c;
    g.nKind = kind;
    g.nItemIndex = item;
    g.bVisible = 0;
    g.bExpandable = 0;
    g.dPen = pen;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscent;
    g.dFontDescent = m_fontDescent;
    g.dFontSize = m_fontSize;
    return g;
}

int CComplexBlockProcessor::PlaceIndentStart()
{
    const double width = m_work.X1;
    double indent = std::min(width - m_fontSize, m_paraIndent * m_fontSize);
    if (m_paraIndent > 0 && indent < 0) {
        indent = 0;
    }
    if (m_trimLineStart) {
        while (m_index < m_paraEnd && charclass::IsWhite(m_text[static_cast<size_t>(m_index)])) {
            const int item = ItemAt(m_index);
            if (item < 0 || !SelectItemFont(item)) {
                return kComplexLayoutNoFont;
            }
            m_main.push_back(
                UnseenGlyph(m_text[static_cast<size_t>(m_index)], m_items[static_cast<size_t>(item)].nKind, item, 0));
            ++m_index;
        }
    }
    m_pen = indent;
    m_indentPending = true;
    return kComplexLayoutDone;
}

// ---------------------------------------------------------------------------
// Measuring

CComplexBlockProcessor::Measured CComplexBlockProcessor::MeasureChar(int item, int c, double pen)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const bool vertical = m_writingMode != 0;
    const bool first = IsLineFirst();
    const int p = m_index > 0 ? m_text[static_cast<size_t>(m_index) - 1] : 0;
    LayoutGlyph* prev = m_main.empty() ? nullptr : &m_main.back();

    if (vertical && ((m_punctuationMode == 2 && c == charclass::kFullWidthColon) || charclass::IsSidewaysMark(c))) {
        bool found = false;
        m_engine->GetVerticalGlyph(c, &found);
        if (!found) {
            m_engine->SetUprightOverride(c, 0);
        }
    }

    Measured m;
    LayoutGlyph& g = m.glyph;
    double pen0 = pen;
    if (!first && prev != nullptr && m_hasKerning && !m_hasVerticalMetrics && !m_fontChanged) {
        double kx = 0;
        double ky = 0;
        if (m_engine->GetKerning(p, c, &kx, &ky) != 0) {
            pen0 += kx;
            g.dCross = ky;
        }
    }
    if (m_options[0] && !first && prev != nullptr) {
        double gap = 0;
        const charclass::CjkLatinGap side = charclass::GapBetween(p, c);
        if (side == charclass::CjkLatinGap::kBeforeIdeograph) {
            gap = 0.25 * m_fontSize;
        } else if (side == charclass::CjkLatinGap::kAfterIdeograph) {
            gap = 0.25 * prev->dFontSize;
        }
        prev->dAdvance += gap;
        pen0 += gap;
    }
    if (!first && std::fabs(it.dLetterSpacing) >= kTiny) {
        pen0 += FiniteOrZero(it.dLetterSpacing);
    }
    if (!first && std::fabs(it.dWordSpacing) >= kTiny && !charclass::IsWhite(c) && charclass::IsWhite(p)) {
        pen0 += FiniteOrZero(it.dWordSpacing);
    }

    const double natural = CharAdvance(c);
    const bool scaled = it.bRaised != 0 || it.bLowered != 0;
    const double scale = m_fontSize > 0 ? it.dScriptSize / m_fontSize : 0;
    double advance = natural;
    if (c == 0x09 && it.dTabWidth >= 0) {
        advance = it.dTabWidth * m_fontSize;
    } else if (scaled) {
        advance = natural * scale;
    }

    const int classFlag = m_engine->IsWideChar(c) ? 1 : 0;
    const bool needsInk = m_options[2] && m_environment.IsSqueezable(static_cast<wchar_t>(c));
    if (!vertical) {
        // Glyph metrics matter only where a glyph may be squeezed: for its
        // ink and for moving a squeezed glyph back.
        if (needsInk) {
            m_engine->GetCharMetrics(c, &g.metrics);
        }
    } else if (classFlag == 1) {
        bool found = false;
        const int glyph = m_engine->GetVerticalGlyph(c, &found);
        if (found) {
            g.nVerticalGlyph = glyph;
        }
        m_engine->GetGlyphMetrics(glyph, &g.metrics);
    }
    const bool squeezable = m_options[2] && m_environment.IsSqueezable(static_cast<wchar_t>(c)) &&
                            !(vertical && charclass::IsBangOrQuestion(c));
    const double ink = !needsInk ? 0 : (vertical ? InkExtentOf(m_engine.get(), c, true) : g.metrics.width);

    double target = 0;
    double full = 0;
    if (m_options[2] && prev != nullptr && m_environment.IsSqueezable(static_cast<wchar_t>(p)) &&
        m_environment.IsSqueezable(static_cast<wchar_t>(c))) {
        if (charclass::IsOpeningMark(p) && charclass::IsOpeningMark(c)) {
            full = advance;
            advance = std::max(advance / 2, ink);
            target = -1.0;
        } else if (!charclass::IsOpeningMark(p) && !(vertical && charclass::IsBangOrQuestion(p))) {
            double squeezedTo = -1;
            if (prev->dSqueezeTarget > kTiny) {
                squeezedTo = prev->dSqueezeTarget;
            } else if (std::fabs(prev->dSqueezeTarget) < kTiny) {
                prev->dFullAdvance = prev->dAdvance;
                squeezedTo = std::max(prev->dAdvance / 2, prev->dInk);
            }
            if (squeezedTo >= 0) {
                const double loss = prev->dAdvance - squeezedTo;
                prev->dAdvance = squeezedTo;
                prev->dSqueezeTarget = -1.0;
                pen0 -= loss;
            }
        }
    }
    if (m_options[2] && m_options[3] && first && charclass::IsOpeningMark(c) && target >= 0) {
        full = advance;
        advance = std::max(advance / 2, ink);
        target = -1.0;
    }
    if (squeezable && target >= 0) {
        target = std::max(advance / 2, ink);
        full = advance;
    }

    g.nChar = c;
    g.nClass = classFlag;
    g.bVisible = charclass::IsWhite(c) ? 0 : 1;
    g.bExpandable = g.bVisible;
    g.nKind = it.nKind;
    g.nItemIndex = item;
    g.dAdvance = advance;
    g.dNaturalAdvance = natural;
    g.dSqueezeTarget = target;
    g.dFullAdvance = full;
    g.dInk = ink;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscent;
    g.dFontDescent = m_fontDescent;
    g.dFontSize = m_fontSize;
    g.dScale = scale;
    g.bRaised = it.bRaised;
    g.bLowered = it.bLowered;
    if (vertical) {
        g.nRotated = m_engine->IsUprightChar(c) ? 0 : 1;
    }
    m.pen0 = pen0;
    m.pen1 = pen0 + advance;
    return m;
}

CComplexBlockProcessor::Measured CComplexBlockProcessor::MeasureObject(int item, double pen)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    Measured m;
    LayoutGlyph& g = m.glyph;
    const double width = std::fabs(it.box.X1 - it.box.X0);
    const double height = std::fabs(it.box.Y1 - it.box.Y0);
    const double ml = FiniteOrZero(it.margins[kMarginLeft]);
    const double mr = FiniteOrZero(it.margins[kMarginRight]);
    const double space = m_spaceAdvance;
    g.nKind = it.nKind;
    g.nItemIndex = item;
    g.nChar = 0;
    g.box = {pen + ml + space / 2, 0, pen + ml + space / 2 + width, height};
    g.dTopMargin = FiniteOrZero(it.margins[kMarginTop]);
    g.dBottomMargin = FiniteOrZero(it.margins[kMarginBottom]);
    g.nBaselineMode = it.nBaselineMode;
    g.dBaselineOffset = height * it.nBaselinePosition / 1000.0;
    g.bTurnsWithLine = it.bTurnsWithLine;
    g.dScale = 0.583;
    g.dAdvance = width + ml + mr + space;
    g.dNaturalAdvance = g.dAdvance;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscent;
    g.dFontDescent = m_fontDescent;
    g.dFontSize = m_fontSize;
    m.pen0 = pen;
    m.pen1 = pen + g.dAdvance;

    // An object opening an indented paragraph ends at the line end,
    // shrunk to the room it has there.
    const double lineWidth = m_work.X1;
    if (m_indentPending && m.pen1 > lineWidth) {
        const double room = lineWidth - pen - ml - mr - space;
        const double kept = room > 0 && width > 0 ? room / width : 0;
        g.box.X1 = room > 0 ? lineWidth - mr - space / 2 : g.box.X0;
        g.box.Y1 = height * kept;
        g.dBaselineOffset = g.box.Y1 * it.nBaselinePosition / 1000.0;
        g.dAdvance = lineWidth - pen;
        m.pen1 = lineWidth;
    }
    return m;
}

void CComplexBlockProcessor::AppendGroup(int item, double pen0)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const double ml = FiniteOrZero(it.margins[kMarginLeft]);
    const double mr = FiniteOrZero(it.margins[kMarginRight]);
    const double width = m_groupRect[2] - m_groupRect[0];
    const double height = m_groupRect[3] - m_groupRect[1];
    LayoutGlyph g;
    g.nKind = it.nKind;
    g.nItemIndex = item;
    g.nChar = 0;
    g.dPen = pen0;
    g.box = {pen0 + ml, 0, pen0 + ml + width, height};
    g.dTopMargin = FiniteOrZero(it.margins[kMarginTop]);
    g.dBottomMargin = FiniteOrZero(it.margins[kMarginBottom]);
    g.dAdvance = width + ml + mr;
    g.dNaturalAdvance = g.dAdvance;
    g.bHeightNeutral = it.bHeightNeutral;
    g.dScale = 0.583;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontSize = m_fontSize;
    size_t count = 0;
    if (it.nKind == kItemRuby) {
        g.dBaselineOffset = m_runLayout.BaseBaseline();
        m_ruby.insert(m_ruby.end(), m_runLayout.PrimaryList().begin(), m_runLayout.PrimaryList().end());
        m_ruby.insert(m_ruby.end(), m_runLayout.SecondaryList().begin(), m_runLayout.SecondaryList().end());
        count = m_runLayout.PrimaryList().size() + m_runLayout.SecondaryList().size();
    } else if (it.nKind == kItemUpright) {
        m_upright.insert(m_upright.end(), m_runLayout.PrimaryList().begin(), m_runLayout.PrimaryList().end());
        count = m_runLayout.PrimaryList().size();
    } else {
        g.dBaselineOffset = height * it.nBaselinePosition / 1000.0;
        m_embedded.insert(m_embedded.end(), m_blockLayout.OutputList().begin(), m_blockLayout.OutputList().end());
        count = m_blockLayout.OutputList().size();
    }
    g.nGroupCount = static_cast<int>(count);
    m_main.push_back(g);
    ++m_groupCount;
}

// ---------------------------------------------------------------------------
// Filling a line

int CComplexBlockProcessor::FillLine()
{
    const double width = m_work.X1;
    while (m_index < m_paraEnd) {
        const int c = m_text[static_cast<size_t>(m_index)];
        const int item = ItemAt(m_index);
        if (item < 0 || !SelectItemFont(item)) {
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
            m_main.push_back(UnseenGlyph(c, it.nKind, item, m_pen));
            ++m_index;
        } else {
            Measured m = object ? MeasureObject(item, m_pen) : MeasureChar(item, c, m_pen);
            if (m.pen1 > width) {
                if (m_indentPending && !m_emergencyBreak) {
                    return kComplexLayoutTooBig;
                }
                bool fits = false;
                const int result = Break(m, fits);
                if (!fits) {
                    return result;
                }
            }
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
        if (m_engine->IsVertical() && !object) {
            if (m_anyFont) {
                WidenByGlyphBox(c);
            }
        } else if (m_fontChanged) {
            WidenByFont();
        }
        if (object && m_main.size() > 1) {
            WidenByItem(item, false);
        }
    }
    AlignLine(m_paraAlignment, true);
    return kComplexLayoutDone;
}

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
        if (placed > 0 && it.nProgress + placed < it.nNestedCharCount) {
            // The block goes on at the same text index on the next line.
            it.nProgress += placed;
            return EndContinuingLine();
        }
    }
    ++m_index;
    return 0;
}

// ---------------------------------------------------------------------------
// Breaking

int CComplexBlockProcessor::BreakActionBefore(int index) const
{
    const int slot = index - 1 - m_paraStart;
    if (slot < 0 || slot >= static_cast<int>(m_breaks.size())) {
        return LINEBREAK_NOBREAK;
    }
    return m_breaks[static_cast<size_t>(slot)];
}

int CComplexBlockProcessor::FindBreakPosition(int c)
{
    // An overflowing space hangs at the end of its line rather than pushing
    // the word before it down: its own break opportunity counts.
    int q = charclass::IsSpace(c) ? std::min(m_index + 1, m_paraEnd) : m_index;
    int found = -1;
    for (; q > m_lineStart; --q) {
        const size_t slot = static_cast<size_t>(q - 1 - m_paraStart);
        const int before = m_text[static_cast<size_t>(q) - 1];
        const int at = q < static_cast<int>(m_text.size()) ? m_text[static_cast<size_t>(q)] : 0;
        if (q < m_paraEnd && charclass::IsSlashJoin(before, at)) {
            m_breaks[slot] = LINEBREAK_NOBREAK;
            continue;
        }
        if (m_breaks[slot] <= LINEBREAK_ALLOWBREAK) {
            found = q;
            break;
        }
        if (q < m_paraEnd) {
            const int item = ItemAt(q);
            const int kind = item >= 0 ? m_items[static_cast<size_t>(item)].nKind : -1;
            if ((IsObjectKind(kind) || IsGroupKind(kind)) &&
                !m_environment.IsLineEndForbidden(static_cast<wchar_t>(before))) {
                m_breaks[slot] = LINEBREAK_ALLOWBREAK;
                found = q;
                break;
            }
        }
    }
    int position = (found < 0 || found == m_lineStart + 1) ? m_index : found;
    while (position < m_paraEnd && charclass::IsSpace(m_text[static_cast<size_t>(position)])) {
        ++position;
    }
    return position;
}

double CComplexBlockProcessor::SqueezeRoom(double* alreadySqueezed) const
{
    double room = 0;
    double squeezed = 0;
    for (const LayoutGlyph& g : m_main) {
        if (g.dSqueezeTarget > 0 && g.dSqueezeTarget < g.dFullAdvance) {
            room += g.dAdvance - g.dSqueezeTarget;
            squeezed += g.dFullAdvance - g.dAdvance;
        }
    }
    if (alreadySqueezed != nullptr) {
        *alreadySqueezed = squeezed;
    }
    return room;
}

double CComplexBlockProcessor::SqueezeLine(double amount)
{
    double total = 0;
    for (const LayoutGlyph& g : m_main) {
        if (g.dSqueezeTarget > 0 && g.dSqueezeTarget < g.dAdvance) {
            total += g.dAdvance - g.dSqueezeTarget;
        }
    }
    if (!(total > 0)) {
        return 0;
    }
    const double taken = std::min(total, amount);
    double shift = 0;
    for (LayoutGlyph& g : m_main) {
        MoveRecord(g, -shift);
        if (g.dSqueezeTarget > 0 && g.dSqueezeTarget < g.dAdvance) {
            const double d = taken / total * (g.dAdvance - g.dSqueezeTarget);
            g.dAdvance -= d;
            shift += d;
        }
    }
    return taken;
}

double CComplexBlockProcessor::LastVisibleEnd(size_t count) const
{
    for (size_t k = std::min(count, m_main.size()); k > 0; --k) {
        const LayoutGlyph& g = m_main[k - 1];
        if (g.bVisible != 0) {
            return g.dPen + g.dAdvance;
        }
    }
    return 0;
}

bool CComplexBlockProcessor::FitLineEnd(int breakPos, Measured& m)
{
    const double width = m_work.X1;
    const bool vertical = m_writingMode != 0;
    LayoutGlyph& g = m.glyph;
    const bool inSet = g.nKind <= kItemLineBreak && m_environment.IsSqueezable(static_cast<wchar_t>(g.nChar));
    double already = 0;
    const double room = SqueezeRoom(&already);
    if (!m_options[2]) {
        // Hanging punctuation.
        return m_options[1] && inSet && m.pen0 < width;
    }
    if (!(breakPos > m_lineStart && breakPos <= m_index)) {
        return false;
    }
    if (!inSet || g.dSqueezeTarget < 0) {
        const double over = m.pen1 - width;
        const double end = LastVisibleEnd(static_cast<size_t>(breakPos - m_lineStart));
        if (room < over || m.pen1 + already - width >= width - end) {
            return false;
        }
        SqueezeLine(over);
        m.pen0 -= over;
        m.pen1 = width;
        return true;
    }
    if (vertical && charclass::IsBangOrQuestion(g.nChar)) {
        const double f = m.pen0 - room;
        if (width <= f || (width - (m.pen1 - m.pen0) < f && !m_options[1])) {
            return false;
        }
        const double taken = SqueezeLine(m.pen1 - width);
        m.pen0 -= taken;
        m.pen1 -= taken;
        return true;
    }
    const double half = (m.pen1 - m.pen0) / 2;
    if (m.pen1 - width <= half) {
        m.pen1 = width;
    } else {
        const double f = m.pen0 - room;
        if (width <= f || (width - half < f && !m_options[1])) {
            return false;
        }
        if (width < m.pen1 - room - half) {
            if (!m_options[1]) {
                return false;
            }
            SqueezeLine(room);
            m.pen0 -= room;
            m.pen1 = m.pen0 + half;
        } else {
            SqueezeLine(m.pen1 - width - half);
            m.pen1 = width;
            m.pen0 = width - half;
        }
    }
    g.dSqueezeTarget = half;
    g.dFullAdvance = 2 * half;
    return true;
}

void CComplexBlockProcessor::AppendOne(int index)
{
    const int item = ItemAt(index);
    if (item < 0 || !SelectItemFont(item)) {
        return;
    }
    const int c = m_text[static_cast<size_t>(index)];
    const int kind = m_items[static_cast<size_t>(item)].nKind;
    const int saved = m_index;
    m_index = index;
    if (IsGroupKind(kind)) {
        // A group that does not fit alone still goes on its line.
        LayOutGroup(item, m_work.X1 - m_pen);
        AppendGroup(item, m_pen);
        m_pen += m_groupRect[2] - m_groupRect[0];
    } else if (c == 0x0A || c == 0x0D) {
        m_main.push_back(UnseenGlyph(c, kind, item, m_pen));
    } else {
        Measured m = IsObjectKind(kind) ? MeasureObject(item, m_pen) : MeasureChar(item, c, m_pen);
        m.glyph.dPen = m.pen0;
        m_main.push_back(m.glyph);
        m_pen = m.pen1;
    }
    m_index = saved;
}

int CComplexBlockProcessor::Break(Measured& m, bool& fits)
{
    fits = false;
    const int c = m.glyph.nKind <= kItemLineBreak ? m.glyph.nChar : kPlaceHolder;
    int position = FindBreakPosition(c);
    if (FitLineEnd(position, m)) {
        fits = true;
        return kComplexLayoutDone;
    }
    const int overflow = m_index;
    if (position < m_lineStart) {
        return kComplexLayoutNoFont;
    }
    if (position == m_lineStart) {
        if (!m_emergencyBreak) {
            return kComplexLayoutTooBig;
        }
        // The character that overflows stays on its line: a line never
        // stays empty.
        position = m_lineStart + 1;
        if (position < m_paraEnd && m_text[static_cast<size_t>(position)] == L'\n') {
            ++position;
        }
        const int item = ItemAt(m_index);
        if (item >= 0 && IsGroupKind(m_items[static_cast<size_t>(item)].nKind)) {
            const int placed = PlaceGroupRecord(item, m.pen0, m.pen1);
            if (placed != 0) {
                return placed;
            }
            for (int index = m_index; index < position; ++index) {
                AppendOne(index);
            }
            return CutAndAlign(position, overflow);
        }
    }
    for (int index = m_index; index < position; ++index) {
        if (index == m_index) {
            m.glyph.dPen = m.pen0;
            m_main.push_back(m.glyph);
            m_pen = m.pen1;
        } else {
            AppendOne(index);
        }
    }
    return CutAndAlign(position, overflow);
}

void CComplexBlockProcessor::MoveRecord(LayoutGlyph& g, double shift) const
{
    g.dPen += shift;
    if (IsObjectKind(g.nKind) || IsGroupKind(g.nKind)) {
        g.box.X0 += shift;
        g.box.X1 += shift;
    }
}

void CComplexBlockProcessor::CutMainList(int endIndex)
{
    const size_t keep = static_cast<size_t>(std::max(endIndex - m_lineStart, 0));
    while (m_main.size() > keep) {
        const LayoutGlyph& g = m_main.back();
        if (IsGroupKind(g.nKind)) {
            std::vector<LayoutGlyph>& list =
                g.nKind == kItemRuby ? m_ruby : (g.nKind == kItemUpright ? m_upright : m_embedded);
            const size_t remove = std::min(list.size(), static_cast<size_t>(std::max(g.nGroupCount, 0)));
            list.resize(list.size() - remove);
            --m_groupCount;
        }
        m_main.pop_back();
    }
}

void CComplexBlockProcessor::MarkExpansionPoints(size_t count)
{
    count = std::min(count, m_main.size());
    size_t k = 0;
    while (k < count && charclass::IsWhite(m_main[k].nChar) && !IsObjectKind(m_main[k].nKind) &&
           !IsGroupKind(m_main[k].nKind)) {
        m_main[k].bExpandable = 0;
        ++k;
    }
    for (size_t v = 0; v < count; ++v) {
        if (m_main[v].bVisible != 0) {
            m_main[v].bExpandable = 0;
            break;
        }
    }
    for (size_t t = count; t > 0 && charclass::IsWhite(m_main[t - 1].nChar) && m_main[t - 1].nKind <= kItemLineBreak;
         --t) {
        m_main[t - 1].bExpandable = 0;
    }
    for (size_t i = 0; i < count; ++i) {
        LayoutGlyph& g = m_main[i];
        if (g.bInserted != 0) {
            g.bExpandable = 0;
            continue;
        }
        if (BreakActionBefore(m_lineStart + static_cast<int>(i)) >= LINEBREAK_NOBREAK) {
            g.bExpandable = 0;
        }
        // Objects and group place holders (character 0) keep their gap.
        if (i > 0 && g.nChar > 0 && charclass::IsLatin1AfterHyphen(m_main[i - 1].nChar, g.nChar)) {
            g.bExpandable = 0;
        }
    }
}

bool CComplexBlockProcessor::Hyphenate(int breakPos, int overflowIndex)
{
    const double width = m_work.X1;
    const size_t before = static_cast<size_t>(std::max(breakPos - m_lineStart, 0));
    MarkExpansionPoints(before);
    const double room = width - LastVisibleEnd(before);
    double total = 0;
    for (size_t k = 0; k < before && k < m_main.size(); ++k) {
        if (m_main[k].bExpandable != 0) {
            total += m_main[k].dAdvance;
        }
    }
    if (!(total > 0) || room / total < m_justificationLimit) {
        return false;
    }
    int wordStart = breakPos;
    while (wordStart < m_paraEnd && charclass::IsWhite(m_text[static_cast<size_t>(wordStart)])) {
        ++wordStart;
    }
    int wordEnd = wordStart;
    while (wordEnd < static_cast<int>(m_text.size()) && !charclass::IsWhite(m_text[static_cast<size_t>(wordEnd)]) &&
           wordEnd - wordStart < 50) {
        ++wordEnd;
    }
    const int length = wordEnd - wordStart;
    if (length < 5) {
        return false;
    }
    std::vector<uint8_t> flags;
    m_hyphenator.Hyphenate(flags, m_text.data() + wordStart, length);
    for (int k = std::min(length - 1, static_cast<int>(flags.size()) - 1); k >= 2; --k) {
        if (flags[static_cast<size_t>(k)] == 0) {
            continue;
        }
        const int charBefore = wordStart + k - 1;
        if (charBefore < m_lineStart || charBefore >= overflowIndex ||
            static_cast<size_t>(charBefore - m_lineStart) >= m_main.size()) {
            continue;
        }
        const LayoutGlyph record = m_main[static_cast<size_t>(charBefore - m_lineStart)];
        if (!SelectItemFont(record.nItemIndex)) {
            continue;
        }
        const double end = record.dPen + record.dAdvance;
        const double hyphen = CharAdvance(charclass::kHyphenMinus);
        if (end + hyphen > width) {
            continue;
        }
        CutMainList(wordStart + k);
        LayoutGlyph g;
        g.nChar = charclass::kHyphenMinus;
        g.nKind = kItemText;
        g.nItemIndex = record.nItemIndex;
        g.bVisible = 1;
        g.bInserted = 1;
        g.bExpandable = 0;
        g.dPen = end;
        g.dCross = record.dCross;
        g.dAdvance = hyphen;
        g.dNaturalAdvance = hyphen;
        g.nRotated = m_writingMode != 0 ? 1 : 0;
        g.dFontLineHeight = record.dFontLineHeight;
        g.dFontAscent = record.dFontAscent;
        g.dFontDescent = record.dFontDescent;
        g.dFontSize = record.dFontSize;
        g.dScale = record.dScale;
        m_main.push_back(g);
        m_pen = end + hyphen;
        m_index = wordStart + k;
        return true;
    }
    return false;
}

int CComplexBlockProcessor::CutAndAlign(int breakPos, int overflowIndex)
{
    bool hyphenated = false;
    if (m_hyphenationReady && overflowIndex >= breakPos + 3) {
        hyphenated = Hyphenate(breakPos, overflowIndex);
    }
    if (!hyphenated) {
        CutMainList(breakPos);
        m_index = breakPos;
    }
    for (size_t t = m_main.size();
         t > 0 && charclass::IsWhite(m_main[t - 1].nChar) && m_main[t - 1].nKind <= kItemLineBreak; --t) {
        m_main[t - 1].dAdvance = 0;
    }
    MarkExpansionPoints(m_main.size());
    if (m_index >= m_paraEnd) {
        AlignLine(m_paraAlignment, true);
        return kComplexLayoutDone;
    }
    AlignLine(m_paraAlignment, false);
    return kComplexLayoutFull;
}

int CComplexBlockProcessor::EndContinuingLine()
{
    MarkExpansionPoints(m_main.size());
    AlignLine(m_paraAlignment, false);
    return kComplexLayoutFull;
}

void CComplexBlockProcessor::AlignLine(int alignment, bool lastLine)
{
    if (m_measureOnly) {
        return;
    }
    const double width = m_work.X1;
    if (alignment == 1 || alignment == 2) {
        for (size_t t = m_main.size();
             t > 0 && charclass::IsWhite(m_main[t - 1].nChar) && m_main[t - 1].nKind <= kItemLineBreak; --t) {
            m_main[t - 1].dAdvance = 0;
        }
        const double free = width - LastVisibleEnd(m_main.size());
        const double shift = alignment == 1 ? free : free / 2;
        for (LayoutGlyph& g : m_main) {
            MoveRecord(g, shift);
        }
        return;
    }
    if (alignment != 3 || lastLine) {
        return;
    }
    double free = width - LastVisibleEnd(m_main.size());
    if (!(free > 0)) {
        return;
    }
    double squeezed = 0;
    for (const LayoutGlyph& g : m_main) {
        if (std::fabs(g.dSqueezeTarget) >= kTiny && g.dFullAdvance > g.dAdvance) {
            squeezed += g.dFullAdvance - g.dAdvance;
        }
    }
    if (squeezed > 0) {
        const double factor = std::min(1.0, free / squeezed);
        double shift = 0;
        for (LayoutGlyph& g : m_main) {
            MoveRecord(g, shift);
            if (std::fabs(g.dSqueezeTarget) >= kTiny && g.dFullAdvance > g.dAdvance) {
                const double d = (g.dFullAdvance - g.dAdvance) * factor;
                g.dAdvance += d;
                shift += d;
            }
        }
        free -= shift;
    }
    int expandable = 0;
    for (const LayoutGlyph& g : m_main) {
        expandable += g.bExpandable != 0 ? 1 : 0;
    }
    if (expandable == 0 || !(free > 0)) {
        return;
    }
    const double share = free / expandable;
    double shift = 0;
    for (LayoutGlyph& g : m_main) {
        if (g.bExpandable != 0) {
            shift += share;
        }
        MoveRecord(g, shift);
    }
}

// ---------------------------------------------------------------------------
// Placing and emitting a line

void CComplexBlockProcessor::PlaceGroupsAndObjects(double baseline, bool fixedPitch, double pitch)
{
    for (LayoutGlyph& g : m_main) {
        const bool object = IsObjectKind(g.nKind);
        if (!object && !IsGroupKind(g.nKind)) {
            continue;
        }
        double height = std::fabs(g.box.Y1 - g.box.Y0);
        double top = baseline - g.dBaselineOffset;
        const bool upright = g.nKind == kItemUpright;
        const bool centred = upright || (object && g.nBaselineMode == 1) || (g.nKind == kItemEmbedded && !fixedPitch);
        if (upright) {
            if (fixedPitch && g.bHeightNeutral != 0) {
                height = m_F;
            }
            g.dLineHeightForGroup = fixedPitch ? pitch : m_F;
        }
        if (centred) {
            top = baseline - (height - (height - m_F) / 2 + m_E);
        }
        g.box.Y0 = top;
        g.box.Y1 = top + height;
        g.dCross = baseline;
        if (!fixedPitch && !(upright && g.bHeightNeutral != 0)) {
            m_A = std::max(m_A, baseline - top + g.dTopMargin);
            m_D = std::min(m_D, -(g.box.Y1 + g.dBottomMargin - baseline));
        }
    }
}

void CComplexBlockProcessor::PlaceLine()
{
    const bool fixedPitch = m_paraLineSpacingMode == 1;
    // An embedded block that goes on begins its next line at the same text
    // index, so the lines placed are counted rather than read off the index.
    const bool firstOfBlock = m_placedLines == 0;
    ++m_placedLines;
    bool paragraphFirst = false;
    if (m_lineStart > 0 && m_text[static_cast<size_t>(m_lineStart) - 1] == L'\n') {
        const int item = ItemAt(m_lineStart - 1);
        paragraphFirst = item >= 0 && m_items[static_cast<size_t>(item)].nKind != kItemLineBreak;
    }
    const bool spaced = paragraphFirst && (m_pendingSpacing > 0 || m_paraSpacing > 0);
    double baseline = 0;
    double pitch = m_F;
    if (fixedPitch) {
        const double p = std::max(m_paraLineSpacing, m_N);
        // A line without height keeps its ascent rather than dividing by 0.
        const double ratio = m_N > 0 ? p / m_N : 1.0;
        if (firstOfBlock) {
            baseline = m_A * ratio;
        } else {
            baseline = m_prevBaseline - m_prevDescent + m_A * ratio;
            if (spaced) {
                baseline += std::max(m_pendingSpacing * m_prevPitch, m_paraSpacing * p);
            }
        }
        m_A *= ratio;
        m_D = m_A - p;
        m_prevPitch = p;
        pitch = p;
    } else {
        for (const LayoutGlyph& g : m_main) {
            const bool grows = (IsObjectKind(g.nKind) && g.nBaselineMode == 1) ||
                               (g.nKind == kItemUpright && g.bHeightNeutral == 0) || g.nKind == kItemEmbedded;
            if (grows) {
                const double h = std::fabs(g.box.Y1 - g.box.Y0);
                m_T = std::max(m_T, h - (h - m_F) / 2 + m_E + g.dTopMargin);
            }
        }
        const double above = m_T - m_prevDescent;
        if (firstOfBlock) {
            baseline = above;
        } else {
            const double g = m_G - m_prevFontDescent;
            const double spacing = m_paraLineSpacing;
            if (spaced) {
                baseline = m_prevBaseline + above + std::max(m_pendingSpacing, m_paraSpacing) * g;
            } else if (spacing > 0 && spacing <= 1) {
                baseline = m_prevBaseline + above * spacing;
            } else if (spacing <= 0) {
                baseline = m_prevBaseline + above;
            } else {
                baseline = m_prevBaseline + above + (spacing - 1) * g;
            }
        }
    }
    PlaceGroupsAndObjects(baseline, fixedPitch, pitch);
    for (LayoutGlyph& g : m_main) {
        if (!IsObjectKind(g.nKind) && !IsGroupKind(g.nKind)) {
            g.dCross += baseline;
        }
    }
    m_prevBaseline = baseline;
    m_prevDescent = m_D;
    m_lineBottom = baseline - m_D;
    m_prevFontDescent = m_E;
    if (!fixedPitch) {
        m_prevPitch = m_N;
    }
    if (m_index > 0 && m_text[static_cast<size_t>(m_index) - 1] == L'\n') {
        m_pendingSpacing = m_paraSpacing;
    }
}

void CComplexBlockProcessor::EmitLine()
{
    ComplexLine line;
    line.main = &m_main;
    line.ruby = &m_ruby;
    line.upright = &m_upright;
    line.embedded = &m_embedded;
    line.groupCount = m_groupCount;
    line.ascent = m_A;
    line.descent = m_D;
    line.vertical = m_writingMode != 0;
    line.punctuationMode = m_punctuationMode;
    line.measureOnly = m_measureOnly;
    __MP_LINEINFO info;
    CComplexLineEmitter::Emit(line, *m_enumerator, &info);
    m_lastBaseline = m_prevBaseline;
    m_lastDescent = m_D;
    m_lastAscent = m_A;
    m_lastNatural = m_N;
    m_lastParaSpacing = m_paraSpacing;
    if (m_widestLineMode && !m_measureOnly) {
        TrackWidestLine(info);
    }
}

void CComplexBlockProcessor::TrackWidestLine(const __MP_LINEINFO& line)
{
    bool visible = false;
    for (const LayoutGlyph& g : m_main) {
        visible = visible || !charclass::IsWhite(g.nChar);
    }
    if (visible) {
        m_smallestStart = std::min(m_smallestStart, line.dStart);
        m_widestLine = std::max(m_widestLine, line.dEnd);
    }
    size_t first = 0;
    while (first < m_main.size() && charclass::IsWhite(m_main[first].nChar)) {
        ++first;
    }
    size_t last = m_main.size();
    while (last > first && charclass::IsWhite(m_main[last - 1].nChar)) {
        --last;
    }
    double run = 0;
    double widest = 0;
    for (size_t k = first; k < last; ++k) {
        const LayoutGlyph& g = m_main[k];
        const int index = m_lineStart + static_cast<int>(k);
        if (k > first && g.bInserted == 0 && BreakActionBefore(index) <= LINEBREAK_ALLOWBREAK) {
            widest = std::max(widest, run);
            run = 0;
        }
        run += g.dAdvance;
    }
    m_widestRun = std::max({m_widestRun, widest, run});
}
