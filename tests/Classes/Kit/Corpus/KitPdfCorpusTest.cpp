// Real PDF books through the kit's PDF engine: page images of the first 20
// pages fitted into 640 x 960 pixels against mutool draw at the same size,
// the catalog against the document's outline as the front end's toc walks
// it, and a search page by page against the engine's own hits. The figures
// of every page go to the test's output.
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Engines/PDF/PDFCatalog.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"
#include "support/kit/KitScope.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/QpdfFixture.h"
#include "support/render/PageCompare.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Checks the PDF engine on whole books by getting each answer twice, once through the kit's calls
// and once from another source, and comparing the two. Each test opens its own engine with
// OpenBook and keeps it as a local, so it is destroyed before the fixture's scopes. Pictures from
// both sides become GreyPicture values for ComparePages, both outline walks produce lines of one
// format, and a search keeps its state in one dictionary handed to searchingFor again and again.
constexpr int kCorpusWidth = 640;
constexpr int kCorpusHeight = 960;
constexpr int kCorpusPages = 20;

struct KitCorpusBook {
    const char* book;
    const char* word; // searched through the whole book
};

void PrintTo(const KitCorpusBook& c, std::ostream* os) { *os << c.book; }

class KitPdfCorpusTest : public testing::TestWithParam<KitCorpusBook> {
protected:
    // The type is set before the book is opened. A failed open is recorded with EXPECT_EQ, since
    // ASSERT_EQ cannot be used in a function that returns a value, so the caller still gets an
    // engine and carries on.
    std::unique_ptr<CMKPDFEngine> OpenBook(const std::string& path)
    {
        auto engine = std::make_unique<CMKPDFEngine>();
        engine->setDocType(kMKDocPDF);
        EXPECT_EQ(engine->openBookfromPath(pf::FromUTF8(path)), kMKOpened);
        return engine;
    }
    KitScope kit;
    PdfEngineScope pdf{ORVIA_PDF_RESOURCE_ROOT};
    ScratchFolder folder;
};

// The outline as the front end's toc prints it: a line per item, two spaces
// a level, the title, a TAB and the page.
void TocLines(IDPKOutline& outline, int parent, int level, std::vector<std::string>& out)
{
    __DPK_OUTLINEINFO info{};
    for (int found = outline.GetRelatedItem(parent, &info, kDPKOutlineFirstChild); found != 0;
         found = outline.GetRelatedItem(info.serial, &info, kDPKOutlineNextSibling)) {
        // The next sibling is asked for by this item's serial, and the same info is then
        // overwritten with the answer, so the item is copied before its children are walked.
        const __DPK_OUTLINEINFO self = info;
        // A child titled "Intro" on page 5 gives two spaces, "Intro", a TAB and "5" at level 1. An
        // item with a null title keeps its line, with nothing before the TAB.
        out.push_back(std::string(size_t(level) * 2, ' ') + (self.title != nullptr ? pf::ToUTF8(pf::FromWide(self.title)) : "") +
                      "\t" + std::to_string(outline.GetChildPage(self.serial)));
        if (self.hasChildren != 0)
            TocLines(outline, self.serial, level + 1, out);
        info = self;
    }
}

// Must format its lines exactly as TocLines does, because the two vectors are compared whole,
// order and indentation included.
void CatalogLines(const pf::CValue& entries, int level, std::vector<std::string>& out)
{
    for (size_t i = 0; i < entries.Count(); ++i) {
        const pf::CValue entry = entries.At(i);
        out.push_back(std::string(size_t(level) * 2, ' ') + entry.Get(u"title").AsUTF8() + "\t" +
                      std::to_string(entry.Get(u"page").AsInteger()));
        if (entry.Get(u"hasChild").AsBool())
            CatalogLines(entry.Get(u"children"), level + 1, out);
    }
}

} // namespace

TEST_P(KitPdfCorpusTest, PageImagesAgreeWithMutool)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam().book);
    const std::string pattern = folder.Join("ref%d.pgm");
    // One run writes all the references, ref1.pgm to ref20.pgm, which the loop below reads back by
    // page number. A non-zero exit skips the test instead of failing it.
    if (RunTool("mutool", {"draw", "-q", "-w", std::to_string(kCorpusWidth), "-h", std::to_string(kCorpusHeight),
                           "-c", "gray", "-o", pattern, path, "1-" + std::to_string(kCorpusPages)}) != 0)
        GTEST_SKIP() << "mutool cannot run";
    auto engine = OpenBook(path);
    // The page rectangle is divided by the screen scale so that the image comes out in the
    // reference's pixels: at scale 2 it is 320 x 480 for a 640 x 960 picture. A scale of zero or
    // less counts as 1.
    const double s = pf::CurrentDevice().screenScale > 0 ? pf::CurrentDevice().screenScale : 1;
    for (int n = 1; n <= kCorpusPages; ++n) {
        SCOPED_TRACE(n);
        auto data = std::make_shared<CMKDocPageData>();
        data->setNPageNumber(n);
        data->setRcPage(pf::MakeRect(0, 0, kCorpusWidth / s, kCorpusHeight / s));
        int width = 0, height = 0;
        uint8_t* pixels = engine->getPageImageBytes(data.get(), &width, &height);
        ASSERT_NE(pixels, nullptr);
        const GreyPicture ours = GreyOf(reinterpret_cast<const uint32_t*>(pixels), width, height);
        // The caller releases the pixels; from here on only the grey picture is used.
        CMKPageBuffer::Free(pixels);
        GreyPicture reference;
        ASSERT_TRUE(ReadPgm(folder.Join("ref" + std::to_string(n) + ".pgm"), reference));
        const PageAgreement agreement = ComparePages(ours, reference);
        std::printf("%s page %d (%d x %d): agree=%.4f ink_iou=%.4f\n", GetParam().book, n, width, height,
                    agreement.agree, agreement.inkIou);
        // Two renderers do not give identical pixels, so these are lower bounds. Being EXPECT
        // checks, they let the remaining pages be measured after a poor one.
        EXPECT_GE(agreement.agree, 0.99);
        EXPECT_GE(agreement.inkIou, 0.75);
    }
}

TEST_P(KitPdfCorpusTest, CatalogIsTheToc)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam().book);
    auto engine = OpenBook(path);
    std::vector<std::string> toc;
    // Without an outline toc stays empty, and the catalog then has to be empty too.
    if (IDPKOutline* outline = engine->pdfDoc()->GetOutlineRoot())
        TocLines(*outline, 0, 0, toc);
    // The outline is read right after this call, so the test relies on it being ready when the
    // call returns.
    engine->getOutlineInBackground();
    std::vector<std::string> catalog;
    CatalogLines(engine->getOutline(), 0, catalog);
    EXPECT_EQ(catalog, toc);
    std::printf("%s: %zu catalog entries\n", GetParam().book, catalog.size());
    // Every page is labelled, with a title of the outline.
    const std::shared_ptr<CMKDocCatalog> built = engine->getDocCatalog();
    ASSERT_NE(built, nullptr);
    if (!toc.empty()) {
        EXPECT_EQ(built->titleCount(), engine->totalPageNumber());
    }
}

TEST_P(KitPdfCorpusTest, SearchFindsWhatThePagesHold)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam().book);
    auto engine = OpenBook(path);
    const std::wstring word = pf::ToWide(pf::FromUTF8(GetParam().word));
    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::TextUTF8(GetParam().word));
    int total = 0;
    // One call more than there are pages is allowed, so a 3-page book gets at most 4. A search
    // that never sets "isEnd" therefore still leaves the loop and fails the check after it.
    for (int calls = 0; search.Get(u"isEnd").IsNull() && calls <= int(engine->totalPageNumber()); ++calls) {
        // Read before searchingFor, which works on the same dictionary; no "page" yet means page
        // 1.
        const int64_t n = search.Get(u"page").IsNull() ? 1 : search.Get(u"page").AsInteger();
        engine->searchingFor(search);
        const pf::CValue hits = search.Get(u"searchResultsArray");
        // The engine's own count on the page.
        IDPKPage* page = engine->pdfDoc()->GetPage(int(n));
        ASSERT_NE(page, nullptr);
        __DPK_SEARCHOPTION options;
        // The pattern points into word, which has to outlive the options.
        options.pattern = word.c_str();
        options.context = 20;
        __DPK_SEARCHRESULT* results = nullptr;
        int count = 0;
        // Any result but 1 counts as no hits, so the kit must report none for that page either.
        if (page->FindText(&options, &results, &count) != 1)
            count = 0;
        engine->pdfDoc()->ReleasePage(page, 0);
        EXPECT_EQ(int(hits.Count()), count) << "page " << n;
        for (size_t i = 0; i < hits.Count(); ++i) {
            const pf::CValue hit = hits.At(i);
            const std::u16string text = hit.Get(u"contentText").AsText();
            const int64_t begin = hit.Get(u"matchbegin").AsInteger();
            const int64_t length = hit.Get(u"matchlength").AsInteger();
            // Keeps substr inside the text: a match at 2 of length 5 needs at least 7 units. The
            // comparison below ignores case, as a hit may be written differently from the word.
            ASSERT_LE(size_t(begin + length), text.size());
            EXPECT_EQ(pf::ToUTF8(pf::ToLower(text.substr(size_t(begin), size_t(length)))),
                      pf::ToUTF8(pf::ToLower(pf::FromUTF8(GetParam().word))));
        }
        total += int(hits.Count());
    }
    EXPECT_FALSE(search.Get(u"isEnd").IsNull());
    std::printf("%s: %d hits of \"%s\"\n", GetParam().book, total, GetParam().word);
    // Without this, zero hits on both sides of every page would pass.
    EXPECT_GT(total, 0);
}

const KitCorpusBook kKitCorpusBooks[] = {
    {"cplusplus.pdf", "class"},
    {"gri.pdf", "axis"},
    {"lshort-zh-cn.pdf", "LaTeX"},
};

// Test names may hold only letters, digits and underscores, so "lshort-zh-cn.pdf" becomes
// "lshort_zh_cn". The name is cut at the first dot, so two books must differ before it.
std::string KitCorpusName(const testing::TestParamInfo<KitCorpusBook>& info)
{
    std::string name = info.param.book;
    name = name.substr(0, name.find('.'));
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Books, KitPdfCorpusTest, testing::ValuesIn(kKitCorpusBooks), KitCorpusName);

}  // namespace ORVIA_UNITY_ID
