/*
 * Checks the conversion between UTF-16 platform text and null-terminated wide strings in both
 * directions, and the cutting of a file name from a path. Each string from allocWCharWithString is
 * handed back to deallocWChar once it has been compared.
 */
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace ORVIA_UNITY_ID {

// Platform text to engine text and back, characters outside the BMP as one
// wide character each.
TEST(DocEngineBridge, WideStringRoundTrip)
{
    // U+1F600 takes two UTF-16 units but one wide character, so the last text has 4 units and 3
    // wide characters. Empty text must still give an allocated string, not null.
    const struct {
        std::u16string text;
        std::wstring wide;
    } cases[] = {
        {u"", L""},
        {u"ReadingData", L"ReadingData"},
        {u"\u7B2C\u4E00\u7AE0", L"\u7B2C\u4E00\u7AE0"},
        {u"a\U0001F600b", L"a\U0001F600b"},
    };
    for (const auto& c : cases) {
        wchar_t* wide = CMKDocEngine::allocWCharWithString(c.text);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::wstring(wide), c.wide);
        EXPECT_EQ(std::wcslen(wide), c.wide.size());
        EXPECT_EQ(CMKDocEngineBuilder::WCharArrayToNSString(wide), c.text);
        CMKDocEngine::deallocWChar(wide);
    }
}

TEST(DocEngineBridge, NullWideStringGivesEmptyText)
{
    EXPECT_EQ(CMKDocEngineBuilder::WCharArrayToNSString(nullptr), u"");
    // Releasing null has to be accepted as well.
    CMKDocEngine::deallocWChar(nullptr);
}

TEST(DocEngineBridge, FileNameIsThePartAfterTheLastSlash)
{
    // Only slashes count: a path without one is returned whole, one ending in a slash gives an
    // empty name, and the dot in the folder "b.c" plays no part.
    const struct {
        std::u16string path, name;
    } cases[] = {
        {u"/home/r/Documents/story.txt", u"story.txt"},
        {u"story.txt", u"story.txt"},
        {u"dir/", u""},
        {u"/", u""},
        {u"", u""},
        {u"a/b.c/\u4E66.velm", u"\u4E66.velm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMKDocEngineBuilder::getFileNameByExt(c.path), c.name) << pf::ToUTF8(c.path);
}

}  // namespace ORVIA_UNITY_ID
