/*
 * Destroying the holder deletes the editor it owns; null is harmless.
 */
#include "Engine/PDF/Document/RefHolder.h"

#include "Engine/PDF/Document/ChangeTracker.h"

CDPKRefHolder::~CDPKRefHolder()
{
    delete m_editor;
    m_editor = nullptr;
}
