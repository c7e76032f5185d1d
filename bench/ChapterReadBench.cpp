// ChapterRead: every spine chapter of a real book (ubuntu-packaging-guide.epub
// from Debian's ubuntu-packaging-guide-epub, fetched by
// scripts/fetch-corpus.sh). Ours opens the package and reads each chapter
// into its content items: the XHTML out of the ZIP archive, the linked
// sheets and the chapter's own CSS into the rule store, matching and the
// cascade for every element and run. The reference parses the same XHTML
// bytes, already in memory, into libxml2 trees and compiles the book's style
// sheets with libsass; it does no cascade and reads no archive, so ours does
// more work. Both skip when the book is not there.
// ChapterRead/expat is no side of the pair: it runs Expat alone, with empty
// handlers, over the same bytes in memory. Every chapter read of ours goes
// through Expat, so this time is the least ours can take.
#include <benchmark/benchmark.h>

#include <expat.h>
#include <libxml/parser.h>
#include <sass.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/PackagePart.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t* const kSheets[] = {L"_static/basic.css", L"_static/nature.css", L"_static/pygments.css"};

struct BookBytes {
    std::wstring path;
    std::vector<std::string> chapters;
    std::vector<std::string> sheets;
};

// The book's chapter and sheet members, read once; empty when the book is
// missing.
const BookBytes& Book()
{
    static const BookBytes book = [] {
        BookBytes bytes;
        const std::string path = CorpusDocument("ubuntu-packaging-guide.epub");
        if (path.empty() || InitEPKEngine(L"" ORVIA_RESOURCE_DIR "/../", L"/tmp/", nullptr) != 0)
            return bytes;
        const std::wstring widePath(path.begin(), path.end());
        CEPKPackage package(widePath.c_str(), L"/tmp/");
        if (package.OpenPackage(nullptr) != 0)
            return bytes;
        auto read = [&](const wchar_t* member, std::vector<std::string>& into) {
            std::unique_ptr<unsigned char[]> data;
            int64_t length = 0;
            if (!ReadWholeEntry(package.Archive(), member, data, length))
                return false;
            into.emplace_back(reinterpret_cast<const char*>(data.get()), static_cast<size_t>(length));
            return true;
        };
        for (int n = 1; n <= package.SpineCount(); ++n) {
            if (!read(package.SpineEntry(n)->item->href.GetString(), bytes.chapters))
                return BookBytes();
        }
        for (const wchar_t* sheet : kSheets) {
            if (!read(sheet, bytes.sheets))
                return BookBytes();
        }
        bytes.path = widePath;
        return bytes;
    }();
    return book;
}

void ChapterRead_ours(benchmark::State& state)
{
    const BookBytes& book = Book();
    if (book.path.empty()) {
        state.SkipWithError("the corpus book is missing: run scripts/fetch-corpus.sh");
        return;
    }
    size_t items = 0;
    size_t styles = 0;
    for (auto _ : state) {
        CEPKPackage package(book.path.c_str(), L"/tmp/");
        if (package.OpenPackage(nullptr) != 0) {
            state.SkipWithError("open");
            return;
        }
        items = 0;
        for (int n = 1; n <= package.SpineCount(); ++n) {
            if (package.EnsureChapterParsed(n) != 0) {
                state.SkipWithError("chapter");
                return;
            }
            items += package.ChapterContent(n)->items.size();
            package.ReleaseParsedChapter(n);
        }
        const CEPKRuleStore& store = package.RuleStore();
        styles = store.StyleStore.size() + store.ComputedList.size();
        benchmark::DoNotOptimize(items);
    }
    // The style caches are never evicted: their size after the whole book.
    state.counters["items"] = static_cast<double>(items);
    state.counters["styles"] = static_cast<double>(styles);
}

void ChapterRead_ref(benchmark::State& state)
{
    const BookBytes& book = Book();
    if (book.path.empty()) {
        state.SkipWithError("the corpus book is missing: run scripts/fetch-corpus.sh");
        return;
    }
    for (auto _ : state) {
        for (const std::string& chapter : book.chapters) {
            xmlDocPtr doc = xmlReadMemory(chapter.data(), static_cast<int>(chapter.size()), "chapter.xhtml", nullptr,
                                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            if (doc == nullptr) {
                state.SkipWithError("libxml2 refused a chapter");
                return;
            }
            xmlFreeDoc(doc);
        }
        for (const std::string& sheet : book.sheets) {
            // The context takes over the copy.
            char* source = static_cast<char*>(std::malloc(sheet.size() + 1));
            std::memcpy(source, sheet.c_str(), sheet.size() + 1);
            Sass_Data_Context* data = sass_make_data_context(source);
            Sass_Context* context = sass_data_context_get_context(data);
            sass_option_set_output_style(sass_context_get_options(context), SASS_STYLE_COMPRESSED);
            sass_compile_data_context(data);
            benchmark::DoNotOptimize(sass_context_get_output_string(context));
            sass_delete_data_context(data);
        }
    }
}

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

void ChapterRead_expat(benchmark::State& state)
{
    const BookBytes& book = Book();
    if (book.path.empty()) {
        state.SkipWithError("the corpus book is missing: run scripts/fetch-corpus.sh");
        return;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    for (auto _ : state) {
        for (const std::string& chapter : book.chapters) {
            XML_ParserReset(parser, nullptr);
            XML_SetElementHandler(parser, NoStart, NoEnd);
            XML_SetCharacterDataHandler(parser, NoText);
            if (XML_Parse(parser, chapter.data(), static_cast<int>(chapter.size()), XML_TRUE) == XML_STATUS_ERROR) {
                state.SkipWithError("Expat refused a chapter");
                break;
            }
        }
    }
    XML_ParserFree(parser);
}

} // namespace

BENCHMARK(ChapterRead_ours)->Name("ChapterRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterRead_ref)->Name("ChapterRead/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterRead_expat)->Name("ChapterRead/expat")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
