// Two engine instances at once, as the reading kit runs them: one thread
// draws its book while another opens and paginates its own, in every format.
// Each job is run alone first; run on two threads at once, each job must give
// the same pages and pixels. Under ThreadSanitizer (`make tsan`) the same
// test shows any unguarded shared state the two threads touch.
#include <gtest/gtest.h>

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Platform/Foundation/Text.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/WideString.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Package.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "support/common/ScratchFolder.h"
#include "support/epub/EpubLayoutHost.h"
#include "support/kit/EngineBooks.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/EpubBookBuilder.h"
#include "tools/gen/books/VelmMiniBook.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string kRoot = ORVIA_RESOURCE_DIR "/../";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// What a job produced: pages and a digest of what it drew or read, or why it
// failed.
struct Outcome {
    std::string failure;
    int pages = 0;
    uint64_t digest = 0;
    bool operator==(const Outcome& other) const
    {
        return failure == other.failure && pages == other.pages && digest == other.digest;
    }
};

uint64_t Digest(const std::vector<uint32_t>& pixels)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

int Inked(const PixelTarget& target) { return target.width * target.height - target.Count(0xFFFFFFFF); }

// A plain-text book of English and Chinese paragraphs through the reading
// kit's TXT engine: every page laid out forwards and the first drawn with
// the resource fonts. The two instances share the kit's render lock, as two
// books of the kit do.
std::string TxtBookBytes()
{
    std::wstring text;
    for (int i = 0; i < 40; ++i)
        text += L"Paragraph " + std::to_wstring(i) + L" of a book read on two threads at once. \u4E24\u4E2A\u7EBF\u7A0B\u540C\u65F6\u9605\u8BFB\u3002\n";
    return pf::ToUTF8(pf::FromWide(text));
}

Outcome TxtJob(const std::string& path)
{
    Outcome out;
    CMKTXTEngine engine;
    engine.setDocType(kMKDocTXT);
    if (engine.openBookfromPath(pf::FromUTF8(path)) != kMKOpened) {
        out.failure = "the TXT book does not open";
        return out;
    }
    engine.updateBookSettings();
    auto at = std::make_shared<CMKTXTDocPageData>();
    at->setRcPage(pf::MakeRect(0, 0, 300, 400));
    while (engine.canPageNext(at.get())) {
        std::shared_ptr<CMKTXTDocPageData> page = engine.getPageDownPageData(at.get());
        if (page == nullptr || page->currentOffset() <= page->startOffset()) {
            out.failure = "a TXT page does not move on";
            return out;
        }
        if (out.pages == 0) {
            int width = 0, height = 0;
            const std::unique_ptr<uint8_t, CMKPageBuffer::CFree> pixels(
                engine.txtFlow()->getPageImageBytes(page.get(), &width, &height));
            if (!pixels) {
                out.failure = "the first TXT page does not draw";
                return out;
            }
            PixelTarget target(width, height);
            std::memcpy(target.pixels.data(), pixels.get(), target.pixels.size() * 4);
            if (Inked(target) == 0)
                out.failure = "the first TXT page is blank";
            out.digest = Digest(target.pixels);
        }
        ++out.pages;
        at = page;
    }
    engine.closeBook();
    return out;
}

// A PDF page with Latin text in a standard font, Chinese text through a
// predefined CMap, a CMYK fill and an axial shading, drawn at two scales.
std::string PdfBook()
{
    PdfTestPage page("BT /F1 18 Tf 10 70 Td (Two threads draw) Tj ET "
                     "BT /F2 20 Tf 10 40 Td <C4E3BAC3> Tj ET "
                     "0.1 0.7 0.2 0 k 20 5 60 20 re f "
                     "q 100 5 90 40 re W n /Sh1 sh Q");
    page.resources = "<</Font<</F1 5 0 R/F2 7 0 R>>/Shading<</Sh1 6 0 R>>>>";
    return PdfPagesFile(
        {page}, "",
        {{5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
         {6, "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[100 0 190 0]/Function<</FunctionType 2/Domain[0 1]"
             "/C0[1 0 0]/C1[0 0 1]/N 1>>/Extend[true true]>>"},
         {7, "<</Type/Font/Subtype/Type0/BaseFont/SimHei/Encoding/GBK-EUC-H/DescendantFonts[8 0 R]>>"},
         {8, "<</Type/Font/Subtype/CIDFontType2/BaseFont/SimHei/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)"
             "/Supplement 2>>/FontDescriptor 9 0 R>>"},
         {9, "<</Type/FontDescriptor/FontName/SimHei/Flags 4/FontBBox[0 -200 1000 900]/ItalicAngle 0/Ascent 880"
             "/Descent -120/CapHeight 700/StemV 80>>"}});
}

Outcome PdfJob(const std::wstring& path)
{
    Outcome out;
    // A second engine instance starts the engine again: the start is counted.
    if (DPKInit(Wide(kRoot).c_str()) != kDPKOk) {
        out.failure = "DPKInit failed";
        return out;
    }
    {
        CDPKDoc doc;
        if (doc.Open(path.c_str(), nullptr, 0) != 1) {
            out.failure = "the PDF does not open";
        } else {
            IDPKPage* page = doc.GetPage(1);
            DPKRect box;
            if (page == nullptr || page->GetBox(kDPKBoxVisibleSize, &box) == 0)
                out.failure = "no first page";
            for (double scale : {1.0, 2.0}) {
                if (!out.failure.empty())
                    break;
                PixelTarget target(static_cast<int>(200 * scale), static_cast<int>(100 * scale));
                DPKRenderRequest request;
                request.page = 1;
                request.target = &target.buffer;
                request.left = box.left;
                request.bottom = box.bottom;
                request.right = box.right;
                request.top = box.top;
                request.xScale = request.yScale = scale;
                if (doc.RenderPage(&request, nullptr) != -1)
                    out.failure = "the page does not render";
                else if (Inked(target) == 0)
                    out.failure = "the PDF page is blank";
                out.digest = out.digest * 31 + Digest(target.pixels);
                ++out.pages;
            }
        }
    }
    DPKDestroy();
    return out;
}

// An EPUB book of a few chapters with a style sheet, opened, parsed and
// paginated by the chapter layout over the engine's layout font engine.
void WriteEpub(const std::string& path)
{
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    book.Set("OEBPS/style.css", "p { margin: 0 0 0.5em 0; text-indent: 2em } h1 { font-size: 1.6em; "
                                "text-align: center } .note { font-style: italic; color: #336 }\n");
    for (int i = 1; i <= 3; ++i) {
        std::string body;
        for (int p = 0; p < 30; ++p)
            body += "<p" + std::string(p % 4 == 0 ? " class=\"note\"" : "") + ">Paragraph " + std::to_string(p) +
                    " of chapter " + std::to_string(i) +
                    ", long enough to wrap over several lines of the page. \xE4\xB8\xAD\xE6\x96\x87</p>";
        book.Set("OEBPS/text/ch" + std::to_string(i) + ".xhtml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                 "<title>C</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\"/></head><body>"
                 "<h1>Chapter " +
                     std::to_string(i) + "</h1>" + body + "</body></html>");
    }
    EXPECT_TRUE(book.WriteTo(path));
}

Outcome EpubJob(const std::wstring& path, const std::wstring& work)
{
    Outcome out;
    if (InitEPKEngine(Wide(kRoot).c_str(), work.c_str(), nullptr) != 0) {
        out.failure = "InitEPKEngine failed";
        UninitEPKEngine();
        return out;
    }
    {
        CEPKPackage package(path.c_str(), work.c_str());
        std::unique_ptr<CEpubLayoutHost> host = CEpubLayoutHost::WithSystemFonts(96);
        if (!host)
            host = CEpubLayoutHost::WithTestFonts();
        if (package.OpenPackage(nullptr) != 0) {
            out.failure = "the EPUB does not open";
        } else {
            host->SetPackage(&package);
            CEPKLayoutSettings settings;
            __EKLAYOUTPARAM param;
            param.portraitBox = {0, 0, 80, 100};
            param.dpi = 96;
            param.defaultFontSize = 12;
            param.hyphenation = 0;
            settings.SetLayoutParam(&param);
            CEPKLayout layout(EPKLayoutBook{&package, host.get(), &settings});
            layout.PrepareChapters(package.SpineCount());
            for (int n = 1; n <= package.SpineCount() && out.failure.empty(); ++n) {
                if (package.EnsureChapterParsed(n) != 0) {
                    out.failure = "chapter " + std::to_string(n) + " does not parse";
                    break;
                }
                const int pages = layout.LayoutChapter(package.ChapterContent(n), n, 0, 0, 0);
                out.pages += pages;
                std::wstring text;
                for (int p = 1; p <= pages; ++p)
                    text += host->PageText(n, p);
                for (wchar_t c : text)
                    out.digest = out.digest * 131 + static_cast<uint32_t>(c);
            }
            if (out.failure.empty() && out.pages < 6)
                out.failure = "the EPUB chapters took " + std::to_string(out.pages) + " pages";
        }
    }
    UninitEPKEngine();
    return out;
}

// A VELM book written into a fresh package and read back as the document
// model reads it: the root part, the document and every page's content.
Outcome VelmJob(const ScratchFolder& folder, int index)
{
    Outcome out;
    const std::wstring work = folder.WideJoin("velm-work-" + std::to_string(index));
    const std::wstring resource = folder.WideJoin("velm-resource") + L"/";
    const VPKPackageParams params{work.c_str(), resource.c_str(), 0, 0, 0};
    CVPKPackage* made = nullptr;
    if (CreatePackage(1, &params, &made) != 0 || made == nullptr) {
        out.failure = "no VELM package";
        return out;
    }
    std::unique_ptr<CVPKPackage> package(made);
    CXEKDocContext context(L"/tmp");
    if (package->Create(CWideString(), 16, 0x102, 4, 0) != 0 || context.SetPackage(package.get()) != 0) {
        out.failure = "the VELM package cannot be made";
        return out;
    }
    const int pages = 4;
    const auto write = [&](const std::wstring& path, const std::string& xml) {
        return context.WritePartFromBuffer(path.c_str(), xml.data(), static_cast<int64_t>(xml.size()), CXEKPartKey(),
                                           kXEKFilterDeflate) == 0;
    };
    bool written = write(L"/__main.xml", VelmRootXml("1.2")) && write(L"/Doc_0/Document.xml", VelmDocumentXml("1.2", pages));
    for (int i = 0; i < pages && written; ++i)
        written = write(L"/Doc_0/Pages/Page_" + std::to_wstring(i) + L"/Content.xml", VelmPageXml("1.2"));
    if (!written) {
        out.failure = "the VELM parts cannot be written";
        return out;
    }
    const auto bind = [&](const wchar_t* path, const CXEKElementDesc* root, void* object) {
        CXEKSaxHandler handler(root, object, &context.GetDiagLog());
        return context.ParsePartDefault(path, &handler, static_cast<IXEKSaxUserData*>(&handler));
    };
    CXEKPackageRoot header;
    bind(L"/__main.xml", CXEKSchemaSet::GetMainHeaderSchema(), &header);
    context.SetFormat(header.version, header.subsetType);
    CXEKPackageRoot root;
    root.SetContext(&context);
    if (bind(L"/__main.xml", context.GetSchemaSet()->GetMainSchema(), &root) != 0 || root.docBody == nullptr ||
        root.docBody->empty()) {
        out.failure = "the VELM root does not bind";
        return out;
    }
    const CWideString docRoot = root.docBody->front()->docRoot;
    CXEKDoc doc;
    doc.SetContext(&context);
    if (bind(docRoot.GetString(), context.GetSchemaSet()->GetDocumentSchema(), &doc) != 0 || doc.pages == nullptr) {
        out.failure = "the VELM document does not bind";
        return out;
    }
    CWideString docFolder;
    GetParentFolder(docRoot, docFolder);
    for (const CXEKPageRef* ref : doc.pages->pageTable) {
        if (ref == nullptr)
            continue; // entry 0 is not a page
        CWideString path = ref->baseLoc;
        CombinePath(path, docFolder);
        CXEKPage page;
        page.SetParent(&doc);
        page.SetPath(path.GetString());
        if (page.LoadContent() != 0 || page.content == nullptr) {
            out.failure = "a VELM page does not load";
            return out;
        }
        ++out.pages;
    }
    out.digest = static_cast<uint64_t>(context.GetDiagLog().GetCount());
    return out;
}

class EngineThreadsTest : public testing::Test {
protected:
    // The engines are started once, as the kit starts them before any book.
    void SetUp() override
    {
        ASSERT_EQ(EngineSetStart(Wide(kRoot).c_str(), folder.WidePath().c_str()), 0);
        folder.WriteFile("book.pdf", PdfBook());
        WriteEpub(folder.Join("book.epub"));
        folder.WriteFile("book.txt", TxtBookBytes());
        // The kit's default font of TXT books: the resource folder's CJK face.
        CWideString cjk;
        ASSERT_TRUE(XEKGetFontRegistry()->FindFontFile(L"SimHei", cjk, nullptr));
        XEKRegisterFont(L"DefaultGBKFontName", cjk.GetString());
        // The kit's shared settings are made once, before the threads read them.
        CMKSettingData::sharedSetting();
    }
    void TearDown() override { EngineSetStop(); }

    // The jobs of one engine instance; each thread gets its own documents'
    // working folders.
    std::vector<std::function<Outcome()>> Jobs(int index)
    {
        const std::wstring work = folder.WideJoin("work-" + std::to_string(index));
        return {[this] { return TxtJob(folder.Join("book.txt")); }, [this] { return PdfJob(folder.WideJoin("book.pdf")); },
                [this, work] { return EpubJob(folder.WideJoin("book.epub"), work); },
                [this, index] { return VelmJob(folder, index); }};
    }

    ScratchFolder folder;
};

TEST_F(EngineThreadsTest, TwoInstancesGiveWhatEachGivesAlone)
{
    const char* const kNames[] = {"TXT", "PDF", "EPUB", "VELM"};
    std::vector<Outcome> alone;
    for (const auto& job : Jobs(0))
        alone.push_back(job());
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(alone[i].failure, "") << kNames[i];
        EXPECT_GT(alone[i].pages, 0) << kNames[i];
    }

    // Every pair of formats, the same format on both threads included, starts
    // at the same moment on two threads, so what the two instances share is
    // touched by both without other locks ordering them.
    int index = 1;
    for (size_t i = 0; i < alone.size(); ++i) {
        for (size_t j = i; j < alone.size(); ++j) {
            const std::function<Outcome()> jobA = Jobs(index++)[i];
            const std::function<Outcome()> jobB = Jobs(index++)[j];
            Outcome first;
            Outcome second;
            std::latch start(2);
            std::thread a([&] {
                start.arrive_and_wait();
                first = jobA();
            });
            std::thread b([&] {
                start.arrive_and_wait();
                second = jobB();
            });
            a.join();
            b.join();
            EXPECT_TRUE(first == alone[i]) << kNames[i] << " beside " << kNames[j] << ": " << first.failure;
            EXPECT_TRUE(second == alone[j]) << kNames[j] << " beside " << kNames[i] << ": " << second.failure;
        }
    }
}

// Two threads each open a book of every format of their own through the
// engines' entry functions, draw its first page and close it, while the other
// does the same: every drawing equals the one made alone, and the books'
// counts in the engines come back to nothing.
TEST_F(EngineThreadsTest, TwoThreadsOpenAndDrawTheirOwnBookOfEachFormat)
{
    constexpr size_t kFormats = std::size(kEngineBookFormats);
    std::vector<std::optional<uint64_t>> alone(kFormats);
    for (size_t f = 0; f < kFormats; ++f) {
        ScratchFolder own;
        alone[f] = OpenEngineBook(kEngineBookFormats[f], own)->Draw();
        EXPECT_TRUE(alone[f].has_value()) << kEngineBookNames[f];
    }
    std::vector<std::optional<uint64_t>> drawn[2];
    std::latch start(2);
    const auto run = [&](int thread) {
        drawn[thread].resize(kFormats);
        start.arrive_and_wait();
        for (int round = 0; round < 2; ++round) {
            for (size_t k = 0; k < kFormats; ++k) {
                // The threads take the formats in opposite orders, so each
                // format meets every other one on the second thread.
                const size_t f = thread == 0 ? k : kFormats - 1 - k;
                ScratchFolder own;
                std::unique_ptr<CEngineBook> book = OpenEngineBook(kEngineBookFormats[f], own);
                drawn[thread][f] = book->Draw();
            }
        }
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();
    for (int thread = 0; thread < 2; ++thread)
        for (size_t f = 0; f < kFormats; ++f)
            EXPECT_EQ(drawn[thread][f], alone[f]) << kEngineBookNames[f] << " on thread " << thread;
    EXPECT_EQ(XEKEngineUse().OpenDocuments(), 0);
    EXPECT_EQ(DPKEngineUse().OpenDocuments(), 0);
    EXPECT_EQ(EPKEngineUse().OpenDocuments(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
