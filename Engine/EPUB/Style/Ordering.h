// The orders of the EPUB engine's maps that are not keyed by names (names
// use EPKNameLess and EPKRangeLess of the vocabulary).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <span>
#include <vector>

#include "Engine/Base/WideString.h"

// Id lists of the style caches: shorter lists first, then element by element.
struct EPKIntVectorLess {
    bool operator()(const std::vector<int>& a, const std::vector<int>& b) const
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return a[i] < b[i];
        }
        return false;
    }
};

// Id lists as hash keys, for the style caches that every element and run
// consults. A cache's key views the id list its style keeps, so filing a
// style copies no list.
using EPKIdList = std::span<const int>;

struct EPKIdListHash {
    size_t operator()(EPKIdList ids) const
    {
        uint64_t hash = 1469598103934665603ull;
        for (int id : ids) {
            hash ^= static_cast<uint32_t>(id);
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

struct EPKIdListEqual {
    bool operator()(EPKIdList a, EPKIdList b) const { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
};

// A pair of ints: by the second, then by the first.
struct EPKPairKey {
    int first = 0;
    int second = 0;
};
struct EPKPairKeyLess {
    bool operator()(const EPKPairKey& a, const EPKPairKey& b) const
    {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    }
};

// Fonts of the font cache: by kind, style, weight, then name (a null name
// first).
struct EPKFontCacheKey {
    int kind = 0;
    const wchar_t* name = nullptr;
    int weight = 0;
    int style = 0;
};
struct EPKFontCacheKeyLess {
    bool operator()(const EPKFontCacheKey& a, const EPKFontCacheKey& b) const
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.style != b.style)
            return a.style < b.style;
        if (a.weight != b.weight)
            return a.weight < b.weight;
        if (a.name == nullptr || b.name == nullptr)
            return a.name == nullptr && b.name != nullptr;
        return std::wcscmp(a.name, b.name) < 0;
    }
};

// Font names with two numbers: by the numbers, then the name ignoring case.
struct EPKFontNameKey {
    const wchar_t* name = nullptr;
    int a = 0;
    int b = 0;
};
struct EPKFontNameKeyLess {
    bool operator()(const EPKFontNameKey& x, const EPKFontNameKey& y) const
    {
        if (x.a != y.a)
            return x.a < y.a;
        if (x.b != y.b)
            return x.b < y.b;
        return WideCompareNoCase(x.name, y.name) < 0;
    }
};

// Sixteen bytes with an int: by the int, then the bytes.
struct EPKByteKey {
    uint8_t bytes[16] = {};
    int value = 0;
};
struct EPKByteKeyLess {
    bool operator()(const EPKByteKey& a, const EPKByteKey& b) const
    {
        if (a.value != b.value)
            return a.value < b.value;
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) < 0;
    }
};
