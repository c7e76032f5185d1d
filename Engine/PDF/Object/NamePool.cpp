/*
 * Turns name text into handles: Intern asks Find first, which tries the built-in table and then
 * the pool's own set, and copies the text only when both miss.
 */
#include "Engine/PDF/Object/NamePool.h"

#include <cstdlib>
#include <new>

#include "Engine/PDF/Object/BuiltinNames.h"

CDPKNamePool::~CDPKNamePool()
{
    for (char* copy : m_names)
        std::free(copy);
}

int CDPKNamePool::Release()
{
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

const char* CDPKNamePool::Find(const char* text) const
{
    if (!text)
        return DPKNames::Empty;
    if (const char* builtin = DPKFindBuiltinName(text))
        return builtin;
    const auto it = m_names.find(text);
    return it != m_names.end() ? *it : DPKNames::Empty;
}

const char* CDPKNamePool::Intern(const char* text)
{
    if (!text)
        return DPKNames::Empty;
    const char* found = Find(text);
    // The test compares handles, not text: a pool copy of the empty text differs from the built-in
    // empty name, so it counts as found.
    if (found != DPKNames::Empty)
        return found;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (!copy)
        return DPKNames::Empty;
    std::memcpy(copy, text, size);
    try {
        m_names.insert(copy);
    } catch (const std::bad_alloc&) {
        std::free(copy);
        return DPKNames::Empty;
    }
    return copy;
}
