// Image decoders behind the device bitmaps. Each decoder recognises its data
// by its own signature; the registry asks the factories in order and the
// first that claims the stream decodes it.
#pragma once

#include <memory>
#include <vector>

class CImageStream;
class CRasterBitmap;

class CImageDecoder {
public:
    enum Format {
        kUnknownFormat = 0,
        kBMPFormat = 1,
        kGIFFormat = 2,
        kJPEGFormat = 4,
        kPNGFormat = 5,
        kTIFFFormat = 6
    };
    // Mode 0 reports only the image's size and pixel format; every other
    // mode decodes the pixels.
    static constexpr int kDecodeBounds = 0;
    static constexpr int kDecodePixels = 1;

    virtual ~CImageDecoder() = default;
    virtual int GetFormat() const = 0;
    // True on success. On failure the bitmap's contents are undefined and the
    // caller discards them.
    virtual bool Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode) = 0;
};

// Reads the first bytes of the stream and returns a decoder for it, or null.
using ImageDecoderFactory = CImageDecoder* (*)(CImageStream* stream);

// The factories, head first.
const std::vector<ImageDecoderFactory>& ImageDecoderFactories();

// The decoder of the first factory that claims the stream (rewound before
// each factory), or null.
std::unique_ptr<CImageDecoder> CreateImageDecoder(CImageStream* stream);

// Decodes the stream from its start with the decoder that claims it. On
// success the result replaces the bitmap, declared not opaque; on failure the
// bitmap keeps what it had.
bool DecodeImageStream(CImageStream* stream, CRasterBitmap* bitmap, int mode);
