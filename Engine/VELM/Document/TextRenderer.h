// The plain-text renderer handed to the reading kit: a simple block
// processor that measures with the VELM fonts, the default fonts of its own
// font manager, and glyph drawing at positions the kit took from the
// processor's layout into a pixel buffer the kit owns. Each renderer has a
// document context of its own (and so its own font manager), so the
// background paginator's renderer never waits for the one drawing pages.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/EngineUse.h"
#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutEngineUse.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "Engine/VELM/Document/IXEKTextRenderer.h"

class CDrawDevice;
class CDrawPath;
class CXEKDocContext;
class CXEKGlyphPainter;
class CXEKLayoutFontEngine;
struct CXEKTextState;

class CXEKTextRenderer final : public IXEKTextRenderer {
public:
    // TXT pages are laid out and drawn through this renderer, so its codes
    // are the TXT drawing's codes.
    static constexpr int kFile = EngineResult::LocationFile::kTxtRender;
    static constexpr int kPassOpen = EngineResult::Location(kFile, 149);
    static constexpr int kNoFontEngine = EngineResult::Location(kFile, 150);
    static constexpr int kNoDevice = EngineResult::Location(kFile, 154);
    static constexpr int kTargetRefused = EngineResult::Location(kFile, 155);

    // Makes the context on the resource folder, its font manager, the font
    // engine and the processor; a renderer whose processor could not be made
    // still exists and answers GetProcessor with null.
    explicit CXEKTextRenderer(const CWideString& resourceFolder);
    ~CXEKTextRenderer() override;
    CXEKTextRenderer(const CXEKTextRenderer&) = delete;
    CXEKTextRenderer& operator=(const CXEKTextRenderer&) = delete;

    ISimpleBlockProcessor* GetProcessor() override { return m_processor; }
    IMPFontEngine* GetFontEngine() override;
    int BeginDraw(int kind, void* target, const float* matrix, int renderFlags) override;
    int EndDraw() override;
    int SetClipRect(const XEKClipRect& rect) override;
    int SetTextColor(const XEKTextColor& color) override;
    int DrawChar(uint32_t character, const XEKTextPosition& position) override;
    int DrawText(const wchar_t* text, const XEKTextPosition* positions, int count) override;
    const wchar_t* GetDefaultFontName(int charset) override;
    int SetDefaultFont(const wchar_t* name, int charset) override;
    void Release() override;

    // What a drawing pass holds, for tests.
    bool IsDrawing() const { return m_device != nullptr; }
    CDrawDevice* GetDevice() const { return m_device; }
    CXEKDocContext* GetContext() const { return m_context; }

    // Packs a colour as 0xAARRGGBB, each component clamped to 0-255.
    static uint32_t PackColor(const XEKTextColor& color);

private:
    void TearDown();

    // First, so that they go last: the engine, and the layout engine whose
    // language data and hyphenation the renderer's text is laid out with, stay
    // set up until the renderer has let go of everything.
    CEngineDocument m_engineDocument{XEKEngineUse()};
    CEngineDocument m_layoutDocument{LayoutEngineUse()};
    ISimpleBlockProcessor* m_processor = nullptr;
    CDrawDevice* m_device = nullptr;
    CDrawPath* m_glyphPath = nullptr;
    CXEKTextState* m_textState = nullptr;
    CXEKGlyphPainter* m_painter = nullptr;
    CXEKLayoutFontEngine* m_fontEngine = nullptr;
    CXEKDocContext* m_context = nullptr;
    uint8_t m_ownsContext = 1;
    // The font name the pass draws with: the font engine may select another
    // name while the pass is open.
    CWideString m_drawFontName;
    CWideString m_defaultFontName;
};
