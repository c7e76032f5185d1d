/*
 * Turns a tree of opened and closed declarations into compact bytes, from the leaves upward. Open
 * pushes a node, AddLeaf notes an attribute on it, and Close encodes it onto the end of its
 * parent's bytes and leaves a Child record saying where they lie. When a node is encoded its
 * children are therefore finished byte runs, so the encoders check their order and counts, write
 * bitmaps and numbers, and copy the runs. After the last Close, Root hands out what has gathered
 * in m_nodes[0].
 */
#include "Engine/VELM/SXC/SXCStructureBuilder.h"

#include "Engine/VELM/SXC/SXCByteCoder.h"
#include "Engine/VELM/SXC/SXCSchema.h"

namespace {

// Nesting of the empty encodings made for absent required groups.
constexpr int kSXCStructureBuilderMaxDepth = 256;
// Occurrences written for one absent required group: a schema that asks
// for more of nothing is not one to write.
constexpr int64_t kMaxAbsentOccurrences = 4096;

// Bits run from the high end of each byte: bit 0 is 0x80 of the first byte, bit 10 is 0x20 of the
// second. The bitmap bytes must already be in out.
void SetBit(std::vector<uint8_t>& out, size_t bitmapAt, int32_t bit)
{
    out[bitmapAt + static_cast<size_t>(bit) / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
}

// Compares pointers, not names, so a child matches only the very declaration object that the group
// lists.
int32_t PositionOf(const SXCDecl* group, const SXCDecl* member)
{
    for (int32_t i = 0; i < group->ParticleCount(); ++i) {
        if (group->particles[static_cast<size_t>(i)] == member)
            return i;
    }
    return -1;
}

// The range is tested before the cast, which would otherwise cut a 64-bit count down to a
// different number.
bool AppendSXCStructureBuilderNumber(std::vector<uint8_t>& out, int64_t value)
{
    return value >= 0 && value <= SXCByteCoder::kMaxValue && SXCByteCoder::Append(out, static_cast<uint32_t>(value));
}

} // namespace

// Entry 0 is never encoded, as Close refuses at depth 0. Nothing clears it either, so a builder
// serves one document: with a second root, Root would find two children and return false.
CSXCStructureBuilder::CSXCStructureBuilder() { m_nodes.resize(1); }

// Entries above m_depth are kept and cleared here on reuse. Growing m_nodes can move its entries,
// so no reference to a node may be held across this call.
void CSXCStructureBuilder::Open(const SXCDecl* decl)
{
    ++m_depth;
    if (m_nodes.size() <= m_depth)
        m_nodes.emplace_back();
    Node& node = m_nodes[m_depth];
    node.decl = decl;
    node.children.clear();
    node.bytes.clear();
}

// A leaf has no bytes of its own; Encode only looks for its presence.
void CSXCStructureBuilder::AddLeaf(const SXCDecl* decl) { m_nodes[m_depth].children.push_back({decl, 0, 0, 1, true}); }

bool CSXCStructureBuilder::Close(bool discard)
{
    if (m_depth == 0)
        return false;
    if (discard) {
        --m_depth;
        return true;
    }
    const Node& node = m_nodes[m_depth];
    Node& parent = m_nodes[m_depth - 1];
    const size_t at = parent.bytes.size();
    int64_t occurrences = 1;
    // Encode may have written part of the node before it fails, so the parent is cut back to its
    // old size and can still be used.
    if (!Encode(node, parent.bytes, &occurrences)) {
        parent.bytes.resize(at);
        return false;
    }
    parent.children.push_back({node.decl, at, parent.bytes.size() - at, occurrences, false});
    --m_depth;
    return true;
}

// The bytes handed out lie inside m_nodes, so a later Open that makes it grow leaves the pointer
// dangling.
bool CSXCStructureBuilder::Root(const SXCDecl** decl, const std::vector<uint8_t>** bytes) const
{
    if (m_depth != 0 || m_nodes[0].children.size() != 1)
        return false;
    *decl = m_nodes[0].children.front().decl;
    *bytes = &m_nodes[0].bytes;
    return true;
}

// Only a choice can stand for more than one occurrence, so only EncodeChoice changes the 1 set
// here. out must not be node.bytes, because the encoders insert into one while reading from the
// other.
bool CSXCStructureBuilder::Encode(const Node& node, std::vector<uint8_t>& out, int64_t* occurrences)
{
    const SXCDecl* d = node.decl;
    std::vector<const Child*> content;
    content.reserve(node.children.size());
    for (const Child& c : node.children) {
        if (!c.attribute)
            content.push_back(&c);
    }
    *occurrences = 1;
    switch (d->kind) {
    case kSXCElement: {
        // One bitmap serves attributes and particles: 3 optional attributes and 6 optional
        // particles make 9 bits, so (9 + 7) / 8 = 2 bytes, and the particles start at bit 3. With
        // nothing optional it takes no bytes.
        const int32_t bits = d->OptionalAttributeCount() + d->OptionalParticleCount();
        const size_t bitmapAt = out.size();
        out.resize(bitmapAt + (static_cast<size_t>(bits) + 7) / 8, 0);
        int32_t bit = 0;
        for (const SXCDecl* a : d->attributes) {
            bool present = false;
            for (const Child& c : node.children)
                present = present || (c.attribute && c.decl == a);
            if (a->IsOptional()) {
                if (present)
                    SetBit(out, bitmapAt, bit);
                // The bit is used up whether or not the attribute is there, so that later bits
                // keep their place.
                ++bit;
            } else if (!present && a->kind == kSXCAttribute) {
                // The decoder would give it a value of another occurrence.
                return false;
            }
        }
        return EncodeParticles(node, content, out, bitmapAt, bit);
    }
    case kSXCSequence: {
        const size_t bitmapAt = out.size();
        out.resize(bitmapAt + (static_cast<size_t>(d->OptionalParticleCount()) + 7) / 8, 0);
        return EncodeParticles(node, content, out, bitmapAt, 0);
    }
    case kSXCChoice:
        return EncodeChoice(node, content, out, occurrences);
    case kSXCAll:
        return EncodeAll(node, content, out);
    default:
        return true;
    }
}

// Walks particles and children side by side. A particle may take only children that stand directly
// at cursor, so a child out of order is never taken and the last test fails.
bool CSXCStructureBuilder::EncodeParticles(const Node& node, const std::vector<const Child*>& content,
                                           std::vector<uint8_t>& out, size_t bitmapAt, int32_t bit)
{
    size_t cursor = 0;
    for (const SXCDecl* p : node.decl->particles) {
        size_t run = 0;
        while (cursor + run < content.size() && content[cursor + run]->decl == p)
            ++run;
        size_t take = 0;
        int64_t occurrences = 0;
        if (p->kind == kSXCAll) {
            // An all group stands at most once where it is declared.
            take = run > 0 ? 1 : 0;
            occurrences = static_cast<int64_t>(take);
        } else if (p->IsCounted()) {
            // A counted particle takes the whole run: children worth 2 and 3 occurrences are
            // written under one count of 5.
            take = run;
            for (size_t i = 0; i < take; ++i)
                occurrences += content[cursor + i]->occurrences;
        } else {
            // The decoder takes exactly maxOccurs occurrences.
            while (take < run && occurrences < p->maxOccurs)
                occurrences += content[cursor + take++]->occurrences;
            // With maxOccurs 3, children worth 2 and 1 fit, but children worth 2 and 2 overshoot
            // to 4 and the node is refused.
            if (take > 0 && occurrences != p->maxOccurs)
                return false;
        }
        if (p->IsOptional()) {
            if (take > 0)
                SetBit(out, bitmapAt, bit);
            ++bit;
            if (take == 0)
                continue;
        } else if (take == 0) {
            // A required element cannot be made up, while a required group may have an empty form.
            // EncodeAbsent writes the count of that form itself, so the code below must be
            // skipped.
            if (p->kind == kSXCElement || !EncodeAbsent(p, out, 0))
                return false;
            continue;
        }
        if (p->kind != kSXCAll && p->IsCounted() && !AppendSXCStructureBuilderNumber(out, occurrences))
            return false;
        for (size_t i = 0; i < take; ++i) {
            const Child* c = content[cursor + i];
            out.insert(out.end(), node.bytes.begin() + static_cast<std::ptrdiff_t>(c->offset),
                       node.bytes.begin() + static_cast<std::ptrdiff_t>(c->offset + c->length));
        }
        cursor += take;
    }
    // Children the particles did not take would be lost.
    return cursor == content.size();
}

// Splits the content into runs of one member and writes the member's number, counted from 1, for
// each choice occurrence; 0 is kept for a choice without content. With a counted member a and a
// member b of maxOccurs 1, single children a a b become 1, 2, both a's, 2, b, and occurrences ends
// as 2.
bool CSXCStructureBuilder::EncodeChoice(const Node& node, const std::vector<const Child*>& content,
                                        std::vector<uint8_t>& out, int64_t* occurrences)
{
    const SXCDecl* d = node.decl;
    *occurrences = 1;
    if (content.empty()) {
        out.push_back(0);
        return true;
    }
    *occurrences = 0;
    auto copy = [&](const Child* c) {
        out.insert(out.end(), node.bytes.begin() + static_cast<std::ptrdiff_t>(c->offset),
                   node.bytes.begin() + static_cast<std::ptrdiff_t>(c->offset + c->length));
    };
    size_t i = 0;
    while (i < content.size()) {
        const SXCDecl* member = content[i]->decl;
        size_t end = i;
        while (end < content.size() && content[end]->decl == member)
            ++end;
        const int32_t position = PositionOf(d, member);
        if (position < 0)
            return false;
        // Each occurrence of the choice names one member and that member's
        // occurrences.
        if (member->kind == kSXCAll) {
            for (size_t k = i; k < end; ++k) {
                if (!AppendSXCStructureBuilderNumber(out, position + 1))
                    return false;
                copy(content[k]);
                ++*occurrences;
            }
        } else if (member->IsCounted()) {
            int64_t count = 0;
            for (size_t k = i; k < end; ++k)
                count += content[k]->occurrences;
            if (!AppendSXCStructureBuilderNumber(out, position + 1) || !AppendSXCStructureBuilderNumber(out, count))
                return false;
            for (size_t k = i; k < end; ++k)
                copy(content[k]);
            ++*occurrences;
        } else {
            // With a maxOccurs of 0 the loop below would take no child, find count equal to it and
            // never end.
            if (member->maxOccurs <= 0)
                return false;
            size_t k = i;
            // Each pass writes one choice occurrence: with maxOccurs 2, a run of 4 single children
            // gives two, and a run of 3 fails in its second pass.
            while (k < end) {
                if (!AppendSXCStructureBuilderNumber(out, position + 1))
                    return false;
                int64_t count = 0;
                while (k < end && count < member->maxOccurs) {
                    count += content[k]->occurrences;
                    copy(content[k++]);
                }
                if (count != member->maxOccurs)
                    return false;
                ++*occurrences;
            }
        }
        i = end;
    }
    return true;
}

// Members are written in document order, so the first pass has to settle that none is repeated and
// no required one is lacking. The number of optional members present goes ahead of them, and is
// left out when the group declares none.
bool CSXCStructureBuilder::EncodeAll(const Node& node, const std::vector<const Child*>& content,
                                     std::vector<uint8_t>& out)
{
    const SXCDecl* d = node.decl;
    const int32_t optional = d->OptionalParticleCount();
    std::vector<bool> seen(static_cast<size_t>(d->ParticleCount()), false);
    int32_t optionalPresent = 0;
    int32_t requiredPresent = 0;
    for (const Child* c : content) {
        const int32_t position = PositionOf(d, c->decl);
        if (position < 0 || seen[static_cast<size_t>(position)])
            return false;
        seen[static_cast<size_t>(position)] = true;
        if (c->decl->IsOptional())
            ++optionalPresent;
        else
            ++requiredPresent;
    }
    // With 4 particles of which 1 is optional, exactly 3 required ones must have been seen.
    if (requiredPresent != d->ParticleCount() - optional)
        return false;
    if (optional >= 1 && !AppendSXCStructureBuilderNumber(out, optionalPresent))
        return false;
    for (const Child* c : content) {
        const SXCDecl* member = c->decl;
        if (!AppendSXCStructureBuilderNumber(out, PositionOf(d, member) + 1))
            return false;
        if (member->kind != kSXCAll) {
            if (member->IsCounted()) {
                if (!AppendSXCStructureBuilderNumber(out, c->occurrences))
                    return false;
            } else if (c->occurrences != member->maxOccurs) {
                return false;
            }
        }
        out.insert(out.end(), node.bytes.begin() + static_cast<std::ptrdiff_t>(c->offset),
                   node.bytes.begin() + static_cast<std::ptrdiff_t>(c->offset + c->length));
    }
    return true;
}

// Works in turn with EncodeEmptyGroup, which calls back for each required particle inside with
// depth one higher. The depth limit ends the recursion for a group that requires itself.
bool CSXCStructureBuilder::EncodeAbsent(const SXCDecl* particle, std::vector<uint8_t>& out, int depth)
{
    if (depth > kSXCStructureBuilderMaxDepth || particle->kind == kSXCElement)
        return false;
    if (particle->kind == kSXCAll)
        return EncodeEmptyGroup(particle, out, depth);
    int64_t repeats = particle->maxOccurs;
    if (particle->IsCounted()) {
        // A minOccurs of 0 still gives one occurrence; 3 gives the count 3 and then three empty
        // groups.
        repeats = particle->minOccurs < 1 ? 1 : particle->minOccurs;
        if (repeats > kMaxAbsentOccurrences || !AppendSXCStructureBuilderNumber(out, repeats))
            return false;
    }
    if (repeats > kMaxAbsentOccurrences)
        return false;
    for (int64_t i = 0; i < repeats; ++i) {
        if (!EncodeEmptyGroup(particle, out, depth))
            return false;
    }
    return true;
}

// An empty sequence is a zeroed bitmap followed by the empty forms of its required groups; an
// empty choice is the same 0 byte that EncodeChoice writes.
bool CSXCStructureBuilder::EncodeEmptyGroup(const SXCDecl* group, std::vector<uint8_t>& out, int depth)
{
    switch (group->kind) {
    case kSXCSequence:
        out.resize(out.size() + (static_cast<size_t>(group->OptionalParticleCount()) + 7) / 8, 0);
        for (const SXCDecl* p : group->particles) {
            if (!p->IsOptional() && !EncodeAbsent(p, out, depth + 1))
                return false;
        }
        return true;
    case kSXCChoice:
        out.push_back(0);
        return true;
    case kSXCAll:
        // The bytes cannot mark a required member as absent, so only an all group without required
        // members has an empty form.
        if (group->ParticleCount() - group->OptionalParticleCount() > 0)
            return false;
        if (group->OptionalParticleCount() >= 1)
            out.push_back(0);
        return true;
    default:
        return true;
    }
}
