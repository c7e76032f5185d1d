/*
 * Turns a range of plain text into a page of positioned characters, then paints those characters
 * as glyph bitmaps. Open must succeed first: it builds the font engine and the block processor
 * that borrows it, and Close takes them down in reverse. LayoutPage feeds the processor growing
 * blocks, sized by BlockEnd, until a page is full or the text runs out, and copies the result into
 * a TxtPage. DrawPage needs only that TxtPage, not the text, but it takes fonts, size and margin
 * from the current options, so a page must be drawn under the same Open that laid it out.
 */
#include "tools/TxtRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Base/Charset.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Layout/MPFontEngine.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawDevice.h"

namespace {

constexpr uint32_t kInk = 0xFF000000;
// How far past the first guess a block looks for the end of a paragraph.
constexpr size_t kParagraphCutFactor = 16;

// Used for error messages only, so a failed conversion yields "?" instead of a second error. The
// converter's buffer belongs to the caller and is released with delete[].
std::string Narrow(const std::wstring& text)
{
    char* utf8 = nullptr;
    if (WideToUTF8Alloc(&utf8, text.c_str(), -1) < 0 || utf8 == nullptr) {
        return "?";
    }
    std::string out(utf8);
    delete[] utf8;
    return out;
}

// The result is false in every case, so callers can report and leave in one return statement;
// error may be null.
bool Fail(std::string* error, const std::string& message)
{
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// The coverage of the glyph in the face's slot, one byte per pixel. Outlines
// are rendered anti-aliased; a font that only has bitmaps gives its
// one-bit images, spread to full coverage in scratch.
bool LoadCoverage(FT_Face face, unsigned ch, GlyphCoverageImage& image, std::vector<uint8_t>& scratch)
{
    // A character the font lacks gives index 0, which loads the font's missing-glyph shape rather
    // than failing.
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0 &&
        FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) {
        return false;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Blank glyphs such as spaces end here and draw nothing. Rows stored bottom-up have a negative
    // pitch and are refused too, since the row arithmetic below counts downward from buffer.
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr || bitmap.pitch <= 0) {
        return false;
    }
    image.mode = 0;
    image.width = static_cast<int>(bitmap.width);
    image.rows = static_cast<int>(bitmap.rows);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // The image borrows the slot's memory, so it must be drawn before the next glyph is loaded
        // into this face.
        image.pitch = bitmap.pitch;
        image.buffer = bitmap.buffer;
        return true;
    }
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return false;
    }
    // Zeroing the whole array matters because scratch is reused and would otherwise keep pixels of
    // the previous glyph.
    scratch.assign(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<size_t>(y) * static_cast<unsigned>(bitmap.pitch);
        for (unsigned x = 0; x < bitmap.width; ++x) {
            // The leftmost pixel is the high bit of each byte: x = 10 reads byte 1 with mask 0x20.
            if (row[x >> 3] & (0x80 >> (x & 7))) {
                scratch[static_cast<size_t>(y) * bitmap.width + x] = 255;
            }
        }
    }
    image.pitch = image.width;
    image.buffer = scratch.data();
    return true;
}

} // namespace

CTxtRender::CTxtRender() = default;

CTxtRender::~CTxtRender()
{
    Close();
}

void CTxtRender::Close()
{
    // The processor holds a raw pointer to the engine, so it goes first. The text is left alone
    // and survives a reopen.
    DestroySimpleBlockProcessor(m_processor);
    m_processor = nullptr;
    m_engine.reset();
    if (m_layoutStarted) {
        UninitLayoutEngine();
        m_layoutStarted = false;
    }
}

bool CTxtRender::Open(const TxtRenderOptions& options, std::string* error)
{
    Close();
    m_options = options;
    if (options.pageWidth <= 0 || options.pageHeight <= 0) {
        return Fail(error, "the page size must be positive");
    }
    // Written as a negation so that NaN is refused as well.
    if (!(options.fontSize > 0)) {
        return Fail(error, "the font size must be positive");
    }
    // A 600 x 800 page gets a margin of 30, leaving a text area of 540 x 740.
    m_margin = std::min(options.pageWidth, options.pageHeight) / 20;
    const __MP_BOX rect{0, 0, static_cast<double>(options.pageWidth - 2 * m_margin),
                        static_cast<double>(options.pageHeight - 2 * m_margin)};
    if (rect.X1 <= 0 || rect.Y1 <= 0) {
        return Fail(error, "the page leaves no room for text");
    }

    // The result only decides whether Close must call UninitLayoutEngine; any value but 1 does not
    // stop Open.
    m_layoutStarted = InitLayoutEngine(options.resourceRoot.empty() ? nullptr : options.resourceRoot.c_str()) == 1;
    m_engine = std::make_unique<CMPFontEngine>(kLayoutUnitPixel, 0);
    if (m_engine->InitEngine() != 0) {
        Close();
        return Fail(error, "the font engine could not start");
    }
    m_processor = CreateSimpleBlockProcessor(&rect, kLayoutUnitPixel, 0, m_engine.get());
    if (m_processor == nullptr) {
        Close();
        return Fail(error, "out of memory");
    }
    // Slot 1 is the wide font and slot 0 the narrow one; DrawPage's choice by nWide has to match.
    const struct {
        int slot;
        const std::wstring& path;
    } fonts[] = {{1, options.wideFont}, {0, options.narrowFont}};
    for (const auto& font : fonts) {
        if (m_processor->SetFontFile(font.slot, font.path.c_str(), options.fontSize) != 1) {
            Close();
            return Fail(error, "cannot open font " + Narrow(font.path));
        }
    }
    // What a reader shows for a plain-text book by default: justified
    // paragraphs with their first line indented, no hyphenation.
    m_processor->SetAlignment(3);
    m_processor->SetFirstLineIndent(2.0);
    m_processor->SetHyphenationLanguage(0);
    return true;
}

void CTxtRender::SetText(const CWideString& text)
{
    m_text = text;
}

// Expects start <= TextLength() and want >= 1, or the unsigned subtractions wrap. With start 0,
// want 1000 and a long text, the search begins at index 999 and returns the index after the first
// line feed, or 16000 if none comes before it.
size_t CTxtRender::BlockEnd(size_t start, size_t want) const
{
    const size_t length = TextLength();
    if (want >= length - start) {
        return length;
    }
    // Whole paragraphs lay out exactly as they do inside the full text. A
    // paragraph that runs on far beyond one page is cut instead, so that a
    // book without line feeds does not cost its whole length per page. The
    // page's lines end well before the cut and break the same; only the
    // language guess behind the line-break rules sees less of the paragraph.
    const size_t limit = length - start > kParagraphCutFactor * want ? start + kParagraphCutFactor * want : length;
    const wchar_t* text = m_text.GetString();
    for (size_t i = start + want - 1; i < limit; ++i) {
        if (text[i] == L'\n') {
            return i + 1;
        }
    }
    return limit;
}

bool CTxtRender::LayoutPage(size_t start, TxtPage& page, std::string* error)
{
    page = TxtPage{};
    page.start = start;
    if (m_processor == nullptr) {
        return Fail(error, "no fonts opened");
    }
    const size_t length = TextLength();
    if (start >= length) {
        return Fail(error, "the text ends before this page");
    }
    const wchar_t* text = m_text.GetString();
    // Testing start == 0 first keeps the look-back from reading before the text. A page that
    // continues a paragraph passes 0.
    const uint8_t startsParagraph = start == 0 || text[start - 1] == L'\n' ? 1 : 0;

    size_t want = m_options.blockChars;
    if (want == 0) {
        // Narrow letters can be a quarter of the size wide.
        const double columns = (m_options.pageWidth - 2.0 * m_margin) / (m_options.fontSize / 4);
        const double rows = (m_options.pageHeight - 2.0 * m_margin) / m_options.fontSize + 1;
        // The default 600 x 800 page at size 16 gives 135 columns by 47.25 rows, so 6378
        // characters. The clamp also keeps the conversion to size_t in range for tiny fonts.
        want = static_cast<size_t>(std::clamp(columns * rows, 256.0, 1e7));
    }
    ISimpleBlockLayoutEnumerator* layout = nullptr;
    for (;;) {
        const size_t end = BlockEnd(start, want);
        const std::wstring block(text + start, end - start);
        if ((layout = m_processor->GetLayoutEnumerator()) != nullptr) {
            layout->Clear();
        }
        const int result = m_processor->LayoutTextEx(block.c_str(), &startsParagraph, 0);
        layout = m_processor->GetLayoutEnumerator();
        if (result == kSimpleLayoutNoFont) {
            return Fail(error, "a font could not be selected for a character");
        }
        if (layout == nullptr || (result != kSimpleLayoutDone && result != kSimpleLayoutFull)) {
            return Fail(error, "the text could not be laid out");
        }
        // A block that fits is retried with more text unless it was the rest.
        if (result == kSimpleLayoutFull || end == length) {
            break;
        }
        // The second term guarantees a longer block. With want 256 and no line feed, the block is
        // already 4096 characters; 4 * 256 would only produce the same one again, while 8192 moves
        // on.
        want = std::max(want * 4, (end - start) * 2);
    }

    page.count = static_cast<size_t>(std::max(layout->GetCharCount(), 0));
    // A caller stepping forward by count would stay on this page forever, so an empty page is an
    // error.
    if (page.count == 0) {
        layout->Clear();
        return Fail(error, "the layout placed no text on the page");
    }
    layout->Reset();
    while (layout->NextChar()) {
        __MP_CHARINFO record;
        layout->GetCharInfo(&record);
        page.records.push_back(record);
    }
    layout->Reset();
    while (layout->NextLine()) {
        __MP_LINEINFO line;
        layout->GetLineInfo(&line);
        page.lines.push_back(line);
    }
    layout->Clear();
    return true;
}

bool CTxtRender::DrawPage(const TxtPage& page, __EK_BITMAPBUFFER_DEV& target, std::string* error)
{
    if (!m_engine) {
        return Fail(error, "no fonts opened");
    }
    CDrawDevice* made = nullptr;
    const int status = CreateDrawDevice(kTargetBitmapBuffer, &target, &made);
    // Owns the device before the status is looked at, so a device made alongside an error is freed
    // too.
    std::unique_ptr<CDrawDevice> device(made);
    if (status != 0 || !device) {
        return Fail(error, "no drawing device for the page buffer (status " + std::to_string(status) + ")");
    }
    if (!device->AttachTarget(kTargetBitmapBuffer, &target, 0, nullptr, nullptr)) {
        return Fail(error, "the drawing device refused the page buffer");
    }
    device->SetRenderFlags(CDrawDevice::kFlagAntiAlias | CDrawDevice::kFlagPathAntiAlias);
    device->GetBrush()->SetColor(kInk);

    const std::wstring* selected = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> scratch;
    for (const __MP_CHARINFO& record : page.records) {
        if (!record.bVisible) {
            continue;
        }
        const std::wstring& font = record.nWide ? m_options.wideFont : m_options.narrowFont;
        // Compares names, so identical wide and narrow fonts are selected once. A font that fails
        // leaves face null, and its characters are skipped without failing the page.
        if (selected == nullptr || *selected != font) {
            selected = &font;
            face = nullptr;
            if (m_engine->SelectFontFile(font.c_str(), m_options.fontSize, 1, 1) == 1) {
                face = m_engine->GetCurrentFace();
                // The layout measures at the exact size; the engine sets whole
                // pixels only.
                if (face != nullptr &&
                    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(m_options.fontSize * 64)), 72, 72) !=
                        0) {
                    face = nullptr;
                }
            }
        }
        GlyphCoverageImage image{};
        if (face == nullptr || !LoadCoverage(face, static_cast<unsigned>(record.nChar), image, scratch)) {
            continue;
        }
        // bitmap_top counts upward from the baseline while rows count downward, hence the
        // subtraction: margin 30, y 20 and top 12 put the first row at 38.
        device->DrawGlyphBitmap(&image, m_margin + record.x + face->glyph->bitmap_left,
                                m_margin + record.y - face->glyph->bitmap_top);
    }
    device->DetachTarget();
    return true;
}
