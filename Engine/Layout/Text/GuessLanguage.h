// Language detection for automatic hyphenation: the dominant Unicode blocks
// of a text, then its most frequent character trigrams against the trigram
// models of the candidate languages.
#pragma once

#include <string>
#include <utility>
#include <vector>

using TrigramProfile = std::vector<std::pair<std::wstring, int>>;

// Loads Blocks.txt and the en and de models below the resource root (once).
bool InitLanguageData();
void UnloadLanguageData();

// "zh", "en" or "de". The result is a constant string.
const char* GuessLanguage(const wchar_t* text, int length);
inline const char* GuessLanguage(const std::wstring& text)
{
    return GuessLanguage(text.c_str(), static_cast<int>(text.size()));
}

bool LoadUnicodeBlocks(const std::wstring& path);
bool LoadTrigramModel(const std::wstring& path);
// Names of the blocks (in block order, no separator) holding more than 39
// percent of the text's characters, and "Basic Latin" from 15 percent on.
void GetDominantBlocks(std::wstring& out, const std::wstring& text);
void BuildTrigramProfile(const std::wstring& text, TrigramProfile& profile);
// Distance of a profile from a model (the model found by name, case ignored);
// -1 when there is no such model.
long ScoreTrigramProfile(const TrigramProfile& profile, const char* modelName);
const char* PickLanguage(const std::wstring& text, const std::vector<std::string>& candidates);
int HexQuadValue(const wchar_t* digits);
int WideDigitsToInt(const std::wstring& digits);
