// What the EPUB book tests share: the VELM engine and the EPUB engine
// started for each test (the EPUB book keeps its pages in a VELM document),
// DejaVu Sans as the default font of the book's document, books written by
// the EPUB book builder and opened through CreateEPKBook, small pages (a
// 60 by 40 mm page at 96 dpi) and a drawing of a VELM page into pixels.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/Chapter.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/EpubBookBuilder.h"

class EpkBookTest : public ::testing::Test {
protected:
    static constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    void SetUp() override
    {
        const std::wstring resources = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
        ASSERT_EQ(XEKInitialize(resources.c_str(), folder.WidePath().c_str(), nullptr), 0);
        ASSERT_EQ(InitEPKEngine(L"/tmp/", folder.WidePath().c_str(), nullptr), 0);
        XEKRegisterFont(L"DejaVu Sans", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    void TearDown() override
    {
        for (IEPKBook* book : m_books)
            ReleaseEPKBook(book);
        UninitEPKEngine();
        while (XEKIsInitialized())
            XEKTerminate();
    }

    // The settings every test book starts with: a 60 x 40 mm page with 2 mm
    // margins, 96 dpi, 12 pt text in DejaVu Sans.
    static __EKLAYOUTPARAM SmallPages(unsigned cacheSize = 3)
    {
        static __EKFONTFORCHARSET fonts[] = {{const_cast<wchar_t*>(L"DejaVu Sans"), 0, 0}};
        __EKLAYOUTPARAM param;
        param.portraitBox = {0, 0, 60, 40};
        param.portraitMargin = {2, 2, 2, 2};
        param.dpi = 96;
        param.defaultFontSize = 12;
        param.fonts = fonts;
        param.fontCount = 1;
        param.pageCacheSize = cacheSize;
        param.reserved = 1;
        return param;
    }

    // Writes the book, makes a book object over it with the settings and
    // opens it; the open's status in *status. The book is released with the
    // test.
    CEPKBook* OpenBook(const CEpubBookBuilder& builder, int* status, int* flags = nullptr,
                       const __EKLAYOUTPARAM& param = SmallPages())
    {
        const std::string path = folder.Join("book" + std::to_string(m_books.size() + 1) + ".epub");
        EXPECT_TRUE(builder.WriteTo(path));
        const std::wstring wide(path.begin(), path.end());
        IEPKBook* book = CreateEPKBook(wide.c_str());
        EXPECT_NE(book, nullptr);
        if (book == nullptr)
            return nullptr;
        m_books.push_back(book);
        EXPECT_EQ(book->SetLayoutParam(&param), 0);
        int ignored = 0;
        *status = book->Open(flags != nullptr ? flags : &ignored);
        return static_cast<CEPKBook*>(book);
    }

    // The small book with chapter 1's body replaced (and a style sheet).
    static CEpubBookBuilder BookWithChapter(const std::string& body, const std::string& css = "")
    {
        CEpubBookBuilder builder = CEpubBookBuilder::SmallBook();
        builder.Set("OEBPS/text/ch1.xhtml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                    "<head><title>One</title><style>" +
                        css + "</style></head><body>" + body + "</body></html>\n");
        return builder;
    }

    // A body of n numbered paragraphs, long enough to fill pages.
    static std::string Paragraphs(int n)
    {
        std::string body;
        for (int i = 1; i <= n; ++i)
            body += "<p id=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) +
                    " has a few words in it.</p>";
        return body;
    }

    // The page drawn at 96 dpi on white: one gray value per pixel.
    static std::vector<unsigned char> Draw(CEPKBook* book, CXEKPage* page, int* width = nullptr, int* height = nullptr)
    {
        CDoubleRect box;
        if (page == nullptr || page->GetPageBox(1, &box) != 0)
            return {};
        const double perUnit = book->GetDocumentUnit() / 25.4 * 96;
        const int w = static_cast<int>(std::ceil((box.right - box.left) * perUnit - 1e-6));
        const int h = static_cast<int>(std::ceil((box.bottom - box.top) * perUnit - 1e-6));
        if (w < 1 || h < 1)
            return {};
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        __EK_BITMAPBUFFER_DEV buffer{w, h, kBitmapFormatOpaque, w * 4, 96, pixels.data()};
        FillOpaqueWhite(buffer);
        __EK_RENDEROPTION option;
        option.nPageIndex = static_cast<int32_t>(page->GetPageIndex());
        option.nDevType = kTargetBitmapBuffer;
        option.pDevTarget = &buffer;
        option.rcView = __EK_BOX{box.left, box.top, box.right, box.bottom};
        option.nRenderFlags = CDrawDevice::kFlagAntiAlias | CDrawDevice::kFlagPathAntiAlias;
        if (book->Document()->RenderPage(&option, nullptr) != 0)
            return {};
        std::vector<unsigned char> gray(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (size_t i = 0; i < gray.size(); ++i)
            gray[i] = static_cast<unsigned char>((pixels[i * 4] + pixels[i * 4 + 1] + pixels[i * 4 + 2]) / 3);
        if (width != nullptr)
            *width = w;
        if (height != nullptr)
            *height = h;
        return gray;
    }

    static size_t Ink(const std::vector<unsigned char>& gray)
    {
        size_t dark = 0;
        for (unsigned char g : gray)
            dark += g < 128 ? 1 : 0;
        return dark;
    }

    // The text the layout placed on page n of a chapter (after GetPage).
    static std::wstring PageText(CEPKChapter* chapter, int n)
    {
        std::wstring text;
        EPKPageRecord* record = chapter->Record(n);
        if (record == nullptr)
            return text;
        for (const EPKPlacedItem& item : record->items) {
            if (item.object == nullptr || item.object->kind != EPKPageObjectKind::kText)
                continue;
            const auto& t = static_cast<const EPKTextObject&>(*item.object);
            if (t.text != nullptr)
                text.append(t.text, static_cast<size_t>(t.placed));
        }
        return text;
    }

    ScratchFolder folder;

private:
    std::vector<IEPKBook*> m_books;
};
