// The reading kit's EPUB engine on small written books: the VELM and EPUB
// engines started, DejaVu Sans registered under the kit's two default font
// names, books of any number of chapters (chapter i: paragraphs "Chapter i
// paragraph j ..." with ids "p<j>") written into a scratch folder, and the
// kit's settings at a small page of 240 x 320 points without margins.
#pragma once

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/EpubBookBuilder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class KitEpubEngineScope {
public:
    static constexpr double kPageWidth = 240;
    static constexpr double kPageHeight = 320;

    KitEpubEngineScope()
    {
        const std::wstring resources = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
        m_velm = XEKInitialize(resources.c_str(), m_folder.WidePath().c_str(), nullptr);
        m_epub = InitEPKEngine(L"/tmp/", m_folder.WidePath().c_str(), nullptr);
        XEKRegisterFont(L"DefaultAnsiFontName", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        XEKRegisterFont(L"DefaultGBKFontName", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        settings->setPageSize(pf::MakeSize(kPageWidth, kPageHeight));
        settings->setNMarginX(0);
        settings->setNMarginY(0);
    }
    ~KitEpubEngineScope()
    {
        if (m_epub == 0)
            UninitEPKEngine();
        if (m_velm == 0)
            XEKTerminate();
    }
    KitEpubEngineScope(const KitEpubEngineScope&) = delete;
    KitEpubEngineScope& operator=(const KitEpubEngineScope&) = delete;

    bool Ready() const { return m_velm == 0 && m_epub == 0; }
    const ScratchFolder& Folder() const { return m_folder; }

    // A book of paragraphs[i] paragraphs in chapter i + 1, each of words
    // words; chapter files named in files (default: one per chapter).
    static CEpubBookBuilder Book(const std::vector<int>& paragraphs, int words = 12)
    {
        CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
        std::string manifest, spine;
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            manifest += "<item id=\"ch" + n + "\" href=\"text/ch" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"ch" + n + "\"/>";
            std::string body;
            for (int j = 1; j <= paragraphs[i]; ++j) {
                body += "<p id=\"p" + std::to_string(j) + "\">Chapter " + n + " paragraph " + std::to_string(j);
                for (int w = 0; w < words; ++w)
                    body += " word" + std::to_string(w);
                body += ".</p>";
            }
            book.Set("OEBPS/text/ch" + n + ".xhtml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                     "<head><title>C" +
                         n + "</title></head><body>" + body + "</body></html>\n");
        }
        std::string opf = CEpubBookBuilder::SmallOpf();
        const auto cut = [&](const std::string& from, const std::string& to, const std::string& with) {
            const size_t a = opf.find(from), b = opf.find(to, a);
            opf.replace(a, b - a, with);
        };
        cut("<item id=\"ch1\"", "</manifest>", manifest);
        cut("<itemref idref=\"ch1\"/>", "</spine>", spine);
        book.Set(CEpubBookBuilder::kOpfPath, opf);
        return book;
    }

    std::u16string Write(const CEpubBookBuilder& book, const std::string& name = "book.epub") const
    {
        const std::string path = m_folder.Join(name);
        EXPECT_TRUE(book.WriteTo(path));
        return pf::FromUTF8(path);
    }

    // A new engine with the book opened as the kit opens it; the open's
    // result in *result.
    static std::shared_ptr<CMKEPubEngine> Open(const std::u16string& path, int32_t* result)
    {
        auto engine = std::make_shared<CMKEPubEngine>();
        engine->setDocType(kMKDocEPUB);
        *result = engine->openBookfromPath(path);
        return engine;
    }

    // A descriptor of the page size, at chapter c, page p.
    static std::shared_ptr<CMKEPubDocPageData> Page(int32_t c, int32_t p)
    {
        auto page = std::make_shared<CMKEPubDocPageData>();
        page->setRcPage(pf::MakeRect(0, 0, kPageWidth, kPageHeight));
        page->setNPageNumber(c);
        page->setNPageNumberOfChapter(p);
        return page;
    }

private:
    ScratchFolder m_folder;
    int m_velm = -1;
    int m_epub = -1;
};
