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

#include <cstddef>
#include <cstdint>
#include <vector>

class IEPKStyleHost;
class CEPKStyle;
class CEPKRuleEntries;
struct EPKElement;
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

// The matched style of the last element of the stack (outermost first);
// EPKEmptyStyle when no rule matches or the stack is empty. Null only when
// memory runs out. With ancestors (the filter of every element above the
// last), rules asking for an ancestor the filter rules out are passed over
// without walking the stack.
const CEPKStyle* MatchElement(IEPKStyleHost* host, const std::vector<EPKElement*>& elements,
                              const std::vector<int>& sheets, const EPKKeyFilter* ancestors = nullptr);
// Adds the entries of one vector that match the last element to the list,
// each after the hint and before the first match of its run it does not
// outrank.
void CollectBucketMatches(const CEPKRuleEntries& entries, std::vector<EPKMatch>& matches, size_t hint,
                          const std::vector<EPKElement*>& elements, const std::vector<int>& sheets,
                          const EPKKeyFilter* ancestors = nullptr);
// The computed style of a run inside the open elements whose matched style
// ids are given, outermost first. With startEmpty only the inherited groups
// come through; without, the innermost record is taken whole. Null only when
// memory runs out.
const CEPKStyle* GetComputedStyle(IEPKStyleHost* host, const std::vector<int>& ids, uint16_t usage, bool startEmpty);
