// EpubPaginate: every spine chapter of a real book (ubuntu-packaging-guide.epub
// from Debian's ubuntu-packaging-guide-epub, fetched by
// scripts/fetch-corpus.sh), parsed once beforehand. Ours counts the pages of
// every chapter (counting mode) at 600x800 px with a 16 px default font
// through the layout test host (DejaVu Sans and WenQuanYi Zen Hei in the
// engine's layout font engine). The reference lays out the same chapters'
// text with Pango, paragraph by paragraph, at the same width and font; it
// knows no blocks, margins, tables or pages. Both skip when the book is not
// there.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Package.h"
#include "support/common/Corpus.h"
#include "support/epub/EpubLayoutHost.h"

#ifdef ORVIA_HAVE_PANGO
#include "BenchPangoLines.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kDpi = 96;
constexpr double kWidth = 600;
constexpr double kHeight = 800;
constexpr double kSize = 16;

struct ParsedBook {
    std::unique_ptr<CEPKPackage> package;
    int chapters = 0;
};

// The book opened and every chapter parsed, once; no package when missing.
ParsedBook& Book()
{
    static ParsedBook book = [] {
        ParsedBook parsed;
        const std::string path = CorpusDocument("ubuntu-packaging-guide.epub");
        if (path.empty() || InitEPKEngine(L"" ORVIA_RESOURCE_DIR "/../", L"/tmp/", nullptr) != 0)
            return parsed;
        const std::wstring wide(path.begin(), path.end());
        auto package = std::make_unique<CEPKPackage>(wide.c_str(), L"/tmp/");
        if (package->OpenPackage(nullptr) != 0)
            return parsed;
        for (int n = 1; n <= package->SpineCount(); ++n)
            package->EnsureChapterParsed(n);
        parsed.chapters = package->SpineCount();
        parsed.package = std::move(package);
        return parsed;
    }();
    return book;
}

void EpubPaginateOurs(benchmark::State& state)
{
    ParsedBook& book = Book();
    std::unique_ptr<CEpubLayoutHost> host = CEpubLayoutHost::WithSystemFonts(kDpi);
    if (!book.package || !host) {
        state.SkipWithError("ubuntu-packaging-guide.epub or the fonts are missing");
        return;
    }
    host->SetPackage(book.package.get());
    CEPKLayoutSettings settings;
    __EKLAYOUTPARAM param;
    const double mm = 25.4 / kDpi;
    param.portraitBox = {0, 0, kWidth * mm, kHeight * mm};
    param.dpi = kDpi;
    param.defaultFontSize = kSize * 72.0 / kDpi;
    param.hyphenation = 0;
    settings.SetLayoutParam(&param);
    int pages = 0;
    for (auto _ : state) {
        CEPKLayout layout(EPKLayoutBook{book.package.get(), host.get(), &settings});
        layout.PrepareChapters(book.chapters);
        layout.SetCountingMode(true);
        pages = 0;
        for (int n = 1; n <= book.chapters; ++n)
            pages += layout.LayoutChapter(book.package->ChapterContent(n), n, 0, 0, 0);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(EpubPaginateOurs)->Name("EpubPaginate/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef ORVIA_HAVE_PANGO
void AppendUtf8(std::string& out, const CWideString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const uint32_t u = static_cast<uint32_t>(text.GetString()[i]);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

// The chapters' text as paragraphs: the runs between block boundaries.
std::vector<std::string> Paragraphs(const ParsedBook& book)
{
    std::vector<std::string> out;
    for (int n = 1; n <= book.chapters; ++n) {
        const EPKChapterContent* content = book.package->ChapterContent(n);
        if (content == nullptr)
            continue;
        std::string cur;
        for (const auto& item : content->items) {
            if (item->type == EPKItemType::kTextRun) {
                if (const auto* data = dynamic_cast<const EPKTextData*>(item->data.get()))
                    AppendUtf8(cur, data->text);
            } else if (item->type != EPKItemType::kPicture && item->type != EPKItemType::kSvgPicture && !cur.empty()) {
                out.push_back(cur);
                cur.clear();
            }
        }
        if (!cur.empty())
            out.push_back(cur);
    }
    return out;
}

void EpubPaginateRef(benchmark::State& state)
{
    ParsedBook& book = Book();
    if (!book.package) {
        state.SkipWithError("ubuntu-packaging-guide.epub is missing");
        return;
    }
    const std::vector<std::string> paragraphs = Paragraphs(book);
    BenchPangoLines(state, paragraphs, "DejaVu Sans", kSize, kWidth);
}
BENCHMARK(EpubPaginateRef)->Name("EpubPaginate/ref")->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
