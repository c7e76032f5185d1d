/*
 * Decodes the first image of a GIF file with giflib into 32-bit pixels on a canvas of the file's
 * screen size. Decode walks the records in order: extensions may set the transparent index, and
 * the first image descriptor goes to ReadFrame, whose result ends the walk, so later frames are
 * not read. Factory consumes four bytes and DGifOpen reads the signature again, so the stream must
 * be rewound between the two.
 */
#include "Engine/Render/Image/GIFImageDecoder.h"

#include "Engine/Render/Image/ImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// giflib hands back the stream given to DGifOpen as UserData. A short count tells it that the data
// has ended.
int ReadData(GifFileType* gif, GifByteType* buffer, int size)
{
    auto* stream = static_cast<CImageStream*>(gif->UserData);
    if (size <= 0)
        return 0;
    return static_cast<int>(stream->Read(buffer, static_cast<size_t>(size)));
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Reads an extension block; a graphic control block may name the
// transparent colour of the next image.
bool ReadExtension(GifFileType* gif, int* transparent)
{
    int code = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(gif, &code, &data) != GIF_OK)
        return false;
    // Byte 0 is the block's length, bit 0 of byte 1 says whether a transparent colour exists, and
    // byte 4 is its index. A later control block without the bit resets the index to -1.
    if (code == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4)
        *transparent = (data[1] & 1) ? data[4] : -1;
    // The remaining sub-blocks must be read up to the null that ends them, or the next record type
    // would be taken from the middle of this extension.
    while (data) {
        if (DGifGetExtensionNext(gif, &data) != GIF_OK)
            return false;
    }
    return true;
}

bool ReadFrame(GifFileType* gif, int transparent, int mode, CRasterBitmap* bitmap)
{
    if (DGifGetImageDesc(gif) != GIF_OK)
        return false;
    const GifImageDesc& desc = gif->Image;
    // A screen size of zero falls back to the far edge of the image: left 10 and width 50 give 60.
    int screenWidth = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
    int screenHeight = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
    if (screenWidth < 1 || screenHeight < 1 || desc.Width < 1 || desc.Height < 1)
        return false;
    // Bounds need neither a palette nor pixel data, so this returns before either is checked.
    if (mode == CImageDecoder::kDecodeBounds) {
        bitmap->SetInfo(screenWidth, screenHeight, RasterFormat::kARGB32);
        return true;
    }
    if (!CRasterBitmap::IsAcceptableSize(screenWidth, screenHeight) ||
        !CRasterBitmap::IsAcceptableSize(desc.Width, desc.Height))
        return false;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors)
        return false;
    // All 256 entries are filled because a line byte can hold any index, even one beyond the
    // palette. Zero marks pixels not to draw; it cannot be confused with black, which is
    // 0xFF000000.
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i) {
        if (i < map->ColorCount && i != transparent) {
            const GifColorType& c = map->Colors[i];
            colors[i] = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
        } else {
            colors[i] = 0;
        }
    }
    if (!bitmap->Allocate(screenWidth, screenHeight, RasterFormat::kARGB32))
        return false;
    // The image may cover only part of the screen and skips transparent pixels, so the canvas has
    // to start out transparent.
    for (int y = 0; y < screenHeight; ++y)
        std::memset(bitmap->Row32(y), 0, static_cast<size_t>(screenWidth) * 4);

    std::vector<GifByteType> line(static_cast<size_t>(desc.Width));
    auto emit = [&](int row) {
        // The image may reach beyond the screen; rows and columns outside it are dropped.
        int y = desc.Top + row;
        if (y < 0 || y >= screenHeight)
            return;
        uint32_t* dst = bitmap->Row32(y);
        for (int i = 0; i < desc.Width; ++i) {
            int x = desc.Left + i;
            if (x >= 0 && x < screenWidth && colors[line[i]])
                dst[x] = colors[line[i]];
        }
    };
    // Interlaced lines arrive in four passes. For a height of 10 the rows are 0, 8, then 4, then
    // 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
        static const int kStart[] = {0, 4, 2, 1};
        static const int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
                if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
                    return false;
                emit(row);
            }
    } else {
        for (int row = 0; row < desc.Height; ++row) {
            // Lines must be fetched in file order, even those that emit drops. On failure the rows
            // already drawn stay in the bitmap.
            if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
                return false;
            emit(row);
        }
    }
    return true;
}

} // namespace

CImageDecoder* CGIFImageDecoder::Factory(CImageStream* stream)
{
    char mark[4];
    if (!stream || stream->Read(mark, 4) != 4 || std::memcmp(mark, "GIF8", 4) != 0)
        return nullptr;
    return new CGIFImageDecoder;
}

bool CGIFImageDecoder::Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode)
{
    if (!stream || !bitmap)
        return false;
    int error = 0;
    // The closer runs on every return below, so no path needs to close the file itself.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(stream, ReadData, &error));
    if (!gif)
        return false;
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK)
            return false;
        switch (type) {
        case EXTENSION_RECORD_TYPE:
            if (!ReadExtension(gif.get(), &transparent))
                return false;
            break;
        case IMAGE_DESC_RECORD_TYPE:
            return ReadFrame(gif.get(), transparent, mode, bitmap);
        default:
            // The file ends without an image.
            return false;
        }
    }
}
