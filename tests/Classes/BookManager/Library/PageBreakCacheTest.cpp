#include "Classes/BookManager/Library/PageBreakCache.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>

namespace ORVIA_UNITY_ID {

using Breaks = std::vector<int64_t>;

TEST(PageBreakCacheTest, FreshDocumentRoundTrips)
{
    const CPageBreakCache fresh;
    for (const auto key : CPageBreakCache::kKeys)
        EXPECT_EQ(fresh.Breaks(key), Breaks{-1});
    const std::string text = fresh.Serialise();
    EXPECT_NE(text.find("\"version\""), std::string::npos);
    EXPECT_NE(text.find("\"1.0\""), std::string::npos);
    const auto back = CPageBreakCache::Parse(text, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Breaks(u"landscape@double"), Breaks{-1});

    CPageBreakCache cache;
    EXPECT_TRUE(cache.Store(u"landscape@single", {0, 1200, 2400}));
    EXPECT_FALSE(cache.Store(u"sideways", {1}));
    const auto stored = CPageBreakCache::Parse(cache.Serialise(), false);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Breaks(u"landscape@single"), (Breaks{0, 1200, 2400}));
    EXPECT_EQ(stored->Breaks(u"portrait"), Breaks{-1});
    cache.Reset();
    EXPECT_EQ(cache.Breaks(u"landscape@single"), Breaks{-1});
}

// The page the reader shows at a stored place: a TXT book's page holding
// the stored offset, an EPUB book's page by the fraction read, kept inside
// the stored chapter's pages.
TEST(PageBreakCacheTest, ShownPageOfAStoredPlace)
{
    const struct {
        const char* name;
        Breaks breaks;
        bool epub;
        int64_t stored;
        double progress;
        std::optional<int64_t> shown;
    } cases[] = {
        {"txt first page", {0, 1200, 2400}, false, 0, 0, 1},
        {"txt inside page 2", {0, 1200, 2400}, false, 1500, 0.3, 2},
        {"txt at page 3's start", {0, 1200, 2400}, false, 2400, 0.6, 3},
        {"txt past the end", {0, 1200, 2400}, false, 99999, 1, 3},
        {"txt before the first", {5, 1200}, false, 0, 0, 1},
        {"epub page 40 in chapter 6", {5, 12, 20, 28, 33, 45, 60}, true, 6, 40.0 / 60, 40},
        {"epub first page", {5, 12, 60}, true, 1, 0, 1},
        {"epub page 3 of chapter 1", {5, 12, 60}, true, 1, 3.0 / 60, 3},
        {"epub last page", {5, 12, 60}, true, 3, 1, 60},
        // A fraction that does not fit the chapter stays inside it.
        {"epub fraction past its chapter", {5, 12, 60}, true, 2, 0.9, 12},
        {"epub fraction before its chapter", {5, 12, 60}, true, 3, 0, 13},
        {"epub chapter out of range", {5, 12, 60}, true, 40, 0.5, 30},
        {"epub no fraction", {5, 12, 60}, true, 2, std::nan(""), 6},
        {"not paginated", {-1}, true, 3, 0.5, std::nullopt},
        {"nothing", {}, false, 3, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPageBreakCache::ShownPage(c.breaks, c.epub, c.stored, c.progress), c.shown);
    }
}

// The file name carries the scale with two decimals and a point, whatever
// the locale says.
TEST(PageBreakCacheTest, FileNameOfScale)
{
    const struct {
        float scale;
        const char* name;
    } cases[] = {
        {1.0f, "/c/a.txt/a.txt_1.00.json"},   {1.25f, "/c/a.txt/a.txt_1.25.json"},
        {0.5f, "/c/a.txt/a.txt_0.50.json"},   {2.004f, "/c/a.txt/a.txt_2.00.json"},
        {0.125f, "/c/a.txt/a.txt_0.12.json"}, {1e30f, "/c/a.txt/a.txt_1000000015047466219876688855040.00.json"},
        {0.0f, "/c/a.txt/a.txt_0.00.json"}};
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases)
        EXPECT_EQ(CPageBreakCache::FileName("/c/a.txt", "a.txt", c.scale), c.name) << c.scale;
    std::setlocale(LC_NUMERIC, saved.c_str());

    // A book whose name nearly fills the limit: the file's name is cut and
    // keyed, and stays one name per scale.
    const std::string longName = std::string(246, 'n') + ".txt";
    const std::string path = CPageBreakCache::FileName("/c/" + longName, longName, 1.0f);
    const std::string file = path.substr(path.find_last_of('/') + 1);
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.substr(file.size() - 10), "_1.00.json");
    EXPECT_EQ(CPageBreakCache::FileName("/c/" + longName, longName, 1.0f), path);
    EXPECT_NE(CPageBreakCache::FileName("/c/" + longName, longName, 1.25f), path);
}

// A list is usable when it holds two entries or more, or one that is not -1:
// a one-page TXT book's [0] counts.
TEST(PageBreakCacheTest, WhatCountsAsPaginated)
{
    EXPECT_FALSE(CPageBreakCache::IsPaginated({}));
    EXPECT_FALSE(CPageBreakCache::IsPaginated({-1}));
    EXPECT_TRUE(CPageBreakCache::IsPaginated({0}));
    EXPECT_TRUE(CPageBreakCache::IsPaginated({-1, 5}));
    EXPECT_TRUE(CPageBreakCache::IsPaginated({0, 900}));
}

// Text that is not a cache document reads as no document; an array that the
// kit could not page by reads as not paginated, the others as they are.
TEST(PageBreakCacheTest, HostileFilesReadAsNotPaginated)
{
    const char* notDocuments[] = {
        "",
        "{\"version\": \"1.0\", \"pageBreaks\": {\"portrait\": [0, 12", // a write cut short
        "[]",
        "{\"version\": \"2.0\", \"pageBreaks\": {}}",
        "{\"version\": 1.0, \"pageBreaks\": {}}",
        "{\"pageBreaks\": {\"portrait\": [0, 5]}}",
        "{\"version\": \"1.0\", \"pageBreaks\": [[0, 5]]}",
        "{\"version\": \"1.0\", \"pageBreaks\": {\"portrait\": [[[[[0]]]]]}}",
    };
    for (const char* text : notDocuments)
        EXPECT_FALSE(CPageBreakCache::Parse(text, false)) << text;

    const struct {
        const char* array;
        bool epub;
        Breaks read;
    } arrays[] = {
        {"[0, 1200, 2400]", false, {0, 1200, 2400}},
        {"[0]", false, {0}},
        {"[-1]", false, {-1}},
        {"[3, 9, 14]", true, {3, 9, 14}},
        {"[3, 3, 14]", true, {3, 3, 14}},
        {"[]", false, {-1}},
        {"[0, 1.5]", false, {-1}},
        {"[0, \"12\"]", false, {-1}},
        {"[0, true]", false, {-1}},
        {"[0, null]", false, {-1}},
        {"[0, -12]", false, {-1}},
        {"[-1, 5]", false, {-1}},
        {"[0, 18446744073709551615]", false, {-1}},
        {"[9, 3, 14]", true, {-1}},
        {"{\"a\": 1}", false, {-1}},
        {"\"[0, 5]\"", false, {-1}},
    };
    for (const auto& a : arrays) {
        const std::string text = std::string("{\"version\": \"1.0\", \"pageBreaks\": {\"portrait\": ") + a.array +
                                 ", \"landscape@single\": [0, 7]}}";
        const auto cache = CPageBreakCache::Parse(text, a.epub);
        ASSERT_TRUE(cache) << a.array;
        EXPECT_EQ(cache->Breaks(u"portrait"), a.read) << a.array;
        EXPECT_EQ(cache->Breaks(u"landscape@single"), (Breaks{0, 7})) << a.array;
        // A missing key reads as not paginated.
        EXPECT_EQ(cache->Breaks(u"landscape@double"), Breaks{-1}) << a.array;
    }
}

} // namespace ORVIA_UNITY_ID
