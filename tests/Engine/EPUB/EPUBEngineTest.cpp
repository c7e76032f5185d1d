// The package behind the EPUB face: what a reader shows of a book without
// laying it out, asked through IEPKPackage alone.
#include "Engine/EPUB/EPUBEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/common/ScratchFolder.h"
#include "tools/gen/books/EpubBookBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// The engine counts its starts, so each SetUp start is paired with one stop in TearDown and no
// test inherits another's engine.
class EPUBEngineTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitEPKEngine(L"/tmp/", folder.WidePath().c_str(), nullptr), 0); }
    void TearDown() override { UninitEPKEngine(); }

    // The file name is fixed, so a second call in one test overwrites the book of the first; read
    // what you need from a package before opening the next. *status stays as it was when no
    // package is created.
    std::unique_ptr<IEPKPackage> Open(const CEpubBookBuilder& book, int* status)
    {
        const std::string path = folder.Join("book.epub");
        EXPECT_TRUE(book.WriteTo(path));
        const std::wstring wide(path.begin(), path.end());
        std::unique_ptr<IEPKPackage> package = CreateEPKPackage(wide.c_str(), folder.WidePath().c_str());
        if (package != nullptr)
            *status = package->OpenPackage(nullptr);
        return package;
    }

    // Outlives TearDown, so the working folder is still there while the engine stops.
    ScratchFolder folder;
};

TEST_F(EPUBEngineTest, PackageOfASmallBook)
{
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(package->GetFailedPart(), L"");
    ASSERT_NE(package->GetMetadataRecord(), nullptr);
    EXPECT_EQ(package->GetSpineCount(), 3);
    ASSERT_NE(package->GetNcxItem(), nullptr);
    // Three navPoints at the top, one nested.
    EXPECT_EQ(package->GetNcxEntryCount(), 4);
    ASSERT_NE(package->GetCoverImageItem(), nullptr);

    IEPKOutline* outline = package->GetOutline();
    ASSERT_NE(outline, nullptr);
    // Asking again must give the same outline object, not a rebuilt one.
    EXPECT_EQ(package->GetOutline(), outline);
    std::vector<std::pair<std::wstring, int>> entries;
    ForEachOutlineEntry(*outline,
                        [&](IEPKOutlineElem* entry, int level) { entries.emplace_back(entry->GetTitle(), level); });
    // Document order with levels counted from 0: Part A is the nested navPoint, inside Chapter
    // One.
    const std::vector<std::pair<std::wstring, int>> expected = {
        {L"Chapter One", 0}, {L"Part A", 1}, {L"Chapter Two", 0}, {L"Chapter Three", 0}};
    EXPECT_EQ(entries, expected);

    for (int chapter = 1; chapter <= 3; ++chapter) {
        std::wstring text;
        ASSERT_EQ(package->GetChapterText(chapter, &text), 0);
        EXPECT_EQ(text, L"Text of chapter " + std::to_wstring(chapter) + L".\n");
        package->ReleaseParsedChapter(chapter);
    }
    // Chapters count from 1, so 4 is one past the spine of 3. The text is filled beforehand to
    // show that a failed call leaves it alone.
    std::wstring text = L"kept";
    EXPECT_NE(package->GetChapterText(4, &text), 0);
    EXPECT_EQ(text, L"kept");
}

TEST_F(EPUBEngineTest, FailedOpenNamesThePart)
{
    int status = -1;
    // Creating the package succeeds even though opening fails, which is why the failed part can
    // still be asked for.
    auto package = Open(CEpubBookBuilder::SmallBook().Remove(CEpubBookBuilder::kOpfPath), &status);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(status, EPKResult::kPartRead);
    EXPECT_STREQ(package->GetFailedPart(), L"OEBPS/content.opf");
    auto noRootfile = Open(CEpubBookBuilder::SmallBook().Container({}), &status);
    EXPECT_EQ(status, EPKContainerCode::kNoRootfile);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
