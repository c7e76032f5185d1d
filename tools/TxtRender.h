// Pages of a plain text: the text is laid out page by page with the simple
// block processor and each page's glyphs are drawn through a drawing device
// into a caller's pixel buffer. Glyph images come straight from FreeType,
// through the faces of the layout's own font engine, so layout and drawing
// use the very same font files.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutTypes.h"
#include "Engine/Render/Device/BitmapBuffer.h"

class CMPFontEngine;
class ISimpleBlockProcessor;

struct TxtRenderOptions {
    int pageWidth = 600;
    int pageHeight = 800;
    double fontSize = 16; // pixels
    std::wstring wideFont;   // font file of wide East Asian characters
    std::wstring narrowFont; // font file of all other characters
    // Folder of the layout resources (line-break language data); empty: the
    // current directory.
    std::wstring resourceRoot;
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

class CTxtRender {
public:
    CTxtRender();
    ~CTxtRender();
    CTxtRender(const CTxtRender&) = delete;
    CTxtRender& operator=(const CTxtRender&) = delete;

    // Starts the layout with the fonts and page size; false with a message
    // when a font cannot be opened or the page leaves no room for text.
    bool Open(const TxtRenderOptions& options, std::string* error);
    void SetText(const CWideString& text);
    size_t TextLength() const { return static_cast<size_t>(m_text.GetLength()); }

    // Empty border around the text on every side, in pixels.
    int Margin() const { return m_margin; }

    // Lays out the page that starts at the text index. False with a message
    // when the index is at or past the end of the text or the layout fails.
    bool LayoutPage(size_t start, TxtPage& page, std::string* error);

    // Draws the page's glyphs in black onto the buffer as it is (the caller
    // clears it). False with a message when no device can be made for it.
    bool DrawPage(const TxtPage& page, __EK_BITMAPBUFFER_DEV& target, std::string* error);

private:
    size_t BlockEnd(size_t start, size_t want) const;
    void Close();

    TxtRenderOptions m_options;
    std::unique_ptr<CMPFontEngine> m_engine;
    ISimpleBlockProcessor* m_processor = nullptr;
    bool m_layoutStarted = false;
    int m_margin = 0;
    CWideString m_text;
};
