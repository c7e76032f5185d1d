/*
 * Splits a plain text at line feeds and has m_para lay the pieces out one below the other. Layout
 * resets the per-call state, derives the work area and matrix from m_outer and the writing mode,
 * then walks the text by m_textPosition. Paragraph either drops a blank line or adds spacing,
 * guesses the language and calls m_para, whose last baseline and descent move m_currentPosition
 * down. An engine must be attached before a font can be set, and a font must be set before a
 * layout yields anything.
 */
#include "Engine/Layout/Simple/SimpleBlockProcessor.h"

#include <cmath>
#include <cwchar>
#include <mutex>

#include <linebreak.h>

#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Layout/Text/CharClass.h"
#include "Engine/Layout/Text/GuessLanguage.h"

namespace {

// Keeps only the size, as X1 and Y1; the position is dropped and swapped corners do no harm.
// Corners (110, 20) and (10, 220) give 100 and 200. Null yields a default box.
__MP_BOX SizeOf(const __MP_BOX* rect)
{
    __MP_BOX box;
    if (rect != nullptr) {
        box.X1 = std::fabs(rect->X1 - rect->X0);
        box.Y1 = std::fabs(rect->Y1 - rect->Y0);
    }
    return box;
}

// White space other than the line feed that ends the paragraph.
bool IsBlankChar(wchar_t c) { return c != L'\n' && charclass::IsWhite(c); }

} // namespace

CSimpleBlockProcessor::CSimpleBlockProcessor(const __MP_BOX* rect)
    : m_para(SizeOf(rect), SizeOf(rect).X1), m_work(SizeOf(rect)), m_outer(SizeOf(rect))
{
    // libunibreak needs its tables set up before breaks are looked up. The once flag does this a
    // single time per process and makes processors built at once on other threads wait for it.
    static std::once_flag unibreak;
    std::call_once(unibreak, [] { init_linebreak(); });
}

CSimpleBlockProcessor::~CSimpleBlockProcessor() { ReleaseFontEngine(); }

bool CSimpleBlockProcessor::AttachFontEngine(IMPFontEngine* engine, int unit, int dpi)
{
    if (engine != nullptr) {
        m_engine = std::make_unique<CMPFontEngineDecorator>();
        m_engine->AttachEngine(engine);
        m_callersEngine = true;
        return true;
    }
    // Held locally until InitEngine returns 0, so a failed start destroys the new engine and
    // leaves m_engine as it was.
    auto own = std::make_unique<CMPFontEngine>(unit, dpi);
    if (own->InitEngine() != 0) {
        return false;
    }
    m_engine = std::make_unique<CMPFontEngineDecorator>(own.release());
    m_callersEngine = false;
    return true;
}

// Does nothing without an engine, so the destructor may call it again after an explicit release.
void CSimpleBlockProcessor::ReleaseFontEngine()
{
    if (m_engine) {
        m_engine->ReleaseEngine();
        m_engine.reset();
    }
}

// Takes effect at the next layout, which derives m_work from m_outer.
void CSimpleBlockProcessor::SetLayoutRect(const __MP_BOX* rect) { m_outer = SizeOf(rect); }

int CSimpleBlockProcessor::SetHyphenationLanguage(int code)
{
    // Detection reports success whatever m_para answers; for a given language the caller learns
    // whether it was accepted.
    if (code == kHyphenDetect) {
        m_para.SetHyphenationLanguage(code);
        return 1;
    }
    return m_para.SetHyphenationLanguage(code) ? 1 : 0;
}

void CSimpleBlockProcessor::SetWritingMode(int mode)
{
    m_writingMode = mode;
    m_para.SetWritingMode(mode);
    if (m_engine) {
        m_engine->SetVertical(mode);
    }
}

void CSimpleBlockProcessor::SetLineGap(double gap)
{
    // Needed twice: m_para gets it for its lines, and Paragraph uses this copy for the space
    // between paragraphs.
    m_lineGap = gap;
    m_para.SetLineGap(gap);
}

int CSimpleBlockProcessor::SelectSlot(int which, int kind, const wchar_t* name, double size)
{
    if ((which != 0 && which != 1) || name == nullptr || !m_engine || m_engine->GetEngine() == nullptr) {
        return 0;
    }
    if (size >= 0 || kind == 0) {
        m_textSize = size;
        m_para.SetTextSize(size);
    }
    // A negative size for a font file means the text size already set: after SetTextSize(12), a
    // size of -1 selects the file at 12.
    const double useSize = kind == 1 && size < 0 ? m_textSize : size;
    const int ok =
        kind == 0 ? m_engine->SelectFontByName(name, useSize, 1, 1) : m_engine->SelectFontFile(name, useSize, 1, 1);
    SimpleFontSlot& slot = which == 1 ? m_fontA : m_fontB;
    bool& set = which == 1 ? m_fontASet : m_fontBSet;
    slot.nKind = kind;
    slot.name = name;
    slot.dSize = useSize;
    // The slot is overwritten even when the engine refuses the font; the cleared flag then makes
    // Layout return kSimpleLayoutNothing until a selection for this slot succeeds.
    set = ok != 0;
    if (ok != 0) {
        SimpleFontSlot& other = which == 1 ? m_fontB : m_fontA;
        bool& otherSet = which == 1 ? m_fontBSet : m_fontASet;
        // The first font to succeed also fills the unset slot, so one font is enough for a layout.
        // Once filled, the other slot no longer follows changes to this one.
        if (!otherSet) {
            other = slot;
            otherSet = true;
        }
    }
    return ok;
}

int CSimpleBlockProcessor::SetFont(int which, const wchar_t* name, double size)
{
    return SelectSlot(which, 0, name, size);
}

int CSimpleBlockProcessor::SetFontFile(int which, const wchar_t* path, double size)
{
    return SelectSlot(which, 1, path, size);
}

void CSimpleBlockProcessor::SetTextSize(double size)
{
    if (size < 0) {
        return;
    }
    m_textSize = size;
    m_fontA.dSize = size;
    m_fontB.dSize = size;
    m_para.SetTextSize(size);
    if (m_engine) {
        m_engine->SetFontSize(size);
    }
}

int CSimpleBlockProcessor::LayoutText(const wchar_t* text, int measureOnly)
{
    return Layout(text, true, measureOnly != 0);
}

int CSimpleBlockProcessor::LayoutTextEx(const wchar_t* text, const uint8_t* startsParagraph, int measureOnly)
{
    // Null counts as false, meaning the text continues a paragraph begun earlier. This affects the
    // first paragraph only.
    return Layout(text, startsParagraph != nullptr && *startsParagraph != 0, measureOnly != 0);
}

int CSimpleBlockProcessor::Layout(const wchar_t* text, bool firstStartsParagraph, bool measureOnly)
{
    m_textPosition = 0;
    m_startsParagraph = false;
    m_laidParagraph = false;
    m_blankLineCount = 0;
    m_language = "zh";
    m_languageRangeEnd = 0;

    if (!m_enumerator) {
        m_enumerator = std::make_unique<CSimpleBlockLayoutEnumerator>();
    }
    if (m_writingMode == 0) {
        m_work = m_outer;
        m_enumerator->SetMatrix(1, 0, 0, 1, 0, 0);
    } else {
        // Vertical text is laid out in a turned area with the sides swapped. Read in the usual a,
        // b, c, d, e, f order, the matrix sends (x, y) to (width - y, x): in a 300 by 500
        // rectangle, (40, 10) lands at (290, 40), so lines run down and follow each other from the
        // right.
        m_work = __MP_BOX{0, 0, m_outer.Y1 - m_outer.Y0, m_outer.X1 - m_outer.X0};
        m_enumerator->SetMatrix(0, 1, -1, 0, m_outer.X1 - m_outer.X0, 0);
    }
    m_currentPosition = m_work.Y0;
    if (!m_fontASet || !m_fontBSet || text == nullptr || !(m_work.Y0 < m_work.Y1) || !(m_work.X0 < m_work.X1) ||
        *text == 0 || !m_engine) {
        return kSimpleLayoutNothing;
    }
    m_text.assign(text);

    m_engine->SetScriptHint(charclass::ScriptHintOf(m_text.data(), static_cast<int>(m_text.size())));

    m_para.SetEnumerator(m_enumerator.get());
    m_para.AttachFonts(m_engine.get(), m_fontA, m_fontB);

    bool first = true;
    m_startsParagraph = firstStartsParagraph;
    while (m_textPosition < m_text.size()) {
        size_t end = m_text.find(L'\n', m_textPosition);
        // The line feed belongs to the paragraph it ends: "a\n\nb" gives the ranges 0-2, 2-3 and
        // 3-4. A feed at the very end opens no further paragraph.
        end = end == std::wstring::npos ? m_text.size() : end + 1;
        const int result = Paragraph(m_textPosition, end, first, measureOnly);
        m_textPosition = end;
        first = false;
        if (result != kSimpleLayoutDone) {
            return result;
        }
    }
    return kSimpleLayoutDone;
}

bool CSimpleBlockProcessor::IsBlankParagraph(size_t start, size_t end) const
{
    for (size_t i = start; i < end; ++i) {
        const wchar_t c = m_text[i];
        if (c == L'\n') {
            return true;
        }
        if (!IsBlankChar(c)) {
            return false;
        }
    }
    // Reached when the last paragraph has no feed and holds only white space; an empty range is
    // not blank.
    return end > start;
}

void CSimpleBlockProcessor::AppendBlankParagraph(size_t start, size_t end, bool measureOnly)
{
    const __MP_LINEINFO* last = m_enumerator->LastLine();
    // Dropped characters still get records, so they stay in the character count. They sit as empty
    // boxes on the last line's baseline and are added to that line's count, or lie at the current
    // position if there is no line yet.
    const double baseline = last != nullptr ? last->dBaseline : m_currentPosition;
    for (size_t i = start; i < end; ++i) {
        __MP_CHARINFO record;
        record.nChar = m_text[i];
        if (!measureOnly) {
            record.x = 0;
            record.y = baseline;
            record.box = {0, baseline, 0, baseline};
        }
        m_enumerator->AddRecord(record);
    }
    const int count = static_cast<int>(end - start);
    if (!measureOnly) {
        m_enumerator->GrowLastLine(count);
    }
    m_enumerator->AddCharCount(count);
}

int CSimpleBlockProcessor::Paragraph(size_t start, size_t end, bool first, bool measureOnly)
{
    const bool blank = IsBlankParagraph(start, end);
    if (!first)
        m_startsParagraph = true;
    // Dropped blank lines are dropped wherever they stand, the text's first
    // paragraph too: a page that starts inside a run of them shows none.
    if (blank && (m_blankLineMode == 2 || (m_blankLineMode == 1 && m_blankLineCount > 0))) {
        ++m_blankLineCount;
        AppendBlankParagraph(start, end, measureOnly);
        return kSimpleLayoutDone;
    }
    // Space goes between paragraphs, not above the first one laid out.
    if (m_laidParagraph) {
        const double lineHeight = m_para.GetLineHeight();
        if (start > 0 && m_text[start - 1] == L'\n' && m_paraSpacing > 0) {
            // Both values are in line heights, and the larger wins so that paragraphs stand no
            // closer than the line gap asks. Height 20, spacing 0.5 and gap 1.2 add 10, not 4.
            m_currentPosition += lineHeight * std::max(m_paraSpacing, m_lineGap - 1);
        } else if (m_lineGap > 0) {
            m_currentPosition += (m_lineGap - 1) * lineHeight;
        }
    }
    m_blankLineCount = blank ? m_blankLineCount + 1 : 0;

    // One guess covers at least 20 characters, up to the next feed, so short paragraphs share it.
    // With feeds at 5 and 30, the paragraphs at 0 and 6 use one guess and the one at 31 starts
    // another.
    if (m_textPosition >= m_languageRangeEnd) {
        size_t rangeEnd = m_text.size();
        if (m_textPosition + 20 < m_text.size()) {
            const size_t feed = m_text.find(L'\n', m_textPosition + 20);
            rangeEnd = feed == std::wstring::npos ? m_text.size() : feed;
        }
        m_language = GuessLanguage(m_text.c_str() + m_textPosition, static_cast<int>(rangeEnd - m_textPosition));
        m_languageRangeEnd = rangeEnd;
    }

    m_para.SetArea(m_work.X0, m_currentPosition, m_work.X1, m_work.Y1, m_outer.X1 - m_outer.X0);
    const int result = m_para.LayoutParagraph(m_text.c_str() + start, static_cast<int>(end - start), m_startsParagraph,
                                              m_language, measureOnly);
    // Next top edge, just under the last line; a negative descent moves it down.
    m_currentPosition = m_para.GetBaseline() - m_para.GetDescent();
    m_laidParagraph = true;
    return result;
}
