/*
 * Runs single strips through libtiff by way of a temporary file. Encoding writes raw rows through
 * the codec and reads the stored bytes back untouched; decoding stores the coded bytes untouched
 * and reads them through the codec. Both directions set the same tags from StripShape, and both
 * remove the file at the end, whether or not libtiff succeeded.
 */
#include "support/images/TiffCodecs.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <tiffio.h>

namespace TiffCodecs {

namespace {

std::string TempPath()
{
    // mkstemp replaces the X's in place and creates the file, which reserves the name; the
    // descriptor is closed because libtiff opens the path itself.
    char path[] = "/tmp/orvia-tiff-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    return path;
}

void SetTags(TIFF* tif, const StripShape& s)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samplesPerPixel);
    // As many rows per strip as the image has makes strip 0 the whole image.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.height);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    bool fax = s.compression == COMPRESSION_CCITTFAX3 || s.compression == COMPRESSION_CCITTFAX4;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 fax ? PHOTOMETRIC_MINISWHITE : (s.samplesPerPixel == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    // libtiff knows the predictor and Group 3 option tags only once their codec is chosen, so the
    // compression tag has to be set before them.
    if (s.compression == COMPRESSION_LZW && s.predictor != 1)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, s.predictor);
    if (s.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, s.group3Options);
}

tmsize_t RawSize(const StripShape& s)
{
    // Each row is rounded up to a byte before multiplying: 10 one-bit pixels take 2 bytes, so 3
    // rows take 6.
    return tmsize_t((uint64_t(s.width) * s.bitsPerSample * s.samplesPerPixel + 7) / 8) * s.height;
}

} // namespace

Bytes EncodeStrip(const StripShape& shape, const Bytes& raw)
{
    std::string path = TempPath();
    Bytes out;
    if (TIFF* tif = TIFFOpen(path.c_str(), "w")) {
        SetTags(tif, shape);
        Bytes copy = raw; // libtiff may code in place
        bool ok = TIFFWriteEncodedStrip(tif, 0, copy.data(), tmsize_t(copy.size())) >= 0;
        // Closing writes the directory, without which the file could not be opened for reading.
        TIFFClose(tif);
        if (ok) {
            if (TIFF* in = TIFFOpen(path.c_str(), "r")) {
                uint64_t* counts = nullptr;
                if (TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
                    // The counts array belongs to the open TIFF handle, so it is used before
                    // TIFFClose.
                    out.resize(counts[0]);
                    if (TIFFReadRawStrip(in, 0, out.data(), tmsize_t(out.size())) < 0)
                        out.clear();
                }
                TIFFClose(in);
            }
        }
    }
    unlink(path.c_str());
    return out;
}

Bytes DecodeStrip(const StripShape& shape, const Bytes& coded)
{
    std::string path = TempPath();
    Bytes out;
    if (TIFF* tif = TIFFOpen(path.c_str(), "w")) {
        SetTags(tif, shape);
        Bytes copy = coded;
        // The raw write bypasses the codec, so the given bytes are first interpreted when the
        // strip is read below.
        bool ok = TIFFWriteRawStrip(tif, 0, copy.data(), tmsize_t(copy.size())) >= 0;
        TIFFClose(tif);
        if (ok) {
            if (TIFF* in = TIFFOpen(path.c_str(), "r")) {
                out.resize(size_t(RawSize(shape)));
                if (TIFFReadEncodedStrip(in, 0, out.data(), tmsize_t(out.size())) < 0)
                    out.clear();
                TIFFClose(in);
            }
        }
    }
    unlink(path.c_str());
    return out;
}

} // namespace TiffCodecs
