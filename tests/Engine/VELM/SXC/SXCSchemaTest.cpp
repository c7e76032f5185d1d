/*
 * Checks how schema bytes become a shared, parsed schema. A CSXCSchemaRef loads from bytes or by
 * identifier and then points to a CSXCSchema, whose declarations, roots and occurrence counts are
 * compared with what the builder wrote. Parsed schemas live in a cache common to the whole
 * process, so loads in one test can be seen by another; the tests therefore use different
 * identifiers, except where a clash is the point. Damaged input, concurrent loads and loading
 * through a codec are covered as well.
 */
#include "Engine/VELM/SXC/SXCSchema.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Engine/VELM/SXC/SXCCodec.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcTestSchemas.h"

namespace ORVIA_UNITY_ID {

namespace {

bool LoadBytes(CSXCSchemaRef& ref, const SxcBytes& bytes) { return ref.LoadFromBytes(CByteSpan(bytes)); }

// Widens byte by byte, which is right only for ASCII names such as those used here.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(SXCSchemaTest, DeclarationsRootsAndCountsAsWritten)
{
    SxcBookSchemaIndex k{};
    const SxcSchemaBuilder builder = SxcBookSchema(&k, SxcTestId(100));
    CSXCSchemaRef ref;
    ASSERT_TRUE(LoadBytes(ref, builder.Bytes()));
    const CSXCSchema* schema = ref.Schema();
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(0, std::memcmp(ref.Id(), builder.Id().data(), 16));

    // Roots were given as Pick, Book, Note, Any; positions follow the names.
    ASSERT_EQ(ref.RootCount(), 4);
    const char* sorted[] = {"Any", "Book", "Note", "Pick"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(schema->RootAt(i)->name, Wide(sorted[i]));
        // RootPosition is the inverse of RootAt, so both must follow the sorted order.
        EXPECT_EQ(schema->RootPosition(schema->RootAt(i)), i);
    }
    // One past the last root gives null, not an error.
    EXPECT_EQ(schema->RootAt(4), nullptr);
    EXPECT_EQ(schema->FindRoot(L"Note"), schema->DeclAt(k.note));
    // Title is declared but is not a root, so looking it up among the roots finds nothing.
    EXPECT_EQ(schema->FindRoot(L"Title"), nullptr);

    const SXCDecl* book = schema->DeclAt(k.book);
    EXPECT_EQ(book->AttributeCount(), 4);
    // Only id is required, which leaves three of the four attributes optional.
    EXPECT_EQ(book->OptionalAttributeCount(), 3);
    EXPECT_EQ(book->ParticleCount(), 5);
    EXPECT_EQ(book->OptionalParticleCount(), 3); // Author, Page, Rating
    const SXCDecl* id = schema->DeclAt(k.id);
    EXPECT_EQ(id->minOccurs, 1);
    EXPECT_EQ(id->maxOccurs, 1);
    EXPECT_EQ(schema->DeclAt(k.lang)->minOccurs, 0);
    // -1 means no upper bound, so code that compares counts has to treat it apart.
    EXPECT_EQ(schema->DeclAt(k.author)->maxOccurs, -1);
    EXPECT_TRUE(schema->DeclAt(k.note)->mixed);
    EXPECT_EQ(schema->DeclAt(k.all)->name, L"");
    EXPECT_EQ(schema->DeclAt(k.all)->valueType, 4);
}

TEST(SXCSchemaTest, ReferencesOutsideTheTableAreSkipped)
{
    SxcSchemaBuilder s(SxcTestId(110));
    const int root = s.Element("Root");
    const int a = s.Attribute("a", 4, false);
    // The table holds two declarations, so 2 is the first index past its end and -1 lies before
    // its start. The bad references are dropped one by one: the load succeeds, with attribute a
    // and the root itself kept and the particle list left empty.
    s.Attributes(root, {a, 2, -1}).Particles(root, {7}).Roots({root, 9});
    CSXCSchemaRef ref;
    ASSERT_TRUE(LoadBytes(ref, s.Bytes()));
    const SXCDecl* d = ref.Schema()->DeclAt(root);
    EXPECT_EQ(d->AttributeCount(), 1);
    EXPECT_FALSE(d->HasParticles());
    EXPECT_EQ(ref.RootCount(), 1);
}

TEST(SXCSchemaTest, TruncatedOrInflatedSchemasAreRefused)
{
    const SxcBytes whole = SxcBookSchema(nullptr, SxcTestId(120)).Bytes();
    // Every cut inside the declarations or the root list.
    for (size_t cut = 22; cut < whole.size(); ++cut) {
        CSXCSchemaRef ref;
        // The cut is the number of bytes kept. The last round drops a single byte, and even that
        // must be refused instead of giving a schema with a shorter list.
        EXPECT_FALSE(LoadBytes(ref, SxcBytes(whole.begin(), whole.begin() + static_cast<long>(cut)))) << cut;
        EXPECT_EQ(ref.Schema(), nullptr);
    }
    struct Case {
        const char* label;
        SxcSchemaBuilder schema;
    };
    // The three schemas are sound except for one number: a count of 2147483647, a negative count,
    // and a name length of 1073741824. Each claims something that the few bytes behind it cannot
    // hold.
    SxcSchemaBuilder manyDecls = SxcLeafSchema(SxcTestId(121));
    manyDecls.DeclCount(0x7FFFFFFF);
    SxcSchemaBuilder negative = SxcLeafSchema(SxcTestId(122));
    negative.DeclCount(-5);
    SxcSchemaBuilder longName = SxcLeafSchema(SxcTestId(123));
    longName.NameLength(0, 0x40000000);
    for (const SxcSchemaBuilder* s : {&manyDecls, &negative, &longName}) {
        CSXCSchemaRef ref;
        EXPECT_FALSE(LoadBytes(ref, s->Bytes()));
        // Nothing is cached for a schema that failed.
        CSXCSchemaRef byId;
        // No other load in these tests uses these identifiers, so a hit could come only from the
        // load that has just failed.
        EXPECT_FALSE(byId.LoadById(s->Id().data()));
    }
}

TEST(SXCSchemaTest, CacheSharesEqualSchemasAndKeepsDifferentOnesApart)
{
    // Both schemas carry this identifier and differ only in the name of their root, so the cache
    // has to compare content to tell them apart.
    const SxcId id = SxcTestId(130);
    SxcSchemaBuilder first(id);
    first.Roots({first.Element("First")});
    SxcSchemaBuilder second(id);
    second.Roots({second.Element("Second")});

    CSXCSchemaRef a;
    CSXCSchemaRef again;
    ASSERT_TRUE(LoadBytes(a, first.Bytes()));
    ASSERT_TRUE(LoadBytes(again, first.Bytes()));
    // The same address, not merely equal content: the second load reuses the parsed schema.
    EXPECT_EQ(a.Schema(), again.Schema());

    // One identifier, one schema so far: a load by identifier finds it.
    CSXCSchemaRef byId;
    ASSERT_TRUE(byId.LoadById(id.data()));
    EXPECT_EQ(byId.Schema(), a.Schema());

    // Another book's schema under the same identifier gets its own schema
    // and does not change the first one.
    CSXCSchemaRef b;
    ASSERT_TRUE(LoadBytes(b, second.Bytes()));
    EXPECT_NE(b.Schema(), a.Schema());
    EXPECT_EQ(b.Schema()->RootAt(0)->name, L"Second");
    EXPECT_EQ(a.Schema()->RootAt(0)->name, L"First");
    CSXCSchemaRef third;
    ASSERT_TRUE(LoadBytes(third, first.Bytes()));
    // After a second schema has joined under the identifier, the content still leads back to the
    // first one, not to the latest.
    EXPECT_EQ(third.Schema(), a.Schema());

    // Now the identifier alone no longer says which schema is meant.
    CSXCSchemaRef ambiguous;
    // Picking either schema could decode a book with the wrong declarations, so the load fails.
    EXPECT_FALSE(ambiguous.LoadById(id.data()));
    EXPECT_EQ(ambiguous.Schema(), nullptr);
}

TEST(SXCSchemaTest, LoadsFromSeveralThreadsShareOneSchema)
{
    const SxcBytes bytes = SxcBookSchema(nullptr, SxcTestId(150)).Bytes();
    // Each thread writes only its own element and the vector is never resized, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    std::vector<const CSXCSchema*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                CSXCSchemaRef ref;
                // The pointer outlives the reference it came from, so it serves for comparison
                // only and must not be followed.
                if (LoadBytes(ref, bytes))
                    seen[t] = ref.Schema();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const CSXCSchema* schema : seen)
        EXPECT_EQ(schema, seen[0]);
    // Without this check the test would pass if every load had failed, since all the entries would
    // be equally null.
    EXPECT_NE(seen[0], nullptr);
}

TEST(SXCSchemaTest, LoadsThroughTheCodec)
{
    ScratchFolder scratch;
    const SxcSchemaBuilder schema = SxcLeafSchema(SxcTestId(140));
    scratch.WriteFile("leaf.bsg", schema.Bytes());

    CSXCCodec codec;
    // Before any load there is no identifier to point to, hence null.
    EXPECT_EQ(codec.GetSchemaId(), nullptr);
    ASSERT_TRUE(codec.LoadSchema(scratch.WideJoin("leaf.bsg").c_str()));
    EXPECT_EQ(0, std::memcmp(codec.GetSchemaId(), schema.Id().data(), 16));
    EXPECT_EQ(codec.GetSchemaRef()->RootCount(), 1);

    CSXCCodec second;
    // This works without the file because the first codec's load put the schema in the cache.
    ASSERT_TRUE(second.LoadSchemaById(codec.GetSchemaId()));
    EXPECT_EQ(second.GetSchemaRef()->Schema(), codec.GetSchemaRef()->Schema());

    // An identifier no load used leaves the codec with a reference but no
    // schema; a null path changes nothing.
    const SxcId unknown = SxcTestId(141);
    EXPECT_FALSE(second.LoadSchemaById(unknown.data()));
    // -1 says that there is no schema, as distinct from a schema with no roots.
    EXPECT_EQ(second.GetSchemaRef()->RootCount(), -1);
    EXPECT_FALSE(codec.LoadSchema(nullptr));
    EXPECT_EQ(codec.GetSchemaRef()->RootCount(), 1);

    // A schema file that cannot be opened leaves the codec without a schema.
    EXPECT_FALSE(codec.LoadSchema(scratch.WideJoin("missing.bsg").c_str()));
    // Unlike the null path above, a failed open drops the schema that the codec held before.
    EXPECT_EQ(codec.GetSchemaRef()->RootCount(), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
