// The application's string tables: a key the screens use as a format
// carries, in every language, exactly the specifiers its callers pass, and
// no other text of the tables looks like a format.
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// The format keys and the specifiers their callers' arguments fill.
const std::map<std::string, std::string> kFormats = {
    {"STRING_BOOKMGR_BUTTON_MOVE", "d"},
    {"STRING_BOOKMGR_BUTTON_DELETE", "d"},
    {"STRING_BOOKSCOUNT", "d"},
    {"STRING_PAGENUMBER", "d"},
    {"STRING_DOCFORMAT", "@"},
    {"STRING_GOTOPAGE_PROMPT_PAGE", "dd"},
    {"STRING_GOTOPAGE_PROMPT_PROCESS", "f"},
    {"STRING_WAITING_FOR_GENERATE_OUTLINE_INFO", "f"},
};

// The conversions of a text, in order ("%%" is no conversion).
std::string Specifiers(const std::string& text)
{
    static const std::regex spec("%(%|[0-9]+\\$)?(l{0,2}[diuxXfsC@]|\\.[0-9]+f)");
    std::string out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), spec); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] != "%")
            out += (*it)[2].str().back();
    }
    return out;
}

CDictionary Table(const char* language)
{
    const std::string path = std::string(ORVIA_SOURCE_DIR) + "/Resource/App/" + language + ".lproj/Localizable.strings";
    CValue table;
    EXPECT_EQ(ReadPlistFile(path, table), 0) << path;
    CDictionary* entries = table.DictionaryEntries();
    return entries ? *entries : CDictionary{};
}

} // namespace

TEST(LocalizableFormats, FormatKeysCarryTheirCallersSpecifiersInEveryLanguage)
{
    const CDictionary english = Table("en"), chinese = Table("zh-Hans");
    ASSERT_FALSE(english.empty());
    for (const auto* table : {&english, &chinese}) {
        for (const auto& [key, value] : *table) {
            const std::string name = ToUTF8(key);
            const std::string text = ToUTF8(value.AsText());
            const auto format = kFormats.find(name);
            EXPECT_EQ(Specifiers(text), format == kFormats.end() ? "" : format->second) << name << ": " << text;
        }
        for (const auto& [name, specifiers] : kFormats) {
            const auto entry = table->find(FromUTF8(name));
            ASSERT_NE(entry, table->end()) << name;
            // Filled as the callers fill it, no mismatch marker shows.
            const std::u16string text = entry->second.AsText();
            std::u16string filled;
            if (specifiers == "d")
                filled = Format(text, {3});
            else if (specifiers == "dd")
                filled = Format(text, {3, 7});
            else if (specifiers == "f")
                filled = Format(text, {42.5});
            else
                filled = Format(text, {u"PDF"});
            EXPECT_EQ(filled.find(kFormatMismatchMarker), std::u16string::npos) << name;
        }
    }
    // Both languages know the same keys.
    for (const auto& [key, value] : english)
        EXPECT_TRUE(chinese.count(key)) << ToUTF8(key);
    for (const auto& [key, value] : chinese)
        EXPECT_TRUE(english.count(key)) << ToUTF8(key);
}

TEST(LocalizableFormats, TheSpecifierReaderSeesWhatFormatReads)
{
    EXPECT_EQ(Specifiers("Move (%d)"), "d");
    EXPECT_EQ(Specifiers("100%% of %@ and %1$d, %.2f %lld"), "@dfd");
    EXPECT_EQ(Specifiers("no format"), "");
}

}  // namespace ORVIA_UNITY_ID
