// Name trees: the catalog's Names/Dests tree, where named destinations live.
// A lookup walks Limits, Names and Kids by binary search; keys compare as
// the narrow text of their decoded text strings. A damaged tree whose Kids
// lead back to a node on the path, or nest without end, ends the lookup
// without a result.
#pragma once

#include <set>
#include <utility>

#include "Engine/PDF/Object/PdfValue.h"

class CDPKParser;

// The root dictionary of the Dests name tree and the parser that loads its
// nodes; made and owned by the document when it reads the catalog.
class CDPKNameTreeRoot {
public:
    CDPKNameTreeRoot(const CDPKValue& root, CDPKParser* parser) : m_root(root), m_parser(parser) {}

    const CDPKValue& Root() const { return m_root; }
    CDPKParser* Parser() const { return m_parser; }

private:
    CDPKValue m_root;
    CDPKParser* m_parser; // not owned
};

class CDPKNameTree {
public:
    // Kids nested deeper than this end the lookup: real trees are a few
    // levels deep.
    static constexpr int kMaxDepth = 64;

    // The value stored under key in the tree that root starts, references
    // resolved; null when there is none.
    static CDPKValue Find(const char* key, const CDPKValue& root);
    // out = the value under key below node. -1 when the key sorts before the
    // node's Limits, 1 after them, 0 otherwise (found or not).
    static int Lookup(const char* key, const CDPKValue& node, CDPKValue& out);

private:
    using NodeSet = std::set<std::pair<int, const void*>>;
    static int LookupNode(const char* key, const CDPKValue& node, CDPKValue& out, NodeSet& path, int depth);
};
