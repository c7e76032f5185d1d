#include "Engine/PDF/Object/RefHolder.h"

#include "Engine/PDF/Object/ChangeTracker.h"

CDPKRefHolder::~CDPKRefHolder()
{
    delete m_editor;
    m_editor = nullptr;
}

// The editor's marks are moves of the holder's change state, so they stand
// beside that state: the editor's header then needs the holder only by name.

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
