// Handlers of the text modes. The text-only mode follows the text state
// exactly as the rendering mode does, but instead of queuing strings on the
// text object for drawing it hands every shown glyph, with its origin in
// device space and its advance, to the page text. Forms are entered in the
// same mode; images are never decoded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Content/IDPKTextSink.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Core/CIDToUnicode.h"
#include "Engine/PDF/Core/CodeTable.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/ClipState.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Graphics/TextList.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/InlineImageStream.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/IFontRegistry.h"

namespace {

// The size glyph boxes are asked at; the boxes come back in em units.
constexpr double kBoxRequestSize = 100;
// Fonts whose names a run keeps converted.
constexpr size_t kMaxNamedFonts = 16;
constexpr int kGbkCodePage = 936;
constexpr uint8_t kTextModeSpace = 32;

// Forms entered on behalf of one form at page level, counting every form
// inside it: a form that uses another twice, which uses another twice, and so
// on, would otherwise multiply the work with each level.
constexpr int kMaxFormRuns = 4096;

// The forms being entered on this thread, outermost first, and how many
// forms the current page-level form has entered so far.
thread_local std::vector<const void*> g_busyForms;
thread_local int g_formRuns = 0;

// The Latin ligatures of the presentation forms, spelt out: the page text is
// searched and copied letter by letter, and "file" must find a word set with
// an fi ligature.
int SpellLigature(uint32_t* codes, int count)
{
    static constexpr const char* kLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    if (count != 1 || codes[0] < 0xFB00 || codes[0] > 0xFB06)
        return count;
    const char* letters = kLetters[codes[0] - 0xFB00];
    int n = 0;
    for (; letters[n] != '\0' && n < CDPKFont::kMaxUnicode; ++n)
        codes[n] = static_cast<uint8_t>(letters[n]);
    return n;
}

uint16_t SwapBytes(uint32_t code) { return static_cast<uint16_t>(((code & 0xFF) << 8) | ((code >> 8) & 0xFF)); }

// The text of a glyph of a font in one of the EU encodings: the code turned
// into GBK, full-width punctuation into ASCII.
uint32_t EUCodeToUnicode(uint32_t code, CDPKCIDToUnicode* service)
{
    CDPKCodeConverter* converter = CDPKCodeConverter::Get();
    if (converter == nullptr || service == nullptr)
        return 0;
    const uint32_t c1 = converter->Convert(SwapBytes(code));
    uint32_t c2 = CDPKCodeConverter::FullWidthToAscii(c1);
    if (c2 == 0)
        c2 = c1 > 128 ? SwapBytes(c1) : c1;
    uint16_t value = 0;
    service->CodeToUnicode(kGbkCodePage, c2 & 0xFFFF, &value);
    return value;
}

} // namespace

void CDPKContentInterpreter::BeginTextModeRun(const DPKRect& renderBox)
{
    // The rendering set-up maps the page onto the first quadrant; text
    // coordinates put the page's top at y = 0.
    if (m_state != nullptr)
        m_state->ctm.f -= renderBox.top - renderBox.bottom;
}

void CDPKContentInterpreter::EndTextModeRun()
{
    if (m_state == nullptr)
        return;
    while (m_state->GetSaveDepth() > 0) {
        CDPKGState* restored = CDPKGState::Pop(m_state);
        if (restored == nullptr || restored == m_state)
            break;
        m_state = restored;
    }
    m_state->RestoreBaseMatrix();
    // The text object of a BT without its ET must not carry into the next
    // run.
    DropUnowned(m_current);
    m_current = nullptr;
}

void CDPKContentInterpreter::Op_BT_Text(CDPKValue*, int) { StartTextObject(kObjectGetOrCreate); }

// Nothing is saved: scaling and rise start again from the saved values at the
// next BT, while the spacings and the leading go on in the graphics state.
void CDPKContentInterpreter::Op_ET_Text(CDPKValue*, int)
{
    DropUnowned(m_current);
    m_current = nullptr;
}

// Without a text object the text modes leave the spacings of the state as
// they are.
void CDPKContentInterpreter::Op_Tc_Text(CDPKValue* operands, int count)
{
    if (CurrentText() != nullptr)
        Op_Tc(operands, count);
}

void CDPKContentInterpreter::Op_Tw_Text(CDPKValue* operands, int count)
{
    if (CurrentText() != nullptr)
        Op_Tw(operands, count);
}

void CDPKContentInterpreter::Op_TL_Text(CDPKValue* operands, int count)
{
    if (CurrentText() != nullptr)
        Op_TL(operands, count);
}

void CDPKContentInterpreter::Op_Tz_Text(CDPKValue* operands, int count) { Op_Tz(operands, count); }

void CDPKContentInterpreter::Op_Ts_Text(CDPKValue* operands, int count) { Op_Ts(operands, count); }

// The text-only mode shows no adjusted strings: nothing is pending to clear.
void CDPKContentInterpreter::Op_Tm_Text(CDPKValue* operands, int) { SetTextMatrix(operands); }

void CDPKContentInterpreter::Op_Td_Text(CDPKValue* operands, int) { MoveTextLine(operands); }

void CDPKContentInterpreter::Op_TD_Text(CDPKValue* operands, int count)
{
    SetLeadingAndMove(operands, count, &CDPKContentInterpreter::Op_Td_Text);
}

void CDPKContentInterpreter::Op_TStar_Text(CDPKValue* operands, int count) { Op_TStar(operands, count); }

// The text-only mode reads the text resources; a form without its own
// resources runs on its parent's.
CDPKFont* CDPKContentInterpreter::SelectTextModeFont(CDPKValue* operands)
{
    return SelectFont(m_textResources != nullptr ? m_textResources : m_resources, operands);
}

// Fonts are shared by reference through the document's cache, which the
// rendering mode reads as well: a font loaded for text only would then draw
// nothing, so both modes load fonts in full.
void CDPKContentInterpreter::Op_Tf_Text(CDPKValue* operands, int) { SelectTextModeFont(operands); }

// A recording lists every font it selects, with the installed font that
// stands in for one without a program.
void CDPKContentInterpreter::Op_Tf_TextMC(CDPKValue* operands, int)
{
    CDPKFont* font = SelectTextModeFont(operands);
    if (font == nullptr || m_displayList == nullptr || m_runMode != DPK_MODE_RECORD)
        return;
    CDPKParser* document = font->GetDocument();
    CFontCache* cache = document != nullptr ? document->GetFontCache() : nullptr;
    m_displayList->AddFontName(font, cache != nullptr ? cache->GetRegistry() : nullptr);
}

bool CDPKContentInterpreter::PrepareTextModeShow(CDPKFontResource& text)
{
    if (m_state == nullptr || m_state->font == nullptr)
        return false;
    text.font = m_state->font;
    text.fontSize = m_state->fontSize;
    text.type3 = m_state->font->GetKind() == kDPKFontType3 ? 1 : 0;
    return true;
}

struct CDPKContentInterpreter::ShownGlyph {
    uint32_t code = 0;
    uint32_t unicode[CDPKFont::kMaxUnicode] = {};
    int count = 0;
    // Filled only when names are asked for.
    std::string glyphName;
    uint32_t glyphIndex = 0;
    // The font's metrics for the code per unit of font size: advance,
    // vertical advance and vertical origin.
    double w0 = 0;
    double w1 = 0;
    double vx = 0;
    double vy = 0;
    // The origin in user space and in device space.
    double userX = 0;
    double userY = 0;
    double x = 0;
    double y = 0;
    // The advance in user space.
    double advanceX = 0;
    double advanceY = 0;
};

template <class Visit>
void CDPKContentInterpreter::WalkShownGlyphs(CDPKFontResource& text, const CDPKString& string, bool names,
                                             Visit&& visit)
{
    const uint8_t* bytes = string.GetBytes();
    int left = string.GetLength();
    CDPKFont* font = text.font;
    if (bytes == nullptr || left < 1 || m_state == nullptr || font == nullptr)
        return;
    const bool vertical = font->IsVertical() != 0;
    double riseX = 0;
    double riseY = 0;
    text.TransformVector(0, text.rise, &riseX, &riseY);
    const bool eu = NamesOf(*font).eu;
    CDPKCIDToUnicode* service = eu ? CDPKCIDToUnicode::Get() : nullptr;
    const double deviceSize = eu ? text.GetDeviceFontSize(m_state) : 0;
    const double fs = m_state->fontSize;

    while (left > 0) {
        ShownGlyph g;
        const int used = font->MapCode(bytes, left, &g.code, g.unicode, CDPKFont::kMaxUnicode, &g.count, &g.w0, &g.w1,
                                       &g.vx, &g.vy, names ? &g.glyphName : nullptr, names ? &g.glyphIndex : nullptr);
        if (used < 1 || used > left)
            break;
        double w0 = g.w0;
        double w1 = g.w1;
        if (vertical)
            w1 = fs * w1 + text.charSpacing;
        else
            w0 = fs * w0 + text.charSpacing;
        // Word spacing goes to a one-byte space only, never to a two-byte
        // code that happens to be 32.
        if (used == 1 && bytes[0] == kTextModeSpace) {
            if (vertical)
                w1 += text.wordSpacing;
            else
                w0 += text.wordSpacing;
        }
        w0 *= text.horizontalScaling;
        double vx = 0, vy = 0;
        text.TransformVector(w0, w1, &g.advanceX, &g.advanceY);
        text.TransformVector(fs * g.vx, fs * g.vy, &vx, &vy);
        g.userX = text.positionX + riseX - vx;
        g.userY = text.positionY + riseY - vy;
        DPKTransformPoint(g.userX, g.userY, g.x, g.y, m_state->ctm);
        if (eu) {
            const uint32_t converted = EUCodeToUnicode(g.code, service);
            uint16_t plain = 0;
            if (service != nullptr)
                service->CodeToUnicode(kGbkCodePage, g.code & 0xFFFF, &plain);
            g.unicode[0] = converted != 0 ? converted : plain;
            g.unicode[1] = 0;
            g.count = converted != 0 ? 1 : (plain != 0 ? 1 : 0);
            // These fonts advance full-width glyphs by a whole em; the text
            // reads better with half of it and a little space.
            if (std::fabs(g.advanceX - deviceSize) < 0.1 * deviceSize)
                g.advanceX = 0.5 * g.advanceX + 0.15 * deviceSize;
        }
        visit(g);
        text.AdvancePosition(g.advanceX, g.advanceY);
        bytes += used;
        left -= used;
    }
}

const CDPKContentInterpreter::FontNames& CDPKContentInterpreter::NamesOf(const CDPKFont& font)
{
    for (auto names = m_fontNames.rbegin(); names != m_fontNames.rend(); ++names)
        if (names->font == &font && names->fontId == font.GetFontId())
            return *names;
    // A content that uses fonts without end keeps the most recent ones.
    if (m_fontNames.size() >= kMaxNamedFonts)
        m_fontNames.erase(m_fontNames.begin());
    FontNames names;
    names.font = &font;
    names.fontId = font.GetFontId();
    names.eu = CDPKCodeConverter::IsEUEncoding(font.GetEncodingName().c_str());
    names.display = DPKWidenName(font.GetDisplayName());
    names.lookup = DPKWidenName(font.GetLookupName());
    names.encoding = DPKWidenName(font.GetEncodingName());
    names.service = DPKFontWideName(font);
    m_fontNames.push_back(std::move(names));
    return m_fontNames.back();
}

void CDPKContentInterpreter::ShowTextOnly(CDPKFontResource& text, const CDPKString& string)
{
    if (m_textPage == nullptr || m_state == nullptr || string.GetBytes() == nullptr || string.GetLength() < 1)
        return;
    m_textPage->BeginRun(m_state, &text);
    WalkShownGlyphs(text, string, false, [this](ShownGlyph& g) {
        g.count = SpellLigature(g.unicode, g.count);
        m_textPage->AddGlyph(m_state, g.x, g.y, g.advanceX, g.advanceY, g.unicode, g.count);
    });
    m_textPage->EndRun();
}

void CDPKContentInterpreter::ShowInTextMode(CDPKFontResource& text, const CDPKString& string)
{
    switch (m_runMode) {
    case DPK_MODE_TEXT:
        ShowTextOnly(text, string);
        break;
    case DPK_MODE_RECORD:
        ShowRecorded(text, string);
        ShowStringToTextList(text, string);
        break;
    default:
        ShowStringToTextList(text, string);
        break;
    }
}

void CDPKContentInterpreter::ShowRecorded(CDPKFontResource& text, const CDPKString& string)
{
    if (string.GetBytes() == nullptr || string.GetLength() < 1)
        return;
    text.SetResources(m_resources);
    const bool type3 = text.type3 != 0;
    CDPKResourceUseList* uses = type3 ? text.EnsureUseList() : nullptr;
    // The text object keeps its use list over all its strings: only what
    // this string's glyphs drew is new.
    const int before = uses != nullptr ? uses->Count() : 0;
    text.ShowStringRecorded(string.GetBytes(), string.GetLength(), m_state, 0, m_displayList);
    if (uses != nullptr)
        AddType3Resources(*uses, before);
}

void CDPKContentInterpreter::AddType3Resources(const CDPKResourceUseList& list, int from)
{
    // Kept where painted items are kept: in nested runs and for a target.
    if (m_nestingKind == 0 && m_target == nullptr)
        return;
    for (int i = std::max(from, 0); i < list.Count(); ++i) {
        DPKPaintedItem entry;
        list.GetAt(i, entry);
        if (entry.object == nullptr)
            continue;
        DPKPaintedItem item;
        item.object = entry.object;
        item.stateWord = m_nestingKind == 0 ? kDPKItemPageLevel : kDPKItemNested;
        try {
            m_items.push_back(item);
        } catch (const std::bad_alloc&) {
            return;
        }
        entry.object->AddRef();
    }
}

namespace {

// The glyph's box in text space per unit of font size, relative to its
// origin: from the font service for fonts it draws, from the font's box
// for Type 3 fonts. Where neither knows the glyph or the glyph has no ink,
// one advance wide from 0.3 below the baseline to 0.95 above it.
DPKRect GlyphEmBox(CDPKFont& font, CFontCache* cache, const GlyphFontRequest& request, double w0, uint32_t code,
                   uint32_t unicode, uint32_t glyphIndex, const std::string& glyphName)
{
    DPKRect box{0, 0.95, w0 > 0 ? w0 : 1.0, -0.3};
    if (font.GetKind() == kDPKFontType3) {
        const double* b = font.GetBBox();
        const double* m = font.GetFontMatrix();
        if (b[2] <= b[0] || b[3] <= b[1])
            return box;
        const DPKMatrix fontMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
        const double corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[0], b[3]}, {b[2], b[3]}};
        for (int i = 0; i < 4; ++i) {
            double x = 0, y = 0;
            DPKTransformPoint(corners[i][0], corners[i][1], x, y, fontMatrix);
            box = i == 0 ? DPKRect{x, y, x, y}
                         : DPKRect{std::min(box.left, x), std::max(box.top, y), std::max(box.right, x),
                                   std::min(box.bottom, y)};
        }
        return box;
    }
    double kept[4];
    if (font.FindGlyphBox(code, kept))
        return DPKRect{kept[0], kept[3], kept[2], kept[1]};
    if (cache == nullptr)
        return box;
    GlyphRequest glyph;
    glyph.code = static_cast<int>(code);
    glyph.unicode = static_cast<int>(unicode);
    glyph.fallbackGlyph = static_cast<int>(glyphIndex);
    glyph.glyphName = glyphName.empty() ? nullptr : glyphName.c_str();
    GlyphBox found;
    // A glyph without ink (a space) still takes its advance on the line.
    if (cache->GetGlyphBox(request, glyph, &found) != 0 && found.right > found.left && found.top > found.bottom)
        box = DPKRect{found.left, found.top, found.right, found.bottom};
    const double keep[4] = {box.left, box.bottom, box.right, box.top};
    font.KeepGlyphBox(code, keep);
    return box;
}

// A colour's components as the lists keep them: 0 to 255, truncated.
void ListColorBytes(const CDPKColorSpace* space, const double* components, int32_t& red, int32_t& green, int32_t& blue)
{
    double rgb[3] = {0, 0, 0};
    if (space != nullptr && space->GetFamily() != kDPKFamilyPattern)
        space->ToRGB(components, rgb, 0);
    red = static_cast<int32_t>(DPKClampUnit(rgb[0]) * 255);
    green = static_cast<int32_t>(DPKClampUnit(rgb[1]) * 255);
    blue = static_cast<int32_t>(DPKClampUnit(rgb[2]) * 255);
}

// The corner of a glyph box under the glyph's matrix, written out as the
// matrix code writes it so that the boxes come out to the same bits.
inline void BoxCorner(double x, double y, const DPKMatrix& m, double& outX, double& outY)
{
    outX = m.a * x + m.c * y + m.e;
    outY = m.b * x + m.d * y + m.f;
}

} // namespace

void CDPKContentInterpreter::RunColorBytes(ColorBytesMemo& memo, CDPKColorSpace* space, const double* components,
                                           int32_t& red, int32_t& green, int32_t& blue)
{
    static_assert(ColorBytesMemo::kComponents == CDPKGState::kMaxColorComponents);
    // The same space with the same component bits converts the same way;
    // the space is held, so its address cannot pass to another one.
    const size_t bytes = sizeof(memo.components);
    if (!memo.kept || memo.space != space || std::memcmp(memo.components, components, bytes) != 0) {
        ListColorBytes(space, components, memo.rgb[0], memo.rgb[1], memo.rgb[2]);
        if (space != nullptr)
            space->AddRef();
        ForgetColorBytes(memo);
        memo.space = space;
        std::memcpy(memo.components, components, bytes);
        memo.kept = true;
    }
    red = memo.rgb[0];
    green = memo.rgb[1];
    blue = memo.rgb[2];
}

void CDPKContentInterpreter::ForgetColorBytes(ColorBytesMemo& memo)
{
    if (memo.space != nullptr)
        memo.space->Release();
    memo.space = nullptr;
    memo.kept = false;
}

void CDPKContentInterpreter::ShowStringToTextList(CDPKFontResource& text, const CDPKString& string)
{
    const bool recording = m_runMode == DPK_MODE_RECORD;
    CDPKFont* font = text.font;
    if (font == nullptr || m_state == nullptr || string.GetBytes() == nullptr || string.GetLength() < 1)
        return;
    // A Type 3 string was recorded glyph by glyph by the recording show.
    if (recording && text.type3 != 0)
        return;
    CDPKDisplayList* displayList = recording ? m_displayList : nullptr;
    if (m_textList == nullptr && displayList == nullptr)
        return;

    DPKTextRun run;
    double a = 1, b = 0, c = 0, d = 1;
    text.GetRenderMatrix(&a, &b, &c, &d, m_state);
    MatrixPartsMemo& parts = m_runMatrixParts;
    if (!parts.kept || parts.linear[0] != a || parts.linear[1] != b || parts.linear[2] != c ||
        parts.linear[3] != d) {
        double e = 0, f = 0;
        DPKDecomposeMatrix(DPKMatrix{a, b, c, d, 0, 0}, parts.parts[0], parts.parts[1], parts.parts[2],
                           parts.parts[3], e, f);
        parts.linear[0] = a;
        parts.linear[1] = b;
        parts.linear[2] = c;
        parts.linear[3] = d;
        parts.kept = true;
    }
    const double sx = parts.parts[0], rotation = parts.parts[1], skew = parts.parts[2], sy = parts.parts[3];
    const double fs = text.fontSize;
    const double hs = text.horizontalScaling;
    const bool vertical = font->IsVertical() != 0;
    run.fontSizeX = sx * hs * fs;
    run.fontSizeY = sy * fs;
    run.charSpacing = text.charSpacing * (vertical ? sy : sx);
    run.wordSpacing = text.wordSpacing * (vertical ? sy : sx);
    run.renderMode = text.renderMode;
    run.vertical = vertical ? 1 : 0;
    RunColorBytes(m_fillBytes, m_state->fillColorSpace, m_state->fillColor, run.fillRed, run.fillGreen,
                  run.fillBlue);
    RunColorBytes(m_strokeBytes, m_state->strokeColorSpace, m_state->strokeColor, run.strokeRed, run.strokeGreen,
                  run.strokeBlue);
    run.fillColor = static_cast<uint32_t>(run.fillRed) | static_cast<uint32_t>(run.fillGreen) << 8 |
                    static_cast<uint32_t>(run.fillBlue) << 16;
    run.hasProgram = font->IsEmbedded() ? 1 : 0;
    const FontNames& names = NamesOf(*font);
    // A display list keeps the font's names once, in its font table; only
    // the text list's runs carry them.
    if (m_textList != nullptr) {
        run.displayName = names.display;
        run.lookupName = names.lookup;
        run.resourceName = font->GetResourceName();
    }
    run.encodingName = names.encoding;
    run.fontId = font->GetFontId();
    run.programObject = font->GetProgramObject();
    run.style = font->GetStyle();
    run.lineWidth = m_state->lineWidth;
    double startX = 0, startY = 0;
    DPKTransformPoint(text.positionX, text.positionY, startX, startY, m_state->ctm);
    const double matrix[6] = {sx * hs, rotation, skew, sy, startX, startY};
    std::copy(matrix, matrix + 6, run.matrix);

    // The glyph boxes: the font service's box of each glyph under the font
    // size, the horizontal scaling, the text matrix and the CTM.
    CDPKParser* document = font->GetDocument();
    CFontCache* cache = document != nullptr ? document->GetFontCache() : nullptr;
    GlyphFontRequest request;
    request.fontName = names.service.GetString();
    request.embedded = font->IsEmbedded() ? 1 : 0;
    request.fontId = font->GetFontId();
    request.vertical = font->IsVertical();
    request.sizeX = request.sizeY = kBoxRequestSize;
    // The glyph's matrix is the font size and scaling, the text matrix and
    // the CTM, placed at the glyph's origin: one linear part for the whole
    // string, and the origin in device space is the glyph's own.
    const DPKMatrix& tm = text.textMatrix;
    const DPKMatrix toText{fs * hs * tm.a, fs * hs * tm.b, fs * tm.c, fs * tm.d, 0, 0};
    DPKMatrix toDevice;
    DPKMultiplyMatrix(toText, m_state->ctm, toDevice);
    m_runCodes.clear();
    try {
        m_runCodes.reserve(static_cast<size_t>(string.GetLength()));
    } catch (const std::bad_alloc&) {
    }
    WalkShownGlyphs(text, string, true, [&](const ShownGlyph& g) {
        auto* glyph = new (std::nothrow) DPKTextGlyph;
        if (glyph == nullptr)
            return;
        glyph->code = g.code;
        const int count = std::clamp(g.count, 0, 8);
        for (int i = 0; i < count; ++i)
            glyph->unicode[i] = g.unicode[i];
        glyph->glyphIndex = g.glyphIndex;
        // A new glyph's name is empty, as most fonts leave it.
        if (!g.glyphName.empty())
            DPKWidenNameInto(g.glyphName, glyph->glyphName);
        glyph->originX = g.x;
        glyph->originY = g.y;
        glyph->advance = DPKTruncateToInt32(g.w0 * 1000);
        glyph->verticalAdvance = DPKTruncateToInt32(g.w1 * 1000);
        glyph->verticalOriginX = DPKTruncateToInt32(g.vx * 1000);
        glyph->verticalOriginY = DPKTruncateToInt32(g.vy * 1000);
        const DPKRect em = GlyphEmBox(*font, cache, request, g.w0, g.code, g.unicode[0], g.glyphIndex, g.glyphName);
        toDevice.e = g.x;
        toDevice.f = g.y;
        double x = 0, y = 0;
        BoxCorner(em.left, em.bottom, toDevice, x, y);
        glyph->left = glyph->right = x;
        glyph->top = glyph->bottom = y;
        const double corners[3][2] = {{em.right, em.bottom}, {em.left, em.top}, {em.right, em.top}};
        for (const auto& corner : corners) {
            BoxCorner(corner[0], corner[1], toDevice, x, y);
            glyph->left = std::min(glyph->left, x);
            glyph->right = std::max(glyph->right, x);
            glyph->top = std::max(glyph->top, y);
            glyph->bottom = std::min(glyph->bottom, y);
        }
        run.AddGlyph(glyph);
        try {
            m_runCodes.insert(m_runCodes.end(), glyph->unicode, glyph->unicode + count);
        } catch (const std::bad_alloc&) {
        }
    });
    if (run.glyphs == nullptr)
        return;

    // Code points that make no characters: the run's text is the first
    // glyph's code.
    if (!DPKAssignCodePoints(m_runCodes.data(), static_cast<int>(m_runCodes.size()), run.text)) {
        run.glyphs->unicode[0] = run.glyphs->code;
        run.glyphs->unicode[1] = 0;
        const wchar_t first[2] = {static_cast<wchar_t>(run.glyphs->code), L'\0'};
        run.text = first;
    }

    const int32_t marked = GetMarkedContentNumber();
    if (m_textList != nullptr) {
        const DPKSegmentNode* clip = m_state->clipState != nullptr ? m_state->clipState->GetClipPath() : nullptr;
        m_textList->AddRun(&run, clip, marked);
    }
    if (displayList != nullptr) {
        run.markedContent = marked;
        int number = 0;
        int generation = 0;
        run.fontObject = font->GetFontValue().GetRef(number, generation) ? number : 0;
        run.lineWidth = m_state->lineWidth * std::fabs(m_state->ctm.a);
        displayList->AdoptTextRun(&run, m_state);
    }
}

void CDPKContentInterpreter::Op_Tj_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextOrStart();
    if (text == nullptr || !PrepareTextModeShow(*text))
        return;
    if (const CDPKString* string = operands[0].IsString() ? operands[0].GetString() : nullptr)
        ShowInTextMode(*text, *string);
}

void CDPKContentInterpreter::Op_TJ_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextOrStart();
    const CDPKArray* array = operands[0].IsArray() ? operands[0].GetArray() : nullptr;
    if (text == nullptr || array == nullptr || !PrepareTextModeShow(*text))
        return;
    const int count = array->GetCount();
    // A lone element is shown when it is a string; a lone number moves
    // nothing.
    if (count == 1) {
        CDPKValue element;
        array->GetAt(element, 0);
        if (element.IsString())
            ShowInTextMode(*text, *element.GetString());
        return;
    }
    const int vertical = text->font->IsVertical();
    for (int i = 0; i < count; ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (element.IsString())
            ShowInTextMode(*text, *element.GetString());
        else if (element.IsNumber())
            text->AdvanceByAmount(-element.GetNumber() * 0.001 * std::fabs(text->fontSize), vertical);
    }
}

void CDPKContentInterpreter::Op_Quote_Text(CDPKValue* operands, int count)
{
    NextLineAndShow(operands, count, &CDPKContentInterpreter::Op_Tj_Text);
}

void CDPKContentInterpreter::Op_DQuote_Text(CDPKValue* operands, int count)
{
    SpaceAndQuote(operands, count, &CDPKContentInterpreter::Op_Quote_Text);
}

void CDPKContentInterpreter::Op_q_Text(CDPKValue*, int)
{
    if (CDPKGState* pushed = CDPKGState::Push(m_state))
        m_state = pushed;
}

void CDPKContentInterpreter::Op_Q_Text(CDPKValue*, int)
{
    if (CDPKGState* restored = CDPKGState::Pop(m_state))
        m_state = restored;
}

void CDPKContentInterpreter::Op_cm_Text(CDPKValue* operands, int) { ConcatOperandMatrix(operands); }

void CDPKContentInterpreter::Op_Do_Text(CDPKValue* operands, int)
{
    const bool textOnly = m_runMode == DPK_MODE_TEXT;
    CDPKResources* resources = textOnly && m_textResources != nullptr ? m_textResources : m_resources;
    if (resources == nullptr)
        resources = m_textResources;
    if (!operands[0].IsName() || resources == nullptr || m_state == nullptr)
        return;
    CDPKValue form;
    resources->Lookup(form, kDPKResXObject, operands[0].GetName());
    if (!form.IsStream())
        return;
    CDPKValue dictionary;
    DPKStreamDict(dictionary, form);
    CDPKDict* dict = dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue subtype;
    dict->GetByName(subtype, "Subtype");
    if (!DPKIsNameValue(subtype, "Form"))
        return;
    // A form that reaches itself is not entered again.
    const void* key = form.GetObject();
    for (const void* busy : g_busyForms)
        if (busy == key)
            return;
    if (g_busyForms.empty())
        g_formRuns = 0;
    if (++g_formRuns > kMaxFormRuns)
        return;

    std::unique_ptr<CDPKGState> state(CDPKGState::CopyFrom(CDPKGState::Create(), m_state));
    if (state == nullptr)
        return;
    CDPKValue matrix;
    dict->GetByName(matrix, "Matrix");
    if (const CDPKArray* values = matrix.IsArray() ? matrix.GetArray() : nullptr; values && values->GetCount() == 6) {
        double m[6];
        for (int i = 0; i < 6; ++i) {
            CDPKValue element;
            values->GetAt(element, i);
            m[i] = DPKOperandNumber(element);
        }
        state->ConcatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    g_busyForms.push_back(key);
    {
        CDPKContentInterpreter nested;
        nested.SetTextPage(m_textPage);
        // The form's text joins the text list inside the marked content
        // the form was shown in.
        nested.SetTextList(m_textList);
        if (!m_markedNumbers.empty())
            nested.m_markedNumbers.push_back(m_markedNumbers.back());
        nested.Run(nullptr, m_document, form, state.get(), resources->GetCache(), resources,
                   textOnly ? DPK_MODE_TEXT : DPK_MODE_TEXT_MARKED);
    }
    g_busyForms.pop_back();
}

void CDPKContentInterpreter::Op_BI_Text(CDPKValue*, int)
{
    CDPKInlineImageStream* raw = nullptr;
    CDPKByteStream* stream = ParseInlineImage(&raw);
    if (stream == nullptr)
        return;
    stream->AddRef();
    if (raw != nullptr)
        DrainInlineData(raw);
    stream->Release();
}

void CDPKContentInterpreter::OpenMarkedContent(const CDPKValue* properties)
{
    int32_t number = GetMarkedContentNumber();
    CDPKValue dictionary;
    if (properties != nullptr && properties->IsDict()) {
        dictionary = *properties;
    } else if (properties != nullptr && properties->IsName()) {
        // A named property list lives in the Properties of the resources,
        // a form's falling back on its parents'.
        CDPKResources* resources = m_resources != nullptr ? m_resources : m_textResources;
        for (; resources != nullptr && !dictionary.IsDict(); resources = resources->GetParent()) {
            CDPKDict* dict = resources->GetResourcesValue().GetDict();
            CDPKValue list;
            if (dict != nullptr)
                dict->GetByName(list, "Properties");
            if (CDPKDict* entries = list.GetDict())
                entries->GetByName(dictionary, properties->GetName());
        }
    }
    if (CDPKDict* dict = dictionary.GetDict()) {
        CDPKValue mcid;
        dict->GetByName(mcid, "MCID");
        if (mcid.IsInteger())
            number = mcid.GetInteger();
    }
    try {
        m_markedNumbers.push_back(number);
    } catch (const std::bad_alloc&) {
    }
}

void CDPKContentInterpreter::CloseMarkedContent()
{
    if (!m_markedNumbers.empty())
        m_markedNumbers.pop_back();
}
