/*
 * Exercises the value handle that carries PDF data either inline or as a counted reference to a
 * heap object. The first tests follow reference counts through copies, moves and overwrites, then
 * the limits of the inline forms. The later ones resolve references through a document double,
 * which supplies objects by number and generation and counts its loads. Those counts show that
 * cyclic references stop after a fixed number of steps and that visiting without a parser loads
 * nothing.
 */
#include "Engine/PDF/Object/PdfValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(PdfValueTest, HandlesCountTheirReferences)
{
    CDPKValue a;
    CDPKReal::Create(a, -1, 0, 1.5);
    CDPKObject* object = a.GetObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRefCount(), 1);
    {
        CDPKValue copy(a);
        EXPECT_EQ(object->GetRefCount(), 2);
        CDPKValue assigned;
        assigned = copy;
        // The three references are a, copy and assigned.
        EXPECT_EQ(object->GetRefCount(), 3);
        assigned = assigned; // self-assignment keeps the count
        EXPECT_EQ(object->GetRefCount(), 3);
        CDPKValue moved(std::move(assigned));
        // A move hands the reference over: the source becomes empty and the count stays at 3. Were
        // the source not emptied, its destructor would release the same reference a second time.
        EXPECT_TRUE(assigned.IsNone());
        EXPECT_EQ(object->GetRefCount(), 3);
    }
    // Leaving the block destroys copy and moved, taking the count from 3 to 1, while the emptied
    // handle releases nothing.
    EXPECT_EQ(object->GetRefCount(), 1);

    // Dropping empties the handle, so a second drop (and the destructor)
    // releases nothing more.
    CDPKValue other(a);
    other.Drop();
    EXPECT_TRUE(other.IsNone());
    other.Drop();
    EXPECT_EQ(object->GetRefCount(), 1);

    // Overwriting the last handle by an inline value destroys the object;
    // holding it in an array keeps it alive past the handle.
    CDPKValue array;
    CDPKArray::Create(array, nullptr, 0, 0, 0);
    // The array takes a reference of its own, making two. Overwriting a with an integer then
    // releases one, so the raw object pointer stays valid for the check below.
    array.GetArray()->Append(a);
    a.SetInteger(3);
    EXPECT_EQ(object->GetRefCount(), 1);
    CDPKValue back;
    array.GetArray()->GetAt(back, 0);
    EXPECT_EQ(back.GetReal(), 1.5);
}

TEST(PdfValueTest, AssigningAContainerItsOwnElementKeepsTheElement)
{
    // The only handle to the array is replaced by one of its own elements:
    // the element must be taken before the array (and the element's slot)
    // goes away.
    CDPKValue inner;
    CDPKString::Create(inner, nullptr, 0, 0, 0, reinterpret_cast<const uint8_t*>("abc"), 3);
    CDPKValue holder;
    CDPKArray::Create(holder, nullptr, 0, 0, 0);
    holder.GetArray()->Append(inner);
    // From here on the array slot holds the only reference to the string, so destroying the array
    // would destroy the string as well.
    inner.Drop();
    CDPKValue element;
    holder.GetArray()->GetAtRaw(element, 0);
    // Before the move, element and the array slot each hold the string. Releasing the array frees
    // its slot, which leaves holder with the single reference checked below.
    holder = std::move(element);
    ASSERT_TRUE(holder.IsString());
    EXPECT_STREQ(reinterpret_cast<const char*>(holder.GetString()->GetBytes()), "abc");
    EXPECT_EQ(holder.GetObject()->GetRefCount(), 1);
}

TEST(PdfValueTest, InlineKindsKeepTheirPayload)
{
    CDPKValue v;
    v.SetInteger(-7);
    EXPECT_EQ(v.GetTag(), kDPKTagInteger);
    EXPECT_EQ(v.GetInteger(), -7);
    EXPECT_EQ(v.GetNumber(), -7.0);
    v.SetReal(0.25);
    EXPECT_EQ(v.GetTag(), kDPKTagReal);
    EXPECT_EQ(v.GetReal(), 0.25);
    v.SetBool(true);
    EXPECT_EQ(v.GetTag(), kDPKTagBool);
    EXPECT_TRUE(v.GetBool());
    v.SetName(DPKNames::Type);
    EXPECT_EQ(v.GetTag(), kDPKTagName);
    EXPECT_EQ(v.GetName(), DPKNames::Type);
    v.SetEndOfInput();
    EXPECT_EQ(v.GetTag(), kDPKTagEndOfInput);
    v.SetErrorToken();
    EXPECT_EQ(v.GetTag(), kDPKTagError);
    // Accessors of the wrong kind give a neutral result, 0 or null, instead of reading the payload
    // of another kind.
    EXPECT_EQ(v.GetInteger(), 0);
    EXPECT_EQ(v.GetName(), nullptr);

    // Inline references hold signed 16-bit numbers; wider ones are refused
    // rather than cut.
    int number = 0, generation = 0;
    ASSERT_TRUE(v.SetRef(-32768, 32767));
    EXPECT_EQ(v.GetTag(), kDPKTagRef);
    ASSERT_TRUE(v.GetRef(number, generation));
    EXPECT_EQ(number, -32768);
    EXPECT_EQ(generation, 32767);
    // 32768 is one past the largest signed 16-bit number; cut to 16 bits it would read back as
    // -32768. The generation has the same limit, so 65535 is refused too. A refused call keeps the
    // earlier reference, as the reads below confirm.
    EXPECT_FALSE(v.SetRef(32768, 0));
    EXPECT_FALSE(v.SetRef(1, 65535));
    ASSERT_TRUE(v.GetRef(number, generation));
    EXPECT_EQ(number, -32768);

    // Heap forms read through the same accessors.
    CDPKValue h;
    CDPKInteger::Create(h, 5, 0, 42);
    EXPECT_EQ(h.GetInteger(), 42);
    EXPECT_TRUE(h.IsInteger());
    // 70000 does not fit the inline form, so this reference needs a heap object. Creating it in h
    // also replaces the integer held there.
    CDPKRef::Create(h, 70000, 2);
    ASSERT_TRUE(h.GetRef(number, generation));
    EXPECT_EQ(number, 70000);
    EXPECT_EQ(generation, 2);
}

TEST(PdfValueTest, KeywordsKeepThreeCharacters)
{
    struct Case {
        const char* token;
        const char* compared;
        bool equal;
    } cases[] = {
        {"R", "R", true},        {"ID", "ID", true}, {"ID", "I", false},  {"BDC", "BDC", true},   {"true", "tru", true},
        {"true", "true", false}, {"", "", true},     {nullptr, "", true}, {"Tf", nullptr, false},
    };
    // Only the first three characters are stored, but the whole compared text counts: "true" is
    // kept as "tru", which equals "tru" and not "true". A null token becomes the empty keyword,
    // while comparing with null is false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token ? c.token : "(null)");
        CDPKValue v;
        v.SetKeyword(c.token);
        EXPECT_EQ(v.GetTag(), kDPKTagKeyword);
        EXPECT_LE(std::strlen(v.GetKeyword()), 3u);
        EXPECT_EQ(v.IsKeyword(c.compared), c.equal);
    }
    // A keyword replaces a heap value without keeping its reference.
    CDPKValue keep;
    CDPKReal::Create(keep, -1, 0, 2.0);
    CDPKValue v(keep);
    v.SetKeyword("Do");
    EXPECT_EQ(keep.GetObject()->GetRefCount(), 1);
    // An integer has no keyword text, yet it must not pass for the empty keyword, so the tag has
    // to be checked as well as the characters.
    EXPECT_FALSE(PdfInteger(1).IsKeyword(""));
}

TEST(PdfValueTest, StaticValues)
{
    EXPECT_EQ(CDPKValue::None().GetTag(), kDPKTagNone);
    EXPECT_EQ(CDPKValue::Null().GetTag(), kDPKTagNull);
    // Codes from 0 up to and including kDPKMarkerNone give a marker value. Codes outside the
    // range, such as 12 and -1 below, give the none value.
    for (int code = 0; code <= kDPKMarkerNone; ++code) {
        EXPECT_EQ(CDPKValue::Marker(code).GetTag(), kDPKTagMarker);
        EXPECT_EQ(CDPKValue::Marker(code).GetMarker(), code);
    }
    EXPECT_TRUE(CDPKValue::Marker(12).IsNone());
    EXPECT_TRUE(CDPKValue::Marker(-1).IsNone());
    CDPKValue v;
    v.SetMarker(kDPKMarkerEndObj);
    EXPECT_EQ(v.GetMarker(), 10);
    // For a value that is no marker GetMarker gives -1, which cannot be mistaken for a code since
    // codes start at 0. The integer 10 is used because it equals the end-of-object code above.
    EXPECT_EQ(PdfInteger(10).GetMarker(), -1);
}

TEST(PdfValueTest, MakeDirectClearsTheObjectIdentity)
{
    CDPKValue v;
    CDPKDict::Create(v, nullptr, 1, 12, 3);
    CDPKValue other(v);
    // The identity is stored in the shared object and not in the handle, so clearing it through v
    // also shows through other. An inline value has no such object and keeps its payload.
    v.MakeDirect();
    EXPECT_FALSE(other.GetObject()->IsIndirect());
    EXPECT_EQ(other.GetObject()->GetObjNum(), 0);
    EXPECT_EQ(other.GetObject()->GetGenNum(), 0);
    CDPKValue inline_ = PdfInteger(4);
    inline_.MakeDirect();
    EXPECT_EQ(inline_.GetInteger(), 4);
}

TEST(PdfValueTest, ResolveFollowsTheChain)
{
    CPdfDocumentDouble doc;
    CDPKValue target;
    CDPKString::Create(target, nullptr, 1, 3, 0, reinterpret_cast<const uint8_t*>("x"), 1);
    doc.Put(3, 0, target);
    CDPKValue refObject;
    // The first pair is the object's own number and generation, the second pair is what it refers
    // to: object 2 0 is itself a reference to 3 0.
    CDPKRef::CreateIndirect(refObject, 2, 0, 3, 0);
    doc.Put(2, 0, refObject); // 2 0 obj 3 0 R endobj
    doc.Put(1, 0, PdfRef(2, 0));
    doc.Put(7, 1, PdfInteger(9));

    struct Case {
        CDPKValue reference;
        int32_t tag;
    } cases[] = {
        {PdfRef(1, 0), kDPKTagStringObject}, // 1 -> 2 -> 3
        {PdfRef(3, 0), kDPKTagStringObject}, {PdfRef(7, 1), kDPKTagInteger},
        {PdfRef(7, 0), kDPKTagNull},                                           // generation does not match
        {PdfRef(40, 0), kDPKTagNull},                                          // beyond the table
        {PdfRef(-1, 0), kDPKTagNull},        {refObject, kDPKTagStringObject}, // a heap reference
        {PdfInteger(5), kDPKTagInteger},                                       // not a reference: itself
    };
    for (const Case& c : cases) {
        CDPKValue out;
        // Starting from a boolean makes a result that was never written stand out, since no row
        // expects that tag.
        out.SetBool(true);
        CDPKValue::Resolve(out, c.reference, &doc);
        EXPECT_EQ(out.GetTag(), c.tag);
    }
    CDPKValue out;
    CDPKValue::Resolve(out, PdfRef(1, 0), &doc);
    // Resolving yields a handle to the stored object itself, not a copy of it.
    EXPECT_EQ(out.GetObject(), target.GetObject());

    // out may be the reference itself.
    CDPKValue same = PdfRef(1, 0);
    // The number and generation must be read from the input before the output is written, because
    // here both are the same value.
    CDPKValue::Resolve(same, same, &doc);
    EXPECT_EQ(same.GetObject(), target.GetObject());

    CDPKValue::Resolve(out, PdfRef(1, 0), nullptr);
    EXPECT_TRUE(out.IsNull());
}

TEST(PdfValueTest, ReferenceCyclesResolveToNullAfterBoundedSteps)
{
    CPdfDocumentDouble doc;
    CDPKValue self;
    CDPKRef::CreateIndirect(self, 5, 0, 5, 0); // 5 0 obj 5 0 R endobj
    doc.Put(5, 0, self);
    doc.Put(6, 0, PdfRef(8, 0)); // 6 -> 8 -> 6
    doc.Put(8, 0, PdfRef(6, 0));
    // Object 5 refers to itself, while 6 and 8 refer to each other. Both stop after exactly
    // kMaxReferenceChain loads and give null, so the limit covers cycles of different lengths.
    for (const CDPKValue& start : {PdfRef(5, 0), PdfRef(6, 0)}) {
        doc.loads = 0;
        CDPKValue out;
        CDPKValue::Resolve(out, start, &doc);
        EXPECT_TRUE(out.IsNull());
        EXPECT_EQ(doc.loads, CDPKValue::kMaxReferenceChain);
    }
    // The longest chain that is not a cycle still resolves.
    CPdfDocumentDouble chain;
    // Objects 1 to kMaxReferenceChain - 1 each refer to the next, and the last one is an integer.
    // Reaching it takes exactly kMaxReferenceChain loads, the most that is allowed.
    for (int i = 1; i < CDPKValue::kMaxReferenceChain; ++i)
        chain.Put(i, 0, PdfRef(i + 1, 0));
    chain.Put(CDPKValue::kMaxReferenceChain, 0, PdfInteger(1));
    CDPKValue out;
    CDPKValue::Resolve(out, PdfRef(1, 0), &chain);
    EXPECT_EQ(out.GetTag(), kDPKTagInteger);
}

TEST(PdfValueTest, IsPageDictResolvesType)
{
    CPdfDocumentDouble doc;
    CDPKValue pageName;
    pageName.SetName(DPKNames::Page);
    doc.Put(9, 0, pageName);

    struct Case {
        const char* name;  // Type entry as a name, or null
        bool viaReference; // Type entry as 9 0 R (the name Page)
        bool page;
    } cases[] = {
        {DPKNames::Page, false, true},
        {DPKNames::Pages, false, false},
        {nullptr, true, true},
        {nullptr, false, false},
    };
    for (const Case& c : cases) {
        CDPKValue dict;
        CDPKDict::Create(dict, &doc, 0, 0, 0);
        CDPKValue type;
        if (c.name)
            type.SetName(c.name);
        else if (c.viaReference)
            type = PdfRef(9, 0);
        // The last row leaves the dictionary without a Type entry, and such a dictionary is not a
        // page.
        if (!type.IsNone())
            dict.GetDict()->Set(DPKNames::Type, type);
        EXPECT_EQ(dict.IsPageDict(), c.page);
    }
    // The name Page on its own is not a page; the value has to be a dictionary.
    EXPECT_FALSE(pageName.IsPageDict());
}

TEST(PdfValueTest, VisitRefsMarksEveryReferenceAndSkipsPages)
{
    CPdfDocumentDouble doc;
    CDPKValue page;
    CDPKDict::Create(page, &doc, 1, 3, 0);
    CDPKValue pageName;
    pageName.SetName(DPKNames::Page);
    page.GetDict()->Set(DPKNames::Type, pageName);
    doc.Put(3, 0, page);
    CDPKValue font;
    CDPKDict::Create(font, &doc, 1, 4, 0);
    doc.Put(4, 0, font);
    doc.Put(5, 0, CDPKValue::Null());

    // << /Parent 3 0 R /Font 4 0 R /Null 5 0 R /Missing 6 0 R /Kids [4 0 R 100000 0 R] >>
    CDPKValue annot;
    CDPKDict::Create(annot, &doc, 0, 0, 0);
    CDPKDict* d = annot.GetDict();
    d->Set(DPKNames::Parent, PdfRef(3, 0));
    d->Set(DPKNames::Font, PdfRef(4, 0));
    d->Set(doc.Name("Null"), PdfRef(5, 0));
    d->Set(doc.Name("Missing"), PdfRef(6, 0));
    CDPKValue kids;
    CDPKArray::Create(kids, &doc, 0, 0, 0);
    kids.GetArray()->Append(PdfRef(4, 0));
    // 100000 is too large for an inline reference, so this element is a heap reference. The visit
    // must recognise both forms.
    CDPKValue far;
    CDPKRef::Create(far, 100000, 0);
    kids.GetArray()->Append(far);
    d->Set(DPKNames::Kids, kids);

    CRefVisitorDouble visitor(&doc);
    annot.VisitRefs(&visitor);
    // Six marks for five different references: 4 0 R occurs under Font and again in Kids and is
    // marked each time.
    EXPECT_EQ(visitor.marked.size(), 6u);
    std::set<std::pair<int, int>> marked(visitor.marked.begin(), visitor.marked.end());
    const std::set<std::pair<int, int>> expected = {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {100000, 0}};
    EXPECT_EQ(marked, expected);
    // Only the font reaches the visitor, once: the page is marked but not
    // followed, null and missing objects are not handed on.
    ASSERT_EQ(visitor.visited.size(), 1u);
    EXPECT_EQ(visitor.visited[0].GetObject(), font.GetObject());

    // No visitor, or a visitor without a parser, loads nothing.
    doc.loads = 0;
    annot.VisitRefs(nullptr);
    CRefVisitorDouble orphan(nullptr);
    annot.VisitRefs(&orphan);
    EXPECT_EQ(doc.loads, 0);
    EXPECT_TRUE(orphan.visited.empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
