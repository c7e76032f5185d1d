// Where a part's stored bytes begin in a package file: the place
// CVPKPackage::GetPartLocation gives is that of the part's block, whose head
// (a flag byte, the data length in the section's offset width, the filter
// codes and an end mark) comes before the data.
#pragma once

#include <unistd.h>

#include <cstdint>

// The offset of the data of the block at offset whose data is length bytes
// long; -1 when the head does not read as such a block.
inline int64_t VpkBlockDataOffset(int fd, int64_t offset, int64_t length)
{
    uint8_t head[32] = {};
    const ssize_t got = pread(fd, head, sizeof head, offset);
    for (int width : {4, 8, 2}) {
        if (got < 1 + width + 1)
            continue;
        uint64_t stored = 0;
        for (int i = width - 1; i >= 0; --i)
            stored = stored << 8 | head[1 + i];
        if (stored != static_cast<uint64_t>(length))
            continue;
        for (ssize_t at = 1 + width; at < got; ++at)
            if (head[at] == 0xFF)
                return offset + at + 1;
    }
    return -1;
}
