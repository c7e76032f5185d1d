#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <string>

#include "fuzz/CodecDrive.h"

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Mixed content: runs, text and a ramp, so every coding path has work.
Bytes Sample(size_t n)
{
    Bytes out;
    for (size_t i = 0; out.size() < n; ++i) {
        if (i % 3 == 0)
            out.insert(out.end(), 9, uint8_t(i));
        else if (i % 3 == 1)
            for (char c : std::string("orvia "))
                out.push_back(uint8_t(c));
        else
            out.push_back(uint8_t(i * 37));
    }
    out.resize(n);
    return out;
}

Bytes WithDrive(uint8_t drive, const Bytes& payload) { return FuzzInputWriter().Byte(drive).Append(payload).Bytes(); }

// Drives worth starting from: large pieces, byte by byte, and odd sizes.
const uint8_t kDrives[3] = {CodecDrive::DriveByte(14, 15), CodecDrive::DriveByte(0, 0), CodecDrive::DriveByte(5, 10)};
