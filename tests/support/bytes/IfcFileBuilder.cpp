/*
 * Writes the block file front to back, so each offset is known before the list or table that
 * stores it. The table's own offset forms the last four bytes, which lets a reader start from the
 * end.
 */
#include "support/bytes/IfcFileBuilder.h"

#include <utility>

#include "support/bytes/StreamFixtures.h"
#include "tools/gen/books/ByteBuilder.h"

namespace IfcFileBuilder {

std::vector<uint8_t> IfcFile::Build()
{
    ByteBuilder b;
    b.Text("!IFC").I32(version).U8(static_cast<uint32_t>(kind)).U8(static_cast<uint32_t>(flag));
    // Cleared so that a second Build does not keep old offsets.
    listOffsets.clear();
    std::vector<uint32_t> dataLengths;
    for (const Group& g : groups) {
        std::vector<uint8_t> area;
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (const Item& it : g.items) {
            std::vector<uint8_t> d(it.data.begin(), it.data.end());
            // Kind 2 packs each item alone, so spans count packed bytes. Kind 1 packs the joined
            // area afterwards, so spans refer to the unpacked area: items of 3 and 5 bytes give
            // (0,3) and (3,5).
            if (kind == 2 && flag == 1)
                d = ZlibDeflate(d, false);
            spans.emplace_back(static_cast<uint32_t>(area.size()), static_cast<uint32_t>(d.size()));
            area.insert(area.end(), d.begin(), d.end());
        }
        if (kind == 1 && flag == 1)
            area = ZlibDeflate(area, false);
        size_t dataStart = b.Size();
        b.Raw(area);
        listOffsets.push_back(b.Size());
        dataLengths.push_back(static_cast<uint32_t>(area.size()));
        b.U32(static_cast<uint32_t>(dataStart));
        for (size_t i = 0; i < g.items.size(); ++i)
            b.U32(spans[i].first).U16(spans[i].second).U16(g.items[i].a).U16(g.items[i].b);
    }
    tableOffset = b.Size();
    b.U32(static_cast<uint32_t>(groups.size())).U16(itemsPerGroup).U8(0xAB);
    for (size_t i = 0; i < groups.size(); ++i) {
        b.U32(static_cast<uint32_t>(listOffsets[i]));
        // Version 2 rows take 12 bytes instead of 6.
        if (version == 2)
            b.U32(dataLengths[i]).U8(groups[i].x).U8(groups[i].y);
        b.U16(static_cast<uint32_t>(groups[i].items.size()));
    }
    b.U32(static_cast<uint32_t>(tableOffset));
    return b.Bytes();
}

} // namespace IfcFileBuilder
