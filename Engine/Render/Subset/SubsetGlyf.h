// Glyph data: the output glyph records, the closure over composite glyphs
// and the copy of every record with its component indices renumbered.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

class CSubsetLoca;
class CSubsetHmtx;

class CSubsetGlyf : public CSubsetTable {
public:
    // Output glyph k is 3 + k; 0 to 2 are empty place-holders.
    static constexpr uint32_t kFirstOutputGlyph = 3;
    // Deepest chain of composites inside composites that is followed.
    static constexpr int kMaxComponentDepth = 16;

    struct Record {
        uint32_t start = 0; // source range inside 'glyf'
        uint32_t end = 0;
        uint32_t outOffset = 0;
        uint32_t outLength = 0;
        int16_t numberOfContours = 0;
        int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        bool pending = true; // still to be examined as a possible composite
    };

    void Read(const CByteSpan& table) { m_source = table; }
    // The tables that give the ranges and take the metrics of appended glyphs.
    void Attach(const CSubsetLoca* loca, CSubsetHmtx* hmtx);
    void ClearOutput();
    // Appends the source glyph's record and its metric.
    void AppendGlyph(uint32_t sourceGlyph);
    // Pulls in the components of composites, then copies every record.
    int Build() override;
    // Pulls in the components of composites and places every record (its
    // output offset, the total length and the bounding box) without copying
    // a byte; 0 on success.
    int Layout();
    // Appends the placed records, component indices renumbered, and the
    // padding to a 4-byte boundary: the table straight into the file being
    // built, with no copy of its own in between.
    void AppendOutput(std::vector<uint8_t>& out) const;

    const std::vector<Record>& GetRecords() const { return m_records; }
    uint32_t GetTotalLength() const { return m_total; }
    void GetBoundingBox(int16_t* xMin, int16_t* yMin, int16_t* xMax, int16_t* yMax) const;

private:
    struct Component {
        size_t indexOffset; // of the glyph index word, from the glyph's start
        uint16_t glyph;
    };
    // Component records of a composite glyph; false when they run past its data.
    bool ReadComponents(const Record& r, std::vector<Component>* out, size_t* endOfComponents) const;
    void Examine(size_t record);
    void CloseComposites();
    void BreakCycles();
    void Visit(size_t record, int depth, std::vector<uint8_t>& state);
    uint32_t OutputIndexOf(uint16_t sourceGlyph) const;
    static void MakeEmpty(Record& r)
    {
        r.end = r.start;
        r.pending = false;
    }

    CByteSpan m_source;
    const CSubsetLoca* m_loca = nullptr;
    CSubsetHmtx* m_hmtx = nullptr;
    std::vector<Record> m_records;
    std::vector<uint32_t> m_remap; // source glyph -> output glyph, 0 when absent
    uint32_t m_total = 0;
    int16_t m_box[4] = {32767, 32767, 0, 0};
};
