// Matching and the cascade. While a chapter is read, each element start asks
// for the element's matched style (every rule of the chapter's sheets whose
// selector matches, combined in priority order) and each run of text for its
// computed style (the matched styles of the open elements folded from the
// innermost outward, completed with the default style). Both are records of
// the package's rule store, cached there by the ids they were made from, so
// elements and runs of the same ancestry share one record; the caches are
// never evicted while the package lives.
//
// There is no specificity: matches rank by the kind of lookup that found
// them (key runs, then the tag run, then the universal run), then by
// combinators and how near the outermost ancestor match lies, by the number
// of steps, by the position of the rule's sheet in the chapter's sheet list,
// and by the rule's index in its sheet.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/EPUB/Style/ContentRecords.h"

class IEPKStyleHost;
class CEPKStyle;
class CEPKRuleEntries;
class CEPKRuleStore;
struct EPKRuleEntry;
struct EPKKeyFilter;

// What a computed style was asked for; or-ed into its Usage.
namespace EPKStyleUsage {
constexpr uint16_t kText = 1;
constexpr uint16_t kPicture = 2;
constexpr uint16_t kMarker = 4;
} // namespace EPKStyleUsage

// A match's rank, compared field by field (the larger ranks higher). Kept
// as four numbers so no field spills into the next however large it grows.
struct EPKMatchKey {
    uint32_t reach = 0; // selectors with steps: nearness of the outermost ancestor match
    uint32_t steps = 0;
    uint32_t sheet = 0; // 1-based position in the chapter's sheet list; 0 the default sheet
    uint32_t rule = 0;
    auto operator<=>(const EPKMatchKey&) const = default;
};

struct EPKMatch {
    EPKMatchKey key;
    const CEPKStyle* style = nullptr;
};

// What matching an element met of the rules with '+' or '~' steps, whose
// answer depends on the elements beside the chain: those walked (an
// ancestor the key filter ruled out passes a rule over, whatever the
// siblings) and whether any matched. Also the sheets with rules in the
// buckets looked at, listed or not (repeats allowed): the match holds under
// another sheet list that places those sheets alike. complete is false when
// the lists could not hold them all.
struct EPKSiblingWalk {
    std::vector<const EPKRuleEntry*> walked;
    std::vector<int> sheets;
    bool matched = false;
    bool complete = true;
    void Clear()
    {
        walked.clear();
        sheets.clear();
        matched = false;
        complete = true;
    }
};

// The matched style of the last element of the stack (outermost first);
// EPKEmptyStyle when no rule matches or the stack is empty. Null only when
// memory runs out. With ancestors (the filter of every element above the
// last), rules asking for an ancestor the filter rules out are passed over
// without walking the stack. With siblings, the rules with sibling steps met
// are added to it.
const CEPKStyle* MatchElement(IEPKStyleHost* host, const std::vector<EPKElement*>& elements,
                              const std::vector<int>& sheets, const EPKKeyFilter* ancestors = nullptr,
                              EPKSiblingWalk* siblings = nullptr);
// Adds the entries of one vector that match the last element to the list,
// each after the hint and before the first match of its run it does not
// outrank.
void CollectBucketMatches(const CEPKRuleEntries& entries, std::vector<EPKMatch>& matches, size_t hint,
                          const std::vector<EPKElement*>& elements, const std::vector<int>& sheets,
                          const EPKKeyFilter* ancestors = nullptr, EPKSiblingWalk* siblings = nullptr);

// The element paths a chapter reader meets. Without '+' and '~' steps an
// element's match depends only on the store, the chapter's sheet list and
// the tags and keys (with their orders) of the element and of its ancestors:
// its path. A chapter holds tens of thousands of elements and few distinct
// paths, and the chapters of a book mostly repeat each other's: each path is
// made a node once, reached from its parent's node, and keeps the match
// found for it; later elements of the path, in this chapter or a later one,
// take it without looking at a rule. Paths compare exactly, never by hash
// alone. Rules with sibling steps that an element of the path walks are
// walked by every element of it (the walk up to them depends on the path
// alone): the node keeps them with a match none of them took part in, which
// holds for every element of the path none of them matches.
//
// A kept match outlives a rule filed under a key its element lacks (the
// rules of a style attribute are filed under a class of their own), and a
// change of sheet list that leaves the sheets with rules in the buckets it
// was found in where they were among each other (chapters list their own
// sheet, without rules for most elements, before the book's).
class CEPKElementPaths {
public:
    // No node: the element is matched every time.
    static constexpr uint32_t kNoNode = UINT32_MAX;
    // The path above the outermost element.
    static constexpr uint32_t kRoot = 0;
    // Elements with a style attribute carry a class of their own, so their
    // paths and those of their descendants never come again: past this many
    // nodes new paths are matched without one, and a new sheet list past
    // three quarters of it starts the nodes over.
    static constexpr size_t kMostNodes = 4096;
    // Key text the nodes hold at most (characters): the paths outlive the
    // chapters, and a book whose chapters bring long class lists would
    // otherwise keep them all. Past it, as past the most nodes.
    static constexpr size_t kMostText = size_t(1) << 20;
    // Paths of one hash tried at most before an element goes without a node.
    static constexpr size_t kLongestChain = 8;

    // The node of the element below the parent's node; kNoNode when the
    // parent has none, the paths have their most nodes, or memory runs out.
    uint32_t Intern(uint32_t parent, const EPKElement& element);
    // The match kept at the node, or null; null too when the sheet list
    // differs from the one it was kept under in the placing of the sheets
    // it depends on.
    const CEPKStyle* Kept(uint32_t node)
    {
        if (!m_current || node >= m_nodes.size() || m_nodes[node].keptEpoch != m_epoch)
            return nullptr;
        Node& kept = m_nodes[node];
        if (kept.listStamp != m_listStamp) {
            if (!SameSheetPlaces(kept))
                return nullptr;
            kept.listStamp = m_listStamp;
        }
        return kept.kept;
    }
    // Keeps the match found without any of the sibling rules walked, with
    // the sheets of the buckets looked at (sheets: listed or not, repeats
    // allowed).
    void Keep(uint32_t node, const CEPKStyle* style, const std::vector<const EPKRuleEntry*>& siblingRules,
              const std::vector<int>& sheets = {});
    // The sibling rules kept with the node's match (the rules belong to the
    // store and stay while the buckets they are in take no new rule).
    const EPKRuleEntry* const* SiblingRules(uint32_t node, size_t* count) const
    {
        *count = m_nodes[node].siblingCount;
        return m_siblingRules.data() + m_nodes[node].firstSibling;
    }
    // Brings the kept matches up to the store and the sheet list: forgets
    // those a rule filed since may change, all of them when the store is
    // another or was cleared. True when the nodes were started over, which
    // makes every node number given before meaningless.
    // Asked by every element and defined beside its one caller, which takes
    // the quick answer in line.
    inline bool Validate(const CEPKRuleStore& store, const std::vector<int>& sheets);
    // Forgets every node (keeping the room they took).
    void Clear();
    size_t NodeCount() const { return m_nodes.size(); }

private:
    struct Node {
        uint32_t parent = 0;
        int tagId = 0;
        // The element's keys as it holds them: the key records (offsets
        // into its key text) and the key text, copied whole.
        uint32_t firstKey = 0; // in m_keys
        uint32_t keyCount = 0;
        uint32_t textStart = 0; // in m_text
        uint32_t textLength = 0;
        // The child reached last, tried first: siblings mostly repeat the
        // path before them.
        uint32_t lastChild = kNoNode;
        uint32_t nextSameHash = kNoNode;
        uint64_t keptEpoch = 0; // the epoch the match was kept in; 0 none
        const CEPKStyle* kept = nullptr;
        uint32_t firstSibling = 0; // in m_siblingRules
        uint32_t siblingCount = 0;
        // The sheets the match depends on, in m_sheetsMet: first those the
        // list held, in its order, then those it did not.
        uint32_t firstSheet = 0;
        uint32_t listedSheets = 0;
        uint32_t sheetCount = 0;
        uint64_t listStamp = 0; // the sheet list the sheets were last found placed alike in
    };
    // Asked a few times for every element: taken in line by Intern and Find.
    inline bool SamePath(const Node& node, uint32_t parent, const EPKElement& element) const;
    // Intern past the last child and the recent slot: the node through the
    // index, made when there is none. Throws std::bad_alloc.
    uint32_t Find(uint32_t parent, const EPKElement& element);
    // The slot of the recent paths an element's path would stand in.
    static size_t RecentSlot(uint32_t parent, const EPKElement& element);
    bool SameSheetPlaces(const Node& node) const;
    void Renew();
    // Validate past its quick answer.
    bool CatchUp(const CEPKRuleStore& store, const std::vector<int>& sheets);
    // Forgets every node and kept match; the store and list stay known.
    void ClearNodes();
    // Forgets the matches kept for elements that may carry a key of this
    // hash.
    void ForgetKey(uint64_t hash);

    // Slots of the recent paths, by a mix of the parent, the tag and a few
    // cheap traits of the keys (no pass over their text): a parent's
    // children beside the last one are mostly found here, compared exactly
    // but without hashing their keys or probing the index.
    static constexpr size_t kRecentBits = 10;
    std::vector<uint32_t> m_recent; // kNoNode where empty; sized with the first node

    std::vector<Node> m_nodes; // the root first, once any node is made
    std::vector<EPKSelectorKey> m_keys; // offsets into m_text, as the element holds them
    std::wstring m_text;
    // Hash of (parent, tag, keys) to the newest node of that hash; older
    // ones follow through nextSameHash.
    std::unordered_map<uint64_t, uint32_t> m_byHash;
    // The subject hash of each key of a node to the node.
    std::unordered_multimap<uint64_t, uint32_t> m_byKey;
    // Counted in 64 bits, so that no count comes round to a node's old one.
    uint64_t m_epoch = 1;
    // The store the matches were found in, when it was last cleared, and
    // how many of its filings are accounted for.
    const CEPKRuleStore* m_store = nullptr;
    uint64_t m_clears = 0;
    size_t m_filings = 0;
    std::vector<int> m_sheets;
    uint64_t m_listStamp = 1; // changes with m_sheets
    // The sibling rules and the sheets of the matches kept in this epoch,
    // node by node.
    std::vector<const EPKRuleEntry*> m_siblingRules;
    std::vector<int> m_sheetsMet;
    bool m_current = false; // the store and sheets are those above
};

// MatchElement for a chapter reader that keeps paths: nodes holds the path
// node of the first elements of the stack (a prefix; the caller cuts it as
// elements end) and is completed to the whole stack. A match no sibling rule
// took part in is kept at the last element's node and taken from there by
// the elements of the same path that follow, once the node's sibling rules
// are found not to match them.
const CEPKStyle* MatchSharedElement(IEPKStyleHost* host, const std::vector<EPKElement*>& elements,
                                    const std::vector<int>& sheets, const EPKKeyFilter* ancestors,
                                    CEPKElementPaths& paths, std::vector<uint32_t>& nodes);
// The computed style of a run inside the open elements whose matched style
// ids are given, outermost first. With startEmpty only the inherited groups
// come through; without, the innermost record is taken whole. Null only when
// memory runs out.
const CEPKStyle* GetComputedStyle(IEPKStyleHost* host, const std::vector<int>& ids, uint16_t usage, bool startEmpty);
