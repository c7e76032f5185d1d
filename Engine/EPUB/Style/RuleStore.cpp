#include "Engine/EPUB/Style/RuleStore.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include "Engine/EPUB/Style/CssValues.h"
#include "Engine/EPUB/Style/FontFaces.h"
#include "Engine/EPUB/Style/Style.h"

namespace {

constexpr int kAnyTag = 0;
constexpr int kUnknownTag = 1;

bool IsCombinator(wchar_t c) { return c == L'>' || c == L'+' || c == L'~' || EPKIsCssSpace(c); }

// Rules of one sheet whose steps agree in tag and key text share an entry
// (combinators do not count): the hash of that shape, and the test.
uint64_t ShapeHash(int sheetId, const std::vector<EPKSelectorStep>& steps)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint32_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    mix(static_cast<uint32_t>(sheetId));
    for (const EPKSelectorStep& step : steps) {
        mix(static_cast<uint32_t>(step.Tag));
        const wchar_t* key = step.KeyText.GetString();
        for (int i = 0; i < step.KeyText.GetLength(); ++i)
            mix(static_cast<uint32_t>(key[i]));
        mix(0);
    }
    return hash;
}

bool SameSteps(const std::vector<EPKSelectorStep>& a, const std::vector<EPKSelectorStep>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Tag != b[i].Tag || a[i].KeyText != b[i].KeyText)
            return false;
    }
    return true;
}

bool SameShape(const EPKRuleEntry& entry, int sheetId, const std::vector<EPKSelectorStep>& steps)
{
    return entry.SheetId == sheetId && SameSteps(entry.Steps, steps);
}

// A copy's own shapes are those of the rules that read differently at its
// path; a sheet holds few such rules, and past this many selectors of them
// the copy is filed whole instead.
constexpr size_t kMostOwnShapes = 64;

// Fills a step made in place: a step copied or moved copies its key text.
void ParseCompound(EPKRange compound, int combinator, const CEPKVocabulary* vocabulary, EPKSelectorStep& step)
{
    step.Combinator = combinator;
    const wchar_t* key = compound.begin;
    while (key != compound.end && *key != L'.' && *key != L'#')
        ++key;
    if (key != compound.end)
        RangeToString({key, compound.end}, step.KeyText);
    const EPKRange tag{compound.begin, key};
    if (tag.IsEmpty() || (tag.end - tag.begin == 1 && *tag.begin == L'*'))
        step.Tag = kAnyTag;
    else {
        const int id = vocabulary != nullptr ? vocabulary->FindSelectorTag(tag) : 0;
        step.Tag = id != 0 ? id : kUnknownTag;
    }
}

} // namespace

void SplitCompoundSelectors(EPKRange range, std::vector<std::pair<int, EPKRange>>& out)
{
    out.clear();
    if (range.IsEmpty())
        return;
    const wchar_t* start = nullptr; // of the open compound
    // Whether the last compound was ended and no compound began since.
    bool afterCompound = false;
    for (const wchar_t* p = range.begin; p != range.end; ++p) {
        const wchar_t c = *p;
        if (!IsCombinator(c)) {
            if (start == nullptr)
                start = p;
            continue;
        }
        // Every CSS white space separates compounds: a descendant written
        // over a line break is still a descendant.
        const int combinator = EPKIsCssSpace(c) ? L' ' : c;
        if (start != nullptr) {
            out.emplace_back(combinator, EPKRange{start, p});
            start = nullptr;
            afterCompound = true;
        } else if (afterCompound && combinator != L' ') {
            out.back().first = combinator;
        }
    }
    if (start != nullptr)
        out.emplace_back(0, EPKRange{start, range.end});
    if (!out.empty())
        out.back().first = 0;
}

bool ParseSelectorList(EPKRange range, std::vector<EPKSelector>& out)
{
    out.clear();
    try {
        const CEPKVocabulary* vocabulary = EPKGetVocabulary();
        // Scratch lists reused from rule to rule.
        thread_local std::vector<EPKRange> items;
        SplitCssList(range, L',', true, items);
        thread_local std::vector<std::pair<int, EPKRange>> compounds;
        // Selectors and steps are made in place in lists sized beforehand:
        // growing a list would copy every key text in it.
        out.reserve(items.size());
        for (const EPKRange& item : items) {
            SplitCompoundSelectors(item, compounds);
            if (compounds.empty())
                continue;
            out.emplace_back();
            EPKSelector& selector = out.back();
            ParseCompound(compounds.back().second, 0, vocabulary, selector.Subject);
            selector.Steps.reserve(compounds.size() - 1);
            for (size_t i = compounds.size() - 1; i-- > 0;) {
                selector.Steps.emplace_back();
                ParseCompound(compounds[i].second, compounds[i].first, vocabulary, selector.Steps.back());
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const CEPKRuleEntries::SheetRun* CEPKRuleEntries::FindRun(int sheetId) const
{
    const auto it = std::lower_bound(m_runs.begin(), m_runs.end(), sheetId,
                                     [](const SheetRun& run, int id) { return run.SheetId < id; });
    return it != m_runs.end() && it->SheetId == sheetId ? &*it : nullptr;
}

bool CEPKRuleEntries::Append(EPKRuleEntry entry)
{
    auto run = std::lower_bound(m_runs.begin(), m_runs.end(), entry.SheetId,
                                [](const SheetRun& r, int id) { return r.SheetId < id; });
    const bool madeRun = run == m_runs.end() || run->SheetId != entry.SheetId;
    if (madeRun) {
        SheetRun made;
        made.SheetId = entry.SheetId;
        run = m_runs.insert(run, std::move(made));
    }
    run->Positions.push_back(static_cast<uint32_t>(m_entries.size()));
    try {
        m_entries.push_back(std::move(entry));
    } catch (...) {
        run->Positions.pop_back();
        throw;
    }
    return madeRun;
}

void CEPKRuleEntries::PlaceRun(int sheetId, std::vector<uint32_t>& positions)
{
    auto run = std::lower_bound(m_runs.begin(), m_runs.end(), sheetId,
                                [](const SheetRun& r, int id) { return r.SheetId < id; });
    if (run != m_runs.end() && run->SheetId == sheetId) {
        run->Positions.swap(positions);
        return;
    }
    SheetRun made;
    made.SheetId = sheetId;
    made.Positions.swap(positions);
    m_runs.insert(run, std::move(made));
}

void CEPKRuleEntries::DropRun(int sheetId)
{
    const auto run = std::lower_bound(m_runs.begin(), m_runs.end(), sheetId,
                                      [](const SheetRun& r, int id) { return r.SheetId < id; });
    if (run != m_runs.end() && run->SheetId == sheetId)
        m_runs.erase(run);
}

int64_t CEPKRuleEntries::FindShape(int sheetId, const std::vector<EPKSelectorStep>& steps, uint64_t shape) const
{
    if (!m_shapesIndexed) {
        for (size_t i = m_entries.size(); i-- > 0;) {
            if (SameShape(m_entries[i], sheetId, steps))
                return static_cast<int64_t>(i);
        }
        return -1;
    }
    for (auto [it, end] = m_byShape.equal_range(shape); it != end; ++it) {
        if (SameShape(m_entries[it->second], sheetId, steps))
            return it->second;
    }
    return -1;
}

void CEPKRuleEntries::NoteShape(uint32_t position, uint64_t shape)
{
    const EPKRuleEntry& entry = m_entries[position];
    if (m_shapesIndexed) {
        for (auto [it, end] = m_byShape.equal_range(shape); it != end; ++it) {
            if (SameShape(m_entries[it->second], entry.SheetId, entry.Steps)) {
                it->second = position;
                return;
            }
        }
        m_byShape.emplace(shape, position);
        return;
    }
    if (m_entries.size() < kShapeIndexFrom)
        return;
    // The bucket has grown: its entries are indexed, oldest first, so each
    // shape ends at its newest entry. Without the memory the bucket stays
    // searched entry by entry.
    try {
        std::unordered_multimap<uint64_t, uint32_t> index;
        for (uint32_t i = 0; i < m_entries.size(); ++i) {
            const EPKRuleEntry& indexed = m_entries[i];
            const uint64_t hash = ShapeHash(indexed.SheetId, indexed.Steps);
            bool known = false;
            for (auto [it, end] = index.equal_range(hash); it != end; ++it) {
                if (SameShape(m_entries[it->second], indexed.SheetId, indexed.Steps)) {
                    it->second = i;
                    known = true;
                    break;
                }
            }
            if (!known)
                index.emplace(hash, i);
        }
        m_byShape.swap(index);
        m_shapesIndexed = true;
    } catch (const std::bad_alloc&) {
    }
}

bool CEPKRuleStore::SharedSheet::Owns(const CEPKRuleEntries* bucket, const std::vector<EPKSelectorStep>& steps) const
{
    for (const Shape& shape : own) {
        if (shape.bucket == bucket && SameSteps(*shape.steps, steps))
            return true;
    }
    return false;
}

CEPKRuleStore::~CEPKRuleStore() { Clear(); }

bool CEPKRuleStore::TrackSheet(int sheetId)
{
    try {
        m_tracked[sheetId] = TrackedSheet();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CEPKRuleStore::TrackedWhole(int sheetId) const
{
    const auto tracked = m_tracked.find(sheetId);
    return tracked != m_tracked.end() && tracked->second.whole;
}

void CEPKRuleStore::NoteRun(int sheetId, CEPKRuleEntries& bucket)
{
    const auto tracked = m_tracked.find(sheetId);
    if (tracked == m_tracked.end())
        return;
    try {
        tracked->second.buckets.push_back(&bucket);
    } catch (const std::bad_alloc&) {
        tracked->second.whole = false;
    }
}

const CEPKRuleEntries* CEPKRuleStore::FindBucket(const EPKSelectorStep& subject) const
{
    if (subject.KeyText.IsEmpty())
        return subject.Tag == kAnyTag ? &UniversalEntries : FindTagBucket(subject.Tag);
    const EPKKeyBucket* keyBucket = FindKeyBucket(subject.KeyText);
    if (keyBucket == nullptr)
        return nullptr;
    if (subject.Tag == kAnyTag)
        return &keyBucket->Entries;
    const auto tagged = keyBucket->ByTag.find(subject.Tag);
    return tagged != keyBucket->ByTag.end() ? &tagged->second : nullptr;
}

bool CEPKRuleStore::BeginSharedSheet(int from, int copy, const std::vector<const std::vector<EPKSelector>*>& own)
{
    const auto tracked = m_tracked.find(from);
    if (!m_sheetSharing || m_share != nullptr || from == copy || tracked == m_tracked.end() ||
        !tracked->second.whole)
        return false;
    std::unique_ptr<SharedSheet> share;
    bool made = true;
    try {
        share = std::make_unique<SharedSheet>();
        share->copy = copy;
        for (const std::vector<EPKSelector>* selectors : own) {
            for (const EPKSelector& selector : *selectors) {
                // The first copy filed this rule: its bucket is there.
                const CEPKRuleEntries* bucket = FindBucket(selector.Subject);
                if (bucket == nullptr || share->own.size() == kMostOwnShapes)
                    return false;
                share->own.push_back({bucket, &selector.Steps});
            }
        }
        share->runs.reserve(tracked->second.buckets.size());
        // Room for the note the end of the sharing leaves (below).
        m_filedSubjects.reserve(m_filedSubjects.size() + 1);
        // The copy's runs are made here, holding the first copy's entries,
        // so that nothing is left to fail when the sharing ends.
        for (CEPKRuleEntries* bucket : tracked->second.buckets) {
            const CEPKRuleEntries::SheetRun* run = bucket->FindRun(from);
            if (run == nullptr || bucket->FindRun(copy) != nullptr) {
                made = false;
                break;
            }
            // Placing the run moves the runs: the first copy's goes unused after.
            std::vector<uint32_t> positions(run->Positions);
            share->runs.push_back({bucket, positions.size()});
            try {
                bucket->PlaceRun(copy, positions);
            } catch (...) {
                share->runs.pop_back();
                throw;
            }
        }
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        if (share != nullptr) {
            for (const SharedSheet::Run& run : share->runs)
                run.bucket->DropRun(copy);
        }
        return false;
    }
    m_share = std::move(share);
    return true;
}

bool CEPKRuleStore::FilesAny(const std::vector<EPKSelector>& selectors) const
{
    if (m_share == nullptr)
        return !selectors.empty();
    if (m_share->own.empty())
        return false;
    for (const EPKSelector& selector : selectors) {
        const CEPKRuleEntries* bucket = FindBucket(selector.Subject);
        if (bucket != nullptr && m_share->Owns(bucket, selector.Steps))
            return true;
    }
    return false;
}

void CEPKRuleStore::EndSharedSheet()
{
    if (m_share == nullptr)
        return;
    const int copy = m_share->copy;
    for (const SharedSheet::Run& made : m_share->runs) {
        CEPKRuleEntries& bucket = *made.bucket;
        auto run = std::lower_bound(bucket.m_runs.begin(), bucket.m_runs.end(), copy,
                                    [](const CEPKRuleEntries::SheetRun& r, int id) { return r.SheetId < id; });
        if (run == bucket.m_runs.end() || run->SheetId != copy)
            continue;
        // The first copy's entries lead the run; the copy's own entries, if
        // it filed any, follow them.
        std::vector<uint32_t>& positions = run->Positions;
        size_t kept = 0;
        for (size_t i = 0; i < made.shared && i < positions.size(); ++i) {
            uint32_t position = positions[i];
            const std::vector<EPKSelectorStep>& steps = bucket.m_entries[position].Steps;
            if (!m_share->own.empty() && m_share->Owns(&bucket, steps)) {
                // A shape the copy files itself: its own entry stands where
                // the first copy's stood, or nothing when it filed none.
                const int64_t mine = bucket.FindShape(copy, steps, ShapeHash(copy, steps));
                if (mine < 0)
                    continue;
                position = static_cast<uint32_t>(mine);
            }
            positions[kept++] = position;
        }
        positions.resize(kept);
        if (kept == 0)
            bucket.DropRun(copy);
    }
    // The copy's runs came without filing: readers that keep matches from
    // chapter to chapter learn of them as of a filing that names no key, so
    // that none of their matches found without the copy is taken while it is
    // listed. Its room was made at the start.
    m_filedSubjects.push_back(0);
    m_share.reset();
}

void CEPKRuleStore::Clear()
{
    for (auto& entry : StyleStore)
        DestroyStyle(entry.second);
    for (CEPKStyle* style : ComputedList)
        DestroyStyle(style);
    StyleStore.clear();
    ComputedList.clear();
    MatchedCache.clear();
    ComputedCache.clear();
    m_filedSubjects.clear();
    ++m_clears;
    m_stacks.clear();
    m_stackNodes.clear();
    m_keyIndex.clear();
    KeyBuckets.clear();
    TagBuckets.clear();
    m_tagIndex.clear();
    UniversalEntries = CEPKRuleEntries();
    m_tracked.clear();
    m_share.reset();
}

uint32_t CEPKRuleStore::FindStackNode(uint32_t below, int id)
{
    if (m_stacks.empty())
        m_stacks.emplace_back();
    // Past the last step, the one before it (a heading's rule between
    // paragraphs) is tried before the index.
    const bool known = below < m_stacks.size();
    if (known) {
        StackStyles& from = m_stacks[below];
        if (from.lastNode != 0 && from.lastId == id)
            return from.lastNode;
        if (from.priorNode != 0 && from.priorId == id) {
            std::swap(from.lastId, from.priorId);
            std::swap(from.lastNode, from.priorNode);
            return from.lastNode;
        }
    }
    const uint64_t edge = (uint64_t(below) << 32) | static_cast<uint32_t>(id);
    uint32_t node = 0;
    const auto found = m_stackNodes.find(edge);
    if (found != m_stackNodes.end()) {
        node = found->second;
    } else {
        node = static_cast<uint32_t>(m_stacks.size());
        m_stacks.emplace_back();
        try {
            m_stackNodes.emplace(edge, node);
        } catch (...) {
            m_stacks.pop_back();
            throw;
        }
    }
    if (known) {
        // The stack's record may have moved with the nodes.
        StackStyles& from = m_stacks[below];
        from.priorId = from.lastId;
        from.priorNode = from.lastNode;
        from.lastId = id;
        from.lastNode = node;
    }
    return node;
}

void CEPKRuleStore::KeepStackStyle(uint32_t node, bool startEmpty, int kind, const CEPKStyle* style)
{
    if (node == 0 && m_stacks.empty())
        m_stacks.emplace_back();
    if (node < m_stacks.size() && kind >= 0 && kind <= 2)
        m_stacks[node].style[startEmpty ? 1 : 0][kind] = style;
}

template <class Selectors>
bool CEPKRuleStore::FileRule(CEPKStyle* style, Selectors& selectors, int sheetId, int ruleIndex)
{
    if (style == nullptr)
        return false;
    int adoptions = 0;
    const uint64_t lostBefore = m_lostRecords;
    bool whole = true;
    // A copy being shared files only the selectors of its own shapes.
    const SharedSheet* share = m_share != nullptr && m_share->copy == sheetId ? m_share.get() : nullptr;
    try {
        for (auto& selector : selectors) {
            const EPKSelectorStep& subject = selector.Subject;
            // Noted before the filing: a reader that learns of a filing that
            // then failed only matches a few elements again.
            m_filedSubjects.push_back(subject.KeyText.IsEmpty() ? 0
                                      : SubjectHash(std::wstring_view(subject.KeyText.GetString(),
                                                                      static_cast<size_t>(subject.KeyText.GetLength()))));
            CEPKRuleEntries* bucket = nullptr;
            if (share != nullptr) {
                bucket = const_cast<CEPKRuleEntries*>(FindBucket(subject));
                if (bucket == nullptr || !share->Owns(bucket, selector.Steps))
                    continue;
            } else if (!subject.KeyText.IsEmpty()) {
                EPKKeyBucket& keyBucket = KeyBucket(subject.KeyText);
                bucket = subject.Tag == kAnyTag ? &keyBucket.Entries : &keyBucket.ByTag[subject.Tag];
            } else {
                bucket = subject.Tag == kAnyTag ? &UniversalEntries : &TagBucket(subject.Tag);
            }
            std::vector<EPKSelectorStep>* takeSteps = nullptr;
            if constexpr (!std::is_const_v<Selectors>)
                takeSteps = &selector.Steps;
            AddRuleToBucket(*bucket, style, selector, takeSteps, sheetId, ruleIndex, adoptions);
        }
    } catch (const std::bad_alloc&) {
        // The selectors filed so far keep the rule.
        whole = false;
    }
    if ((!whole || m_lostRecords != lostBefore) && !m_tracked.empty()) {
        const auto tracked = m_tracked.find(sheetId);
        if (tracked != m_tracked.end())
            tracked->second.whole = false;
    }
    return adoptions > 0;
}

bool CEPKRuleStore::AddRule(CEPKStyle* style, const std::vector<EPKSelector>& selectors, int sheetId, int ruleIndex)
{
    return FileRule(style, selectors, sheetId, ruleIndex);
}

bool CEPKRuleStore::AddRule(CEPKStyle* style, std::vector<EPKSelector>&& selectors, int sheetId, int ruleIndex)
{
    return FileRule(style, selectors, sheetId, ruleIndex);
}

void CEPKRuleStore::AddRuleToBucket(CEPKRuleEntries& bucket, CEPKStyle* style, const EPKSelector& selector,
                                    std::vector<EPKSelectorStep>* takeSteps, int sheetId, int ruleIndex, int& adoptions)
{
    const uint64_t shape = ShapeHash(sheetId, selector.Steps);
    // The newest entry of the shape takes the rule, unless it lost its record.
    const int64_t same = bucket.FindShape(sheetId, selector.Steps, shape);
    if (same >= 0 && bucket.m_entries[static_cast<size_t>(same)].Style != nullptr) {
        AddToStyle(bucket.m_entries[static_cast<size_t>(same)].Style, style, adoptions);
        return;
    }
    EPKRuleEntry entry;
    entry.SheetId = sheetId;
    entry.RuleIndex = ruleIndex;
    if (takeSteps != nullptr)
        entry.Steps = std::move(*takeSteps);
    else
        entry.Steps = selector.Steps;
    for (const EPKSelectorStep& step : entry.Steps) {
        // Sibling steps name elements beside the chain, not in it.
        if (step.Combinator == L'+' || step.Combinator == L'~') {
            entry.SiblingSteps = true;
            continue;
        }
        if (step.Tag != kAnyTag)
            entry.Ancestors.AddTag(step.Tag);
        if (!step.KeyText.IsEmpty())
            entry.Ancestors.AddKey(std::wstring_view(step.KeyText.GetString(), static_cast<size_t>(step.KeyText.GetLength())));
    }
    if (bucket.Append(std::move(entry)) && !m_tracked.empty())
        NoteRun(sheetId, bucket);
    bucket.NoteShape(static_cast<uint32_t>(bucket.m_entries.size() - 1), shape);
    // The adoption below may take the record itself: nothing after it may
    // throw, or the caller would destroy a record the store holds.
    AddToStyle(bucket.m_entries.back().Style, style, adoptions);
}

void CEPKRuleStore::AddToStyle(CEPKStyle*& slot, const CEPKStyle* style, int& adoptions)
{
    if (style == nullptr)
        return;
    if (slot != nullptr) {
        const bool bothHadFont = slot->Font != nullptr && style->Font != nullptr;
        MergeStyle(slot, style, false);
        // The faces found for the earlier families no longer fit the merged
        // list; they are resolved again.
        if (bothHadFont && slot->Font != nullptr && !slot->Font->Families.empty())
            slot->Font->Faces.clear();
        ResolveFaces(slot);
        return;
    }
    CEPKStyle* record = adoptions == 0 ? const_cast<CEPKStyle*>(style) : CloneStyle(style, 0);
    if (record == nullptr) {
        ++m_lostRecords;
        return;
    }
    const int id = NextSequenceId();
    try {
        record->Id = id;
        record->Key.assign(1, id);
        StyleStore[id] = record;
        MatchedCache[EPKIdList(record->Key)] = record;
    } catch (const std::bad_alloc&) {
        StyleStore.erase(id);
        if (adoptions != 0)
            DestroyStyle(record);
        ++m_lostRecords;
        return;
    }
    slot = record;
    ++adoptions;
    ResolveFaces(slot);
}

void CEPKRuleStore::ResolveFaces(CEPKStyle* record)
{
    if (m_owner != nullptr && record->Font != nullptr && !record->Font->Families.empty())
        ResolveFontFaces(m_owner, record->Font, nullptr, false);
}

EPKKeyBucket& CEPKRuleStore::KeyBucket(const CWideString& key)
{
    // Most rules file under a key filed before: the hashed index finds it
    // without the ordered map's string comparisons.
    const auto known = m_keyIndex.find(std::wstring_view(key.GetString(), static_cast<size_t>(key.GetLength())));
    if (known != m_keyIndex.end())
        return *known->second;
    const auto [it, made] = KeyBuckets.try_emplace(key);
    if (made) {
        try {
            m_keyIndex.emplace(std::wstring_view(it->first.GetString(), static_cast<size_t>(it->first.GetLength())), &it->second);
        } catch (...) {
            KeyBuckets.erase(it);
            throw;
        }
    }
    return it->second;
}

const EPKKeyBucket* CEPKRuleStore::FindKeyBucket(const CWideString& key) const
{
    return FindKeyBucket(std::wstring_view(key.GetString(), static_cast<size_t>(key.GetLength())));
}

const EPKKeyBucket* CEPKRuleStore::FindKeyBucket(std::wstring_view key) const
{
    const auto it = m_keyIndex.find(key);
    return it == m_keyIndex.end() ? nullptr : it->second;
}

CEPKRuleEntries& CEPKRuleStore::TagBucket(int tag)
{
    CEPKRuleEntries& bucket = TagBuckets[tag];
    if (tag >= 0 && static_cast<size_t>(tag) < kIndexedTags) {
        if (m_tagIndex.size() <= static_cast<size_t>(tag))
            m_tagIndex.resize(kIndexedTags);
        m_tagIndex[static_cast<size_t>(tag)] = &bucket;
    }
    return bucket;
}

const CEPKRuleEntries* CEPKRuleStore::FindTagBucket(int tag) const
{
    if (tag >= 0 && static_cast<size_t>(tag) < kIndexedTags)
        return static_cast<size_t>(tag) < m_tagIndex.size() ? m_tagIndex[static_cast<size_t>(tag)] : nullptr;
    const auto it = TagBuckets.find(tag);
    return it == TagBuckets.end() ? nullptr : &it->second;
}
