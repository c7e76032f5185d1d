/*
 * Resets and empties the ID map; the objects entered are not deleted.
 */
#include "Engine/VELM/PageContent/IDMap.h"

void CXEKIDMap::Init(int32_t value)
{
    counter = value;
    startValue = value;
    m_units.clear();
}

void CXEKIDMap::Destroy() { m_units.clear(); }
