// The naming table, reduced to its platform-3 records. The PostScript name is
// overwritten so that the subset never claims to be the complete font.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

class CSubsetName : public CSubsetTable {
public:
    struct Record {
        uint16_t platform = 0;
        uint16_t encoding = 0;
        uint16_t language = 0;
        uint16_t nameId = 0;
        std::vector<uint8_t> text;
    };

    void Read(const CByteSpan& table);
    int Build() override;
    const std::vector<Record>& GetRecords() const { return m_records; }

private:
    uint16_t m_format = 0;
    std::vector<Record> m_records;
};
