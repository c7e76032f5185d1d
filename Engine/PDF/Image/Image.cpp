/*
 * Decodes a PDF image into a device-independent bitmap and draws it with its mask, colour key,
 * pattern or alpha. Load opens the stream, and DecodeDictionary turns it into a stencil, paletted
 * or 24-bit rows, JPEG data held as it came, or raw samples whose conversion waits for the drawn
 * size. Draw then takes matrix and fill from the graphics state, and DrawBitmap converts held
 * samples and picks a route by the kind of mask. The steps share m_header and m_bits, whose
 * meaning depends on m_dctData and m_samplesHeld, so an image has to be loaded before it is drawn.
 */
#include "Engine/PDF/Image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/PDF/Filter/FilterStream.h"
#include "Engine/PDF/Graphics/CIEColorSpace.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/SpecialColorSpace.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Image/BitmapTransform.h"
#include "Engine/PDF/Image/ImageBitReader.h"
#include "Engine/PDF/Image/ImageLimits.h"
#include "Engine/PDF/Image/JpxHeader.h"
#include "Engine/PDF/Image/SampleConverter.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

namespace {

// A colour-key Mask holds two numbers for each of at most this many
// components.
constexpr int kMaxKeyComponents = CDPKSampleConverter::kMaxComponents;

// What a dictionary lookup found.
enum class Found { Absent, Number, Wrong };

// The value under the full key, else under the abbreviated one; null when
// neither is there.
CDPKValue EntryOf(CDPKDict* dict, const char* full, const char* abbreviated)
{
    // An explicit null under the full key counts as missing, so the abbreviated key is still
    // tried. The result can itself be none or null, and callers test for both.
    CDPKValue value;
    dict->Get(value, full);
    if ((value.IsNone() || value.IsNull()) && abbreviated)
        dict->Get(value, abbreviated);
    return value;
}

// A number converted toward zero, saturating at the 32-bit range; NaN is 0.
int32_t TruncateNumber(double x)
{
    return static_cast<int32_t>(std::clamp<int64_t>(DPKTruncateSaturated(x), INT32_MIN, INT32_MAX));
}

// Leaves *out untouched unless the result is Number, so a caller can preset a default, as the
// stencil reader does with a depth of 1. A real number is cut toward zero: 8.9 reads as 8.
Found ReadInteger(CDPKDict* dict, const char* full, const char* abbreviated, int32_t* out)
{
    const CDPKValue value = EntryOf(dict, full, abbreviated);
    if (value.IsNone() || value.IsNull())
        return Found::Absent;
    if (!value.IsNumber())
        return Found::Wrong;
    *out = value.IsInteger() ? value.GetInteger() : TruncateNumber(value.GetReal());
    return Found::Number;
}

// A Decode value whose first element is the number 1.
bool FirstIsOne(const CDPKValue& decode)
{
    // [1 0] gives true and [0 1] gives false. An empty array or a first element that is no number
    // is false too, and the later elements are not looked at.
    const CDPKArray* array = decode.GetArray();
    if (!array || array->GetCount() < 1)
        return false;
    CDPKValue first;
    array->GetAt(first, 0);
    return first.IsNumber() && first.GetNumber() == 1;
}

// The decode of a Decode (D) entry that flips a stencil: absent and null
// mean not inverted, an array decides by its first element, anything else
// is refused.
bool ReadStencilDecode(CDPKDict* dict, bool* inverted)
{
    const CDPKValue decode = EntryOf(dict, DPKNames::Decode, DPKNames::D);
    if (decode.IsNone() || decode.IsNull()) {
        *inverted = false;
        return true;
    }
    if (!decode.IsArray())
        return false;
    *inverted = FirstIsOne(decode);
    return true;
}

void SetColor(uint8_t* out, uint8_t blue, uint8_t green, uint8_t red)
{
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = 0;
}

// Component 0..1 to a byte as the drawing code packs colours: x 255,
// truncated, kept within a byte.
uint8_t ImageColorByte(double value) { return static_cast<uint8_t>(std::clamp(TruncateNumber(value * 255), 0, 255)); }

// Rounds a byte count up to a multiple of four, the row padding of a device-independent bitmap. In
// integer division 5 becomes (5 + 3) / 4 * 4 = 8, while 8 becomes 11 / 4 * 4 and stays 8.
int64_t Align4(int64_t n) { return (n + 3) / 4 * 4; }

// One buffer of pixel rows or samples within the image budget.
bool BufferFits(int64_t stride, int64_t rows) { return DPKImageSizeFits(stride, rows, 1); }

size_t ImageHeaderBytes(const DPKBitmapHeader* header)
{
    return sizeof(DPKBitmapHeader) + size_t(4) * DPKBitmapPaletteCount(*header);
}

// Copies the palette along with the header, since both lie in one block. Returns null for a null
// header or when memory runs out; the caller frees the copy with free.
DPKBitmapHeader* CopyHeader(const DPKBitmapHeader* header)
{
    if (!header)
        return nullptr;
    const size_t bytes = ImageHeaderBytes(header);
    auto* copy = static_cast<DPKBitmapHeader*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, header, bytes);
    return copy;
}

// calloc leaves the remaining fields and the whole palette at zero, so the caller fills in the
// colours and, where the palette is shorter than the depth allows, colorsUsed. The block comes
// from the C heap and must be released with free, not delete.
DPKBitmapHeader* NewHeader(int32_t width, int32_t height, int bitsPerPixel, uint32_t paletteEntries)
{
    const size_t bytes = sizeof(DPKBitmapHeader) + size_t(4) * paletteEntries;
    auto* header = static_cast<DPKBitmapHeader*>(std::calloc(1, bytes));
    if (!header)
        return nullptr;
    header->size = sizeof(DPKBitmapHeader);
    header->width = width;
    header->height = height;
    header->planes = 1;
    header->bitCount = static_cast<uint16_t>(bitsPerPixel);
    return header;
}

// The palette follows the header structure directly, four bytes an entry in the order SetColor
// writes: blue, green, red, zero.
uint8_t* PaletteOf(DPKBitmapHeader* header) { return reinterpret_cast<uint8_t*>(header) + sizeof(DPKBitmapHeader); }

// The two-entry palette of a stencil: black marks the painted samples.
DPKBitmapHeader* NewStencilHeader(int32_t width, int32_t height, bool inverted)
{
    DPKBitmapHeader* header = NewHeader(width, height, 1, 2);
    if (!header)
        return nullptr;
    uint8_t* palette = PaletteOf(header);
    // Normally entry 0 (offset 0) is black and entry 1 (offset 4) white, as a sample of 0 paints.
    // When inverted, the two offsets change places and a sample of 1 paints.
    SetColor(palette + (inverted ? 4 : 0), 0, 0, 0);
    SetColor(palette + (inverted ? 0 : 4), 255, 255, 255);
    return header;
}

// Rows are allocated unfilled and read into: this zeroes what the reads
// left unwritten, the padding after rowBytes in the first rowsRead rows and
// every row after them.
void ZeroUnwritten(uint8_t* buffer, int64_t stride, int64_t rowBytes, int32_t rowsRead, int32_t rows)
{
    // Ten 24-bit pixels take 30 bytes of a 32-byte row, so two bytes are cleared after each row
    // read. A row whose read failed part-way is not counted in rowsRead and is cleared whole by
    // the second step.
    if (rowBytes < stride)
        for (int32_t y = 0; y < rowsRead; ++y)
            std::memset(buffer + y * stride + rowBytes, 0, size_t(stride - rowBytes));
    if (rowsRead < rows)
        std::memset(buffer + rowsRead * stride, 0, size_t((rows - rowsRead) * stride));
}

template <typename T>
void FreeAndClear(T*& pointer)
{
    std::free(pointer);
    pointer = nullptr;
}

// Flips header/bits upside down into new buffers.
bool Flip(const DPKBitmapHeader* header, const uint8_t* bits, DPKBitmapHeader** outHeader, uint8_t** outBits)
{
    if (!header || !bits)
        return false;
    // The destination is the bitmap's own size, so nothing is rescaled: a 4 x 3 bitmap gets the
    // inclusive rectangle 0, 0, 3, 2. The sign of the height is dropped, as only the number of
    // rows matters here.
    const int32_t width = header->width;
    const int32_t rows = std::abs(header->height);
    const CAffineMatrix flip(CLinearMatrix(1, 0, 0, -1), CDoubleOffset(0, 0));
    int mapped = 0;
    return DPKTransformBitmap24(header, bits, outHeader, outBits, flip, DPKBitmapWindow{0, 0, width, rows},
                                DPKBitmapRect{0, 0, width - 1, rows - 1}, &mapped, 0, 1000) == 1;
}

} // namespace

// Fails when Width or Height is missing or is no number, when a depth other than 1 is given, or
// when Decode is neither null nor an array. The outputs may be partly written by then, so use them
// only after true. The size is not range-checked here; DecodeStencil does that.
bool DPKReadStencilMaskDict(const CDPKValue& dictValue, int32_t* width, int32_t* height, bool* inverted)
{
    CDPKDict* dict = dictValue.GetDict();
    if (!dict || !width || !height || !inverted)
        return false;
    if (ReadInteger(dict, DPKNames::Width, DPKNames::W, width) != Found::Number ||
        ReadInteger(dict, DPKNames::Height, DPKNames::H, height) != Found::Number)
        return false;
    // A stencil's samples are one bit whether or not it says so.
    int32_t bits = 1;
    const Found found = ReadInteger(dict, DPKNames::BitsPerComponent, DPKNames::BPC, &bits);
    if (found == Found::Wrong || (found == Found::Number && bits != 1))
        return false;
    return ReadStencilDecode(dict, inverted);
}

// Picks one source pixel for each target pixel without averaging, which keeps raw samples valid
// before colour conversion. Both buffers must have rows padded to four bytes, and the caller
// provides a target of the full padded size. Sizes that are not positive leave the target
// unwritten.
void DPKScaleSamplesNearest(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* target,
                            int32_t targetWidth, int32_t targetHeight, int32_t components)
{
    if (!source || !target || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0 ||
        components <= 0)
        return;
    const int64_t sourceStride = Align4(int64_t(sourceWidth) * components);
    const int64_t targetStride = Align4(int64_t(targetWidth) * components);
    // Target index i below the last takes ceil((i + 1) S / T), the last the
    // last source index.
    auto pick = [](int64_t i, int64_t s, int64_t t) {
        // Ten source columns onto three give ceil(10 / 3) = 4, ceil(20 / 3) = 7 and, for the last,
        // 9. The cap at s - 1 matters when enlarging: two columns onto five would give 2 for index
        // 3, one past the end.
        if (i >= t - 1)
            return s - 1;
        return std::min((((i + 1) * s) + t - 1) / t, s - 1);
    };
    for (int32_t r = 0; r < targetHeight; ++r) {
        const uint8_t* from = source + pick(r, sourceHeight, targetHeight) * sourceStride;
        uint8_t* to = target + r * targetStride;
        for (int32_t c = 0; c < targetWidth; ++c)
            std::memcpy(to + int64_t(c) * components, from + pick(c, sourceWidth, targetWidth) * components,
                        size_t(components));
    }
}

CDPKImage::CDPKImage() = default;

// With a soft mask, m_maskHeader and m_maskBits are borrowed from m_softMask, which frees them in
// its own destructor; freeing them here as well would free them twice. The flipped mask is a copy
// made for this image and is freed in either case.
CDPKImage::~CDPKImage()
{
    FreeBitmap();
    if (!m_hasSoftMask) {
        FreeAndClear(m_maskHeader);
        FreeAndClear(m_maskBits);
    }
    FreeAndClear(m_flippedMaskHeader);
    FreeAndClear(m_flippedMaskBits);
    FreeAndClear(m_fullSizeHeader);
    FreeAndClear(m_samples);
    if (m_colorSpace)
        m_colorSpace->Release();
    if (m_converter)
        m_converter->Release();
    delete m_softMask;
}

// Drops the bitmap together with the flipped and fully decoded copies derived from it, so that no
// stale copy outlives a new decode. The raw samples, the full-size header and the masks stay.
void CDPKImage::FreeBitmap()
{
    FreeAndClear(m_header);
    FreeAndClear(m_bits);
    m_bitsSize = 0;
    FreeAndClear(m_flippedHeader);
    FreeAndClear(m_flippedBits);
    FreeAndClear(m_fullHeader);
    FreeAndClear(m_fullBits);
}

void CDPKImage::SetSource(const CDPKValue& stream, const CDPKValue& reference)
{
    m_source = stream;
    m_sourceRef = reference;
}

// Mode 1 reads just the size from the dictionary; other modes decode the pixels. The decoded flag
// is set once decoding has been tried, whether or not it worked, so the stream is not decoded
// again. The outcome is kept in m_decoded, which Draw tests.
bool CDPKImage::Load(int mode)
{
    if (!GetResources())
        return false;
    if (GetFlags() == kDPKImageDecoded)
        return true;
    auto* stream = m_source.IsStream() ? static_cast<CDPKStream*>(m_source.GetObject()) : nullptr;
    if (mode == 1) {
        if (GetFlags() == kDPKImageSizeRead)
            return true;
        CDPKDict* dict = stream ? stream->GetDict() : nullptr;
        if (!dict || ReadInteger(dict, DPKNames::Width, DPKNames::W, &m_width) != Found::Number ||
            ReadInteger(dict, DPKNames::Height, DPKNames::H, &m_height) != Found::Number)
            return false;
        SetFlags(kDPKImageSizeRead);
        return true;
    }
    // A stream from the file that holds no byte at all (Length 0) is an
    // image never written: it paints nothing, where decoding the nothing
    // would fill its whole area with samples of zero.
    const bool empty = stream && !stream->IsInMemory() && stream->GetSource() != nullptr && stream->GetDataLength() == 0;
    if (!m_decoded && stream && !empty) {
        // The opened stream is a reference held by this block, released as soon as the dictionary
        // and data have been read.
        CDPKByteStream* data = stream->OpenDecoded();
        if (data) {
            m_decoded = DecodeDictionary(data) ? 1 : 0;
            data->Release();
        }
    }
    // The size now comes from the decoded header and replaces what mode 1 took from the
    // dictionary. Without a header, size and depth become 0.
    m_width = m_header ? m_header->width : 0;
    m_height = m_header ? m_header->height : 0;
    m_bitsPerPixel = m_header ? m_header->bitCount : 0;
    SetFlags(kDPKImageDecoded);
    return m_decoded != 0;
}

// The order of the steps matters: the soft mask is settled first because DecodeSamples skips the
// Mask entry when there is one, and the colour space is stored before the samples because the
// choice of pixel format depends on it. A false return means no usable bitmap.
bool CDPKImage::DecodeDictionary(CDPKByteStream* stream)
{
    const CDPKValue dictValue = stream->GetDict();
    CDPKDict* dict = dictValue.GetDict();
    if (!dict)
        return false;
    int32_t width = 0;
    int32_t height = 0;
    if (ReadInteger(dict, DPKNames::Width, DPKNames::W, &width) != Found::Number ||
        ReadInteger(dict, DPKNames::Height, DPKNames::H, &height) != Found::Number)
        return false;

    // A null ImageMask counts as absent, and a value of another type than boolean refuses the
    // image.
    const CDPKValue imageMask = EntryOf(dict, DPKNames::ImageMask, DPKNames::IM);
    if (!imageMask.IsNone() && !imageMask.IsNull() && !imageMask.IsBool())
        return false;
    const bool isMask = imageMask.IsBool() && imageMask.GetBool();

    const bool jpx = stream->GetStreamType() == kDPKStreamJPX;
    bool jpxRead = false;
    int32_t jpxComponents = 0;
    int32_t bits = 0;
    switch (ReadInteger(dict, DPKNames::BitsPerComponent, DPKNames::BPC, &bits)) {
    case Found::Wrong:
        return false;
    case Found::Number:
        // Marks the image as a stencil before the depth is checked; a depth other than 1 is
        // refused further down, after the soft mask has been read.
        if (isMask)
            m_maskMode = kDPKMaskImageMask;
        break;
    case Found::Absent:
        if (isMask) {
            bits = 1;
            m_maskMode = kDPKMaskImageMask;
        } else if (jpx) {
            // The depth from the codestream goes unused; the call is needed for the component
            // count, which chooses a colour space below when the dictionary names none.
            int32_t headerBits = 8;
            if (!DPKReadJPXHeader(stream->GetBaseStream(), &jpxComponents, &headerBits))
                return false;
            jpxRead = true;
            // The JPX stage hands out one byte per sample whatever the
            // codestream's depth.
            bits = 8;
        } else {
            // A missing depth is taken as eight bits, which is also what baseline JPEG data
            // decodes to.
            bits = 8;
        }
        break;
    }

    CDPKValue softMask;
    dict->Get(softMask, DPKNames::SMask);
    if (!softMask.IsStream() && !isMask) {
        // A Mask image with a colour space of its own and no ImageMask gives
        // its samples as alpha, as a soft mask does (1 opaque). Without a
        // colour space it stays a stencil.
        CDPKValue mask;
        dict->Get(mask, DPKNames::Mask);
        if (mask.IsStream()) {
            CDPKDict* maskDict = static_cast<CDPKStream*>(mask.GetObject())->GetDictValue().GetDict();
            if (maskDict != nullptr) {
                const CDPKValue stencil = EntryOf(maskDict, DPKNames::ImageMask, DPKNames::IM);
                const CDPKValue space = EntryOf(maskDict, DPKNames::ColorSpace, DPKNames::CS);
                if (!(stencil.IsBool() && stencil.GetBool()) && !space.IsNone() && !space.IsNull())
                    softMask = mask;
            }
        }
    }
    // A soft mask's own SMask is not followed: masks would chain without end.
    if (softMask.IsStream() && !m_isSoftMask) {
        // m_isSoftMask has to be set before Load: it stops the mask from following an SMask of its
        // own, from holding its JPEG data undecoded, and from leaving its samples unconverted. The
        // result of Load is not tested, since a failed mask leaves null pointers and DrawBitmap
        // then draws the image without it.
        auto* mask = new CDPKImage;
        mask->m_isSoftMask = 1;
        mask->SetSource(softMask, CDPKValue::None());
        mask->SetResources(GetResources());
        mask->Load(2);
        delete m_softMask;
        m_softMask = mask;
        // These are borrowed pointers into the mask image. They stay good because a mask converts
        // its samples at full size during Load, after which ConvertAtSize no longer replaces its
        // rows.
        m_maskHeader = mask->m_header;
        m_maskBits = mask->m_bits;
        m_hasSoftMask = 1;
        m_maskMode = kDPKMaskSoft;
    }

    if (isMask) {
        if (bits != 1)
            return false;
        bool inverted = false;
        if (!ReadStencilDecode(dict, &inverted))
            return false;
        // Set before DecodeStencil so that Draw and the pattern fill treat the bitmap as paint
        // marks rather than as colours.
        m_stencil = 1;
        return DecodeStencil(stream, width, height, inverted, false);
    }

    CDPKValue spaceValue;
    dict->GetRaw(spaceValue, DPKNames::ColorSpace);
    if (spaceValue.IsNone() || spaceValue.IsNull())
        dict->GetRaw(spaceValue, DPKNames::CS);
    if ((spaceValue.IsNone() || spaceValue.IsNull()) && jpx) {
        // JPEG 2000 data may leave out the colour space, so the component count decides: 4 is
        // CMYK, 3 is RGB and 1 is gray. Other counts leave the value empty. The codestream header
        // is read here if a given depth made the earlier read unnecessary.
        int32_t headerBits = bits;
        if (!jpxRead && !DPKReadJPXHeader(stream->GetBaseStream(), &jpxComponents, &headerBits))
            return false;
        if (jpxComponents == 4)
            spaceValue.SetName(DPKNames::DeviceCMYK);
        else if (jpxComponents == 3)
            spaceValue.SetName(DPKNames::DeviceRGB);
        else if (jpxComponents == 1)
            spaceValue.SetName(DPKNames::DeviceGray);
    }
    CDPKColorSpace* space = ColorSpaceFromResources(spaceValue);
    if (!space)
        return false;
    if (m_colorSpace)
        m_colorSpace->Release();
    // The image keeps this reference until the next decode or its destructor releases it.
    m_colorSpace = space;

    const CDPKValue decode = EntryOf(dict, DPKNames::Decode, DPKNames::D);
    if (decode.IsArray()) {
        // Records the direction of the Decode array in the key colours: [1 0] makes the low colour
        // black and the high one white, [0 1] the reverse. A colour key or stencil mask read later
        // by DecodeSamples overwrites both.
        if (FirstIsOne(decode)) {
            SetColor(m_keyLow, 0, 0, 0);
            SetColor(m_keyHigh, 255, 255, 255);
        } else {
            SetColor(m_keyLow, 255, 255, 255);
            SetColor(m_keyHigh, 0, 0, 0);
        }
    }
    CDPKSampleConverter* converter = CDPKSampleConverter::Get(bits, decode, space);
    if (!converter)
        return false;
    const bool decoded = DecodeSamples(stream, bits, width, height, converter);
    // DecodeSamples takes a reference of its own for m_converter, so the one from Get is given
    // back here on success and failure alike.
    converter->Release();
    return decoded;
}

// Reads one-bit rows either as the image itself or, with intoMask, as the mask of another image.
// Data that ends early is no failure: the missing rows stay zero, which paints them unless the
// stencil is inverted. The size is checked against the image budget before anything is allocated.
bool CDPKImage::DecodeStencil(CDPKByteStream* stream, int32_t width, int32_t height, bool inverted, bool intoMask)
{
    if (!DPKImageSizeFits(width, height, 1))
        return false;
    const int64_t stride = DPKBitmapStride(width, 1);
    if (!BufferFits(stride, height))
        return false;
    DPKBitmapHeader* header = NewStencilHeader(width, height, inverted);
    auto* rows = static_cast<uint8_t*>(std::malloc(size_t(stride * height)));
    CDPKImageBitReader reader(stream, width, 1, 1);
    // The three results are checked together so that one exit frees whatever was obtained; free
    // accepts the null of a failed allocation.
    if (!header || !rows || !reader.IsValid()) {
        std::free(header);
        std::free(rows);
        return false;
    }
    stream->Reset();
    int32_t read = 0;
    while (read < height && reader.ReadRow(rows + read * stride))
        ++read;
    ZeroUnwritten(rows, stride, reader.GetPackedRowBytes(), read, height);
    if (intoMask) {
        FreeAndClear(m_maskHeader);
        FreeAndClear(m_maskBits);
        m_maskHeader = header;
        m_maskBits = rows;
    } else {
        // FreeBitmap has to run before the new pointers are stored, because it frees whatever
        // m_header and m_bits hold.
        FreeBitmap();
        m_header = header;
        m_bits = rows;
        m_bitsSize = static_cast<int32_t>(stride * height);
        FreeAndClear(m_fullSizeHeader);
        m_fullSizeHeader = CopyHeader(header);
    }
    if (inverted) {
        SetColor(m_keyLow, 0, 0, 0);
        SetColor(m_keyHigh, 255, 255, 255);
    } else {
        SetColor(m_keyLow, 255, 255, 255);
        SetColor(m_keyHigh, 0, 0, 0);
    }
    // Also set when the stencil is a mask for another image. That does no harm to the drawing
    // code, which uses m_inverted along with m_stencil, and m_stencil stays 0 in that case.
    m_inverted = inverted ? 1 : 0;
    return true;
}

// Turns the Mask array, a low and a high number for each component, into two device colours. The
// keys are compared with finished pixels, so they go through the same converter as the samples.
// m_converter must be set and mask must be an array; DecodeSamples sees to both.
void CDPKImage::ReadColorKey(const CDPKValue& mask, int32_t bits)
{
    const CDPKArray* array = mask.GetArray();
    const int32_t n = std::min(m_converter->GetComponentCount(), kMaxKeyComponents);
    // Sixteen-bit samples arrive as their high bytes, and so are the keys
    // compared.
    const int32_t top = bits >= 16 ? 65535 : (1 << bits) - 1;
    // At 16 bits a key of 4660 becomes 4660 >> 8 = 18, matching the high byte of the sample. At 8
    // bits the shift is 0 and a key of 300 is clamped to 255.
    const int shift = bits >= 16 ? 8 : 0;
    uint8_t low[kMaxKeyComponents] = {};
    uint8_t high[kMaxKeyComponents] = {};
    for (int32_t j = 0; j < n; ++j) {
        int32_t keys[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            CDPKValue element;
            // A short array or an element that is no number leaves the key at 0.
            if (2 * j + k < array->GetCount())
                array->GetAt(element, 2 * j + k);
            if (element.IsInteger())
                keys[k] = element.GetInteger();
            else if (element.IsReal())
                keys[k] = TruncateNumber(element.GetReal());
            keys[k] = std::clamp(keys[k], 0, top) >> shift;
        }
        low[j] = static_cast<uint8_t>(keys[0]);
        high[j] = static_cast<uint8_t>(keys[1]);
    }
    double rgb[3];
    // ConvertPixel gives red, green, blue from 0 to 1, while the stored key is in bitmap order;
    // hence the reversed indices.
    m_converter->ConvertPixel(low, rgb, 0);
    SetColor(m_keyLow, ImageColorByte(rgb[2]), ImageColorByte(rgb[1]), ImageColorByte(rgb[0]));
    m_converter->ConvertPixel(high, rgb, 0);
    SetColor(m_keyHigh, ImageColorByte(rgb[2]), ImageColorByte(rgb[1]), ImageColorByte(rgb[0]));
    m_maskMode = kDPKMaskColorKey;
}

// A mask that cannot be opened, read or decoded leaves m_maskMode as it was, so the image is drawn
// unmasked instead of being refused. The pixels go to m_maskHeader and m_maskBits, which this
// image owns here.
void CDPKImage::ReadStencilMask(const CDPKValue& mask)
{
    auto* maskStream = static_cast<CDPKStream*>(mask.GetObject());
    CDPKByteStream* data = maskStream->OpenDecoded();
    if (!data)
        return;
    int32_t width = 0;
    int32_t height = 0;
    bool inverted = false;
    if (DPKReadStencilMaskDict(maskStream->GetDictValue(), &width, &height, &inverted) &&
        DecodeStencil(data, width, height, inverted, true))
        m_maskMode = kDPKMaskStencil;
    data->Release();
}

// Keeps the compressed JPEG bytes in m_bits for the device to decode. False is not an error for
// the caller, which then decodes the stream in the usual way. The cast relies on the caller having
// checked that the stream is a DCT stage.
bool CDPKImage::ReadHeldDCT(CDPKByteStream* stream)
{
    auto* stage = static_cast<CDPKFilterStream*>(stream);
    CDPKByteStream* source = stage->GetSource();
    // The DCT stage must read straight from the stream's window; with another filter in between,
    // the bytes below would not be JPEG data yet.
    if (!source || source->GetStreamType() != kDPKStreamWindow)
        return false;
    source->Reset();
    const int32_t length = source->GetLength();
    if (length <= 0 || !BufferFits(length, 1))
        return false;
    auto* data = static_cast<uint8_t*>(std::malloc(size_t(length)));
    if (!data)
        return false;
    int32_t count = 0;
    source->Read(data, length, &count);
    // A short read would hand the device a cut-off file, so the data is given up and the normal
    // decoding runs.
    if (count != length) {
        std::free(data);
        return false;
    }
    // Junk before the start-of-image marker goes, as the decoding filter
    // skips it: the device's decoder wants the marker first.
    int32_t start = 0;
    while (start + 1 < length && !(data[start] == 0xFF && data[start + 1] == 0xD8))
        ++start;
    // Without a marker the loop stops at length - 1, where no pair of bytes is left to compare.
    if (start + 1 >= length) {
        std::free(data);
        return false;
    }
    // The ranges overlap, which rules out memcpy. With two bytes of junk the data moves down by 2
    // and m_bitsSize becomes length - 2.
    if (start > 0)
        std::memmove(data, data + start, size_t(length - start));
    FreeBitmap();
    m_bits = data;
    m_bitsSize = length - start;
    // From here m_bits holds a compressed file and not pixel rows; code that reads pixels has to
    // go through DecodeFully first.
    m_dctData = 1;
    return true;
}

// Reads samples that can serve as pixels without colour conversion: packed palette indices, or
// red, green and blue bytes. Missing rows at the end of the data are zeroed and the result still
// counts as read. *out is set on success alone, and the caller then owns the rows.
bool CDPKImage::ReadPixelRows(CDPKByteStream* stream, bool palette, int32_t bits, int32_t width, int32_t height,
                              int64_t stride, uint8_t** out)
{
    const int32_t n = palette ? 1 : 3;
    CDPKImageBitReader reader(stream, width, n, bits);
    auto* rows = static_cast<uint8_t*>(std::malloc(size_t(stride * height)));
    if (!rows || !reader.IsValid()) {
        std::free(rows);
        return false;
    }
    stream->Reset();
    int32_t read = 0;
    if (palette) {
        while (read < height && reader.ReadRow(rows + read * stride))
            ++read;
        ZeroUnwritten(rows, stride, reader.GetPackedRowBytes(), read, height);
    } else {
        // Red, green, blue read into place, then red and blue swapped.
        const int32_t rowBytes = 3 * width;
        for (; read < height; ++read) {
            uint8_t* row = rows + read * stride;
            // Just complete rows are counted and swapped. A row that breaks off is left to
            // ZeroUnwritten, which clears it with the rows after it.
            if (!reader.ReadBytes(row, rowBytes))
                break;
            for (int32_t x = 0; x < rowBytes; x += 3)
                std::swap(row[x], row[x + 2]);
        }
        ZeroUnwritten(rows, stride, rowBytes, read, height);
    }
    *out = rows;
    return true;
}

// Stores one byte per component without converting colours. ConvertAtSize does that later, so that
// a large image drawn small converts far fewer pixels. Five pixels of three components take 15
// bytes, padded to 16. FreeBitmap clears m_header too, so DecodeSamples has to build a new one
// afterwards.
bool CDPKImage::ReadHeldSamples(CDPKByteStream* stream, int32_t bits, int32_t width, int32_t height)
{
    const int32_t n = m_converter->GetComponentCount();
    const int64_t stride = Align4(int64_t(n) * width);
    if (!BufferFits(stride, height))
        return false;
    CDPKImageBitReader reader(stream, width, n, bits);
    auto* samples = static_cast<uint8_t*>(std::malloc(size_t(stride * height)));
    if (!samples || !reader.IsValid()) {
        std::free(samples);
        return false;
    }
    stream->Reset();
    int32_t read = 0;
    while (read < height && reader.ReadBytes(samples + read * stride, n * width))
        ++read;
    ZeroUnwritten(samples, stride, int64_t(n) * width, read, height);
    FreeBitmap();
    FreeAndClear(m_samples);
    m_samples = samples;
    m_samplesSize = stride * height;
    m_samplesHeld = 1;
    return true;
}

void CDPKImage::BuildIndexedPalette(uint8_t* palette, int32_t entries, int32_t bits) const
{
    // The highest sample of the depth, 255 at 8 bits. With a minimum of 0 and a range equal to
    // top, the formula below reduces to the component times 255, so 0.5 gives 127.
    const double top = double((1 << bits) - 1);
    // The converter holds the image's Decode, or the space's default.
    const double minimum = m_converter->GetDecodeMinimum(0);
    const double range = m_converter->GetDecodeRange(0);
    for (int32_t i = 0; i < entries; ++i) {
        double components[CDPKColorSpace::kMaxComponents] = {double(i)};
        double rgb[3];
        m_colorSpace->ToRGB(components, rgb, 0);
        // The entry is stored blue first, so component k goes to byte 2 - k.
        uint8_t* entry = palette + 4 * i;
        for (int k = 0; k < 3; ++k)
            entry[2 - k] =
                static_cast<uint8_t>(std::clamp(TruncateNumber(minimum + rgb[k] * 255 * range / top), 0, 255));
        entry[3] = 0;
    }
}

// Sends each possible sample value through the converter, so that the image's Decode ends up in
// the palette and the packed rows can stay as they were read. The red result stands for the three,
// as BuildHeader comes here for gray images.
void CDPKImage::BuildGrayPalette(uint8_t* palette, int32_t entries)
{
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t level = static_cast<uint8_t>(i);
        double rgb[3];
        m_converter->ConvertPixel(&level, rgb, 0);
        const uint8_t v = ImageColorByte(rgb[0]);
        SetColor(palette + 4 * i, v, v, v);
    }
}

// Makes the header that matches the rows, with palette colours taken from m_colorSpace and
// m_converter, so both must be set when palette is true. The caller owns the result; null means
// too few or too many entries, or no memory.
DPKBitmapHeader* CDPKImage::BuildHeader(bool palette, int32_t bits, int32_t width, int32_t height)
{
    if (!palette)
        return NewHeader(width, height, 24, 0);
    // An Indexed space with high value 3 gets 4 entries even at 8 bits, while gray at 4 bits gets
    // 1 << 4 = 16.
    const bool indexed = m_colorSpace->GetFamily() == kDPKFamilyIndexed;
    const int32_t entries =
        indexed ? static_cast<const CDPKIndexedColorSpace*>(m_colorSpace)->GetHighValue() + 1 : 1 << bits;
    if (entries < 1 || entries > int32_t(kMaxDIBColors))
        return nullptr;
    DPKBitmapHeader* header = NewHeader(width, height, bits, uint32_t(entries));
    if (!header)
        return nullptr;
    // Tells readers of the header how long the palette is; with 0 they would assume the full
    // number for the depth, as CompareDecoded does.
    header->colorsUsed = uint32_t(entries);
    if (indexed)
        BuildIndexedPalette(PaletteOf(header), entries, bits);
    else
        BuildGrayPalette(PaletteOf(header), entries);
    return header;
}

// Chooses how the pixels are kept: packed indices with a palette, RGB bytes taken directly, JPEG
// data for the device, or raw samples converted later. The mask is read before that choice because
// a colour key rules out the palette and any mask rules out holding JPEG data.
bool CDPKImage::DecodeSamples(CDPKByteStream* stream, int32_t bits, int32_t width, int32_t height,
                              CDPKSampleConverter* converter)
{
    if (m_converter != converter) {
        // The new converter is referenced before the old one is released, and the pointer stays
        // valid after DecodeDictionary gives its own reference back.
        converter->AddRef();
        if (m_converter)
            m_converter->Release();
        m_converter = converter;
    }
    m_stencil = 0;
    const int32_t n = converter->GetComponentCount();
    // The converter's depth counts from here on, in place of the one passed in.
    bits = converter->GetBitsPerComponent();
    if (!DPKImageSizeFits(width, height, n))
        return false;

    // A soft mask takes precedence over the Mask entry, which is then not read at all.
    if (!m_hasSoftMask) {
        CDPKValue mask;
        stream->GetDict().GetDict()->Get(mask, DPKNames::Mask);
        if (mask.IsArray())
            ReadColorKey(mask, bits);
        else if (mask.IsStream())
            ReadStencilMask(mask);
    }

    const int family = m_colorSpace->GetFamily();
    // Sixteen-bit gray and Indexed images convert to 24 bits: their levels do
    // not fit a palette.
    const bool palette = m_maskMode != kDPKMaskColorKey &&
                         (family == kDPKFamilyDeviceGray || family == kDPKFamilyIndexed) && bits != 2 && bits != 16;
    // An ICC-based space whose alternate is DeviceRGB is treated as RGB, so its samples can be
    // used as they are.
    bool rgbFamily = family == kDPKFamilyDeviceRGB;
    if (family == kDPKFamilyICCBased) {
        const CDPKColorSpace* alternate = static_cast<const CDPKICCBasedColorSpace*>(m_colorSpace)->GetAlternate();
        rgbFamily = alternate && alternate->GetFamily() == kDPKFamilyDeviceRGB;
    }
    // Samples serve directly as pixels when there are three RGB components of at least 8 bits and
    // no Decode to apply. DeviceCMYK, for one, goes through ReadHeldSamples instead.
    const bool direct = n == 3 && bits >= 8 && !converter->IsDecodeGiven() && rgbFamily;
    const int64_t stride = DPKBitmapStride(width, palette ? bits : 24);
    if (!BufferFits(stride, height))
        return false;

    // Pixels that need the image's masks are decoded here; only plain images
    // leave their JPEG data to the device.
    const bool unmasked = m_maskMode == kDPKMaskNone;
    bool held = false;
    if ((palette || direct) && unmasked && !m_isSoftMask && stream->GetStreamType() == kDPKStreamDCT)
        held = ReadHeldDCT(stream);
    if (!held) {
        if (palette || direct) {
            uint8_t* rows = nullptr;
            if (!ReadPixelRows(stream, palette, bits, width, height, stride, &rows))
                return false;
            FreeBitmap();
            m_bits = rows;
            m_bitsSize = static_cast<int32_t>(stride * height);
        } else if (!ReadHeldSamples(stream, bits, width, height)) {
            return false;
        }
    }

    // Held JPEG data is described by a 24-bit header even when the image is gray; DecodeFully
    // builds the matching palette header if the pixels are needed here.
    DPKBitmapHeader* header = BuildHeader(palette && !held, bits, width, height);
    if (!header)
        return false;
    // The length of compressed data does not follow from width and height, so the header carries
    // it.
    if (held)
        header->sizeImage = uint32_t(m_bitsSize);
    FreeAndClear(m_header);
    m_header = header;
    FreeAndClear(m_fullSizeHeader);
    // Keeps the original size, because ConvertAtSize may later shrink m_header to the drawn size.
    m_fullSizeHeader = CopyHeader(header);
    // A soft mask lends its pixels to the image it masks: they must exist.
    if (m_isSoftMask && m_samplesHeld)
        DecodeAtTargetSize();
    return m_fullSizeHeader != nullptr;
}

void CDPKImage::GetMaskColors(uint8_t* low, uint8_t* high) const
{
    if (low)
        std::memcpy(low, m_keyLow, 4);
    if (high)
        std::memcpy(high, m_keyHigh, 4);
}

// Converts held samples at their original size, whatever size was drawn before. Without held
// samples ConvertAtSize returns at once, so repeated calls cost nothing.
void CDPKImage::DecodeAtTargetSize()
{
    if (m_fullSizeHeader)
        ConvertAtSize(m_fullSizeHeader->width, std::abs(m_fullSizeHeader->height));
}

// Converts the held samples into 24-bit rows, reduced when the drawn size is under half in both
// directions. For a 1000 x 800 image, 300 x 200 is converted at that size, while 600 x 200 is
// converted in full because 0.6 is not below 0.5. The negated test on the product also turns away
// a NaN size.
void CDPKImage::ConvertAtSize(double width, double height)
{
    if (!(width * height > 0) || !m_samplesHeld || !m_fullSizeHeader || !m_converter || !m_samples)
        return;
    const int32_t fullWidth = m_fullSizeHeader->width;
    const int32_t fullHeight = std::abs(m_fullSizeHeader->height);
    const bool reduced = width / fullWidth < 0.5 && height / fullHeight < 0.5;
    const int32_t targetWidth = reduced ? std::max(1, DPKRoundHalfAway(std::fabs(width))) : fullWidth;
    const int32_t targetHeight = reduced ? std::max(1, DPKRoundHalfAway(std::fabs(height))) : fullHeight;
    const int64_t stride = DPKBitmapStride(targetWidth, 24);
    if (!BufferFits(stride, targetHeight))
        return;
    // Rows of the right size are reused and written over, which saves an allocation when the image
    // is drawn again at the same reduced size.
    const bool sameSize = m_bits && m_header && m_header->bitCount == 24 && m_header->width == targetWidth &&
                          std::abs(m_header->height) == targetHeight;
    if (!sameSize) {
        auto* rows = static_cast<uint8_t*>(std::malloc(size_t(stride * targetHeight)));
        if (!rows)
            return;
        // The conversion writes every pixel; only the padding stays.
        ZeroUnwritten(rows, stride, int64_t(3) * targetWidth, targetHeight, targetHeight);
        FreeAndClear(m_bits);
        m_bits = rows;
        m_bitsSize = static_cast<int32_t>(stride * targetHeight);
    }
    const int32_t n = m_converter->GetComponentCount();
    const uint8_t* source = m_samples;
    uint8_t* reducedSamples = nullptr;
    if (reduced) {
        reducedSamples = static_cast<uint8_t*>(std::malloc(size_t(Align4(int64_t(n) * targetWidth) * targetHeight)));
        if (!reducedSamples)
            return;
        // Reducing before conversion means that colours are computed for the kept pixels alone.
        DPKScaleSamplesNearest(m_samples, fullWidth, fullHeight, reducedSamples, targetWidth, targetHeight, n);
        source = reducedSamples;
    }
    m_converter->ConvertRows(targetHeight, targetWidth, Align4(int64_t(n) * targetWidth), source, stride, m_bits, 1);
    std::free(reducedSamples);
    // A reduced bitmap keeps the samples marked as held, so a later, larger drawing can convert
    // again from the originals. After a full-size conversion nothing better can be made, and the
    // mark is cleared.
    m_samplesHeld = reduced ? 1 : 0;
    if (m_header) {
        m_header->width = targetWidth;
        m_header->height = targetHeight;
    }
}

// Returns true just when this call made the copy; it is false on failure and also when a flipped
// copy already exists. DrawBitmap therefore tests the flipped pointers and not the result.
bool CDPKImage::PrepareFlippedImage()
{
    if (m_samplesHeld)
        DecodeAtTargetSize();
    if (m_flippedHeader)
        return false;
    bool flipped;
    if (m_dctData) {
        if (!DecodeFully())
            return false;
        flipped = Flip(m_fullHeader, m_fullBits, &m_flippedHeader, &m_flippedBits);
    } else {
        flipped = Flip(m_header, m_bits, &m_flippedHeader, &m_flippedBits);
    }
    if (flipped) {
        // The decoded JPEG rows served as input for the flip and are dropped to save memory.
        // Pointers that DecodeScaled returned for such an image end here.
        FreeAndClear(m_fullHeader);
        FreeAndClear(m_fullBits);
    }
    return flipped;
}

bool CDPKImage::PrepareFlippedMask()
{
    if (m_flippedMaskHeader)
        return false;
    return Flip(m_maskHeader, m_maskBits, &m_flippedMaskHeader, &m_flippedMaskBits);
}

// Decodes held JPEG data into rows of its own, leaving the compressed bytes in m_bits for the
// device. The source stream is opened again, and the result is kept so that a second call returns
// at once.
bool CDPKImage::DecodeFully()
{
    if (!m_dctData || !m_header || !m_colorSpace || !m_source.IsStream())
        return false;
    if (m_fullHeader && m_fullBits)
        return true;
    CDPKByteStream* data = static_cast<CDPKStream*>(m_source.GetObject())->OpenDecoded();
    if (!data)
        return false;
    const int family = m_colorSpace->GetFamily();
    const bool palette = family == kDPKFamilyDeviceGray || family == kDPKFamilyIndexed;
    const int32_t bits = 8;
    const int32_t width = m_header->width;
    const int32_t height = std::abs(m_header->height);
    uint8_t* rows = nullptr;
    DPKBitmapHeader* header = BuildHeader(palette, bits, width, height);
    const bool read =
        header && ReadPixelRows(data, palette, bits, width, height, DPKBitmapStride(width, palette ? bits : 24), &rows);
    data->Release();
    if (!read) {
        std::free(header);
        return false;
    }
    FreeAndClear(m_fullHeader);
    FreeAndClear(m_fullBits);
    m_fullHeader = header;
    m_fullBits = rows;
    return true;
}

// Hands out the pixels at full size, decoding first if needed. The image keeps ownership, so the
// caller must not free them and must not use them after the image is gone.
bool CDPKImage::DecodeScaled(const DPKBitmapHeader** header, const uint8_t** bits)
{
    if (header == nullptr || bits == nullptr)
        return false;
    *header = nullptr;
    *bits = nullptr;
    if (!m_decoded && !Load(2))
        return false;
    if (m_dctData) {
        if (!DecodeFully())
            return false;
        *header = m_fullHeader;
        *bits = m_fullBits;
    } else {
        if (m_samplesHeld)
            DecodeAtTargetSize();
        *header = m_header;
        *bits = m_bits;
    }
    return *header != nullptr && *bits != nullptr;
}

// An ordering test: true when a sorts before b, false for equal images. Both are brought to full
// size first, as a bitmap reduced for an earlier drawing would otherwise sort differently. The
// checks go from cheap to costly: header length, header with palette, pixels, then mask mode and
// keys.
bool CDPKImage::CompareDecoded(CDPKImage* a, CDPKImage* b)
{
    a->DecodeAtTargetSize();
    b->DecodeAtTargetSize();
    auto headerLength = [](const DPKBitmapHeader* h) -> size_t {
        if (!h)
            return 0;
        // Bitmaps of 24 bits and more have no palette. Below 16 bits a zero colorsUsed stands for
        // the full palette, so 4 bits give 16 entries.
        if (h->bitCount > 23)
            return sizeof(DPKBitmapHeader);
        const uint32_t entries = h->colorsUsed ? h->colorsUsed : (h->bitCount < 16 ? 1u << h->bitCount : 0u);
        return sizeof(DPKBitmapHeader) + size_t(4) * entries;
    };
    const size_t lengthA = headerLength(a->m_header);
    const size_t lengthB = headerLength(b->m_header);
    if (lengthA != lengthB)
        return lengthA > lengthB;
    if (lengthA > 0) {
        const int order = std::memcmp(a->m_header, b->m_header, lengthA);
        if (order != 0)
            return order < 0;
    }
    // An image with pixels sorts before one without, and two without go on to the mask comparison.
    if (!a->m_bits || !b->m_bits) {
        if (a->m_bits != b->m_bits)
            return a->m_bits != nullptr;
    } else {
        // Equal headers describe equally long pixels; held JPEG data is
        // compared as far as both reach.
        const size_t bytes = size_t(std::min(a->m_bitsSize, b->m_bitsSize));
        const int order = std::memcmp(a->m_bits, b->m_bits, bytes);
        if (order != 0)
            return order < 0;
        if (a->m_bitsSize != b->m_bitsSize)
            return a->m_bitsSize < b->m_bitsSize;
    }
    // Equal pixels under different colour keys are different images.
    if (a->m_maskMode != b->m_maskMode)
        return a->m_maskMode < b->m_maskMode;
    const int low = std::memcmp(a->m_keyLow, b->m_keyLow, 4);
    if (low != 0)
        return low < 0;
    return std::memcmp(a->m_keyHigh, b->m_keyHigh, 4) < 0;
}

// An image fills the unit square of its own space, with y pointing up, so top is 1 and bottom is
// 0.
void CDPKImage::GetBBox(DPKRect* rect, CDPKGState*)
{
    if (rect)
        *rect = DPKRect{0, 1, 1, 0};
}

// All four corners are needed, as under rotation any of them can be the outermost. A quarter turn
// with a = 0, b = 1, c = -1, d = 0 gives x from -1 to 0 and y from 0 to 1. Here top is the smaller
// y, unlike in GetBBox.
void CDPKImage::ComputeDeviceBounds(const DPKMatrix& matrix)
{
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        double x, y;
        DPKTransformPoint(corners[i][0], corners[i][1], x, y, matrix);
        x0 = i ? std::min(x0, x) : x;
        x1 = i ? std::max(x1, x) : x;
        y0 = i ? std::min(y0, y) : y;
        y1 = i ? std::max(y1, y) : y;
    }
    m_deviceBounds.left = x0;
    m_deviceBounds.top = y0;
    m_deviceBounds.right = x1;
    m_deviceBounds.bottom = y1;
}

// A null matrix keeps the one set before and just reports the bounds again.
void CDPKImage::SetMatrix(const DPKMatrix* matrix, DPKRect& bounds)
{
    if (matrix)
        m_imageMatrix = *matrix;
    ComputeDeviceBounds(m_imageMatrix);
    bounds = m_deviceBounds;
}

// Tests against the upright box around the image, so for a turned image points in the box's
// corners count as hits. Points exactly on an edge do not. The matrix is stored, and Draw
// recomputes the bounds from it.
bool CDPKImage::HitTest(double x, double y, const DPKMatrix& matrix)
{
    m_imageMatrix = matrix;
    ComputeDeviceBounds(matrix);
    return m_deviceBounds.left < x && x < m_deviceBounds.right && m_deviceBounds.top < y && y < m_deviceBounds.bottom;
}

// Only the size of rect counts: it is placed at the origin before the matrix is applied. A
// rectangle from 10 to 30 and 5 to 15 under a scale of 2 becomes left 0, right 40, top 20, bottom
// 0, with top the larger y.
void CDPKImage::TransformRect(DPKRect& rect, const DPKMatrix& matrix) const
{
    double x0, y0, x1, y1;
    DPKTransformPoint(0, 0, x0, y0, matrix);
    DPKTransformPoint(std::fabs(rect.right - rect.left), std::fabs(rect.bottom - rect.top), x1, y1, matrix);
    rect.left = DPKRoundHalfAway(std::min(x0, x1));
    rect.top = DPKRoundHalfAway(std::max(y0, y1));
    rect.right = DPKRoundHalfAway(std::max(x0, x1));
    rect.bottom = DPKRoundHalfAway(std::min(y0, y1));
}

namespace {

// Raster operations of the drawing: copy the source, or paint the brush
// where the source is 0 and keep the destination where it is 1 (the
// device's image-mask mode).
constexpr int kRopCopy = 0xCC0020;
constexpr int kRopStencil = 0xB8074A;
static_assert(kRopStencil == CPDFDrawDevice::kImageMaskMode, "the device's image-mask mode is the stencil operation");

// Nearer than this to zero, a matrix's b and c count as no rotation.
constexpr double kAxisAligned = 0.0001;
// Device coordinates past this are left as they are by the grid fitting.
constexpr double kMaxGridFit = 1e9;

// Within this of a pixel edge, an image's side counts as on it.
constexpr double kOnPixelEdge = 0.01;

// [low, high] of the span from p to p + extent, widened to the pixel edges
// around it: returns the new start and sets extent so that the span keeps
// its direction.
double WidenToPixels(double p, double& extent)
{
    // A span from 10.3 with extent 5.2 reaches 15.5 and widens to 10..16, returning 10 and an
    // extent of 6. Given backwards, from 15.5 with -5.2, it returns 16 and -6. An edge at 9.995
    // counts as 10, and the + 1 keeps a very thin image one pixel wide.
    const double low = std::min(p, p + extent);
    const double high = std::max(p, p + extent);
    const double left = std::floor(low + kOnPixelEdge);
    const double right = std::max(std::ceil(high - kOnPixelEdge), left + 1);
    if (extent < 0) {
        extent = left - right;
        return right;
    }
    extent = right - left;
    return left;
}

// An upright or mirrored image (no rotation or skew) drawn over the whole
// device pixels it touches, so that small bitmaps (glyphs of bitmap fonts
// above all) keep their weight instead of losing a part-covered column or
// row to rounding; a turned image keeps its matrix.
DPKMatrix GridFitted(const DPKMatrix& m)
{
    // Values that are not finite or are very large go through unchanged, since rounding to pixels
    // means nothing for them.
    if (std::fabs(m.b) > kAxisAligned || std::fabs(m.c) > kAxisAligned || !std::isfinite(m.a) ||
        !std::isfinite(m.d) || !std::isfinite(m.e) || !std::isfinite(m.f) || std::fabs(m.a) > kMaxGridFit ||
        std::fabs(m.d) > kMaxGridFit || std::fabs(m.e) > kMaxGridFit || std::fabs(m.f) > kMaxGridFit)
        return m;
    DPKMatrix fitted = m;
    fitted.b = fitted.c = 0;
    fitted.e = WidenToPixels(m.e, fitted.a);
    fitted.f = WidenToPixels(m.f, fitted.d);
    return fitted;
}

// A bitmap made by the transforms, freed with it.
struct Transformed {
    DPKBitmapHeader* header = nullptr;
    uint8_t* bits = nullptr;
    // Device pixel where the bitmap's top left corner goes, filled in by ClipToDevice.
    int32_t x = 0;
    int32_t y = 0;
    // Both buffers come from malloc. A copy of this struct would free them a second time, so it is
    // handed on by pointers to its members.
    ~Transformed()
    {
        std::free(header);
        std::free(bits);
    }
};

// A stencil's header with black for its painted samples: the device's
// image-mask mode paints the brush where samples are dark.
std::vector<uint8_t> BlackStencilHeader(const DPKBitmapHeader* header, bool inverted)
{
    // Room for the header and two palette entries. The palette is written anew because the one in
    // m_header may hold a fill colour from SetStencilPalette. The vector must outlive the header
    // pointer taken from it.
    std::vector<uint8_t> copy(sizeof(DPKBitmapHeader) + 8, 0);
    std::memcpy(copy.data(), header, sizeof(DPKBitmapHeader));
    uint8_t* palette = copy.data() + sizeof(DPKBitmapHeader);
    SetColor(palette + (inverted ? 4 : 0), 0, 0, 0);
    SetColor(palette + (inverted ? 0 : 4), 255, 255, 255);
    return copy;
}

} // namespace

// Gives the painted samples the fill colour, passed as blue, green, red, and the others white.
// Draw calls this before DrawBitmap, because the palette is copied into the transformed bitmaps.
void CDPKImage::SetStencilPalette(const uint8_t* fill)
{
    if (!m_stencil || !m_header || m_header->bitCount != 1)
        return;
    uint8_t* palette = PaletteOf(m_header);
    SetColor(palette + (m_inverted ? 4 : 0), fill[0], fill[1], fill[2]);
    SetColor(palette + (m_inverted ? 0 : 4), 255, 255, 255);
}

// Transforms just the part of a bitmap that can show within the clip, and reports the device pixel
// where it goes. False means that nothing is visible or the transform failed, and then the caller
// has nothing to draw. On success the caller owns the two buffers.
bool CDPKImage::ClipToDevice(IPDFDrawDevice* device, CDrawCanvas* context, const DPKRect& bounds,
                             const DPKBitmapHeader* header, const uint8_t* bits, const DPKMatrix& matrix, int32_t* x,
                             int32_t* y, DPKBitmapHeader** outHeader, uint8_t** outBits, int grey)
{
    if (!device || !header || !bits || !x || !y || !outHeader || !outBits)
        return false;
    CDoubleRect clip;
    if (!device->GetClipBounds(context, &clip))
        return false;
    // The clip is widened by a pixel on each side so that rounding cannot lose an edge. With
    // bounds 10 to 50 and a clip from 20 to 30, the start is 19, the end 31, the width 13 and the
    // window offset 9.
    const double clipLeft = clip.left - 1, clipTop = clip.top - 1;
    const double clipRight = clip.right + 1, clipBottom = clip.bottom + 1;
    const double startX = std::max(clipLeft, bounds.left);
    const double startY = std::max(clipTop, bounds.top);
    const double endX = std::min(clipRight, bounds.right);
    const double endY = std::min(clipBottom, bounds.bottom);
    const int32_t width = DPKRoundHalfAway(endX - startX + 1);
    const int32_t height = DPKRoundHalfAway(endY - startY + 1);
    if (width <= 0 || height <= 0)
        return false;
    const DPKBitmapWindow window{DPKRoundHalfAway(std::max(0.0, startX - bounds.left)),
                                 DPKRoundHalfAway(std::max(0.0, startY - bounds.top)), width, height};
    // The bounds' edges lie between pixels: the image covers the pixels from
    // the rounded left edge up to, not including, the rounded right edge.
    // Taking the right edge's pixel too would stretch the image by one
    // pixel, repeating its first column and losing its last to the clip.
    const int32_t left = DPKRoundHalfAway(bounds.left);
    const int32_t top = DPKRoundHalfAway(bounds.top);
    // The rectangle includes its edges, so bounds from 10 to 50 become 10 to 49, which is 40
    // pixels. The max keeps at least one pixel when both edges round to the same value.
    const DPKBitmapRect destination{left, top, std::max(left, DPKRoundHalfAway(bounds.right) - 1),
                                    std::max(top, DPKRoundHalfAway(bounds.bottom) - 1)};
    const CAffineMatrix affine(CLinearMatrix(matrix.a, matrix.b, matrix.c, matrix.d),
                               CDoubleOffset(matrix.e, matrix.f));
    int mapped = 0;
    if (DPKTransformBitmap24(header, bits, outHeader, outBits, affine, window, destination, &mapped, grey, 1000) != 1)
        return false;
    if (mapped) {
        // The general mapping writes its rows from the device top down, and
        // only the window of its box.
        (*outHeader)->height = -std::abs((*outHeader)->height);
        *x = TruncateNumber(bounds.left) + window.x;
        *y = TruncateNumber(bounds.top) + window.y;
    } else {
        *x = DPKRoundHalfAway(startX);
        *y = DPKRoundHalfAway(startY);
    }
    return true;
}

// Returns 0 when there is no state, no device or no decoded image, and otherwise 1, even if the
// clip leaves nothing to paint. The fill colour and the pattern and glyph flags are stored first
// because DrawBitmap and its helpers read them from the members.
int CDPKImage::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& matrix, const DPKRect*, int,
                    CDPKGState* state, void* passThrough1, void*)
{
    if (!state || !device || !m_decoded)
        return 0;
    // The clip box is divided by the size of the scales, so a right edge at 600 under a = 2 is
    // stored as 300. A zero scale would divide by zero and leaves the stored box alone.
    if (std::fabs(matrix.d) > 0 && std::fabs(matrix.a) > 0) {
        CDoubleRect box;
        if (device->GetClipBounds(context, &box)) {
            state->scaledClipBox[0] = box.left / std::fabs(matrix.a);
            state->scaledClipBox[1] = box.top / std::fabs(matrix.d);
            state->scaledClipBox[2] = box.right / std::fabs(matrix.a);
            state->scaledClipBox[3] = box.bottom / std::fabs(matrix.d);
        }
    }
    ComputeDeviceBounds(m_imageMatrix);
    DPKMultiplyMatrix(state->ctm, matrix, m_deviceMatrix);
    m_patternCell = state->patternCell;
    m_type3 = state->type3Glyph;
    SetColor(m_fillColor, 0, 0, 0);
    if (state->fillColorSpace) {
        double rgb[3] = {0, 0, 0};
        state->fillColorSpace->ToRGB(state->fillColor, rgb, 0);
        SetColor(m_fillColor, ImageColorByte(rgb[2]), ImageColorByte(rgb[1]), ImageColorByte(rgb[0]));
    }
    if (m_stencil && m_header) {
        static const uint8_t kBlack[4] = {0, 0, 0, 0};
        // Within a pattern cell or a Type 3 glyph the palette itself carries the fill colour.
        // Elsewhere the painted samples stay black.
        SetStencilPalette(m_patternCell || m_type3 ? m_fillColor : kBlack);
    }
    DrawBitmap(device, context, GridFitted(m_deviceMatrix), state, passThrough1);
    return 1;
}

// First brings held samples to the drawn size and prepares the mask, then draws by one of several
// routes: pattern through a stencil, colour key, stencil mask, soft mask or plain. The quad is
// rounded to whole pixels for clipping, while bounds keeps its fractions for the transform.
void CDPKImage::DrawBitmap(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& m, CDPKGState* state,
                           void* passThrough1)
{
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float quad[8];
    DPKRect bounds;
    for (int i = 0; i < 4; ++i) {
        double x, y;
        DPKTransformPoint(corners[i][0], corners[i][1], x, y, m);
        quad[2 * i] = float(DPKRoundHalfAway(x));
        quad[2 * i + 1] = float(DPKRoundHalfAway(y));
        bounds.left = i ? std::min(bounds.left, x) : x;
        bounds.right = i ? std::max(bounds.right, x) : x;
        bounds.top = i ? std::min(bounds.top, y) : y;
        bounds.bottom = i ? std::max(bounds.bottom, y) : y;
    }
    if (!m_header)
        return;
    // JPEG data is skipped because its pixels are not decoded here. Other images have samples
    // converted somewhat larger than they are drawn, so the transform that follows has detail to
    // work with.
    if (!m_dctData)
        ConvertAtSize(std::fabs(bounds.right - bounds.left + 1) * kConversionOversize,
                      std::fabs(bounds.bottom - bounds.top + 1) * kConversionOversize);
    if (!m_bits)
        return;

    // A soft mask that failed to decode leaves the image unmasked.
    const bool softMask = m_hasSoftMask && m_maskHeader && m_maskBits;
    int rop = kRopCopy;
    int grey = 1;
    if (softMask && m_stencil && !m_patternCell) {
        rop = kRopStencil;
        // Asks for one-bit stencils to be smoothed into 8-bit grey unless passThrough1 is given.
        grey = passThrough1 == nullptr ? 1 : 0;
    }

    // A stencil filled with a tiling pattern has no single colour, so it takes a route of its own
    // and returns. The canvas is saved and restored around the clip to the image's outline.
    if (m_stencil && state->fillColorSpace && state->fillColorSpace->GetFamily() == kDPKFamilyPattern &&
        state->fillPattern && state->fillPattern->GetKind() == kDPKResourceTilingPattern) {
        if (const auto* tiling = dynamic_cast<const CDPKTilingPattern*>(state->fillPattern); tiling != nullptr) {
            device->SaveCanvas(context);
            const int corners = 4;
            device->ClipPolygons(context, quad, &corners, 1, 1);
            DrawStencilPattern(device, context, bounds, m, *tiling, state->blendMode);
            device->RestoreCanvas(context);
        }
        return;
    }

    Transformed mask;
    // The mask is transformed before the canvas is saved, so this early return has nothing to
    // restore. From SaveCanvas on, each way out has to call RestoreCanvas.
    if (softMask || m_maskMode == kDPKMaskStencil) {
        if (!ClipToDevice(device, context, bounds, m_maskHeader, m_maskBits, m, &mask.x, &mask.y, &mask.header,
                          &mask.bits, grey))
            return;
    }

    device->SaveCanvas(context);
    const int pointCount = 4;
    device->ClipPolygons(context, quad, &pointCount, 1, 1);
    // Without a soft mask the fill alpha applies to the image as a whole: it
    // is drawn into a layer over its clipped device box, which is then
    // drawn with that alpha. (With a soft mask the alpha goes with the mask.)
    const double alpha = std::isfinite(state->fillAlpha) ? std::clamp(state->fillAlpha, 0.0, 1.0) : 1.0;
    std::unique_ptr<CPDFDrawBitmap> layer;
    int32_t layerX = 0, layerY = 0;
    if (!softMask && alpha < 1) {
        CDoubleRect clip;
        if (alpha <= 0 || !device->GetClipBounds(context, &clip)) {
            device->RestoreCanvas(context);
            return;
        }
        const double left = std::max(clip.left, bounds.left), top = std::max(clip.top, bounds.top);
        const double right = std::min(clip.right, bounds.right), bottom = std::min(clip.bottom, bounds.bottom);
        // Written as a negation so that a NaN edge also counts as an empty box.
        if (!(right > left && bottom > top)) {
            device->RestoreCanvas(context);
            return;
        }
        // The layer covers the pixels touched: a box from 10.2 to 20.7 starts at 10 and is 21 - 10
        // = 11 wide.
        layerX = static_cast<int32_t>(std::floor(left));
        layerY = static_cast<int32_t>(std::floor(top));
        layer.reset(device->BeginLayer(static_cast<int>(std::ceil(right)) - layerX,
                                       static_cast<int>(std::ceil(bottom)) - layerY));
        if (layer == nullptr) {
            device->RestoreCanvas(context);
            return;
        }
        // Moves device coordinates so that the layer's corner is at 0, 0; the branches below can
        // go on using plain device positions.
        device->TranslateLayer(context, -layerX, -layerY);
    }
    Transformed image;
    // A positive a and a negative d put the image upright on a device whose y grows downwards.
    const bool upright = std::fabs(m.b) <= kAxisAligned && std::fabs(m.c) <= kAxisAligned && m.a > 0 && m.d < 0;
    if (m_maskMode == kDPKMaskColorKey && !softMask && upright) {
        // Keys compare exact colours: an upright image is keyed before the
        // device scales it, where enlarging first would blend keyed pixels
        // with their neighbours and leave them unkeyed.
        PrepareFlippedImage();
        if (m_flippedHeader && m_flippedBits) {
            DPKSetDeviceBlendMode(state->blendMode, device);
            device->DrawDIBColorKey(
                context, m_keyLow, m_keyHigh, CDoubleRect(bounds.left, bounds.top, bounds.right, bounds.bottom), 0, 0,
                m_flippedHeader->width, std::abs(m_flippedHeader->height), m_flippedHeader, m_flippedBits);
            DPKResetDeviceBlendMode(device);
        }
    } else if (m_maskMode == kDPKMaskColorKey && !softMask) {
        // A turned or mirrored image cannot be keyed by the device while it scales, so it is
        // transformed first and keyed pixel for pixel at its final size.
        if (ClipToDevice(device, context, bounds, m_header, m_bits, m, &image.x, &image.y, &image.header, &image.bits,
                         grey)) {
            DPKSetDeviceBlendMode(state->blendMode, device);
            const int32_t w = image.header->width;
            const int32_t h = std::abs(image.header->height);
            device->DrawDIBColorKey(context, m_keyLow, m_keyHigh,
                                    CDoubleRect(image.x, image.y, image.x + w, image.y + h), 0, 0, w, h, image.header,
                                    image.bits);
            DPKResetDeviceBlendMode(device);
        }
    } else if (m_maskMode == kDPKMaskStencil && !softMask) {
        if (ClipToDevice(device, context, bounds, m_header, m_bits, m, &image.x, &image.y, &image.header, &image.bits,
                         grey)) {
            DPKSetDeviceBlendMode(state->blendMode, device);
            device->DrawDIBMasked(context, image.x, image.y, image.header, image.bits, mask.x, mask.y, mask.header,
                                  mask.bits, m_fillColor, rop == kRopStencil ? CPDFDrawDevice::kImageMaskMode : 0);
            DPKResetDeviceBlendMode(device);
        }
    } else if (softMask) {
        if (ClipToDevice(device, context, bounds, m_header, m_bits, m, &image.x, &image.y, &image.header, &image.bits,
                         grey)) {
            // The mask's samples become the alpha of the image's bitmap, and the result is drawn
            // with the fill alpha. Inside this block the name alpha means the mask bitmap and
            // hides the number above.
            std::unique_ptr<CPDFDrawBitmap> pixels(device->CreateBitmapFromDIB(image.header, image.bits));
            std::unique_ptr<CPDFDrawBitmap> alpha(device->CreateBitmapFromDIB(mask.header, mask.bits));
            if (pixels && alpha) {
                std::unique_ptr<IDrawBitmap> masked(pixels->ApplySoftMask(alpha.get(), nullptr, nullptr, nullptr));
                if (masked) {
                    DPKSetDeviceBlendMode(state->blendMode, device);
                    device->DrawBitmapAlpha(context, image.x, image.y, state->fillAlpha,
                                            static_cast<CDrawBitmap*>(masked.get()));
                    DPKResetDeviceBlendMode(device);
                }
            }
        }
    } else {
        if (m_stencil && !m_patternCell) {
            // An ordinary stencil is painted by the device with the fill colour. In a pattern cell
            // the colour already lies in the palette, so the bitmap is copied as it is.
            rop = kRopStencil;
            grey = passThrough1 == nullptr ? 1 : 0;
        }
        DPKSetDeviceBlendMode(state->blendMode, device);
        // DrawPlain divides by width and height, so neither may be zero.
        if (m_header->width != 0 && m_header->height != 0)
            DrawPlain(device, context, bounds, m, rop, grey);
        DPKResetDeviceBlendMode(device);
    }
    if (layer != nullptr) {
        // The layer has to be ended before it is drawn, so that the drawing goes to the canvas and
        // not into the layer. The blend mode is set again because the branch above reset it.
        device->EndLayer();
        DPKSetDeviceBlendMode(state->blendMode, device);
        device->DrawBitmapAlpha(context, layerX, layerY, alpha, layer.get());
        DPKResetDeviceBlendMode(device);
    }
    device->RestoreCanvas(context);
}

// Paints the pattern into a layer over the stencil's pixels, then clears the pixels where the
// stencil does not paint. Returning early is enough on failure, as DrawBitmap restores the canvas.
void CDPKImage::DrawStencilPattern(IPDFDrawDevice* device, CDrawCanvas* context, const DPKRect& bounds,
                                   const DPKMatrix& m, const CDPKTilingPattern& pattern, int blendMode)
{
    if (m_header->bitCount != 1)
        return;
    // The stencil in device space with its painted samples black, and the
    // pattern over the same pixels; the pattern is kept where the stencil
    // paints.
    const std::vector<uint8_t> stencilHeader = BlackStencilHeader(m_header, m_inverted != 0);
    Transformed stencil;
    if (!ClipToDevice(device, context, bounds, reinterpret_cast<const DPKBitmapHeader*>(stencilHeader.data()),
                      m_bits, m, &stencil.x, &stencil.y, &stencil.header, &stencil.bits, 1))
        return;
    std::unique_ptr<CDrawBrush> brush(pattern.CreateBrush(device));
    std::unique_ptr<CPDFDrawBitmap> marks(device->CreateBitmapFromDIB(stencil.header, stencil.bits));
    if (brush == nullptr || marks == nullptr)
        return;
    const int width = marks->GetWidth();
    const int height = marks->GetHeight();
    std::unique_ptr<CPDFDrawBitmap> painted(device->BeginLayer(width, height));
    if (painted == nullptr)
        return;
    // The rectangle below is in device coordinates and the shift moves it to the layer's corner,
    // so layer pixel (x, y) belongs to stencil pixel (x, y).
    device->TranslateLayer(context, -stencil.x, -stencil.y);
    const CDoubleRect area(stencil.x, stencil.y, stencil.x + width, stencil.y + height);
    device->FillRect(context, brush.get(), &area, 0, 0, 0, 0);
    device->EndLayer();
    const uint8_t clear[4] = {0, 0, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t bgra[4] = {0, 0, 0, 0};
            marks->GetPixel(x, y, bgra);
            // Light pixels are the unpainted ones. A grey of 200 sums to 600, over the limit of
            // 384, and is cleared; a grey of 100 sums to 300 and keeps the pattern. A pixel on a
            // smoothed edge is thus kept or cleared whole.
            if (bgra[0] + bgra[1] + bgra[2] >= 3 * 128)
                painted->SetPixel(x, y, clear);
        }
    DPKSetDeviceBlendMode(blendMode, device);
    device->DrawBitmapAlpha(context, stencil.x, stencil.y, 1.0, painted.get());
    DPKResetDeviceBlendMode(device);
}

// Bitmaps of up to 8 bits are transformed here and handed over at their final size. 24-bit and
// JPEG images go to the device with a matrix, after a strong reduction where that saves work. A
// small-depth bitmap that ClipToDevice turns down also takes the matrix route.
void CDPKImage::DrawPlain(IPDFDrawDevice* device, CDrawCanvas* context, const DPKRect& bounds, const DPKMatrix& m,
                          int rop, int grey)
{
    const int maskMode = rop == kRopStencil ? CPDFDrawDevice::kImageMaskMode : 0;
    // The device's image mask paints the brush where samples are dark,
    // whatever colour the stencil's palette gives them.
    std::vector<uint8_t> stencilHeader;
    const DPKBitmapHeader* header = m_header;
    if (maskMode && m_stencil && m_header->bitCount == 1) {
        stencilHeader = BlackStencilHeader(m_header, m_inverted != 0);
        header = reinterpret_cast<const DPKBitmapHeader*>(stencilHeader.data());
    }
    if (header->bitCount <= 8 && !m_dctData) {
        Transformed image;
        if (ClipToDevice(device, context, bounds, header, m_bits, m, &image.x, &image.y, &image.header, &image.bits,
                         grey)) {
            device->DrawMaskDIBAt(context, image.x, image.y, image.header, image.bits, m_fillColor, maskMode);
            return;
        }
    }
    // Scales that put the bitmap on whole device pixels.
    const double width = header->width;
    const double height = std::abs(header->height);
    DPKMatrix placed = m;
    if (std::fabs(m.b) <= kAxisAligned && std::fabs(m.c) <= kAxisAligned) {
        // The device matrix works in bitmap pixels and not in the unit square, hence the division.
        // An a of 100.4 with 200 columns gives 100 / 200 = 0.5.
        placed.a = DPKRoundHalfAway(m.a) / width;
        placed.d = DPKRoundHalfAway(m.d) / height;
    } else {
        double scaleX, rotation, skew, scaleY, e, f;
        // A turned or skewed image has its two scales rounded to whole pixels, while rotation,
        // skew and position are put back unchanged.
        DPKDecomposeMatrix(m, scaleX, rotation, skew, scaleY, e, f);
        DPKComposeMatrix(DPKRoundHalfAway(scaleX) / width, rotation, skew, DPKRoundHalfAway(scaleY) / height, e, f,
                         placed);
    }
    // A bitmap drawn at half its size or less is reduced here to the whole
    // device pixels it covers, averaging its samples, and handed over at
    // that size: the device then neither copies nor scales the full bitmap.
    DPKBitmapHeader* reducedHeader = nullptr;
    uint8_t* reducedBits = nullptr;
    const uint8_t* bits = m_bits;
    // The lengths of the matrix's column and row vectors give the drawn size under rotation too:
    // 0.5 times 200 is 100 columns.
    const double columns = std::hypot(placed.a, placed.b) * width;
    const double rows = std::hypot(placed.c, placed.d) * height;
    // JPEG data is left out because m_bits then holds no pixels, and stencils because the device
    // paints them with the brush. Both directions must shrink to half or less.
    if (!m_dctData && header->bitCount == 24 && !maskMode && columns >= 1 && rows >= 1 && columns * 2 <= width &&
        rows * 2 <= height) {
        const int32_t targetWidth = DPKRoundHalfAway(columns);
        const int32_t targetHeight = DPKRoundHalfAway(rows);
        const DPKBitmapWindow window{0, 0, targetWidth, targetHeight};
        const DPKBitmapRect destination{0, 0, targetWidth - 1, targetHeight - 1};
        if (DPKScaleBitmap(header, m_bits, &reducedHeader, &reducedBits, targetWidth / width, targetHeight / height,
                           window, destination, 0) == 1) {
            // The matrix takes the reduced bitmap's pixels where it took
            // the full one's.
            const double sx = width / reducedHeader->width;
            const double sy = height / std::abs(reducedHeader->height);
            placed.a *= sx;
            placed.b *= sx;
            placed.c *= sy;
            placed.d *= sy;
            header = reducedHeader;
            bits = reducedBits;
        }
    }
    CFloatMatrix single;
    single.a = float(placed.a);
    single.b = float(placed.b);
    single.c = float(placed.c);
    single.d = float(placed.d);
    single.e = float(placed.e);
    single.f = float(placed.f);
    device->DrawDIB(context, &single, header, bits, m_fillColor, maskMode, 0, 0, m_dctData);
    // Freed after the drawing call, since header and bits may point into these buffers. They are
    // null when no reduction was made, and m_bits itself stays with the image.
    std::free(reducedHeader);
    std::free(reducedBits);
}
