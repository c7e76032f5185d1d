// Hyphenation by Liang's pattern method, with pattern files for English and
// German and, for English, a list of exception words.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Language codes of SetHyphenationLanguage.
constexpr int kHyphenNone = 0;
constexpr int kHyphenDetect = 1;
constexpr int kHyphenEnglish = 2;
constexpr int kHyphenGerman = 3;
constexpr int kHyphenGermanTraditional = 4;

// One pattern: its letters and the weights of the letter count + 1 gaps
// (weight k belongs to the gap before letter k).
class HyphenPattern {
public:
    HyphenPattern(const wchar_t* text, int length);

    void Parse(const wchar_t* text, int length);
    // Raises each weight of the array (from the pattern's first gap on) to the
    // pattern's weight at the same gap where that is larger.
    void MergeWeights(uint8_t* weights) const;

    int LetterCount() const { return m_count; }
    const wchar_t* Letters() const { return m_letters.get(); }
    const uint8_t* Weights() const { return m_weights.get(); }

private:
    int m_count = 0;
    std::unique_ptr<wchar_t[]> m_letters;
    std::unique_ptr<uint8_t[]> m_weights;
};

// Letters compared one by one as signed 32-bit values; on a common prefix the
// shorter pattern first.
bool HyphenPatternLess(const HyphenPattern* a, const HyphenPattern* b);

// 1 when the word is greater or the entry ends first, -1 when the word is
// smaller or the entry has characters left when the word ends, 0 when both
// end together. One '-' of the entry is skipped before each comparison.
int CompareWithException(const wchar_t* word, int length, const std::wstring& entry);

class CHyphenator {
public:
    CHyphenator();
    ~CHyphenator();
    CHyphenator(const CHyphenator&) = delete;
    CHyphenator& operator=(const CHyphenator&) = delete;

    // Selects a language, loading its patterns on first use; true when the
    // selected language has at least one pattern.
    bool SelectLanguage(int code);
    // "en" selects English, "de" German (any case); any other name fails and
    // keeps the selection.
    bool SelectLanguageByName(const char* name);
    // flags[i] = 1: a hyphen may go between word[i - 1] and word[i].
    void Hyphenate(std::vector<uint8_t>& flags, const wchar_t* word, int length);
    // Liang's matching on the normalised word with its boundary dots.
    void ApplyPatterns(const wchar_t* text, int length, std::vector<uint8_t>& flags);
    bool LookupException(const wchar_t* word, int length, std::vector<uint8_t>& flags);
    bool LoadExceptions();
    void Clear();

    int GetLanguage() const { return m_language; }
    size_t GetPatternCount() const { return m_current ? m_current->size() : 0; }
    const std::vector<std::wstring>& GetExceptions() const { return m_exceptions; }
    // Number of pattern files read so far (each language once).
    int GetFilesRead() const { return m_filesRead; }

private:
    using PatternList = std::vector<std::unique_ptr<HyphenPattern>>;

    bool LoadPatterns(const wchar_t* relativePath, PatternList& list);

    PatternList* m_current = nullptr;
    std::map<int, std::unique_ptr<PatternList>> m_cache;
    std::vector<std::wstring> m_exceptions;
    int m_language = 0;
    int m_filesRead = 0;
    // Scratch of Hyphenate, per object so that processors on different
    // threads (pagination runs on a second engine instance) never share it.
    std::vector<uint8_t> m_isLetter;
    std::vector<wchar_t> m_normalised;
    std::vector<uint8_t> m_weights;
};
