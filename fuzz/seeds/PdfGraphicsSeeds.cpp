// The seeds of the PDF graphics targets: images, functions, shadings, colour
// spaces, CMaps, fonts, content streams and paths.
#include "fuzz/seeds/SeedFolder.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "Engine/Filter/Predictor.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/PathDrive.h"
#include "fuzz/PdfValueDrive.h"
#include "support/bytes/CodecIo.h"
#include "support/bytes/IfcFileBuilder.h"
#include "support/fonts/TrueTypeFontBuilder.h"
#include "support/images/BilevelImage.h"
#include "support/images/ImageFileBuilder.h"
#include "support/images/ImageSamples.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/pdf/PdfValueBuilder.h"
#include "tools/gen/books/ByteBuilder.h"
#include "tools/gen/books/EpubBookBuilder.h"
#include "tools/gen/books/VelmResPart.h"

// Image dictionaries of every kind over data they decode: the flags byte,
// the image's dictionary, the dictionary of object 1 0 (a second stream over
// the same data, for SMask and Mask), then the data.
void PdfImageSeeds(SeedFolder& seeds)
{
    // The two dictionaries carry a 16-bit length in front, but the data does not: it runs from the
    // end of the second dictionary to the end of the input. An empty other still writes its
    // length, 0, so the layout stays the same. A dictionary must stay under 65536 characters, or
    // the cast would cut its length.
    auto add = [&seeds](const std::string& label, uint8_t flags, const std::string& image, const std::string& other,
                        const Bytes& data) {
        seeds.Add(label, FuzzInputWriter()
                             .Byte(flags)
                             .U16(uint16_t(image.size()))
                             .Append(Text(image))
                             .U16(uint16_t(other.size()))
                             .Append(Text(other))
                             .Append(data)
                             .Bytes());
    };
    // 512 bytes is what 16 by 8 pixels take with four 8-bit components, the largest uncompressed
    // layout below apart from "huge". The smaller ones read a part of it: 8-bit gray needs 128
    // bytes and RGB 384.
    const Bytes samples = Sample(16 * 8 * 4);
    add("gray", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "", samples);
    // At 4 bits a pixel a row is 8 bytes, so the image needs only 64 of the 512. The Decode array
    // [1 0] turns the grays round: sample 0 becomes white and 15 black.
    add("inline-keys", 1, "<< /W 16 /H 8 /CS /G /BPC 4 /D [1 0] >>", "", samples);
    add("rgb-flate", 2, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Filter /FlateDecode >>", "",
        CodecIo::Encode(4, samples, nullptr).bytes);
    // The samples are compressed without being differenced first, so undoing TIFF prediction gives
    // running sums along each row, not the samples themselves. A row is 5 columns of 3 colours, 15
    // bytes, and 8 rows use 120 of the decoded bytes.
    add("rgb-predictor", 0,
        "<< /Width 5 /Height 8 /ColorSpace /DeviceRGB /Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 "
        "/Columns 5 >> >>",
        "", CodecIo::Encode(4, samples, nullptr).bytes);
    // This seed and the next differ only in the flags byte. Their CMYK pixels use up the 512 bytes
    // exactly.
    add("cmyk-reduced", 2, "<< /Width 16 /Height 8 /ColorSpace /DeviceCMYK >>", "", samples);
    add("cmyk-tiny", 3, "<< /Width 16 /Height 8 /ColorSpace /DeviceCMYK >>", "", samples);
    // The palette's highest index is 2, so its string holds three RGB entries: red, green and
    // blue. A 2-bit sample can also be 3, which has no entry, so the reader has to deal with an
    // index beyond the palette.
    add("indexed", 0,
        "<< /Width 16 /Height 8 /BitsPerComponent 2 /ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] >>", "",
        samples);
    // Two bytes a sample make each row 32 bytes, so the four rows take 128.
    add("gray-16", 1, "<< /Width 16 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 16 >>", "", samples);
    // Decode spreads each 8-bit sample over its component's own range: byte 0 gives L 0 and a or b
    // -128, byte 255 gives L 100 and a or b 127.
    add("lab", 0,
        "<< /Width 8 /Height 8 /ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>] /Decode [0 100 -128 127 -128 127] >>",
        "", samples);
    // An image mask has one bit a pixel, so 16 by 8 takes 16 bytes. Decode [1 0] swaps which bit
    // value paints and which leaves the page as it is.
    add("image-mask", 0, "<< /Width 16 /Height 8 /ImageMask true /Decode [1 0] >>", "", samples);
    // The six numbers are a lowest and a highest value for each component. A pixel is left out
    // only when its red, green and blue samples all lie from 0 to 100.
    add("color-key", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Mask [0 100 0 100 0 100] >>", "", samples);
    // Mask names object 1 0, which is the second dictionary over the very same bytes: the image
    // reads them as 8-bit grays, the stencil reads the first 16 of them as bits.
    add("stencil-mask", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /Mask 1 0 R >>",
        "<< /Width 16 /Height 8 /BitsPerComponent 1 /ImageMask true >>", samples);
    // The mask has an SMask of its own, so following masks without a stop would go one step
    // further. The next seed puts that same reference, 2 0 R, on the image itself, as both SMask
    // and Mask.
    add("soft-mask", 1, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /SMask 1 0 R >>",
        "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /SMask 2 0 R >>", samples);
    add("own-soft-mask", 0, "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /SMask 2 0 R /Mask 2 0 R >>", "", samples);
    const Bytes pixels = ImageSamples::Pattern(16, 8, 3);
    // The size and the component count given to MakeJpeg repeat those of the dictionary, so the
    // two descriptions of the image agree. Change them together.
    add("dct", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Filter /DCTDecode >>", "",
        ImageSamples::MakeJpeg(pixels, 16, 8, 3, 80, false));
    ImageSamples::JpxComponent gray{8, 8, 8, false, 1, 1, {}};
    // 64 samples fill the 8 by 8 component, and the largest, 63 * 3 = 189, still fits in 8 bits.
    // The dictionary of this image names no colour space, which leaves the JPEG 2000 data to tell
    // it.
    for (int i = 0; i < 64; ++i)
        gray.samples.push_back(i * 3);
    add("jpx", 0, "<< /Width 8 /Height 8 /Filter /JPXDecode >>", "", ImageSamples::MakeJpx({gray}, true));
    const Bytes page = BilevelImage::MakePage(64, 16, 5);
    // The encoder's parameters must match the DecodeParms written in the seed: K -1 (Group 4) and
    // 64 columns. With another width the decoder would lose the row ends.
    FaxParams fax;
    fax.k = -1;
    fax.columns = 64;
    add("fax-stencil", 0,
        "<< /Width 64 /Height 16 /ImageMask true /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 >> >>", "",
        CodecIo::Encode(2, page, &fax).bytes);
    // The stated size comes to 100000 * 100000 * 3 = 30,000,000,000 bytes, more than 32 bits can
    // count, over 512 bytes of data. It tries size arithmetic and limits, not decoding.
    add("huge", 0, "<< /Width 100000 /Height 100000 /ColorSpace /DeviceRGB >>", "", samples);
    // Every placement of the drawing, for a palette image, a 24-bit one and
    // a stencil (a Type 3 glyph's every other time).
    for (int placement = 0; placement < 8; ++placement) {
        // The placement takes bits 2 to 4, at most 7 << 2 = 0x1C, which keeps it clear of the
        // other bits set below: 1, 0x20 and 0x40. Placement 5, for example, gives 0x14 for gray,
        // 0x15 for RGB and 0x34 for the stencil.
        const uint8_t flags = uint8_t(placement << 2);
        const std::string n = std::to_string(placement);
        add("drawn-gray-" + n, flags, "<< /Width 16 /Height 8 /ColorSpace /DeviceGray >>", "", samples);
        add("drawn-rgb-" + n, flags | 1, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Interpolate true >>", "",
            samples);
        // One of the two stencil bits is set each time, never both: 0x20 for odd placements and
        // 0x40 for even ones.
        add("drawn-stencil-" + n, uint8_t(flags | (placement % 2 ? 0x20 : 0x40)),
            "<< /Width 16 /Height 8 /ImageMask true >>", "", samples);
    }
}

namespace {

// PDF functions: every function type, nested and self-referencing stitching,
// written as PdfValueDrive documents.
CDPKValue ExponentialSeed(std::vector<double> c1)
{
    namespace N = DPKNames;
    // Each output is c1 * x^1.5, since C0 is all zeros: input 0.25 gives an eighth of c1, and 1
    // gives c1 itself. C0 is made as long as c1 because the number of outputs is the length of
    // both arrays, so the caller picks it by the length of c1: three for RGB, four for CMYK, one
    // for a single component.
    return PdfDictOf({{N::FunctionType, PdfInteger(2)},
                      {N::Domain, PdfNumbers({0, 1})},
                      {N::C0, PdfNumbers(std::vector<double>(c1.size(), 0))},
                      {N::C1, PdfNumbers(c1)},
                      {N::N, PdfReal(1.5)}});
}

// A calculator function (type 4) whose inputs and outputs are all limited to 0 to 1. The caller
// must give the counts that fit the program, since nothing here works them out from its text. It
// makes a stream, so it relies on the PdfStreamAccessScope its callers open.
CDPKValue PostScriptSeed(const std::string& program, int inputs, int outputs)
{
    namespace N = DPKNames;
    std::vector<double> domain;
    std::vector<double> range;
    // Domain and Range are flat lists of low and high pairs, so two inputs give [0 1 0 1]. Their
    // lengths are what tells a reader how many inputs and outputs there are.
    for (int i = 0; i < inputs; ++i) {
        domain.push_back(0);
        domain.push_back(1);
    }
    for (int i = 0; i < outputs; ++i) {
        range.push_back(0);
        range.push_back(1);
    }
    return PdfStreamOf(
        PdfDictOf({{N::FunctionType, PdfInteger(4)}, {N::Domain, PdfNumbers(domain)}, {N::Range, PdfNumbers(range)}}),
        program);
}

} // namespace

void PdfFunctionSeeds(SeedFolder& seeds)
{
    namespace N = DPKNames;
    // The scope is opened before the first PdfStreamOf and lasts until the function returns, so it
    // covers both the making of the streams and their writing by WriteDocument. The other
    // functions here that make streams with PdfStreamOf do the same.
    PdfStreamAccessScope access;
    std::vector<uint8_t> grid;
    // Two by three grid points with three outputs each need 18 bytes at 8 bits. The values go up
    // in steps of 14 to 238, so none wraps and each sample is different.
    for (int i = 0; i < 2 * 3 * 3; ++i)
        grid.push_back(uint8_t(i * 14));
    // The first input varies fastest, so grid point (1, 0) owns bytes 3 to 5: 42, 56 and 70.
    // Decode leaves the first output as it is, turns the second round and halves the third, so
    // that point gives about 0.16, 0.78 and 0.14.
    const CDPKValue sampled = PdfStreamOf(PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                                     {N::Domain, PdfNumbers({0, 1, 0, 1})},
                                                     {N::Range, PdfNumbers({0, 1, 0, 1, 0, 1})},
                                                     {N::Size, PdfNumbers({2, 3})},
                                                     {N::BitsPerSample, PdfInteger(8)},
                                                     {N::Decode, PdfNumbers({0, 1, 1, 0, 0, 0.5})}}),
                                          grid);
    // Samples of 12 bits cross byte borders: the six bytes hold 0x123, 0x456, 0x789 and 0xABC.
    // Encode [3 0] reads the table backwards, so input 0 takes the last sample, 0xABC / 4095,
    // about 0.67.
    const CDPKValue sampled12 = PdfStreamOf(PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                                       {N::Domain, PdfNumbers({0, 1})},
                                                       {N::Range, PdfNumbers({0, 1})},
                                                       {N::Size, PdfNumbers({4})},
                                                       {N::BitsPerSample, PdfInteger(12)},
                                                       {N::Encode, PdfNumbers({3, 0})}}),
                                            std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    // Below 0.4 the first function runs, from there on object 1 0. The second pair of Encode is
    // reversed, so 0.4 goes into that function as 1, 0.7 as 0.5 and 1 as 0. Both parts must have
    // the same number of outputs; the object given in the list below has three, like the first.
    const CDPKValue stitching = PdfDictOf({{N::FunctionType, PdfInteger(3)},
                                           {N::Domain, PdfNumbers({0, 1})},
                                           {N::Functions, PdfArrayOf({ExponentialSeed({1, 0, 0}), PdfRef(1, 0)})},
                                           {N::Bounds, PdfNumbers({0.4})},
                                           {N::Encode, PdfNumbers({0, 1, 1, 0})}});
    // Both parts are object 1 0, and the list below puts this same dictionary there. A reader that
    // loads or evaluates the parts without a limit or a check for cycles would never come to a
    // leaf.
    const CDPKValue self = PdfDictOf({{N::FunctionType, PdfInteger(3)},
                                      {N::Domain, PdfNumbers({0, 1})},
                                      {N::Functions, PdfArrayOf({PdfRef(1, 0), PdfRef(1, 0)})},
                                      {N::Bounds, PdfNumbers({0.5})},
                                      {N::Encode, PdfNumbers({0, 1, 0, 1})}});
    // A row whose value uses PdfRef(1, 0) gives the object it names as the one entry of objects.
    // As an example of the programs, "postscript" keeps the smaller input, takes it as a part of a
    // full turn and gives the absolute sine: 0.25 and 0.5 leave 0.25, which is 90 degrees, so the
    // result is 1.
    const struct {
        const char* label;
        std::vector<CDPKValue> objects;
        CDPKValue value;
    } list[] = {
        {"identity", {}, PdfName(N::Identity)},
        {"exponential", {}, ExponentialSeed({1, 0.5, 0.25})},
        {"sampled", {}, sampled},
        {"sampled-12bit", {}, sampled12},
        {"stitching", {ExponentialSeed({0, 1, 1})}, stitching},
        {"stitching-self", {self}, PdfRef(1, 0)},
        {"postscript", {}, PostScriptSeed("{ 2 copy gt { exch } if pop 360 mul sin abs }", 2, 1)},
        {"postscript-stack", {}, PostScriptSeed("{ dup 3 1 roll 2 index 7 idiv 5 mod cvr exch 1 bitshift }", 1, 3)},
        {"postscript-nested",
         {},
         PostScriptSeed("{ dup 0.5 lt { 2 mul { true } { false } ifelse { 1 } if } { 1 exch sub } ifelse }", 1, 1)},
    };
    for (const auto& seed : list)
        seeds.Add(seed.label, PdfValueDrive::WriteDocument(seed.objects, seed.value));
}

// PDF shadings: each drawn type, meshes in RGB, gray and through a
// function, a truncated mesh and a self-referencing function array; the
// byte after each document picks the matrix.
void PdfShadingSeeds(SeedFolder& seeds)
{
    namespace N = DPKNames;
    PdfStreamAccessScope access;
    const CDPKValue rgb = PdfName(N::DeviceRGB);
    // The colour runs from black at (8, 8) to C1 at (56, 40). Extend carries it on before the
    // start but not past the end, so one side of the page gets paint and the other none.
    const CDPKValue axial = PdfDictOf({{N::ShadingType, PdfInteger(2)},
                                       {N::ColorSpace, rgb},
                                       {N::Coords, PdfNumbers({8, 8, 56, 40})},
                                       {N::Extend, PdfArrayOf({PdfBool(true), PdfBool(false)})},
                                       {N::Function, ExponentialSeed({1, 0.5, 0})}});
    // The centres lie 20 apart but the radii differ by only 10, so neither circle holds the other
    // and the shading is a cone. The radius is 2 + 10s, so the extension before the start ends at
    // s = -0.2, where it comes to 0. Function is an array here: three functions of one output
    // each, one for each colour component, in place of one with three.
    const CDPKValue radial = PdfDictOf({{N::ShadingType, PdfInteger(3)},
                                        {N::ColorSpace, rgb},
                                        {N::Coords, PdfNumbers({20, 30, 2, 40, 30, 12})},
                                        {N::Extend, PdfArrayOf({PdfBool(true), PdfBool(true)})},
                                        {N::BBox, PdfNumbers({0, 0, 50, 60})},
                                        {N::Function, PdfArrayOf({ExponentialSeed({1}), ExponentialSeed({0.5}),
                                                                  ExponentialSeed({0.2})})}});
    // The matrix stretches the unit square of the domain to 64 by 64. The program keeps x and y
    // and adds their product, so the point (0.5, 0.5), drawn at (32, 32), gets red 0.5, green 0.5
    // and blue 0.25.
    const CDPKValue function = PdfDictOf({{N::ShadingType, PdfInteger(1)},
                                          {N::ColorSpace, rgb},
                                          {N::Domain, PdfNumbers({0, 1, 0, 1})},
                                          {N::Matrix, PdfNumbers({64, 0, 0, 64, 0, 0})},
                                          {N::Function, PostScriptSeed("{ 2 copy mul }", 2, 3)}});
    // Makes a free-form triangle mesh (type 4). With a function each vertex stores one parameter
    // in place of the colour components, and the same condition must steer the vertex data and the
    // Decode array, or a reader would lose its place in the stream. The cut bytes are taken off
    // the end.
    const auto mesh = [&](const CDPKValue& space, int components, bool withFunction, size_t cut) {
        BitBuilder bits;
        // Each row is an edge flag, x and y. Three vertices with flag 0 make the first triangle;
        // flag 1 joins the next vertex to the last two, and flag 2 to the first and last vertex of
        // the triangle before it.
        const int vertices[][3] = {{0, 4, 4}, {0, 60, 4}, {0, 4, 60}, {1, 60, 60}, {2, 30, 30}};
        for (const auto& v : vertices) {
            // Coordinates are scaled so that 64 units fill the 16 bits: 60 becomes 61440, and the
            // Decode range of 0 to 64 brings it back to about 60. A coordinate of 64 itself would
            // be 65536 and no longer fit.
            bits.Put(v[0], 8).Put(v[1] * 1024, 16).Put(v[2] * 1024, 16);
            // The mask keeps the sum within a byte: for x 60 and component 1, 240 + 60 = 300
            // becomes 44. Every field is a multiple of 8 bits wide, so a vertex ends on a whole
            // byte and needs no padding.
            for (int c = 0; c < (withFunction ? 1 : components); ++c)
                bits.Put(uint32_t(v[1] * 4 + c * 60) & 0xFF, 8);
        }
        std::vector<uint8_t> bytes = bits.Bytes();
        // The cut must not be larger than the data, because the subtraction is unsigned. In
        // "mesh-cut" a CMYK vertex takes 9 bytes, 45 in all; taking off 3 leaves the last vertex
        // with its flag, its coordinates and one of its four components.
        bytes.resize(bytes.size() - cut);
        // The ranges of x and y come first, then one pair for each colour value stored with a
        // vertex.
        std::vector<double> decode = {0, 64, 0, 64};
        for (int c = 0; c < (withFunction ? 1 : components); ++c) {
            decode.push_back(0);
            decode.push_back(1);
        }
        CDPKValue dict = PdfDictOf({{N::ShadingType, PdfInteger(4)},
                                    {N::ColorSpace, space},
                                    {N::BitsPerCoordinate, PdfInteger(16)},
                                    {N::BitsPerComponent, PdfInteger(8)},
                                    {N::BitsPerFlag, PdfInteger(8)},
                                    {N::Decode, PdfNumbers(decode)}});
        // The function has to go in before PdfStreamOf takes the dictionary. It turns the one
        // stored value into the three components of RGB, the space the caller passes with it.
        if (withFunction)
            dict.GetDict()->Set(N::Function, ExponentialSeed({1, 0, 1}));
        return PdfStreamOf(dict, bytes);
    };
    // In the list object 1 0 is an array whose only entry is a reference to object 1 0, so looking
    // for the functions leads round in a circle.
    const CDPKValue selfFunctions = PdfDictOf({{N::ShadingType, PdfInteger(2)},
                                               {N::ColorSpace, rgb},
                                               {N::Coords, PdfNumbers({0, 0, 64, 64})},
                                               {N::Function, PdfRef(1, 0)}});
    const struct {
        const char* label;
        std::vector<CDPKValue> objects;
        CDPKValue value;
        uint8_t matrix;
    } list[] = {
        {"axial", {}, axial, 0},
        {"axial-rotated", {}, axial, 3},
        {"radial", {}, radial, 0},
        {"radial-huge", {}, radial, 5},
        {"function", {}, function, 1},
        {"mesh-rgb", {}, mesh(rgb, 3, false, 0), 0},
        {"mesh-gray", {}, mesh(PdfName(N::DeviceGray), 1, false, 0), 2},
        {"mesh-function", {}, mesh(rgb, 3, true, 0), 0},
        {"mesh-cut", {}, mesh(PdfName(N::DeviceCMYK), 4, false, 3), 1},
        {"self-function", {PdfArrayOf({PdfRef(1, 0)})}, selfFunctions, 0},
    };
    // The matrix byte goes after the finished document, so two rows can share a shading and differ
    // in this byte alone, as "axial" and "axial-rotated" do.
    for (const auto& seed : list) {
        std::vector<uint8_t> bytes = PdfValueDrive::WriteDocument(seed.objects, seed.value);
        bytes.push_back(seed.matrix);
        seeds.Add(seed.label, bytes);
    }
}

// PDF colour spaces: every family, with string and stream lookups, tint
// transforms of two function types and a space that leads back to itself.
void PdfColorSpaceSeeds(SeedFolder& seeds)
{
    namespace N = DPKNames;
    PdfStreamAccessScope access;
    // The document makes the names Spot, Cyan and Orange. It is declared ahead of the values that
    // use them, so it is destroyed after them.
    CPdfDocumentDouble doc;
    const CDPKValue lab = PdfArrayOf({PdfName(N::Lab), PdfDictOf({{N::WhitePoint, PdfNumbers({0.9505, 1, 1.089})},
                                                                  {N::Range, PdfNumbers({-50, 50, -80, 80})}})});
    // The stream's seven bytes of text are no ICC profile and there is no Alternate, so a reader
    // has only N, four components, to choose a space by. Range also limits the fourth component to
    // 0.5.
    const CDPKValue icc =
        PdfArrayOf({PdfName(N::ICCBased),
                    PdfStreamOf(PdfDictOf({{N::N, PdfInteger(4)}, {N::Range, PdfNumbers({0, 1, 0, 1, 0, 1, 0, 0.5})}}),
                                "profile")});
    // The lookup string must hold three bytes for each index from 0 to 2, nine in all: red, green,
    // blue.
    const CDPKValue indexed = PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceRGB), PdfInteger(2),
                                          PdfStringOf(std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255})});
    // Two entries of three bytes over the Lab space, with the table in a stream. Bytes are spread
    // over the ranges of the base space, so 0x10 is an L of about 6.3, and 0x80 is close to 0 for
    // both a and b.
    const CDPKValue indexedStream =
        PdfArrayOf({PdfName(N::I), lab, PdfInteger(1), PdfStreamOf(PdfDictOf({}), "\x10\x80\x80\xF0\x20\x60")});
    // The tint function turns one value into the four of DeviceCMYK: tint 1 gives 0.1 0.7 0 0.2,
    // and tint 0.25 an eighth of that.
    const CDPKValue separation = PdfArrayOf({PdfName(N::Separation), PdfName(doc.Name("Spot")), PdfName(N::DeviceCMYK),
                                             ExponentialSeed({0.1, 0.7, 0, 0.2})});
    // Two colorants go in and three RGB values must come out. The program halves the first and
    // doubles up the second: 1 and 0.4 become 0.5, 0.4, 0.4. The empty dictionary at the end is
    // the optional attributes entry.
    const CDPKValue deviceN =
        PdfArrayOf({PdfName(N::DeviceN), PdfArrayOf({PdfName(doc.Name("Cyan")), PdfName(doc.Name("Orange"))}),
                    PdfName(N::DeviceRGB), PostScriptSeed("{ exch 0.5 mul exch dup }", 2, 3), PdfDictOf({})});
    const CDPKValue self = PdfArrayOf({PdfName(N::ICCBased), PdfRef(1, 0)});
    // The Alternate of the profile stream is the very space that names the stream, which closes
    // the loop: the space leads to object 1 0, and its Alternate back to the space.
    const CDPKValue selfStream = PdfStreamOf(PdfDictOf({{N::N, PdfInteger(3)}, {N::Alternate, self}}), "p");
    const struct {
        const char* label;
        std::vector<CDPKValue> objects;
        CDPKValue value;
    } list[] = {
        {"gray", {}, PdfName(N::G)},
        {"cmyk", {}, PdfArrayOf({PdfName(N::DeviceCMYK)})},
        {"calgray", {}, PdfArrayOf({PdfName(N::CalGray), PdfDictOf({{N::Gamma, PdfReal(2.2)}})})},
        {"calrgb",
         {},
         PdfArrayOf({PdfName(N::CalRGB), PdfDictOf({{N::Matrix, PdfNumbers({1, 0, 0, 0, 1, 0, 0, 0, 1})}})})},
        {"lab", {}, lab},
        {"iccbased", {}, icc},
        {"indexed", {}, indexed},
        {"indexed-stream", {}, indexedStream},
        {"separation", {}, separation},
        {"devicen", {}, deviceN},
        {"pattern", {}, PdfArrayOf({PdfName(N::Pattern), indexed})},
        {"iccbased-self", {selfStream}, self},
    };
    for (const auto& seed : list) {
        Bytes input = PdfValueDrive::WriteDocument(seed.objects, seed.value);
        // The same eight bytes follow each document as component values. The first six are steps
        // of a fifth, 51 / 255 = 0.2, from 0 to 1; the last two lie close to the ends of the
        // range.
        for (uint8_t b : {0, 51, 102, 153, 204, 255, 3, 250})
            input.push_back(b);
        seeds.Add(seed.label, input);
    }
}

// Encoding CMaps: code spaces of mixed length, CID ranges, usecmap of a
// predefined CMap and a writing mode; codes after the NUL.
void PdfCMapSeeds(SeedFolder& seeds)
{
    // In "shift-jis" the codes are 0x41, which is CID 1 + 0x21 = 34, then 0x8140 with CID 633,
    // then 0xA1 with 327, and a lone 0x81 that lacks its second byte. "four-byte" maps 0x00004E2D
    // to 100 + 0x2D = 145 and also stops inside a code. In "usecmap" the code B0A2 is outside the
    // one range given, so only the base CMap can map it.
    const struct {
        const char* label;
        std::string text;
        std::vector<uint8_t> codes;
    } list[] = {
        {"shift-jis",
         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
         "4 begincodespacerange <00> <80> <8140> <9FFC> <A0> <DF> <E040> <FCFC> endcodespacerange\n"
         "3 begincidrange <20> <7e> 1 <a0> <df> 326 <8140> <817e> 633 endcidrange\nendcmap",
         {0x41, 0x81, 0x40, 0xA1, 0x81}},
        {"usecmap", "/GBK-EUC-H usecmap /WMode 1 def 1 begincidrange <b0a1> <b0a1> 7 endcidrange",
         {0xB0, 0xA1, 0xB0, 0xA2, 0x41, 0xB0}},
        {"four-byte", "1 begincodespacerange <00000000> <0010FFFF> endcodespacerange "
                      "1 begincidrange <00004E00> <00004EFF> 100 endcidrange",
         {0, 0, 0x4E, 0x2D, 0, 0x10}},
    };
    for (const auto& seed : list) {
        Bytes input(seed.text.begin(), seed.text.end());
        // The first NUL ends the text, so a CMap here must not hold one. The codes after it may,
        // as those of "four-byte" do.
        input.push_back(0);
        input.insert(input.end(), seed.codes.begin(), seed.codes.end());
        seeds.Add(seed.label, input);
    }
}

// ToUnicode CMaps: bfchar pairs, ranges with single values, sequences and
// arrays, and a usecmap.
void PdfToUnicodeSeeds(SeedFolder& seeds)
{
    // The targets show the ways one code gives text: <05> becomes the two letters AB, and
    // <D835DC00> is a surrogate pair for one character. In a range the last unit counts up, so
    // <0010> gives "ff" and <0011> "fg". The array covers codes 1 to 3 with two strings, which
    // leaves code 3 without one.
    const struct {
        const char* label;
        std::string text;
    } list[] = {
        {"bfchar", "/CIDInit begin 3 beginbfchar <0041> <0062> <05> <00410042> <0007> <D835DC00> endbfchar end"},
        {"bfrange", "/CIDInit begin 4 beginbfrange <0020> <0022> <0041> <0010> <0011> <00660066>\n"
                    "<0001> <0003> [<0061> <00620063>] <4E00> <4E10> <4E00> endbfrange end"},
        {"usecmap", "/Adobe-GB1-UCS2 usecmap 1 beginbfchar <41> <005A> endbfchar"},
    };
    for (const auto& seed : list)
        seeds.Add(seed.label, Bytes(seed.text.begin(), seed.text.end()));
}

// Font dictionaries: a standard Type1 font with Differences and ToUnicode, an
// embedded TrueType program, and composite fonts over a predefined and an
// embedded CMap with W, W2 and a CIDToGIDMap; each followed by a string.
void PdfFontSeeds(SeedFolder& seeds)
{
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    auto name = [&](const char* text) { return PdfName(doc.Name(text)); };
    TrueTypeFontBuilder builder;
    // The advances 600 and 500 are the same as the Widths of the TrueType dictionary below, where
    // FirstChar 65 is the letter A.
    builder.AddBox('A', 600);
    builder.AddBox('B', 500);
    const Bytes program = builder.Build();
    // Both composite fonts share this one, so their CIDs belong to the Adobe-GB1 collection.
    const CDPKValue info =
        doc.Dict({{"Registry", PdfStringOf("Adobe")}, {"Ordering", PdfStringOf("GB1")}, {"Supplement", PdfInteger(2)}});
    // Differences count up from 65, so A, B and C get the names G41, fi and a1. ToUnicode covers
    // code 0x43 alone, giving the letters "fi"; for the other codes a reader has to go by the
    // glyph name or the base encoding.
    const CDPKValue type1 = doc.Dict(
        {{"Type", name("Font")},
         {"Subtype", name("Type1")},
         {"BaseFont", name("Times-Roman")},
         {"Encoding", doc.Dict({{"BaseEncoding", name("WinAnsiEncoding")},
                                {"Differences", doc.Array({PdfInteger(65), name("G41"), name("fi"), name("a1")})}})},
         {"ToUnicode", PdfStreamOf(doc.Dict({}), "begincmap 1 beginbfchar <43> <00660069> endbfchar endcmap")}});
    // The name has a subset tag in front and a style after a comma, both of which a reader must
    // take off to find the family. The font program is object 1 0, given in the list, and Flags 4
    // marks the font as symbolic.
    const CDPKValue trueType = doc.Dict({{"Subtype", name("TrueType")},
                                         {"BaseFont", name("ABCDEF+Verdana,Bold")},
                                         {"FirstChar", PdfInteger(65)},
                                         {"Widths", doc.Array({PdfInteger(600), PdfInteger(500)})},
                                         {"FontDescriptor", doc.Dict({{"Flags", PdfInteger(4)},
                                                                      {"FontFile2", PdfRef(1, 0)}})}});
    // W mixes both of its forms: [500 600] sets CIDs 1 and 2 one by one, and 10 20 700 sets one
    // width for the whole run; other CIDs get DW, 900. W2 gives CIDs 100 to 110 a downward advance
    // of 1000 and the origin (500, 880).
    const CDPKValue composite = doc.Dict(
        {{"Subtype", name("Type0")},
         {"BaseFont", name("Foo")},
         {"Encoding", name("GBK-EUC-H")},
         {"DescendantFonts",
          doc.Array({doc.Dict({{"Subtype", name("CIDFontType0")},
                               {"CIDSystemInfo", info},
                               {"DW", PdfInteger(900)},
                               {"W", doc.Array({PdfInteger(1), doc.Array({PdfInteger(500), PdfInteger(600)}),
                                                PdfInteger(10), PdfInteger(20), PdfInteger(700)})},
                               {"W2", doc.Array({PdfInteger(100), PdfInteger(110), PdfInteger(-1000),
                                                 PdfInteger(500), PdfInteger(880)})}})})}});
    // The CMap is named Identity-H, yet its WMode of 1 asks for vertical writing, so name and
    // contents differ. The CIDToGIDMap holds big-endian pairs that send CIDs 0, 1 and 2 to glyphs
    // 1, 2 and 3 and ends there. Its string needs the explicit length 6, because it starts with a
    // NUL.
    const CDPKValue embedded = doc.Dict(
        {{"Subtype", name("Type0")},
         {"Encoding", PdfStreamOf(doc.Dict({{"CMapName", name("Identity-H")}, {"WMode", PdfInteger(1)}}),
                                  "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                  "1 begincidrange <0000> <00FF> 0 endcidrange")},
         {"DescendantFonts",
          doc.Array({doc.Dict({{"Subtype", name("CIDFontType2")},
                               {"CIDSystemInfo", info},
                               {"CIDToGIDMap", PdfStreamOf(doc.Dict({}), std::string("\0\1\0\2\0\3", 6))},
                               {"FontDescriptor", doc.Dict({{"FontFile2", PdfRef(1, 0)}})}})})}});
    const CDPKValue programStream = PdfStreamOf(doc.Dict({}), program);
    // The texts go with the encodings: "composite" has a single byte, a two-byte code and a lone
    // lead byte, and "embedded-cmap" has the codes 1 and 2, which lead to glyphs 2 and 3, and half
    // a code.
    const struct {
        const char* label;
        std::vector<CDPKValue> objects;
        CDPKValue value;
        std::string text;
    } list[] = {
        {"type1", {}, type1, "ABC\x80 x"},
        {"truetype", {programStream}, trueType, "AB\xB0\xA1"},
        {"composite", {}, composite, "A\xB0\xA1\x81"},
        {"embedded-cmap", {programStream}, embedded, std::string("\0\1\0\2\x4E", 5)},
    };
    for (const auto& seed : list) {
        Bytes input = PdfValueDrive::WriteDocument(seed.objects, seed.value, PdfValueDrive::FontNames());
        // No length is written for the text, so it is whatever is left of the input after the
        // document.
        input.insert(input.end(), seed.text.begin(), seed.text.end());
        seeds.Add(seed.label, input);
    }
}

namespace {

// pdf_path inputs: a rotation byte, then operators with their operands as
// PathDrive.h lays them out.
class PathProgram {
public:
    // The rotation must be the first byte, which is why the constructor takes it and no other
    // method writes it.
    explicit PathProgram(uint8_t rotation) { m_w.Byte(rotation); }
    // No count of numbers is written, so the caller must give as many as the operator takes. One
    // too many or too few would make the bytes after it read as something else.
    PathProgram& Op(PathDrive::Op op, std::initializer_list<double> numbers = {})
    {
        m_w.Byte(op);
        for (double v : numbers)
            Number(v);
        return *this;
    }
    PathProgram& Paint(uint8_t paint, uint8_t clip)
    {
        m_w.Byte(PathDrive::kPaint).Byte(paint).Byte(clip);
        return *this;
    }
    PathProgram& Byte(PathDrive::Op op, uint8_t value)
    {
        m_w.Byte(op).Byte(value);
        return *this;
    }
    // Unlike the other operators this one writes its count, since a dash array can have any
    // length, up to 255 here. The phase comes after the array and is not counted.
    PathProgram& Dash(std::initializer_list<double> values, double phase)
    {
        m_w.Byte(PathDrive::kDash).Byte(uint8_t(values.size()));
        for (double v : values)
            Number(v);
        Number(phase);
        return *this;
    }
    // Writes two bytes after the operator, as many as one number takes, so a special value can
    // stand where Op would put a single operand.
    PathProgram& Special(PathDrive::Op op, PathDrive::Special value)
    {
        m_w.Byte(op).Byte(value).Byte(0);
        return *this;
    }
    // The reference points into this object. The calls below use it within the same expression
    // that makes the PathProgram, while the temporary still lives.
    const std::vector<uint8_t>& Data() const { return m_w.Bytes(); }

private:
    // The nearest number the input's short form holds.
    void Number(double v)
    {
        // The first byte counts whole steps of 4, shifted by 120, and the second the rest in
        // 1/64ths. So -10 gives floor(-2.5) = -3, bytes 117 and 128. The first byte has room for
        // -480 up to just under 544; beyond that it wraps. Anything finer than 1/64 is dropped:
        // 0.2 is stored as 0.1875. Using floor keeps the rest from 0 to below 4 for negative
        // numbers too.
        const int whole = int(std::floor(v / 4));
        m_w.Byte(uint8_t(whole + 120)).Byte(uint8_t((v - whole * 4) * 64));
    }

    FuzzInputWriter m_w;
};

} // namespace

// pdf_content inputs: content streams as they stand.
void PdfContentSeeds(SeedFolder& seeds)
{
    // 5000 saves against the two restores that follow in the "saves" seed, to try the depth of the
    // graphics state stack.
    std::string saves;
    for (int i = 0; i < 5000; ++i)
        saves += "q ";
    // The seeds hold the stream only: names such as /GS1, /Fm0 and /P1 are used here but defined
    // nowhere in it. Several streams break the syntax on purpose. "clips" has three Q for two q,
    // "operands" gives re nine numbers in place of four and cm five in place of six, and the last
    // inline image has no EI.
    const struct {
        const char* label;
        std::string text;
    } list[] = {
        {"paths", "10 10 m 20 20 l S 0 0 10 10 re f* 0 0 m 5 5 10 10 15 0 c 1 1 2 2 v 3 3 4 4 y h b B* b* s n"},
        {"clips", "q 0 0 50 50 re W n q 10 10 5 5 re W* f Q Q Q 0 0 m n"},
        {"state", "2 0 0 2 5 5 cm 3 w 1 J 2 j 4 M 5 i [3] 1 d [] 0 d [-1 0] 0 d /GS1 gs /GS2 gs /Bad gs /RelativeColorimetric ri"},
        {"colours", "0.5 g 1 0 0 RG 0 1 0 1 k /CS0 cs 0.2 sc /P0 CS 0.1 0.2 /Pat SCN /Pat scn 1 2 3 4 5 scn"},
        {"operands", "1 2 3 4 5 6 7 8 9 re 1 2 ] w true w 1.5 j (x) scn 2 0 0 2 0 cm"},
        {"marked", "/OC /oc1 BDC /Span <</MCID 0>> BDC /Tag BMC EMC EMC 0 0 1 1 re f EMC EMC /OC /x BDC DP MP"},
        {"text", "BT /F1 12 Tf 1 0 0 1 5 5 Tm (A) Tj [(B) -250 (C)] TJ 2 3 (D) \" (E) ' T* 4 TL 0 -5 TD 3 Tr 50 Tz 2 Ts ET 1 2 d0 1 2 3 4 5 6 d1"},
        {"inline-image", "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI 3 w BI /W 1 /F /AHx ID 41> EI BI /W 1 ID no end"},
        {"compat", "BX 5 foo EX 6 w /X Do /Sh sh"},
        {"saves", saves + "Q Q 0 0 m 1 1 l S"},
        {"forms", "/Fm1 Do q 0.5 0 0 0.5 4 4 cm /Fm0 Do Q /GS1 gs /Fm0 Do /Fm1 Do /Im0 Do /Sh0 sh"},
        {"patterns", "/P0 cs /P1 scn 0 0 64 64 re f /P2 scn 0 0 9 9 re f /PU cs 1 0 0 /P3 scn 5 5 20 20 re f "
                     "/P0 CS /P1 SCN 4 w 0 0 m 64 64 l S /P1 scn q 64 0 0 64 0 0 cm /Mask0 Do Q /PS scn 0 0 9 9 re f"},
        {"soft-masks", "/SM gs /Fm0 Do /Fm1 Do /SM0 gs /Fm0 Do q /SM gs Q /Fm0 Do"},
    };
    for (const auto& s : list)
        seeds.Add(s.label, Text(s.text));
}

// Each seed is one chain of calls, and their order is the order of the operators in the input:
// settings such as width, colour and alpha come ahead of the Paint they are meant for.
void PdfPathSeeds(SeedFolder& seeds)
{
    namespace D = PathDrive;
    seeds.Add("fill-rect", PathProgram(0).Op(D::kFillRGB, {1, 0, 0}).Op(D::kRect, {8, 8, 40, 30}).Paint(1, 0).Data());
    // A dash array of three is odd, so lines and gaps swap on each round: 4 on, 2 off, 1 on, then
    // 4 off, 2 on, 1 off. The phase of 1 starts inside the first dash. kCurve takes six numbers,
    // kCurveV and kCurveY four, as the c, v and y operators of PDF do.
    seeds.Add("stroke-dashed-curves", PathProgram(1)
                                          .Op(D::kWidth, {3})
                                          .Byte(D::kJoin, 1)
                                          .Byte(D::kCap, 2)
                                          .Dash({4, 2, 1}, 1)
                                          .Op(D::kMove, {4, 4})
                                          .Op(D::kCurve, {20, 60, 40, -10, 60, 50})
                                          .Op(D::kCurveV, {30, 30, 10, 60})
                                          .Op(D::kCurveY, {5, 40, 4, 4})
                                          .Op(D::kClose)
                                          .Paint(7, 0)
                                          .Data());
    // The triangle sets a clip between kSave and kRestore, so the shapes after the restore are
    // drawn without it. The second kSave stays open at the end. Of the matrix, 0.2 and -0.2 are
    // stored as 0.1875 and -0.203125, so it is not quite the one written here.
    seeds.Add("clip-save-restore", PathProgram(2)
                                       .Op(D::kSave)
                                       .Op(D::kMove, {10, 10})
                                       .Op(D::kLine, {50, 10})
                                       .Op(D::kLine, {30, 50})
                                       .Paint(0, 2)
                                       .Op(D::kFillRGB, {0, 0, 1})
                                       .Op(D::kRect, {0, 0, 64, 64})
                                       .Paint(2, 1)
                                       .Op(D::kRestore)
                                       .Op(D::kSave)
                                       .Op(D::kConcat, {0.5, 0.2, -0.2, 0.5, 10, 10})
                                       .Op(D::kRect, {0, 0, 40, 40})
                                       .Paint(5, 0)
                                       .Data());
    // Both alphas and the blend mode are set once and stay on for the second shape too, which is
    // filled with a pattern in place of a colour.
    seeds.Add("blend-alpha", PathProgram(3)
                                 .Op(D::kFillAlpha, {0.5})
                                 .Op(D::kStrokeAlpha, {0.25})
                                 .Byte(D::kBlend, 1)
                                 .Op(D::kDeviceValues)
                                 .Op(D::kMiter, {1.2})
                                 .Op(D::kMove, {2, 60})
                                 .Op(D::kLine, {60, 2})
                                 .Op(D::kLine, {2, 2})
                                 .Paint(4, 0)
                                 .Op(D::kPatternFill)
                                 .Op(D::kRect, {1, 1, 20, 20})
                                 .Paint(1, 0)
                                 .Data());
    // The line width and miter limit are not finite, and the dash array sums to 0, so code that
    // steps along the line by the length of the pattern would make no headway. The line is there
    // to make the stroke use all three.
    seeds.Add("hostile-values", PathProgram(4)
                                    .Special(D::kWidth, D::kNaN)
                                    .Special(D::kMiter, D::kInfinity)
                                    .Dash({0, 0}, 0)
                                    .Op(D::kMove, {0, 0})
                                    .Op(D::kLine, {60, 60})
                                    .Paint(3, 0)
                                    .Special(D::kFillAlpha, D::kHuge)
                                    .Op(D::kRect, {-400, 30, 800, 4})
                                    .Paint(1, 0)
                                    .Data());
}
