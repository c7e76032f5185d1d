#include "Engine/PDF/Object/BuiltinNames.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

const DPKBuiltinNameText g_DPKBuiltinNameText = {"",
#define DPK_BUILTIN_NAME_TEXT(name) #name,
                                                 DPK_BUILTIN_NAMES(DPK_BUILTIN_NAME_TEXT)
#undef DPK_BUILTIN_NAME_TEXT
};

namespace {

constexpr const char* kTable[kDPKBuiltinNameCount + 1] = {DPKNames::Empty,
#define DPK_BUILTIN_NAME_ENTRY(name) DPKNames::name,
                                                          DPK_BUILTIN_NAMES(DPK_BUILTIN_NAME_ENTRY)
#undef DPK_BUILTIN_NAME_ENTRY
};

} // namespace

const char* DPKBuiltinName(int index)
{
    if (index < 0 || index > kDPKBuiltinNameCount)
        return nullptr;
    return kTable[index];
}

namespace {

// The builtin names by a hash of their bytes, open addressing in a table four
// times their number: a lookup hashes the text once and compares it with the
// one or two names in its run, where a search of the sorted table compared
// it with nine. Every name of every object a parser reads comes through here.
constexpr size_t kHashSlots = 2048;
static_assert(kHashSlots >= 4 * (kDPKBuiltinNameCount + 1) && (kHashSlots & (kHashSlots - 1)) == 0);

struct NameHash {
    uint32_t value;
    size_t length;
};

NameHash HashName(const char* text)
{
    uint32_t hash = 2166136261u;
    size_t length = 0;
    for (; text[length] != 0; ++length)
        hash = (hash ^ static_cast<uint8_t>(text[length])) * 16777619u;
    return {hash ^ (hash >> 15), length};
}

struct BuiltinNameIndex {
    uint16_t slots[kHashSlots] = {}; // table index, 0 for an empty slot
    uint8_t lengths[kHashSlots] = {};

    BuiltinNameIndex()
    {
        for (int i = 1; i <= kDPKBuiltinNameCount; ++i) {
            const NameHash h = HashName(kTable[i]);
            size_t at = h.value & (kHashSlots - 1);
            while (slots[at] != 0)
                at = (at + 1) & (kHashSlots - 1);
            slots[at] = static_cast<uint16_t>(i);
            lengths[at] = static_cast<uint8_t>(h.length);
        }
    }
};

} // namespace

const char* DPKFindBuiltinName(const char* text)
{
    if (!text)
        return nullptr;
    static const BuiltinNameIndex index;
    const NameHash h = HashName(text);
    for (size_t at = h.value & (kHashSlots - 1); index.slots[at] != 0; at = (at + 1) & (kHashSlots - 1)) {
        const char* name = kTable[index.slots[at]];
        if (index.lengths[at] == h.length && std::memcmp(name, text, h.length) == 0)
            return name;
    }
    return nullptr;
}
