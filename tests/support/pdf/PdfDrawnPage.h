// One PDF file's first page as a reader sees it: drawn whole at one pixel per
// unit on white through the document's render entry, and its text as the
// text command gives it. The file is kept under pdf-fixtures/<name>.pdf and
// the picture under device-scenes/pdf-<name>.png in the build tree, so a
// person can draw the same file with another viewer and compare.
// Header-only: the PDF test executables link the PDF library themselves.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/ScratchFolder.h"
#include "support/render/PixelTarget.h"

struct PdfDrawnPage {
    bool opened = false;   // the document opened
    bool drawn = false;    // page 1 was found and drawn
    int pageCount = 0;
    DPKRect box{};         // the visible box of page 1
    std::unique_ptr<PixelTarget> target;
    std::wstring text;     // page 1's text, line feeds between lines

    // The pixel at (x, y) from the top left, white outside the picture.
    uint32_t At(int x, int y) const
    {
        if (!target || x < 0 || y < 0 || x >= target->width || y >= target->height)
            return 0xFFFFFFFF;
        return target->At(x, y);
    }
    // The grey level of a pixel (its green channel: the pages are grey).
    int Grey(int x, int y) const { return static_cast<int>((At(x, y) >> 8) & 0xFF); }
    // The text without its line ends.
    std::string PlainText() const
    {
        std::string out;
        for (wchar_t c : text)
            if (c != L'\n' && c != L'\r')
                out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
};

// Opens bytes as a file and draws page 1; the engine must be started.
inline PdfDrawnPage DrawPdfPage(const std::string& bytes, const std::string& name)
{
    PdfDrawnPage result;
    std::filesystem::create_directories("pdf-fixtures");
    std::ofstream("pdf-fixtures/" + name + ".pdf", std::ios::binary) << bytes;
    ScratchFolder folder;
    folder.WriteFile("page.pdf", bytes);
    CDPKDoc document;
    const std::wstring path = folder.WideJoin("page.pdf");
    if (document.Open(path.c_str(), nullptr, 0) != 1)
        return result;
    result.opened = true;
    result.pageCount = document.GetPageCount();
    IDPKPage* page = document.GetPage(1);
    if (page == nullptr)
        return result;
    page->GetBox(kDPKBoxVisibleSize, &result.box);
    const int width = static_cast<int>(result.box.right - result.box.left + 0.5);
    const int height = static_cast<int>(result.box.top - result.box.bottom + 0.5);
    if (width > 0 && height > 0 && width <= 4000 && height <= 4000) {
        result.target = std::make_unique<PixelTarget>(width, height, 0xFFFFFFFF, kBitmapFormatOpaque, 72);
        DPKRenderRequest request;
        request.page = 1;
        request.target = &result.target->buffer;
        request.left = result.box.left;
        request.bottom = result.box.bottom;
        request.right = result.box.right;
        request.top = result.box.top;
        request.xScale = request.yScale = 1.0;
        result.drawn = document.RenderPage(&request, nullptr) == -1;
        result.target->SavePNG("pdf-" + name);
    }
    const wchar_t* chars = nullptr;
    int length = 0;
    if (page->GetTextSpan(&chars, &length, 1, 1) != 0 && chars != nullptr)
        result.text.assign(chars, static_cast<size_t>(length));
    document.ReleasePage(page, 0);
    return result;
}
