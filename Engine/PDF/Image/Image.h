// CDPKImage: an image XObject or inline image as a drawable. Loading reads
// the size first, then decodes the stream into a bitmap the drawing device
// takes (DPKBitmapHeader with its palette, and rows), together with the
// image's masks: an ImageMask stencil, a colour-key or stencil Mask, an SMask
// soft mask.
//
// Three kinds of pixels come out of a decode:
// - palette bitmaps (gray and Indexed images of 1, 4 and 8 bits) and plain
//   8-bit RGB copied as they are read;
// - the undecoded data of a DCT image read straight from the file, handed
//   to the device, which decodes it itself;
// - every other image keeps its samples and converts them once the drawn
//   size is known, reduced when it is drawn at less than half its size.
//
// Rows are stored first image row first under a positive height; the
// flipped copies and the drawing matrices turn them the right way up.
//
// An image has no lock: one image is loaded, converted and drawn by one
// thread at a time.
#pragma once

#include <cstdint>

#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Image/BitmapHeader.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKTilingPattern;
class CDPKByteStream;
class CDPKColorSpace;
class CDPKSampleConverter;

// Load states kept in the flags word of the resource object.
constexpr uint32_t kDPKImageNothingRead = 0;
constexpr uint32_t kDPKImageSizeRead = 1;
constexpr uint32_t kDPKImageDecoded = 2;

// Mask modes.
constexpr int32_t kDPKMaskNone = 0;
constexpr int32_t kDPKMaskImageMask = 1;
constexpr int32_t kDPKMaskSoft = 2;
constexpr int32_t kDPKMaskColorKey = 3;
constexpr int32_t kDPKMaskStencil = 4;

class CDPKImage final : public CDPKResourceObject {
public:
    // Held samples are converted at this multiple of the drawn size.
    static constexpr double kConversionOversize = 1.5;

    CDPKImage();
    ~CDPKImage() override;
    CDPKImage(const CDPKImage&) = delete;
    CDPKImage& operator=(const CDPKImage&) = delete;

    int GetKind() const override { return kDPKResourceImage; }
    // Draws the decoded bitmap under the state's CTM and matrix (page to
    // device) with its mask; nothing without a state, a device or a decoded
    // image. The first pass-through value asks for stencils without grey
    // edges. Answers 1 when it drew or tried to, 0 otherwise.
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& matrix, const DPKRect* clip, int drawFlags,
             CDPKGState* state, void* passThrough1, void* passThrough2) override;
    // Stores matrix and answers whether point lies strictly inside the
    // image's bounds under it.
    bool HitTest(double x, double y, const DPKMatrix& matrix) override;
    // Unit square: left 0, top 1, right 1, bottom 0.
    void GetBBox(DPKRect* rect, CDPKGState* state) override;
    // Stores matrix (when given) as the image matrix and answers the unit
    // square's bounds under it.
    virtual void SetMatrix(const DPKMatrix* matrix, DPKRect& bounds);
    // Maps the rectangle's size through matrix, rounded to whole units.
    virtual void TransformRect(DPKRect& rect, const DPKMatrix& matrix) const;

    // The image stream and the reference it was reached through (none for
    // inline images and soft masks). Values held before are dropped.
    void SetSource(const CDPKValue& stream, const CDPKValue& reference);
    const CDPKValue& GetSourceRef() const { return m_sourceRef; }

    // Mode 1 reads the size only; any other mode decodes. True when the size
    // was read (mode 1) or the decode succeeded; false without resources.
    bool Load(int mode);

    // Key colours low and high, 4 bytes each (blue, green, red, 0).
    void GetMaskColors(uint8_t* low, uint8_t* high) const;

    // Converts held samples at the full size.
    void DecodeAtTargetSize();
    // Converts held samples for a drawn size: reduced when both sides are
    // below half the full size, else at the full size.
    void ConvertAtSize(double width, double height);
    // Upside-down copies of the bitmap and of the mask; false when there is
    // nothing to flip, a copy already exists or the flip fails.
    bool PrepareFlippedImage();
    bool PrepareFlippedMask();
    // Decodes held DCT data into pixels (the full-decode bitmap).
    bool DecodeFully();
    // Pixels at the image's full size for the image-at-point query: loads
    // the image when needed, converts held samples, decodes held DCT data.
    // The header (with its palette) and rows stay the image's. False when
    // the image yields no pixels.
    bool DecodeScaled(const DPKBitmapHeader** header, const uint8_t** bits);

    // Orders decoded images by their bitmaps: true when a comes before b.
    // Images that compare equal are the same inline image.
    static bool CompareDecoded(CDPKImage* a, CDPKImage* b);

    // The stencil's palette: the colour (blue, green, red) for its painted
    // samples, white for the others.
    void SetStencilPalette(const uint8_t* fill);
    // A bitmap transformed by matrix into device space and cut to the
    // device's clip (widened by a pixel): its new header and rows (malloc'd)
    // and their device position. False when nothing of it is visible or the
    // transform fails. grey asks 1-bit bitmaps for 8-bit grey edges.
    static bool ClipToDevice(IPDFDrawDevice* device, CDrawCanvas* context, const DPKRect& bounds,
                             const DPKBitmapHeader* header, const uint8_t* bits, const DPKMatrix& matrix, int32_t* x,
                             int32_t* y, DPKBitmapHeader** outHeader, uint8_t** outBits, int grey);

    // Accessors for drawing and tests.
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetBitsPerPixel() const { return m_bitsPerPixel; }
    bool IsDecoded() const { return m_decoded != 0; }
    const DPKBitmapHeader* GetHeader() const { return m_header; }
    const uint8_t* GetBits() const { return m_bits; }
    int32_t GetBitsSize() const { return m_bitsSize; }
    const DPKBitmapHeader* GetMaskHeader() const { return m_maskHeader; }
    const uint8_t* GetMaskBits() const { return m_maskBits; }
    const DPKBitmapHeader* GetFlippedHeader() const { return m_flippedHeader; }
    const uint8_t* GetFlippedBits() const { return m_flippedBits; }
    const DPKBitmapHeader* GetFlippedMaskHeader() const { return m_flippedMaskHeader; }
    const uint8_t* GetFlippedMaskBits() const { return m_flippedMaskBits; }
    const DPKBitmapHeader* GetFullDecodeHeader() const { return m_fullHeader; }
    const uint8_t* GetFullDecodeBits() const { return m_fullBits; }
    const DPKBitmapHeader* GetFullSizeHeader() const { return m_fullSizeHeader; }
    bool IsStencil() const { return m_stencil != 0; }
    bool IsInverted() const { return m_inverted != 0; }
    int32_t GetMaskMode() const { return m_maskMode; }
    bool HasSoftMask() const { return m_hasSoftMask != 0; }
    bool IsSoftMask() const { return m_isSoftMask != 0; }
    CDPKImage* GetSoftMaskImage() const { return m_softMask; }
    bool HoldsDCTData() const { return m_dctData != 0; }
    bool HoldsSamples() const { return m_samplesHeld != 0; }
    const CDPKColorSpace* GetColorSpace() const { return m_colorSpace; }
    const DPKMatrix& GetImageMatrix() const { return m_imageMatrix; }
    const DPKMatrix& GetDeviceMatrix() const { return m_deviceMatrix; }
    const DPKRect& GetDeviceBounds() const { return m_deviceBounds; }
    const uint8_t* GetFillColor() const { return m_fillColor; }

private:
    // The colour space a ColorSpace value gives (a name, an array or a
    // reference), through the resources the image was made under; null
    // when it gives none. The resources, which make the images, sit above
    // them: this is defined with them, in Resource/Resources.cpp.
    CDPKColorSpace* ColorSpaceFromResources(const CDPKValue& value) const;
    bool DecodeDictionary(CDPKByteStream* stream);
    bool DecodeStencil(CDPKByteStream* stream, int32_t width, int32_t height, bool inverted, bool intoMask);
    bool DecodeSamples(CDPKByteStream* stream, int32_t bits, int32_t width, int32_t height,
                       CDPKSampleConverter* converter);
    void ReadColorKey(const CDPKValue& mask, int32_t bits);
    void ReadStencilMask(const CDPKValue& mask);
    bool ReadHeldDCT(CDPKByteStream* stream);
    // Palette or straight RGB rows of stream into a new bitmap.
    bool ReadPixelRows(CDPKByteStream* stream, bool palette, int32_t bits, int32_t width, int32_t height,
                       int64_t stride, uint8_t** out);
    bool ReadHeldSamples(CDPKByteStream* stream, int32_t bits, int32_t width, int32_t height);
    // A header with palette for the decoded pixels (malloc'd), null when it
    // cannot be made.
    DPKBitmapHeader* BuildHeader(bool palette, int32_t bits, int32_t width, int32_t height);
    void BuildIndexedPalette(uint8_t* palette, int32_t entries, int32_t bits) const;
    void BuildGrayPalette(uint8_t* palette, int32_t entries);
    void ComputeDeviceBounds(const DPKMatrix& matrix);
    void FreeBitmap();
    void DrawBitmap(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& matrix, CDPKGState* state,
                    void* passThrough1);
    // An unmasked bitmap: transformed and blitted when it has a palette, else
    // handed to the device with a matrix.
    // A stencil filled with a tiling pattern's rendered cell.
    void DrawStencilPattern(IPDFDrawDevice* device, CDrawCanvas* context, const DPKRect& bounds,
                            const DPKMatrix& matrix, const CDPKTilingPattern& pattern, int blendMode);
    void DrawPlain(IPDFDrawDevice* device, CDrawCanvas* context, const DPKRect& bounds, const DPKMatrix& matrix,
                   int rop, int grey);

    CDPKValue m_source;
    CDPKValue m_sourceRef;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    CDPKColorSpace* m_colorSpace = nullptr; // one reference
    uint8_t m_decoded = 0;
    CDPKImage* m_softMask = nullptr; // owned
    DPKMatrix m_imageMatrix{1, 0, 0, -1, 0, 0};
    DPKMatrix m_deviceMatrix{1, 0, 0, -1, 0, 0};

    // Every header is malloc'd with its palette, every row buffer malloc'd.
    DPKBitmapHeader* m_header = nullptr;
    uint8_t* m_bits = nullptr;
    int32_t m_bitsSize = 0;
    // The stencil Mask's, or borrowed from the soft-mask image.
    DPKBitmapHeader* m_maskHeader = nullptr;
    uint8_t* m_maskBits = nullptr;
    DPKBitmapHeader* m_flippedMaskHeader = nullptr;
    uint8_t* m_flippedMaskBits = nullptr;
    DPKBitmapHeader* m_flippedHeader = nullptr;
    uint8_t* m_flippedBits = nullptr;
    DPKBitmapHeader* m_fullHeader = nullptr;
    uint8_t* m_fullBits = nullptr;

    uint8_t m_stencil = 0;
    int32_t m_maskMode = kDPKMaskNone;
    uint8_t m_inverted = 0;
    uint8_t m_keyLow[4] = {};
    uint8_t m_keyHigh[4] = {};
    uint8_t m_fillColor[4] = {};
    uint8_t m_type3 = 0;
    uint8_t m_patternCell = 0;
    DPKRect m_deviceBounds;

    uint8_t* m_samples = nullptr;
    int64_t m_samplesSize = 0;
    uint8_t m_samplesHeld = 0;
    CDPKSampleConverter* m_converter = nullptr; // one reference
    DPKBitmapHeader* m_fullSizeHeader = nullptr;
    uint8_t m_hasSoftMask = 0;
    uint8_t m_isSoftMask = 0;
    uint8_t m_dctData = 0;
};

// Reads a stencil Mask stream's dictionary: Width (W) and Height (H) as
// numbers, BitsPerComponent (BPC) which must be 1, Decode (D) whose first
// element 1 inverts. False when the dictionary cannot be used.
bool DPKReadStencilMaskDict(const CDPKValue& dict, int32_t* width, int32_t* height, bool* inverted);

// Nearest-neighbour reduction of rows of components-byte pixels (rows padded
// to multiples of 4 bytes on both sides): target column i below the last
// takes source column ceil((i + 1) * S / T), the last takes the last; rows
// alike.
void DPKScaleSamplesNearest(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* target,
                            int32_t targetWidth, int32_t targetHeight, int32_t components);
