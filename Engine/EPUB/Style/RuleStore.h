// The rule store of a package: every selector of every rule, filed under the
// part of its subject an element can be looked up by quickly (its key text,
// its tag, or neither), so that matching visits only the rules that can
// apply. The store also gives every style record its id and owns the
// records; ids are what the cascade combines and caches.
//
// There is no importance and no specificity: the position of a rule's sheet
// and the rule's index in its sheet order the cascade.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Style/KeyFilter.h"
#include "Engine/EPUB/Style/Ordering.h"
#include "Engine/EPUB/Vocabulary.h"

class IEPKStyleHost;
class CEPKStyle;

// One compound selector.
struct EPKSelectorStep {
    int Tag = 0;         // 0 any element; the selector tag id; 1 a tag the engine does not know
    CWideString KeyText; // from the first "." or "#" to the compound's end; empty without
    int Combinator = 0;  // ' ', '>', '+' or '~' towards the compound on the right; 0 for the subject
};

struct EPKSelector {
    EPKSelectorStep Subject;            // the rightmost compound
    std::vector<EPKSelectorStep> Steps; // the others, right to left
};

// One selector of one rule.
struct EPKRuleEntry {
    int SheetId = 0;
    int RuleIndex = 0;
    std::vector<EPKSelectorStep> Steps;
    // The tags and keys its descendant and child steps ask of ancestors.
    EPKKeyFilter Ancestors;
    // Some step is a '+' or '~' step: whether it matches depends on the
    // elements beside the chain, not only on the chain itself.
    bool SiblingSteps = false;
    CEPKStyle* Style = nullptr; // owned by the store's StyleStore
};

// Entries of one bucket, in the order they were made, with an index from
// (sheet, steps) to the entry that later rules of the same shape fold into,
// so filing a rule never walks the whole bucket.
class CEPKRuleEntries {
public:
    // The positions in Entries() of one sheet's entries, in the order they
    // were made. A bucket holds the rules of every sheet of the book, and a
    // chapter uses a few of them: matching visits only the runs of the
    // chapter's sheets.
    struct SheetRun {
        int SheetId = 0;
        std::vector<uint32_t> Positions;
    };

    const std::vector<EPKRuleEntry>& Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }
    // The run of a sheet, or null when the bucket holds none of its rules.
    const SheetRun* FindRun(int sheetId) const;
    // Every run, by ascending sheet id.
    const std::vector<SheetRun>& Runs() const { return m_runs; }

private:
    friend class CEPKRuleStore;
    // Files the entry with the run of its sheet; true when the run was made
    // for it. Throws std::bad_alloc, leaving the entries as they were.
    bool Append(EPKRuleEntry entry);
    // Gives the sheet these positions as its run, in place of any it had.
    // Throws std::bad_alloc, leaving the runs as they were.
    void PlaceRun(int sheetId, std::vector<uint32_t>& positions);
    void DropRun(int sheetId);

    // The newest entry of the sheet and steps, or -1 when there is none.
    // Throws std::bad_alloc.
    int64_t FindShape(int sheetId, const std::vector<EPKSelectorStep>& steps, uint64_t shape) const;
    // Notes that the entry at position is now the newest of its shape.
    // Throws std::bad_alloc.
    void NoteShape(uint32_t position, uint64_t shape);

    std::vector<EPKRuleEntry> m_entries;
    std::vector<SheetRun> m_runs; // by ascending sheet id
    // Shape hash of (sheet, steps) to the position of the newest entry of
    // each shape of that hash. Most buckets hold a rule or two: the index is
    // made only once a bucket holds kShapeIndexFrom entries, and smaller
    // buckets are searched from their newest entry back.
    static constexpr size_t kShapeIndexFrom = 8;
    bool m_shapesIndexed = false;
    std::unordered_multimap<uint64_t, uint32_t> m_byShape;
};

struct EPKKeyBucket {
    CEPKRuleEntries Entries;              // subjects without a tag
    std::map<int, CEPKRuleEntries> ByTag; // subjects with a tag
};

// Splits a selector at its combinators: (combinator, compound) pairs from
// left to right, the last with combinator 0.
void SplitCompoundSelectors(EPKRange range, std::vector<std::pair<int, EPKRange>>& out);
// Parses a selector list (items separated by commas); empties the list
// first. False when memory runs out.
bool ParseSelectorList(EPKRange range, std::vector<EPKSelector>& out);

// The store's records by id, in increasing order. Ids are handed out in
// increasing order, so a record is nearly always filed at the end: a sorted
// array files it without a node of its own, finds it by halving, and is let
// go in one piece.
class CEPKStyleIndex {
public:
    using value_type = std::pair<int, CEPKStyle*>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }

    iterator find(int id)
    {
        const iterator it = LowerBound(id);
        return it != m_items.end() && it->first == id ? it : m_items.end();
    }
    const_iterator find(int id) const { return const_cast<CEPKStyleIndex*>(this)->find(id); }
    // The record of the id; null when missing (then filed). Throws
    // std::bad_alloc.
    CEPKStyle*& operator[](int id)
    {
        if (m_items.empty() || m_items.back().first < id) {
            m_items.emplace_back(id, nullptr);
            return m_items.back().second;
        }
        iterator it = LowerBound(id);
        if (it == m_items.end() || it->first != id)
            it = m_items.emplace(it, id, nullptr);
        return it->second;
    }
    // Throws std::out_of_range when the id is missing.
    CEPKStyle* const& at(int id) const
    {
        const const_iterator it = find(id);
        if (it == m_items.end())
            throw std::out_of_range("no style of that id");
        return it->second;
    }
    size_t erase(int id)
    {
        const iterator it = find(id);
        if (it == m_items.end())
            return 0;
        m_items.erase(it);
        return 1;
    }

private:
    iterator LowerBound(int id)
    {
        return std::lower_bound(m_items.begin(), m_items.end(), id,
                                [](const value_type& item, int key) { return item.first < key; });
    }

    std::vector<value_type> m_items;
};

class CEPKRuleStore {
public:
    CEPKRuleStore() = default;
    // Destroys every record of StyleStore and ComputedList.
    ~CEPKRuleStore();
    CEPKRuleStore(const CEPKRuleStore&) = delete;
    CEPKRuleStore& operator=(const CEPKRuleStore&) = delete;

    // The next id for a sheet, style or face; the first is 1, and 0 is never
    // given out (it stands for the empty style and the default sheet).
    int NextSequenceId() { return SequenceCounter++; }

    // Files each selector of a rule. True when at least one selector made a
    // new entry that took the record (the caller must then not destroy it).
    bool AddRule(CEPKStyle* style, const std::vector<EPKSelector>& selectors, int sheetId, int ruleIndex);
    // The same, taking the selectors' steps instead of copying them.
    bool AddRule(CEPKStyle* style, std::vector<EPKSelector>&& selectors, int sheetId, int ruleIndex);
    // Puts a rule's record into an entry's slot: an empty slot takes the
    // record itself (the first adoption) or a copy, with a new id, and the
    // store keeps it; a full slot has the record merged into it, the rule's
    // set fields winning. The slot record's families are then resolved to
    // faces of the owning package.
    void AddToStyle(CEPKStyle*& slot, const CEPKStyle* style, int& adoptions);
    // The package whose font registry resolves the faces of rule records.
    void SetOwner(IEPKStyleHost* host) { m_owner = host; }
    // Destroys every record and entry; ids go on from where they were.
    void Clear();
    // Whether chapter readers may reuse an element's match for a later
    // element of the same path (on unless turned off, which only tests and
    // fuzzers do, to compare).
    void SetElementSharing(bool on) { m_elementSharing = on; }
    bool ElementSharing() const { return m_elementSharing; }
    // What every selector filed since the store was made or last cleared was
    // filed under, in order: the hash of its subject's key text (never 0), or
    // 0 for a subject without a key, which any element may meet. A reader
    // that keeps matches across filings forgets only those of elements that
    // carry a key filed under since (or all, after a 0).
    const std::vector<uint64_t>& FiledSubjects() const { return m_filedSubjects; }
    // Changes when the store is cleared, which forgets the list above.
    uint64_t Clears() const { return m_clears; }
    // The hash FiledSubjects gives a key.
    static uint64_t SubjectHash(std::wstring_view key)
    {
        const uint64_t hash = EPKKeyTextHash(key);
        return hash != 0 ? hash : 1;
    }

    // A book may carry one sheet byte for byte at several paths. A later
    // copy can be given the entries the first copy filed, rather than a
    // second set of entries and records equal to them, where the rules read
    // the same at both paths. On unless turned off, which only tests and
    // fuzzers do, to compare.
    void SetSheetSharing(bool on) { m_sheetSharing = on; }
    bool SheetSharing() const { return m_sheetSharing; }
    // Notes the buckets the sheet's rules are filed into from now on, so
    // that a copy can be given them. False when memory ran out.
    bool TrackSheet(int sheetId);
    // Whether the sheet was tracked from its first rule on and every rule of
    // it was filed whole.
    bool TrackedWhole(int sheetId) const;
    // Starts filing the sheet of id copy as a copy of the tracked sheet of
    // id from. Of the copy's rules, only selectors of the shapes the own
    // lists name (those of rules that read differently at the copy's path)
    // are filed, under the copy's id; every other entry is the first copy's.
    // False, with nothing changed, when the copy cannot share: its rules
    // are then filed as any sheet's.
    bool BeginSharedSheet(int from, int copy, const std::vector<const std::vector<EPKSelector>*>& own);
    // While a copy is being filed: whether filing the selectors under it
    // files any of them.
    bool FilesAny(const std::vector<EPKSelector>& selectors) const;
    // Leaves the copy a run in every bucket of the first copy: the first
    // copy's entries in their order, those of the copy's own shapes replaced
    // by the copy's own entry of the shape. Allocates nothing.
    void EndSharedSheet();

    // Entries the selectors were filed in, for matching.
    const EPKKeyBucket* FindKeyBucket(const CWideString& key) const;
    const EPKKeyBucket* FindKeyBucket(std::wstring_view key) const;
    const CEPKRuleEntries* FindTagBucket(int tag) const;
    const CEPKRuleEntries& Universal() const { return UniversalEntries; }
    size_t StyleCount() const { return StyleStore.size(); }

    // A chapter's runs ask for the computed style of the stack of matched
    // style ids they stand in, again and again, and a book holds few
    // distinct stacks: each stack is a node of a tree, reached from the
    // stack below it by the id on top, and keeps the computed styles found
    // for it. A reader that follows its stack node by node asks the cascade
    // once per stack and kind, and compares no id lists. Node 0 is the empty
    // stack. Throws std::bad_alloc. Siblings mostly push what the sibling
    // before them pushed: that step is taken in line.
    uint32_t StackNode(uint32_t below, int id)
    {
        if (below < m_stacks.size()) {
            const StackStyles& from = m_stacks[below];
            if (from.lastNode != 0 && from.lastId == id)
                return from.lastNode;
        }
        return FindStackNode(below, id);
    }
    // The computed style kept at a stack node for a kind of use (0 text,
    // 1 picture, 2 marker) and start-empty flag; null when none is kept.
    // Asked for every run and marker: kept in the header.
    const CEPKStyle* StackStyle(uint32_t node, bool startEmpty, int kind) const
    {
        if (node >= m_stacks.size() || kind < 0 || kind > 2)
            return nullptr;
        return m_stacks[node].style[startEmpty ? 1 : 0][kind];
    }
    void KeepStackStyle(uint32_t node, bool startEmpty, int kind, const CEPKStyle* style);

    int SequenceCounter = 1;
    // Filled through AddRule, which keeps the index of its keys.
    std::map<CWideString, EPKKeyBucket> KeyBuckets;
    std::map<int, CEPKRuleEntries> TagBuckets;
    CEPKRuleEntries UniversalEntries;
    CEPKStyleIndex StyleStore; // owns the records
    // Keyed by a view of each style's own Key, which is set before the style
    // is filed and not changed while the store holds it.
    std::unordered_map<EPKIdList, CEPKStyle*, EPKIdListHash, EPKIdListEqual> MatchedCache;
    std::unordered_map<EPKIdList, CEPKStyle*, EPKIdListHash, EPKIdListEqual> ComputedCache;
    std::vector<CEPKStyle*> ComputedList; // owns the records

private:
    void ResolveFaces(CEPKStyle* record);
    EPKKeyBucket& KeyBucket(const CWideString& key);
    CEPKRuleEntries& TagBucket(int tag);

    IEPKStyleHost* m_owner = nullptr;
    bool m_elementSharing = true;
    bool m_sheetSharing = true;
    // Records AddToStyle failed to file, for want of memory.
    uint64_t m_lostRecords = 0;
    struct TrackedSheet {
        std::vector<CEPKRuleEntries*> buckets; // each holding a run of the sheet; map nodes never move
        bool whole = true;
    };
    std::unordered_map<int, TrackedSheet> m_tracked;
    // The copy of a sheet being filed from the entries of its first copy.
    struct SharedSheet {
        struct Shape {
            const CEPKRuleEntries* bucket;
            const std::vector<EPKSelectorStep>* steps; // the caller's, alive until the sharing ends
        };
        // A bucket where the copy's run was made from the first copy's run,
        // whose first shared positions are the first copy's.
        struct Run {
            CEPKRuleEntries* bucket;
            size_t shared;
        };
        int copy = 0;
        std::vector<Shape> own;
        std::vector<Run> runs;
        // Whether the copy files selectors of these steps in the bucket itself.
        bool Owns(const CEPKRuleEntries* bucket, const std::vector<EPKSelectorStep>& steps) const;
    };
    std::unique_ptr<SharedSheet> m_share; // the copy being filed, if any
    // The bucket a selector with this subject is filed in; null when there
    // is none yet.
    const CEPKRuleEntries* FindBucket(const EPKSelectorStep& subject) const;
    void NoteRun(int sheetId, CEPKRuleEntries& bucket);
    std::vector<uint64_t> m_filedSubjects;
    uint64_t m_clears = 0;
    struct StackStyles {
        const CEPKStyle* style[2][3] = {};
        int lastId = 0;        // the id of the last step taken from here
        uint32_t lastNode = 0; // where it led; 0 before any
        int priorId = 0;       // the step taken before that one, where it differs
        uint32_t priorNode = 0;
    };
    // The nodes by number, in blocks. A book makes thousands: one array of
    // them would be a block so large that letting it go makes the allocator
    // sweep every small free block there is.
    class CStackList {
    public:
        size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        StackStyles& operator[](size_t node) { return m_blocks[node / kBlock][node % kBlock]; }
        const StackStyles& operator[](size_t node) const { return m_blocks[node / kBlock][node % kBlock]; }
        // Throws std::bad_alloc.
        void emplace_back()
        {
            if (m_count / kBlock == m_blocks.size())
                m_blocks.push_back(std::make_unique<StackStyles[]>(kBlock));
            m_blocks[m_count / kBlock][m_count % kBlock] = StackStyles();
            ++m_count;
        }
        void pop_back() { --m_count; }
        void clear()
        {
            m_blocks.clear();
            m_count = 0;
        }

    private:
        static constexpr size_t kBlock = 128;
        std::vector<std::unique_ptr<StackStyles[]>> m_blocks;
        size_t m_count = 0;
    };
    CStackList m_stacks; // the empty stack made on first use
    // StackNode past the last step.
    uint32_t FindStackNode(uint32_t below, int id);
    // (node below << 32 | id on top) to node.
    std::unordered_map<uint64_t, uint32_t> m_stackNodes;
    // Every element asks for the bucket of each of its keys: a hashed index
    // over the keys of KeyBuckets (views into its nodes, which never move)
    // spares the ordered map's string comparisons.
    struct KeyTextHash {
        size_t operator()(std::wstring_view key) const { return static_cast<size_t>(EPKKeyTextHash(key)); }
    };
    std::unordered_map<std::wstring_view, EPKKeyBucket*, KeyTextHash> m_keyIndex;
    // Every element also asks for the bucket of its tag: the vocabulary's
    // tag ids are small, so the buckets of those are found by index (map
    // nodes never move).
    static constexpr size_t kIndexedTags = 256;
    std::vector<CEPKRuleEntries*> m_tagIndex;
    // The selectors' steps are taken when the list is not const.
    template <class Selectors>
    bool FileRule(CEPKStyle* style, Selectors& selectors, int sheetId, int ruleIndex);
    // With takeSteps (the selector's own steps) the entry takes them.
    void AddRuleToBucket(CEPKRuleEntries& bucket, CEPKStyle* style, const EPKSelector& selector,
                         std::vector<EPKSelectorStep>* takeSteps, int sheetId, int ruleIndex, int& adoptions);
};
