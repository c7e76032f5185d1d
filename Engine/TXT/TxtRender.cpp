#include "Engine/TXT/TxtRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <sys/stat.h>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineFolders.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Document/TextRenderer.h"
#include "Engine/VELM/Document/XEKEngine.h"

namespace {

using EngineResult::Location;

constexpr int kFile = EngineResult::LocationFile::kTxtRender;
constexpr int kBadPageSize = Location(kFile, 10);
constexpr int kBadFontSize = Location(kFile, 11);
constexpr int kNoResourceFolder = Location(kFile, 20);
constexpr int kLayoutNotStarted = Location(kFile, 21);
constexpr int kFontEngineFailed = Location(kFile, 22);
constexpr int kNoFontFile = Location(kFile, 30);
constexpr int kFontOpenFailed = Location(kFile, 31);
constexpr int kFontCacheFailed = Location(kFile, 32);
constexpr int kNotOpen = Location(kFile, 40);
constexpr int kPastEnd = Location(kFile, 41);
constexpr int kNoFontForChar = Location(kFile, 42);
constexpr int kLayoutFailed = Location(kFile, 43);
constexpr int kEmptyPage = Location(kFile, 44);
constexpr int kTargetRefused = Location(kFile, 50);

// The renderer's processor slots: font A sets wide (East Asian) characters,
// font B all others.
constexpr int kWideSlot = 1;
constexpr int kNarrowSlot = 0;

// What the reading kit hands the renderer for a page: a bitmap buffer
// target, glyphs anti-aliased, opaque black ink.
constexpr int kPageRenderFlags = 8;
constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
constexpr XEKTextColor kInk{255, 0, 0, 0};

// How far past the first guess a block looks for the end of a paragraph.
constexpr size_t kParagraphCutFactor = 16;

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

int Fail(std::string* error, int code, const std::string& message)
{
    if (error != nullptr) {
        *error = message;
    }
    return code;
}

bool IsFolder(const std::wstring& path)
{
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path.c_str(), kCodePageLocale));
    struct stat info {};
    return narrow && stat(narrow.get(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Line ends and tabs take room in the layout but have no glyph.
bool HasNoGlyph(int ch) { return ch == L'\t' || ch == L'\n' || ch == L'\r'; }

} // namespace

CTxtRender::CTxtRender() = default;

CTxtRender::~CTxtRender() { Close(); }

void CTxtRender::Close()
{
    if (m_renderer != nullptr) {
        XEKReleaseTextRenderer(m_renderer);
        m_renderer = nullptr;
    }
    m_processor = nullptr;
}

int CTxtRender::OpenFont(int slot, const std::wstring& name, int charset, std::string* error)
{
    CWideString path;
    CFontRegistry* registry = XEKGetFontRegistry();
    if (name.empty() || registry == nullptr || !registry->FindFontFile(name.c_str(), path, nullptr) ||
        path.IsEmpty()) {
        return Fail(error, kNoFontFile, "no font file for the font name " + Narrow(name));
    }
    const std::wstring file(path.GetString());
    const std::string shown = file == name ? Narrow(name) : Narrow(name) + " (" + Narrow(file) + ")";
    // The default font of the charset is what the renderer falls back to
    // for characters the selected face lacks; the kit sets it before the
    // processor's fonts. The font manager takes it only when the face opens.
    m_renderer->SetDefaultFont(name.c_str(), charset);
    const wchar_t* taken = m_renderer->GetDefaultFontName(charset);
    if (taken == nullptr || name != taken) {
        return Fail(error, kFontOpenFailed, "cannot open font " + shown);
    }
    if (m_processor->SetFont(slot, name.c_str(), m_options.fontSize) != 1) {
        return Fail(error, kFontCacheFailed, "the layout cannot select font " + shown);
    }
    return EngineResult::kOk;
}

int CTxtRender::Open(const TxtRenderOptions& options, std::string* error)
{
    Close();
    try {
        m_options = options;
        if (options.pageWidth <= 0 || options.pageHeight <= 0) {
            return Fail(error, kBadPageSize, "the page size must be positive");
        }
        if (!(options.fontSize > 0)) {
            return Fail(error, kBadFontSize, "the font size must be positive");
        }
        // A twentieth of the shorter side: the text area is never empty.
        m_margin = std::min(options.pageWidth, options.pageHeight) / 20;
        const __MP_BOX rect{0, 0, static_cast<double>(options.pageWidth - 2 * m_margin),
                            static_cast<double>(options.pageHeight - 2 * m_margin)};

        // The renderer stands on the started VELM and layout engines and
        // reads their resource root; it starts nothing itself.
        if (!XEKIsInitialized()) {
            return Fail(error, kLayoutNotStarted, "the engine is not started");
        }
        const wchar_t* root = EngineResourceRoot();
        if (root == nullptr || !IsFolder(std::wstring(root) + L"Resource")) {
            return Fail(error, kNoResourceFolder,
                        "no resource folder " + Narrow(root != nullptr ? root : L"") + "Resource");
        }
        for (const TxtFontFile& font : options.fontFiles) {
            XEKRegisterFont(font.name.c_str(), font.path.c_str());
        }
        const int made = XEKCreateTextRenderer(&m_renderer);
        if (made != EngineResult::kOk) {
            Close();
            return Fail(error, made, made == EngineResult::kOutOfMemory ? "out of memory" : "no text renderer");
        }
        m_processor = m_renderer->GetProcessor();
        if (m_processor == nullptr) {
            Close();
            return Fail(error, kFontEngineFailed, "the font engine could not start");
        }
        m_processor->SetLayoutRect(&rect);
        const struct {
            int slot;
            const std::wstring& name;
            int charset;
        } fonts[] = {{kNarrowSlot, options.narrowFont, kCharsetAnsi}, {kWideSlot, options.wideFont, kCharsetGb2312}};
        for (const auto& font : fonts) {
            const int status = OpenFont(font.slot, font.name, font.charset, error);
            if (status != EngineResult::kOk) {
                Close();
                return status;
            }
        }
        // What a reader shows for a plain-text book by default: justified
        // paragraphs with their first line indented, no hyphenation.
        m_processor->SetAlignment(3);
        m_processor->SetFirstLineIndent(2.0);
        m_processor->SetHyphenationLanguage(0);
        return EngineResult::kOk;
    } catch (const std::bad_alloc&) {
        Close();
        return Fail(error, EngineResult::kOutOfMemory, "out of memory");
    }
}

void CTxtRender::SetText(const CWideString& text) { m_text = text; }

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

int CTxtRender::LayoutPage(size_t start, TxtPage& page, std::string* error)
{
    page = TxtPage{};
    page.start = start;
    if (m_processor == nullptr) {
        return Fail(error, kNotOpen, "no fonts opened");
    }
    const size_t length = TextLength();
    if (start >= length) {
        return Fail(error, kPastEnd, "the text ends before this page");
    }
    const wchar_t* text = m_text.GetString();
    const uint8_t startsParagraph = start == 0 || text[start - 1] == L'\n' ? 1 : 0;

    size_t want = m_options.blockChars;
    if (want == 0) {
        // Narrow letters can be a quarter of the size wide.
        const double columns = (m_options.pageWidth - 2.0 * m_margin) / (m_options.fontSize / 4);
        const double rows = (m_options.pageHeight - 2.0 * m_margin) / m_options.fontSize + 1;
        want = static_cast<size_t>(std::clamp(columns * rows, 256.0, 1e7));
    }
    try {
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
                return Fail(error, kNoFontForChar, "a font could not be selected for a character");
            }
            if (layout == nullptr || (result != kSimpleLayoutDone && result != kSimpleLayoutFull)) {
                return Fail(error, kLayoutFailed, "the text could not be laid out");
            }
            // A block that fits is retried with more text unless it was the rest.
            if (result == kSimpleLayoutFull || end == length) {
                break;
            }
            want = std::max(want * 4, (end - start) * 2);
        }

        page.count = static_cast<size_t>(std::max(layout->GetCharCount(), 0));
        if (page.count == 0) {
            layout->Clear();
            return Fail(error, kEmptyPage, "the layout placed no text on the page");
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
    } catch (const std::bad_alloc&) {
        page = TxtPage{};
        return Fail(error, EngineResult::kOutOfMemory, "out of memory");
    }
    return EngineResult::kOk;
}

int CTxtRender::DrawRecords(const TxtPage& page, int slot, __EK_BITMAPBUFFER_DEV& target, std::string* error)
{
    // A pass draws with the font the renderer's engine has selected: the
    // slot's own, so that each glyph comes from the face it was measured on.
    const std::wstring& name = slot == kWideSlot ? m_options.wideFont : m_options.narrowFont;
    m_renderer->GetFontEngine()->SelectFontByName(name.c_str(), m_options.fontSize, 1, 1);
    int status = m_renderer->BeginDraw(kTargetBitmapBuffer, &target, kIdentity, kPageRenderFlags);
    if (status == EngineResult::kOk) {
        m_renderer->SetTextColor(kInk);
        const bool oneFont = m_options.wideFont == m_options.narrowFont;
        for (const __MP_CHARINFO& record : page.records) {
            if (HasNoGlyph(record.nChar) || (!oneFont && (record.nWide ? kWideSlot : kNarrowSlot) != slot)) {
                continue;
            }
            const XEKTextPosition at{m_margin + record.x, m_margin + record.y};
            m_renderer->DrawChar(static_cast<uint32_t>(record.nChar), at);
        }
    }
    m_renderer->EndDraw();
    if (status == CXEKTextRenderer::kTargetRefused) {
        return Fail(error, kTargetRefused, "the drawing device refused the page buffer");
    }
    if (status != EngineResult::kOk) {
        const int shown = status == CXEKTextRenderer::kNoDevice ? EngineResult::kFailed : status;
        return Fail(error, shown, "no drawing device for the page buffer (status " + std::to_string(shown) + ")");
    }
    return EngineResult::kOk;
}

int CTxtRender::DrawPage(const TxtPage& page, __EK_BITMAPBUFFER_DEV& target, std::string* error)
{
    if (m_renderer == nullptr || m_processor == nullptr) {
        return Fail(error, kNotOpen, "no fonts opened");
    }
    // The kit sets one font for all characters and draws a page in one
    // pass; two fonts take a pass each.
    if (m_options.wideFont == m_options.narrowFont) {
        return DrawRecords(page, kNarrowSlot, target, error);
    }
    const int status = DrawRecords(page, kNarrowSlot, target, error);
    return status != EngineResult::kOk ? status : DrawRecords(page, kWideSlot, target, error);
}
