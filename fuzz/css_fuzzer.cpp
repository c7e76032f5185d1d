// The style sheet parser over a hostile sheet: the input is a sheet's bytes
// (UTF-8, or UTF-16LE after FF FE), parsed into a fresh package's rule store
// as an external sheet would be; every rule's record is then cloned and
// merged into a copy of the default style and inherits from it. The same
// text is parsed again as a style attribute, inside the generated class rule.
//
// Malformed CSS never fails a parse; every stored record sits under its own
// id with a key of that id alone, and merges never touch the default style.
#include <string>
#include <vector>

#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/CssParser.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Style/Style.h"
#include "fuzz/EpubEngineStart.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"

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
    }
    CEPKPackage package(L"/nonexistent.epub", work.c_str());
    CWideString rule;
    rule.Format(EPKKeywords::kInlineSheetName, 3L, 1L);
    rule = CWideString(EPKKeywords::kCssClassSign) + rule + EPKKeywords::kCssOpenBrace + text +
           EPKKeywords::kCssCloseBrace;
    const CWideString chapter(L"OEBPS/text/ch1.xhtml");
    FUZZ_CHECK(package.CssParser()->ParseText(rule, &chapter, kSheetId, &package) == 0);
    CheckStore(package.RuleStore());
    return 0;
}

}  // namespace ORVIA_UNITY_ID
