// The plain-text renderer as the reading kit drives it: the layout
// engine's simple block processor and font engine measuring with the VELM
// fonts, and glyph drawing into the kit's pixel buffer.
#pragma once

#include <cstdint>

class IMPFontEngine;
class ISimpleBlockProcessor;

// A glyph origin in text space (the drawing pass's matrix maps it).
struct XEKTextPosition {
    double x = 0;
    double y = 0;
};

// Components are clamped to 0-255 when used.
struct XEKTextColor {
    int32_t alpha = 255;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

struct XEKClipRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class IXEKTextRenderer {
public:
    // Null when the renderer could not make one (treat as a failed open).
    virtual ISimpleBlockProcessor* GetProcessor() = 0;
    virtual IMPFontEngine* GetFontEngine() = 0;
    // Starts a drawing pass on a device of the kind over the target. The
    // matrix is six floats a, b, c, d, e, f. End every pass with EndDraw,
    // whether it started or not.
    virtual int BeginDraw(int kind, void* target, const float* matrix, int renderFlags) = 0;
    // 0; harmless when no pass is open.
    virtual int EndDraw() = 0;
    virtual int SetClipRect(const XEKClipRect& rect) = 0;
    virtual int SetTextColor(const XEKTextColor& color) = 0;
    virtual int DrawChar(uint32_t character, const XEKTextPosition& position) = 0;
    // One position per character; a negative count draws up to the end of
    // the string.
    virtual int DrawText(const wchar_t* text, const XEKTextPosition* positions, int count) = 0;
    // The name stays valid until the next call on the renderer; null
    // without font manager.
    virtual const wchar_t* GetDefaultFontName(int charset) = 0;
    virtual int SetDefaultFont(const wchar_t* name, int charset) = 0;
    virtual ~IXEKTextRenderer() = default;
    // Tears the renderer down and frees it.
    virtual void Release() = 0;
};
