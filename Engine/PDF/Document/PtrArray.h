// CDPKPtrArray: the list of the document's top-level form-field types, one
// heap int per field in the order of the AcroForm's Fields array: 1 "Btn",
// 2 "Tx", 3 "Ch", 4 "Sig", 5 anything else (FT missing, not a name or
// another name).
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t kDPKFieldButton = 1;
constexpr int32_t kDPKFieldText = 2;
constexpr int32_t kDPKFieldChoice = 3;
constexpr int32_t kDPKFieldSignature = 4;
constexpr int32_t kDPKFieldOther = 5;

class CDPKPtrArray {
public:
    CDPKPtrArray() = default;
    // Frees what is still held, so that a list nobody emptied is not lost.
    ~CDPKPtrArray() { DeleteAll(); }
    CDPKPtrArray(const CDPKPtrArray&) = delete;
    CDPKPtrArray& operator=(const CDPKPtrArray&) = delete;

    // Takes over the int.
    void Add(int32_t* entry) { m_entries.push_back(entry); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    // The entry at index; null outside the array.
    int32_t* At(int index) const
    {
        return index >= 0 && index < Count() ? m_entries[static_cast<size_t>(index)] : nullptr;
    }
    // Empties the array without freeing the entries (their owner is
    // elsewhere).
    void Clear() { m_entries.clear(); }
    // Deletes every entry and the storage.
    void DeleteAll()
    {
        for (int32_t* entry : m_entries)
            delete entry;
        std::vector<int32_t*>().swap(m_entries);
    }

private:
    std::vector<int32_t*> m_entries;
};
