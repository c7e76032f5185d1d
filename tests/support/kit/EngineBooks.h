// One small book of each format, written into a folder and opened through
// the engines' entry functions as the reading kit opens them, on engines the
// caller started (the engine set) on a temporary folder that exists. Draw draws the first page into a pixel
// buffer of its own and answers a digest of the pixels, or nothing when the
// book did not open, the page did not draw or no ink landed.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/IEPKBook.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/IDPKDoc.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/IXEKTextRenderer.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/render/PixelTarget.h"
#include "tools/gen/books/EpubBookBuilder.h"
#include "tools/gen/books/VelmBook.h"

enum class EngineBookFormat { kVelm, kPdf, kEpub, kTxt };

// A book opens in its constructor and is released in its destructor. A failed open is not thrown
// but remembered, as a null document or a false m_opened, and Draw then answers nullopt.
class CEngineBook {
public:
    virtual ~CEngineBook() = default;
    virtual std::optional<uint64_t> Draw() = 0;

protected:
    // Widens char by char without decoding, so paths must be ASCII.
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
    static std::optional<uint64_t> DigestIfInked(const PixelTarget& target, uint32_t background)
    {
        // A target where every pixel still has the background colour counts as blank, which keeps
        // an empty page from yielding a plausible digest.
        if (target.Count(background) == target.width * target.height)
            return std::nullopt;
        uint64_t h = 1469598103934665603ull;
        for (uint32_t p : target.pixels)
            h = (h ^ p) * 1099511628211ull;
        return h;
    }
};

// A VELM book of the book builder (one 148 x 210 mm page with a filled
// square), through XEKCreateFile.
class CEngineVelmBook : public CEngineBook {
public:
    explicit CEngineVelmBook(const ScratchFolder& folder)
    {
        VelmBookSpec spec;
        VelmBookPage page;
        page.res = "<Paths><Path ID='11' Fill='true'><Rect>0 0 40 40</Rect></Path></Paths>";
        // The matrix only translates: the 40 by 40 square moves to 20..60 on both axes, which is
        // pixels 10..30 at the scale Draw uses.
        page.content = "<Layer><PageBlock ID='90'><PageObject ID='111' BaseRef='11' CTM='1 0 0 1 20 20'/>"
                       "</PageBlock></Layer>";
        spec.documents[0].content.pages = {page};
        const std::string path = folder.Join("book.velm");
        // If the write fails, XEKCreateFile is not called and m_file stays null, which the
        // destructor checks for.
        if (WriteVelmBook(spec, path) != 0 || XEKCreateFile(&m_file) != 0)
            return;
        if (m_file->Open(Wide(path).c_str(), 0) != 0 || m_file->OpenDocument(&m_doc, 0, nullptr) != 0)
            m_doc = nullptr;
    }
    ~CEngineVelmBook() override
    {
        // Only the file is released; the document was obtained from it and is not released
        // separately.
        if (m_file != nullptr)
            XEKReleaseFile(m_file);
    }
    std::optional<uint64_t> Draw() override
    {
        if (m_doc == nullptr)
            return std::nullopt;
        // The page at scale 0.5 fills the target exactly: 148 becomes 74 and 210 becomes 105.
        PixelTarget target(74, 105);
        IXEKPage* page = m_doc->GetPage(1);
        __EK_RENDEROPTION option;
        option.nPageIndex = 1;
        option.pDevTarget = &target.buffer;
        option.rcView = {0, 0, 148, 210};
        option.dScaleX = option.dScaleY = 0.5;
        // RenderPage finds the page by the number in the option; the page object fetched above
        // serves as a check that it exists and is held until the drawing is over.
        const bool drawn = page != nullptr && m_doc->RenderPage(&option, nullptr) == 0;
        m_doc->ReleasePage(page);
        return drawn ? DigestIfInked(target, 0xFFFFFFFF) : std::nullopt;
    }

private:
    IXEKVELMFile* m_file = nullptr;
    IXEKDoc* m_doc = nullptr;
};

// A one-page PDF with a filled square and a line of text, through
// DPKNewDocument.
class CEnginePdfBook : public CEngineBook {
public:
    explicit CEnginePdfBook(const ScratchFolder& folder)
    {
        PdfTestPage page("0 0 1 rg 10 10 60 60 re f BT /F1 18 Tf 10 75 Td (Open) Tj ET");
        // The font name F1 in the content leads to object 5, which the call below adds to the
        // file; the two numbers have to agree.
        page.resources = "<</Font<</F1 5 0 R>>>>";
        folder.WriteFile("book.pdf",
                         PdfPagesFile({page}, "", {{5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}}));
        // The two calls report success differently, 0 for creation and 1 for opening. The order
        // also keeps Open from being called on a document that was not created.
        m_opened = DPKNewDocument(&m_doc) == 0 && m_doc->Open(Wide(folder.Join("book.pdf")).c_str(), nullptr, 0) == 1;
    }
    ~CEnginePdfBook() override { DPKDeleteDocument(&m_doc); }
    std::optional<uint64_t> Draw() override
    {
        if (!m_opened)
            return std::nullopt;
        PixelTarget target(100, 100);
        DPKRenderRequest request;
        request.page = 1;
        request.target = &target.buffer;
        request.right = request.top = 100;
        // A finished drawing is -1 here, where the VELM document answers 0.
        return m_doc->RenderPage(&request, nullptr) == -1 ? DigestIfInked(target, 0xFFFFFFFF) : std::nullopt;
    }

private:
    IDPKDoc* m_doc = nullptr;
    bool m_opened = false;
};

// The builder's small EPUB book, through CreateEPKBook, its pages drawn from
// the book's VELM document.
class CEngineEpubBook : public CEngineBook {
public:
    explicit CEngineEpubBook(const ScratchFolder& folder)
    {
        const std::string path = folder.Join("book.epub");
        // A failed write is recorded as a test failure but does not stop the constructor, so the
        // open below is still tried.
        EXPECT_TRUE(CEpubBookBuilder::SmallBook().WriteTo(path));
        m_book = CreateEPKBook(Wide(path).c_str());
        // The parameter block holds only a pointer to this table; static storage keeps the table
        // alive after the constructor returns.
        static __EKFONTFORCHARSET fonts[] = {{const_cast<wchar_t*>(L"Arial"), 0, 0}};
        __EKLAYOUTPARAM param;
        param.portraitBox = {0, 0, 60, 40};
        param.portraitMargin = {2, 2, 2, 2};
        param.dpi = 96;
        param.defaultFontSize = 12;
        param.fonts = fonts;
        param.fontCount = 1;
        int flags = 0;
        // The layout parameters are set before the book is opened, and a refusal there skips the
        // open.
        m_opened = m_book != nullptr && m_book->SetLayoutParam(&param) == 0 && m_book->Open(&flags) == 0;
    }
    ~CEngineEpubBook() override { ReleaseEPKBook(m_book); }
    std::optional<uint64_t> Draw() override
    {
        IEPKChapter* chapter = m_opened ? m_book->GetChapter(1) : nullptr;
        EPKPageInfo info;
        IXEKPage* page = chapter != nullptr ? chapter->GetPage(1, &info) : nullptr;
        // Covers a book that did not open, a missing chapter and a missing page alike; there is no
        // page to release yet.
        if (page == nullptr)
            return std::nullopt;
        // The 60 by 40 layout box at scale 4 gives 240 by 160 pixels.
        PixelTarget target(240, 160);
        __EK_RENDEROPTION option;
        // The option wants the page's index in the VELM document, which need not be its number
        // within the chapter.
        option.nPageIndex = static_cast<int32_t>(page->GetPageIndex());
        option.pDevTarget = &target.buffer;
        option.rcView = {0, 0, 60, 40};
        option.dScaleX = option.dScaleY = 4;
        // Document is reached through the concrete class, so this cast relies on CreateEPKBook
        // handing out a CEPKBook.
        const bool drawn = static_cast<CEPKBook*>(m_book)->Document()->RenderPage(&option, nullptr) == 0;
        // The page goes back to the chapter that gave it, after the drawing and whether or not
        // that succeeded.
        chapter->ReleasePage(page);
        return drawn ? DigestIfInked(target, 0xFFFFFFFF) : std::nullopt;
    }

private:
    IEPKBook* m_book = nullptr;
    bool m_opened = false;
};

// A short plain text of English and Chinese laid out by the block processor
// of a VELM text renderer and drawn through that renderer on the resource
// folder's CJK font, as the reading kit draws its TXT pages.
class CEngineTxtBook : public CEngineBook {
public:
    // Needs no folder, because the text is a literal in Draw; only the renderer, its layout box
    // and its font are prepared here.
    CEngineTxtBook()
    {
        m_opened = XEKCreateTextRenderer(&m_renderer) == 0 && m_renderer != nullptr &&
                   m_renderer->GetProcessor() != nullptr;
        if (!m_opened)
            return;
        ISimpleBlockProcessor* processor = m_renderer->GetProcessor();
        const __MP_BOX box{0, 0, 180, 80};
        processor->SetLayoutRect(&box);
        m_renderer->SetDefaultFont(L"SimHei", 134);
        // From here m_opened also requires the font: SetFont answers 1 on success, unlike the
        // creation call's 0.
        m_opened = processor->SetFont(1, L"SimHei", 16) == 1;
    }
    ~CEngineTxtBook() override
    {
        if (m_renderer != nullptr)
            XEKReleaseTextRenderer(m_renderer);
    }
    // The renderer is a raw owning pointer, so a copy would release it a second time.
    CEngineTxtBook(const CEngineTxtBook&) = delete;
    CEngineTxtBook& operator=(const CEngineTxtBook&) = delete;

    std::optional<uint64_t> Draw() override
    {
        if (!m_opened)
            return std::nullopt;
        ISimpleBlockProcessor* processor = m_renderer->GetProcessor();
        const uint8_t startsParagraph = 1;
        if (processor->LayoutTextEx(L"A plain text kept open \u4E2D\u6587", &startsParagraph, 0) != kSimpleLayoutDone)
            return std::nullopt;
        ISimpleBlockLayoutEnumerator* layout = processor->GetLayoutEnumerator();
        // The character records are copied out first, so drawing no longer depends on the
        // enumerator, which is cleared before it starts.
        std::vector<__MP_CHARINFO> records;
        layout->Reset();
        while (layout->NextChar()) {
            __MP_CHARINFO record;
            layout->GetCharInfo(&record);
            records.push_back(record);
        }
        layout->Clear();
        PixelTarget target(200, 100);
        constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
        if (m_renderer->BeginDraw(1, &target.buffer, kIdentity, 8) != 0) {
            // EndDraw is called even when BeginDraw fails, so the renderer is not left in the
            // middle of a drawing.
            m_renderer->EndDraw();
            return std::nullopt;
        }
        m_renderer->SetTextColor(XEKTextColor{});
        for (const __MP_CHARINFO& record : records)
            m_renderer->DrawChar(static_cast<uint32_t>(record.nChar), XEKTextPosition{10 + record.x, 10 + record.y});
        m_renderer->EndDraw();
        return DigestIfInked(target, 0xFFFFFFFF);
    }

private:
    IXEKTextRenderer* m_renderer = nullptr;
    bool m_opened = false;
};

// A returned book may still have failed to open; the caller learns that from Draw. Null comes back
// only for a value outside the enum.
inline std::unique_ptr<CEngineBook> OpenEngineBook(EngineBookFormat format, const ScratchFolder& folder)
{
    switch (format) {
    case EngineBookFormat::kVelm:
        return std::make_unique<CEngineVelmBook>(folder);
    case EngineBookFormat::kPdf:
        return std::make_unique<CEnginePdfBook>(folder);
    case EngineBookFormat::kEpub:
        return std::make_unique<CEngineEpubBook>(folder);
    case EngineBookFormat::kTxt:
        return std::make_unique<CEngineTxtBook>();
    }
    return nullptr;
}

constexpr EngineBookFormat kEngineBookFormats[] = {EngineBookFormat::kVelm, EngineBookFormat::kPdf,
                                                   EngineBookFormat::kEpub, EngineBookFormat::kTxt};
// Runs parallel to kEngineBookFormats, so index 2 is kEpub in one and EPUB in the other. A new
// format needs an entry in both arrays at the same place and a case in OpenEngineBook.
constexpr const char* kEngineBookNames[] = {"VELM", "PDF", "EPUB", "TXT"};
