/*
 * Finds the style rules that apply to an element and turns them into style records. MatchElement
 * walks the store's buckets through CollectBucketMatches, then returns the one style matched or a
 * combined style cached by the ids behind it. MatchSharedElement spares that work for elements
 * with the same path of tags and keys: CEPKElementPaths numbers the paths and keeps a match per
 * path. Validate brings those matches in step with the rule store and the sheet list, so it has to
 * run before node numbers or kept matches are used. GetComputedStyle folds a list of style ids
 * into one computed style, cached in the same store.
 */
#include "Engine/EPUB/Style/Cascade.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <string_view>
#include <utility>

#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/EPUB/Style/FontFaces.h"
#include "Engine/EPUB/Style/IEPKStyleHost.h"
#include "Engine/EPUB/Style/KeyFilter.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Style/Style.h"

namespace {

// StepsMatch treats a combinator with none of these three values as a descendant step.
constexpr int kChild = L'>';
constexpr int kAdjacent = L'+';
constexpr int kSibling = L'~';

// Tag 0 in the step accepts any tag, and an empty KeyText asks for no key, so a step with neither
// matches any element that is not null. Otherwise one of the element's keys has to equal the
// step's text in full.
bool StepMatches(const EPKSelectorStep& step, const EPKElement* element)
{
    if (element == nullptr)
        return false;
    if (step.Tag != 0 && step.Tag != element->tagId)
        return false;
    if (step.KeyText.IsEmpty())
        return true;
    const std::wstring_view wanted(step.KeyText.GetString(), static_cast<size_t>(step.KeyText.GetLength()));
    for (const EPKSelectorKey& key : element->selectorKeys) {
        if (element->KeyOf(key) == wanted)
            return true;
    }
    return false;
}

// Matches the steps from the subject outward; *levels receives how many
// levels above the subject the outermost ancestor match lies.
bool StepsMatch(const std::vector<EPKSelectorStep>& steps, const std::vector<EPKElement*>& elements, size_t* levels)
{
    // The list must not be empty, or the subtraction wraps around. Callers check this first:
    // CollectBucketMatches wants at least two elements, MatchSharedElement at least one.
    const size_t subject = elements.size() - 1;
    size_t level = subject;
    // Children of the level's parent that lie after the last sibling match
    // are behind us; none matched yet means the list's end.
    size_t siblingEnd = SIZE_MAX;
    for (const EPKSelectorStep& step : steps) {
        if (step.Combinator == kAdjacent || step.Combinator == kSibling) {
            // Level 0 is the outermost element: it has no parent whose children could be searched
            // for a sibling.
            if (level == 0)
                return false;
            const auto& siblings = elements[level - 1]->children;
            size_t end = std::min(siblingEnd, siblings.size());
            bool found = false;
            while (end > 0) {
                --end;
                if (StepMatches(step, siblings[end].get())) {
                    found = true;
                    break;
                }
                // An adjacent step tests just the nearest sibling before the current place, while
                // a sibling step goes on towards the first child.
                if (step.Combinator == kAdjacent)
                    break;
            }
            if (!found)
                return false;
            // The next sibling step searches strictly before this match. With a match at index 4,
            // it begins at index 3.
            siblingEnd = end;
            continue;
        }
        if (level == 0)
            return false;
        if (step.Combinator == kChild) {
            if (!StepMatches(step, elements[level - 1]))
                return false;
            --level;
        } else {
            // The search starts one level above the current element and moves outward, so the
            // nearest ancestor that fits the step is taken.
            size_t candidate = level;
            bool found = false;
            while (candidate > 0) {
                --candidate;
                if (StepMatches(step, elements[candidate])) {
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
            level = candidate;
        }
        // The walk has moved to another level, where an index into the former parent's children
        // means nothing.
        siblingEnd = SIZE_MAX;
    }
    *levels = subject - level;
    return true;
}

// Whether the id is among the first count ids of the list.
bool ListedBefore(const std::vector<int>& sheets, size_t count, int id)
{
    return std::find(sheets.begin(), sheets.begin() + static_cast<std::ptrdiff_t>(count), id) !=
           sheets.begin() + static_cast<std::ptrdiff_t>(count);
}

} // namespace

// Inserts the matching rules of one bucket into matches, greater keys first, at or after index
// hint. What lies before hint keeps its rank whatever its key, which is how MatchElement puts one
// group of buckets ahead of the next.
void CollectBucketMatches(const CEPKRuleEntries& entries, std::vector<EPKMatch>& matches, size_t hint,
                          const std::vector<EPKElement*>& elements, const std::vector<int>& sheets,
                          const EPKKeyFilter* ancestors, EPKSiblingWalk* siblings)
{
    const auto& list = entries.Entries();
    auto collectRun = [&](const CEPKRuleEntries::SheetRun& run, size_t place) {
        for (size_t i = run.Positions.size(); i-- > 0;) {
            const EPKRuleEntry& entry = list[run.Positions[i]];
            if (entry.Style == nullptr)
                continue;
            EPKMatchKey key;
            if (!entry.Steps.empty()) {
                size_t levels = 0;
                // A rule with steps needs an element above the subject, even for siblings, which
                // are reached through the parent. The ancestor filter can rule an entry out before
                // the costlier walk in StepsMatch; passing it proves nothing yet.
                if (elements.size() < 2 || (ancestors != nullptr && !ancestors->MayHold(entry.Ancestors)))
                    continue;
                // Passed over above for want of an ancestor, the rule fails
                // whatever the siblings; walked, it may not.
                if (entry.SiblingSteps && siblings != nullptr) {
                    try {
                        siblings->walked.push_back(&entry);
                    } catch (const std::bad_alloc&) {
                        // The style found is still right, but the record of sibling rules now has
                        // a gap, so MatchSharedElement must not keep the match for other elements.
                        siblings->complete = false;
                    }
                }
                if (!StepsMatch(entry.Steps, elements, &levels))
                    continue;
                if (entry.SiblingSteps && siblings != nullptr)
                    siblings->matched = true;
                // The nearer the outermost matched ancestor, the greater the reach. With three
                // elements, a match on the parent gives 3 + 1 - 1 = 3 and one on the grandparent 3
                // + 1 - 2 = 2. Steps that match siblings of the subject alone leave levels at 0
                // and give 4.
                key.reach = static_cast<uint32_t>(elements.size() + 1 - levels);
                key.steps = static_cast<uint32_t>(entry.Steps.size());
            }
            key.sheet = static_cast<uint32_t>(place);
            key.rule = static_cast<uint32_t>(entry.RuleIndex);
            size_t at = hint;
            // The scan stops at the first key that is not greater, so of two equal keys the one
            // inserted later stands first.
            while (at < matches.size() && key < matches[at].key)
                ++at;
            matches.insert(matches.begin() + static_cast<std::ptrdiff_t>(at), EPKMatch{key, entry.Style});
        }
    };
    // The default sheet (id 0) ranks below every sheet of the list; a sheet
    // listed twice counts at its first place. Matches of different sheets
    // never tie, so taking the runs sheet by sheet, each from its newest
    // entry back, orders the list as one walk over the whole bucket would.
    // A bucket holds the rules of a few sheets only: each of its runs finds
    // its place in the list, rather than each place searching the runs.
    const auto& runs = entries.Runs();
    constexpr size_t kFewRuns = 16;
    if (runs.size() <= kFewRuns) {
        struct Placed {
            size_t place;
            const CEPKRuleEntries::SheetRun* run;
        };
        Placed placed[kFewRuns];
        size_t count = 0;
        for (const CEPKRuleEntries::SheetRun& run : runs) {
            size_t place = 0;
            if (run.SheetId != 0) {
                const auto found = std::find(sheets.begin(), sheets.end(), run.SheetId);
                if (found == sheets.end())
                    continue;
                // Place 0 belongs to the default sheet, so listed sheets count from 1. With the
                // list {7, 3, 7}, sheet 7 gets place 1 and sheet 3 gets place 2; a run whose sheet
                // is not listed was skipped above.
                place = static_cast<size_t>(found - sheets.begin()) + 1;
            }
            // An insertion sort by place into the fixed array. The count cannot pass kFewRuns,
            // since the branch is entered with at most that many runs.
            size_t at = count++;
            for (; at > 0 && placed[at - 1].place > place; --at)
                placed[at] = placed[at - 1];
            placed[at] = Placed{place, &run};
        }
        for (size_t i = 0; i < count; ++i)
            collectRun(*placed[i].run, placed[i].place);
        return;
    }
    for (size_t place = 0; place <= sheets.size(); ++place) {
        const int sheetId = place == 0 ? 0 : sheets[place - 1];
        // Place 0 has already taken the default sheet, so a 0 inside the list is passed over, as
        // is a repeated id. This gives the same places as the search for few runs above.
        if (place > 0 && (sheetId == 0 || ListedBefore(sheets, place - 1, sheetId)))
            continue;
        const CEPKRuleEntries::SheetRun* run = entries.FindRun(sheetId);
        if (run != nullptr)
            collectRun(*run, place);
    }
}

// Returns the shared empty style when nothing matches; null means that no style could be made, for
// instance because memory ran out. When siblings is given, it also receives the sibling rules
// walked and the sheets met, from which MatchSharedElement decides whether the result may be kept.
const CEPKStyle* MatchElement(IEPKStyleHost* host, const std::vector<EPKElement*>& elements,
                              const std::vector<int>& sheets, const EPKKeyFilter* ancestors,
                              EPKSiblingWalk* siblings)
{
    if (elements.empty() || host == nullptr)
        return EPKEmptyStyle();
    const EPKElement* element = elements.back();
    CEPKRuleStore& store = host->RuleStore();
    try {
        // Scratch lists reused from element to element.
        thread_local std::vector<EPKMatch> matches;
        thread_local std::vector<int> ids;
        matches.clear();
        auto run = [&](const CEPKRuleEntries* entries, size_t hint) {
            if (entries == nullptr || entries->IsEmpty())
                return;
            // Sheets are noted even when the current list lacks them: were one of them listed
            // later, its rules could change the match, and SameSheetPlaces has to notice that.
            if (siblings != nullptr) {
                try {
                    for (const CEPKRuleEntries::SheetRun& sheetRun : entries->Runs())
                        siblings->sheets.push_back(sheetRun.SheetId);
                } catch (const std::bad_alloc&) {
                    siblings->complete = false;
                }
            }
            CollectBucketMatches(*entries, matches, hint, elements, sheets, ancestors, siblings);
        };
        const auto& keys = element->selectorKeys;
        // Each key's bucket is looked up once for both of its runs.
        thread_local std::vector<const EPKKeyBucket*> buckets;
        buckets.clear();
        for (const EPKSelectorKey& key : keys)
            buckets.push_back(store.FindKeyBucket(element->KeyOf(key)));
        // Keys of equal order form one group and share a hint, so their matches are ranked
        // together by key. Orders 1, 1, 2 give the groups [0, 2) and [2, 3). This relies on keys
        // of the same order standing next to each other.
        for (size_t first = 0; first < keys.size();) {
            size_t last = first;
            while (last < keys.size() && keys[last].order == keys[first].order)
                ++last;
            // Within a group, rules that also name the tag are collected first and so rank ahead
            // of those with the key alone. The tag's own bucket and then the universal rules
            // follow after all groups.
            if (element->tagId != 0) {
                const size_t hint = matches.size();
                for (size_t k = first; k < last; ++k) {
                    if (buckets[k] == nullptr)
                        continue;
                    const auto tagged = buckets[k]->ByTag.find(element->tagId);
                    if (tagged != buckets[k]->ByTag.end())
                        run(&tagged->second, hint);
                }
            }
            const size_t hint = matches.size();
            for (size_t k = first; k < last; ++k) {
                if (buckets[k] != nullptr)
                    run(&buckets[k]->Entries, hint);
            }
            first = last;
        }
        if (element->tagId != 0)
            run(store.FindTagBucket(element->tagId), matches.size());
        run(&store.Universal(), matches.size());

        if (matches.empty())
            return EPKEmptyStyle();
        // A single match needs no combining: the rule's own style is returned, shared and not
        // cloned.
        if (matches.size() == 1)
            return matches.front().style;
        // The ids run from the lowest ranked match to the highest, the order in which the styles
        // are added below. Elements that match the same styles in the same order thus find one
        // combined style in the cache.
        ids.clear();
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            ids.push_back(it->style->Id);
        const auto cached = store.MatchedCache.find(EPKIdList(ids));
        if (cached != store.MatchedCache.end())
            return cached->second;
        CEPKStyle* combined = CloneStyle(nullptr, host->NextSequenceId());
        if (combined == nullptr)
            return nullptr;
        const int id = combined->Id;
        int adoptions = 1;
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            store.AddToStyle(combined, it->style, adoptions);
        try {
            combined->Key = ids;
            store.StyleStore[id] = combined;
            // The cache key is built from the style's own Key list, not from the scratch list that
            // the next call overwrites.
            store.MatchedCache[EPKIdList(combined->Key)] = combined;
        } catch (const std::bad_alloc&) {
            // The style may already be filed under its id, so the entry is removed before the
            // style is destroyed; otherwise the store would keep a dangling pointer.
            store.StyleStore.erase(id);
            DestroyStyle(combined);
            return nullptr;
        }
        return combined;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Key texts longer than this are compared through wmemcmp.
constexpr size_t kInlineText = 32;

// The parent fills the upper 32 bits and the tag the lower, so two different pairs never start
// from the same value. Collisions can still arise, and SamePath settles them.
uint64_t PathHash(uint32_t parent, const EPKElement& element)
{
    const uint64_t hash = ((static_cast<uint64_t>(parent) << 32) ^ static_cast<uint32_t>(element.tagId)) *
                          0x9E3779B97F4A7C15ull;
    return hash ^ EPKKeyTextHash(element.keyText) ^ element.selectorKeys.size();
}

} // namespace

// Decides whether a node stands for this element under this parent. The cheap fields and the
// lengths are compared first, so the loops below run over ranges of equal size.
bool CEPKElementPaths::SamePath(const Node& node, uint32_t parent, const EPKElement& element) const
{
    if (node.parent != parent || node.tagId != element.tagId || node.keyCount != element.selectorKeys.size() ||
        node.textLength != element.keyText.size())
        return false;
    // Equal key records over equal text are equal keys.
    const EPKSelectorKey* kept = m_keys.data() + node.firstKey;
    const EPKSelectorKey* keys = element.selectorKeys.data();
    for (uint32_t i = 0; i < node.keyCount; ++i) {
        if (kept[i].offset != keys[i].offset || kept[i].length != keys[i].length || kept[i].order != keys[i].order)
            return false;
    }
    // Key texts are mostly a class name or two: compared in line, two
    // characters at a time, rather than through a call.
    const wchar_t* text = m_text.data() + node.textStart;
    const wchar_t* own = element.keyText.data();
    const size_t length = node.textLength;
    if (length > kInlineText)
        return std::wmemcmp(text, own, length) == 0;
    size_t i = 0;
    for (; i + 2 <= length; i += 2) {
        uint64_t a = 0;
        uint64_t b = 0;
        static_assert(sizeof(wchar_t) * 2 == sizeof(uint64_t));
        // Copying through memcpy avoids reading a 64-bit value from an address aligned only for
        // wchar_t. The assertion above stops the build where two characters do not fill 64 bits.
        std::memcpy(&a, text + i, sizeof a);
        std::memcpy(&b, own + i, sizeof b);
        if (a != b)
            return false;
    }
    // An odd length leaves one character over: for length 5 the loop compares 0 to 3 and stops at
    // i = 4. For an even length i equals length, and nothing past the end is read.
    return i == length || text[i] == own[i];
}

// Picks the element's slot in m_recent. For "c1" the last and the middle character are both index
// 1, the digit that sets it apart from "c2". Taking the top kRecentBits of the product keeps the
// slot within the table that Intern allocates. Different paths may share a slot, so a hit still
// has to pass SamePath.
size_t CEPKElementPaths::RecentSlot(uint32_t parent, const EPKElement& element)
{
    // Siblings of one tag mostly differ in the length of their key text, or
    // in its last or middle character ("c1", "c2").
    const size_t length = element.keyText.size();
    uint64_t mix = (static_cast<uint64_t>(parent) << 32 | static_cast<uint32_t>(element.tagId)) ^
                   (static_cast<uint64_t>(length) << 16) ^ element.selectorKeys.size();
    if (length != 0)
        mix ^= (static_cast<uint64_t>(static_cast<uint32_t>(element.keyText[length - 1])) << 40) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(element.keyText[length / 2])) << 20);
    return static_cast<size_t>((mix * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits));
}

// Gives the number of the path made of parent's path and this element, adding it if new. It tries
// the parent's last child, then the recent slot, then the full index in Find. kNoNode means the
// path is not tracked, and everything below such an element is untracked too.
uint32_t CEPKElementPaths::Intern(uint32_t parent, const EPKElement& element)
{
    if (parent == kNoNode)
        return kNoNode;
    try {
        if (m_recent.empty())
            m_recent.assign(size_t(1) << kRecentBits, kNoNode);
        // The first node stands for no element; it gives top-level elements a parent that passes
        // the range check below.
        if (m_nodes.empty())
            m_nodes.emplace_back();
        if (parent >= m_nodes.size())
            return kNoNode;
        const uint32_t last = m_nodes[parent].lastChild;
        if (last != kNoNode && SamePath(m_nodes[last], parent, element))
            return last;
        // The reference outlives the call to Find, which may grow m_nodes but leaves m_recent
        // alone. For the same reason m_nodes is indexed afresh afterwards.
        uint32_t& recent = m_recent[RecentSlot(parent, element)];
        uint32_t found = kNoNode;
        if (recent < m_nodes.size() && SamePath(m_nodes[recent], parent, element))
            found = recent;
        else
            found = Find(parent, element);
        if (found == kNoNode)
            return kNoNode;
        recent = found;
        m_nodes[parent].lastChild = found;
        return found;
    } catch (const std::bad_alloc&) {
        return kNoNode;
    }
}

// Looks the path up by hash and files a new node when it is not there. Returns kNoNode when the
// chain is too long or a pool is full; a failed allocation is thrown on to Intern.
uint32_t CEPKElementPaths::Find(uint32_t parent, const EPKElement& element)
{
    const uint64_t hash = PathHash(parent, element);
    const auto same = m_byHash.find(hash);
    size_t tried = 0;
    for (uint32_t n = same != m_byHash.end() ? same->second : kNoNode; n != kNoNode; n = m_nodes[n].nextSameHash) {
        if (SamePath(m_nodes[n], parent, element))
            return n;
        // Paths made to share a hash would make every element walk
        // them all: past a few the element is matched directly.
        if (++tried == kLongestChain)
            return kNoNode;
    }
    if (m_nodes.size() >= kMostNodes || m_text.size() + element.keyText.size() > kMostText ||
        m_keys.size() + element.selectorKeys.size() > UINT32_MAX)
        return kNoNode;
    Node node;
    node.parent = parent;
    node.tagId = element.tagId;
    node.firstKey = static_cast<uint32_t>(m_keys.size());
    node.keyCount = static_cast<uint32_t>(element.selectorKeys.size());
    node.textStart = static_cast<uint32_t>(m_text.size());
    node.textLength = static_cast<uint32_t>(element.keyText.size());
    // A new node goes to the head of its chain and links to the former head. The iterator is still
    // good for that update below, as m_byHash is not touched in between.
    node.nextSameHash = same != m_byHash.end() ? same->second : kNoNode;
    // Keys and text left over from a node that could not be filed
    // are never looked at.
    m_keys.insert(m_keys.end(), element.selectorKeys.begin(), element.selectorKeys.end());
    m_text.append(element.keyText);
    const uint32_t made = static_cast<uint32_t>(m_nodes.size());
    // Indexed before the node is made: a key left indexed for a node
    // that was not made only costs a node made later a kept match.
    for (const EPKSelectorKey& key : element.selectorKeys)
        m_byKey.emplace(CEPKRuleStore::SubjectHash(element.KeyOf(key)), made);
    m_nodes.push_back(node);
    if (same != m_byHash.end()) {
        same->second = made;
    } else {
        try {
            m_byHash.emplace(hash, made);
        } catch (...) {
            // Without its index entry the node could not be found by hash, so it is taken back and
            // its number goes to the next node made.
            m_nodes.pop_back();
            throw;
        }
    }
    return made;
}

// Files a match on a node together with what it depends on: the sibling rules that were tried and
// failed, and the sheets whose rules were met. The node is written only after both pools have
// grown, so a failed allocation leaves its earlier match as it was.
void CEPKElementPaths::Keep(uint32_t node, const CEPKStyle* style,
                            const std::vector<const EPKRuleEntry*>& siblingRules, const std::vector<int>& sheets)
{
    if (!m_current || node >= m_nodes.size() || m_siblingRules.size() + siblingRules.size() > UINT32_MAX ||
        m_sheetsMet.size() + sheets.size() > UINT32_MAX)
        return;
    Node& kept = m_nodes[node];
    const size_t siblingsBefore = m_siblingRules.size();
    const size_t sheetsBefore = m_sheetsMet.size();
    try {
        m_siblingRules.insert(m_siblingRules.end(), siblingRules.begin(), siblingRules.end());
        thread_local std::vector<int> met;
        met.assign(sheets.begin(), sheets.end());
        std::sort(met.begin(), met.end());
        met.erase(std::unique(met.begin(), met.end()), met.end());
        // The default sheet ranks first under any list.
        if (!met.empty() && met.front() == 0)
            met.erase(met.begin());
        // The listed sheets in the list's order (a sheet listed twice counts
        // at its first place), then the others in increasing order.
        for (size_t place = 0; place < m_sheets.size(); ++place) {
            // With the list {5, 2, 5} and the sheets 0, 2, 5, 9 met, 0 is dropped, 5 and 2 are
            // stored in list order and 9 follows. The node then has listedSheets 2 and sheetCount
            // 3. The others must stay sorted for the binary search in SameSheetPlaces.
            const int id = m_sheets[place];
            const auto at = std::lower_bound(met.begin(), met.end(), id);
            if (at != met.end() && *at == id && !ListedBefore(m_sheets, place, id))
                m_sheetsMet.push_back(id);
        }
        const size_t listed = m_sheetsMet.size() - sheetsBefore;
        for (const int id : met) {
            if (std::find(m_sheets.begin(), m_sheets.end(), id) == m_sheets.end())
                m_sheetsMet.push_back(id);
        }
        kept.listedSheets = static_cast<uint32_t>(listed);
    } catch (const std::bad_alloc&) {
        m_siblingRules.resize(siblingsBefore);
        m_sheetsMet.resize(sheetsBefore);
        return;
    }
    kept.firstSibling = static_cast<uint32_t>(siblingsBefore);
    kept.siblingCount = static_cast<uint32_t>(siblingRules.size());
    kept.firstSheet = static_cast<uint32_t>(sheetsBefore);
    kept.sheetCount = static_cast<uint32_t>(m_sheetsMet.size() - sheetsBefore);
    kept.listStamp = m_listStamp;
    kept.kept = style;
    kept.keptEpoch = m_epoch;
}

// Take listed sheets {5, 2} and the other sheet {9}. The list {5, 3, 2} passes, because 3 was
// never met. {2, 5} fails on the order, {5, 2, 9} fails on 9, and {5} fails at the end with one of
// two found.
bool CEPKElementPaths::SameSheetPlaces(const Node& node) const
{
    // The match depends on the sheets met only through their order: the
    // current list must place the listed ones alike and hold none of the
    // others.
    const int* listed = m_sheetsMet.data() + node.firstSheet;
    const int* others = listed + node.listedSheets;
    const int* end = listed + node.sheetCount;
    size_t next = 0;
    for (size_t place = 0; place < m_sheets.size(); ++place) {
        const int id = m_sheets[place];
        if (id == 0 || ListedBefore(m_sheets, place, id))
            continue;
        if (std::binary_search(others, end, id))
            return false;
        if (std::find(listed, others, id) == others)
            continue;
        if (next == node.listedSheets || listed[next] != id)
            return false;
        ++next;
    }
    return next == node.listedSheets;
}

// Drops the kept match of each path whose own element has a key with this hash, for a rule newly
// filed under it. Epoch 0 is never current, as counting starts at 1. Another key with the same
// hash merely costs a needless match.
void CEPKElementPaths::ForgetKey(uint64_t hash)
{
    for (auto [it, end] = m_byKey.equal_range(hash); it != end; ++it) {
        // An index entry may carry the number of a node that was never made.
        if (it->second < m_nodes.size())
            m_nodes[it->second].keptEpoch = 0;
    }
}

// Makes all kept matches stale at once without visiting the nodes. The nodes stay, so numbers held
// by callers remain good.
void CEPKElementPaths::Renew()
{
    // Matches kept before belong to an older epoch and are never taken,
    // nor their sibling rules, which may be gone.
    ++m_epoch;
    m_siblingRules.clear();
    m_sheetsMet.clear();
}

// True means the nodes were thrown away, and the caller must drop the node numbers it holds;
// MatchSharedElement clears its list then.
bool CEPKElementPaths::Validate(const CEPKRuleStore& store, const std::vector<int>& sheets)
{
    // Every element asks; nearly always nothing changed since the last.
    if (&store == m_store && m_current && store.FiledSubjects().size() == m_filings && store.Clears() == m_clears &&
        sheets.size() == m_sheets.size() && std::equal(sheets.begin(), sheets.end(), m_sheets.begin()))
        return false;
    return CatchUp(store, sheets);
}

// Takes in, in this order, a changed store, newly filed rules and a changed sheet list. Only
// emptying the node table yields true.
bool CEPKElementPaths::CatchUp(const CEPKRuleStore& store, const std::vector<int>& sheets)
{
    // Filings past this many at once are rather met by matching every
    // element again than by looking up each subject's elements.
    constexpr size_t kMostForgotten = 64;
    // Pooled sibling rules and sheets past this many start the epoch over.
    constexpr size_t kMostPooled = size_t(1) << 18;
    // The paths hold in any store; the matches only in the one they were
    // found in.
    if (&store != m_store || store.Clears() != m_clears) {
        Renew();
        m_store = &store;
        m_clears = store.Clears();
        m_filings = store.FiledSubjects().size();
        // Forces the sheet list to be taken over again below, even if it equals the former one.
        m_current = false;
    }
    bool restarted = false;
    const std::vector<uint64_t>& filed = store.FiledSubjects();
    if (filed.size() != m_filings) {
        // With 10 filings known and 13 now, the subjects 10 to 12 are forgotten one by one. A
        // shrunken list, more than 64 new filings or a 0 among them makes every kept match stale
        // instead.
        if (filed.size() < m_filings || filed.size() - m_filings > kMostForgotten ||
            std::find(filed.begin() + static_cast<std::ptrdiff_t>(m_filings), filed.end(), 0) != filed.end()) {
            Renew();
        } else {
            for (size_t i = m_filings; i < filed.size(); ++i)
                ForgetKey(filed[i]);
        }
        m_filings = filed.size();
    }
    if (m_current && sheets.size() == m_sheets.size() && std::equal(sheets.begin(), sheets.end(), m_sheets.begin()))
        return restarted;
    // Emptying at three quarters leaves room for new paths before Find starts to refuse them. This
    // point is reached only when the store or the sheet list changed or the list could not be
    // copied, so nodes are not dropped while everything stays the same.
    if (m_nodes.size() > kMostNodes / 4 * 3 || m_text.size() > kMostText / 4 * 3) {
        restarted = true;
        ClearNodes();
    } else if (m_siblingRules.size() + m_sheetsMet.size() > kMostPooled) {
        Renew();
    }
    ++m_listStamp;
    try {
        m_sheets = sheets;
        m_current = true;
    } catch (const std::bad_alloc&) {
        // Without a copy of the list Keep stores nothing, and Validate comes back here on each
        // call until the copy succeeds.
        m_current = false;
    }
    return restarted;
}

void CEPKElementPaths::ClearNodes()
{
    // The recent table and both indexes hold node numbers, so they have to be emptied along with
    // the nodes. Intern sets up the first node and the recent table again when next called.
    m_nodes.clear();
    m_recent.clear();
    m_keys.clear();
    m_text.clear();
    m_byHash.clear();
    m_byKey.clear();
    Renew();
}

void CEPKElementPaths::Clear()
{
    ClearNodes();
    // Restarting the count cannot revive an old match, because the nodes that carried earlier
    // epochs are gone.
    m_epoch = 1;
    m_store = nullptr;
    m_clears = 0;
    m_filings = 0;
    m_sheets.clear();
    m_listStamp = 1;
    m_current = false;
}

// Works as MatchElement does, but reuses the match kept for the element's path. Entry i of nodes
// is the path of elements 0 to i and is trusted from call to call; only a surplus is cut here. A
// caller that replaces an element must therefore shorten nodes to that depth first.
const CEPKStyle* MatchSharedElement(IEPKStyleHost* host, const std::vector<EPKElement*>& elements,
                                    const std::vector<int>& sheets, const EPKKeyFilter* ancestors,
                                    CEPKElementPaths& paths, std::vector<uint32_t>& nodes)
{
    if (host == nullptr || elements.empty())
        return MatchElement(host, elements, sheets, ancestors);
    if (paths.Validate(host->RuleStore(), sheets))
        nodes.clear();
    if (nodes.size() > elements.size())
        nodes.resize(elements.size());
    try {
        while (nodes.size() < elements.size()) {
            const uint32_t parent = nodes.empty() ? CEPKElementPaths::kRoot : nodes.back();
            nodes.push_back(paths.Intern(parent, *elements[nodes.size()]));
        }
    } catch (const std::bad_alloc&) {
        return MatchElement(host, elements, sheets, ancestors);
    }
    const uint32_t node = nodes.back();
    if (node != CEPKElementPaths::kNoNode) {
        if (const CEPKStyle* kept = paths.Kept(node)) {
            size_t count = 0;
            const EPKRuleEntry* const* rules = paths.SiblingRules(node, &count);
            bool any = false;
            // A path says nothing about siblings. The match was kept when none of these rules
            // applied, so it holds here only if none applies now; otherwise the element is matched
            // in full.
            for (size_t i = 0; i < count && !any; ++i) {
                size_t levels = 0;
                any = StepsMatch(rules[i]->Steps, elements, &levels);
            }
            if (!any)
                return kept;
        }
    }
    thread_local EPKSiblingWalk walk;
    walk.Clear();
    const CEPKStyle* style = MatchElement(host, elements, sheets, ancestors, &walk);
    // Null (memory ran out) is asked again next time.
    if (node != CEPKElementPaths::kNoNode && style != nullptr && !walk.matched && walk.complete)
        paths.Keep(node, style, walk.walked, walk.sheets);
    return style;
}

// Folds the styles named by ids into one new style, starting with the last id and working back to
// the first. Null means there was no host or the style could not be made.
const CEPKStyle* GetComputedStyle(IEPKStyleHost* host, const std::vector<int>& ids, uint16_t usage, bool startEmpty)
{
    if (host == nullptr)
        return nullptr;
    CEPKRuleStore& store = host->RuleStore();
    CEPKStyle* result = nullptr;
    try {
        thread_local std::vector<int> key;
        key.assign(ids.begin(), ids.end());
        // The added 0 stands for the empty style and also keeps the two modes apart in the cache.
        // Ids {12, 7} become {12, 7, 0}, folded as 0, 7, 12.
        if (startEmpty)
            key.push_back(0);
        const auto cached = store.ComputedCache.find(EPKIdList(key));
        if (cached != store.ComputedCache.end()) {
            // One computed style serves all callers with the same key, so it gathers the usage
            // bits of each.
            cached->second->Usage |= usage;
            return cached->second;
        }
        auto begin = [&](const CEPKStyle* from) {
            result = CloneStyle(from, host->NextSequenceId());
            if (result == nullptr)
                return false;
            result->Key = key;
            result->Usage = usage;
            return true;
        };
        int combined = 0;
        bool fontsFolded = false;
        if (startEmpty) {
            if (!begin(EPKEmptyStyle()))
                return nullptr;
        }
        for (auto it = key.rbegin(); it != key.rend(); ++it) {
            const CEPKStyle* record = nullptr;
            if (*it == 0) {
                record = EPKEmptyStyle();
            } else {
                const auto found = store.StyleStore.find(*it);
                // An id the store does not know is skipped and not counted, yet it stays in the
                // key under which the result is cached.
                if (found == store.StyleStore.end())
                    continue;
                record = found->second;
            }
            ++combined;
            if (result == nullptr) {
                if (!begin(record))
                    return nullptr;
                continue;
            }
            // Checked before the merge, which may itself change the result's font group.
            fontsFolded = fontsFolded || (result->Font != nullptr && record->Font != nullptr);
            MergeInheritedGroups(result, record, true, true);
        }
        if (result == nullptr && !begin(EPKEmptyStyle()))
            return nullptr;
        EPKFontGroup* font = result->Font;
        // Faces are looked up again only when at least two records were folded and the font has
        // families, and then only if it has no faces yet or two font groups met. In the latter
        // case faces without any sources are dropped first; if one has sources, they all stay.
        if (combined >= 2 && font != nullptr && !font->Families.empty() && (font->Faces.empty() || fontsFolded)) {
            const bool anySources = std::any_of(font->Faces.begin(), font->Faces.end(),
                                                [](const EPKFontFace* face) { return face->HasSources; });
            if (fontsFolded && !anySources)
                font->Faces.clear();
            ResolveFontFaces(host, font, nullptr, fontsFolded && anySources);
        }
        InheritStyle(result, EPKDefaultStyle());
        store.ComputedList.push_back(result);
        CEPKStyle* kept = result;
        // The list now holds the style. Clearing result keeps the handler below from destroying it
        // if adding the cache entry fails.
        result = nullptr;
        store.ComputedCache[EPKIdList(kept->Key)] = kept;
        return kept;
    } catch (const std::bad_alloc&) {
        DestroyStyle(result);
        return nullptr;
    }
}
