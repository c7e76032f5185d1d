// The reflow benchmark books read whole: their reflow pages at 600x800, laid
// out forward from the book's start as the front end lays them out, hold the
// story's text exactly once, and come to a page count within a quarter of
// what mutool makes of the same paragraphs as XHTML. The live manual's book
// needs the corpus (scripts/fetch-corpus.sh); without mutool the count is
// not compared. The figures are printed and kept as test properties.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "bench/BenchReflowStory.h"
#include "support/common/ScratchFolder.h"
#include "support/common/WideText.h"
#include "support/velm/VelmReflowBenchBooks.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::wstring kResourceRoot = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";

// Pages of mutool's layout of the XHTML at 600x800 (its text output ends
// every page with a form feed); -1 when mutool cannot be run.
int MutoolPages(const std::string& xhtml, const std::string& text)
{
    const std::string command = "mutool draw -q -W 600 -H 800 -F txt -o '" + text + "' '" + xhtml + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return -1;
    FILE* in = std::fopen(text.c_str(), "rb");
    if (in == nullptr)
        return -1;
    int pages = 0;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in))
        pages += c == '\f' ? 1 : 0;
    std::fclose(in);
    return pages;
}

struct Reflowed {
    int pages = 0;
    std::wstring text;
    bool ended = false;
};

// Every page forward from the start, as `orvia render --reflow` lays them
// out: 600x800 at 96 dpi, scale 1, whole rows.
Reflowed ReflowAll(CXEKStructureDoc& doc)
{
    Reflowed out;
    __EK_FLOWPOSITION at{0, 0};
    for (int guard = 0; guard < 100000; ++guard) {
        __EK_FLOWRENDEROPTION option{};
        option.targetKind = 1;
        option.dpi = 96;
        option.paintBox = {0, 0, 600, 800};
        option.start = at;
        option.direction = 2;
        option.overhang = 65536.0;
        option.scale = 1.0;
        option.renderFlags = 14;
        option.textGamma.gamma = 1.0;
        option.measureOnly = true;
        __EK_FLOWRENDERRESULT result{};
        if (doc.RenderPage(&option, &result) != 0 || result.nRowCount == 0)
            break;
        ++out.pages;
        wchar_t* text = nullptr;
        int length = 0;
        if (doc.GetText(&result.posStart, &result.posEnd, &text, &length) == 0 && text != nullptr)
            out.text.append(text, static_cast<size_t>(length));
        doc.FreeText(text);
        if (result.bDocEnd) {
            out.ended = true;
            break;
        }
        at = result.posEnd;
    }
    return out;
}

class ReflowBooksCorpusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
        XEKRegisterFont(L"DejaVu Sans", WideText(kBenchLatinFontPath).c_str());
        XEKRegisterFont(L"WenQuanYi Zen Hei", WideText(kBenchCjkFontPath).c_str());
    }
    void TearDown() override
    {
        XEKResetDefaultFonts();
        while (XEKIsInitialized())
            XEKTerminate();
    }

    void Check(const VelmReflowBenchBook& book)
    {
        const std::string velm = m_folder.Join(book.name + ".velm");
        const std::string xhtml = m_folder.Join(book.name + ".xhtml");
        ASSERT_EQ(WriteVelmReflowBenchBook(book, velm), 0);
        ASSERT_TRUE(WriteVelmReflowBenchXhtml(book, xhtml));
        IXEKVELMFile* file = nullptr;
        ASSERT_EQ(XEKCreateFile(&file), 0);
        ASSERT_EQ(file->Open(WideText(velm).c_str(), 0), 0);
        IXEKDoc* opened = nullptr;
        ASSERT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
        auto* owner = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject));
        CXEKStructureDoc* doc = owner != nullptr ? owner->GetStructureDocObject() : nullptr;
        Reflowed reflowed;
        if (doc != nullptr)
            reflowed = ReflowAll(*doc);
        file->CloseDocument(opened);
        XEKReleaseFile(file);
        ASSERT_NE(doc, nullptr);

        const std::wstring story = VelmReflowStoryText(VelmReflowBenchSpec(book));
        EXPECT_TRUE(reflowed.ended) << book.name;
        // Compared as a whole, then where they part, so that a failure
        // shows the place.
        EXPECT_EQ(reflowed.text.size(), story.size()) << book.name;
        size_t same = 0;
        while (same < story.size() && same < reflowed.text.size() && story[same] == reflowed.text[same])
            ++same;
        EXPECT_TRUE(reflowed.text == story) << book.name << ": the texts part at character " << same << ": \""
                                            << Utf8Text(story.substr(same >= 20 ? same - 20 : 0, 60)) << "\" and \""
                                            << Utf8Text(reflowed.text.substr(same >= 20 ? same - 20 : 0, 60)) << "\"";

        const int mutool = MutoolPages(xhtml, m_folder.Join(book.name + ".txt"));
        std::cout << "[reflow] " << book.name << ": " << story.size() << " characters, " << reflowed.pages
                  << " reflow pages, mutool " << mutool << " pages";
        if (mutool > 0)
            std::cout << ", ratio " << static_cast<double>(reflowed.pages) / mutool;
        std::cout << ", text " << (reflowed.text == story ? "equal" : "differs") << "\n";
        RecordProperty(book.name + "_pages", reflowed.pages);
        RecordProperty(book.name + "_mutool_pages", mutool);
        if (mutool > 0) {
            EXPECT_LE(std::fabs(reflowed.pages - mutool), 0.25 * mutool) << book.name;
        }
    }

    ScratchFolder m_folder;
};

TEST_F(ReflowBooksCorpusTest, TheStoryBookReflowsWhole) { Check(VelmReflowStoryBook()); }

TEST_F(ReflowBooksCorpusTest, TheLiveManualBookReflowsWhole)
{
    const VelmReflowBenchBook* book = VelmLiveManualBook();
    if (book == nullptr)
        GTEST_SKIP() << "live-manual.en.epub is not in the corpus: run scripts/fetch-corpus.sh";
    Check(*book);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
