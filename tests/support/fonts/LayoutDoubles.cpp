/*
 * Feeds layout tests with predictable input: a font engine whose metrics follow from the character
 * code and a few font flags, and three item sources that answer a layout's callback. The engine
 * needs a font selected first; its whole-unit size then scales most answers. Each source keeps a
 * cursor over its list and fills one record per call, returning 1, or 0 at the end. Flow and
 * chapter records point into the source's own strings, so the source must outlive their use.
 */
#include "support/fonts/LayoutDoubles.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <utility>

#include "Engine/Layout/Text/CharClass.h"

namespace layouttest {

namespace {

bool IsClosingMark(int c)
{
    return c == 0xFF0C || c == 0x3002 || c == 0x3001 || c == 0xFF1B || c == 0xFF1A || c == 0xFF01 || c == 0xFF1F ||
           c == 0xFF09 || c == 0x300D || c == 0x300F || c == 0x3011 || c == 0x300B || c == 0x201D || c == 0x2019;
}

bool IsOpeningMark(int c)
{
    return c == 0xFF08 || c == 0x300C || c == 0x300E || c == 0x3010 || c == 0x300A || c == 0x201C || c == 0x2018;
}

// Space characters return early, before the wide test, because 0x3000 is wide and would otherwise
// get ink. A letter with advance 0.5 gets ink 0.4 wide; an ideograph's ink runs from 0.88 above
// the baseline to 0.12 below it.
GlyphMetrics MetricsEm(int c)
{
    GlyphMetrics m;
    m.horiAdvance = CTestLayoutFontEngine::AdvanceEm(c);
    m.vertAdvance = 1.0;
    m.vertBearingX = -0.5;
    m.vertBearingY = 0.1;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x3000) {
        m.horiBearingY = 0;
        return m;
    }
    if (!CTestLayoutFontEngine::IsWide(c)) {
        m.horiBearingX = 0.05;
        m.width = m.horiAdvance - 0.1;
        m.horiBearingY = 0.7;
        m.height = 0.7;
        return m;
    }
    if (IsClosingMark(c)) {
        m.horiBearingX = 0.1;
        m.width = 0.2;
        m.horiBearingY = 0.2;
        m.height = 0.2;
    } else if (IsOpeningMark(c)) {
        m.horiBearingX = 0.7;
        m.width = 0.2;
        m.horiBearingY = 0.8;
        m.height = 0.2;
    } else {
        m.horiBearingX = 0.1;
        m.width = 0.8;
        m.horiBearingY = 0.88;
        m.height = 1.0;
    }
    return m;
}

void Scale(GlyphMetrics& m, double s)
{
    m.width *= s;
    m.height *= s;
    m.horiBearingX *= s;
    m.horiBearingY *= s;
    m.horiAdvance *= s;
    m.vertBearingX *= s;
    m.vertBearingY *= s;
    m.vertAdvance *= s;
}

} // namespace

CTestLayoutFontEngine::CTestLayoutFontEngine(std::vector<TestFont> fonts) : m_fonts(std::move(fonts)) {}

CTestLayoutFontEngine::CTestLayoutFontEngine()
{
    TestFont serif;
    serif.name = L"Serif";
    serif.kerning = true;
    TestFont cjk;
    cjk.name = L"CJK";
    cjk.verticalMetrics = true;
    cjk.verticalForms = {0xFF0C, 0x3002};
    m_fonts = {serif, cjk};
}

bool CTestLayoutFontEngine::IsWide(int c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x2018 && c <= 0x201D) || c == 0x2014 || c == 0x2026;
}

double CTestLayoutFontEngine::AdvanceEm(int c)
{
    if (c == '\n' || c == '\r') {
        return 0;
    }
    if (c == ' ' || c == '\t') {
        return 0.25;
    }
    if (c == '-' || c == '/') {
        return 0.3;
    }
    return IsWide(c) ? 1.0 : 0.5;
}

int CTestLayoutFontEngine::InitEngine()
{
    ++m_initCount;
    return 0;
}

int CTestLayoutFontEngine::DoneEngine()
{
    ++m_doneCount;
    return 0;
}

// Selection by name and by handle both end here. The pointer aims into m_fonts, so that list must
// not change afterwards. The font, weight and style are taken before the size is judged: a size
// that is not positive returns 0 but leaves the new font current at the old size.
int CTestLayoutFontEngine::Select(const TestFont* font, double size, int weight, int style)
{
    if (font == nullptr) {
        return 0;
    }
    m_current = font;
    m_weight = weight;
    m_style = style;
    return SetFontSize(size);
}

int CTestLayoutFontEngine::SelectFontByName(const wchar_t* name, double size, int weight, int style)
{
    if (name == nullptr) {
        return 0;
    }
    for (const TestFont& font : m_fonts) {
        if (font.name == name) {
            return Select(&font, size, weight, style);
        }
    }
    return 0;
}

int CTestLayoutFontEngine::SelectFontFile(const wchar_t*, double, int, int) { return 0; }

int CTestLayoutFontEngine::SelectFontHandle(int handle, double size, int weight, int style)
{
    if (handle < 0 || handle >= static_cast<int>(m_fonts.size())) {
        return 0;
    }
    return Select(&m_fonts[static_cast<size_t>(handle)], size, weight, style);
}

// Keeps the size, weight and style in force. Before a size has been set m_size is 0, so this
// returns 0 even for a known name.
int CTestLayoutFontEngine::SelectFontName(const wchar_t* name)
{
    return SelectFontByName(name, m_size, m_weight, m_style);
}

int CTestLayoutFontEngine::SelectFontObject(void*) { return 0; }

int CTestLayoutFontEngine::SetScriptHint(int bits)
{
    m_scriptHint = bits & 3;
    return m_scriptHint != 0 ? 1 : 0;
}

int CTestLayoutFontEngine::SetFontSize(double size)
{
    if (m_current == nullptr || !(size > 0)) {
        return 0;
    }
    // This comes before the cut to whole units, so a size a hair under the current one does not
    // drop a unit: at 12, asking for 11.99995 keeps 12, while 11.9 gives 11.
    if (std::fabs(size - m_size) <= 0.0001) {
        return 1;
    }
    m_size = size < 1 ? 1 : std::trunc(size);
    return 1;
}

double CTestLayoutFontEngine::GetCharTop(int ch)
{
    GlyphMetrics m;
    GetCharMetrics(ch, &m);
    return m.horiBearingY;
}

// Measured downwards from the baseline, so ink below it is positive, where GetDescent is negative.
// With plain metrics at size 10 an ideograph gives 10 - 8.8 = 1.2 and an opening mark 2 - 8 = -6.
double CTestLayoutFontEngine::GetCharBottom(int ch)
{
    GlyphMetrics m;
    GetCharMetrics(ch, &m);
    return m.height - m.horiBearingY;
}

double CTestLayoutFontEngine::GetAscent() { return m_current ? 0.8 * m_size : 0; }

double CTestLayoutFontEngine::GetDescent() { return m_current ? -0.2 * m_size : 0; }

double CTestLayoutFontEngine::GetLineHeight() { return m_current ? m_size : 0; }

double CTestLayoutFontEngine::GetMaxAdvance() { return m_current ? m_size : 0; }

double CTestLayoutFontEngine::GetCharAdvance(int ch) { return m_current ? AdvanceEm(ch) * m_size : 0; }

int CTestLayoutFontEngine::HasKerning() { return m_current && m_current->kerning ? 1 : 0; }

// Returns 0 without touching x or y unless the font kerns and the pair is one of the two known
// ones; at size 20 a known pair gives x = -2.
int CTestLayoutFontEngine::GetKerning(int first, int second, double* x, double* y)
{
    const bool kerned = (first == 'A' && second == 'V') || (first == 0x0413 && second == 0x0410);
    if (!m_current || !m_current->kerning || !kerned) {
        return 0;
    }
    if (x != nullptr) {
        *x = -0.1 * m_size;
    }
    if (y != nullptr) {
        *y = 0;
    }
    return 1;
}

int CTestLayoutFontEngine::HasVerticalMetrics() { return m_current && m_current->verticalMetrics ? 1 : 0; }

// Returns 0 on success and 1 on failure, the reverse of the selection calls.
int CTestLayoutFontEngine::GetCharMetrics(int ch, GlyphMetrics* metrics)
{
    if (!m_current || metrics == nullptr) {
        return 1;
    }
    GlyphMetrics m = MetricsEm(ch);
    // Changes the glyph's advance but not GetCharAdvance: a factor of 1.5 at size 10 gives 15 here
    // against 10 there. It must precede the ink step below, which copies the advance.
    if (charclass::IsIdeograph(ch)) {
        m.horiAdvance *= m_current->ideographGlyphFactor;
    }
    if (m_current->inkFillsAdvance) {
        m.horiBearingX = 0;
        m.width = m.horiAdvance;
        m.vertBearingY = 0;
        m.height = m.vertAdvance;
    }
    Scale(m, m_size);
    *metrics = m;
    return 0;
}

// Undoes VerticalGlyphOf, so a vertical form has the metrics of its character; smaller indices are
// taken as character codes.
int CTestLayoutFontEngine::GetGlyphMetrics(int glyph, GlyphMetrics* metrics)
{
    const int ch = glyph >= 0xF0000 ? glyph - 0xF0000 : glyph;
    return GetCharMetrics(ch, metrics);
}

int CTestLayoutFontEngine::GetVerticalGlyph(int ch, bool* found)
{
    const bool has = m_current != nullptr && m_current->verticalForms.count(ch) != 0;
    if (found != nullptr) {
        *found = has;
    }
    return has ? VerticalGlyphOf(ch) : ch;
}

// The box is in em and not scaled by the size. Wide characters get the whole cell, marks included,
// rather than the narrower ink of MetricsEm. A return of 0 leaves the box untouched.
int CTestLayoutFontEngine::GetCharBox(__MP_BOX* box, int ch)
{
    if (!m_current || box == nullptr || ch == ' ' || ch == 0x3000 || ch == '\n' || ch == '\t' || ch == '\r') {
        return 0;
    }
    if (IsWide(ch)) {
        *box = {0, -0.12, 1.0, 0.88};
    } else {
        *box = {0.05, 0, AdvanceEm(ch) - 0.05, 0.7};
    }
    return 1;
}

int CTestLayoutFontEngine::GetFontKey()
{
    if (!m_current) {
        return 0;
    }
    return static_cast<int>(m_current - m_fonts.data()) + 1;
}

// ---------------------------------------------------------------------------

CVelmFlowSource::CVelmFlowSource(std::vector<FlowPiece> pieces, double resolution, double scale, double flowWidth,
                                 double flowHeight, int formatVersion)
    : m_pieces(std::move(pieces)), m_resolution(resolution), m_scale(scale), m_width(flowWidth), m_height(flowHeight),
      m_formatVersion(formatVersion)
{
    // Each piece's start is the sum of the lengths before it: a text of 5, a break and a text of 3
    // start at 0, 5 and 6, with a total of 9.
    for (const FlowPiece& piece : m_pieces) {
        m_starts.push_back(m_total);
        m_total += PieceChars(piece);
    }
}

int CVelmFlowSource::PieceChars(const FlowPiece& piece) const
{
    switch (piece.kind) {
    case FlowPiece::Text:
        return static_cast<int>(piece.text.size());
    case FlowPiece::Break:
    case FlowPiece::Image:
        return 1;
    default:
        return piece.nestedChars;
    }
}

int CVelmFlowSource::Callback(void* userData, StreamLayoutItem* item)
{
    return static_cast<CVelmFlowSource*>(userData)->Next(item);
}

// Picks the first piece ending beyond the offset, so empty pieces are passed over and an offset at
// or past the end leaves nothing to deliver. With a text of 5, a break and a text of 3, offset 7
// resumes the last text at its second character. Breaks, images, ruby and upright groups start
// whole.
void CVelmFlowSource::Restart(int offset)
{
    m_next = m_pieces.size();
    m_resume = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const int start = m_starts[i];
        const int end = start + PieceChars(m_pieces[i]);
        if (offset < end) {
            m_next = i;
            const bool inside = m_pieces[i].kind == FlowPiece::Text || m_pieces[i].kind == FlowPiece::Embedded;
            m_resume = inside ? std::max(offset - start, 0) : 0;
            return;
        }
    }
}

int CVelmFlowSource::Next(StreamLayoutItem* item)
{
    if (m_next >= m_pieces.size()) {
        return 0;
    }
    const FlowPiece& piece = m_pieces[m_next];
    const int resume = m_resume;
    item->nTextPosition = m_starts[m_next] + resume;
    ++m_next;
    // The resume offset serves just the first piece after Restart; without this reset the next
    // piece would be cut as well.
    m_resume = 0;
    switch (piece.kind) {
    case FlowPiece::Break:
        item->nKind = kItemLineBreak;
        return 1;
    case FlowPiece::Text: {
        const FlowStyle& s = piece.style;
        item->nKind = kItemText;
        item->pText = piece.text.c_str() + resume;
        item->nTextLength = static_cast<int>(piece.text.size()) - resume;
        if (s.fontHandle >= 0) {
            item->nFontRefKind = kFontByHandle;
            item->nFontHandle = s.fontHandle;
        } else {
            item->nFontRefKind = kFontByName;
            item->pFont = s.fontName.c_str();
        }
        const double size = UnitsOf(s.sizePt > 0 ? s.sizePt : 10);
        item->dFontSize = size;
        item->nWeight = s.bold ? 2 : 1;
        item->nStyle = s.italic ? 2 : 1;
        item->nBlockAlignment = s.alignment;
        item->nAlignment = piece.paragraph.alignment;
        item->dBlockFirstLineIndent = s.firstLineIndent;
        item->dFirstLineIndent = piece.paragraph.firstLineIndent;
        item->dBlockLineSpacing = s.lineSpacing;
        item->dLineSpacing = piece.paragraph.lineSpacing;
        item->dBlockParaSpacing = s.paraSpacing;
        item->dParaSpacing = piece.paragraph.paraSpacing;
        item->bRaised = s.superscript ? 1 : 0;
        item->bLowered = s.subscript ? 1 : 0;
        // A raised or lowered run reports the surrounding size as its font size and moves its own
        // size to dScriptSize, so this must follow the assignment above.
        if (s.superscript || s.subscript) {
            item->dFontSize = UnitsOf(piece.surroundingSizePt);
            item->dScriptSize = size;
        }
        return 1;
    }
    case FlowPiece::Image: {
        item->nKind = kItemObject;
        const double roomW = m_width - piece.margins[0] - piece.margins[1];
        const double roomH = m_height - piece.margins[2] - piece.margins[3];
        double w = piece.width;
        double h = piece.height;
        // Shrinks to the room left inside the margins, keeping proportions and never enlarging. A
        // picture of 800 by 600 in a room of 400 by 600 gives 0.5 and 1, so it becomes 400 by 300.
        // No room or no size on an axis counts as 1, which also avoids dividing by zero.
        const double fit = std::min({1.0, roomW > 0 && w > 0 ? roomW / w : 1.0, roomH > 0 && h > 0 ? roomH / h : 1.0});
        w *= fit;
        h *= fit;
        item->box = {0, 0, w, h};
        // If either pair of margins uses up its whole dimension, all four are dropped.
        const bool marginsFit =
            piece.margins[0] + piece.margins[1] < m_width && piece.margins[2] + piece.margins[3] < m_height;
        for (int i = 0; i < 4; ++i) {
            item->margins[i] = marginsFit ? piece.margins[i] : 0;
        }
        item->nPlacement = piece.placement;
        item->nBlockAlignment = piece.style.alignment;
        item->nBaselineMode = m_formatVersion <= 257 ? 1 : 0;
        item->nBaselinePosition = piece.baselinePosition;
        item->bTurnsWithLine = piece.turnsWithLine ? 1 : 0;
        return 1;
    }
    case FlowPiece::Ruby:
        item->nKind = kItemRuby;
        item->pNested = piece.nested;
        return 1;
    case FlowPiece::Upright:
        item->nKind = kItemUpright;
        item->pNested = piece.nested;
        return 1;
    case FlowPiece::Embedded:
        item->nKind = kItemEmbedded;
        item->pNested = piece.nested;
        // The caller's block is const, so the progress goes into a copy owned by the source, which
        // the next resumed block overwrites. The cast relies on nested pointing at a
        // ComplexEmbeddedBlock.
        if (resume > 0 && piece.nested != nullptr) {
            m_resumedBlock = *static_cast<const ComplexEmbeddedBlock*>(piece.nested);
            m_resumedBlock.nProgress = resume;
            item->pNested = &m_resumedBlock;
        }
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------

CEpubChapterSource::CEpubChapterSource(std::vector<ChapterBox> boxes, double resolution, double scale)
    : m_boxes(std::move(boxes)), m_resolution(resolution), m_scale(scale)
{
}

int CEpubChapterSource::Callback(void* userData, StreamLayoutItem* item)
{
    auto* self = static_cast<CEpubChapterSource*>(userData);
    ++self->m_calls;
    if (self->m_next >= self->m_boxes.size()) {
        return 0;
    }
    // Resetting the record keeps fields of the previous box from leaking into this one, since each
    // kind sets just some of them.
    static const StreamLayoutItem kDefaults;
    *item = kDefaults;
    const ChapterBox& box = self->m_boxes[self->m_next++];
    item->nTextPosition = self->m_position;
    for (int i = 0; i < 4; ++i) {
        item->margins[i] = box.margins[i];
    }
    switch (box.kind) {
    case ChapterBox::Text:
        item->nKind = kItemText;
        item->pText = box.text.c_str();
        item->nTextLength = static_cast<int>(box.text.size());
        item->pFont = box.fontName.c_str();
        item->dFontSize = box.styleSize * self->m_scale / 72.0 * self->m_resolution;
        self->m_position += static_cast<int>(box.text.size());
        break;
    case ChapterBox::Picture:
        item->nKind = kItemObject;
        item->nPlacement = kPlacementInline;
        item->nBaselineMode = 1;
        item->nBlockAlignment = box.alignment;
        item->nAlignment = box.alignment;
        item->box = {0, 0, box.width, box.height};
        self->m_position += 1;
        break;
    case ChapterBox::Ruby: {
        item->nKind = kItemRuby;
        item->pNested = box.ruby;
        item->pFont = box.fontName.c_str();
        item->dFontSize = box.styleSize * self->m_scale / 72.0 * self->m_resolution;
        int chars = 0;
        // The position moves on by the text runs and the base runs together, an object counting as
        // one character. A null array is skipped, but box.ruby itself must be set and the runs'
        // text null-terminated.
        for (const auto& [runs, count] :
             {std::pair{box.ruby->pText, box.ruby->nTextCount}, std::pair{box.ruby->pBase, box.ruby->nBaseCount}}) {
            for (int i = 0; runs != nullptr && i < count; ++i) {
                chars += runs[i].nKind == kItemObject ? 1 : static_cast<int>(std::wcslen(runs[i].pText));
            }
        }
        self->m_position += chars;
        break;
    }
    }
    return 1;
}

// ---------------------------------------------------------------------------

int CItemListSource::Callback(void* userData, StreamLayoutItem* item)
{
    auto* self = static_cast<CItemListSource*>(userData);
    if (self->m_next >= self->m_items.size()) {
        return 0;
    }
    *item = self->m_items[self->m_next++];
    return 1;
}

// The pointers are kept, not copied, so the text and font name must outlive the record. The length
// is set to -1 instead of being counted.
StreamLayoutItem TextItem(int position, const wchar_t* text, double size, const wchar_t* font)
{
    StreamLayoutItem item;
    item.nTextPosition = position;
    item.nKind = kItemText;
    item.pText = text;
    item.nTextLength = -1;
    item.pFont = font;
    item.dFontSize = size;
    return item;
}

} // namespace layouttest
