/*
 * Builds a byte-indexed tree from CMap text, read from a resource file or embedded in the
 * document, and uses it to turn character codes into CIDs. Create picks the source, adds the root
 * node and runs Parse, which feeds code spaces, CID ranges and usecmap copies into m_nodes. A node
 * has a slot per byte value: hasChild tells whether words holds the index of a child node or a
 * CID. Code spaces must be read before the ranges that use them, because ranges never create
 * nodes. A map with no nodes at all is an identity map, which Decode handles apart.
 */
#include "Engine/PDF/Font/CMap.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "Engine/PDF/Core/StdFile.h"
#include "Engine/PDF/Font/CMapTokenizer.h"
#include "Engine/PDF/Font/IDPKCMapSource.h"
#include "Engine/PDF/Font/ResourceFiles.h"

namespace {

// A new object holds one reference; failure on the way drops it.
struct ReleaseOnExit {
    void operator()(CDPKCMap* object) const { object->Release(); }
};
using Holder = std::unique_ptr<CDPKCMap, ReleaseOnExit>;

const char* const kUnicodePrefixes[] = {
    "UniGB-UCS2-H",   "UniGB-UCS2-V",   "UniGB-UTF16-H", "UniGB-UTF16-V", "UniCNS-UCS2-H",    "UniCNS-UCS2-V",
    "UniCNS-UTF16-H", "UniCNS-UTF16-V", "UniJIS-UCS2-H", "UniJIS-UCS2-V", "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V",
    "UniJIS-UTF16-H", "UniJIS-UTF16-V", "UniKS-UCS2-H",  "UniKS-UCS2-V",  "UniKS-UTF16-H",    "UniKS-UTF16-V",
};

// How deep the current thread is in usecmap chains: a predefined CMap that
// (directly or not) uses itself must not recurse for ever.
thread_local int t_useDepth = 0;

// Tied to scope so that every way out of Create, exceptions included, lowers the depth again.
struct UseDepthGuard {
    UseDepthGuard() { ++t_useDepth; }
    ~UseDepthGuard() { --t_useDepth; }
};

bool IsToken(const char* token, const char* text) { return std::strcmp(token, text) == 0; }

} // namespace

// Key 0 is kept for null text; an empty string still hashes to the nonzero starting value.
uint64_t DPKCMapTextKey(const char* text)
{
    if (text == nullptr)
        return 0;
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        h = (h ^ *p) * 1099511628211ull;
    // A hash that comes out as 0 is moved to 1, so it can't be mistaken for null text.
    return h != 0 ? h : 1;
}

// Compares prefixes without regard to case. The length is that of the table entry, so a longer
// name passes too: UniJIS-UCS2-HW-V already matches at UniJIS-UCS2-H.
bool CDPKCMap::IsUnicodeCMapName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* prefix : kUnicodePrefixes) {
        if (strncasecmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

CDPKCMap::CDPKCMap(const char* collection, const char* name)
    : m_collection(collection != nullptr ? collection : ""), m_name(name != nullptr ? name : "")
{
}

// Returns the references left. The count is held in a local because the member is gone after the
// delete.
int CDPKCMap::Release()
{
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

// The caller owns one reference to the result and must release it. Null means that usecmap nesting
// went too deep, no source was found or memory ran out.
CDPKCMap* CDPKCMap::Create(IDPKCMapSource* cache, const char* collection, const char* name, const char* embeddedText)
{
    if (t_useDepth > kMaxUseDepth)
        return nullptr;
    UseDepthGuard depth;
    try {
        std::unique_ptr<CDPKStdFile> file;
        if (embeddedText == nullptr) {
            // A file that opens wins over the built-in identity maps, which are tried by name only
            // when there is none.
            file.reset(DPKOpenCMapFile(name));
            if (file == nullptr) {
                if (name == nullptr)
                    return nullptr;
                int mode;
                if (std::strcmp(name, "Identity") == 0 || std::strcmp(name, "Identity-H") == 0)
                    mode = 0;
                else if (std::strcmp(name, "Identity-V") == 0)
                    mode = 1;
                else
                    return nullptr;
                // Left without nodes on purpose: an empty m_nodes is what makes Decode read plain
                // two-byte codes.
                CDPKCMap* identity = new CDPKCMap(collection, name);
                identity->m_writingMode = mode;
                return identity;
            }
        }
        Holder cmap(new CDPKCMap(collection, name));
        cmap->m_textKey = DPKCMapTextKey(embeddedText);
        // The root must exist before parsing, since AddCodeSpace, AddCIDRange and CopyTree all
        // start at node 0.
        cmap->m_nodes.emplace_back();
        if (file != nullptr) {
            CDPKCMapTokenizer tokens(file.get());
            cmap->Parse(tokens, cache);
        } else {
            CDPKCMapTokenizer tokens(embeddedText, std::strlen(embeddedText));
            cmap->Parse(tokens, cache);
        }
        cmap->m_unicode = IsUnicodeCMapName(name) ? 1 : 0;
        return cmap.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Operands precede their operators in a CMap, so one token of look-back is kept. In "/WMode 1
// def", previous is "/WMode" when current is "1", and the mode becomes 1. A handled construct then
// reads a fresh previous, here "def".
void CDPKCMap::Parse(CDPKCMapTokenizer& tokens, IDPKCMapSource* cache)
{
    char previous[CDPKCMapTokenizer::kTokenSize];
    char current[CDPKCMapTokenizer::kTokenSize];
    char second[CDPKCMapTokenizer::kTokenSize];
    char third[CDPKCMapTokenizer::kTokenSize];
    int previousLength = 0;
    int length = 0;
    int secondLength = 0;
    int thirdLength = 0;
    constexpr int kSize = CDPKCMapTokenizer::kTokenSize;

    tokens.NextToken(previous, kSize, &previousLength);
    while (tokens.NextToken(current, kSize, &length) != 0) {
        if (IsToken(current, "usecmap")) {
            if (previous[0] == '/') {
                const char* used = previous + 1;
                // Either path yields a reference that is released below. The tree is copied, so
                // nothing points into the used map afterwards.
                CDPKCMap* source = cache != nullptr ? cache->Get(m_collection.c_str(), used, nullptr)
                                                    : Create(nullptr, m_collection.c_str(), used, nullptr);
                if (source != nullptr) {
                    // An identity map has no root to copy from.
                    if (!source->m_nodes.empty())
                        CopyTree(0, *source, 0, 0);
                    source->Release();
                }
            }
            tokens.NextToken(previous, kSize, &previousLength);
        } else if (IsToken(previous, "/WMode")) {
            m_writingMode = std::atoi(current);
            tokens.NextToken(previous, kSize, &previousLength);
        } else if (IsToken(current, "begincodespacerange")) {
            for (;;) {
                if (tokens.NextToken(current, kSize, &length) == 0 || IsToken(current, "endcodespacerange"))
                    break;
                // The end keyword is looked for at each operand position, so a block with an odd
                // operand still ends there and does not swallow what follows.
                if (tokens.NextToken(second, kSize, &secondLength) == 0 || IsToken(second, "endcodespacerange"))
                    break;
                uint32_t low, high;
                int lowBytes, highBytes;
                // Both ends must be written at the same length, so a pair such as <00> <FFFF> is
                // dropped and one byte count serves both.
                if (length == secondLength && DPKParseCMapCode(current, length, kMaxCodeBytes, &low, &lowBytes) &&
                    DPKParseCMapCode(second, secondLength, kMaxCodeBytes, &high, &highBytes))
                    AddCodeSpace(0, low, high, lowBytes);
            }
            tokens.NextToken(previous, kSize, &previousLength);
        } else if (IsToken(current, "begincidchar") || IsToken(current, "beginbfchar")) {
            // A code and its CID. Some writers put bfchar where cidchar
            // belongs: its destination, a hexadecimal string, is the CID.
            const char* end = IsToken(current, "begincidchar") ? "endcidchar" : "endbfchar";
            for (;;) {
                if (tokens.NextToken(current, kSize, &length) == 0 || IsToken(current, end))
                    break;
                if (tokens.NextToken(second, kSize, &secondLength) == 0 || IsToken(second, end))
                    break;
                uint32_t code, cid;
                int codeBytes, cidBytes;
                // Both tokens of the pair are already read, so skipping a bad code keeps the
                // following pairs aligned.
                if (!DPKParseCMapCode(current, length, kMaxCodeBytes, &code, &codeBytes))
                    continue;
                if (second[0] == '<') {
                    if (DPKParseCMapCode(second, secondLength, kMaxCodeBytes, &cid, &cidBytes))
                        AddCIDRange(code, code, codeBytes, cid);
                } else if (second[0] >= '0' && second[0] <= '9') {
                    AddCIDRange(code, code, codeBytes, uint32_t(std::strtoul(second, nullptr, 10)));
                }
            }
            tokens.NextToken(previous, kSize, &previousLength);
        } else if (IsToken(current, "begincidrange")) {
            for (;;) {
                if (tokens.NextToken(current, kSize, &length) == 0 || IsToken(current, "endcidrange"))
                    break;
                if (tokens.NextToken(second, kSize, &secondLength) == 0 || IsToken(second, "endcidrange"))
                    break;
                if (tokens.NextToken(third, kSize, &thirdLength) == 0 || IsToken(third, "endcidrange"))
                    break;
                uint32_t low, high;
                int lowBytes, highBytes;
                if (length == secondLength && DPKParseCMapCode(current, length, kMaxCodeBytes, &low, &lowBytes) &&
                    DPKParseCMapCode(second, secondLength, kMaxCodeBytes, &high, &highBytes))
                    AddCIDRange(low, high, lowBytes, uint32_t(std::atoi(third)));
            }
            tokens.NextToken(previous, kSize, &previousLength);
        } else {
            std::memcpy(previous, current, size_t(length) + 1);
            previousLength = length;
        }
    }
}

// Returns the new index, or -1 once kMaxNodes is reached. Growth may move the nodes, so callers
// index m_nodes again instead of holding a reference.
int64_t CDPKCMap::NewNode()
{
    if (m_nodes.size() >= kMaxNodes)
        return -1;
    m_nodes.emplace_back();
    return int64_t(m_nodes.size() - 1);
}

// Makes the inner nodes for all but the last byte of a code. For <8140> <FEFE>, the root gets
// children for 0x81 to 0xFE, and the recursion stops at one byte, whose slots hold CIDs. Existing
// children are reused, so overlapping ranges merge.
void CDPKCMap::AddCodeSpace(uint32_t node, uint32_t low, uint32_t high, int bytes)
{
    if (bytes < 2)
        return;
    const int shift = 8 * (bytes - 1);
    const uint32_t lowTop = (low >> shift) & 0xFF;
    const uint32_t highTop = (high >> shift) & 0xFF;
    if (lowTop > highTop)
        return;
    // Each byte position has its own bounds, so the lower bytes of both ends apply unchanged under
    // every lead byte.
    const uint32_t rest = (uint32_t(1) << shift) - 1;
    for (uint32_t b = lowTop; b <= highTop; ++b) {
        if (!m_nodes[node].hasChild[b]) {
            const int64_t child = NewNode();
            if (child < 0)
                return;
            m_nodes[node].hasChild[b] = true;
            m_nodes[node].words[b] = uint32_t(child);
        }
        AddCodeSpace(m_nodes[node].words[b], low & rest, high & rest, bytes - 1);
    }
}

// Only the last byte runs through the range; the lead bytes are taken from low. With <8140> <817E>
// and CID 500, the walk goes to the child for 0x81 and slots 0x40 to 0x7E receive 500 to 562.
void CDPKCMap::AddCIDRange(uint32_t low, uint32_t high, int bytes, uint32_t firstCID)
{
    uint32_t node = 0;
    for (int i = bytes - 1; i >= 1; --i) {
        const uint32_t b = (low >> (8 * i)) & 0xFF;
        if (!m_nodes[node].hasChild[b])
            return; // outside every code space
        node = m_nodes[node].words[b];
    }
    const uint32_t lowLast = low & 0xFF;
    const uint32_t highLast = high & 0xFF;
    uint32_t cid = firstCID;
    for (uint32_t b = lowLast; b <= highLast; ++b, ++cid) {
        // A slot leading to longer codes keeps its child index. The CID still advances, so later
        // codes in the range keep their offsets.
        if (!m_nodes[node].hasChild[b])
            m_nodes[node].words[b] = cid;
    }
}

// Merges the source into the target, adding nodes where needed. CIDs already present are replaced,
// so entries read after usecmap override the copied ones.
void CDPKCMap::CopyTree(uint32_t target, const CDPKCMap& source, uint32_t sourceNode, int depth)
{
    if (depth >= kMaxCodeBytes)
        return;
    const Node& from = source.m_nodes[sourceNode];
    for (uint32_t b = 0; b < 256; ++b) {
        if (from.hasChild[b]) {
            if (!m_nodes[target].hasChild[b]) {
                const int64_t child = NewNode();
                if (child < 0)
                    return;
                m_nodes[target].hasChild[b] = true;
                m_nodes[target].words[b] = uint32_t(child);
            }
            CopyTree(m_nodes[target].words[b], source, from.words[b], depth + 1);
        } else if (!m_nodes[target].hasChild[b]) {
            // A target slot with a child stays as it is, since a CID written there would be taken
            // for a node index.
            m_nodes[target].words[b] = from.words[b];
        }
    }
}

// Returns the CID and stores the bytes consumed, at least one for non-empty input, so a caller
// stepping through a string moves forward.
uint32_t CDPKCMap::Decode(const uint8_t* bytes, int length, int* used) const
{
    int dummy;
    if (used == nullptr)
        used = &dummy;
    if (bytes == nullptr || length <= 0) {
        *used = 0;
        return 0;
    }
    if (m_nodes.empty()) {
        // Identity codes are big-endian pairs: 0x12 0x34 gives 0x1234. A lone last byte is
        // consumed as CID 0.
        if (length >= 2) {
            *used = 2;
            return uint32_t(bytes[0]) * 256 + bytes[1];
        }
        *used = 1;
        return 0;
    }
    uint32_t node = 0;
    for (int i = 0; i < length;) {
        const uint8_t b = bytes[i++];
        const Node& current = m_nodes[node];
        // The first slot without a child ends the code, so the tree alone decides how many bytes a
        // code takes.
        if (!current.hasChild[b]) {
            *used = i;
            return current.words[b];
        }
        node = current.words[b];
    }
    *used = length;
    // The input ended inside a longer code; the remaining bytes are all consumed.
    return 0;
}
