/*
 * Keeps the entries in a map keyed by name pointer, so a lookup compares addresses and never text.
 * The ByName calls therefore pass their text through KeyForText and hand the resulting handle to
 * Get, GetRaw or Set, where a null handle reads as an absent key or is refused. Reads by position
 * share one remembered iterator, which Set and Remove forget whenever they add or drop an entry.
 */
#include "Engine/PDF/Object/PdfDict.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/ObjectOwner.h"

CDPKDict::CDPKDict(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation)
    : CDPKObject(owner, indirect, number, generation)
{
}

CDPKDict::~CDPKDict() = default;

void CDPKDict::Create(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation)
{
    out.SetObject(kDPKTagDictObject, new (std::nothrow) CDPKDict(owner, indirect, number, generation));
}

void CDPKDict::VisitRefs(CDPKRefVisitor* visitor)
{
    // Key by key: a visitor may load objects that change this dictionary.
    auto it = m_entries.begin();
    while (it != m_entries.end()) {
        const char* key = it->first;
        const CDPKValue value(it->second);
        value.VisitRefs(visitor);
        // Searching again from the key, rather than advancing the iterator, works even if the
        // visit erased this entry. The key is only compared as an address here.
        it = m_entries.upper_bound(key);
    }
}

void CDPKDict::Destroy() { delete this; }
int CDPKDict::GetType() const { return kDPKTagDict; }

void CDPKDict::Get(CDPKValue& out, const char* name) const
{
    GetRaw(out, name);
    if (out.IsRef())
        CDPKValue::Resolve(out, out, m_owner);
}

void CDPKDict::GetRaw(CDPKValue& out, const char* name) const
{
    const auto it = name ? m_entries.find(name) : m_entries.end();
    if (it == m_entries.end())
        out = CDPKValue::Null();
    else
        out = it->second;
}

const char* CDPKDict::KeyForText(const char* text)
{
    if (!text)
        return nullptr;
    if (m_owner) {
        CDPKNamePool* pool = m_owner->GetNamePool();
        // An owner without a pool leaves just the built-in names; other text then gives null, even
        // if an entry has that text.
        return pool ? pool->Intern(text) : DPKFindBuiltinName(text);
    }
    if (const char* builtin = DPKFindBuiltinName(text))
        return builtin;
    for (const auto& entry : m_entries) {
        if (std::strcmp(entry.first, text) == 0)
            return entry.first;
    }
    return nullptr;
}

void CDPKDict::GetByName(CDPKValue& out, const char* text) { Get(out, KeyForText(text)); }

void CDPKDict::GetRawByName(CDPKValue& out, const char* text) { GetRaw(out, KeyForText(text)); }

int CDPKDict::Set(const char* name, const CDPKValue& value)
{
    if (!name)
        return 0;
    // Copied first: value may be the entry it replaces.
    CDPKValue copy(value);
    try {
        auto it = m_entries.find(name);
        if (it == m_entries.end()) {
            if (m_entries.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
                return 0;
            it = m_entries.emplace(name, CDPKValue()).first;
            // A new key may sort before the remembered position and shift it: a cursor at index 2
            // would then stand on entry 3. Replacing a value moves nothing, so that path keeps the
            // cursor.
            ForgetCursor();
        }
        it->second = std::move(copy);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CDPKDict::SetByName(char* text, const CDPKValue& value)
{
    const char* key = text ? KeyForText(text) : nullptr;
    // Freed only once the key is known, and whether or not Set succeeds. The key never points into
    // text: it is a built-in name, a pool copy or an existing entry's key.
    std::free(text);
    return Set(key, value);
}

int CDPKDict::Remove(const char* name)
{
    const auto it = name ? m_entries.find(name) : m_entries.end();
    if (it == m_entries.end())
        return 0;
    // The cursor may stand on the very entry being erased, which would leave it dangling.
    ForgetCursor();
    // The value is released after the entry is gone, so a destructor that
    // reaches back into this dictionary finds it consistent.
    CDPKValue removed(std::move(it->second));
    m_entries.erase(it);
    return 1;
}

bool CDPKDict::HasType(const char* name) const
{
    const auto it = m_entries.find(DPKNames::Type);
    // Compares handles, so name must be an interned one; equal text at another address does not
    // match.
    return it != m_entries.end() && it->second.IsName() && it->second.GetName() == name;
}

CDPKDict::EntryMap::const_iterator CDPKDict::EntryAt(int n) const
{
    // Moving forward continues from the last position, moving back restarts at the beginning. With
    // the cursor at 5, asking for 6 takes one step, while asking for 3 takes three from the start.
    if (m_cursorIndex < 0 || n < m_cursorIndex) {
        m_cursor = m_entries.begin();
        m_cursorIndex = 0;
    }
    while (m_cursorIndex < n) {
        ++m_cursor;
        ++m_cursorIndex;
    }
    return m_cursor;
}

void CDPKDict::GetAt(CDPKValue& out, int n) const
{
    if (n < 0)
        n = 0;
    if (n >= GetCount()) {
        out = CDPKValue::Null();
        return;
    }
    out = EntryAt(n)->second;
    if (out.IsRef())
        CDPKValue::Resolve(out, out, m_owner);
}

const char* CDPKDict::GetKeyAt(int n) const
{
    if (n < 1)
        n = 0;
    if (n >= GetCount())
        return nullptr;
    return EntryAt(n)->first;
}

int CDPKDict::ForEach(EntryFunction function, void* user)
{
    if (!function)
        return 1;
    auto it = m_entries.begin();
    while (it != m_entries.end()) {
        const char* key = it->first;
        if (!function(key, &it->second, user))
            return 0;
        // The function may have removed the entry it was given. With keys A, B, C in handle order,
        // removing B during its call still leads on to C.
        it = m_entries.upper_bound(key);
    }
    return 1;
}
