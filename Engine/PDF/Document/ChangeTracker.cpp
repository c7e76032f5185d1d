/*
 * Puts a tracked target into the changed state and returns it, null when there is none.
 * MarkChanged acts on an untouched target only, MarkChangedIfIdle also on a deleted one.
 */
#include "Engine/PDF/Document/ChangeTracker.h"

#include "Engine/PDF/Document/RefHolder.h"

CDPKRefHolder* CDPKChangeTracker::MarkChanged()
{
    if (m_target != nullptr && m_target->GetChangeState() == kDPKChangeNone)
        m_target->SetChangeState(kDPKChangeChanged);
    return m_target;
}

CDPKRefHolder* CDPKChangeTracker::MarkChangedIfIdle()
{
    if (m_target != nullptr) {
        const int state = m_target->GetChangeState();
        if (state == kDPKChangeNone || state == kDPKChangeDeleted)
            m_target->SetChangeState(kDPKChangeChanged);
    }
    return m_target;
}
