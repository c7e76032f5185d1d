// EPKKeyFilter: a small Bloom filter over the tags and selector keys of a
// chain of elements. Selectors with descendant and child steps ask for
// ancestors with a given tag and key; most of them name an ancestor the
// element does not have, and walking the chain to find that out for every
// candidate rule of every element is most of the matching. Each open
// element carries the filter of itself and its ancestors; a rule whose
// ancestor steps ask for a tag or key missing from the filter of the
// subject's parent cannot match, and only the others are walked. The filter
// may answer "maybe" wrongly, never "no".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The hash of a selector key's text: one multiply per character, which for
// keys a few characters long costs less than hashing their bytes.
inline uint64_t EPKKeyTextHash(std::wstring_view key)
{
    uint64_t hash = 1469598103934665603ull;
    for (wchar_t c : key) {
        hash ^= static_cast<uint32_t>(c);
        hash *= 1099511628211ull;
    }
    return hash ^ (hash >> 31);
}

struct EPKKeyFilter {
    static constexpr size_t kWords = 4;
    uint64_t bits[kWords] = {};

    void AddTag(int tag) { AddHash(0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(static_cast<uint32_t>(tag)) + 1)); }
    void AddKey(std::wstring_view key) { AddHash(EPKKeyTextHash(key)); }
    // Whether every bit of the required set is here.
    bool MayHold(const EPKKeyFilter& required) const
    {
        uint64_t missing = 0;
        for (size_t i = 0; i < kWords; ++i)
            missing |= required.bits[i] & ~bits[i];
        return missing == 0;
    }

private:
    // Two bits per entry, from different parts of the hash.
    void AddHash(uint64_t hash)
    {
        const unsigned first = static_cast<unsigned>(hash) & 255u;
        const unsigned second = static_cast<unsigned>(hash >> 40) & 255u;
        bits[first >> 6] |= 1ull << (first & 63u);
        bits[second >> 6] |= 1ull << (second & 63u);
    }
};
