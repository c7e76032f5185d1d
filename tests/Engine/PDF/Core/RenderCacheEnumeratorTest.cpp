/*
 * Checks that an enumerator over a page hands its calls on to the render cache the page supplies,
 * and answers zero when there is no page or no cache. Two doubles stand behind it: the page makes
 * its cache on the first request and counts the requests, while the cache plays three records and
 * keeps the last pointer it was given. The tests drive the enumerator and then read those fields.
 */
#include "Engine/PDF/Core/RenderCacheEnumerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A render cache over a list of answers, counting what it is asked.
class CacheDouble final : public IDPKRenderCacheIterator {
public:
    int Rewind() override
    {
        ++rewinds;
        position = 0;
        return 1;
    }
    // The position moves before it is compared, so after a rewind the calls answer 1, 1, 0: three
    // records with two successful steps between them.
    int Next() override { return ++position < 3 ? 1 : 0; }
    int GetCurrent(DPKImageRecord* record) override
    {
        lastRecord = record;
        return position < 3 ? 1 : 0;
    }
    int rewinds = 0;
    int position = 0;
    DPKImageRecord* lastRecord = nullptr;
};

// A page whose cache is made on first use, or never.
class PageDouble final : public IDPKRenderCachePage {
public:
    explicit PageDouble(bool canMakeCache) : m_canMakeCache(canMakeCache) {}
    IDPKRenderCacheIterator* GetRenderCache() override
    {
        ++asked;
        if (m_canMakeCache && cache == nullptr)
            cache = std::make_unique<CacheDouble>();
        return cache.get();
    }
    std::unique_ptr<CacheDouble> cache;
    int asked = 0;

private:
    bool m_canMakeCache;
};

TEST(RenderCacheEnumeratorTest, PassesTheCachesAnswersOn)
{
    PageDouble page(true);
    CDPKRenderCacheEnumerator enumerator(&page);
    EXPECT_EQ(page.asked, 0); // the cache is not made before it is needed
    EXPECT_EQ(enumerator.Rewind(), 1);
    ASSERT_NE(page.cache, nullptr);
    // The doubles store and compare this pointer but never read through it, so the page's own
    // address can serve as a record.
    auto* record = reinterpret_cast<DPKImageRecord*>(&page);
    std::vector<int> steps;
    do {
        steps.push_back(enumerator.GetCurrent(record));
    } while (enumerator.Next() == 1);
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(page.cache->lastRecord, record);
    // One Rewind, three GetCurrent and three Next calls, counting the Next that answers 0: 1 + 3 +
    // 3 = 7.
    EXPECT_EQ(page.asked, 7); // every call asks the page
}

TEST(RenderCacheEnumeratorTest, WithoutACacheEverythingAnswersZero)
{
    PageDouble page(false);
    CDPKRenderCacheEnumerator enumerator(&page);
    EXPECT_EQ(enumerator.Rewind(), 0);
    EXPECT_EQ(enumerator.Next(), 0);
    EXPECT_EQ(enumerator.GetCurrent(nullptr), 0);
    CDPKRenderCacheEnumerator pageless(nullptr);
    EXPECT_EQ(pageless.Rewind(), 0);
}

TEST(RenderCacheEnumeratorTest, InterfaceIds)
{
    PageDouble page(true);
    std::unique_ptr<IDPKEnumerator> enumerator(new CDPKRenderCacheEnumerator(&page));
    for (int id : {0, 5})
        EXPECT_EQ(enumerator->GetInterface(id), enumerator.get()) << id;
    for (int id : {1, 4, 6, -1})
        EXPECT_EQ(enumerator->GetInterface(id), nullptr) << id;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
