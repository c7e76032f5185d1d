// CssParse: the style sheets of a real book (the CSS members of the Ubuntu
// packaging guide, from Debian's ubuntu-packaging-guide-epub, fetched by
// scripts/fetch-corpus.sh) repeated to 4 MiB. Ours decodes the bytes and
// parses them into a fresh package's rule store; the reference is libsass
// compiling the same text to compressed CSS (and must accept it). libsass
// is an SCSS compiler, not a style engine's sheet parser: it parses into a
// tree and writes CSS out again, so the pair shows the order of magnitude
// and is no target. Both count the style rules (ours every rule parsed,
// libsass the rules it writes, which leaves out the empty ones: 4 of every
// copy's 286) and must agree within a fiftieth before the timing. Both skip
// when the book is not there.
#include <benchmark/benchmark.h>

#include <sass.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BenchAgree.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/PackagePart.h"
#include "Engine/EPUB/Style/CssParser.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kSheetBytes = size_t(4) << 20;
const wchar_t* const kMembers[] = {L"_static/basic.css", L"_static/nature.css", L"_static/pygments.css"};

// The book's sheets, repeated to 4 MiB; empty when the book is missing.
const std::string& SheetText()
{
    static const std::string text = [] {
        std::string sheets;
        const std::string path = CorpusDocument("ubuntu-packaging-guide.epub");
        if (path.empty() || InitEPKEngine(L"" ORVIA_RESOURCE_DIR "/../", L"/tmp/", nullptr) != 0)
            return sheets;
        const std::wstring widePath(path.begin(), path.end());
        CZipArchive archive(ZipArchiveParam{L"/tmp/", 0});
        if (archive.Open(widePath.c_str()) != 0)
            return sheets;
        for (const wchar_t* member : kMembers) {
            std::unique_ptr<unsigned char[]> bytes;
            int64_t length = 0;
            if (!ReadWholeEntry(&archive, member, bytes, length))
                return std::string();
            sheets.append(reinterpret_cast<const char*>(bytes.get()), static_cast<size_t>(length));
            sheets += '\n';
        }
        std::string repeated;
        repeated.reserve(kSheetBytes + sheets.size());
        while (repeated.size() < kSheetBytes)
            repeated += sheets;
        return repeated;
    }();
    return text;
}

// The text decoded and parsed into a fresh package; the rules parsed, -1
// on failure.
double ParseOurs(const std::string& text)
{
    static const CWideString name(L"_static/basic.css");
    CWideString wide;
    CEPKPackage package(L"/nonexistent.epub", L"/tmp/");
    if (DecodeStyleSheet(reinterpret_cast<const uint8_t*>(text.data()), text.size(), wide) != 0 ||
        package.CssParser()->ParseText(wide, &name, 1, &package) != 0)
        return -1;
    benchmark::DoNotOptimize(package.RuleStore().StyleCount());
    return package.CssParser()->LastRuleCount();
}

// The style rules of compressed CSS: blocks whose prelude is no at-rule.
double StyleRules(const char* css)
{
    double rules = 0;
    const char* prelude = css;
    for (const char* p = css; *p != '\0'; ++p) {
        if (*p == '{' && *prelude != '@')
            ++rules;
        if (*p == '{' || *p == '}' || *p == ';')
            prelude = p + 1;
    }
    return rules;
}

// The text compiled to compressed CSS; the rules written, -1 when libsass
// refuses the text.
double CompileRef(const std::string& text, bool count)
{
    // The context takes over the copy.
    char* source = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(source, text.c_str(), text.size() + 1);
    Sass_Data_Context* data = sass_make_data_context(source);
    Sass_Context* context = sass_data_context_get_context(data);
    Sass_Options* options = sass_context_get_options(context);
    sass_option_set_output_style(options, SASS_STYLE_COMPRESSED);
    sass_compile_data_context(data);
    const int status = sass_context_get_error_status(context);
    const char* output = sass_context_get_output_string(context);
    benchmark::DoNotOptimize(output);
    const double rules = status != 0 || output == nullptr ? -1 : count ? StyleRules(output) : 0;
    sass_delete_data_context(data);
    return rules;
}

// Both sides' rules, found once untimed.
bool CssAgree(benchmark::State& state, bool ours)
{
    static const double our = ParseOurs(SheetText());
    static const double ref = CompileRef(SheetText(), true);
    return BenchAgree(state, "rules", ours ? our : ref, ours ? ref : our, 0.02);
}

void CssParse_ours(benchmark::State& state)
{
    const std::string& text = SheetText();
    if (text.empty()) {
        state.SkipWithError("the corpus book is missing: run scripts/fetch-corpus.sh");
        return;
    }
    if (!CssAgree(state, true))
        return;
    for (auto _ : state) {
        if (ParseOurs(text) < 0) {
            state.SkipWithError("parse");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void CssParse_ref(benchmark::State& state)
{
    const std::string& text = SheetText();
    if (text.empty()) {
        state.SkipWithError("the corpus book is missing: run scripts/fetch-corpus.sh");
        return;
    }
    if (!CssAgree(state, false))
        return;
    for (auto _ : state) {
        if (CompileRef(text, false) < 0) {
            state.SkipWithError("libsass refused the sheet");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(CssParse_ours)->Name("CssParse/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CssParse_ref)->Name("CssParse/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
