/*
 * Gathers the values of a document by declaration, turning UTF-8 text into the byte form of each
 * value type. Record appends a value and Terminate ends it where the type is text, so a text may
 * be recorded in pieces or not at all before it is ended.
 */
#include "Engine/VELM/SXC/SXCValueStore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Engine/Base/ByteReader.h"
#include "Engine/VELM/SXC/SXCSchema.h"

CSXCValueStore::CSXCValueStore(int32_t declCount) : m_containers(static_cast<size_t>(declCount > 0 ? declCount : 0)) {}

// Makes the container on first use. An index outside the constructor's range yields null, and the
// callers then drop the value.
CSXCByteChain* CSXCValueStore::Container(const SXCDecl* decl)
{
    if (decl->index < 0 || static_cast<size_t>(decl->index) >= m_containers.size())
        return nullptr;
    auto& slot = m_containers[static_cast<size_t>(decl->index)];
    if (!slot) {
        slot = std::make_unique<CSXCByteChain>();
        ++m_used;
    }
    return slot.get();
}

namespace {

// word must be given in lower case, as only text is folded.
bool EqualsNoCase(const char* text, size_t length, const char* word)
{
    const size_t n = std::strlen(word);
    if (length != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

} // namespace

void CSXCValueStore::Record(const SXCDecl* decl, const char* text, size_t length)
{
    CSXCByteChain* container = Container(decl);
    if (container == nullptr)
        return;
    switch (decl->valueType) {
    case 0:
        container->AppendByte(EqualsNoCase(text, length, "true") || EqualsNoCase(text, length, "1") ? 1 : 0);
        return;
    case 1: {
        // strtoll needs a closing 0, which text need not have. It stops at the first character
        // that does not fit: 42x gives 42, x gives 0, and 3000000000 is held at 2147483647.
        const std::string copy(text, length);
        // atoi's reading, held to the 32-bit range instead of overflowing.
        const long long value = std::strtoll(copy.c_str(), nullptr, 10);
        const int32_t clamped = value > INT32_MAX   ? INT32_MAX
                                : value < INT32_MIN ? INT32_MIN
                                                    : static_cast<int32_t>(value);
        uint8_t bytes[4];
        PutLE(bytes, static_cast<uint32_t>(clamped), 4);
        container->Append(bytes, 4);
        return;
    }
    case 2:
    case 3: {
        const std::string copy(text, length);
        const double value = std::strtod(copy.c_str(), nullptr);
        uint64_t raw;
        // Keeps the bit pattern; a cast would convert the number and lose its fraction.
        std::memcpy(&raw, &value, 8);
        uint8_t bytes[8];
        PutLE(bytes, raw, 8);
        container->Append(bytes, 8);
        return;
    }
    case 4:
    case 5:
    case 6:
        container->Append(text, static_cast<int64_t>(length));
        return;
    default:
        return;
    }
}

void CSXCValueStore::Terminate(const SXCDecl* decl)
{
    // An empty text still gets its container and is stored as a lone 0 byte.
    CSXCByteChain* container = Container(decl);
    if (container != nullptr && IsSXCTextType(decl->valueType))
        container->AppendByte(0);
}
