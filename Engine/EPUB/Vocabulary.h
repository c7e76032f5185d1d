// The EPUB engine's vocabulary: the lookup maps from the names a book uses
// (XHTML tags and attributes, character sets, CSS properties, keyword values,
// units, at-rules and colours) to the small integer ids the chapter reader,
// the element handlers and the style code work with. It is built once per
// process by the engine's start (InitEPKEngine) and only read while books are
// open, by any thread, without locks.
//
// Every lookup ignores ASCII case. Names from the XML reader are looked up as
// zero-terminated wide texts; names inside CSS text as [begin, end) ranges,
// so a name need not be copied out of its text to be found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

class CEPKTagHandler;

// The one case rule of every EPUB name: ASCII A-Z fold to a-z, nothing else.
inline wchar_t EPKFoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
// Two zero-terminated names equal under that rule; false when either is null.
bool EPKEqualNoCase(const wchar_t* a, const wchar_t* b);

// Order of the maps keyed by zero-terminated names: a null name first, then
// unit by unit with A-Z folded to a-z; a shorter name that agrees up to its
// end orders first.
struct EPKNameLess {
    bool operator()(const wchar_t* a, const wchar_t* b) const;
};

// A key inside 32-bit text: [begin, end), not terminated.
struct EPKRange {
    const wchar_t* begin = nullptr;
    const wchar_t* end = nullptr;

    bool IsEmpty() const { return begin == nullptr || end == nullptr || end <= begin; }
};

// A range over a whole zero-terminated text.
EPKRange EPKRangeOf(const wchar_t* text);

// Order of the range maps: an empty or null range first; characters agree
// when equal or the same ASCII letter in another case; at the first
// disagreement the characters compare with A-Z folded; a range that ends
// first orders first.
struct EPKRangeLess {
    bool operator()(const EPKRange& a, const EPKRange& b) const;
};
// The same order as -1, 0 or 1.
int EPKRangeCompare(const EPKRange& a, const EPKRange& b);

// The white space of CSS tokens: the "C" locale's space class (tab, line
// feed, vertical tab, form feed, carriage return, space), whatever locale
// the process runs in, so a sheet reads the same everywhere.
inline bool EPKIsCssSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Narrows the range over white space (EPKIsCssSpace) at both ends; true when
// something is left.
bool EPKTrimRange(EPKRange& range);

// Walks *cursor along the value of an at-rule or a "src" declaration and
// finds the quoted or bracketed name in it ("url(\"a.ttf\");" gives a.ttf).
// 1 with the name in *value when ";", a line feed or a carriage return ends
// the value after a complete name (the cursor then stands after that
// character); 0 otherwise, and at the end of the text with the cursor on its
// terminator.
int EPKExtractQuotedValue(const wchar_t** cursor, EPKRange* value);

// A tag of the tag map: its id and the handler of its elements (none when
// the engine only needs to know the tag).
struct EPKTagEntry {
    int tagId = 0;
    CEPKTagHandler* handler = nullptr; // owned by the vocabulary
};

// A colour keyword's value, each component 0 to 255.
struct EPKArgb {
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The maps of XML attribute names and values.
enum class EPKAttributeMap {
    kAnchor,     // "target", "href" of links
    kGeneral,    // "class", "style", "align", "id", ...
    kSvgShape,   // attributes of the SVG shapes
    kSvgPicture, // attributes of svg and image
    kLinkTarget, // values of "target": "_blank" 1 ... "_top" 4
    kLink,       // attributes of link elements
    kFrame,      // attributes of frames
};

// The CSS keyword families, one map each.
enum class EPKValueMap {
    kAtRule,
    kTextAlign,
    kFontSize,
    kFontWeight,
    kFontStyle,
    kPageBreak,
    kTextDecoration,
    kBackgroundPosition,
    kTextTransform,
    kFontVariant,
    kBackgroundRepeat,
    kBackgroundAttachment,
    kBorderStyle,
    kDisplay,
    kWhiteSpace,
    kDirection,
    kFloat,
    kBorderWidth,
    kUnicodeBidi,
    kUnit,
    kGenericFontFamily,
    kVerticalAlign,
    kListStyleType,
    kListStylePosition,
    kBorderCollapse,
    kCaptionSide,
    kEmptyCells,
    kTableLayout,
    kRubyPosition,
    kRubyAlign,
    kCount
};

class CEPKVocabulary {
public:
    CEPKVocabulary();
    // Deletes every element handler of the tag map.
    ~CEPKVocabulary();
    CEPKVocabulary(const CEPKVocabulary&) = delete;
    CEPKVocabulary& operator=(const CEPKVocabulary&) = delete;

    // Each lookup answers null, -1 or false for a name it does not know.
    const EPKTagEntry* FindTag(const wchar_t* name) const;
    int FindAttribute(EPKAttributeMap map, const wchar_t* name) const;
    // The code page of a character-set name (936, 950, 932, 949); 0 unknown.
    int FindCodePage(const wchar_t* name) const;
    int FindProperty(EPKRange name) const;
    bool FindValue(EPKValueMap map, EPKRange keyword, int& value) const;
    // The tag id of an element name inside a selector; 0 unknown.
    int FindSelectorTag(EPKRange name) const;
    bool FindColor(EPKRange keyword, EPKArgb& color) const;

    // Sizes, for the checks of the tables.
    size_t ColorCount() const { return m_colors.size(); }
    size_t TagCount() const { return m_tags.size(); }
    size_t PropertyCount() const { return m_properties.size(); }

private:
    friend bool EPKBuildVocabulary(CEPKVocabulary* vocabulary);

    // Every element, attribute and declaration asks these maps: names are
    // hashed with A-Z folded rather than ordered, so a lookup costs one pass
    // over the name. The keys are views of the engine's constant tables.
    struct FoldedHash {
        size_t operator()(std::wstring_view name) const
        {
            uint64_t hash = 1469598103934665603ull;
            for (wchar_t c : name) {
                hash ^= static_cast<uint32_t>(EPKFoldAscii(c));
                hash *= 1099511628211ull;
            }
            return static_cast<size_t>(hash ^ (hash >> 29));
        }
    };
    struct FoldedEqual {
        bool operator()(std::wstring_view a, std::wstring_view b) const
        {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i) {
                if (EPKFoldAscii(a[i]) != EPKFoldAscii(b[i]))
                    return false;
            }
            return true;
        }
    };
    template <class Value>
    using FoldedMap = std::unordered_map<std::wstring_view, Value, FoldedHash, FoldedEqual>;
    using NameMap = FoldedMap<int>;
    using RangeMap = FoldedMap<int>;

    const NameMap& AttributeMap(EPKAttributeMap map) const;
    NameMap& AttributeMap(EPKAttributeMap map);

    FoldedMap<EPKTagEntry> m_tags;
    NameMap m_anchorAttributes;
    NameMap m_generalAttributes;
    NameMap m_svgShapeAttributes;
    NameMap m_svgPictureAttributes;
    NameMap m_linkTargets;
    NameMap m_linkAttributes;
    NameMap m_frameAttributes;
    NameMap m_codePages;
    RangeMap m_properties;
    RangeMap m_values[static_cast<int>(EPKValueMap::kCount)];
    RangeMap m_selectorTags;
    FoldedMap<EPKArgb> m_colors;
};

// Fills an empty vocabulary from the engine's tables: colours, properties
// and keyword values, tags and selector tags, then the attribute and
// character-set maps. A repeated name keeps the value stored last. False
// when memory runs out.
bool EPKBuildVocabulary(CEPKVocabulary* vocabulary);

// Builds the process's vocabulary once: 0 not yet run, 1 built, -1 failed
// (a failed set-up is not retried until the tear-down). True when built.
bool EPKSetUpVocabulary();
// Frees the vocabulary and sets the state back to 0.
void EPKTearDownVocabulary();
int EPKVocabularyState();
// The process's vocabulary; null unless the set-up succeeded.
const CEPKVocabulary* EPKGetVocabulary();
// Changes each time a vocabulary is built: an entry kept from one
// vocabulary is valid while this stays the same.
uint64_t EPKVocabularyGeneration();
