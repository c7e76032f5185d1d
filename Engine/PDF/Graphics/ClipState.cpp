/*
 * Keeps the clip path as an owned, singly linked chain that grows only at its tail and is cut back
 * level by level. Remembered tails point into the chain itself, so levels must be popped in
 * reverse order of pushing.
 */
#include "Engine/PDF/Graphics/ClipState.h"

#include <new>

void DPKFreeSegmentChain(DPKSegmentNode* first)
{
    while (first != nullptr) {
        DPKSegmentNode* next = first->next;
        delete first;
        first = next;
    }
}

// Null is returned both for an empty chain and when memory runs out; a partial copy is freed.
DPKSegmentNode* DPKCopySegmentChain(const DPKSegmentNode* first)
{
    DPKSegmentNode* head = nullptr;
    DPKSegmentNode* tail = nullptr;
    for (const DPKSegmentNode* node = first; node != nullptr; node = node->next) {
        auto* copy = new (std::nothrow) DPKSegmentNode(*node);
        if (copy == nullptr) {
            DPKFreeSegmentChain(head);
            return nullptr;
        }
        copy->next = nullptr;
        (tail == nullptr ? head : tail->next) = copy;
        tail = copy;
    }
    return head;
}

CDPKClipState::~CDPKClipState() { DPKFreeSegmentChain(m_head); }

int CDPKClipState::Release()
{
    if (--m_refCount > 0)
        return m_refCount;
    delete this;
    return 0;
}

bool CDPKClipState::AddClipPath(const DPKSegmentNode* first)
{
    for (const DPKSegmentNode* node = first; node != nullptr; node = node->next) {
        auto* copy = new (std::nothrow) DPKSegmentNode(*node);
        if (copy == nullptr)
            return false;
        // The copied record still carries the source's link, which must be cleared.
        copy->next = nullptr;
        if (m_tail == nullptr)
            m_head = copy;
        else
            m_tail->next = copy;
        m_tail = copy;
    }
    return true;
}

void CDPKClipState::PushLevel() { m_levels.push_back(m_tail); }

void CDPKClipState::PopLevel()
{
    if (m_levels.empty())
        return;
    DPKSegmentNode* tail = m_levels.back();
    m_levels.pop_back();
    // A null tail means the chain was empty at the save, so all of it goes. Otherwise, saving
    // after A, B and adding C, D frees C and D and leaves B last.
    if (tail == nullptr) {
        DPKFreeSegmentChain(m_head);
        m_head = nullptr;
    } else {
        DPKFreeSegmentChain(tail->next);
        tail->next = nullptr;
    }
    m_tail = tail;
}
