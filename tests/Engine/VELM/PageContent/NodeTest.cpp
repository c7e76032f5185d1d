#include <gtest/gtest.h>

#include <set>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"

namespace ORVIA_UNITY_ID {

namespace {

// A node that counts the document notices reaching it (the tree's root).
class RootElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;
    void NotifyDocumentModified() override { ++notices; }
    int notices = 0;
};

template <class Element>
class TestNode final : public CXEKNode {
public:
    explicit TestNode(CXEKNode* parent = nullptr, CXEKDocContext* context = nullptr)
    {
        SetContext(context);
        if (parent != nullptr)
            SetParent(parent);
    }
    int GetTypeCode() const override { return 6; }
    CXEKElement* GetElement() override { return EnsureCompanion<Element>(); }
};

// A node of a class without companion.
class BareNode final : public CXEKNode {
public:
    explicit BareNode(CXEKNode* parent) { SetParent(parent); }
    int GetTypeCode() const override { return 6; }
};

using Root = TestNode<RootElement>;
using PartNode = TestNode<CXEKPartElement>;
using PlainNode = TestNode<CXEKElement>;

const XEKPartState& StateOf(CXEKNode& node) { return static_cast<CXEKPartElement*>(node.GetElement())->GetState(); }

// A document under a root, a page part under it, plain nodes under the
// page: the page is the part that holds what changes below it.
struct ModelTree {
    CXEKDocContext context{L"/tmp"};
    Root root{nullptr, &context};
    PartNode document{&root};
    PartNode page{&document};
    PlainNode content{&page};
    PlainNode unit{&content};

    RootElement& RootCompanion() { return *static_cast<RootElement*>(root.GetElement()); }
};

class ModelTreeTest : public ::testing::Test, protected ModelTree {};

TEST_F(ModelTreeTest, AChangeMarksThePartThatHoldsItAndTellsTheDocumentOnce)
{
    EXPECT_EQ(unit.GetContext(), &context);
    EXPECT_FALSE(unit.IsModified());
    EXPECT_FALSE(page.HasElement()); // asking IsModified made none

    unit.GetElement()->SetModified();
    unit.GetElement()->NotifyChange(7); // a second change, of another kind
    EXPECT_EQ(context.GetModifiedNodes(), (std::set<CXEKNode*>{&page}));
    EXPECT_TRUE(page.IsModified());
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(content.IsModified());
    EXPECT_EQ(StateOf(page).modified, 1);
    EXPECT_EQ(StateOf(document).notified, 1);
    EXPECT_EQ(StateOf(document).modified, 0);
    EXPECT_EQ(RootCompanion().notices, 1);

    // Written: the page clears, and the next change goes all the way again
    // as far as the document has not heard of it.
    page.GetElement()->ClearModified();
    EXPECT_TRUE(context.GetModifiedNodes().empty());
    EXPECT_EQ(StateOf(page).notified, 0);
    unit.GetElement()->SetModified();
    EXPECT_EQ(context.GetModifiedNodes(), (std::set<CXEKNode*>{&page}));
    EXPECT_EQ(RootCompanion().notices, 1);
    document.GetElement()->ClearModified(); // not modified: its notified byte stays
    EXPECT_EQ(StateOf(document).notified, 1);
}

TEST(ModelTree, PartStateAndItsWayUp)
{
    struct Case {
        const char* label;
        void (*act)(ModelTree&);
        std::set<CXEKNode*> (*modified)(ModelTree&);
        int rootNotices;
    };
    const Case cases[] = {
        {"the page's own change", [](ModelTree& t) { t.page.GetElement()->SetModified(); },
         [](ModelTree& t) { return std::set<CXEKNode*>{&t.page}; }, 1},
        {"a page and the document changed",
         [](ModelTree& t) {
             t.page.GetElement()->SetModified();
             t.document.GetElement()->SetModified();
         },
         // The document's own change is news to the root again.
         [](ModelTree& t) { return std::set<CXEKNode*>{&t.page, &t.document}; }, 2},
        {"forgotten: out of the set, the bytes stay",
         [](ModelTree& t) {
             t.unit.GetElement()->SetModified();
             t.page.GetElement()->ForgetModified();
         },
         [](ModelTree&) { return std::set<CXEKNode*>{}; }, 1},
        {"touched only", [](ModelTree& t) { t.page.GetElement()->Touch(); },
         [](ModelTree&) { return std::set<CXEKNode*>{}; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ModelTree t;
        c.act(t);
        EXPECT_EQ(t.context.GetModifiedNodes(), c.modified(t));
        EXPECT_EQ(t.RootCompanion().notices, c.rootNotices);
    }
    ModelTree t;
    t.unit.GetElement()->SetModified();
    t.page.GetElement()->ForgetModified();
    EXPECT_TRUE(t.page.IsModified());
    t.page.GetElement()->Touch();
    EXPECT_EQ(StateOf(t.page).touched, 1);
}

TEST(CXEKNodeTest, AChangeWithoutAPartAboveMarksNothing)
{
    CXEKDocContext context(L"/tmp");
    Root root;
    root.SetContext(&context);
    PlainNode a(&root);
    PlainNode b(&a);
    BareNode bare(&b);
    PlainNode below(&bare);
    b.GetElement()->SetModified();
    EXPECT_TRUE(context.GetModifiedNodes().empty());
    EXPECT_EQ(static_cast<RootElement*>(root.GetElement())->notices, 0);
    // A parent without companion ends the way up.
    below.GetElement()->SetModified();
    EXPECT_TRUE(context.GetModifiedNodes().empty());
    EXPECT_EQ(bare.GetElement(), nullptr);
}

TEST(CXEKNodeTest, SetParentStoresNullAndKeepsTheContext)
{
    CXEKDocContext context(L"/tmp");
    Root root;
    root.SetContext(&context);
    PlainNode node(&root);
    EXPECT_EQ(node.GetParent(), &root);
    EXPECT_EQ(node.SetParent(nullptr), 1);
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_EQ(node.GetContext(), &context);
    EXPECT_EQ(node.SetParentChecked(nullptr), 5);
    EXPECT_EQ(node.AttachDocument(nullptr), 1);
}

TEST(CXEKNodeTest, DefaultSetContextTakesTheContextAndMarks)
{
    CXEKDocContext first(L"/tmp");
    CXEKDocContext second(L"/tmp");
    Root root;
    root.SetContext(&first);
    PartNode part(&root);
    PlainNode child(&part);
    child.GetElement()->SetContext(&second, nullptr);
    EXPECT_EQ(child.GetContext(), &second);
    EXPECT_EQ(first.GetModifiedNodes(), (std::set<CXEKNode*>{&part}));
}

TEST(CXEKPartRefTest, SourcePathAndContext)
{
    CXEKDocContext context(L"/tmp");
    CXEKDocContext other(L"/tmp");
    Root root;
    root.SetContext(&context);
    CXEKPartRef ref;
    ref.SetParent(&root);
    EXPECT_EQ(ref.GetTypeCode(), 21);
    EXPECT_FALSE(ref.IsModified());
    CXEKPartRefData* data = ref.EnsureElement();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ref.GetElement(), data);
    EXPECT_EQ(data->SetPathW(L"/tmp/new.png"), 0);
    EXPECT_EQ(data->GetSourcePath(), L"/tmp/new.png");
    EXPECT_TRUE(ref.IsModified());
    EXPECT_EQ(context.GetModifiedNodes(), (std::set<CXEKNode*>{&ref}));
    // An empty path is refused and changes nothing.
    EXPECT_EQ(data->SetPath(CWideString()), 5);
    EXPECT_EQ(data->SetPathW(nullptr), 5);
    EXPECT_EQ(data->GetSourcePath(), L"/tmp/new.png");
    // Without a part name nothing is copied; the context alone changes.
    const XEKPartCopyInfo copy{L"/Doc_1/Res/", 0, 0};
    data->SetContext(&other, &copy);
    EXPECT_EQ(ref.GetContext(), &other);
    EXPECT_TRUE(ref.GetPath().IsEmpty());
    // A part that cannot be read keeps its name, unless the reference holds
    // content to replace it: the save writes that under the new name.
    CXEKPartRef plain;
    plain.SetParent(&root);
    plain.SetPath(L"/Doc_0/Res/a.png");
    ASSERT_NE(plain.EnsureElement(), nullptr);
    plain.EnsureElement()->SetContext(&context, &copy);
    EXPECT_EQ(plain.GetPath(), L"/Doc_0/Res/a.png");
    ref.SetPath(L"/Doc_0/Res/a.png");
    data->SetContext(&context, &copy);
    EXPECT_EQ(ref.GetPath(), L"/Doc_1/Res/a.png");
    EXPECT_EQ(ref.GetContext(), &context);
    EXPECT_EQ(data->GetSourcePath(), L"/tmp/new.png");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
