/*
 * Checks what book records work out for themselves: the format from the file's extension, and the
 * group, size, date and identifier of a full record from a shelf record and the file it names.
 */
#include "Classes/BookManager/Library/BookInfo.h"

#include "Platform/Foundation/Text.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

TEST(BookInfoTest, FormatFollowsTheExtensionInAnyCase)
{
    // A null format stands for an extension that is not known or not there. The dot in the folder
    // name "d.pdf" must not count as one.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/d/a.PDF", u"PDF"},  {u"/d/b.velm", u"VELM"}, {u"/d/c.Txt", u"TXT"},
        {u"/d/d.epub", u"EPUB"}, {u"/d/e.mobi", nullptr}, {u"/d.pdf/noext", nullptr},
    };
    for (const auto& [path, format] : cases) {
        const BookBaseFullInfo book{std::u16string(path)};
        EXPECT_EQ(book.format(), format ? BookText(format) : std::nullopt) << pf::ToUTF8(path);
    }
    EXPECT_EQ(BookGroupInfo().groupID(), kLocalGroupID);
}

TEST(BookInfoTest, FullRecordIsFilledFromAShelfRecord)
{
    ScratchFolder folder;
    const std::string file = folder.WriteFile("here.epub", "12345");

    // A local book whose file is missing.
    BookBaseFullInfo missing;
    // The shelf record has no title, so the one already set must survive setBookInfo.
    missing.setTitle(std::u16string(u"kept"));
    BookInfo local(pf::FromUTF8(folder.Join("gone.pdf")));
    local.setTotalNo(std::nullopt);
    missing.setBookInfo(&local);
    EXPECT_EQ(missing.groupID(), kLocalGroupID);
    EXPECT_EQ(missing.fileSize(), 0);
    EXPECT_FALSE(missing.date());
    EXPECT_EQ(missing.title(), std::u16string(u"kept"));
    EXPECT_EQ(missing.format(), std::u16string(u"PDF"));
    EXPECT_EQ(missing.totalNo(), 0);

    // A store book whose file is there.
    BookInfoDownloaded store(pf::FromUTF8(file));
    store.setClassifier(kBookSourceEBook);
    store.setIdentifier(std::u16string(u"id-9"));
    store.setTitle(std::u16string(u"T"));
    store.setTotalNo(12);
    BookBaseFullInfo full;
    full.setBookInfo(&store);
    EXPECT_EQ(full.groupID(), kDownloadGroupID);
    EXPECT_EQ(full.identifier(), std::u16string(u"id-9"));
    EXPECT_EQ(full.fileSize(), 5);
    ASSERT_TRUE(full.date());
    // A date such as "2026-01-01 00:00:00 +0000" has 25 characters.
    EXPECT_EQ(full.date()->size(), 25u);
    EXPECT_EQ(full.title(), std::u16string(u"T"));
    EXPECT_EQ(full.totalNo(), 12);

    // A local source never gives an identifier.
    BookInfoDownloaded localStore(pf::FromUTF8(file));
    // No source is set here, so the record counts as local.
    localStore.setIdentifier(std::u16string(u"id"));
    BookBaseFullInfo none;
    none.setBookInfo(&localStore);
    EXPECT_FALSE(none.identifier());
    // Neither null nor a record without a path may change what was filled in before, so the path
    // stays.
    none.setBookInfo(nullptr);
    BookInfo empty;
    none.setBookInfo(&empty);
    EXPECT_EQ(none.path(), pf::FromUTF8(file));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
