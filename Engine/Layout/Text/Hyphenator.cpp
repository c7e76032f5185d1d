/*
 * Finds the places where a word may be hyphenated, using digit-weighted letter patterns and, for
 * English, a list of exceptions. SelectLanguage comes first: it loads and sorts a pattern list
 * once per language, keeps it in m_cache and points m_current at it. Hyphenate then tries the
 * exceptions, and failing those puts dots around the word, lets ApplyPatterns merge the weights of
 * the matching patterns, and keeps the breaks that have enough letters on both sides. The working
 * buffers are members, so one instance handles one word at a time.
 */
#include "Engine/Layout/Text/Hyphenator.h"

#include <algorithm>
#include <cctype>

#include "Engine/Layout/LayoutResourceRoot.h"
#include "Engine/Layout/Text/LayoutResource.h"

namespace {

bool IsPatternDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Whatever fails this test becomes a dot in Hyphenate, which the patterns read as a word edge.
bool IsHyphenLetter(wchar_t c)
{
    return c == L'\'' || c == L'^' || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == 0xC4 || c == 0xD6 ||
           c == 0xDC || c == 0xDF || c == 0xE4 || c == 0xF6 || c == 0xFC;
}

// The capital umlauts lie 32 below their small forms just as A-Z do: 0xC4 becomes 0xE4. The sharp
// s, the apostrophe and the circumflex pass through unchanged.
wchar_t LowerHyphenLetter(wchar_t c)
{
    if ((c >= L'A' && c <= L'Z') || c == 0xC4 || c == 0xD6 || c == 0xDC) {
        return static_cast<wchar_t>(c + 32);
    }
    return c;
}

// Compares two letter strings in the list order: letter by letter as signed
// 32-bit values, on a common prefix the shorter first.
int CompareLetters(const wchar_t* x, int nx, const wchar_t* y, int ny)
{
    const int n = std::min(nx, ny);
    for (int i = 0; i < n; ++i) {
        const int32_t a = static_cast<int32_t>(x[i]);
        const int32_t b = static_cast<int32_t>(y[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (nx == ny) {
        return 0;
    }
    return nx < ny ? -1 : 1;
}

// Compares a pattern's letters with a key of k characters in the list order.
int ComparePatternKey(const HyphenPattern* p, const wchar_t* key, int k)
{
    return CompareLetters(p->Letters(), p->LetterCount(), key, k);
}

const wchar_t* PatternFile(int code)
{
    switch (code) {
    case kHyphenEnglish:
        return L"Resource/Hyphen/en.pattern";
    case kHyphenGerman:
        return L"Resource/Hyphen/de.pattern";
    case kHyphenGermanTraditional:
        return L"Resource/Hyphen/de-traditional.pattern";
    default:
        return nullptr;
    }
}

} // namespace

HyphenPattern::HyphenPattern(const wchar_t* text, int length) { Parse(text, length); }

// Splits a pattern into its letters and the digits between them. A digit is stored at the index of
// the letter that follows it: "a1bc" gives the letters "abc" and the weights 0, 1, 0, 0. Of
// several digits in a row the last one stays.
void HyphenPattern::Parse(const wchar_t* text, int length)
{
    int letters = 0;
    for (int i = 0; i < length; ++i) {
        if (!IsPatternDigit(text[i])) {
            ++letters;
        }
    }
    m_count = letters;
    m_letters.reset(new wchar_t[static_cast<size_t>(letters) + 1]);
    // One weight more than there are letters, since a digit may also follow the last letter. The
    // empty parentheses zero the array, so places without a digit weigh 0.
    m_weights.reset(new uint8_t[static_cast<size_t>(letters) + 1]());
    int k = 0;
    for (int i = 0; i < length; ++i) {
        if (IsPatternDigit(text[i])) {
            m_weights[static_cast<size_t>(k)] = static_cast<uint8_t>(text[i] - L'0');
        } else {
            m_letters[static_cast<size_t>(k++)] = text[i];
        }
    }
    m_letters[static_cast<size_t>(letters)] = 0;
}

// Keeps the larger weight at each place, so the order in which patterns are merged does not
// matter. The caller passes the address where the match starts, with at least m_count + 1 entries
// from there on.
void HyphenPattern::MergeWeights(uint8_t* weights) const
{
    for (int i = 0; i <= m_count; ++i) {
        if (m_weights[static_cast<size_t>(i)] > weights[i]) {
            weights[i] = m_weights[static_cast<size_t>(i)];
        }
    }
}

bool HyphenPatternLess(const HyphenPattern* a, const HyphenPattern* b)
{
    return ComparePatternKey(a, b->Letters(), b->LetterCount()) < 0;
}

// Orders a word against an exception entry as if the entry had no hyphens: "table" against
// "ta-ble" gives 0. The result is positive when the word sorts after the entry.
int CompareWithException(const wchar_t* word, int length, const std::wstring& entry)
{
    size_t j = 0;
    for (int i = 0; i < length; ++i) {
        if (j < entry.size() && entry[j] == L'-') {
            ++j;
        }
        if (j >= entry.size()) {
            return 1;
        }
        if (word[i] != entry[j]) {
            return word[i] > entry[j] ? 1 : -1;
        }
        ++j;
    }
    // A hyphen at the very end must not make the entry count as longer than the word.
    if (j < entry.size() && entry[j] == L'-') {
        ++j;
    }
    return j < entry.size() ? -1 : 0;
}

CHyphenator::CHyphenator() = default;

CHyphenator::~CHyphenator() { Clear(); }

void CHyphenator::Clear()
{
    m_cache.clear();
    // Points into m_cache, so it has to go with it. m_language keeps its value, which is why
    // SelectLanguage also tests m_current before taking its short way.
    m_current = nullptr;
    m_exceptions.clear();
}

bool CHyphenator::LoadPatterns(const wchar_t* relativePath, PatternList& list)
{
    std::wstring text;
    if (!ReadLayoutResourceText(LayoutResourcePath(relativePath), text)) {
        return false;
    }
    ++m_filesRead;
    for (const std::wstring& line : SplitResourceLines(text)) {
        if (line[0] == L';') {
            continue;
        }
        list.push_back(std::make_unique<HyphenPattern>(line.c_str(), static_cast<int>(line.size())));
    }
    // Sorted by their letters laid out side by side rather than through each
    // pattern's own allocations: the same comparisons in the same order, so
    // the list ends in the same order, at a fraction of the memory reads.
    struct SortKey {
        const wchar_t* letters;
        int count;
        uint32_t index;
    };
    std::vector<SortKey> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        keys.push_back({list[i]->Letters(), list[i]->LetterCount(), static_cast<uint32_t>(i)});
    }
    // Patterns with the same letters may end up in any order; ApplyPatterns merges them all by
    // maximum.
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        return CompareLetters(a.letters, a.count, b.letters, b.count) < 0;
    });
    PatternList sorted;
    sorted.reserve(list.size());
    for (const SortKey& key : keys) {
        // Moving the pointer leaves the pattern itself in place, so the letter addresses held in
        // keys stay valid.
        sorted.push_back(std::move(list[key.index]));
    }
    list = std::move(sorted);
    return !list.empty();
}

bool CHyphenator::SelectLanguage(int code)
{
    // Layout selects its language for every paragraph: the root is only
    // tested here, no path is made of it.
    const wchar_t* root = GetLayoutResourceRoot();
    // Returns with the earlier selection untouched, so callers must go by the result: Hyphenate
    // would still use the previous language.
    if (root == nullptr || *root == 0 || code == kHyphenNone) {
        return false;
    }
    if (code == m_language && m_current != nullptr) {
        return !m_current->empty();
    }
    m_language = code;
    m_current = nullptr;
    auto cached = m_cache.find(code);
    // Only lists that loaded with at least one pattern are cached, so a hit needs no test for
    // emptiness.
    if (cached != m_cache.end()) {
        m_current = cached->second.get();
        return true;
    }
    // The result is ignored because English also works from patterns alone. The exceptions stay in
    // memory when another language is selected, and a later return to English finds its list in
    // the cache.
    if (code == kHyphenEnglish) {
        LoadExceptions();
    }
    const wchar_t* file = PatternFile(code);
    if (file == nullptr) {
        return false;
    }
    auto list = std::make_unique<PatternList>();
    if (!LoadPatterns(file, *list)) {
        return false;
    }
    m_current = list.get();
    m_cache[code] = std::move(list);
    return true;
}

// Accepts "en" and "de" in any letter case; any other name returns false and leaves the selection
// as it was.
bool CHyphenator::SelectLanguageByName(const char* name)
{
    if (name == nullptr) {
        return false;
    }
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "en") {
        return SelectLanguage(kHyphenEnglish);
    }
    if (lower == "de") {
        return SelectLanguage(kHyphenGerman);
    }
    return false;
}

// Entries are stored in file order without sorting. LookupException searches by halving, so the
// file must already be in order of its lower-case letters, hyphens ignored.
bool CHyphenator::LoadExceptions()
{
    m_exceptions.clear();
    std::wstring text;
    if (!ReadLayoutResourceText(LayoutResourcePath(L"Resource/Hyphen/en.pattern.exception"), text)) {
        return false;
    }
    for (std::wstring& line : SplitResourceLines(text)) {
        if (line[0] == L';') {
            continue;
        }
        for (wchar_t& c : line) {
            if ((c >= L'A' && c <= L'Z') || c == 0xC4 || c == 0xD6 || c == 0xDC) {
                c = static_cast<wchar_t>(c + 32);
            }
        }
        m_exceptions.push_back(std::move(line));
    }
    return !m_exceptions.empty();
}

// Writes flags only on a match; otherwise they stay as the caller set them.
bool CHyphenator::LookupException(const wchar_t* word, int length, std::vector<uint8_t>& flags)
{
    if (m_language != kHyphenEnglish || m_exceptions.empty() || word == nullptr || length <= 0) {
        return false;
    }
    std::wstring lower(word, static_cast<size_t>(length));
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c + 32);
        } else if (c < L'a' || c > L'z') {
            // Only words made wholly of A-Z and a-z are looked up, so "don't" goes to the
            // patterns.
            return false;
        }
    }
    size_t lo = 0;
    size_t hi = m_exceptions.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int cmp = CompareWithException(lower.c_str(), length, m_exceptions[mid]);
        if (cmp == 0) {
            const std::wstring& entry = m_exceptions[mid];
            flags.assign(static_cast<size_t>(length) + 1, 0);
            size_t marks = 0;
            for (size_t i = 0; i < entry.size(); ++i) {
                const wchar_t c = entry[i];
                if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
                    continue;
                }
                // Subtracting the marks already passed turns an entry index into a word index. In
                // "hy-phen-ate" the hyphens at 2 and 7 set flags 2 and 6.
                const size_t at = i - marks;
                if (at < flags.size()) {
                    flags[at] = 1;
                }
                ++marks;
            }
            // An entry without hyphens also ends here, with all flags 0: that word is not to be
            // broken.
            return true;
        }
        if (cmp > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return false;
}

// Expects the word with one extra character at each end and returns a flag for each place in the
// bare word, its end included.
void CHyphenator::ApplyPatterns(const wchar_t* text, int length, std::vector<uint8_t>& flags)
{
    const int n = length;
    const int wordLength = n - 2;
    flags.assign(static_cast<size_t>(wordLength > 0 ? wordLength + 1 : 1), 0);
    if (m_current == nullptr || m_current->empty() || n < 3) {
        return;
    }
    m_weights.assign(static_cast<size_t>(n) + 1, 0);
    const PatternList& list = *m_current;
    // Matches starting at the last letter or the closing dot are not tried; they could only weigh
    // places that Hyphenate does not read.
    for (int s = 0; s <= n - 3; ++s) {
        auto from = list.begin();
        for (int k = 1; k <= n - s; ++k) {
            // Longer keys sort after shorter ones with the same start, so the
            // search for this key can begin where the last one ended.
            from = std::lower_bound(from, list.end(), k, [&](const std::unique_ptr<HyphenPattern>& p, int len) {
                return ComparePatternKey(p.get(), text + s, len) < 0;
            });
            if (from == list.end()) {
                break;
            }
            const int cmp = ComparePatternKey(from->get(), text + s, k);
            if (cmp == 0) {
                for (auto same = from; same != list.end() && ComparePatternKey(same->get(), text + s, k) == 0; ++same) {
                    (*same)->MergeWeights(m_weights.data() + s);
                }
                continue;
            }
            // The first pattern at or after the key does not start with the
            // key: no longer key from this start can match either.
            const HyphenPattern* p = from->get();
            if (p->LetterCount() < k || !std::equal(text + s, text + s + k, p->Letters())) {
                break;
            }
        }
    }
    for (int i = 0; i <= wordLength; ++i) {
        // The added 1 steps over the leading dot. An odd weight allows a break and an even one
        // forbids it, so where weights 1 and 2 meet, the 2 wins and there is no break.
        flags[static_cast<size_t>(i)] = (m_weights[static_cast<size_t>(i) + 1] & 1) != 0 ? 1 : 0;
    }
}

// Sets flags[i] to 1 where a break may come before word[i]; flags gets length + 1 entries.
void CHyphenator::Hyphenate(std::vector<uint8_t>& flags, const wchar_t* word, int length)
{
    if (word == nullptr || length < 0) {
        flags.assign(1, 0);
        return;
    }
    const size_t L = static_cast<size_t>(length);
    flags.assign(L + 1, 0);
    if (m_language == kHyphenEnglish && LookupException(word, length, flags)) {
        return;
    }
    // Everything starts as a dot and only letters are written over it, so the parts of
    // "well-known" each have word edges for the patterns.
    m_normalised.assign(L + 2, L'.');
    m_isLetter.assign(L, 0);
    for (size_t i = 0; i < L; ++i) {
        if (IsHyphenLetter(word[i])) {
            m_normalised[i + 1] = LowerHyphenLetter(word[i]);
            m_isLetter[i] = 1;
        }
    }
    std::vector<uint8_t> raw;
    ApplyPatterns(m_normalised.data(), length + 2, raw);
    auto letterOrHyphen = [&](size_t i) { return m_isLetter[i] != 0 || word[i] == L'-'; };
    // Leaves at least two characters on each side, which also keeps i - 2 and i + 1 inside the
    // word. Words shorter than four characters get no break here.
    for (size_t i = 2; i + 2 <= L; ++i) {
        // After a written hyphen the patterns are not asked; two letters or hyphens on each side
        // of it are enough. "well-known" may break at 5, while "x-ray" has too little before its
        // hyphen.
        if (word[i - 1] == L'-') {
            flags[i] =
                (i >= 3 && letterOrHyphen(i - 3) && letterOrHyphen(i - 2) && letterOrHyphen(i) && letterOrHyphen(i + 1))
                    ? 1
                    : 0;
        } else {
            flags[i] =
                (raw[i] == 1 && m_isLetter[i - 2] && m_isLetter[i - 1] && m_isLetter[i] && m_isLetter[i + 1]) ? 1 : 0;
        }
    }
}
