/*
 * Turns an encoded stream into a bitmap in two passes over the same bytes: the factories probe the
 * signature in list order, then the decoder that claimed the stream reads it from the start.
 * Failure at any point gives null or false and leaves the caller's bitmap alone.
 */
#include "Engine/Render/Image/ImageDecoder.h"

#include "Engine/Render/Image/BMPImageDecoder.h"
#include "Engine/Render/Image/GIFImageDecoder.h"
#include "Engine/Render/Image/ImageStream.h"
#include "Engine/Render/Image/JPEGImageDecoder.h"
#include "Engine/Render/Image/PNGImageDecoder.h"
#include "Engine/Render/Image/RasterBitmap.h"
#include "Engine/Render/Image/TIFFImageDecoder.h"

const std::vector<ImageDecoderFactory>& ImageDecoderFactories()
{
    // TIFF sits at the head so it is asked before the others.
    static const std::vector<ImageDecoderFactory> factories = {
        SkTIFFImageDecoder::Factory, CPNGImageDecoder::Factory, CJPEGImageDecoder::Factory,
        CGIFImageDecoder::Factory,   CBMPImageDecoder::Factory,
    };
    return factories;
}

std::unique_ptr<CImageDecoder> CreateImageDecoder(CImageStream* stream)
{
    if (!stream)
        return nullptr;
    for (ImageDecoderFactory factory : ImageDecoderFactories()) {
        if (!stream->Rewind())
            return nullptr;
        if (CImageDecoder* decoder = factory(stream))
            return std::unique_ptr<CImageDecoder>(decoder);
    }
    return nullptr;
}

bool DecodeImageStream(CImageStream* stream, CRasterBitmap* bitmap, int mode)
{
    if (!stream || !bitmap)
        return false;
    std::unique_ptr<CImageDecoder> decoder = CreateImageDecoder(stream);
    // The winning factory has consumed signature bytes, so Decode needs the stream at its first
    // byte again.
    if (!decoder || !stream->Rewind())
        return false;
    // Decoding into a local keeps a half-written result away from the caller; the swap comes only
    // after the checks pass.
    CRasterBitmap decoded;
    if (!decoder->Decode(stream, &decoded, mode))
        return false;
    if (decoded.Width() < 1 || decoded.Height() < 1)
        return false;
    if (mode != CImageDecoder::kDecodeBounds && !decoded.HasPixels())
        return false;
    decoded.SetOpaque(false);
    bitmap->Swap(decoded);
    return true;
}
