/*
 * Runs CUserDefaults against real files in a scratch folder to check typed reads, change notices,
 * persistence and use from several threads. Values that are set stay in memory until Synchronize
 * writes the property list; a second instance on the same path, or ReadPlistFile, then shows what
 * reached the disk. A damaged file counts as an empty one.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlistCodec.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(UserDefaultsTest, TypedReadsAbsentKeysAndPersistence)
{
    ScratchFolder scratch;
    const std::string path = scratch.Join("prefs.plist");
    CNotificationCenter center;
    int notices = 0;
    CObserverToken token = center.Observe(std::u16string(kUserDefaultsDidChangeNotification), nullptr,
                                          [&](const CNotification&) { ++notices; });
    {
        CUserDefaults defaults(path, &center);
        EXPECT_FALSE(defaults.Bool(u"isFirstUse"));
        EXPECT_EQ(defaults.Integer(u"fontSize"), 0);
        EXPECT_TRUE(defaults.Object(u"missing").IsNull());
        defaults.Set(u"isFirstUse", CValue::Boolean(true));
        defaults.Set(u"fontSize", CValue::Integer(11));
        defaults.Set(u"name", CValue::Text(u"reader"));
        // Each Set posts one notice before it returns: the count is read right after three calls,
        // with no waiting.
        EXPECT_EQ(notices, 3);
        EXPECT_EQ(defaults.Integer(u"isFirstUse"), 1);
        EXPECT_EQ(defaults.Object(u"fontSize").AsText(), u"11");
        EXPECT_EQ(defaults.Text(u"fontSize"), u""); // not stored as text
        EXPECT_EQ(ScratchFolder::ReadFile(path), "<missing>"); // nothing written before Synchronize
        ASSERT_EQ(defaults.Synchronize(), kOk);
    }
    // Built after the first instance has left its scope, so these values can come only from the
    // file.
    CUserDefaults again(path);
    EXPECT_TRUE(again.Bool(u"isFirstUse"));
    EXPECT_EQ(again.Text(u"name"), u"reader");
    again.Remove(u"name");
    EXPECT_TRUE(again.Object(u"name").IsNull());
}

TEST(UserDefaultsTest, DamagedFileStartsEmptyAndStoredValuesAreCopies)
{
    ScratchFolder scratch;
    const std::string path = scratch.WriteFile("prefs.plist", "<plist><dict><key>a</key>");
    CUserDefaults defaults(path);
    EXPECT_TRUE(defaults.Object(u"a").IsNull());
    const CValue list = CValue::Array({CValue::Integer(1)});
    defaults.Set(u"list", list);
    // A const CValue can still append because it is a handle to shared elements. The stored array
    // keeps a count of 1, so Set must have copied it.
    list.Append(CValue::Integer(2));
    EXPECT_EQ(defaults.Object(u"list").Count(), 1u);
    // Object returns a copy as well, so this append is lost with the temporary.
    defaults.Object(u"list").Append(CValue::Integer(3));
    EXPECT_EQ(defaults.Object(u"list").Count(), 1u);
}

TEST(UserDefaultsTest, ConcurrentWritersAndReaders)
{
    ScratchFolder scratch;
    CUserDefaults defaults(scratch.Join("p.plist"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                defaults.Set(u"k" + std::u16string(1, char16_t(u'0' + t)), CValue::Integer(i));
                (void)defaults.Integer(u"k0");
                // Saves at i = 0, 50, 100 and 150 overlap the other threads' writes. The last
                // value, 199, comes after them and needs the final Synchronize below.
                if (i % 50 == 0)
                    defaults.Synchronize();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    ASSERT_EQ(defaults.Synchronize(), kOk);
    const CValue stored = ReadPlistFile(scratch.Join("p.plist"));
    for (const char16_t* key : {u"k0", u"k1", u"k2", u"k3"})
        EXPECT_EQ(stored.Get(key).AsInteger(), 199);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
