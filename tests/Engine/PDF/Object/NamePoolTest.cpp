#include "Engine/PDF/Object/NamePool.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/PDF/Object/BuiltinNames.h"

namespace ORVIA_UNITY_ID {

namespace {

// A pool held the way a document holds it: made with new, one reference.
struct HeldPool {
    HeldPool() : pool(new CDPKNamePool) { pool->AddRef(); }
    ~HeldPool() { pool->Release(); }
    CDPKNamePool* pool;
};

TEST(NamePoolTest, BuiltinNamesAreTheSameHandleInEveryPool)
{
    HeldPool a, b;
    EXPECT_EQ(a.pool->Intern("Type"), DPKNames::Type);
    EXPECT_EQ(a.pool->Intern("Type"), DPKNames::Type);
    EXPECT_EQ(b.pool->Intern("Type"), DPKNames::Type);
    EXPECT_EQ(a.pool->Find("FlateDecode"), DPKNames::FlateDecode);
    EXPECT_EQ(a.pool->GetCount(), 0);
}

TEST(NamePoolTest, OtherNamesAreCopiedOncePerPool)
{
    HeldPool a, b;
    std::string text = "MediaBox";
    const char* first = a.pool->Intern(text.c_str());
    EXPECT_STREQ(first, "MediaBox");
    EXPECT_NE(first, text.c_str());
    text[0] = 'X'; // the pool keeps its own copy
    EXPECT_STREQ(first, "MediaBox");
    EXPECT_EQ(a.pool->Intern("MediaBox"), first);
    EXPECT_EQ(a.pool->Find("MediaBox"), first);
    const char* other = b.pool->Intern("MediaBox");
    EXPECT_NE(other, first);
    EXPECT_STREQ(other, "MediaBox");
    EXPECT_EQ(a.pool->GetCount(), 1);
}

TEST(NamePoolTest, EmptyAndNullText)
{
    HeldPool a;
    // The empty name is not among the searched built-in entries: the empty
    // text gets a pool copy of its own, and keeps it.
    const char* empty = a.pool->Intern("");
    EXPECT_NE(empty, DPKNames::Empty);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(a.pool->Intern(""), empty);
    EXPECT_EQ(a.pool->Intern(nullptr), DPKNames::Empty);
    EXPECT_EQ(a.pool->Find(nullptr), DPKNames::Empty);
    // Looking up without interning adds nothing.
    EXPECT_EQ(a.pool->Find("NotThere"), DPKNames::Empty);
    EXPECT_EQ(a.pool->GetCount(), 1);
}

TEST(NamePoolTest, LastReleaseFreesThePool)
{
    // Parser and lexer each hold a reference; the copies stay valid until
    // the last one goes (the leak and use-after-free checks of the sanitizer
    // builds watch the rest).
    CDPKNamePool* pool = new CDPKNamePool;
    EXPECT_EQ(pool->AddRef(), 1);
    EXPECT_EQ(pool->AddRef(), 2);
    const char* name = pool->Intern("Lexed");
    EXPECT_EQ(pool->Release(), 1);
    EXPECT_STREQ(name, "Lexed");
    EXPECT_EQ(pool->Release(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
