/*
 * Runs the same typed tests over the process-wide source-library list and the topic list, each
 * reached through an adapter struct with one set of static calls. The list comes into being with
 * its first accepted record and is asked for again after every step, because emptying it,
 * destroying it or raising the need-loading flag makes the next request return null. The flag is
 * separate state that outlives the list, so the fixture resets both.
 */
#include "Classes/BookStore/Records/OrviaSourceLibrary.h"
#include "Classes/BookStore/Records/OrviaTopicInformation.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

// The two shared lists behave alike: one table of steps runs over both.
struct SourceLibraries {
    using Record = OrviaSourceLibrary;
    static auto* List() { return OrviaSourceLibrary::getOrviaSrcLibList(); }
    static bool NeedLoad() { return OrviaSourceLibrary::isNeedLoadSrcLibList(); }
    static void SetNeedLoad(bool need) { OrviaSourceLibrary::setNeedLoadSrcLibList(need); }
    static void Add(std::shared_ptr<Record> r) { OrviaSourceLibrary::addToOrviaSrcLibList(std::move(r)); }
    static void Add(const StoreText& id, const StoreText& name, const StoreText& notes)
    {
        OrviaSourceLibrary::addToOrviaSrcLibList(id, name, notes);
    }
    static void Destroy() { OrviaSourceLibrary::destroyOrviaSrcLibList(); }
    static const StoreText& Id(const Record& r) { return r.digitResGroupID; }
};

struct Topics {
    using Record = OrviaTopicInformation;
    static auto* List() { return OrviaTopicInformation::getOrviaTopicList(); }
    static bool NeedLoad() { return OrviaTopicInformation::isNeedLoadTopicList(); }
    static void SetNeedLoad(bool need) { OrviaTopicInformation::setNeedLoadTopicList(need); }
    static void Add(std::shared_ptr<Record> r) { OrviaTopicInformation::addToOrviaTopicList(std::move(r)); }
    static void Add(const StoreText& id, const StoreText& name, const StoreText& notes)
    {
        OrviaTopicInformation::addToOrviaTopicList(id, name, notes);
    }
    static void Destroy() { OrviaTopicInformation::destroyOrviaTopicList(); }
    static const StoreText& Id(const Record& r) { return r.identifier; }
};

template <typename Shared>
class SharedRecordListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroying the list leaves the flag as it was, so the flag needs its own reset;
        // otherwise a test that ended with it set would change what the next one reads.
        Shared::Destroy();
        Shared::SetNeedLoad(false);
    }
    void TearDown() override { Shared::Destroy(); }
};

using Lists = ::testing::Types<SourceLibraries, Topics>;
TYPED_TEST_SUITE(SharedRecordListTest, Lists);

TYPED_TEST(SharedRecordListTest, AbsentThenFilledThenEmptiedGivesNothing)
{
    using S = TypeParam;
    EXPECT_EQ(S::List(), nullptr);
    EXPECT_FALSE(S::NeedLoad());
    S::Add(std::shared_ptr<typename S::Record>());
    // A name and notes do not make up for an absent identifier: the record is dropped and the list
    // is still null.
    S::Add(std::nullopt, u"name", u"notes");
    EXPECT_EQ(S::List(), nullptr) << "absent records and identifiers make no list";
    S::Add(u"7", u"Seven", std::nullopt);
    auto record = std::make_shared<typename S::Record>(u"8", u"Eight", u"eight's notes");
    S::Add(record);
    ASSERT_NE(S::List(), nullptr);
    ASSERT_EQ(S::List()->size(), 2u);
    EXPECT_EQ(S::Id(*S::List()->at(0)), u"7");
    EXPECT_FALSE(S::List()->at(0)->notes);
    // The list holds the very object that was added, and after the record built from texts, so
    // order of adding is kept.
    EXPECT_EQ(S::List()->at(1), record);
    // Emptied by its holder: asked again, it is gone, and the next add
    // starts a new list.
    S::List()->clear();
    EXPECT_EQ(S::List(), nullptr);
    S::Add(u"9", u"", u"");
    ASSERT_NE(S::List(), nullptr);
    // A size of 1, not 3, shows that the two cleared records did not come back.
    EXPECT_EQ(S::List()->size(), 1u);
}

TYPED_TEST(SharedRecordListTest, TheNeedLoadingFlagDiscardsTheListOnlyWhenSet)
{
    using S = TypeParam;
    S::Add(u"1", u"One", u"");
    S::SetNeedLoad(false);
    ASSERT_NE(S::List(), nullptr);
    EXPECT_FALSE(S::NeedLoad());
    S::SetNeedLoad(true);
    EXPECT_TRUE(S::NeedLoad());
    EXPECT_EQ(S::List(), nullptr);
    S::Add(u"2", u"Two", u"");
    // The flag is still raised from the step above, so the last check can tell whether destroying
    // touches it.
    S::Destroy();
    EXPECT_EQ(S::List(), nullptr);
    EXPECT_TRUE(S::NeedLoad()) << "destroying keeps the flag";
}

} // namespace

}  // namespace ORVIA_UNITY_ID
