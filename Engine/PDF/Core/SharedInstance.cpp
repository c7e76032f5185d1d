/*
 * Keeps shared slots in a linked list whose head, a function-local static, is ready before any
 * static constructor needs it.
 */
#include "Engine/PDF/Core/SharedInstance.h"

namespace {

CDPKSharedSlot*& Head()
{
    static CDPKSharedSlot* head = nullptr;
    return head;
}

} // namespace

CDPKSharedSlot::CDPKSharedSlot() : m_next(Head()) { Head() = this; }

void DPKShutdownSharedInstances()
{
    for (CDPKSharedSlot* slot = Head(); slot != nullptr; slot = slot->m_next)
        slot->Shutdown();
}
