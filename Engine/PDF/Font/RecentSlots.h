// The four-slot cache of the shared font tables (CMaps, CID-to-Unicode
// tables): the most recently used object first, one reference held per
// occupied slot, every access under the owner's lock.
#pragma once

template <class T, int N>
class CDPKRecentSlots {
public:
    // The first object match accepts, moved to the front with a reference
    // added for the caller; null when none does.
    template <class Match>
    T* Find(Match match)
    {
        for (int i = 0; i < N; ++i) {
            T* object = m_slots[i];
            if (object != nullptr && match(*object)) {
                for (int j = i; j > 0; --j)
                    m_slots[j] = m_slots[j - 1];
                m_slots[0] = object;
                object->AddRef();
                return object;
            }
        }
        return nullptr;
    }
    // Puts object (which holds the caller's reference) in front, releasing
    // the least recently used; the cache adds its own reference.
    void Insert(T* object)
    {
        if (m_slots[N - 1] != nullptr)
            m_slots[N - 1]->Release();
        for (int j = N - 1; j > 0; --j)
            m_slots[j] = m_slots[j - 1];
        m_slots[0] = object;
        object->AddRef();
    }
    void Clear()
    {
        for (T*& slot : m_slots) {
            if (slot != nullptr)
                slot->Release();
            slot = nullptr;
        }
    }

private:
    T* m_slots[N] = {};
};
