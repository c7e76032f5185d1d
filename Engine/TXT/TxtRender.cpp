#include "Engine/TXT/TxtRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <sys/stat.h>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"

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

// Font ids of the renderer's font cache.
constexpr int kNarrowFontId = 1;
constexpr int kWideFontId = 2;

constexpr uint32_t kInk = 0xFF000000;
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

} // namespace

CTxtRender::CTxtRender() = default;

CTxtRender::~CTxtRender() { Close(); }

void CTxtRender::Close()
{
    DestroySimpleBlockProcessor(m_processor);
    m_processor = nullptr;
    m_engine.reset();
    if (m_cache) {
        m_cache->ReleaseFaces();
        m_cache.reset();
    }
    m_registry.reset();
    if (m_layoutStarted) {
        UninitLayoutEngine();
        m_layoutStarted = false;
    }
}

int CTxtRender::OpenFont(int slot, const std::wstring& name, int fontId, int charset, std::string* error)
{
    CWideString path;
    if (name.empty() || !m_registry->FindFontFile(name.c_str(), path, nullptr) || path.IsEmpty()) {
        return Fail(error, kNoFontFile, "no font file for the font name " + Narrow(name));
    }
    const std::wstring file(path.GetString());
    const std::string shown = file == name ? Narrow(name) : Narrow(name) + " (" + Narrow(file) + ")";
    // The layout measures on the face the cache draws the name with.
    if (m_processor->SetFont(slot, name.c_str(), m_options.fontSize) != 1) {
        return Fail(error, kFontOpenFailed, "cannot open font " + shown);
    }
    CWideString resolved(name.c_str());
    int style = 0;
    if (m_cache->ResolveFont(resolved, &style, charset, fontId, 1) != 1 ||
        m_cache->SetDefaultFontForCharset(name.c_str(), charset) != 1) {
        return Fail(error, kFontCacheFailed, "the font cache cannot open font " + shown);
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

        std::wstring root = options.resourceRoot;
        if (!root.empty() && root.back() != L'/') {
            root += L'/';
        }
        if (!root.empty() && !IsFolder(root + L"Resource")) {
            return Fail(error, kNoResourceFolder, "no resource folder " + Narrow(root) + "Resource");
        }
        m_layoutStarted = InitLayoutEngine(root.empty() ? nullptr : root.c_str()) == 1;
        if (!m_layoutStarted) {
            return Fail(error, kLayoutNotStarted, "the layout engine could not start");
        }
        m_registry = std::make_unique<CFontRegistry>();
        for (const TxtFontFile& font : options.fontFiles) {
            m_registry->RegisterFontFile(font.name.c_str(), font.path.c_str());
        }
        const wchar_t* rootText = GetLayoutResourceRoot();
        m_registry->LoadResourceFonts(rootText != nullptr ? rootText : L"", 1);
        m_cache = std::make_unique<CFontCache>();
        m_cache->SetRegistry(m_registry.get());
        m_cache->InitFreeType();

        m_engine = std::make_unique<CMPFontEngine>(kLayoutUnitPixel, 0, m_cache.get());
        if (m_engine->InitEngine() != 0) {
            Close();
            return Fail(error, kFontEngineFailed, "the font engine could not start");
        }
        m_processor = CreateSimpleBlockProcessor(&rect, kLayoutUnitPixel, 0, m_engine.get());
        if (m_processor == nullptr) {
            Close();
            return Fail(error, EngineResult::kOutOfMemory, "out of memory");
        }
        const struct {
            int slot;
            const std::wstring& name;
            int fontId;
            int charset;
        } fonts[] = {{1, options.wideFont, kWideFontId, kCharsetGb2312},
                     {0, options.narrowFont, kNarrowFontId, kCharsetAnsi}};
        for (const auto& font : fonts) {
            const int status = OpenFont(font.slot, font.name, font.fontId, font.charset, error);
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

int CTxtRender::DrawPage(const TxtPage& page, __EK_BITMAPBUFFER_DEV& target, std::string* error)
{
    if (!m_cache) {
        return Fail(error, kNotOpen, "no fonts opened");
    }
    CDrawDevice* made = nullptr;
    const int status = CreateDrawDevice(kTargetBitmapBuffer, &target, &made);
    std::unique_ptr<CDrawDevice> device(made);
    if (status != 0 || !device) {
        return Fail(error, status != 0 ? status : EngineResult::kOutOfMemory,
                    "no drawing device for the page buffer (status " + std::to_string(status) + ")");
    }
    if (!device->AttachTarget(kTargetBitmapBuffer, &target, 0, nullptr, nullptr)) {
        return Fail(error, kTargetRefused, "the drawing device refused the page buffer");
    }
    device->SetRenderFlags(CDrawDevice::kFlagAntiAlias | CDrawDevice::kFlagPathAntiAlias);
    device->GetBrush()->SetColor(kInk);

    // The cache sizes faces in whole pixels; the layout measured at the
    // exact size, which the nearest whole size follows best.
    const double pixels = std::max(1.0, std::round(m_options.fontSize));
    GlyphFontRequest fonts[2];
    fonts[0].fontName = m_options.narrowFont.c_str();
    fonts[0].fontId = kNarrowFontId;
    fonts[1].fontName = m_options.wideFont.c_str();
    fonts[1].fontId = kWideFontId;
    for (GlyphFontRequest& font : fonts) {
        font.sizeX = pixels;
        font.sizeY = pixels;
    }
    for (const __MP_CHARINFO& record : page.records) {
        if (!record.bVisible) {
            continue;
        }
        GlyphRequest glyph;
        glyph.code = record.nChar;
        glyph.unicode = record.nChar;
        glyph.originX = m_margin + record.x;
        glyph.originY = m_margin + record.y;
        GlyphBitmapView view;
        double left = 0;
        double top = 0;
        m_cache->GetGlyphBitmapLocked(fonts[record.nWide ? 1 : 0], glyph, 1, &view, &left, &top, 1);
        if (view.pixels != nullptr && view.width > 0 && view.rows > 0) {
            const GlyphCoverageImage image{0, view.width, view.rows, view.pitch, view.pixels};
            device->DrawGlyphBitmap(&image, left, top);
        }
        CFontCache::FreeGlyphHandles(&view);
    }
    device->DetachTarget();
    return EngineResult::kOk;
}
