/*
 * Checks NormalizePartPath, which turns a part name and a base folder into one absolute path with
 * forward slashes. A table drives the first test: each row runs against the root folder and is
 * judged by its result code and, on success, by the path written. The second test uses a deeper
 * folder to show where relative names begin.
 */
#include "Engine/VELM/Package/VPKPartPath.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Package/VPKResult.h"

namespace ORVIA_UNITY_ID {

namespace {

struct PathCase {
    const wchar_t* input;
    const wchar_t* expected; // null: fails
    // 0 on success; a positive value must match exactly; -1 accepts any nonzero code except
    // kBadPath.
    int failure;
};

TEST(VPKPartPathTest, NormalisesOrRefuses)
{
    // Both strings must outlive the table, which keeps their c_str() pointers. This one has 260
    // characters and is refused.
    const std::wstring tooLong = L"/" + std::wstring(259, L'a');
    // substr(1) applies before the +, so this is a slash and 257 letters: 258 characters,
    // accepted.
    const std::wstring longest = L"/" + std::wstring(258, L'a').substr(1);
    const PathCase cases[] = {
        {L"/a/b.xml", L"/a/b.xml", 0},
        {L"a/b.xml", L"/a/b.xml", 0},
        {L"\\a\\b.xml", L"/a/b.xml", 0},
        {L"//a///b.xml", L"/a/b.xml", 0},
        {L"/a/b/../c", L"/a/c", 0},
        {L"/a/./c", L"/a/c", 0},
        {L"/a/b/", L"/a/b/", 0},
        {L"/a/b/..", L"/a/", 0},
        {L"/a/.", L"/a/", 0},
        {L"/", L"/", 0},
        {L"/a/..", L"/", 0},
        {L"/caf\u00e9/\u4e2d\u6587", L"/caf\u00e9/\u4e2d\u6587", 0},
        {L"/a b/c", L"/a b/c", 0},
        {L"/\x01x", L"/\x01x", 0},
        {L"", nullptr, VPKResult::kBadPath},
        {L"/a/ b", nullptr, VPKResult::kBadPath},
        {L"/a /b", nullptr, VPKResult::kBadPath},
        {L"/a/b ", nullptr, VPKResult::kBadPath},
        {L"/a:b", nullptr, VPKResult::kBadPath},
        {L"/a?b", nullptr, VPKResult::kBadPath},
        {L"/a*b", nullptr, VPKResult::kBadPath},
        {L"/a|b", nullptr, VPKResult::kBadPath},
        {L"/a\"b", nullptr, VPKResult::kBadPath},
        {L"/a<b>", nullptr, VPKResult::kBadPath},
        {L"/a\tb", nullptr, VPKResult::kBadPath},
        {L"/a\nb", nullptr, VPKResult::kBadPath},
        {L"/..", nullptr, -1},
        {L"/a/../..", nullptr, -1},
        {tooLong.c_str(), nullptr, VPKResult::kBadPath},
        {longest.c_str(), longest.c_str(), 0},
    };
    for (const PathCase& c : cases) {
        // The preset text matches no expected path, so a success that writes nothing still fails.
        CWideString out(L"unchanged");
        const int result = NormalizePartPath(CWideString(c.input), CWideString(L"/"), &out);
        if (c.expected != nullptr) {
            EXPECT_EQ(result, 0) << std::wstring(c.input).size();
            EXPECT_TRUE(out == c.expected) << std::wstring(c.input).size();
        } else if (c.failure > 0) {
            EXPECT_EQ(result, c.failure);
        } else {
            // Climbing above the root is a location of the path code.
            EXPECT_NE(result, 0);
            EXPECT_NE(result, VPKResult::kBadPath);
        }
    }
}

TEST(VPKPartPathTest, RelativePathsStartAtTheFolder)
{
    CWideString out;
    ASSERT_EQ(NormalizePartPath(CWideString(L"b/c"), CWideString(L"/a/"), &out), 0);
    EXPECT_TRUE(out == L"/a/b/c");
    // The .. removes a, leaving /x; out still holds /a/b/c, so the call must replace it.
    ASSERT_EQ(NormalizePartPath(CWideString(L"../x"), CWideString(L"/a/"), &out), 0);
    EXPECT_TRUE(out == L"/x");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
