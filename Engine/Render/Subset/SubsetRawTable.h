// Tables the subset font carries over byte for byte.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

// Read keeps the source span and Build copies its bytes into m_data, so the usual Build and
// GetData sequence works without any parsing.
class CSubsetRawTable : public CSubsetTable {
public:
    void Read(const CByteSpan& table) { m_source = table; }
    int Build() override
    {
        m_data.assign(m_source.begin(), m_source.end());
        return 0;
    }

private:
    CByteSpan m_source;
};

// These add no behaviour, just a distinct type per table.
class CSubsetOS2 : public CSubsetRawTable {};
class CSubsetCvt : public CSubsetRawTable {};
class CSubsetFpgm : public CSubsetRawTable {};
class CSubsetPrep : public CSubsetRawTable {};
