#include <gtest/gtest.h>

#include <vector>

#include "Engine/VELM/Binding/ElementDesc.h"

namespace ORVIA_UNITY_ID {

namespace {

// Functors that count their destruction and what they were asked.
int g_destroyed = 0;

class CountedConverter final : public CXEKBindConverter {
public:
    explicit CountedConverter(int answer = 0) : m_answer(answer) {}
    ~CountedConverter() override { ++g_destroyed; }
    int Convert(void* destination, const CXEKBindValue& value) const override
    {
        if (m_answer == 0 && destination != nullptr)
            *static_cast<int*>(destination) = value.integer;
        return m_answer;
    }

private:
    int m_answer;
};

// The address of an int inside the object; Discard and Release counted.
class CountedTarget final : public CXEKBindTarget {
public:
    ~CountedTarget() override { ++g_destroyed; }
    void* Create(void* parent) const override { return parent; }
    void Release(void**) const override { ++released; }
    void Discard(void** destination) const override
    {
        ++discarded;
        *destination = nullptr;
    }
    mutable int released = 0;
    mutable int discarded = 0;
};

class CountedSetter final : public CXEKBindSetter {
public:
    explicit CountedSetter(int answer) : m_answer(answer) {}
    ~CountedSetter() override { ++g_destroyed; }
    int Set(void*, const CXEKBindValue&) const override { return m_answer; }

private:
    int m_answer;
};

TEST(CXEKElementDescTest, PlacesReferenceCountsAndRequiredLists)
{
    auto* root = new CXEKElementDesc(L"Root", kXEKUseRequired);
    auto* shared = new CXEKElementDesc(L"Shared", kXEKUseRequiredRepeatable);
    auto* other = new CXEKElementDesc(L"Other", kXEKUseOptional);
    auto* attribute = new CXEKAttributeDesc(L"a", kXEKUseRequired);
    root->AddAttribute(attribute)->AddChild(shared)->AddChild(other)->AddChild(root)->AddChild(nullptr);
    other->AddChild(shared);
    root->AddChild(CXEKNullElementDesc::Get())->AddAttribute(CXEKNullAttributeDesc::Get());

    ASSERT_EQ(root->GetChildren().size(), 3u);
    ASSERT_EQ(root->GetAttributes().size(), 1u);
    EXPECT_EQ(root->GetAttributes()[0].bit, 0u);
    EXPECT_EQ(root->GetChildren()[0].bit, 1u);
    EXPECT_EQ(root->GetChildren()[1].bit, 2u);
    EXPECT_EQ(root->GetChildren()[2].bit, 3u);
    EXPECT_EQ(root->GetChildren()[2].desc, root);
    EXPECT_EQ(other->GetChildren()[0].bit, 0u);
    EXPECT_EQ(shared->GetBitIndex(), 0u); // the last addition's
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(root->GetRefCount(), 0);                 // itself as child is not counted
    ASSERT_EQ(root->GetRequiredChildren().size(), 2u); // Shared (4) and Root (1)
    EXPECT_EQ(root->GetRequiredAttributes().size(), 1u);
    EXPECT_EQ(root->FindChild(L"Other"), &root->GetChildren()[1]);
    EXPECT_EQ(root->FindChild(L"other"), nullptr);
    EXPECT_EQ(root->FindAttribute(L"a"), &root->GetAttributes()[0]);
    EXPECT_TRUE(shared->IsRepeatable() && shared->IsRequired());
    EXPECT_FALSE(other->IsRepeatable() || other->IsRequired());
    attribute->SetDeprecated(true);
    EXPECT_TRUE(attribute->IsDeprecated());
    EXPECT_EQ(attribute->GetUse(), kXEKUseRequired);
    attribute->SetDeprecated(false);
    EXPECT_FALSE(attribute->IsDeprecated());

    shared->AddRef(); // kept by a schema set
    delete root;
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Release();
}

TEST(CXEKElementDescTest, FunctorPlacesOwnWhatTheyHold)
{
    g_destroyed = 0;
    {
        CXEKElementDesc element(L"E", kXEKUseOptional);
        element.SetConverter(new CountedConverter());
        element.SetConverter(new CountedConverter()); // the first goes
        EXPECT_EQ(g_destroyed, 1);
        auto* value = new CXEKValueDesc();
        value->SetConverter(new CountedConverter());
        element.SetValue(value); // drops the element's own converter
        EXPECT_EQ(g_destroyed, 2);
        EXPECT_EQ(value->GetRefCount(), 1);
        element.SetValue(new CXEKValueDesc()); // releases the first value
        EXPECT_EQ(g_destroyed, 3);
        element.SetTarget(new CountedTarget());
        element.SetSetter(new CountedSetter(0));
        element.SetValue(CXEKNullValueDesc::Get());
        EXPECT_NE(element.GetValueDesc(), CXEKNullValueDesc::Get());
    }
    EXPECT_EQ(g_destroyed, 5);
}

TEST(CXEKElementDescTest, NullDescriptorsSwallowWhatIsAddedToThem)
{
    g_destroyed = 0;
    CXEKNullElementDesc* null = CXEKNullElementDesc::Get();
    EXPECT_TRUE(null->IsNull());
    EXPECT_TRUE(CXEKNullAttributeDesc::Get()->IsNull());
    EXPECT_TRUE(CXEKNullValueDesc::Get()->IsNull());
    auto* fresh = new CXEKAttributeDesc(L"x", kXEKUseOptional);
    fresh->SetConverter(new CountedConverter());
    EXPECT_EQ(null->AddAttribute(fresh), null); // deleted: nobody holds it
    EXPECT_EQ(g_destroyed, 1);
    CXEKElementDesc held(L"Held", kXEKUseOptional);
    held.AddRef();
    EXPECT_EQ(null->AddChild(&held)->AddChild(null)->SetValue(nullptr), null);
    EXPECT_TRUE(null->GetChildren().empty());
    null->Release(); // lives on
    EXPECT_EQ(null->GetRefCount(), 1);
    EXPECT_STREQ(XEKMainElementDesc()->GetName(), L"__main");
}

// Binding one value: target, converter, setter, then release or discard.
TEST(CXEKElementDescTest, BindingAValue)
{
    const struct {
        const char* name;
        bool target;
        bool converter;
        int convertAnswer;
        int setAnswer; // -1: no setter
        bool fails;
        int released;
        int discarded;
        int stored;
    } cases[] = {
        {"no target ignores the value", false, true, 0, 0, false, 0, 0, 0},
        {"no converter", true, false, 0, -1, true, 0, 1, 0},
        {"bad value", true, true, 1, -1, true, 0, 1, 0},
        {"value kind not taken", true, true, 5, -1, true, 0, 1, 0},
        {"converted", true, true, 0, -1, false, 1, 0, 42},
        {"converted and set", true, true, 0, 0, false, 1, 0, 42},
        {"setter without memory", true, true, 0, 8, true, 0, 1, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKAttributeDesc attribute(L"a", kXEKUseOptional);
        auto* target = new CountedTarget();
        if (c.target)
            attribute.SetTarget(target);
        else
            delete target;
        if (c.converter)
            attribute.SetConverter(new CountedConverter(c.convertAnswer));
        if (c.setAnswer >= 0)
            attribute.SetSetter(new CountedSetter(c.setAnswer));
        int object = 0;
        const int result = attribute.Bind(&object, CXEKBindValue::Integer(42));
        EXPECT_EQ(result != 0, c.fails) << result;
        if (c.convertAnswer == 5 || c.setAnswer == 8) {
            EXPECT_EQ(result, c.convertAnswer == 5 ? 5 : 8); // codes other than 1 pass through
        }
        if (c.target) {
            EXPECT_EQ(target->released, c.released);
            EXPECT_EQ(target->discarded, c.discarded);
        }
        EXPECT_EQ(object, c.stored);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
