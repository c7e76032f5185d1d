// A small binding schema over test structs, built by hand from the binding
// descriptors and functors, for the binding tests, the bind fuzzer and the
// bind benchmark. It uses every functor role and both hook forms:
//
//   Book (root)       version (int, required), title (text)
//     Item*           id (int, required), size (double), visible (bool),
//                     name (text), old (text, deprecated); its text;
//                     start hook Attach(parent), end hook Finish
//     Meta?           Author (required; text through the element's own
//                     converter into a member of Meta)
//     Note?           its text through a text-value descriptor
//     Legacy*         deprecated, binds nothing
//     Group*          label (text, required); Group*, Meta?, Item*
//
// Item and Meta are shared by Book and Group, each at another place of its
// parents' seen sets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/ElementDesc.h"

struct ToyNode;

struct ToyItem {
    int id = 0;
    double size = 0;
    bool visible = false;
    std::wstring name;
    std::wstring old;
    std::wstring text;
    ToyNode* owner = nullptr;
    bool finished = false;

    // Start hook: 5 without parent; 7 when the parent refuses items.
    int Attach(ToyNode* parent);
    // End hook: 9 for a negative id.
    int Finish();
};

struct ToyMeta {
    std::wstring author;
};

struct ToyNote {
    std::wstring text;
};

struct ToyNode {
    ToyNode() = default;
    ~ToyNode();
    ToyNode(const ToyNode&) = delete;
    ToyNode& operator=(const ToyNode&) = delete;

    int version = 0;
    std::wstring title;
    std::wstring label;
    std::vector<ToyItem*> items;
    ToyMeta* meta = nullptr;
    ToyNote* note = nullptr;
    std::vector<ToyNode*> groups;
    bool refuseItems = false; // read by ToyItem::Attach

    // A one-line dump of everything bound, for comparing two bindings.
    std::wstring Dump() const;
};

// The descriptor tree; Root() is the Book element. Destroying the tree
// releases every descriptor.
class ToyBindTree {
public:
    ToyBindTree();
    ~ToyBindTree();
    ToyBindTree(const ToyBindTree&) = delete;
    ToyBindTree& operator=(const ToyBindTree&) = delete;

    const CXEKElementDesc* Root() const { return m_root; }
    CXEKElementDesc* Item() const { return m_item; }

private:
    CXEKElementDesc* m_root;
    CXEKElementDesc* m_item;
};

// Live objects made by the toy targets (items, metas, notes, groups): zero
// once everything made was handed on and destroyed.
int ToyLiveObjects();
