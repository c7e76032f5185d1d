/*
 * Draws text glyph by glyph onto a caller's target and supplies a block processor that measures
 * with the same font engine. The constructor builds context, font manager, font engine and
 * processor, each needing the one before, and keeps none of them when the processor is missing.
 * BeginDraw then makes the device, the text state and a painter; the clip, colour and glyph calls
 * answer kNotReady without them, and EndDraw frees them. A pass keeps the font that the engine had
 * selected at BeginDraw. Drawing glyphs and changing the default font hold the font manager's
 * write lock.
 */
#include "Engine/VELM/Document/TextRenderer.h"

#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/PageContent/Fonts/GlyphPainter.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// A wrong-state answer: no device, no painter, or no font manager.
constexpr int kNotReady = EngineResult::kFailed;

CXEKFontCache* TextRendererFontManagerOf(CXEKDocContext* context)
{
    return context != nullptr ? context->GetFontCache() : nullptr;
}

} // namespace

CXEKTextRenderer::CXEKTextRenderer(const CWideString& resourceFolder)
{
    m_context = new (std::nothrow) CXEKDocContext(resourceFolder.GetString());
    if (m_context == nullptr)
        return;
    m_context->SetFontHost(XEKFontCacheHost());
    if (m_context->CreateFontManager() == EngineResult::kOk) {
        m_fontEngine = new (std::nothrow) CXEKLayoutFontEngine(m_context->GetFontCache());
        if (m_fontEngine != nullptr) {
            const __MP_BOX empty{0, 0, 0, 0};
            m_processor = CreateSimpleBlockProcessor(&empty, 0, 0, m_fontEngine);
        }
    }
    // The processor stands for the whole chain: if a step before it failed it is null too, and
    // whatever was made is dropped in reverse order. BeginDraw then finds no font engine and
    // answers kNoFontEngine.
    if (m_processor == nullptr) {
        delete m_fontEngine;
        m_fontEngine = nullptr;
        delete m_context;
        m_context = nullptr;
    }
}

CXEKTextRenderer::~CXEKTextRenderer() { TearDown(); }

void CXEKTextRenderer::TearDown()
{
    // The order follows who uses whom: the pass points at the context, the processor was made with
    // the font engine, and the font engine with the context's font cache. Freeing the context
    // sooner would leave the others with dangling pointers.
    EndDraw();
    DestroySimpleBlockProcessor(m_processor);
    m_processor = nullptr;
    delete m_fontEngine;
    m_fontEngine = nullptr;
    if (m_ownsContext != 0)
        delete m_context;
    m_context = nullptr;
}

// The renderer must have been made with new, and neither it nor its processor or font engine may
// be used afterwards.
void CXEKTextRenderer::Release() { delete this; }

IMPFontEngine* CXEKTextRenderer::GetFontEngine() { return m_fontEngine; }

int CXEKTextRenderer::BeginDraw(int kind, void* target, const float* matrix, int renderFlags)
{
    if (m_device != nullptr)
        return CXEKTextRenderer::kPassOpen;
    if (m_fontEngine == nullptr)
        return CXEKTextRenderer::kNoFontEngine;
    if (target == nullptr)
        return EngineResult::kInvalidArgument;
    const int made = CreateDrawDevice(kind, target, &m_device);
    if (made != EngineResult::kOk || m_device == nullptr) {
        // A device made before the failure is not kept half set up.
        delete m_device;
        m_device = nullptr;
        // kFailed becomes kNoDevice, other errors pass through unchanged, and kOk with a null
        // device is reported as kOutOfMemory.
        if (made == EngineResult::kFailed)
            return CXEKTextRenderer::kNoDevice;
        return made != EngineResult::kOk ? made : EngineResult::kOutOfMemory;
    }
    // From here on a failed step leaves the device in m_device, and a further BeginDraw answers
    // kPassOpen until EndDraw has cleared it. EndDraw therefore belongs after these failures too.
    if (!m_device->AttachTarget(kind, target, 0, nullptr, nullptr))
        return CXEKTextRenderer::kTargetRefused;
    m_device->SetRenderFlags(renderFlags);

    m_textState = new (std::nothrow) CXEKTextState();
    if (m_textState == nullptr)
        return EngineResult::kOutOfMemory;
    m_textState->fill = true;
    m_textState->stroke = false;
    m_textState->context = m_context;
    // The pass draws with the font the processor last selected; the name is
    // copied because the engine's own changes with its next selection.
    m_textState->fontInfo = m_fontEngine->GetFontInfo();
    m_drawFontName = m_fontEngine->GetFontName();
    // fontInfo just points at the characters of m_drawFontName, so that member must not change
    // before EndDraw. An empty name is passed as null.
    m_textState->fontInfo.name = m_drawFontName.IsEmpty() ? nullptr : m_drawFontName.GetString();
    m_textState->fontInfo.size = m_fontEngine->GetSize();

    CFloatMatrix textMatrix;
    if (matrix != nullptr) {
        textMatrix.a = matrix[0];
        textMatrix.b = matrix[1];
        textMatrix.c = matrix[2];
        textMatrix.d = matrix[3];
        textMatrix.e = matrix[4];
        textMatrix.f = matrix[5];
    }
    // Either the device, or the matrix together with the font size, can call for outlines. The
    // path made here is handed to the painter and must outlive it.
    if (XEKWantsGlyphOutlines(m_device) || XEKTextNeedsOutlines(textMatrix, m_textState->fontInfo.size)) {
        m_glyphPath = m_device->CreatePath(nullptr);
        if (m_glyphPath == nullptr)
            return EngineResult::kOutOfMemory;
        m_painter =
            new (std::nothrow) CXEKGlyphPathPainter(m_textState, textMatrix, m_device, m_glyphPath, true);
    } else {
        m_painter = new (std::nothrow) CXEKGlyphBitmapPainter(m_textState, textMatrix, m_device);
    }
    return m_painter != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
}

int CXEKTextRenderer::EndDraw()
{
    // The painter was given the text state, the device and the path, so it goes before them. The
    // pointers are nulled and null ones do no harm, which lets EndDraw run with no pass open or
    // after a BeginDraw that stopped halfway.
    delete m_painter;
    m_painter = nullptr;
    delete m_textState;
    m_textState = nullptr;
    if (m_device != nullptr) {
        m_device->DetachTarget();
        delete m_device;
        m_device = nullptr;
    }
    delete m_glyphPath;
    m_glyphPath = nullptr;
    return EngineResult::kOk;
}

int CXEKTextRenderer::SetClipRect(const XEKClipRect& rect)
{
    if (m_device == nullptr)
        return kNotReady;
    m_device->ClipRect(rect.left, rect.top, rect.right, rect.bottom, 0);
    return EngineResult::kOk;
}

uint32_t CXEKTextRenderer::PackColor(const XEKTextColor& color)
{
    // Clamping comes before the shifts so that no component spills into its neighbour: an
    // unclamped green of 256 would set the lowest bit of red. Alpha 300, red -5, green 128 and
    // blue 16 give 0xFF008010. The unsigned type keeps alpha's shift by 24 from overflowing a
    // signed int.
    auto clamp = [](int32_t value) { return static_cast<uint32_t>(std::clamp<int32_t>(value, 0, 255)); };
    return clamp(color.alpha) << 24 | clamp(color.red) << 16 | clamp(color.green) << 8 | clamp(color.blue);
}

int CXEKTextRenderer::SetTextColor(const XEKTextColor& color)
{
    if (m_device == nullptr || m_painter == nullptr)
        return kNotReady;
    m_device->GetBrush()->SetColor(PackColor(color));
    return EngineResult::kOk;
}

int CXEKTextRenderer::DrawChar(uint32_t character, const XEKTextPosition& position)
{
    if (m_device == nullptr || m_painter == nullptr)
        return kNotReady;
    // The font manager's faces and glyph cache are shared by every user of
    // the context: drawing changes the current face.
    CRWLockGuard hold(TextRendererFontManagerOf(m_context)->GetLock(), CRWLockGuard::kWrite);
    const XEKGlyphRecord glyph;
    // The painter's own answer goes back to the caller, whereas DrawText answers kOk once its
    // arguments have passed.
    return m_painter->DrawGlyph(position.x, position.y, static_cast<int>(character), glyph, false);
}

int CXEKTextRenderer::DrawText(const wchar_t* text, const XEKTextPosition* positions, int count)
{
    if (m_device == nullptr || m_painter == nullptr)
        return kNotReady;
    if (text == nullptr || positions == nullptr)
        return EngineResult::kInvalidArgument;
    // One hold covers the whole run, so no other holder of this lock can change the current face
    // between two glyphs.
    CRWLockGuard hold(TextRendererFontManagerOf(m_context)->GetLock(), CRWLockGuard::kWrite);
    // The string's own end bounds the run: a count past it must not read
    // positions or characters that are not there.
    size_t length = std::wcslen(text);
    // A negative count means the whole string. For "abc", -1 and 5 both draw three glyphs, 2 draws
    // two and 0 draws none. The text needs its terminating null even when a count is given,
    // because the length is measured first.
    if (count >= 0 && static_cast<size_t>(count) < length)
        length = static_cast<size_t>(count);
    const XEKGlyphRecord glyph;
    for (size_t i = 0; i < length; ++i)
        m_painter->DrawGlyph(positions[i].x, positions[i].y, static_cast<int>(text[i]), glyph, false);
    return EngineResult::kOk;
}

const wchar_t* CXEKTextRenderer::GetDefaultFontName(int charset)
{
    CXEKFontCache* cache = TextRendererFontManagerOf(m_context);
    if (cache == nullptr)
        return nullptr;
    // The member keeps the characters alive after the return; the next call replaces them, so a
    // caller that needs the name longer must copy it.
    m_defaultFontName = XEKGetDefaultFontName(cache, charset);
    return m_defaultFontName.GetString();
}

int CXEKTextRenderer::SetDefaultFont(const wchar_t* name, int charset)
{
    CXEKFontCache* cache = TextRendererFontManagerOf(m_context);
    if (cache == nullptr)
        return kNotReady;
    // Like the kit, callers learn whether the font was taken from
    // GetDefaultFontName, not from this answer.
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    XEKSetDefaultFont(cache, name, charset);
    return EngineResult::kOk;
}
