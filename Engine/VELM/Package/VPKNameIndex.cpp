/*
 * Maps part names to their entries by open addressing: a name is hashed, Probe walks m_slots from
 * that hash, and the slot found gives the position in m_parts, where the names, hashes and entry
 * lists lie. Add goes through Obtain, which has Grow make all the room before anything is
 * inserted. Slots hold positions rather than pointers, so they outlast a reallocation of m_parts
 * but must be rebuilt when a part changes place. The sorted view in m_ordered does hold pointers,
 * and is made again on demand after a part comes or goes.
 */
#include "Engine/VELM/Package/VPKNameIndex.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

// The table is kept at most half full.
constexpr size_t kFirstSlots = 64;

} // namespace

// Keeps a pointer to the characters, so the string must outlive the result.
VPKPartName VPKPartName::Of(const CWideString& name)
{
    VPKPartName out;
    out.m_wide = name.GetString();
    out.m_length = static_cast<uint32_t>(name.GetLength());
    return out;
}

VPKPartName VPKPartName::Of(const CVPKEntry& entry)
{
    if (!entry.HasStoredName())
        return Of(entry.name);
    VPKPartName out;
    out.m_ascii = entry.storedName;
    out.m_length = entry.storedNameLength;
    return out;
}

CWideString VPKPartName::ToString() const
{
    if (m_wide != nullptr)
        return CWideString(m_wide);
    CWideString out;
    // ASCII bytes are valid UTF-8 with one byte per character, so the length in characters is also
    // the length in bytes.
    out.AssignUTF8(m_ascii, m_length);
    return out;
}

bool VPKPartName::operator==(const VPKPartName& other) const
{
    if (m_length != other.m_length)
        return false;
    if (m_wide != nullptr && other.m_wide != nullptr)
        return std::wmemcmp(m_wide, other.m_wide, m_length) == 0;
    if (m_ascii != nullptr && other.m_ascii != nullptr)
        return std::memcmp(m_ascii, other.m_ascii, m_length) == 0;
    // One name is wide and the other ASCII, so their bytes can't be compared as blocks.
    for (uint32_t i = 0; i < m_length; ++i)
        if (At(i) != other.At(i))
            return false;
    return true;
}

bool VPKPartName::operator<(const VPKPartName& other) const
{
    const uint32_t common = m_length < other.m_length ? m_length : other.m_length;
    for (uint32_t i = 0; i < common; ++i) {
        const uint32_t a = At(i);
        const uint32_t b = other.At(i);
        if (a != b)
            return a < b;
    }
    // With no difference in the common part the shorter name comes first: "doc" and "doc1" agree
    // on 3 characters, and 3 < 4 puts "doc" before.
    return m_length < other.m_length;
}

bool VPKPartName::StartsWith(const VPKPartName& prefix) const
{
    if (prefix.m_length > m_length)
        return false;
    for (uint32_t i = 0; i < prefix.m_length; ++i)
        if (At(i) != prefix.At(i))
            return false;
    return true;
}

namespace {

// Two characters a step, mixed by a multiply and a shift: every open hashes
// every part name of the book. One loop per kind of text, so that a name
// hashes the same in either.
template <class Char>
uint64_t HashChars(const Char* text, uint32_t length)
{
    const auto at = [text](uint32_t i) {
        // Unsigned as in At, so no character is sign-extended into the other half of the 64-bit
        // step.
        return static_cast<uint64_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
    };
    uint64_t hash = 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(length);
    uint32_t i = 0;
    for (; i + 1 < length; i += 2) {
        hash = (hash ^ (at(i) | at(i + 1) << 32)) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 29;
    }
    // An odd length leaves one character: with length 5 the loop takes 0-1 and 2-3, and this takes
    // 4.
    if (i < length)
        hash = (hash ^ at(i)) * 0xFF51AFD7ED558CCDULL;
    // Probe masks off the low bits, while a multiply carries differences only upwards; folding the
    // high half down lets them count.
    hash ^= hash >> 32;
    return hash;
}

} // namespace

uint64_t VPKPartName::Hash() const
{
    return m_wide != nullptr ? HashChars(m_wide, m_length) : HashChars(m_ascii, m_length);
}

void CVPKEntryList::push_back(CVPKEntry* entry)
{
    if (m_size < kInline) {
        m_inline[m_size++] = entry;
        return;
    }
    if (m_size == kInline) {
        // The third entry moves the list to the heap, since data() reads only m_heap from then on.
        // The vector is built aside and swapped in, and m_size rises last, so a failed allocation
        // changes nothing.
        std::vector<CVPKEntry*> heap;
        heap.reserve(2 * kInline);
        heap.assign(m_inline, m_inline + kInline);
        heap.push_back(entry);
        m_heap.swap(heap);
    } else {
        m_heap.push_back(entry);
    }
    ++m_size;
}

void CVPKEntryList::pop_back()
{
    if (m_size == 0)
        return;
    --m_size;
    if (m_size < kInline)
        return;
    m_heap.pop_back();
    if (m_size == kInline) {
        // Going from 3 entries to 2, data() turns back to m_inline, so the two that remain are
        // copied there.
        std::copy(m_heap.begin(), m_heap.end(), m_inline);
        m_heap.clear();
    }
}

// Needs a slot count that is a power of two, for the mask, and at least one empty slot, or an
// absent name would loop forever. With 64 slots a walk from 63 goes on at 0.
size_t CVPKNameIndex::Probe(const VPKPartName& name, uint64_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = static_cast<size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const uint32_t at = m_slots[slot];
        if (at == 0)
            return slot;
        const Part& part = m_parts[at - 1];
        if (part.hash == hash && part.name == name)
            return slot;
    }
}

CVPKNameIndex::Part* CVPKNameIndex::Find(const CWideString& name)
{
    return const_cast<Part*>(static_cast<const CVPKNameIndex*>(this)->Find(name));
}

const CVPKNameIndex::Part* CVPKNameIndex::Find(const CWideString& name) const
{
    // Before the first Grow and after Clear there are no slots, and Probe must not run.
    if (m_parts.empty())
        return nullptr;
    const VPKPartName key = VPKPartName::Of(name);
    const uint32_t at = m_slots[Probe(key, key.Hash())];
    return at != 0 ? &m_parts[at - 1] : nullptr;
}

void CVPKNameIndex::Rehash()
{
    std::fill(m_slots.begin(), m_slots.end(), 0);
    const size_t mask = m_slots.size() - 1;
    // The names are already distinct, so the stored hash is enough to find a free slot and no name
    // is compared.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        size_t slot = static_cast<size_t>(m_parts[i].hash) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = static_cast<uint32_t>(i + 1);
    }
}

bool CVPKNameIndex::Grow(size_t parts)
{
    // Slots store a position plus 1 in 32 bits.
    if (parts > UINT32_MAX / 2)
        return false;
    size_t slots = m_slots.empty() ? kFirstSlots : m_slots.size();
    while (slots < 2 * parts)
        slots *= 2;
    try {
        // At least doubling the capacity keeps parts added one by one from reallocating each time.
        if (m_parts.capacity() < parts)
            m_parts.reserve(std::max(parts, 2 * m_parts.capacity()));
        // The walk in name order then never runs out of memory halfway.
        m_ordered.reserve(m_parts.capacity());
        if (slots == m_slots.size())
            return true;
        m_slots.assign(slots, 0);
    } catch (...) {
        return false;
    }
    Rehash();
    return true;
}

// A failure here is dropped, because Obtain calls Grow itself when room is lacking and reports it.
void CVPKNameIndex::Reserve(size_t parts) { Grow(m_parts.size() + parts); }

CVPKNameIndex::Part* CVPKNameIndex::Obtain(const VPKPartName& name)
{
    const uint64_t hash = name.Hash();
    if (!m_parts.empty()) {
        const uint32_t at = m_slots[Probe(name, hash)];
        if (at != 0)
            return &m_parts[at - 1];
    }
    const size_t parts = m_parts.size() + 1;
    // The 33rd part makes 66 > 64, so the table goes to 128 slots.
    if ((2 * parts > m_slots.size() || parts > m_parts.capacity()) && !Grow(parts))
        return nullptr;
    // Probed again because Grow may have rebuilt the table, and with no parts the first probe was
    // skipped.
    const size_t slot = Probe(name, hash);
    m_parts.push_back(Part{name, hash, {}}); // room reserved by Grow
    m_slots[slot] = static_cast<uint32_t>(m_parts.size());
    m_orderValid = false;
    return &m_parts.back();
}

bool CVPKNameIndex::Add(CVPKEntry* entry)
{
    Part* part = Obtain(VPKPartName::Of(*entry));
    if (part == nullptr)
        return false;
    try {
        part->entries.push_back(entry);
    } catch (...) {
        if (part->entries.empty())
            Erase(part);
        return false;
    }
    return true;
}

void CVPKNameIndex::Erase(Part* part)
{
    const size_t i = static_cast<size_t>(part - m_parts.data());
    if (i >= m_parts.size())
        return;
    // The last part fills the gap, so pointers to it go stale as well.
    if (i + 1 != m_parts.size())
        m_parts[i] = std::move(m_parts.back());
    m_parts.pop_back();
    // Emptying just one slot would cut the probe runs that pass over it and hide the parts behind;
    // the moved part also has a new position.
    Rehash();
    m_orderValid = false;
}

void CVPKNameIndex::Clear()
{
    m_parts.clear();
    m_slots.clear();
    m_ordered.clear();
    m_orderValid = false;
}

const std::vector<const CVPKNameIndex::Part*>& CVPKNameIndex::Ordered() const
{
    // Readers share the package's read lock: the first to walk sorts.
    const std::lock_guard<std::mutex> hold(m_orderMutex);
    if (m_orderValid)
        return m_ordered;
    m_ordered.clear();
    for (const Part& part : m_parts)
        m_ordered.push_back(&part); // room reserved with the parts
    std::sort(m_ordered.begin(), m_ordered.end(),
              [](const Part* a, const Part* b) { return a->name < b->name; });
    m_orderValid = true;
    return m_ordered;
}

// The list must be in the order of Ordered(). For "b" in {"a", "c"} the result is 1; when every
// name is less, it is the list's size.
size_t CVPKNameIndex::LowerBound(const std::vector<const Part*>& ordered, const CWideString& name) const
{
    const auto it = std::lower_bound(ordered.begin(), ordered.end(), VPKPartName::Of(name),
                                     [](const Part* a, const VPKPartName& b) { return a->name < b; });
    return static_cast<size_t>(it - ordered.begin());
}
