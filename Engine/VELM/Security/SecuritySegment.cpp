/*
 * Turns the PageRange and component entries of document segments into checked data, lets callers
 * query and edit them, and writes them back as XML. On reading, a segment parses its ranges and
 * reports conflicts without failing, and its table then compares the segments with each other; the
 * writers apply the same rules strictly and return an error. Two segments may share a page only if
 * both name components, each is a single page or names a page object kind, and they have no
 * component in common. The description holds the table, looks up segments by ID or part path and
 * passes keys to and from them. Failures come back as codes, with allocation failures caught and
 * converted.
 */
#include "Engine/VELM/Security/SecuritySegment.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <new>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/Security/AlgorithmNames.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Location combines the file constant with a place number, so each code below points to one
// failing place. The numbers go up in tens by operation: 10 for validating one segment, 20 for
// overlaps, 30 for adding, 60 and up for writing.
constexpr int kSecuritySegmentFile = EngineResult::LocationFile::kXEKSecuritySegments;
constexpr int kNoPageRange = Location(kSecuritySegmentFile, 10);
constexpr int kRangeStartsAtZero = Location(kSecuritySegmentFile, 11);
constexpr int kPartsOnSeveralPages = Location(kSecuritySegmentFile, 12);
constexpr int kOverlapWithoutComponents = Location(kSecuritySegmentFile, 20);
constexpr int kOverlapWithoutKind = Location(kSecuritySegmentFile, 21);
constexpr int kOverlapSharedComponent = Location(kSecuritySegmentFile, 22);
constexpr int kAddOverNoComponents = Location(kSecuritySegmentFile, 30);
constexpr int kAddOverNoKind = Location(kSecuritySegmentFile, 31);
constexpr int kAddSeveralPagesOver = Location(kSecuritySegmentFile, 32);
constexpr int kAddFirstPageZero = Location(kSecuritySegmentFile, 33);
constexpr int kAddRangeFirstPageZero = Location(kSecuritySegmentFile, 34);
constexpr int kAddPartToSeveralPages = Location(kSecuritySegmentFile, 35);
constexpr int kNoRanges = Location(kSecuritySegmentFile, 40);
constexpr int kNoRangesForInfo = Location(kSecuritySegmentFile, 41);
constexpr int kPathNotAbsolute = Location(kSecuritySegmentFile, 50);
constexpr int kPathNotFound = Location(kSecuritySegmentFile, 51);
constexpr int kSecuritySegmentWriteStart = Location(kSecuritySegmentFile, 60);
constexpr int kWriteSegID = Location(kSecuritySegmentFile, 61);
constexpr int kWritePageRange = Location(kSecuritySegmentFile, 62);
constexpr int kWriteEncryptMethod = Location(kSecuritySegmentFile, 63);
constexpr int kWriteComponentsNoKind = Location(kSecuritySegmentFile, 64);
constexpr int kWriteComponent = Location(kSecuritySegmentFile, 65);
constexpr int kSecuritySegmentWriteEnd = Location(kSecuritySegmentFile, 66);
constexpr int kWriteTableStart = Location(kSecuritySegmentFile, 70);
constexpr int kWriteTableEnd = Location(kSecuritySegmentFile, 71);
constexpr int kWriteDescriptionStart = Location(kSecuritySegmentFile, 80);
constexpr int kWriteMethod = Location(kSecuritySegmentFile, 81);
constexpr int kWriteDescriptionEnd = Location(kSecuritySegmentFile, 82);

// Plain codes, not built by Location. kSegmentConflict is handed to XEKReportModelError while
// reading; the others are returned to the caller.
constexpr int kSegmentConflict = 3054;
constexpr int kNoSegmentMethod = 3050;
constexpr int kNoSegments = 3051;
constexpr int kBadSegID = 3052;
constexpr int kSegmentWithoutRanges = 3053;
constexpr int kOverlappingRange = 3067;

struct KindBit {
    const wchar_t* word;
    int bit;
};
// The words should stay in step with IsPageObjectKind. A word accepted there but absent here gets
// bit 0, and AddComponent would then treat it as a part name that needs a single page.
constexpr KindBit kKindBits[] = {{L"Text", kXEKComponentText},   {L"Path", kXEKComponentPath},
                                 {L"Image", kXEKComponentImage}, {L"Audio", kXEKComponentAudio},
                                 {L"Video", kXEKComponentVideo}, {L"Media", kXEKComponentMedia},
                                 {L"Table", kXEKComponentTable}, {L"Attachment", kXEKComponentAttachment},
                                 {L"Form", kXEKComponentForm}};

int KindBitOf(const CWideString& word)
{
    for (const KindBit& kind : kKindBits)
        if (word == kind.word)
            return kind.bit;
    // Zero doubles as "not a kind", which is why no entry of the table may use 0 as its bit.
    return 0;
}

// A page number as a decimal integer with optional leading blanks and sign,
// digits up to the first other character; false beyond 32 unsigned bits
// (negative numbers included).
bool ParsePage(const wchar_t* begin, const wchar_t* end, uint32_t* page)
{
    while (begin != end && (*begin == L' ' || *begin == L'\t'))
        ++begin;
    bool negative = false;
    if (begin != end && (*begin == L'+' || *begin == L'-'))
        negative = *begin++ == L'-';
    // The 64-bit accumulator is checked after each digit, so it can't wrap before the check. For
    // 4294967296 the first nine digits give 429496729, and the tenth takes the value one past
    // UINT32_MAX, so the text is refused.
    uint64_t value = 0;
    for (; begin != end && *begin >= L'0' && *begin <= L'9'; ++begin) {
        value = value * 10 + static_cast<uint64_t>(*begin - L'0');
        if (value > UINT32_MAX)
            return false;
    }
    // "-0" passes as 0 while "-5" fails.
    if (negative && value != 0)
        return false;
    *page = static_cast<uint32_t>(value);
    // Text without digits also arrives here and gives page 0. Such a range is not dropped at this
    // point; Validate finds it later through its test for a first page of 0.
    return true;
}

// One PageRange item; false for an item that is skipped.
bool ParseItem(const wchar_t* text, XEKPageRange* range)
{
    // Open-ended items such as "-5" or "5-" are skipped rather than read as a range up to or from
    // a page.
    const size_t length = std::wcslen(text);
    if (length == 0 || text[0] == L'-' || text[length - 1] == L'-')
        return false;
    const wchar_t* end = text + length;
    // The first dash splits the item. "3-5-8" gives 3-5, because ParsePage stops at the second
    // dash, while "3--5" hands "-5" to ParsePage and the item is skipped.
    const wchar_t* dash = std::find(text, end, L'-');
    if (dash == end) {
        if (!ParsePage(text, end, &range->first))
            return false;
        range->second = range->first;
        return true;
    }
    if (!ParsePage(text, dash, &range->first) || !ParsePage(dash + 1, end, &range->second))
        return false;
    // Reversed bounds are accepted: "9-4" becomes 4-9. The overlap and page tests rely on first
    // not being larger than second.
    if (range->first > range->second)
        std::swap(range->first, range->second);
    return true;
}

// Both ends belong to the range, so 1-3 and 3-5 overlap while 1-3 and 4-5 do not. Each range must
// already have its lower page first.
bool SecuritySegmentOverlap(const XEKPageRange& a, const XEKPageRange& b) { return a.first <= b.second && b.first <= a.second; }

bool SecuritySegmentNoCaseEqual(const CWideString& a, const CWideString& b) { return a.CompareNoCase(b.GetString()) == 0; }

// A range of one segment of a table.
struct OwnedRange {
    uint32_t first;
    uint32_t last;
    // Position of the segment in the table's vector, not its SegID, so that segments with equal
    // IDs still count as different owners.
    size_t owner;
};

// Sorted by first page, a range overlaps a range of another segment before
// it exactly when it starts at or before the furthest last page among the
// other segments' ranges so far. Keeping the furthest range and the
// furthest of any other segment answers that in one pass; mark is called
// with both owners of each overlap found, which reaches every segment that
// shares a page with another (possibly several times).
template <class Mark>
void SweepOverlaps(std::vector<OwnedRange>& ranges, Mark mark)
{
    // Sorting has to come before the pointers below are taken, since they point into this vector;
    // nothing moves its elements afterwards.
    std::sort(ranges.begin(), ranges.end(),
              [](const OwnedRange& a, const OwnedRange& b) { return a.first < b.first; });
    const OwnedRange* best = nullptr;
    const OwnedRange* second = nullptr; // of another owner than best
    for (const OwnedRange& range : ranges) {
        // A segment's own ranges must not count against it, so when best has the same owner, the
        // runner-up is tested instead. With A 1-10, B 2-3, A 4-5, the last range is compared with
        // B's end 3, and since 3 is below 4 there is no overlap.
        const OwnedRange* other = best != nullptr && best->owner != range.owner ? best : second;
        // A false result from mark ends the sweep, which lets callers stop at the first violation.
        if (other != nullptr && other->last >= range.first && !mark(range.owner, other->owner))
            return;
        if (best == nullptr || range.owner == best->owner) {
            if (best == nullptr || range.last > best->last)
                best = &range;
        } else if (range.last > best->last) {
            // The old best moves down instead of being dropped: its owner differs from the new
            // best's, and it reaches at least as far as the old second, so both invariants hold.
            second = best;
            best = &range;
        } else if (second == nullptr || range.last > second->last) {
            second = &range;
        }
    }
}

struct NoCaseLess {
    // Compares the strings behind the pointers, so a map can use names as keys without copying
    // them. The strings must stay in place while the map exists.
    bool operator()(const CWideString* a, const CWideString* b) const { return a->CompareNoCase(b->GetString()) < 0; }
};

// Writer results: 0, or the place's code for 1.
int Step(int result, int location) { return Propagate(result, location); }

} // namespace

// Counterpart of GetInfo. Only the struct and the pointer array are freed, because the ranges and
// the component names they refer to still belong to the segment. Null is accepted.
void FreeSegmentInfo(XEKSegmentInfo* info)
{
    if (info == nullptr)
        return;
    delete[] info->components;
    delete info;
}

void FormatPageRanges(const std::vector<XEKPageRange>& ranges, CWideString& out)
{
    std::wstring text = L"[";
    for (const XEKPageRange& range : ranges) {
        text += std::to_wstring(range.first);
        if (range.first != range.second)
            text += L"-" + std::to_wstring(range.second);
        // The blank follows the last range too: 1-3 and 5-5 give "[1-3 5 ]", and an empty list
        // gives "[]".
        text += L' ';
    }
    text += L']';
    out = text.c_str();
}

CXEKSegment::~CXEKSegment()
{
    delete pageRange;
    delete encryptMethod;
    delete component;
}

// Replaces m_ranges with what pageRange holds, either one text or a list of items. Items that
// ParseItem refuses are left out without an error, so the result can be empty. The caller must
// have checked that pageRange is not null.
int CXEKSegment::ParseRanges()
{
    m_ranges.clear();
    XEKPageRange range;
    try {
        if (pageRange->GetKind() == CBracketList::kText) {
            if (ParseItem(pageRange->GetText(), &range))
                m_ranges.push_back(range);
            return EngineResult::kOk;
        }
        for (int i = 0; i < pageRange->GetCount(); ++i) {
            const wchar_t* text = pageRange->GetItem(i).GetText();
            if (text != nullptr && ParseItem(text, &range))
                m_ranges.push_back(range);
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Converts the raw pageRange into m_ranges and then frees it, also when parsing ran out of memory,
// so from here on m_ranges alone describes the pages. A missing pageRange is an error.
int CXEKSegment::OnRead()
{
    if (pageRange == nullptr)
        return kNoPageRange;
    const int parsed = ParseRanges();
    delete pageRange;
    pageRange = nullptr;
    if (parsed != EngineResult::kOk)
        return parsed;
    // A rule violation is only reported, and reading carries on with the segment as it is. Write
    // later makes its own checks and returns errors instead.
    if (Validate() != EngineResult::kOk)
        XEKReportModelError(this, kSegmentConflict);
    return EngineResult::kOk;
}

// No range may start at page 0, and components need either a single page or at least one page
// object kind among them. A segment with no ranges passes the first test, but part names alone
// then fail the second, since it is not a single page.
int CXEKSegment::Validate() const
{
    for (const XEKPageRange& range : m_ranges)
        if (range.first == 0 || range.first > range.second)
            return kRangeStartsAtZero;
    if (HasComponents() && !IsSinglePage() && !HoldsPageObjectKind())
        return kPartsOnSeveralPages;
    return EngineResult::kOk;
}

// True only for exactly one range covering one page, such as 4-4. Two ranges are never a single
// page, even if each covers one page.
bool CXEKSegment::IsSinglePage() const
{
    return m_ranges.size() == 1 && m_ranges[0].first == m_ranges[0].second && m_ranges[0].first != 0;
}

// One kind name is enough, even when the other components are part names.
bool CXEKSegment::HoldsPageObjectKind() const
{
    if (component == nullptr)
        return false;
    return std::any_of(component->begin(), component->end(),
                       [](const CWideString& name) { return IsPageObjectKind(name.GetString()) != 0; });
}

bool CXEKSegment::CoversPage(uint32_t page) const
{
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [page](const XEKPageRange& range) { return range.first <= page && page <= range.second; });
}

bool CXEKSegment::HasComponentNamed(const CWideString& name) const
{
    if (component == nullptr)
        return false;
    return std::any_of(component->begin(), component->end(),
                       [&name](const CWideString& item) { return SecuritySegmentNoCaseEqual(item, name); });
}

// Separates the component names into kinds, collected as bits for IsComponentEncrypted, and part
// names, which are passed to CombinePath with the folder. The names are changed in place, so a
// second call would work on names already combined.
void CXEKSegment::ResolveComponents(const CWideString& folder)
{
    if (component == nullptr)
        return;
    for (CWideString& name : *component) {
        if (IsPageObjectKind(name.GetString()) != 0) {
            m_componentBits |= KindBitOf(name);
            m_hasKindComponents = 1;
        } else {
            CombinePath(name, folder);
        }
    }
}

// Takes the bounds in either order and compares the range with this segment's own ranges only;
// other segments are compared in CXEKSegmentTable::CheckOverlaps. The overlap test comes first, so
// adding 0-3 next to an existing 2-2 returns kOverlappingRange, not the page 0 code.
int CXEKSegment::AddPageRange(uint32_t a, uint32_t b)
{
    const XEKPageRange range(std::min(a, b), std::max(a, b));
    for (const XEKPageRange& existing : m_ranges)
        if (SecuritySegmentOverlap(existing, range))
            return kOverlappingRange;
    if (range.first == 0)
        return kAddRangeFirstPageZero;
    try {
        m_ranges.push_back(range);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Replaces the ranges as a whole or not at all. A count of 0 clears them.
int CXEKSegment::SetPageRanges(const XEKPageRange* ranges, int count)
{
    if (count < 0 || (ranges == nullptr && count > 0))
        return EngineResult::kInvalidArgument;
    std::vector<XEKPageRange> old;
    // Emptying m_ranges first means that new ranges are checked against each other and not against
    // those they replace. The old buffer lives on in old, so it can be restored on failure, and
    // input obtained from GetPageRanges stays readable during the loop.
    old.swap(m_ranges);
    for (int i = 0; i < count; ++i) {
        const int result = AddPageRange(ranges[i].first, ranges[i].second);
        if (result != EngineResult::kOk) {
            m_ranges.swap(old);
            return result;
        }
    }
    return EngineResult::kOk;
}

// A name already present, compared without regard to case, counts as success and changes nothing.
// Kind names fit a segment of any extent, but part names need a single page, so ranges have to be
// set before part names are added.
int CXEKSegment::AddComponent(const CWideString& name)
{
    if (HasComponentNamed(name))
        return EngineResult::kOk;
    const int bit = IsPageObjectKind(name.GetString()) != 0 ? KindBitOf(name) : 0;
    if (bit == 0 && !IsSinglePage())
        return kAddPartToSeveralPages;
    try {
        if (component == nullptr)
            component = new std::vector<CWideString>();
        component->push_back(name);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // A kind added here counts at once, as it will once the part is read
    // again.
    if (bit != 0) {
        m_componentBits |= bit;
        m_hasKindComponents = 1;
    }
    return EngineResult::kOk;
}

// Without kind components there is no restriction by kind, so the answer is 1 for any unitKind.
// With them, the matching bit decides: a segment holding only Text gives 1 for kXEKKindText and 0
// for kXEKKindImage.
int CXEKSegment::IsComponentEncrypted(int unitKind) const
{
    if (m_hasKindComponents == 0)
        return 1;
    int bit = 0;
    switch (unitKind) {
    case kXEKKindText:
        bit = kXEKComponentText;
        break;
    case kXEKKindPath:
        bit = kXEKComponentPath;
        break;
    case kXEKKindImage:
        bit = kXEKComponentImage;
        break;
    case kXEKKindAudio:
        bit = kXEKComponentAudio;
        break;
    case kXEKKindVideo:
        bit = kXEKComponentVideo;
        break;
    case kXEKKindComposite:
        // Composites give 1 whichever kinds are listed, as no bit stands for them.
        return 1;
    case kXEKKindFormControl:
        bit = kXEKComponentForm;
        break;
    case kXEKKindTable:
        bit = kXEKComponentTable;
        break;
    default:
        return 0;
    }
    return (m_componentBits & bit) != 0 ? 1 : 0;
}

// Hands out a pointer into m_ranges, which is valid only until the ranges are changed or the
// segment is deleted. On failure the outputs are left untouched.
int CXEKSegment::GetPageRanges(const XEKPageRange** ranges, int* count) const
{
    if (m_ranges.empty())
        return kNoRanges;
    *ranges = m_ranges.data();
    *count = static_cast<int>(m_ranges.size());
    return EngineResult::kOk;
}

// The caller frees the result with FreeSegmentInfo. Its ranges and names are borrowed from this
// segment, so it must not be used after the segment is deleted or its ranges or components are
// changed; adding one component can move all the names.
int CXEKSegment::GetInfo(XEKSegmentInfo** out) const
{
    if (m_ranges.empty())
        return kNoRangesForInfo;
    auto* info = new (std::nothrow) XEKSegmentInfo();
    if (info == nullptr)
        return EngineResult::kOutOfMemory;
    info->ranges = m_ranges.data();
    info->rangeCount = static_cast<int>(m_ranges.size());
    if (HasComponents()) {
        info->components = new (std::nothrow) const CWideString*[component->size()];
        if (info->components == nullptr) {
            delete info;
            return EngineResult::kOutOfMemory;
        }
        for (size_t i = 0; i < component->size(); ++i)
            info->components[i] = &(*component)[i];
        info->componentCount = static_cast<int>(component->size());
    }
    *out = info;
    return EngineResult::kOk;
}

// Copies the owned strings and lists so that both segments can be deleted independently. No parent
// is set here; CXEKSegmentDescription::Clone does that for its copies.
CXEKSegment* CXEKSegment::Clone() const
{
    auto* copy = new (std::nothrow) CXEKSegment();
    if (copy == nullptr)
        return nullptr;
    try {
        copy->segID = segID;
        if (encryptMethod != nullptr)
            copy->encryptMethod = new CWideString(*encryptMethod);
        if (component != nullptr)
            copy->component = new std::vector<CWideString>(*component);
        copy->m_ranges = m_ranges;
        copy->m_componentBits = m_componentBits;
        copy->m_hasKindComponents = m_hasKindComponents;
    } catch (const std::bad_alloc&) {
        // The destructor frees whichever members were already allocated.
        delete copy;
        return nullptr;
    }
    return copy;
}

// Checks and output alternate, so an error can leave a started element in the writer. Attributes
// must be written before the first Component child, because XML places them in the start tag.
int CXEKSegment::Write(CXMLWriter* writer) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    int result = Step(writer->StartElement(L"Segment"), kSecuritySegmentWriteStart);
    if (result != EngineResult::kOk)
        return result;
    // IDs start at 1, which agrees with AddSegment giving 1 to the first segment of an empty
    // table.
    if (segID < 1)
        return kBadSegID;
    if ((result = Step(writer->StartAttribute(L"SegID"), kWriteSegID)) != EngineResult::kOk ||
        (result = Step(writer->WriteInt(segID), kWriteSegID)) != EngineResult::kOk ||
        (result = Step(writer->EndAttribute(), kWriteSegID)) != EngineResult::kOk)
        return result;
    if (m_ranges.empty())
        return kSegmentWithoutRanges;
    CWideString ranges;
    FormatPageRanges(m_ranges, ranges);
    if ((result = Step(writer->StartAttribute(L"PageRange"), kWritePageRange)) != EngineResult::kOk ||
        (result = Step(writer->WriteString(ranges), kWritePageRange)) != EngineResult::kOk ||
        (result = Step(writer->EndAttribute(), kWritePageRange)) != EngineResult::kOk)
        return result;
    if (encryptMethod != nullptr && !encryptMethod->IsEmpty()) {
        if ((result = Step(writer->StartAttribute(L"EncryptMethod"), kWriteEncryptMethod)) != EngineResult::kOk ||
            (result = Step(writer->WriteString(*encryptMethod), kWriteEncryptMethod)) != EngineResult::kOk ||
            (result = Step(writer->EndAttribute(), kWriteEncryptMethod)) != EngineResult::kOk)
            return result;
    }
    if (HasComponents()) {
        if (!IsSinglePage() && !HoldsPageObjectKind())
            return kWriteComponentsNoKind;
        for (const CWideString& name : *component) {
            // Works on a copy because MakeRelative alters its argument and the stored name must
            // keep its resolved form. Kind words are not paths and are written unchanged.
            CWideString text = name;
            if (IsPageObjectKind(name.GetString()) == 0)
                writer->MakeRelative(text);
            if ((result = Step(writer->StartElement(L"Component"), kWriteComponent)) != EngineResult::kOk ||
                (result = Step(writer->WriteString(text), kWriteComponent)) != EngineResult::kOk ||
                (result = Step(writer->EndElement(L"Component"), kWriteComponent)) != EngineResult::kOk)
                return result;
        }
    }
    return Step(writer->EndElement(L"Segment"), kSecuritySegmentWriteEnd);
}

// Applies to one pair the rules that CheckOverlaps applies to a whole table; a change to one needs
// the same change in the other. Two segments on page 3 holding Text and Image pass, while Text and
// text give kOverlapSharedComponent.
int CheckSegmentOverlap(const CXEKSegment& a, const CXEKSegment& b)
{
    bool overlap = false;
    for (const XEKPageRange& x : a.GetRanges()) {
        // The assignment inside the condition is intended: it carries the result out to the test
        // that ends the outer loop.
        for (const XEKPageRange& y : b.GetRanges())
            if ((overlap = SecuritySegmentOverlap(x, y)))
                break;
        if (overlap)
            break;
    }
    if (!overlap)
        return EngineResult::kOk;
    for (const CXEKSegment* segment : {&a, &b}) {
        if (!segment->HasComponents())
            return kOverlapWithoutComponents;
        if (!segment->IsSinglePage() && !segment->HoldsPageObjectKind())
            return kOverlapWithoutKind;
    }
    // Both segments are known to have components by now, so component is dereferenced without a
    // null test.
    for (const CWideString& name : *a.component)
        if (b.HasComponentNamed(name))
            return kOverlapSharedComponent;
    return EngineResult::kOk;
}

// Checks the table in two stages instead of comparing every pair: one sweep over all ranges finds
// segments that share pages without being allowed to, then one sweep per component name finds
// shared components. Overlaps within a single segment are not reported, since the sweep compares
// different owners only.
int CXEKSegmentTable::CheckOverlaps() const
{
    if (segment == nullptr || segment->size() < 2)
        return EngineResult::kOk;
    try {
        std::vector<OwnedRange> ranges;
        for (size_t i = 0; i < segment->size(); ++i)
            for (const XEKPageRange& range : (*segment)[i]->GetRanges())
                ranges.push_back(OwnedRange{range.first, range.second, i});
        // Each segment that shares a page with another: components, and
        // kinds unless it is a single page.
        int result = EngineResult::kOk;
        // Both owners are tested because either may break the rule. result is set only on a
        // violation, so a valid second owner does not erase the error of the first.
        SweepOverlaps(ranges, [&](size_t x, size_t y) {
            for (size_t owner : {x, y}) {
                const CXEKSegment& s = *(*segment)[owner];
                if (!s.HasComponents())
                    result = kOverlapWithoutComponents;
                else if (!s.IsSinglePage() && !s.HoldsPageObjectKind())
                    result = kOverlapWithoutKind;
            }
            return result == EngineResult::kOk;
        });
        if (result != EngineResult::kOk)
            return result;
        // No two segments that share a page share a component: the ranges
        // of the segments holding one name must not overlap.
        std::map<const CWideString*, std::vector<size_t>, NoCaseLess> holders;
        for (size_t i = 0; i < segment->size(); ++i) {
            const CXEKSegment& s = *(*segment)[i];
            if (!s.HasComponents())
                continue;
            for (const CWideString& name : *s.component) {
                std::vector<size_t>& owners = holders[&name];
                // Segments are visited in ascending order, so looking at the last entry is enough
                // to keep a name repeated within one segment from listing it twice.
                if (owners.empty() || owners.back() != i)
                    owners.push_back(i);
            }
        }
        for (const auto& entry : holders) {
            if (entry.second.size() < 2)
                continue;
            std::vector<OwnedRange> named;
            for (size_t owner : entry.second)
                for (const XEKPageRange& range : (*segment)[owner]->GetRanges())
                    named.push_back(OwnedRange{range.first, range.second, owner});
            // These segments all hold the same name, so the first shared page is already a
            // conflict and the sweep stops there.
            SweepOverlaps(named, [&](size_t, size_t) {
                result = kOverlapSharedComponent;
                return false;
            });
            if (result != EngineResult::kOk)
                return result;
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Like the segment's OnRead, this reports a conflict and still succeeds, so the table remains
// loaded.
int CXEKSegmentTable::OnRead()
{
    if (CheckOverlaps() != EngineResult::kOk)
        XEKReportModelError(this, kSegmentConflict);
    return EngineResult::kOk;
}

// The IDs are gathered in m_ids, so the returned array is valid only until the next call or the
// end of the table. A table without segments succeeds with null and 0.
int CXEKSegmentTable::GetSegmentIDs(const int32_t** ids, int* count)
{
    *ids = nullptr;
    *count = 0;
    m_ids.clear();
    if (segment == nullptr || segment->empty())
        return EngineResult::kOk;
    try {
        for (const CXEKSegment* s : *segment)
            m_ids.push_back(s->segID);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    *ids = m_ids.data();
    *count = static_cast<int>(m_ids.size());
    return EngineResult::kOk;
}

// Returns the first match in table order. Segments that list only part names are passed over
// although they cover the page, because they apply to those parts and not to the page itself.
int CXEKSegmentTable::FindSegmentOfPage(uint32_t page, int32_t* segID) const
{
    if (segment != nullptr) {
        for (const CXEKSegment* s : *segment) {
            if (!s->CoversPage(page))
                continue;
            if (!s->HasComponents() || s->HoldsPageObjectKind()) {
                *segID = s->segID;
                return EngineResult::kOk;
            }
        }
    }
    return EngineResult::kFailed;
}

// Finds the first segment with this component, ignoring case. The name is compared with the stored
// form, which for part names read from a document is the one left by ResolveComponents.
int CXEKSegmentTable::FindSegmentOfPartName(const CWideString& name, int32_t* segID) const
{
    if (segment != nullptr) {
        for (const CXEKSegment* s : *segment) {
            if (s->HasComponentNamed(name)) {
                *segID = s->segID;
                return EngineResult::kOk;
            }
        }
    }
    return EngineResult::kFailed;
}

// The segment returned still belongs to the table and is gone after RemoveSegment or
// RemoveAllSegments.
CXEKSegment* CXEKSegmentTable::FindSegment(int32_t segID) const
{
    if (segment == nullptr)
        return nullptr;
    for (CXEKSegment* s : *segment)
        if (s->segID == segID)
            return s;
    return nullptr;
}

// The new segment has no components yet. If it shares a page with another, one must be added
// before Write, or CheckOverlaps returns kOverlapWithoutComponents. Sharing is therefore limited
// to a single new page over segments that name components themselves.
int CXEKSegmentTable::AddSegment(uint32_t first, uint32_t last, int32_t* segID)
{
    const XEKPageRange range(std::min(first, last), std::max(first, last));
    try {
        if (segment == nullptr)
            segment = new std::vector<CXEKSegment*>();
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    int32_t largest = 0;
    for (const CXEKSegment* s : *segment) {
        // The new ID is one above the largest in use: with 1 and 4 present it is 5. Gaps are not
        // filled, but removing the segment with the largest ID frees that number for the next one.
        largest = std::max(largest, s->segID);
        const bool overlaps = std::any_of(s->GetRanges().begin(), s->GetRanges().end(),
                                          [&range](const XEKPageRange& r) { return SecuritySegmentOverlap(r, range); });
        if (!overlaps)
            continue;
        if (!s->HasComponents())
            return kAddOverNoComponents;
        if (!s->IsSinglePage() && !s->HoldsPageObjectKind())
            return kAddOverNoKind;
        if (range.first != range.second)
            return kAddSeveralPagesOver;
    }
    if (range.first == 0)
        return kAddFirstPageZero;
    std::unique_ptr<CXEKSegment> added(new (std::nothrow) CXEKSegment());
    if (added == nullptr)
        return EngineResult::kOutOfMemory;
    added->segID = largest + 1;
    const int ranged = added->AddPageRange(range.first, range.second);
    if (ranged != EngineResult::kOk)
        return ranged;
    added->SetParent(this);
    try {
        // Ownership passes to the table only after push_back has succeeded; if it throws, added
        // still frees the segment.
        segment->push_back(added.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    *segID = added.release()->segID;
    return EngineResult::kOk;
}

// Deletes the first segment with this ID; the others keep theirs. Returning right after erase
// matters, since the iterator is no longer valid.
int CXEKSegmentTable::RemoveSegment(int32_t segID)
{
    if (segment == nullptr)
        return EngineResult::kFailed;
    for (auto it = segment->begin(); it != segment->end(); ++it) {
        if ((*it)->segID == segID) {
            delete *it;
            segment->erase(it);
            return EngineResult::kOk;
        }
    }
    return EngineResult::kFailed;
}

void CXEKSegmentTable::RemoveAllSegments() { XEKDeleteOwnedList(segment); }

int CXEKSegmentTable::Write(CXMLWriter* writer) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (segment == nullptr || segment->empty())
        return kNoSegments;
    // Checking before the first StartElement means an empty or conflicting table produces no
    // output at all.
    const int checked = CheckOverlaps();
    if (checked != EngineResult::kOk)
        return checked;
    int result = Step(writer->StartElement(L"SegmentTable"), kWriteTableStart);
    // The loop condition also covers a failed StartElement, in which case no segment is written.
    // Segment errors are returned unchanged.
    for (size_t i = 0; i < segment->size() && result == EngineResult::kOk; ++i)
        result = (*segment)[i]->Write(writer);
    if (result != EngineResult::kOk)
        return result;
    return Step(writer->EndElement(L"SegmentTable"), kWriteTableEnd);
}

// The table is a member rather than a separate node on the heap, so its parent link is set here as
// well. The result is that of the base class alone.
int CXEKSegmentDescription::SetParent(CXEKNode* parent)
{
    const int result = CXEKNode::SetParent(parent);
    segmentTable.SetParent(this);
    return result;
}

// Accepts either slash as separator and looks up a copy with forward slashes: "\Doc\1.xml" is
// searched as "/Doc/1.xml", while "Doc/1.xml" is refused for lacking a leading slash.
int CXEKSegmentDescription::FindSegmentOfPartPath(const CWideString& path, int32_t* segID) const
{
    if (!path.IsEmpty() && path[0] != L'/' && path[0] != L'\\')
        return kPathNotAbsolute;
    CWideString name = path;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[static_cast<uint32_t>(i)] == L'\\')
            name.SetAt(static_cast<uint32_t>(i), L'/');
    return segmentTable.FindSegmentOfPartName(name, segID) == EngineResult::kOk ? EngineResult::kOk : kPathNotFound;
}

// An empty key is returned as null with length 0, and a segment without its own EncryptMethod
// gives an empty method; segmentMethod is not substituted. The outputs are untouched if the ID is
// unknown.
int CXEKSegmentDescription::GetSegmentKey(int32_t segID, const unsigned char** key, int* length,
                                          CWideString* method) const
{
    const CXEKSegment* s = segmentTable.FindSegment(segID);
    if (s == nullptr)
        return EngineResult::kFailed;
    *key = s->GetKey().empty() ? nullptr : s->GetKey().data();
    *length = static_cast<int>(s->GetKey().size());
    *method = s->encryptMethod != nullptr ? *s->encryptMethod : CWideString();
    return EngineResult::kOk;
}

int CXEKSegmentDescription::SetSegmentKey(int32_t segID, const unsigned char* key, int length)
{
    CXEKSegment* s = segmentTable.FindSegment(segID);
    if (s == nullptr)
        return EngineResult::kFailed;
    try {
        s->SetKey(key, length);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Writes SegmentMethod ahead of the table. The method is required, but it is tested after the
// element has been started, so that error leaves the started element in the writer.
int CXEKSegmentDescription::Write(CXMLWriter* writer) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    int result = Step(writer->StartElement(L"SegmentDescription"), kWriteDescriptionStart);
    if (result != EngineResult::kOk)
        return result;
    if (segmentMethod.IsEmpty())
        return kNoSegmentMethod;
    if ((result = Step(writer->StartElement(L"SegmentMethod"), kWriteMethod)) != EngineResult::kOk ||
        (result = Step(writer->WriteString(segmentMethod), kWriteMethod)) != EngineResult::kOk ||
        (result = Step(writer->EndElement(L"SegmentMethod"), kWriteMethod)) != EngineResult::kOk)
        return result;
    if ((result = segmentTable.Write(writer)) != EngineResult::kOk)
        return result;
    return Step(writer->EndElement(L"SegmentDescription"), kWriteDescriptionEnd);
}

CXEKSegmentDescription* CXEKSegmentDescription::Clone() const
{
    std::unique_ptr<CXEKSegmentDescription> copy(new (std::nothrow) CXEKSegmentDescription());
    if (copy == nullptr)
        return nullptr;
    try {
        copy->segmentMethod = segmentMethod;
        // Parent links have to lead to the copy; taken from the source, they would tie the new
        // nodes to the old tree.
        copy->segmentTable.SetParent(copy.get());
        if (segmentTable.segment != nullptr) {
            copy->segmentTable.segment = new std::vector<CXEKSegment*>();
            for (const CXEKSegment* s : *segmentTable.segment) {
                std::unique_ptr<CXEKSegment> cloned(s->Clone());
                if (cloned == nullptr)
                    return nullptr;
                cloned->SetParent(&copy->segmentTable);
                // As in AddSegment, release comes after push_back, so a throw in between does not
                // leak the cloned segment.
                copy->segmentTable.segment->push_back(cloned.get());
                cloned.release();
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}
