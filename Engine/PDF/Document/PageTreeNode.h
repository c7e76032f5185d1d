// CDPKPageTreeNode: one Pages node of a document's page tree. It knows the
// range of page indexes below it, the object numbers of those pages, its
// child nodes and its inheritable attributes. The root node is initialised
// when the catalog is read with its range only: the kids are read as far as
// the pages asked for, so opening a book of thousands of pages does not
// read every page object. Page objects are made one at a time, when a page
// is first needed.
//
// A damaged tree is read as far as it goes: a Pages node without an integer
// Count, a kid of another Type and a kid that leads back to a node on the
// path from the root are skipped (their pages get no index), and a node
// never records more pages than its Count. A Pages object or a Kids array
// that a hostile file lists in several places serves only the first node
// that reaches it, so that the tree never holds more than the file does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/PDF/Document/PageTreeEntry.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKArray;
class CDPKPageAttributes;
class CDPKParser;
class DPKCatalogState;

class CDPKPageTreeNode final : public CDPKPageTreeEntry {
public:
    // Nodes nest at most this deep; deeper Pages kids are skipped.
    static constexpr int kMaxDepth = 256;

    CDPKPageTreeNode();
    ~CDPKPageTreeNode() override;
    int GetKind() const override { return kDPKTreeEntryNode; }

    // Takes the range from first on; the kids are indexed later, on demand.
    // False when the dictionary has no usable Count (the node is then
    // useless and is dropped by its parent).
    bool Init(DPKCatalogState* document, CDPKParser* parser, const CDPKValue& dictionary, CDPKPageTreeNode* parent,
              const CDPKPageAttributes* parentAttributes, int first);
    // Records object numbers and makes child nodes, indexed in turn, up to
    // the page of index stop; false when the kids walked so far are
    // malformed.
    bool IndexKids(int stop);
    // Indexes up to stop, then makes this node's own page objects up to
    // index stop; false when a page cannot be made or the tree is malformed.
    bool LoadKids(int stop);
    // Makes sure the page of index exists in the document; 1 or 0.
    int LoadPage(int index);
    // The deepest node whose range holds index, indexed up to index; null
    // outside this node's range.
    CDPKPageTreeNode* FindNode(int index);

    int First() const { return m_first; }
    int Last() const { return m_last; }
    const CDPKValue& Dictionary() const { return m_dictionary; }
    CDPKPageTreeNode* Parent() const { return m_parent; }
    const CDPKPageAttributes* Attributes() const { return m_attributes.get(); }
    DPKCatalogState* Document() const { return m_document; }
    // The object number recorded for index, a page directly under this node
    // (-1 for a direct dictionary); 0 when none is recorded.
    int ObjectNumberAt(int index) const;
    const std::vector<CDPKPageTreeNode*>& ChildNodes() const { return m_childNodes; }
    const std::vector<int>& DirectPages() const { return m_directPages; }

private:
    // The Kids array when this node walks it, held by holder; else null.
    const CDPKArray* OwnKids(CDPKValue& holder) const;
    // Reads kid k the first time the walk reaches it, at index i (advanced
    // past a page): records a page or makes a child node. False when the kid
    // is skipped as malformed.
    bool VisitKid(const CDPKArray& kids, int k, int& i);
    // Whether kid is this node's dictionary or one of its ancestors'.
    bool IsOnPath(const CDPKValue& kid) const;
    int Depth() const;

    CDPKValue m_dictionary;
    CDPKPageTreeNode* m_parent = nullptr; // not owned
    std::vector<CDPKPageTreeNode*> m_childNodes;
    std::vector<int> m_directPages;
    // The object number of each of the direct pages, in the same order: the
    // node records numbers only for the pages it lists itself.
    std::vector<int32_t> m_directNumbers;
    // One per Kids element visited; the child node of a Pages kid, else null.
    std::vector<std::unique_ptr<CDPKPageTreeNode>> m_kidSlots;
    std::unique_ptr<CDPKPageAttributes> m_attributes;
    CDPKParser* m_parser = nullptr;       // not owned
    DPKCatalogState* m_document = nullptr; // not owned
    int m_first = -1;
    int m_last = -1;
    // False when another node walks the same Kids array.
    bool m_ownsKids = false;
    // Where the index walk goes on: the first kid not yet wholly indexed and
    // the index it starts at.
    int m_resumeKid = 0;
    int m_resumeIndex = 0;
    bool m_indexed = false;     // every kid is indexed
    bool m_indexFailed = false; // a kid walked so far was malformed
};
