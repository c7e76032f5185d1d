// Writes "Resource/cmyk2rgb.dat", the DeviceCMYK table: 17 grid points per
// ink, each converted from a CMYK ICC profile to sRGB by lcms2, as the first
// strip of a little-endian RGB TIFF image.
//
// The engine takes an input byte x as grid cell x >> 4 plus (x & 15)
// fifteenths of a step, so grid point g stands for the byte min(16 g, 255):
// the profile is sampled at exactly those bytes.
//
//   orvia_cmyk_table PROFILE OUTPUT
#include <cstdint>
#include <cstdio>
#include <vector>

#include <lcms2.h>

namespace {

constexpr int kGrid = 17;
constexpr uint32_t kPoints = kGrid * kGrid * kGrid * kGrid;
constexpr uint32_t kTableBytes = kPoints * 3;

uint8_t GridByte(int g) { return uint8_t(16 * g < 255 ? 16 * g : 255); }

class LittleEndianWriter {
public:
    void U16(uint16_t v)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        U32(value);
    }

    std::vector<uint8_t> bytes;
};

// The whole file: header, one IFD describing an 83521 x 1 RGB image of 8-bit
// samples in one uncompressed strip, the BitsPerSample values, then the strip.
std::vector<uint8_t> TiffFile(const std::vector<uint8_t>& table)
{
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    constexpr uint16_t kEntries = 9;
    constexpr uint32_t kIfd = 8;
    constexpr uint32_t kBitsValues = kIfd + 2 + 12 * kEntries + 4;
    constexpr uint32_t kStrip = kBitsValues + 6;

    LittleEndianWriter w;
    w.U16(0x4949); // "II"
    w.U16(42);
    w.U32(kIfd);
    w.U16(kEntries);
    w.Entry(256, kLong, 1, kPoints);      // ImageWidth
    w.Entry(257, kLong, 1, 1);            // ImageLength
    w.Entry(258, kShort, 3, kBitsValues); // BitsPerSample
    w.Entry(259, kShort, 1, 1);           // Compression: none
    w.Entry(262, kShort, 1, 2);           // PhotometricInterpretation: RGB
    w.Entry(273, kLong, 1, kStrip);       // StripOffsets
    w.Entry(277, kShort, 1, 3);           // SamplesPerPixel
    w.Entry(278, kLong, 1, 1);            // RowsPerStrip
    w.Entry(279, kLong, 1, kTableBytes);  // StripByteCounts
    w.U32(0);                             // no further IFD
    w.U16(8);
    w.U16(8);
    w.U16(8);
    w.bytes.insert(w.bytes.end(), table.begin(), table.end());
    return w.bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvia_cmyk_table PROFILE OUTPUT\n");
        return 2;
    }
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(argv[1], "r");
    if (cmyk == nullptr) {
        std::fprintf(stderr, "orvia_cmyk_table: cannot open the profile %s\n", argv[1]);
        return 1;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    if (transform == nullptr) {
        std::fprintf(stderr, "orvia_cmyk_table: no CMYK to sRGB transform from %s\n", argv[1]);
        return 1;
    }

    // Grid points in table order: C slowest, K fastest.
    std::vector<uint8_t> inks;
    inks.reserve(kPoints * 4);
    for (int c = 0; c < kGrid; ++c)
        for (int m = 0; m < kGrid; ++m)
            for (int y = 0; y < kGrid; ++y)
                for (int k = 0; k < kGrid; ++k) {
                    inks.push_back(GridByte(c));
                    inks.push_back(GridByte(m));
                    inks.push_back(GridByte(y));
                    inks.push_back(GridByte(k));
                }
    std::vector<uint8_t> table(kTableBytes);
    cmsDoTransform(transform, inks.data(), table.data(), kPoints);
    cmsDeleteTransform(transform);

    const std::vector<uint8_t> file = TiffFile(table);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "orvia_cmyk_table: cannot write %s\n", argv[2]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "orvia_cmyk_table: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
