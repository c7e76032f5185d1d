/*
 * Supplies the default Build, which produces nothing, and the release of output bytes.
 */
#include "Engine/Render/Subset/SubsetTable.h"

CSubsetTable::~CSubsetTable() = default;

int CSubsetTable::Build() { return 0; }

int CSubsetTable::ReleaseData()
{
    // Swapping frees the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_data);
    return 1;
}
