// The structure side of the encoder: the validator opens a node for every
// declared item it accepts, and each finished node is reduced at once to its
// structure bytes, so memory follows the open path of the document.
//
// A node is only encoded in a form that the decoder reads back as the same
// items: children are matched to the declaration's particles in order, a
// particle whose count the structure leaves out must occur exactly that
// often, a required element or attribute must be there, and an unbounded
// choice whose occurrences pick different members is written as one choice
// per occurrence. A node that cannot be written so fails the encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct SXCDecl;

class CSXCStructureBuilder {
public:
    CSXCStructureBuilder();

    void Open(const SXCDecl* decl);
    void AddLeaf(const SXCDecl* decl);
    // discard: drops the top node (a tentatively opened group that did not
    // match). Otherwise encodes it into its parent. False when the node has
    // no faithful encoding (nothing is popped then).
    bool Close(bool discard);
    // The open nodes below the root holder.
    size_t Depth() const { return m_depth; }
    // The root element's declaration and encoding once it is closed; false
    // while there is none.
    bool Root(const SXCDecl** decl, const std::vector<uint8_t>** bytes) const;

private:
    struct Child {
        const SXCDecl* decl;
        size_t offset; // of its bytes in the node's bytes
        size_t length;
        int64_t occurrences; // occurrences of the declaration these bytes decode to
        bool attribute;
    };
    struct Node {
        const SXCDecl* decl = nullptr;
        // A deque: the root of a large document holds a child per element
        // below it, which a vector would copy over and over as it grows.
        std::deque<Child> children;
        std::vector<uint8_t> bytes; // the children's encodings, back to back
    };

    bool Encode(const Node& node, std::vector<uint8_t>& out, int64_t* occurrences);
    bool EncodeParticles(const Node& node, const std::vector<const Child*>& content, std::vector<uint8_t>& out,
                         size_t bitmapAt, int32_t firstBit);
    bool EncodeChoice(const Node& node, const std::vector<const Child*>& content, std::vector<uint8_t>& out,
                      int64_t* occurrences);
    bool EncodeAll(const Node& node, const std::vector<const Child*>& content, std::vector<uint8_t>& out);
    // The encoding of a required group that has no node: what the decoder
    // reads for it when none of its content is there.
    bool EncodeAbsent(const SXCDecl* particle, std::vector<uint8_t>& out, int depth);
    bool EncodeEmptyGroup(const SXCDecl* group, std::vector<uint8_t>& out, int depth);

    std::vector<Node> m_nodes; // [0] the root holder; reused as the stack
    size_t m_depth = 0;
};
