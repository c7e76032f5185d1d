/*
 * Checks that nodes stored by value inside another node are wired to it as their parent and share
 * its document context. Each table entry pairs a name with a factory that builds the node and
 * lists the addresses of its held members. The test then hangs the node under a holder that
 * already has a context and looks at both levels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/Structure/Story.h"

namespace ORVIA_UNITY_ID {

namespace {

class CHolder final : public CXEKNode {
public:
    int GetTypeCode() const override { return 15; }
};

// A node holding others by value, and the nodes it holds.
struct Embedding {
    const char* name;
    // The listed pointers point into the returned node, so they are valid only while its
    // unique_ptr lives.
    std::function<std::unique_ptr<CXEKNode>(std::vector<CXEKNode*>*)> make;
};

// Owners is deduced separately from Node because a pointer to an inherited member has the type of
// the base class that declares it.
template <class Node, class... Owners, class... Members>
Embedding Holds(const char* name, Members Owners::*... members)
{
    // Capturing by value copies the member pointers, which the factory needs after Holds has
    // returned.
    return {name, [=](std::vector<CXEKNode*>* held) {
                auto node = std::make_unique<Node>();
                (held->push_back(&(node.get()->*members)), ...);
                return std::unique_ptr<CXEKNode>(std::move(node));
            }};
}

// Every node held by value joins the tree and the document context of the
// node that holds it, so its parts are read from the right package.
TEST(EmbeddedNodesTest, HeldNodesJoinTheHoldersTree)
{
    const Embedding embeddings[] = {
        Holds<CXEKExtension>("Extension", &CXEKExtension::data),
        Holds<CXEKAudioUnit>("Audio", &CXEKAudioUnit::customFace, &CXEKAudioUnit::file),
        Holds<CXEKVideoUnit>("Video", &CXEKVideoUnit::file),
        Holds<CXEKImageFile>("ImageFile", &CXEKImageFile::path),
        Holds<CXEKRubyPart>("Ruby", &CXEKRubyPart::guideText, &CXEKRubyPart::base),
        Holds<CXEKLaunchAction>("Launch", &CXEKLaunchAction::file),
        Holds<CXEKForm>("Form", &CXEKForm::dataSchema, &CXEKForm::defaultFormData, &CXEKForm::formData),
        Holds<CXEKButton>("Button", &CXEKButton::caption),
        Holds<CXEKTextField>("TextField", &CXEKTextField::caption),
    };
    CXEKDocContext context(L"/tmp/");
    CHolder holder;
    // Set before any node joins, so that SetParent has a context to hand down.
    holder.SetContext(&context);
    for (const Embedding& embedding : embeddings) {
        std::vector<CXEKNode*> held;
        std::unique_ptr<CXEKNode> node = embedding.make(&held);
        // Without this check an empty list would let the member loop pass without testing
        // anything.
        ASSERT_FALSE(held.empty()) << embedding.name;
        EXPECT_EQ(node->SetParent(&holder), 0) << embedding.name;
        EXPECT_EQ(node->GetParent(), &holder) << embedding.name;
        EXPECT_EQ(node->GetContext(), &context) << embedding.name;
        for (const CXEKNode* member : held) {
            EXPECT_EQ(member->GetParent(), node.get()) << embedding.name;
            EXPECT_EQ(member->GetContext(), &context) << embedding.name;
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
