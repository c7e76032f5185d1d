/*
 * Checks the dictionary object: storing, replacing and removing entries, lookup by key handle and
 * by text, and walking by position or with a callback. Keys are name handles compared by address,
 * so a text key is first turned into a built-in name or an entry of the document's name pool.
 * Plain reads follow references through the document and raw reads return what is stored. The
 * walks see the keys in one fixed order that does not depend on the order of insertion, and they
 * must stay correct when entries change between or during steps.
 */
#include "Engine/PDF/Object/PdfDict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

// SetByName takes over the key buffer and frees it, so the text has to be a heap copy of its own;
// a literal could not be passed. The size includes the terminating zero.
char* Heap(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    std::memcpy(copy, text, size);
    return copy;
}

// Returns the handles themselves. Comparing two such lists compares addresses, so equal text in a
// different buffer would not match.
std::vector<const char*> Keys(const CDPKDict* dict)
{
    std::vector<const char*> keys;
    for (int i = 0; i < dict->GetCount(); ++i)
        keys.push_back(dict->GetKeyAt(i));
    return keys;
}

// Holds one direct, empty dictionary owned by a document. The document is declared first and so
// outlives the value. The dictionary pointer is borrowed from the value and must not be used after
// the value is dropped.
class PdfDictTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDPKDict::Create(m_value, &m_doc, 0, 0, 0);
        m_dict = m_value.GetDict();
    }
    CPdfDocumentDouble m_doc;
    CDPKValue m_value;
    CDPKDict* m_dict = nullptr;
};

TEST_F(PdfDictTest, SetReplacesAndRemoveReportsWhatItDid)
{
    EXPECT_EQ(m_dict->GetType(), kDPKTagDict);
    EXPECT_EQ(m_dict->Set(DPKNames::Count, PdfInteger(1)), 1);
    // Setting an existing key also returns 1, so the result tells that the value was stored, not
    // that the key was new. The count stays at 1.
    EXPECT_EQ(m_dict->Set(DPKNames::Count, PdfInteger(2)), 1);
    EXPECT_EQ(m_dict->GetCount(), 1);
    CDPKValue out;
    m_dict->Get(out, DPKNames::Count);
    EXPECT_EQ(out.GetInteger(), 2);
    EXPECT_EQ(m_dict->Remove(DPKNames::Count), 1);
    EXPECT_EQ(m_dict->Remove(DPKNames::Count), 0);
    EXPECT_EQ(m_dict->GetCount(), 0);
    // The output still held 2 from the read above; a missing key overwrites it with null and does
    // not leave the old value.
    m_dict->Get(out, DPKNames::Count);
    EXPECT_TRUE(out.IsNull());
    EXPECT_EQ(m_dict->Set(nullptr, PdfInteger(1)), 0);
    EXPECT_EQ(m_dict->Remove(nullptr), 0);

    // The dictionary holds one reference per heap value and gives it back on
    // replacement, removal and destruction.
    CDPKValue real;
    CDPKReal::Create(real, -1, 0, 1.0);
    m_dict->Set(DPKNames::W, real);
    m_dict->Set(DPKNames::H, real);
    // Three references: the local value, the entry W and the entry H.
    EXPECT_EQ(real.GetObject()->GetRefCount(), 3);
    m_dict->Set(DPKNames::W, PdfInteger(0));
    m_dict->Remove(DPKNames::H);
    EXPECT_EQ(real.GetObject()->GetRefCount(), 1);
    m_dict->Set(DPKNames::W, real);
    // The value held the only reference to the dictionary, so this destroys it together with its
    // entry W.
    m_value.Drop();
    EXPECT_EQ(real.GetObject()->GetRefCount(), 1);
}

TEST_F(PdfDictTest, ReadsResolveReferencesRawReadsDoNot)
{
    m_doc.Put(12, 0, PdfInteger(600));
    m_dict->Set(DPKNames::Length, PdfRef(12, 0));
    m_dict->Set(DPKNames::Next, PdfRef(13, 0)); // missing object
    m_dict->Set(DPKNames::Filter, PdfName(DPKNames::FlateDecode));

    // The two tags are what a resolving read and a raw read give. They differ for references, and
    // a key that is absent or null gives null both ways.
    struct Case {
        const char* key;
        int32_t tag, rawTag;
    } cases[] = {
        {DPKNames::Length, kDPKTagInteger, kDPKTagRef},
        {DPKNames::Next, kDPKTagNull, kDPKTagRef},
        {DPKNames::Filter, kDPKTagName, kDPKTagName},
        {DPKNames::Prev, kDPKTagNull, kDPKTagNull},
        {nullptr, kDPKTagNull, kDPKTagNull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(null)");
        CDPKValue out, raw, byText, rawByText;
        m_dict->Get(out, c.key);
        m_dict->GetRaw(raw, c.key);
        EXPECT_EQ(out.GetTag(), c.tag);
        EXPECT_EQ(raw.GetTag(), c.rawTag);
        if (c.key) {
            m_dict->GetByName(byText, c.key);
            m_dict->GetRawByName(rawByText, c.key);
            EXPECT_EQ(byText.GetTag(), c.tag);
            EXPECT_EQ(rawByText.GetTag(), c.rawTag);
        }
    }
    CDPKValue length;
    m_dict->Get(length, DPKNames::Length);
    EXPECT_EQ(length.GetInteger(), 600);
    // The stored value stays the reference, and each read loads again.
    m_doc.loads = 0;
    m_dict->Get(length, DPKNames::Length);
    m_dict->GetAt(length, 0);
    EXPECT_GE(m_doc.loads, 1);
    CDPKValue raw;
    m_dict->GetRaw(raw, DPKNames::Length);
    EXPECT_TRUE(raw.IsRef());
}

TEST_F(PdfDictTest, KeysAsTextAreInternedInTheDocumentPool)
{
    char* key = Heap("MediaBox");
    EXPECT_EQ(m_dict->SetByName(key, PdfInteger(5)), 1); // key is freed by the call
    const char* handle = m_doc.GetNamePool()->Find("MediaBox");
    // Find answers a name it does not hold with the Empty handle, not with a null pointer.
    ASSERT_NE(handle, DPKNames::Empty);
    EXPECT_EQ(m_dict->GetKeyAt(0), handle);
    CDPKValue out;
    m_dict->GetByName(out, "MediaBox");
    EXPECT_EQ(out.GetInteger(), 5);
    m_dict->Get(out, handle);
    EXPECT_EQ(out.GetInteger(), 5);

    // A lookup by text of a name the document never saw adds it to the pool
    // before finding nothing.
    m_dict->GetByName(out, "CropBox");
    EXPECT_TRUE(out.IsNull());
    EXPECT_NE(m_doc.GetNamePool()->Find("CropBox"), DPKNames::Empty);
    // The text Type turns into the built-in handle and not into a pooled copy; otherwise HasType,
    // which looks for the built-in key, would miss the entry.
    EXPECT_EQ(m_dict->SetByName(Heap("Type"), PdfName(DPKNames::Page)), 1);
    EXPECT_TRUE(m_dict->HasType(DPKNames::Page));
}

TEST(PdfDictNoOwnerTest, TextKeysWithoutADocument)
{
    // No pool to intern into: built-in keys work, other texts are matched
    // against the keys already there and cannot be added.
    CPdfDocumentDouble doc;
    CDPKValue v;
    CDPKDict::Create(v, nullptr, 0, 0, 0);
    CDPKDict* dict = v.GetDict();
    EXPECT_EQ(dict->SetByName(Heap("Subtype"), PdfInteger(1)), 1);
    EXPECT_EQ(dict->SetByName(Heap("NotBuiltIn"), PdfInteger(2)), 0);
    EXPECT_EQ(dict->GetCount(), 1);
    // Set takes the handle as it is and needs no pool, so a key can be added this way where
    // SetByName could not intern it. The lookup of "Pooled" below then finds it by comparing text.
    dict->Set(doc.Name("Pooled"), PdfInteger(3));
    CDPKValue out;
    dict->GetByName(out, "Subtype");
    EXPECT_EQ(out.GetInteger(), 1);
    dict->GetByName(out, "Pooled");
    EXPECT_EQ(out.GetInteger(), 3);
    dict->GetRawByName(out, "NotBuiltIn");
    EXPECT_TRUE(out.IsNull());
    v.Drop();
}

TEST_F(PdfDictTest, HasTypeDoesNotResolveIsPageDictDoes)
{
    m_doc.Put(30, 0, PdfName(DPKNames::Page));
    m_dict->Set(DPKNames::Type, PdfRef(30, 0));
    // The stored Type is a reference to the name Page. HasType looks at the stored value and says
    // no, while IsPageDict loads object 30 and says yes.
    EXPECT_FALSE(m_dict->HasType(DPKNames::Page));
    EXPECT_TRUE(m_value.IsPageDict());
    m_dict->Set(DPKNames::Type, PdfName(DPKNames::Page));
    EXPECT_TRUE(m_dict->HasType(DPKNames::Page));
    EXPECT_FALSE(m_dict->HasType(DPKNames::Pages));
    // A name held as an object of its own counts as a name for HasType, just like an inline one.
    CDPKValue nameObject;
    CDPKNameObject::Create(nameObject, 31, 0, DPKNames::Pages);
    m_dict->Set(DPKNames::Type, nameObject);
    EXPECT_TRUE(m_dict->HasType(DPKNames::Pages));
    m_dict->Set(DPKNames::Type, PdfInteger(1));
    EXPECT_FALSE(m_dict->HasType(DPKNames::Page));
}

TEST_F(PdfDictTest, EntriesByPosition)
{
    EXPECT_EQ(m_dict->GetKeyAt(0), nullptr);
    CDPKValue out;
    m_dict->GetAt(out, 0);
    EXPECT_TRUE(out.IsNull());

    // Built-in keys walk in table order, whatever the order they were set in.
    m_dict->Set(DPKNames::Width, PdfInteger(3));
    m_dict->Set(DPKNames::BBox, PdfInteger(1));
    m_dict->Set(DPKNames::Height, PdfInteger(2));
    EXPECT_EQ(Keys(m_dict), (std::vector<const char*>{DPKNames::BBox, DPKNames::Height, DPKNames::Width}));

    // A negative position stands for the first entry, and one at or past the count gives a null
    // key and a null value. The list jumps back from the far end to 1 and to the start, so a read
    // cannot rely on the one before it having been at a lower position.
    struct Case {
        int n;
        const char* key;
        int value; // 0: null
    } cases[] = {
        {-5, DPKNames::BBox, 1}, {0, DPKNames::BBox, 1},  {1, DPKNames::Height, 2}, {2, DPKNames::Width, 3},
        {3, nullptr, 0},         {INT32_MAX, nullptr, 0}, {1, DPKNames::Height, 2}, {INT32_MIN, DPKNames::BBox, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(m_dict->GetKeyAt(c.n), c.key);
        m_dict->GetAt(out, c.n);
        EXPECT_EQ(out.GetInteger(), c.value);
        EXPECT_EQ(out.IsNull(), c.value == 0);
    }

    // Positions follow changes made between reads.
    m_dict->Set(DPKNames::A, PdfInteger(9));
    EXPECT_EQ(m_dict->GetKeyAt(0), DPKNames::A);
    EXPECT_EQ(m_dict->GetKeyAt(3), DPKNames::Width);
    m_dict->Remove(DPKNames::Height);
    EXPECT_EQ(m_dict->GetKeyAt(2), DPKNames::Width);
    EXPECT_EQ(m_dict->GetKeyAt(3), nullptr);
}

TEST_F(PdfDictTest, SameKeysInAnyOrderWalkAlike)
{
    const char* keys[] = {DPKNames::Type,  m_doc.Name("Zeta"), DPKNames::A,   m_doc.Name("Alpha"),
                          DPKNames::muLaw, m_doc.Name("Mid"),  DPKNames::Kids};
    CDPKValue other;
    CDPKDict::Create(other, &m_doc, 0, 0, 0);
    // Fills the two dictionaries from opposite ends: the first step sets Type in one and Kids in
    // the other. The values differ as a result, but the keys alone are compared.
    for (size_t i = 0; i < std::size(keys); ++i) {
        m_dict->Set(keys[i], PdfInteger(static_cast<int>(i)));
        other.GetDict()->Set(keys[std::size(keys) - 1 - i], PdfInteger(static_cast<int>(i)));
    }
    EXPECT_EQ(Keys(m_dict), Keys(other.GetDict()));
    // Among themselves the built-in keys keep table order.
    std::vector<const char*> builtins;
    for (const char* key : Keys(m_dict)) {
        // The lookup returns the built-in handle for a text. It equals the key's own address for a
        // built-in key, which sorts out the pooled ones.
        if (DPKFindBuiltinName(key) == key)
            builtins.push_back(key);
    }
    EXPECT_EQ(builtins, (std::vector<const char*>{DPKNames::A, DPKNames::Kids, DPKNames::Type, DPKNames::muLaw}));
}

TEST_F(PdfDictTest, ForEachWalksInOrderStopsAndMayChangeEntries)
{
    m_dict->Set(DPKNames::A, PdfInteger(1));
    m_dict->Set(DPKNames::B, PdfInteger(2));
    m_dict->Set(DPKNames::C, PdfInteger(3));

    struct Walk {
        std::vector<const char*> seen;
        int stopAt = -1;
        CDPKDict* dict = nullptr;
    };
    // The callback captures nothing, so everything it records or needs comes through user.
    // Returning 0 ends the walk and 1 continues it.
    auto visit = [](const char* key, CDPKValue* value, void* user) -> int {
        auto* walk = static_cast<Walk*>(user);
        walk->seen.push_back(key);
        value->SetInteger(value->GetInteger() * 10); // changed in place
        // Worked out before the removals below, because they take away the entry that value points
        // into.
        const int result = value->GetInteger() == walk->stopAt ? 0 : 1;
        if (walk->dict && key == DPKNames::A) {
            walk->dict->Remove(DPKNames::A); // the entry being visited
            walk->dict->Remove(DPKNames::B); // the next one
        }
        return result;
    };

    Walk all;
    // This walk turns 1, 2, 3 into 10, 20, 30, which shows that the callback gets the stored value
    // and not a copy.
    EXPECT_EQ(m_dict->ForEach(visit, &all), 1);
    EXPECT_EQ(all.seen, (std::vector<const char*>{DPKNames::A, DPKNames::B, DPKNames::C}));
    CDPKValue out;
    m_dict->Get(out, DPKNames::B);
    EXPECT_EQ(out.GetInteger(), 20);

    Walk stop;
    // The values start at 10, 20, 30 here, so B reaches 200 at the second step. The walk stops
    // there, returns 0 and leaves C untouched.
    stop.stopAt = 200;
    EXPECT_EQ(m_dict->ForEach(visit, &stop), 0);
    EXPECT_EQ(stop.seen.size(), 2u);

    Walk removing;
    // While standing on A the callback removes A and B. The walk must go on to C without touching
    // either removed entry, and it still counts as complete.
    removing.dict = m_dict;
    EXPECT_EQ(m_dict->ForEach(visit, &removing), 1);
    EXPECT_EQ(removing.seen, (std::vector<const char*>{DPKNames::A, DPKNames::C}));
    EXPECT_EQ(Keys(m_dict), (std::vector<const char*>{DPKNames::C}));
    // Without a callback there is nothing to call, and the result is that of a walk that was not
    // stopped.
    EXPECT_EQ(m_dict->ForEach(nullptr, nullptr), 1);
}

TEST_F(PdfDictTest, VisitRefsVisitsEveryEntryValue)
{
    m_dict->Set(DPKNames::A, PdfRef(1, 0));
    m_dict->Set(DPKNames::B, PdfRef(2, 0));
    m_dict->Set(DPKNames::C, PdfInteger(3));
    CRefVisitorDouble visitor(&m_doc);
    m_value.VisitRefs(&visitor);
    // The marks come in key order, and the integer under C adds none.
    EXPECT_EQ(visitor.marked, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
