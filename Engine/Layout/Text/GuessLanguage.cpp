#include "Engine/Layout/Text/GuessLanguage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <map>
#include <strings.h>
#include <vector>

#include "Engine/Base/NumberParse.h"
#include "Engine/Layout/Text/LayoutResource.h"

namespace {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

using TrigramModel = std::vector<std::pair<std::wstring, int>>;

// The trigrams of 0..U+1FFFFF pack into one 64-bit key (21 bits each) that
// sorts as the three characters do.
constexpr int32_t kPackLimit = 1 << 21;

uint64_t PackTrigram(int32_t a, int32_t b, int32_t c)
{
    return (static_cast<uint64_t>(a) << 42) | (static_cast<uint64_t>(b) << 21) | static_cast<uint64_t>(c);
}

// A model as loaded, and the same trigrams as packed keys with their counts
// (each key once, with the count a search of the list finds first) for
// scoring a profile without making strings of it.
struct LanguageModel {
    TrigramModel list;
    std::vector<uint64_t> keys;
    std::vector<int> counts;
    bool packed = false;
};

// Process-wide, loaded by the layout engine's first start and read-only until
// its last stop.
struct LanguageData {
    std::vector<std::wstring> blockNames;
    std::array<int32_t, 4096> blockTable{};
    std::vector<std::string> basicLatin;
    std::vector<std::string> extendedLatin;
    std::map<std::string, LanguageModel, NoCaseLess> models;
    bool modelsLoaded = false;
};

LanguageData& Data()
{
    static LanguageData data;
    return data;
}

const char* const kChinese = "zh";

bool IsComment(const std::wstring& line) { return line[0] == L';' || line[0] == L'#'; }

std::string ModelName(const std::wstring& path)
{
    size_t start = path.find_last_of(L'/');
    start = start == std::wstring::npos ? 0 : start + 1;
    size_t end = path.find_last_of(L'.');
    if (end == std::wstring::npos || end < start) {
        end = path.size();
    }
    std::string name;
    for (size_t i = start; i < end; ++i) {
        name.push_back(path[i] < 128 ? static_cast<char>(path[i]) : '?');
    }
    return name;
}

} // namespace

int HexQuadValue(const wchar_t* digits)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        value = value * 16 + HexDigitValue(digits[i]);
    }
    return value;
}

int WideDigitsToInt(const std::wstring& digits)
{
    // Unchecked like the files it reads, but wrapping instead of overflowing.
    uint32_t value = 0;
    for (wchar_t c : digits) {
        value = value * 10u + static_cast<uint32_t>(c - L'0');
    }
    return static_cast<int>(value);
}

bool LoadUnicodeBlocks(const std::wstring& path)
{
    LanguageData& d = Data();
    d.blockTable.fill(0);
    std::wstring text;
    if (!ReadLayoutResourceText(path, text)) {
        return false;
    }
    for (const std::wstring& line : SplitResourceLines(text)) {
        if (IsComment(line) || line.size() < 13) {
            continue;
        }
        const int first = HexQuadValue(line.c_str());
        const int last = HexQuadValue(line.c_str() + 6);
        const int index = static_cast<int>(d.blockNames.size());
        d.blockNames.push_back(line.substr(12));
        const int end = std::min((last + 1) / 16, 4096);
        for (int run = first / 16; run < end; ++run) {
            d.blockTable[static_cast<size_t>(run)] = index;
        }
    }
    return true;
}

bool LoadTrigramModel(const std::wstring& path)
{
    std::wstring text;
    if (!ReadLayoutResourceText(path, text)) {
        return false;
    }
    TrigramModel model;
    for (const std::wstring& line : SplitResourceLines(text)) {
        if (IsComment(line) || line.size() < 5) {
            continue;
        }
        model.emplace_back(line.substr(0, 3), WideDigitsToInt(line.substr(4)));
    }
    // Searched by halving: a file out of order must not make trigrams vanish.
    std::stable_sort(model.begin(), model.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    LanguageModel loaded;
    loaded.packed = true;
    for (const auto& [trigram, count] : model) {
        if (trigram.size() != 3 ||
            std::any_of(trigram.begin(), trigram.end(), [](wchar_t c) { return c < 0 || c >= kPackLimit; })) {
            loaded.packed = false;
            break;
        }
        const uint64_t key = PackTrigram(trigram[0], trigram[1], trigram[2]);
        if (!loaded.keys.empty() && loaded.keys.back() == key) {
            continue;
        }
        loaded.keys.push_back(key);
        loaded.counts.push_back(count);
    }
    if (!loaded.packed) {
        loaded.keys.clear();
        loaded.counts.clear();
    }
    loaded.list = std::move(model);
    Data().models[ModelName(path)] = std::move(loaded);
    return true;
}

bool InitLanguageData()
{
    if (LayoutResourcePath(L"").empty()) {
        return false;
    }
    LanguageData& d = Data();
    if (d.basicLatin.empty()) {
        d.basicLatin = {"en", "de"};
    }
    if (d.extendedLatin.empty()) {
        d.extendedLatin = {"de"};
    }
    if (d.blockNames.empty() && !LoadUnicodeBlocks(LayoutResourcePath(L"Resource/GuessLanguage/Blocks.txt"))) {
        return false;
    }
    if (!d.modelsLoaded) {
        if (!LoadTrigramModel(LayoutResourcePath(L"Resource/GuessLanguage/en.txt")) ||
            !LoadTrigramModel(LayoutResourcePath(L"Resource/GuessLanguage/de.txt"))) {
            return false;
        }
        d.modelsLoaded = true;
    }
    return true;
}

void UnloadLanguageData()
{
    LanguageData& d = Data();
    d.blockNames.clear();
    d.blockTable.fill(0);
    d.basicLatin.clear();
    d.extendedLatin.clear();
    d.models.clear();
    d.modelsLoaded = false;
}

void GetDominantBlocks(std::wstring& out, const std::wstring& text)
{
    out.clear();
    const LanguageData& d = Data();
    if (d.blockNames.empty() || text.empty()) {
        return;
    }
    std::vector<long> counts(d.blockNames.size(), 0);
    for (wchar_t c : text) {
        if (c >= 0 && c < 0x10000) {
            ++counts[static_cast<size_t>(d.blockTable[static_cast<size_t>(c) >> 4])];
        }
    }
    const long length = static_cast<long>(text.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        const long percent = counts[i] * 100 / length;
        if (percent > 39 || (percent > 14 && d.blockNames[i] == L"Basic Latin")) {
            out += d.blockNames[i];
        }
    }
}

namespace {

// A trigram of the profile before it becomes a string: its three characters,
// its count, and its place in the order of the keys (what a stable sort by
// count keeps among equal counts).
struct RankedTrigram {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int count = 0;
    size_t order = 0;
};

// The profile's trigrams, most frequent first. Every window of three
// characters, sorted and counted in runs: the order of a map keyed by the
// three characters as signed values, without a node per trigram. Characters
// of 0..U+1FFFFF pack into one 64-bit key that sorts the same way; other
// values fall back to the triples. Singletons are kept only while fewer than
// 20 trigrams are.
void RankTrigrams(const std::wstring& text, std::vector<RankedTrigram>& ranked)
{
    ranked.clear();
    if (text.size() < 3) {
        return;
    }
    bool packable = true;
    for (wchar_t c : text) {
        if (c < 0 || c >= kPackLimit) {
            packable = false;
            break;
        }
    }
    auto emit = [&ranked](int32_t a, int32_t b, int32_t c, int count) {
        if (ranked.size() < 20 || count != 1) {
            ranked.push_back({a, b, c, count, ranked.size()});
        }
    };
    const size_t n = text.size() - 2;
    if (packable) {
        std::vector<uint64_t> windows(n);
        for (size_t i = 0; i < n; ++i) {
            windows[i] = PackTrigram(text[i], text[i + 1], text[i + 2]);
        }
        std::sort(windows.begin(), windows.end());
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && windows[j] == windows[i]) {
                ++j;
            }
            const uint64_t key = windows[i];
            emit(static_cast<int32_t>(key >> 42), static_cast<int32_t>((key >> 21) & 0x1FFFFF),
                 static_cast<int32_t>(key & 0x1FFFFF), static_cast<int>(j - i));
            i = j;
        }
    } else {
        using Trigram = std::array<int32_t, 3>;
        std::vector<Trigram> windows(n);
        for (size_t i = 0; i < n; ++i) {
            windows[i] = {static_cast<int32_t>(text[i]), static_cast<int32_t>(text[i + 1]),
                          static_cast<int32_t>(text[i + 2])};
        }
        std::sort(windows.begin(), windows.end());
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && windows[j] == windows[i]) {
                ++j;
            }
            emit(windows[i][0], windows[i][1], windows[i][2], static_cast<int>(j - i));
            i = j;
        }
    }
    // Plain records sort far faster than strings; the key order breaks ties
    // as a stable sort would.
    std::sort(ranked.begin(), ranked.end(), [](const RankedTrigram& x, const RankedTrigram& y) {
        return x.count != y.count ? x.count > y.count : x.order < y.order;
    });
}

bool HasDoubleSpace(const RankedTrigram& t) { return (t.a == L' ' && t.b == L' ') || (t.b == L' ' && t.c == L' '); }

// The ranked trigrams as profile entries; with scoredOnly, only as many as a
// score reads (the first 20 without two blanks in a row, and those before
// them).
void FillProfile(const std::vector<RankedTrigram>& ranked, TrigramProfile& profile, bool scoredOnly)
{
    profile.clear();
    profile.reserve(ranked.size());
    int scored = 0;
    for (const RankedTrigram& t : ranked) {
        if (scoredOnly && scored >= 20) {
            break;
        }
        scored += HasDoubleSpace(t) ? 0 : 1;
        std::wstring tri;
        tri.push_back(static_cast<wchar_t>(t.a));
        tri.push_back(static_cast<wchar_t>(t.b));
        tri.push_back(static_cast<wchar_t>(t.c));
        profile.emplace_back(std::move(tri), t.count);
    }
}

} // namespace

void BuildTrigramProfile(const std::wstring& text, TrigramProfile& profile)
{
    std::vector<RankedTrigram> ranked;
    RankTrigrams(text, ranked);
    FillProfile(ranked, profile, false);
}

long ScoreTrigramProfile(const TrigramProfile& profile, const char* modelName)
{
    const LanguageData& d = Data();
    const auto it = d.models.find(modelName == nullptr ? std::string() : std::string(modelName));
    if (it == d.models.end()) {
        return -1;
    }
    const TrigramModel& model = it->second.list;
    long distance = 0;
    int scored = 0;
    for (const auto& entry : profile) {
        if (scored >= 20) {
            break;
        }
        if (entry.first.find(L"  ") != std::wstring::npos) {
            continue;
        }
        ++scored;
        const auto found = std::lower_bound(model.begin(), model.end(), entry.first,
                                            [](const auto& m, const std::wstring& key) { return m.first < key; });
        if (found != model.end() && found->first == entry.first) {
            distance += std::labs(static_cast<long>(entry.second) - found->second);
        } else {
            distance += 300;
        }
    }
    return distance;
}

namespace {

// The distance ScoreTrigramProfile gives, read from the ranked trigrams and
// the model's packed keys: the same entries scored, the same counts found.
long ScorePacked(const std::vector<RankedTrigram>& ranked, const LanguageModel& model)
{
    long distance = 0;
    int scored = 0;
    for (const RankedTrigram& t : ranked) {
        if (scored >= 20) {
            break;
        }
        if (HasDoubleSpace(t)) {
            continue;
        }
        ++scored;
        const uint64_t key = PackTrigram(t.a, t.b, t.c);
        const auto found = std::lower_bound(model.keys.begin(), model.keys.end(), key);
        if (found != model.keys.end() && *found == key) {
            distance +=
                std::labs(static_cast<long>(t.count) - model.counts[static_cast<size_t>(found - model.keys.begin())]);
        } else {
            distance += 300;
        }
    }
    return distance;
}

bool Packed(const std::vector<RankedTrigram>& ranked)
{
    return std::all_of(ranked.begin(), ranked.end(), [](const RankedTrigram& t) {
        return t.a >= 0 && t.a < kPackLimit && t.b >= 0 && t.b < kPackLimit && t.c >= 0 && t.c < kPackLimit;
    });
}

} // namespace

const char* PickLanguage(const std::wstring& text, const std::vector<std::string>& candidates)
{
    const LanguageData& d = Data();
    if (candidates.size() == 1) {
        // One model to choose from: no score can change the choice, so the
        // text's trigrams are not ranked at all.
        return d.models.count(candidates.front()) != 0 ? candidates.front().c_str() : kChinese;
    }
    std::vector<RankedTrigram> ranked;
    RankTrigrams(text, ranked);
    const bool packed = Packed(ranked);
    // Only the entries a score reads are made into strings, and only when a
    // model cannot be read by its packed keys.
    TrigramProfile profile;
    bool profileFilled = false;
    const char* best = kChinese;
    long bestDistance = -1;
    for (const std::string& name : candidates) {
        const auto model = d.models.find(name);
        if (model == d.models.end()) {
            continue;
        }
        long distance = 0;
        if (packed && model->second.packed) {
            distance = ScorePacked(ranked, model->second);
        } else {
            if (!profileFilled) {
                FillProfile(ranked, profile, true);
                profileFilled = true;
            }
            distance = ScoreTrigramProfile(profile, name.c_str());
        }
        if (distance < 0) {
            continue;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = name.c_str();
        }
    }
    return best;
}

const char* GuessLanguage(const wchar_t* text, int length)
{
    const LanguageData& d = Data();
    if (d.blockNames.empty() || d.models.empty() || text == nullptr || length < 20) {
        return kChinese;
    }
    std::wstring lower(text, static_cast<size_t>(length));
    for (wchar_t& c : lower) {
        // ASCII other than the capitals is its own lower case in every
        // locale; the rest asks the locale.
        if (c >= 0x80 || (c >= L'A' && c <= L'Z')) {
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
    }
    std::wstring blocks;
    GetDominantBlocks(blocks, lower);
    for (const wchar_t* cjk : {L"CJK Unified Ideographs", L"Bopomofo", L"KangXi Radicals"}) {
        if (blocks.find(cjk) != std::wstring::npos) {
            return kChinese;
        }
    }
    if (blocks.find(L"Extended Latin") != std::wstring::npos) {
        return PickLanguage(lower, d.extendedLatin);
    }
    if (blocks.find(L"Basic Latin") != std::wstring::npos) {
        return PickLanguage(lower, d.basicLatin);
    }
    return kChinese;
}
