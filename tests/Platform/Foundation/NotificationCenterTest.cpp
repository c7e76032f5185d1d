#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(NotificationCenterTest, MatchesByNameAndSenderInRegistrationOrder)
{
    CNotificationCenter center;
    int kit = 0, other = 0;
    std::vector<std::string> calls;
    auto note = [&](const char* who) { return [&calls, who](const CNotification&) { calls.push_back(who); }; };
    CObserverToken all = center.Observe(u"", nullptr, note("all"));
    CObserverToken byName = center.Observe(u"done", nullptr, note("name"));
    CObserverToken bySender = center.Observe(u"done", &kit, note("name+kit"));
    CObserverToken otherName = center.Observe(u"progress", nullptr, note("progress"));

    struct Case {
        std::u16string name;
        const void* sender;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {u"done", &kit, {"all", "name", "name+kit"}},
        {u"done", &other, {"all", "name"}},
        {u"done", nullptr, {"all", "name"}},
        {u"progress", &kit, {"all", "progress"}},
        {u"unknown", nullptr, {"all"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        center.Post(c.name, c.sender);
        EXPECT_EQ(calls, c.expected);
    }
}

// Observers of several names registered in turns: a post calls those of its
// name and those of every name, merged back into registration order, and
// none of the other names.
TEST(NotificationCenterTest, PostsVisitTheirNameAndEveryNameInRegistrationOrder)
{
    CNotificationCenter center;
    int kit = 0;
    std::vector<std::string> calls;
    std::vector<CObserverToken> tokens;
    const struct {
        std::u16string name;
        const void* sender;
        const char* who;
    } observers[] = {
        {u"a", nullptr, "a1"},     {u"", nullptr, "all1"}, {u"b", nullptr, "b1"}, {u"a", &kit, "a2+kit"},
        {u"", &kit, "all2+kit"},   {u"b", nullptr, "b2"},  {u"a", nullptr, "a3"}, {u"", nullptr, "all3"},
        {u"ab", nullptr, "ab1"},   {u"A", nullptr, "A1"},
    };
    for (const auto& o : observers) {
        const char* who = o.who;
        tokens.push_back(center.Observe(o.name, o.sender, [&calls, who](const CNotification&) { calls.push_back(who); }));
    }
    struct Case {
        std::u16string name;
        const void* sender;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {u"a", nullptr, {"a1", "all1", "a3", "all3"}},
        {u"a", &kit, {"a1", "all1", "a2+kit", "all2+kit", "a3", "all3"}},
        {u"b", nullptr, {"all1", "b1", "b2", "all3"}},
        {u"ab", nullptr, {"all1", "all3", "ab1"}},
        {u"", nullptr, {"all1", "all3"}},
        {u"none", &kit, {"all1", "all2+kit", "all3"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        center.Post(c.name, c.sender);
        EXPECT_EQ(calls, c.expected);
    }
    EXPECT_EQ(center.ObserverCount(), std::size(observers));
}

// Handlers that change the observations of the posted name, of every name
// and of another name while the post runs: an ended observation is not
// called any more in that post, a new one not before the next post, and the
// other names are untouched.
TEST(NotificationCenterTest, ObservationsChangedDuringAPost)
{
    CNotificationCenter center;
    std::vector<std::string> calls;
    auto note = [&calls](const char* who) { return [&calls, who](const CNotification&) { calls.push_back(who); }; };
    CObserverToken laterName, laterEvery, otherName, addedName, addedEvery;
    CObserverToken changer = center.Observe(u"n", nullptr, [&](const CNotification&) {
        calls.push_back("changer");
        laterName.Remove();
        laterEvery.Remove();
        otherName.Remove();
        addedName = center.Observe(u"n", nullptr, note("added"));
        addedEvery = center.Observe(u"", nullptr, note("added-all"));
    });
    CObserverToken kept = center.Observe(u"", nullptr, note("kept-all"));
    laterName = center.Observe(u"n", nullptr, note("later"));
    laterEvery = center.Observe(u"", nullptr, note("later-all"));
    otherName = center.Observe(u"o", nullptr, note("other"));
    CObserverToken otherKept = center.Observe(u"o", nullptr, note("other-kept"));

    center.Post(u"n");
    EXPECT_EQ(calls, (std::vector<std::string>{"changer", "kept-all"}));
    calls.clear();
    changer.Remove();
    center.Post(u"n");
    EXPECT_EQ(calls, (std::vector<std::string>{"kept-all", "added", "added-all"}));
    calls.clear();
    center.Post(u"o");
    EXPECT_EQ(calls, (std::vector<std::string>{"kept-all", "other-kept", "added-all"}));
    EXPECT_EQ(center.ObserverCount(), 4u);

    // A handler that ends every observation of its own name, itself
    // included, then posts the name again: nothing is called twice.
    int selfCalls = 0;
    CObserverToken self;
    self = center.Observe(u"s", nullptr, [&](const CNotification&) {
        ++selfCalls;
        self.Remove();
        center.Post(u"s");
    });
    center.Post(u"s");
    center.Post(u"s");
    EXPECT_EQ(selfCalls, 1);
}

// An observation whose owner went away is let go (its handler and what it
// holds freed) even when its name is never posted again.
TEST(NotificationCenterTest, OrphansOfANameNeverPostedAreLetGo)
{
    CNotificationCenter center;
    auto held = std::make_shared<int>(0);
    std::vector<CObserverToken> tokens;
    {
        auto owner = std::make_shared<int>(0);
        tokens.push_back(center.Observe(u"quiet", nullptr, [held](const CNotification&) {}, owner));
    }
    EXPECT_EQ(held.use_count(), 2);
    EXPECT_EQ(center.ObserverCount(), 0u);
    auto busy = std::make_shared<int>(0);
    for (int i = 0; i < 2000; ++i)
        tokens.push_back(center.Observe(u"busy", nullptr, [](const CNotification&) {}, busy));
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(center.ObserverCount(), 2000u);
}

// A handler may hold the last reference to an object whose destructor ends
// an observation of its own: letting go of the handler, when its
// observation ends by its token or by its owner going, does not deadlock.
TEST(NotificationCenterTest, AHandlerLetGoMayEndObservationsOfItsOwn)
{
    struct Holder {
        CObserverToken token;
    };
    for (const bool byOwner : {false, true}) {
        SCOPED_TRACE(byOwner ? "owner gone" : "token removed");
        CNotificationCenter center;
        auto holder = std::make_shared<Holder>();
        holder->token = center.Observe(u"inner", nullptr, [](const CNotification&) {});
        auto owner = std::make_shared<int>(0);
        CObserverToken outer = center.Observe(
            u"outer", nullptr, [holder](const CNotification&) {},
            byOwner ? std::weak_ptr<void>(owner) : std::weak_ptr<void>());
        std::weak_ptr<Holder> watch = holder;
        holder.reset();
        EXPECT_EQ(center.ObserverCount(), 2u);
        if (byOwner) {
            owner.reset();
            center.Post(u"outer");
        } else {
            outer.Remove();
        }
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(center.ObserverCount(), 0u);
    }
}

TEST(NotificationCenterTest, CarriesUserInfoAndRunsOnThePostingThread)
{
    CNotificationCenter center;
    double progress = -1;
    std::thread::id where;
    CObserverToken token = center.Observe(u"progress", nullptr, [&](const CNotification& n) {
        progress = n.userInfo.Get(u"CATALOG_PROCESS").AsReal();
        where = std::this_thread::get_id();
    });
    std::thread kitThread([&] {
        center.Post(u"progress", nullptr, CValue::Dictionary({{u"CATALOG_PROCESS", CValue::Real(0.25)}}));
    });
    const std::thread::id kitId = kitThread.get_id();
    kitThread.join();
    EXPECT_EQ(progress, 0.25);
    EXPECT_EQ(where, kitId);
}

TEST(NotificationCenterTest, TokensAndOwnersEndObservations)
{
    CNotificationCenter center;
    int calls = 0;
    {
        CObserverToken scoped = center.Observe(u"n", nullptr, [&](const CNotification&) { ++calls; });
        center.Post(u"n");
    }
    center.Post(u"n");
    EXPECT_EQ(calls, 1);

    auto owner = std::make_shared<int>(0);
    CObserverToken owned = center.Observe(u"n", nullptr, [&](const CNotification&) { ++calls; }, owner);
    center.Post(u"n");
    owner.reset();
    center.Post(u"n");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.ObserverCount(), 0u);

    // A handler that removes a later observer stops it within the same post.
    CObserverToken second;
    CObserverToken first = center.Observe(u"n", nullptr, [&](const CNotification&) { second.Remove(); });
    second = center.Observe(u"n", nullptr, [&](const CNotification&) { ++calls; });
    center.Post(u"n");
    EXPECT_EQ(calls, 2);
    // A handler may post and observe.
    CObserverToken added;
    CObserverToken chain = center.Observe(u"a", nullptr, [&](const CNotification&) {
        added = center.Observe(u"b", nullptr, [&](const CNotification&) { ++calls; });
        center.Post(u"b");
    });
    center.Post(u"a");
    EXPECT_EQ(calls, 3);
}

// Removals leave slots behind that are closed later: whatever the order of
// the removals, only the observers left are called, once each and in
// registration order, and the count is theirs.
TEST(NotificationCenterTest, ManyObservationsEndInAnyOrder)
{
    constexpr int kObservers = 1000;
    struct Case {
        const char* name;
        std::function<bool(int)> removed;
        bool backwards;
    };
    const Case cases[] = {
        {"all, first to last", [](int) { return true; }, false},
        {"all, last to first", [](int) { return true; }, true},
        {"every other", [](int i) { return i % 2 == 0; }, false},
        {"two of three, last first", [](int i) { return i % 3 != 1; }, true},
        {"the first ninety", [](int i) { return i < 900; }, false},
        {"one", [](int i) { return i == 500; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNotificationCenter center;
        std::vector<int> calls;
        std::vector<CObserverToken> tokens;
        for (int i = 0; i < kObservers; ++i)
            tokens.push_back(center.Observe(u"n", nullptr, [&calls, i](const CNotification&) { calls.push_back(i); }));
        std::vector<int> kept;
        for (int k = 0; k < kObservers; ++k) {
            const int i = c.backwards ? kObservers - 1 - k : k;
            if (c.removed(i)) {
                tokens[i].Remove();
                tokens[i].Remove();
            }
        }
        for (int i = 0; i < kObservers; ++i) {
            if (!c.removed(i))
                kept.push_back(i);
        }
        EXPECT_EQ(center.ObserverCount(), kept.size());
        center.Post(u"n");
        EXPECT_EQ(calls, kept);
        // Observers added after the removals come after the ones left.
        CObserverToken late = center.Observe(u"n", nullptr, [&calls](const CNotification&) { calls.push_back(-1); });
        calls.clear();
        center.Post(u"n");
        kept.push_back(-1);
        EXPECT_EQ(calls, kept);
        EXPECT_EQ(center.ObserverCount(), kept.size());
    }
}

TEST(NotificationCenterTest, ConcurrentPostsAndObservations)
{
    CNotificationCenter center;
    std::atomic<int> calls{0};
    CObserverToken steady = center.Observe(u"n", nullptr, [&](const CNotification&) { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                CObserverToken passing = center.Observe(u"n", nullptr, [](const CNotification&) {});
                center.Post(u"n");
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(calls.load(), 2000);
    EXPECT_EQ(center.ObserverCount(), 1u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
