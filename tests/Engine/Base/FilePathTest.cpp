/*
 * Runs tables of paths through the path functions and compares the text that comes out. Results go
 * into a CWideString given by the caller, which some tests fill beforehand to tell an untouched
 * output from an empty one, or pass as input and output at once. The paths are handled as text, so
 * no file has to exist.
 */
#include "Engine/Base/FilePath.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

std::wstring Text(const CWideString& s) { return s.GetString(); }

TEST(FilePathTest, CombinePath)
{
    struct Case {
        const wchar_t* relative;
        const wchar_t* folder;
        const wchar_t* result;
        bool ok;
    };
    // The result is false when ".." climbs above the root, yet the path is still written, held at
    // the root: "../../a" in "x" drops x, has nothing left for the second "..", and gives "/a". A
    // leading slash or backslash makes the folder irrelevant. A path ending in ".", ".." or a
    // slash keeps a final slash, so "../.." in "/x/y/z" gives "/x/".
    const Case cases[] = {
        {L"../Res/a.png", L"Pages/Page_1", L"/Pages/Res/a.png", true},
        {L"", L"/x/y", L"/x/y/", true},
        {L"a/./b", L"", L"/a/b", true},
        {L"../../a", L"x", L"/a", false},
        {L"/abs/p", L"/some/folder", L"/abs/p", true},
        {L"\\abs\\p", L"/some/folder", L"/abs/p", true},
        {L"b.txt", L"\\\\x\\\\y\\", L"/x/y/b.txt", true},
        {L"sub/", L"/x", L"/x/sub/", true},
        {L"sub//c", L"/x", L"/x/sub/c", true},
        {L".", L"/x/y", L"/x/y/", true},
        {L"..", L"/x/y", L"/x/", true},
        {L"..", L"", L"/", false},
        {L"a/..", L"", L"/", true},
        {L"", L"", L"/", true},
        {L"/", L"/x", L"/", true},
        {L"x/../../..", L"/a", L"/", false},
        {L"..a/.b", L"/x", L"/x/..a/.b", true},
        {L"c/..", L"/x/y/", L"/x/y/", true},
        {L"a/../../b", L"/x/y", L"/x/b", true},
        {L"p", L"/x/../y", L"/y/p", true},
        {L"./", L"/x", L"/x/", true},
        {L"../..", L"/x/y/z", L"/x/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.relative << "\" in \"" << c.folder << '"');
        CWideString path(c.relative);
        EXPECT_EQ(CombinePath(path, CWideString(c.folder)), c.ok);
        EXPECT_EQ(Text(path), c.result);
    }
}

TEST(FilePathTest, CombinePathWithItselfAsFolder)
{
    CWideString path(L"a/b");
    // The folder is the very string being rewritten, so its text must be taken before the output
    // replaces it.
    EXPECT_TRUE(CombinePath(path, path));
    EXPECT_EQ(Text(path), L"/a/b/a/b");
}

TEST(FilePathTest, ParentFolderAndExtension)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* parent;    // null: out left unchanged
        const wchar_t* extension; // null: out left unchanged
    };
    // The extension is whatever follows the last dot of the whole path, even across a slash:
    // "a.b/c" gives "b/c". A trailing dot gives an empty extension, while no dot leaves the output
    // alone.
    const Case cases[] = {
        {L"a\\b/c", L"a\\b/", nullptr},
        {L"name.txt", L"/", L"txt"},
        {L"a.b/c", L"a.b/", L"b/c"},
        {L"README", L"/", nullptr},
        {L"/dir/file.tar.gz", L"/dir/", L"gz"},
        {L"/dir/", L"/dir/", nullptr},
        {L"trailing.", L"/", L""},
        {L"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.path << '"');
        CWideString parent(L"unchanged");
        GetParentFolder(CWideString(c.path), parent);
        EXPECT_EQ(Text(parent), c.parent ? c.parent : L"unchanged");
        CWideString extension(L"unchanged");
        GetFileExtension(CWideString(c.path), extension);
        EXPECT_EQ(Text(extension), c.extension ? c.extension : L"unchanged");
    }
}

TEST(FilePathTest, ReplaceParentFolder)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* result;
    };
    // An empty folder means no change, and a path ending in a slash has no name to carry over.
    const Case cases[] = {
        {L"/old/x.png", L"/new", L"/new/x.png"}, {L"/old/x.png", L"/new/", L"/new/x.png"},
        {L"old\\x.png", L"/new", L"/new/x.png"}, {L"x.png", L"/new", L"/new/x.png"},
        {L"/old/x.png", L"", L"/old/x.png"},     {L"/old/", L"/new", L"/new/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.path << "\" into \"" << c.folder << '"');
        CWideString out(L"stale");
        ReplaceParentFolder(out, CWideString(c.path), CWideString(c.folder));
        EXPECT_EQ(Text(out), c.result);
    }
    // The output may be the path itself.
    CWideString same(L"/a/b.txt");
    ReplaceParentFolder(same, same, CWideString(L"/c"));
    EXPECT_EQ(Text(same), L"/c/b.txt");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
