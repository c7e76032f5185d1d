// Pages of a plain text: the text is laid out page by page with the block
// processor of a VELM text renderer and each page's glyphs are drawn through
// that renderer into a caller's pixel buffer, as the reading kit does. Fonts
// are named, not given as files: the engine's font registry holds the
// resource fonts of the resource folder and any files the caller registers,
// and the layout measures with the very faces the renderer draws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutTypes.h"
#include "Engine/Render/Device/BitmapBuffer.h"

class ISimpleBlockProcessor;
class IXEKTextRenderer;

// A font file made known under a name.
struct TxtFontFile {
    std::wstring name;
    std::wstring path;
};

struct TxtRenderOptions {
    int pageWidth = 600;
    int pageHeight = 800;
    double fontSize = 16; // pixels
    // Font names: the font of wide East Asian characters and that of all
    // other characters. The defaults are resource fonts (WenQuanYi Zen Hei
    // and Liberation Sans in the resource folder).
    std::wstring wideFont = L"SimHei";
    std::wstring narrowFont = L"Arial";
    // Files registered under their names before the fonts are looked up; a
    // name given here wins over a resource font of the same name.
    std::vector<TxtFontFile> fontFiles;
    // Characters handed to the layout for one page at the first try, made up
    // to whole paragraphs; 0 takes a size from the page. A block that does
    // not fill the page is retried with more text.
    size_t blockChars = 0;
};

// One laid-out page. Records and lines are in layout coordinates: add the
// page margin to get pixels.
struct TxtPage {
    size_t start = 0; // index in the text of the page's first character
    size_t count = 0; // characters of the text on the page
    std::vector<__MP_LINEINFO> lines;
    std::vector<__MP_CHARINFO> records;
};

// Operations answer 0 or a status code (a location code of this renderer, 8
// when memory runs out), with a message for the user.
class CTxtRender {
public:
    CTxtRender();
    ~CTxtRender();
    CTxtRender(const CTxtRender&) = delete;
    CTxtRender& operator=(const CTxtRender&) = delete;

    // Makes the text renderer, finds and opens the fonts and sizes the page,
    // on the VELM and layout engines the caller started (the engine set,
    // Engine/Set/EngineSet.h). Fails when the page or font size is not
    // positive, the engine is not started, the engines' resource root holds
    // no "Resource" folder, or a font has no file or cannot be opened. The
    // renderer counts as an open document of the VELM engine while it is
    // open.
    int Open(const TxtRenderOptions& options, std::string* error);
    void SetText(const CWideString& text);
    size_t TextLength() const { return static_cast<size_t>(m_text.GetLength()); }
    const CWideString& GetText() const { return m_text; }

    // Empty border around the text on every side, in pixels.
    int Margin() const { return m_margin; }

    // Lays out the page that starts at the text index. Fails when the index
    // is at or past the end of the text or the layout fails.
    int LayoutPage(size_t start, TxtPage& page, std::string* error);

    // Draws the page's glyphs in black onto the buffer as it is (the caller
    // clears it) through the renderer. Fails when no device can be made for
    // the buffer.
    int DrawPage(const TxtPage& page, __EK_BITMAPBUFFER_DEV& target, std::string* error);

private:
    int OpenFont(int slot, const std::wstring& name, int charset, std::string* error);
    size_t BlockEnd(size_t start, size_t want) const;
    // One drawing pass with the font of a slot over the records of that slot.
    int DrawRecords(const TxtPage& page, int slot, __EK_BITMAPBUFFER_DEV& target, std::string* error);
    void Close();

    TxtRenderOptions m_options;
    IXEKTextRenderer* m_renderer = nullptr;
    ISimpleBlockProcessor* m_processor = nullptr;
    int m_margin = 0;
    CWideString m_text;
};
