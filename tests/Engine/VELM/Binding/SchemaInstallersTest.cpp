/*
 * Checks the small functors that connect schema descriptors to C++ objects, first alone and then
 * as installed on descriptors. A target either points at a member of the parent or creates a new
 * object, a setter hands that object to the parent, and a hook calls a method on it. For a child
 * the order is CreateObject, then BindText if it has text, then AttachChild. Much of what is
 * tested is ownership, tracked by g_alive, which the copies and subclasses of Counted share and
 * which has to be back at zero when a test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/Schema.h"

namespace ORVIA_UNITY_ID {

namespace {

// Number of Counted objects alive, copies included. The tests compare it with absolute numbers, so
// an object leaked by one test would also fail the next ones that run in the same process.
int g_alive = 0;

struct Counted {
    Counted() { ++g_alive; }
    // Copies are counted because their destructor counts down too; without this, a list of copies
    // would drive g_alive below zero. The label alone is copied, and the other members start from
    // their defaults.
    Counted(const Counted& other) : label(other.label) { ++g_alive; }
    virtual ~Counted() { --g_alive; }
    virtual int Finish() { return finishResult; }
    // Gives 5 for a missing parent, which differs from the 1 that a hook returns when it has no
    // object to call.
    int Adopt(Counted* parent)
    {
        adoptedBy = parent;
        return parent != nullptr ? 0 : 5;
    }
    CWideString label;
    int finishResult = 0;
    Counted* adoptedBy = nullptr;
};

// Its own Finish result tells whether a call through Counted was dispatched virtually.
struct Special final : Counted {
    int Finish() override { return 42; }
};

// Owns what the setters store in it. The lists start as null and are created by the first value
// that is set.
struct Holder {
    ~Holder()
    {
        delete one;
        if (many != nullptr) {
            // This list holds pointers, so its objects are deleted one by one. The lists copies
            // and names hold values, which go with the vector.
            for (Counted* c : *many)
                delete c;
        }
        delete many;
        delete copies;
        delete names;
    }
    bool flag = false; // position 0
    int32_t number = 0;
    Counted* one = nullptr;
    std::vector<Counted*>* many = nullptr;
    std::vector<Counted>* copies = nullptr;
    std::vector<CWideString>* names = nullptr;
};

void* Obj(void* p) { return p; }

TEST(CXEKSchemaInstallersTest, TargetShapes)
{
    Holder holder;
    CXEKMemberLocator<Holder, int32_t> locator(&Holder::number);
    void* first = locator.Create(&holder);
    EXPECT_EQ(first, &holder.number);
    EXPECT_EQ(locator.Create(&holder), first);
    holder.number = 9;
    // The locator hands out storage inside the holder, so neither call may free it or clear the
    // pointer.
    locator.Release(&first);
    locator.Discard(&first);
    EXPECT_EQ(first, &holder.number);
    EXPECT_EQ(holder.number, 9);
    // As the first member, flag has the same address as the holder. An offset of 0 must therefore
    // not be taken for a missing member.
    CXEKMemberLocator<Holder, bool> atStart(&Holder::flag);
    EXPECT_EQ(atStart.Create(&holder), &holder.flag);

    CXEKCreator<Counted> creator;
    void* a = creator.Create(nullptr);
    void* b = creator.Create(&holder);
    EXPECT_NE(a, b);
    EXPECT_EQ(g_alive, 2);
    creator.Release(&a); // the parent owns it now: nothing happens
    EXPECT_EQ(g_alive, 2);
    creator.Discard(&a);
    EXPECT_EQ(a, nullptr);
    // Discard has cleared the pointer, so a second call finds null and does nothing.
    creator.Discard(&a);
    creator.Discard(&b);
    EXPECT_EQ(g_alive, 0);

    CXEKTemporaryCreator<Counted> temporary;
    void* t = temporary.Create(nullptr);
    // Unlike the plain creator, Release destroys the object here: the parent is expected to hold a
    // copy, not the object itself.
    temporary.Release(&t);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(g_alive, 0);
}

TEST(CXEKSchemaInstallersTest, SettersStoreAppendAndCopy)
{
    {
        Holder holder;
        CXEKStoreSetter<Holder, Special, Counted> store(&Holder::one);
        auto* refused = new Special();
        EXPECT_EQ(store.Set(nullptr, CXEKBindValue::Object(refused)), 5);
        EXPECT_EQ(holder.one, nullptr);
        delete refused; // refused: still the caller's
        EXPECT_EQ(g_alive, 0);
        // A second child bound to the same member replaces the first, which
        // is destroyed instead of lost.
        EXPECT_EQ(store.Set(&holder, CXEKBindValue::Object(new Special())), 0);
        // The replacement is created while this object is still alive, so the two addresses are
        // sure to differ.
        Counted* first = holder.one;
        EXPECT_EQ(store.Set(&holder, CXEKBindValue::Object(new Special())), 0);
        EXPECT_NE(holder.one, first);
        EXPECT_EQ(g_alive, 1);

        CXEKAppendSetter<Holder, Counted> append(&Holder::many);
        EXPECT_EQ(append.Set(nullptr, CXEKBindValue::Object(nullptr)), 5);
        // A refused call must not leave an empty list behind.
        EXPECT_EQ(holder.many, nullptr);
        for (const wchar_t* label : {L"a", L"b", L"c"}) {
            auto* c = new Counted();
            c->label = label;
            EXPECT_EQ(append.Set(&holder, CXEKBindValue::Object(c)), 0);
        }
        ASSERT_NE(holder.many, nullptr);
        ASSERT_EQ(holder.many->size(), 3u);
        EXPECT_EQ((*holder.many)[0]->label, L"a");
        EXPECT_EQ((*holder.many)[2]->label, L"c");

        CXEKAppendCopySetter<Holder, Counted> copy(&Holder::copies);
        CXEKTemporaryCreator<Counted> temporary;
        for (const wchar_t* label : {L"x", L"y"}) {
            void* t = temporary.Create(&holder);
            static_cast<Counted*>(t)->label = label;
            EXPECT_EQ(copy.Set(&holder, CXEKBindValue::Object(t)), 0);
            // Destroys the temporary after its value has been copied. The copies in the list have
            // to survive that, as the labels checked below show.
            temporary.Release(&t);
        }
        ASSERT_EQ(holder.copies->size(), 2u);
        EXPECT_EQ((*holder.copies)[1].label, L"y");
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(CXEKSchemaInstallersTest, HooksCallTheirMethod)
{
    Counted parent;
    Special special;
    CXEKMethodHook<Counted> finish(&Counted::Finish);
    EXPECT_EQ(finish.Invoke(nullptr, nullptr), 1);
    // The hook receives a void pointer and reads it as a Counted, so the object is converted to
    // that type before its type is lost.
    EXPECT_EQ(finish.Invoke(Obj(static_cast<Counted*>(&special)), nullptr), 42); // virtual
    parent.finishResult = 7;
    EXPECT_EQ(finish.Invoke(Obj(&parent), nullptr), 7);
    CXEKParentMethodHook<Special, Counted, Counted> adopt(&Counted::Adopt);
    EXPECT_EQ(adopt.Invoke(nullptr, &parent), 1);
    // The null parent is passed on, and the 5 comes from Adopt itself. Only a null object stops
    // the hook before the call.
    EXPECT_EQ(adopt.Invoke(&special, nullptr), 5);
    EXPECT_EQ(adopt.Invoke(&special, &parent), 0);
    EXPECT_EQ(special.adoptedBy, &parent);
}

TEST(CXEKSchemaInstallersTest, InstallersFillTheirPlaces)
{
    Holder holder;
    auto* attribute =
        CXEKSchema::BindMember<CXEKIntConverter>(new CXEKAttributeDesc(L"n", kXEKUseOptional), &Holder::number);
    // The test holds a reference of its own while it uses the descriptor and gives it back with
    // Release; it never deletes the descriptor directly.
    attribute->AddRef();
    const CXEKBindTarget* firstTarget = attribute->GetTarget();
    EXPECT_NE(attribute->GetConverter(), nullptr);
    // A plain member needs no setter: the converter writes straight to the address given by the
    // locator.
    EXPECT_EQ(attribute->GetSetter(), nullptr);
    EXPECT_EQ(attribute->Bind(&holder, CXEKBindValue::Text(L"12")), 0);
    EXPECT_EQ(holder.number, 12);
    // A second installation replaces the places it sets.
    CXEKSchema::BindMember<CXEKBoolConverter>(attribute, &Holder::flag);
    EXPECT_NE(attribute->GetTarget(), nullptr);
    (void)firstTarget;
    EXPECT_EQ(attribute->Bind(&holder, CXEKBindValue::Text(L"true")), 0);
    EXPECT_TRUE(holder.flag);
    // The second installation has taken over completely, so the text "true" went to flag and did
    // not touch number.
    EXPECT_EQ(holder.number, 12);
    attribute->Release();

    auto* element = new CXEKElementDesc(L"e", kXEKUseOptional);
    element->AddRef();
    CXEKSchema::BindChild<Special>(element, &Holder::one);
    EXPECT_EQ(element->GetConverter(), nullptr);
    EXPECT_NE(element->GetSetter(), nullptr);
    void* child = element->CreateObject(&holder);
    EXPECT_EQ(element->AttachChild(&holder, &child), 0);
    // The member is a Counted pointer, but the object created has the type named in BindChild.
    EXPECT_NE(dynamic_cast<Special*>(holder.one), nullptr);
    // The same installer appends this time, because the member is a list of pointers rather than a
    // single pointer.
    CXEKSchema::BindChild<Counted>(element, &Holder::many);
    for (int i = 0; i < 2; ++i) {
        child = element->CreateObject(&holder);
        EXPECT_EQ(element->AttachChild(&holder, &child), 0);
    }
    EXPECT_EQ(holder.many->size(), 2u);
    // A converter installed before a text-value descriptor is dropped by it.
    CXEKSchema::BindNewValue<CXEKTextConverter, CWideString>(element, &Holder::names);
    EXPECT_NE(element->GetConverter(), nullptr);
    child = element->CreateObject(&holder);
    // The text is converted into the temporary string made by CreateObject. It reaches the holder
    // with AttachChild, which copies it into the list.
    EXPECT_EQ(element->BindText(child, CXEKBindValue::Text(L"copied")), 0);
    EXPECT_EQ(element->AttachChild(&holder, &child), 0);
    EXPECT_EQ(child, nullptr); // the temporary is gone, the list has its copy
    ASSERT_NE(holder.names, nullptr);
    EXPECT_EQ(holder.names->front(), L"copied");
    element->SetValue(new CXEKValueDesc());
    EXPECT_EQ(element->GetConverter(), nullptr);
    element->Release();

    // Installing on the shared null descriptors is harmless: nothing binds
    // through them, and the next installation replaces the functors.
    CXEKSchema::BindMember<CXEKIntConverter>(CXEKNullAttributeDesc::Get(), &Holder::number);
    CXEKSchema::BindChild<Counted>(CXEKNullElementDesc::Get(), &Holder::many);
    CXEKSchema::BindChild<Counted>(CXEKNullElementDesc::Get(), &Holder::one);
    EXPECT_NE(CXEKNullElementDesc::Get()->GetSetter(), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
