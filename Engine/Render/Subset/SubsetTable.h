// Base of the subsetter's table objects: each keeps what it needs of its
// source table and produces its output bytes on Build.
#pragma once

#include <cstdint>
#include <vector>

class CSubsetTable {
public:
    CSubsetTable() = default;
    CSubsetTable(const CSubsetTable&) = delete;
    CSubsetTable& operator=(const CSubsetTable&) = delete;
    virtual ~CSubsetTable();

    // Produces the output bytes from the table's fields; 0 on success.
    virtual int Build();
    const uint8_t* GetData() const { return m_data.data(); }
    uint32_t GetLength() const { return static_cast<uint32_t>(m_data.size()); }
    int ReleaseData();

protected:
    std::vector<uint8_t> m_data;
};
