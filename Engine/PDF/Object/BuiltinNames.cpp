#include "Engine/PDF/Object/BuiltinNames.h"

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

const char* DPKFindBuiltinName(const char* text)
{
    if (!text)
        return nullptr;
    int low = 1;
    int high = kDPKBuiltinNameCount;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int order = std::strcmp(text, kTable[mid]);
        if (order == 0)
            return kTable[mid];
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}
