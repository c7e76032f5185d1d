// What the chapter layout tests share: a chapter parsed from XHTML, laid out
// through the test host on pages of 400 by 300 px (dpi 254, so a millimetre
// is 10 px) with a 20 px default font of the layout doubles' test engine:
// Latin letters 10 px wide, ideographs 20 px, lines 20 px high.
#pragma once

#include <memory>
#include <string>

#include "../Chapter/ChapterFixture.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "support/epub/EpubLayoutHost.h"

class LayoutTest : public ChapterTest {
protected:
    static constexpr double kPageWidth = 400;
    static constexpr double kPageHeight = 300;
    static constexpr double kFontPx = 20;

    // The book goes before the engine stops.
    void TearDown() override
    {
        layout.reset();
        package.reset();
        ChapterTest::TearDown();
    }

    void SetUp() override
    {
        ChapterTest::SetUp();
        host = CEpubLayoutHost::WithTestFonts();
        host->SetMode(1); // the book's margins, not the body's
        param.portraitBox = {0, 0, kPageWidth / 10, kPageHeight / 10};
        param.dpi = 254;
        param.defaultFontSize = kFontPx * 72.0 / 254;
        param.hyphenation = 0;
        ASSERT_EQ(settings.SetLayoutParam(&param), 0);
    }

    // Parses the body (and head) into chapter 1 and lays it out whole; the
    // page count. Without a head the body has no margin: the cascade hands
    // the body's margin down to elements that set none.
    int Lay(const std::string& body, const std::string& head = "", bool counting = false)
    {
        package = Parse(Page(body, head.empty() ? "<style>body{margin:0}</style>" : head));
        host->Clear();
        host->SetPackage(package.get());
        layout = std::make_unique<CEPKLayout>(EPKLayoutBook{package.get(), host.get(), &settings});
        EXPECT_TRUE(layout->PrepareChapters(1));
        layout->SetCountingMode(counting);
        return layout->LayoutChapter(package->ChapterContent(1), 1, 0, 0, 0);
    }

    // The origin (mm) of the first glyph of the text on its page, or
    // (-1, -1); the page in *page.
    bool FindGlyph(const std::wstring& text, int* page, double* x, double* y) const
    {
        for (int p = 1; p <= host->PagesTold(1); ++p) {
            const auto* objects = host->PageObjects(1, p);
            if (objects == nullptr)
                continue;
            for (const auto& object : *objects) {
                if (object->kind != EPKPageObjectKind::kText)
                    continue;
                const auto& t = static_cast<const EPKTextObject&>(*object);
                const std::wstring shown(t.text, static_cast<size_t>(t.placed));
                const size_t at = shown.find(text);
                if (at == std::wstring::npos)
                    continue;
                *page = p;
                *x = t.origins[at * 2] * 10;
                *y = t.origins[at * 2 + 1] * 10;
                return true;
            }
        }
        return false;
    }

    // Text of every page, whitespace dropped.
    std::wstring AllText() const
    {
        std::wstring all;
        for (int p = 1; p <= host->PagesTold(1); ++p) {
            for (wchar_t c : host->PageText(1, p))
                if (c > L' ')
                    all += c;
        }
        return all;
    }

    __EKLAYOUTPARAM param;
    CEPKLayoutSettings settings;
    std::unique_ptr<CEpubLayoutHost> host;
    std::unique_ptr<CEPKPackage> package;
    std::unique_ptr<CEPKLayout> layout;
};
