// Name-tree lookups over trees written as whole documents: leaves, kids
// searched by their limits, and damaged trees that lead back to themselves.
#include "Engine/PDF/Document/NameTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Engine/PDF/Parser/Parser.h"
#include "support/pdf/PdfMemoryDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

class NameTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::map<int, std::string> objects = {
            {1, "<</Type/Catalog/Pages 2 0 R>>"},
            {2, "<</Type/Pages/Count 0/Kids[]>>"},
            // A leaf of its own.
            {10, "<</Names[(a) 1 (c) 3]>>"},
            // Three kids; the middle one's limits cover "d" to "f".
            {20, "<</Kids[21 0 R 22 0 R 23 0 R]>>"},
            {21, "<</Limits[(a)(c)]/Names[(a) 1 (c) 3]>>"},
            {22, "<</Limits[(d)(f)]/Names[(d) 4 (f) 6]>>"},
            {23, "<</Limits[(g)(z)]/Names[(g) 7 (z) 26 (e) 5]>>"},
            // Two levels, values by reference.
            {30, "<</Kids[31 0 R]>>"},
            {31, "<</Limits[(k)(m)]/Kids[32 0 R]>>"},
            {32, "<</Limits[(k)(m)]/Names[(k) 33 0 R (m) 11]>>"},
            {33, "(value of k)"},
            // Kids that lead back to the root, and to the kid itself.
            {40, "<</Kids[41 0 R]>>"},
            {41, "<</Limits[(a)(z)]/Kids[40 0 R 41 0 R]>>"},
            // Keys that are no strings stop a leaf's search.
            {50, "<</Names[1 2 (b) 3]>>"},
        };
        book = std::make_unique<PdfMemoryDocument>(PdfFileOfObjects(objects));
        ASSERT_TRUE(book->opened);
    }
    CDPKValue Load(int number)
    {
        CDPKValue value;
        book->document->Parser()->LoadObject(value, number, 0);
        return value;
    }

    std::unique_ptr<PdfMemoryDocument> book;
};

TEST_F(NameTreeTest, Lookups)
{
    const struct {
        int root;
        const char* key;
        int found; // the integer stored, 0 for none
    } cases[] = {
        {10, "a", 1},  {10, "c", 3},  {10, "b", 0},  {10, "", 0},  {20, "a", 1},
        {20, "f", 6},  {20, "g", 7},  {20, "z", 26}, {20, "e", 0}, {20, "0", 0},
        {20, "zz", 0}, {30, "m", 11}, {30, "l", 0},  {40, "q", 0}, {50, "b", 0},
    };
    for (const auto& c : cases) {
        const CDPKValue value = CDPKNameTree::Find(c.key, Load(c.root));
        if (c.found == 0)
            EXPECT_TRUE(value.IsNull()) << c.root << " " << c.key;
        else
            EXPECT_EQ(value.GetInteger(), c.found) << c.root << " " << c.key;
    }
    const CDPKValue k = CDPKNameTree::Find("k", Load(30));
    ASSERT_TRUE(k.IsString());
}

TEST_F(NameTreeTest, LimitsAnswerWhereTheKeyLies)
{
    CDPKValue out;
    EXPECT_EQ(CDPKNameTree::Lookup("b", Load(22), out), -1);
    EXPECT_EQ(CDPKNameTree::Lookup("h", Load(22), out), 1);
    EXPECT_EQ(CDPKNameTree::Lookup("e", Load(22), out), 0);
    EXPECT_TRUE(out.IsNull());
    EXPECT_EQ(CDPKNameTree::Lookup("f", Load(22), out), 0);
    EXPECT_EQ(out.GetInteger(), 6);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
