// The style sheet parser over a hostile sheet: the input is a sheet's bytes
// (UTF-8, or UTF-16LE after FF FE), parsed into a fresh package's rule store
// as an external sheet would be; every rule's record is then cloned and
// merged into a copy of the default style and inherits from it. The same
// text is parsed again as a style attribute, inside the generated class rule.
//
// The same bytes are also linked as a book's sheet from two folders, where
// the second copy is filed from the first one's parse: the package ends as
// one that parsed both. Where the second copy shares the entries the first
// one filed, matching sees of each copy what entries of its own would show.
//
// Malformed CSS never fails a parse; every stored record sits under its own
// id with a key of that id alone, and merges never touch the default style.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/CssParser.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Style/Style.h"
#include "fuzz/EpubEngineStart.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "tools/gen/books/EpubBookBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kSheetId = 2;

void CheckStore(const CEPKRuleStore& store)
{
    const CEPKStyle* defaults = EPKDefaultStyle();
    const int weight = defaults->Font->Weight;
    for (const auto& [id, style] : store.StyleStore) {
        FUZZ_CHECK(style != nullptr && style->Id == id && id > 0);
        FUZZ_CHECK(style->Key.size() == 1 && style->Key[0] == id);
        FUZZ_CHECK(store.MatchedCache.at(style->Key) == style);
        CEPKStyle* copy = CloneStyle(style, 0);
        CEPKStyle* target = CloneStyle(defaults, 0);
        FUZZ_CHECK(copy != nullptr && target != nullptr);
        MergeStyle(target, copy, false);
        InheritStyle(copy, defaults);
        MergeInheritedGroups(copy, style, true, true);
        DestroyStyle(copy);
        DestroyStyle(target);
    }
    FUZZ_CHECK(defaults->Font->Weight == weight);
}

// What loading the book's two copies of the sheet left: results and rule
// counts, the store's entries with the paths they resolved, records, items,
// sheets, font faces with their sources, and ids. Viewed, the entries are
// those of each copy's runs, named by the copy's place, and ids are left out.
struct Copies {
    std::vector<int> results;
    std::vector<std::tuple<int, int, size_t, std::wstring, std::wstring>> entries; // sheet, index, steps, images
    std::vector<std::tuple<int, int, size_t, unsigned, std::wstring, std::wstring>> view; // and groups
    std::vector<std::wstring> faces;
    size_t styles = 0;
    size_t items = 0;
    size_t sheets = 0;
    int next = 0;
    bool operator==(const Copies&) const = default;
};

std::wstring Wide(const CWideString& text)
{
    return text.IsEmpty() ? std::wstring() : std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

unsigned GroupsOf(const CEPKStyle* s)
{
    if (s == nullptr)
        return 0;
    const void* groups[] = {s->Font,   s->TextStyle,  s->List,   s->Table,   s->Edges,     s->Box,  s->Padding,
                            s->Margin, s->Background, s->Border, s->Outline, s->PageBreak, s->Ruby};
    unsigned mask = 0;
    for (const void* group : groups)
        mask = (mask << 1) | (group != nullptr ? 1u : 0u);
    return mask;
}

Copies LoadCopies(const std::wstring& book, bool reuse, bool sharing, bool viewed)
{
    Copies out;
    CEPKPackage package(book.c_str(), WidePath(FuzzScratchFolder()).c_str());
    FUZZ_CHECK(package.OpenPackage(nullptr) == 0);
    CEPKCssParser& parser = *package.CssParser();
    if (!reuse)
        parser.SetSheetReuseLimit(0);
    package.RuleStore().SetSheetSharing(sharing);
    std::vector<EPKStyleSheet*> loaded;
    for (const wchar_t* path : {L"OEBPS/css/a.css", L"OEBPS/b/c/a.css"}) {
        std::vector<EPKStyleSheet*> pending{package.FindOrAddStyleSheet(CWideString(path), nullptr)};
        for (size_t i = 0; i < pending.size(); ++i) {
            if (pending[i] == nullptr || pending[i]->Loaded)
                continue;
            out.results.push_back(parser.LoadSheet(package.Archive(), pending[i], &package, &pending));
            out.results.push_back(parser.LastRuleCount());
            loaded.push_back(pending[i]);
        }
    }
    const CEPKRuleStore& store = package.RuleStore();
    auto add = [&](const CEPKRuleEntries& list) {
        auto images = [](const EPKRuleEntry& entry) {
            const CEPKStyle* style = entry.Style;
            const bool background = style != nullptr && style->Background != nullptr;
            const bool list = style != nullptr && style->List != nullptr;
            return std::make_pair(background ? Wide(style->Background->ImagePath) : std::wstring(),
                                  list ? Wide(style->List->ImagePath) : std::wstring());
        };
        if (!viewed) {
            for (const EPKRuleEntry& entry : list.Entries()) {
                auto [background, marker] = images(entry);
                out.entries.emplace_back(entry.SheetId, entry.RuleIndex, entry.Steps.size(), background, marker);
            }
            return;
        }
        for (size_t place = 0; place < loaded.size(); ++place) {
            const CEPKRuleEntries::SheetRun* run = list.FindRun(loaded[place]->Id);
            for (size_t i = 0; run != nullptr && i < run->Positions.size(); ++i) {
                const EPKRuleEntry& entry = list.Entries()[run->Positions[i]];
                auto [background, marker] = images(entry);
                out.view.emplace_back(static_cast<int>(place), entry.RuleIndex, entry.Steps.size(),
                                      GroupsOf(entry.Style), background, marker);
            }
        }
    };
    for (const auto& [key, bucket] : store.KeyBuckets) {
        add(bucket.Entries);
        for (const auto& [tag, list] : bucket.ByTag)
            add(list);
    }
    for (const auto& [tag, list] : store.TagBuckets)
        add(list);
    add(store.UniversalEntries);
    for (const auto& [name, family] : package.FontFamilies()) {
        for (const auto& face : family->Faces) {
            std::wstring text = Wide(name) + L"/" + (viewed ? std::wstring() : std::to_wstring(face->Id));
            for (const EPKManifestItem* source : face->Sources)
                text += L" " + Wide(source->href);
            out.faces.push_back(std::move(text));
        }
    }
    out.items = package.ManifestCount();
    out.sheets = package.StyleSheetCount();
    if (!viewed) {
        out.styles = store.StyleStore.size();
        out.next = package.NextSequenceId();
    }
    return out;
}

void CheckCopies(const uint8_t* data, size_t size)
{
    const std::string sheet(reinterpret_cast<const char*>(data), size);
    const std::string path = FuzzScratchPath("sheets.epub");
    const std::vector<unsigned char> book = CEpubBookBuilder::SmallBook()
                                                .Set("OEBPS/css/a.css", sheet)
                                                .Set("OEBPS/b/c/a.css", sheet)
                                                .Set("OEBPS/css/x.png", "x")
                                                .Finish();
    FUZZ_CHECK(WriteFuzzFile(path, book.data(), book.size()));
    const std::wstring widePath = WidePath(path);
    FUZZ_CHECK(LoadCopies(widePath, true, false, false) == LoadCopies(widePath, false, false, false));
    FUZZ_CHECK(LoadCopies(widePath, true, true, true) == LoadCopies(widePath, true, false, true));
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEpubEngineOnce();

    CWideString text;
    if (DecodeStyleSheet(data, size, text) != 0)
        return 0;
    const std::wstring work = WidePath(FuzzScratchFolder());
    const CWideString sheetName(L"OEBPS/css/style.css");
    {
        CEPKPackage package(L"/nonexistent.epub", work.c_str());
        FUZZ_CHECK(package.CssParser()->ParseText(text, &sheetName, kSheetId, &package) == 0);
        CheckStore(package.RuleStore());
        if (!package.RuleStore().StyleStore.empty())
            FuzzGatePassed();
    }
    CEPKPackage package(L"/nonexistent.epub", work.c_str());
    CWideString rule;
    rule.Format(EPKKeywords::kInlineSheetName, 3L, 1L);
    rule = CWideString(EPKKeywords::kCssClassSign) + rule + EPKKeywords::kCssOpenBrace + text +
           EPKKeywords::kCssCloseBrace;
    const CWideString chapter(L"OEBPS/text/ch1.xhtml");
    FUZZ_CHECK(package.CssParser()->ParseText(rule, &chapter, kSheetId, &package) == 0);
    CheckStore(package.RuleStore());
    CheckCopies(data, size);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
