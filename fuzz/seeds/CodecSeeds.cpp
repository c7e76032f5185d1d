// The seeds of the codec targets: data each encoder makes, behind the drive
// byte that picks how the target reads it.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "fuzz/CodecDrive.h"
#include "support/bytes/CodecIo.h"
#include "support/images/BilevelImage.h"
#include "support/images/ImageSamples.h"
#include "support/images/Jbig2Builder.h"

namespace {

// Makes seeds for the codec targets by encoding sample data and putting a drive byte in front.
// PlainCodec serves the codecs that take no parameters. The predictor, LZW and fax seeds write
// their parameters between the drive byte and the data, from the same struct the encoder was
// given, so that header and data agree. Loops step through the three drives in turn, and a few
// payloads are spelled out by hand for forms worth having beside the encoder's own output.
void PlainCodec(SeedFolder& seeds, int encoderId)
{
    const Bytes inputs[] = {Bytes(), Sample(40), Sample(700)};
    for (size_t i = 0; i < std::size(inputs); ++i) {
        Bytes coded = CodecIo::Encode(encoderId, inputs[i], nullptr).bytes;
        seeds.Add("data" + std::to_string(i), WithDrive(kDrives[i % 3], coded));
    }
}

} // namespace

void Ascii85Seeds(SeedFolder& seeds)
{
    PlainCodec(seeds, 10);
    // In ASCII85 a z stands for four zero bytes, while !!!!# is an ordinary group of value 2,
    // giving 0, 0, 0, 2. The seed thus mixes short and full groups.
    seeds.Add("zero-groups", WithDrive(kDrives[1], Text("z!!!!#z87cURD]i,\"Ebo80~>")));
    // The line break and the tab fall inside groups of five, and the last group has four
    // characters, which stand for three bytes.
    seeds.Add("white-space", WithDrive(kDrives[2], Text("87cU\nRD]i,\t\"Ebo8 ~>")));
}

void AsciiHexSeeds(SeedFolder& seeds)
{
    PlainCodec(seeds, 12);
    // Nine digits, so the last one has no partner; PDF reads it as if a 0 followed, which makes a>
    // the byte 0xA0.
    seeds.Add("odd-digit", WithDrive(kDrives[1], Text("4f 72\n7669a>")));
}

void FlateSeeds(SeedFolder& seeds) { PlainCodec(seeds, 4); }

void RunLengthSeeds(SeedFolder& seeds)
{
    // The encoder has id 8, and the run-length target decodes with filter id 9.
    PlainCodec(seeds, 8);
    // Length byte 2 copies the next three bytes, and 0xFE repeats x 257 - 254 = 3 times, giving
    // abcxxx. The end mark 128 is left off.
    seeds.Add("no-end-mark", WithDrive(kDrives[1], Bytes{2, 'a', 'b', 'c', 0xFE, 'x'}));
}

void FlatePredictorSeeds(SeedFolder& seeds)
{
    struct Shape {
        int predictor, columns, colors, bpc;
    };
    const Shape shapes[] = {{2, 10, 3, 8},  {2, 5, 1, 16},  {10, 16, 1, 8}, {11, 7, 3, 8},
                            {12, 9, 2, 16}, {13, 30, 1, 1}, {14, 11, 4, 4}, {15, 13, 1, 2}};
    int i = 0;
    for (const Shape& s : shapes) {
        FlateParams p;
        p.predictor = s.predictor;
        p.columns = s.columns;
        p.colors = s.colors;
        p.bitsPerComponent = s.bpc;
        uint64_t rowBits = uint64_t(s.columns) * uint64_t(s.colors) * uint64_t(s.bpc);
        // Rows are rounded up to whole bytes and there are four of them: 30 columns of one bit
        // take 4 bytes a row, 16 in total.
        Bytes raw = Sample(size_t((rowBits + 7) / 8) * 4);
        FuzzInputWriter w;
        w.Byte(kDrives[i % 3]);
        CodecDrive::WriteFlatePredictor(w, p);
        w.Append(CodecIo::Encode(4, raw, &p).bytes);
        seeds.Add("p" + std::to_string(s.predictor) + "-" + std::to_string(i++), w.Bytes());
    }
}

void LzwSeeds(SeedFolder& seeds, bool withPredictor)
{
    struct Variant {
        int earlyChange, unitSize, bitReversal, bpc;
    };
    const Variant plain[] = {{1, 8, 0, 8}, {0, 8, 0, 8}, {1, 8, 1, 8}, {1, 4, 0, 8}, {0, 1, 0, 8}, {1, 7, 1, 8}};
    const Variant predicted[] = {{1, 8, 0, 8}, {0, 8, 1, 16}};
    // The two tables differ in length, six entries against two, so the start and the count must be
    // chosen together.
    const Variant* begin = withPredictor ? predicted : plain;
    size_t n = withPredictor ? std::size(predicted) : std::size(plain);
    for (size_t i = 0; i < n; ++i) {
        const Variant& v = begin[i];
        LzwParams p;
        p.earlyChange = v.earlyChange;
        p.unitSize = v.unitSize;
        p.bitReversal = v.bitReversal;
        if (withPredictor) {
            p.predictor = 2;
            p.columns = 12;
            p.colors = 3;
            p.bitsPerComponent = v.bpc;
        }
        // Symbols narrower than a byte take their input packed, so any bytes do.
        Bytes raw = Sample(withPredictor ? size_t(12 * 3 * v.bpc / 8 * 5) : 600);
        FuzzInputWriter w;
        w.Byte(kDrives[i % 3]);
        CodecDrive::WriteLzwParams(w, p, withPredictor);
        w.Append(CodecIo::Encode(6, raw, &p).bytes);
        seeds.Add("v" + std::to_string(i), w.Bytes());
    }
}

void FaxSeeds(SeedFolder& seeds)
{
    struct Variant {
        int k, endOfLine, byteAlign, blackIs1, width, height;
    };
    // The sign of k selects the scheme: negative is Group 4, 0 one-dimensional Group 3, positive
    // mixed. Widths such as 33 leave the last byte of a row partly used.
    const Variant variants[] = {
        {0, 0, 0, 0, 40, 6}, {-1, 0, 0, 1, 64, 8}, {2, 1, 0, 0, 33, 7}, {0, 1, 1, 0, 17, 5}, {-1, 0, 1, 0, 25, 4}};
    int i = 0;
    for (const Variant& v : variants) {
        FaxParams p;
        p.k = v.k;
        p.endOfLine = v.endOfLine;
        p.encodedByteAlign = v.byteAlign;
        p.blackIs1 = v.blackIs1;
        p.columns = v.width;
        Bytes page = BilevelImage::MakePage(v.width, v.height, uint32_t(i + 1));
        FuzzInputWriter w;
        w.Byte(kDrives[i % 3]);
        CodecDrive::WriteFaxParams(w, p);
        w.Append(CodecIo::Encode(2, page, &p).bytes);
        seeds.Add("k" + std::to_string(v.k) + "-" + std::to_string(i++), w.Bytes());
    }
}

void DctSeeds(SeedFolder& seeds)
{
    struct Variant {
        int width, height, components;
        bool progressive;
    };
    // Sizes such as 13 by 9 do not fill whole 8 by 8 blocks, so the image edge falls inside a
    // block.
    const Variant variants[] = {{8, 8, 1, false}, {13, 9, 3, false}, {16, 16, 3, true}, {9, 7, 4, false}};
    int i = 0;
    for (const Variant& v : variants) {
        Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(v.width, v.height, v.components), v.width, v.height,
                                            v.components, 75, v.progressive);
        seeds.Add("c" + std::to_string(v.components) + (v.progressive ? "-progressive" : "-baseline"),
                  WithDrive(kDrives[i++ % 3], jpeg));
    }
}

void JpxSeeds(SeedFolder& seeds)
{
    ImageSamples::JpxComponent gray{6, 5, 8, false, 1, 1, std::vector<int32_t>(30)};
    // The values climb by 9 and wrap once: sample 28 is 252 and sample 29 is 5.
    for (size_t i = 0; i < gray.samples.size(); ++i)
        gray.samples[i] = int32_t(i * 9 % 256);
    ImageSamples::JpxComponent deep{4, 3, 12, true, 1, 1, std::vector<int32_t>(12)};
    // The samples run from -1500 to 11 * 301 - 1500 = 1811, inside the signed 12-bit range of
    // -2048 to 2047.
    for (size_t i = 0; i < deep.samples.size(); ++i)
        deep.samples[i] = int32_t(i * 301) - 1500;
    // Three samples at a step of 2 span the same 6 by 6 area as the full component below.
    ImageSamples::JpxComponent sub{3, 3, 8, false, 2, 2, std::vector<int32_t>(9, 200)};
    ImageSamples::JpxComponent full{6, 6, 8, false, 1, 1, std::vector<int32_t>(36, 17)};
    seeds.Add("gray-codestream", WithDrive(kDrives[0], ImageSamples::MakeJpx({gray}, false)));
    seeds.Add("gray-jp2", WithDrive(kDrives[1], ImageSamples::MakeJpx({gray}, true)));
    seeds.Add("rgb-jp2", WithDrive(kDrives[2], ImageSamples::MakeJpx({gray, gray, gray}, true)));
    seeds.Add("signed-12bit", WithDrive(kDrives[0], ImageSamples::MakeJpx({deep}, false)));
    seeds.Add("subsampled", WithDrive(kDrives[1], ImageSamples::MakeJpx({full, sub, sub}, false)));
}

void Jbig2Seeds(SeedFolder& seeds)
{
    const auto mmr = Jbig2Builder::Mmr;
    Bytes page = BilevelImage::MakePage(24, 10, 7);
    Bytes stream = Jbig2Builder::PageWithMmrRegion(24, 10, mmr(page, 24));
    seeds.Add("page", FuzzInputWriter().Byte(kDrives[0]).U16(0).Append(stream).Bytes());
    // The same page numbered after a globals stream holding an extension
    // segment.
    Bytes globals = Jbig2Builder::Segment(0, 62, {0x20, 0x00, 0x00, 0x00, 'h', 'i', 0, 0});
    // The globals segment has number 0, so the page's segments start at 1 to keep the numbers
    // apart.
    Bytes after = Jbig2Builder::PageWithMmrRegion(24, 10, mmr(page, 24), 1);
    // The length of the globals goes first, in 16 bits, to mark where they end and the page stream
    // begins; the seed without globals writes 0 there.
    seeds.Add("with-globals",
              FuzzInputWriter().Byte(kDrives[2]).U16(uint16_t(globals.size())).Append(globals).Append(after).Bytes());
}
