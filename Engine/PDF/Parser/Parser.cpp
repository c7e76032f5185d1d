#include "Engine/PDF/Parser/Parser.h"

CDPKParser::CDPKParser()
{
    for (int i = 0; i <= kFilterIdCount; ++i)
        m_filterIds[i] = i;
}

int32_t CDPKParser::MapFilterId(int32_t id) const
{
    if (id < 1 || id > kFilterIdCount)
        return id;
    return m_filterIds[id];
}

bool CDPKParser::SetFilterIdEntry(int index, int32_t value)
{
    if (index < 1 || index > kFilterIdCount)
        return false;
    m_filterIds[index] = value;
    return true;
}
