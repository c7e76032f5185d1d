// Writes the seed corpora of the fuzz targets: small valid inputs made by the
// engine's own encoders and the test builders, each behind the header its
// target reads. Run from the build folder of the normal build:
//   fuzz/orvia_fuzz_seeds <repository>/fuzz/corpus [target...]
// Each named target's "seed-*" files are replaced; other files in its corpus
// (reproducers of past crashes) stay.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "Engine/Base/Crypto/AesCtrCipher.h"
#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "Engine/Filter/Predictor.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/StreamData.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "fuzz/BitmapTransformDrive.h"
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/PathDrive.h"
#include "fuzz/PdfValueDrive.h"
#include "fuzz/StreamDrive.h"
#include "support/BilevelImage.h"
#include "support/BindToySchema.h"
#include "support/VelmMiniBook.h"
#include "support/VelmResPart.h"
#include "support/ByteBuilder.h"
#include "support/CodecIo.h"
#include "support/EpubBookBuilder.h"
#include "support/HexBytes.h"
#include "support/PdfPagesFile.h"
#include "support/IfcFileBuilder.h"
#include "support/ImageFileBuilder.h"
#include "support/ImageSamples.h"
#include "support/Jbig2Builder.h"
#include "support/MemoryFileOp.h"
#include "support/PdfDocumentDouble.h"
#include "support/PdfFileBuilder.h"
#include "support/PdfMemoryDocument.h"
#include "support/PdfSampleFile.h"
#include "support/PdfValueBuilder.h"
#include "support/QpdfFixture.h"
#include "support/ScratchFolder.h"
#include "support/StreamFixtures.h"
#include "support/SxcEvents.h"
#include "support/SxcTestSchemas.h"
#include "support/TrueTypeFontBuilder.h"
#include "support/VpkBuilder.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

class SeedFolder {
public:
    explicit SeedFolder(fs::path folder) : m_folder(std::move(folder)) {}

    void Add(const std::string& label, const Bytes& content)
    {
        std::ofstream out(m_folder / ("seed-" + label), std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
        ++m_count;
    }
    int Count() const { return m_count; }

private:
    fs::path m_folder;
    int m_count = 0;
};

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
const uint8_t kDrives[] = {CodecDrive::DriveByte(14, 15), CodecDrive::DriveByte(0, 0), CodecDrive::DriveByte(5, 10)};

void PlainCodec(SeedFolder& seeds, int encoderId)
{
    const Bytes inputs[] = {Bytes(), Sample(40), Sample(700)};
    for (size_t i = 0; i < std::size(inputs); ++i) {
        Bytes coded = CodecIo::Encode(encoderId, inputs[i], nullptr).bytes;
        seeds.Add("data" + std::to_string(i), WithDrive(kDrives[i % 3], coded));
    }
}

void Ascii85Seeds(SeedFolder& seeds)
{
    PlainCodec(seeds, 10);
    seeds.Add("zero-groups", WithDrive(kDrives[1], Text("z!!!!#z87cURD]i,\"Ebo80~>")));
    seeds.Add("white-space", WithDrive(kDrives[2], Text("87cU\nRD]i,\t\"Ebo8 ~>")));
}

void AsciiHexSeeds(SeedFolder& seeds)
{
    PlainCodec(seeds, 12);
    seeds.Add("odd-digit", WithDrive(kDrives[1], Text("4f 72\n7669a>")));
}

void FlateSeeds(SeedFolder& seeds) { PlainCodec(seeds, 4); }

void RunLengthSeeds(SeedFolder& seeds)
{
    PlainCodec(seeds, 8);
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
    for (size_t i = 0; i < gray.samples.size(); ++i)
        gray.samples[i] = int32_t(i * 9 % 256);
    ImageSamples::JpxComponent deep{4, 3, 12, true, 1, 1, std::vector<int32_t>(12)};
    for (size_t i = 0; i < deep.samples.size(); ++i)
        deep.samples[i] = int32_t(i * 301) - 1500;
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
    Bytes after = Jbig2Builder::PageWithMmrRegion(24, 10, mmr(page, 24), 1);
    seeds.Add("with-globals",
              FuzzInputWriter().Byte(kDrives[2]).U16(uint16_t(globals.size())).Append(globals).Append(after).Bytes());
}

void NumberTextSeeds(SeedFolder& seeds)
{
    const char* texts[] = {"12.5",       " -3.25e2x",  "1e-400", "[1 0 0 1 10.5 -20]", "1 2 3 4", "0.5s",
                           "250ms",      "indefinite", "0x1F",   "\\0041bc\\\\d\\12",  "4F72a",   "  true",
                           "99999999999"};
    int i = 0;
    for (const char* t : texts)
        seeds.Add("text" + std::to_string(i++), FuzzInputWriter().Byte(0x06).Byte(24).Append(Text(t)).Bytes());
    // Wide characters beyond one byte, among them values no character has.
    FuzzInputWriter wide;
    wide.Byte(0x05).Byte(9);
    for (uint32_t c : {uint32_t('1'), uint32_t(0x663), uint32_t('.'), uint32_t('5'), 0xFFFFFFF0u, uint32_t(' ')})
        wide.U32(c);
    seeds.Add("wide", wide.Bytes());
}

void CharsetSeeds(SeedFolder& seeds)
{
    struct Seed {
        const char* label;
        uint8_t choice;
        Bytes text;
    };
    const Seed list[] = {
        {"utf8", 1, Text("orvia \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x93\x96 caf\xC3\xA9")},
        {"utf8-long", 0x11, Text("\xF8\x88\x80\x80\x80 \xFC\x84\x80\x80\x80\x80")},
        {"utf8-bad", 1, Text("ab\xC0\xAF\xED\xA0\x80\xE4\xB8")},
        {"gbk", 3, Bytes{0xD6, 0xD0, 0xCE, 0xC4, 'a', 0x81}},
        {"big5", 5, Bytes{0xA4, 0xA4, 0xA4, 0xE5, 'b'}},
        {"shift-jis", 2, Bytes{0x93, 0xFA, 0x96, 0x7B, 0x82, 0xA0}},
        {"johab", 4, Bytes{0x88, 0x61, 0xD0, 0x65}},
    };
    for (const Seed& s : list)
        seeds.Add(s.label, FuzzInputWriter().Byte(s.choice).Byte(7).Append(s.text).Bytes());
    // Long enough for the block paths of the fast decoder.
    std::string mixed;
    for (int i = 0; i < 6; ++i)
        mixed += "abcdefghijklmnop\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xE6\xB5\x8B";
    seeds.Add("blocks", FuzzInputWriter().Byte(1).Byte(200).Append(Text(mixed)).Bytes());
}

// Stream scripts: none, a tour of every step, and reads across block ends.
std::vector<Bytes> StreamScripts()
{
    using namespace StreamDrive;
    auto script = [](std::initializer_list<std::pair<Step, uint16_t>> steps) {
        FuzzInputWriter w;
        w.Byte(uint8_t(steps.size()));
        for (const auto& [step, argument] : steps)
            w.Byte(step).U16(argument);
        return w.Bytes();
    };
    return {
        script({}),
        script({{kRead, 100},
                {kSeekBegin, 10},
                {kReadByte, 0},
                {kPeekByte, 0},
                {kSkipByte, 0},
                {kQuery, 0},
                {kSeekCurrent, uint16_t(-5)},
                {kClone, 20},
                {kSeekEnd, 0},
                {kSeekToBegin, 0},
                {kReopen, 0},
                {kRead, 7}}),
        script({{kRead, 0x8000 | 5000}, {kSeekBegin, 3}, {kRead, 0x8000 | 4100}, {kQuery, 0}}),
    };
}

void DeflateStreamSeeds(SeedFolder& seeds)
{
    const std::vector<Bytes> scripts = StreamScripts();
    const size_t sizes[] = {0, 300, 150000};
    int i = 0;
    for (bool raw : {false, true}) {
        for (size_t n : sizes) {
            // Repetitive content keeps even the large seed small.
            Bytes packed = ZlibDeflate(n > 1000 ? Sample(n) : SampleText(n, uint32_t(n + 1)), raw, 9);
            seeds.Add(std::string(raw ? "raw-" : "zlib-") + std::to_string(n),
                      FuzzInputWriter()
                          .Byte(raw ? 1 : 0)
                          .Append(scripts[size_t(i++) % scripts.size()])
                          .Append(packed)
                          .Bytes());
        }
    }
}

void PartCipherSeeds(SeedFolder& seeds)
{
    const std::vector<Bytes> scripts = StreamScripts();
    const uint8_t key[16] = {0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6,
                             0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};
    // The last IV's low bytes carry into the higher ones within the part.
    const uint8_t ivs[2][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}};
    // 1100 bytes laid down 64 times make a part of two blocks.
    const size_t sizes[] = {0, 37, 1100};
    int i = 0;
    for (bool ivInStream : {false, true}) {
        for (size_t n : sizes) {
            Bytes plain = Sample(n);
            Bytes part;
            const uint8_t* iv = ivs[i % 2];
            uint8_t zeros[16] = {};
            if (ivInStream)
                part.assign(iv, iv + 16);
            Bytes cipher(plain.size());
            CAesCtrCipher aes;
            aes.SetKey(key, 16);
            if (!plain.empty())
                aes.Process(ivInStream ? iv : zeros, plain.data(), cipher.data(), int64_t(plain.size()));
            part.insert(part.end(), cipher.begin(), cipher.end());
            FuzzInputWriter w;
            w.Byte(uint8_t((ivInStream ? 1 : 0) | (n > 1000 ? 63 << 1 : 0)))
                .Append(Bytes(key, key + 16))
                .Append(scripts[size_t(i) % scripts.size()]);
            seeds.Add(std::string(ivInStream ? "iv-" : "zero-iv-") + std::to_string(n), w.Append(part).Bytes());
            ++i;
        }
    }
}

// AES-CBC of text with PKCS #7 padding under key, the IV in front.
Bytes AesCbcData(const std::string& text, const Bytes& key)
{
    Bytes plain(text.begin(), text.end());
    const size_t pad = 16 - plain.size() % 16;
    plain.insert(plain.end(), pad, uint8_t(pad));
    const Bytes iv = HexBytes("00112233445566778899aabbccddeeff");
    unsigned char* out = nullptr;
    int length = 0;
    CryptoEncrypt(plain.data(), int(plain.size()), key.data(), int(key.size()), iv.data(), 16, &out, &length,
                  CryptoAlgorithm::kAesCbc);
    Bytes data = iv;
    if (out != nullptr)
        data.insert(data.end(), out, out + length);
    std::free(out);
    return data;
}

void PdfSecuritySeeds(SeedFolder& seeds)
{
    const std::string text = "A secret title";
    const uint16_t number = 2;
    for (const QpdfEncryptVector& v : kQpdfVectors) {
        const Bytes key = HexBytes(v.key);
        Bytes data(text.begin(), text.end());
        uint8_t cfMethod = 0;
        uint8_t flags = 4 | 2; // ID and Length
        if (v.revision == 4) {
            // AES-128 under the object key of object 2, generation 0.
            Bytes material = key;
            for (uint8_t b : {uint8_t(number), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0x73),
                              uint8_t(0x41), uint8_t(0x6C), uint8_t(0x54)})
                material.push_back(b);
            unsigned char* digest = nullptr;
            int digestLength = 0;
            CryptoDigest(material.data(), int(material.size()), &digest, &digestLength, CryptoDigestId::kMd5);
            data = AesCbcData(text, Bytes(digest, digest + digestLength));
            std::free(digest);
            cfMethod = 2;
            flags |= 8 | (v.encryptMetadata ? 0 : 1);
        } else if (v.revision == 5) {
            data = AesCbcData(text, key);
            cfMethod = 3;
            flags |= 8;
        }
        for (const char* password : {"user", "owner", "wrong"}) {
            for (bool provider : {false, true}) {
                const Bytes fields[6] = {HexBytes(v.o),  HexBytes(v.u),           HexBytes(v.oe),
                                         HexBytes(v.ue), HexBytes(kQpdfVectorId), Text(password)};
                FuzzInputWriter w;
                w.Byte(uint8_t(v.version))
                    .Byte(uint8_t(flags | (provider ? 16 : 0)))
                    .U32(uint32_t(v.keyBits))
                    .U32(uint32_t(-4))
                    .Byte(cfMethod)
                    .U16(uint16_t(v.revision == 5 ? 32 : 16));
                for (const Bytes& f : fields)
                    w.Byte(uint8_t(f.size()));
                for (const Bytes& f : fields)
                    w.Append(f);
                w.U16(number).Append(data);
                std::string label = std::string(v.name) + "-" + password + (provider ? "-provider" : "");
                for (char& c : label)
                    if (c == ' ')
                        c = '-';
                seeds.Add(label, w.Bytes());
            }
        }
    }
}

void ZipSeeds(SeedFolder& seeds)
{
    CZipWriter plain;
    plain.AddStored("mimetype", "application/epub+zip");
    plain.AddDeflated("OEBPS/chapter.xhtml", Sample(3000));
    plain.AddStored("META-INF/container.xml", "<container/>");
    seeds.Add("epub", FuzzInputWriter().Byte(0).Append(plain.Finish()).Bytes());

    CZipWriter descriptors;
    descriptors.AddDeflated("a.txt", Sample(500), true);
    ZipTestMember stored;
    stored.name = "../../escape.txt";
    stored.data = Text("outside?");
    stored.descriptor = true;
    descriptors.Add(stored);
    ZipTestMember unknown;
    unknown.name = "bzip2";
    unknown.data = Text("BZh9");
    unknown.method = 12;
    descriptors.Add(unknown);
    seeds.Add("descriptors", FuzzInputWriter().Byte(1).Append(descriptors.Finish(false)).Bytes());

    CZipWriter lying;
    ZipTestMember big;
    big.name = "dup";
    big.data = Text("first");
    lying.Add(big);
    ZipTestMember again = big;
    again.data = Text("second one");
    again.wrongCrc = true;
    again.headerUncompressedSize = 3;
    lying.Add(again);
    seeds.Add("duplicates", FuzzInputWriter().Byte(0).Append(lying.Finish()).Bytes());

    // Descriptors without their signature, names in a legacy code page, a
    // member whose checksum does not match.
    CZipWriter legacy;
    ZipTestMember unsigned_;
    unsigned_.name = "\xD6\xD0\xCE\xC4.txt";
    unsigned_.data = Sample(700);
    unsigned_.method = 8;
    unsigned_.descriptor = true;
    unsigned_.descriptorSignature = false;
    legacy.Add(unsigned_);
    ZipTestMember damaged;
    damaged.name = "damaged";
    damaged.data = Sample(300);
    damaged.wrongCrc = true;
    damaged.descriptor = true;
    damaged.descriptorSignature = false;
    legacy.Add(damaged);
    seeds.Add("legacy", FuzzInputWriter().Byte(0).Append(legacy.Finish()).Bytes());
}

// Packages laid out by the test byte builder: every width, plain and coded
// tables, pieces across sections, a removal, deflated and enciphered parts
// (the fuzzer's key), a streamed layout. The drive byte comes first.
void VpkPackageSeeds(SeedFolder& seeds)
{
    const unsigned char key[16] = {'o', 'r', 'v', 'i', 'a', '-', 'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '!', '!'};
    const Bytes xml = Text("<Page><Content><Text>orvia fuzz</Text></Content></Page>");
    Bytes cipher = ZlibDeflate(xml, false, 9);
    unsigned char iv[16] = {};
    for (int i = 0; i < 16; ++i)
        iv[i] = uint8_t(i * 7);
    CAesCtrCipher aes;
    aes.SetKey(key, 16);
    aes.Process(iv, cipher.data(), cipher.data(), int64_t(cipher.size()));
    cipher.insert(cipher.begin(), iv, iv + 16);

    for (int width : {2, 4, 8}) {
        VpkTestPackage p;
        p.width = width;
        p.sections.resize(3);
        VpkTestEntry deflated = VpkPart("/Doc_0/Document.xml", "");
        deflated.data = ZlibDeflate(xml, false, 9);
        deflated.codes = {2};
        VpkTestEntry secret = VpkPart("/Doc_0/Pages/Page_0/Content.xml", "");
        secret.data = cipher;
        secret.codes = {2, 128};
        secret.digest = true;
        p.sections[0].entries = {VpkPart("/__main.xml", "<Main/>"), deflated, secret, VpkPart("/Doc_0/Res/a", "one ")};
        p.sections[1].entries = {VpkPart("/Doc_0/Res/a", "two", 2), VpkPart("/__main.xml", "", 4)};
        p.sections[1].codedNames = p.sections[1].codedEntries = width != 2;
        p.sections[2].entries = {VpkPart("/Doc_0/Res/a", "three", 3), VpkPart("/__main.xml", "<Main v='2'/>")};
        p.sections[2].dataFirst = width == 8;
        seeds.Add("width" + std::to_string(width),
                  FuzzInputWriter().Byte(width == 4 ? 0x08 : 0x01).Append(BuildVpk(p).bytes).Bytes());
    }
    VpkTestPackage streamed;
    streamed.width = 0;
    streamed.minor = 0;
    streamed.sections.resize(1);
    streamed.sections[0].dataFirst = true;
    streamed.sections[0].gap = 3;
    streamed.sections[0].entries = {VpkPart("/a", "alpha"), VpkPart("\\b\\c", "beta"), VpkPart("/a", "gamma", 2)};
    seeds.Add("streamed", FuzzInputWriter().Byte(0x04).Append(BuildVpk(streamed).bytes).Bytes());
}

// The first byte picks the member: 0 container.xml, 1 encryption.xml, 2 the
// OPF, 3 the NCX.
void CssSeeds(SeedFolder& seeds)
{
    const std::pair<const char*, const char*> sheets[] = {
        {"rules", "p{color:red;margin-left:1px}h1, h2 {font:italic bold 12px/1.5 Georgia, serif}"},
        {"spaces", "  p  {  color  :  red  ;  margin-left  :  1px  ;  }  \t\r\n"},
        {"comments", "/*a*/p/*b*/{/*c*/color/*d*/:/*e*/red/*f*/;}/*/ h1{} */ /* open"},
        {"at-rules",
         "@charset \"utf-8\";\n@import url(a.css);\n@import 'b.css';\n@font-face{font-family:x;src:url(a.ttf)}"
         "@page{margin:1px}@media print{h1{color:red}h2{color:blue}}@supports (x){p{}}@foo bar;"},
        {"recovery", "p{color:red};h1{color:blue}h2{color red;:x;foo:bar;color:#ff00a{x}}}}{color:red}"},
        {"values", "div>p.x#y ~ a:link + span{background:#fff url(bg.png) no-repeat fixed left top;"
                   "border:1px solid rgb(50%,0,255);list-style:square inside url(i.png);border-width:thin thick;"
                   "font-size:x-large;vertical-align:-2px;border-spacing:2px 3px;text-decoration:underline blink}"},
        {"default", EPKDefaultStyleSheet},
    };
    for (const auto& [label, css] : sheets)
        seeds.Add(label, Text(css));
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("p{font-family:\"x\", serif}"))
        utf16 += std::string{c, 0};
    utf16 += std::string("\x3D\xD8\x00\xDE", 4);
    seeds.Add("utf16", Text(utf16));
}

// Chapters like those of the chapter tests, each with the sheet it links.
void EpubChapterSeeds(SeedFolder& seeds)
{
    const std::string marker = "\n@@@sheet@@@\n";
    auto page = [](const std::string& head, const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + head +
               "<link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\"/></head><body>" + body +
               "</body></html>\n";
    };
    const struct {
        const char* label;
        std::string chapter;
        const char* sheet;
    } kChapters[] = {
        {"blocks", page("<title>T</title>", "<p>a</p>\n <p class=\"x  y\" style=\"color:red\" id=\"i\">b <em>c</em> d</p>"
                                            "<pre>  e\n f</pre><div><h1>t</h1><p>g<br clear=\"left\"/>h</p></div>"),
         "p{margin:0} .x{color:blue} div p{text-indent:1em} h1 + p{font-weight:bold}"},
        {"inline", page("<style>span{float:left}</style>",
                        "<p><a href=\"ch2.xhtml#s\">l</a><img src=\"../images/cover.png\"/><object data=\"x\"/>"
                        "<span style=\"display:block\">s</span><b>b</b>&#x1F600;</p>"),
         "a{color:red} @font-face{font-family:F;src:url(f.ttf)} b{font-family:F, serif}"},
        {"lists-tables", page("", "<ul><li>a</li><hr/></ul><ol><li>b</li></ol><table border=\"1\" frame=\"box\">"
                                  "<tr><td colspan=\"3\" rowspan=\"99999\" width=\"50%\" align=\"right\">c</td></tr>"
                                  "</table><ruby>K<rp>(</rp><rt>k</rt><rp>)</rp></ruby>"),
         "td{padding:1px} li{list-style:square}"},
        {"svg", page("", "<svg width=\"10\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"xMidYMid slice\">"
                         "<rect width=\"1\" height=\"2\" fill=\"red\"/><circle r=\"1\"/><ellipse rx=\"1\" ry=\"2\"/>"
                         "<line x2=\"1\"/><polygon points=\"0,0 1,0 1,1\"/><path d=\"M0 0 C1 1 2 2 3 3 s1 1 2 2 Q1 1 2 2 T3 3 Z\"/>"
                         "<image xlink:href=\"../images/cover.png\" width=\"5\"/></svg>"),
         ""},
        {"frameset", "<html><head/><frameset cols=\"25%,*\"><frame src=\"ch1.xhtml\"/><frame src=\"ch2.xhtml\" "
                     "scrolling=\"no\"/></frameset></html>",
         ""},
        {"gbk", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\"/></head><body><p>"
                "\xD6\xD0\xCE\xC4</p></body></html>",
         ""},
        {"no-head", "<html><body><p>x</p><p>cut<i>y</p>", "p{color:red}"},
    };
    for (const auto& c : kChapters)
        seeds.Add(c.label, Text(c.chapter + marker + c.sheet));
}

void EpubPackageSeeds(SeedFolder& seeds)
{
    auto add = [&](const std::string& label, uint8_t member, const std::string& text) {
        seeds.Add(label, FuzzInputWriter().Byte(member).Append(Text(text)).Bytes());
    };
    add("container", 0,
        "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/>"
        "<rootfile full-path=\"other.opf\"/></rootfiles></container>");
    add("encryption", 1,
        "<encryption xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
        "<enc:EncryptedData Id=\"d\"><enc:EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
        "<ds:KeyInfo><ds:RetrievalMethod URI=\"#k\" Type=\"t\"/></ds:KeyInfo><enc:CipherData>"
        "<enc:CipherReference URI=\"OEBPS/f.otf\"/></enc:CipherData></enc:EncryptedData><enc:EncryptedKey Id=\"k\">"
        "<ds:KeyInfo><ds:KeyName>key</ds:KeyName></ds:KeyInfo><enc:CipherData><enc:CipherValue>AA==</enc:CipherValue>"
        "</enc:CipherData></enc:EncryptedKey></encryption>");
    add("opf", 2, CEpubBookBuilder::SmallOpf());
    add("opf-prefixed", 2,
        "<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<opf:metadata><dc:title>T</dc:title><dc:creator opf:role=\"aut\">A</dc:creator><dc:creator>B</dc:creator>"
        "<opf:meta name=\"cover\" content=\"cover\"/></opf:metadata><opf:manifest>"
        "<opf:item id=\"cover\" href=\"c.png\" media-type=\"image/png\"/>"
        "<opf:item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<opf:item id=\"dup\" href=\"./text/ch1.xhtml\"/></opf:manifest><opf:spine toc=\"none\">"
        "<opf:itemref idref=\"ch1\"/><opf:itemref idref=\"dup\"/></opf:spine><opf:guide>"
        "<opf:reference type=\"cover\" href=\"text/ch1.xhtml#c\" title=\"C\"/></opf:guide></opf:package>");
    add("opf-gbk", 2,
        "<?xml version=\"1.0\" encoding=\"GBK\"?><package><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title>\xD6\xD0\xCE\xC4</dc:title></metadata><manifest><item id=\"a\" href=\"text/ch1.xhtml\"/>"
        "</manifest><spine><itemref idref=\"a\"/></spine></package>");
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<package><manifest><item id=\"a\" href=\"text/ch1.xhtml\"/></manifest><spine>"
                              "<itemref idref=\"a\"/></spine></package>")) {
        utf16 += c;
        utf16 += '\0';
    }
    add("opf-utf16", 2, utf16);
    add("ncx", 3, CEpubBookBuilder::SmallNcx());
    std::string deep = "<ncx:ncx xmlns:ncx=\"http://www.daisy.org/z3986/2005/ncx/\"><ncx:navMap>";
    for (int i = 0; i < 70; ++i)
        deep += "<ncx:navPoint playOrder=\"0x" + std::to_string(i) + "\"><ncx:navLabel><ncx:text>L<b>" +
                std::to_string(i) + "</b></ncx:text></ncx:navLabel><ncx:content src=\"text/ch2.xhtml#a" +
                std::to_string(i) + "\"/>";
    for (int i = 0; i < 70; ++i)
        deep += "</ncx:navPoint>";
    add("ncx-deep", 3, deep + "</ncx:navMap></ncx:ncx>");
}

void ImageSeeds(SeedFolder& seeds, const char* format)
{
    using namespace testimage;
    const Picture checker = Checker(7, 5, 0xFFFF0000, 0x8000FF00);
    const Picture opaque = Checker(9, 4, 0xFF102030, 0xFFF0E0D0);
    const std::string f = format;
    if (f == "png") {
        seeds.Add("rgba", EncodePNG(checker, PngKind::kRGBA));
        seeds.Add("rgb-interlaced", EncodePNG(opaque, PngKind::kRGB, true));
        seeds.Add("gray", EncodePNG(opaque, PngKind::kGray));
        seeds.Add("palette", EncodePNG(checker, PngKind::kPalette));
    } else if (f == "jpeg") {
        seeds.Add("gray", EncodeJPEG(opaque, 1, 80));
        seeds.Add("rgb", EncodeJPEG(opaque, 3, 80));
        seeds.Add("cmyk", EncodeJPEG(opaque, 4, 80));
    } else if (f == "gif") {
        seeds.Add("transparent", EncodeGIF(Checker(7, 5, 0x00000000, 0xFF00FF00)));
        seeds.Add("interlaced", EncodeGIF(opaque, true));
        seeds.Add("offset-frame", EncodeGIF(opaque, false, 20, 10, 3, 2));
    } else if (f == "tiff") {
        TiffPage gray = TiffPage::Make(6, 4, 1, 8, PHOTOMETRIC_MINISBLACK);
        gray.data = Sample(24);
        TiffPage rgba = TiffPage::Make(5, 3, 4, 8, PHOTOMETRIC_RGB);
        rgba.extraSample = EXTRASAMPLE_ASSOCALPHA;
        rgba.data = Sample(60);
        TiffPage bilevel = TiffPage::Make(20, 6, 1, 1, PHOTOMETRIC_MINISWHITE);
        bilevel.data = Sample(18);
        bilevel.compression = COMPRESSION_PACKBITS;
        TiffPage tiled = TiffPage::Make(20, 20, 1, 8, PHOTOMETRIC_MINISBLACK);
        tiled.tileSize = 16;
        tiled.data = Sample(400);
        tiled.compression = COMPRESSION_LZW;
        seeds.Add("gray", EncodeTIFF({gray}));
        seeds.Add("rgba-big-endian", EncodeTIFF({rgba}, true));
        seeds.Add("bilevel-packbits", EncodeTIFF({bilevel}));
        seeds.Add("tiled-lzw-two-pages", EncodeTIFF({tiled, gray}));
    } else if (f == "bmp") {
        const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        seeds.Add("1bit", EncodeBMP(3, 2, 1, 0, {0, 0xFFFFFF}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}));
        seeds.Add("4bit", EncodeBMP(3, 2, 4, 0, table, {0x32, 0x10, 0, 0, 0x01, 0x20, 0, 0}));
        seeds.Add("24bit-topdown", EncodeBMP(3, -2, 24, 0, {}, Sample(24)));
        seeds.Add("32bit-alpha", EncodeBMP(3, 2, 32, 0, {}, Sample(24)));
        seeds.Add("16bit-fields",
                  EncodeBMP(3, 2, 16, 3, {}, Sample(16), Bytes{0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}));
        // RLE8: a run, an absolute run, end of line, end of bitmap.
        seeds.Add("rle8", EncodeBMP(3, 2, 8, 1, table, {2, 3, 1, 2, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}));
        seeds.Add("rle4", EncodeBMP(4, 2, 4, 2, table, {4, 0x12, 0, 0, 4, 0x30, 0, 1}));
    }
}

// Text parsers take a mode byte, a second parameter byte and the text.
void TextSeeds(SeedFolder& seeds, uint8_t second, std::initializer_list<const char*> texts)
{
    int i = 0;
    for (const char* t : texts)
        seeds.Add("text" + std::to_string(i++), FuzzInputWriter().Byte(0x10).Byte(second).Append(Text(t)).Bytes());
}

void BracketListSeeds(SeedFolder& seeds)
{
    TextSeeds(seeds, 3,
              {"[1 2 [3 4] x]", "[5 [1 2.5 3]]", "  [[[a] []] b ]", "[1 -2 3]", "x [0 1]", "[[1 2] 3", "[7]"});
}

void ColorValueSeeds(SeedFolder& seeds)
{
    TextSeeds(seeds, 0,
              {"[R 255 0 0]", "AR #80 0 0 #ff", "C 0 0 0 1", "[AC 0.5 0.1 0.2 0.3 0.4]", "G 128", "S 0.5 0.25 1",
               "A 1 2 3", "[R 70000 -3]"});
}

void EfcIndexSeeds(SeedFolder& seeds)
{
    for (int width : {4, 2}) {
        CEFCIndexFile file;
        const uint8_t font[] = {0, 1, 0, 0, 0, 4, 'g', 'l', 'y', 'f', 1, 2, 3};
        const EFCPair pairs[] = {{0x4E2D, 3}, {0x6587, 4}, {65, 5}};
        int blob = 0, first = 0, second = 0;
        file.AddBlob({font, sizeof(font)}, &blob);
        file.AddPairArray({pairs, 3, 0, width}, &first);
        file.AddPairArray({pairs + 1, 1, 1, width}, &second);
        int number = 0;
        file.AddEntry(blob, first, &number);
        file.AddEntry(blob, second, &number);
        file.SetFlags(width == 2 ? 1 : 0, 0);
        CEosDynamicMemoryStream stream;
        file.Write(&stream);
        seeds.Add("width" + std::to_string(width), ContentOf(&stream));
    }
}

void IfcBlockSeeds(SeedFolder& seeds)
{
    using IfcFileBuilder::IfcFile;
    struct Variant {
        int version, kind, flag;
    };
    const Variant variants[] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 1}, {1, 2, 1}, {2, 2, 0}};
    for (const Variant& v : variants) {
        IfcFile f;
        f.version = v.version;
        f.kind = v.kind;
        f.flag = v.flag;
        f.itemsPerGroup = 3;
        f.groups = {{{{"alpha", 1, 2}, {"", 3, 4}, {"gamma-gamma", 5, 6}}, 10, 20}, {{{"delta", 7, 8}}, 30, 40}};
        seeds.Add("v" + std::to_string(v.version) + "-kind" + std::to_string(v.kind) + "-flag" + std::to_string(v.flag),
                  FuzzInputWriter().U16(4).U16(uint16_t(-1)).Append(f.Build()).Bytes());
    }
}

std::vector<uint8_t> GsubWithEveryForm()
{
    GsubBuilder b;
    GsubBuilder::Lookup lookup;
    GsubBuilder::Lookup::Sub delta;
    delta.format = 1;
    delta.coverage = {5, 9};
    delta.delta = 100;
    GsubBuilder::Lookup::Sub list;
    list.format = 2;
    list.ranges = {{20, 23}, {30, 30}};
    list.substitutes = {40, 41, 42, 43, 44};
    lookup.subtables = {delta, list};
    b.lookups = {lookup};
    b.features = {{"vert", {0}}, {"vrt2", {0}}};
    return b.Build();
}

// Two marks and, unmapped, the vertical form of the first.
TrueTypeFontBuilder MarksWithVerticalForm()
{
    TrueTypeFontBuilder b;
    b.AddBox(0xFF0C, 500);
    b.AddBox(0x3002, 500);
    b.AddGlyph(TtfGlyph::Box(50, 0, 450, 700, 500));
    b.extraTables["GSUB"] = GsubBuilder::Vert({{1, 3}});
    return b;
}

void GsubSeeds(SeedFolder& seeds)
{
    seeds.Add("vert-table", FuzzInputWriter().Byte(0).Append(GsubBuilder::Vert({{3, 7}, {4, 8}})).Bytes());
    seeds.Add("every-form", FuzzInputWriter().Byte(2).Append(GsubWithEveryForm()).Bytes());
    // 'vert' filed per script and language, as CJK fonts do.
    GsubBuilder scripted;
    scripted.features = {{"vert", {0}}, {"vert", {1}}, {"liga", {0}}};
    for (uint16_t form : {7, 8}) {
        GsubBuilder::Lookup lookup;
        GsubBuilder::Lookup::Sub sub;
        sub.coverage = {3};
        sub.substitutes = {form};
        lookup.subtables = {sub};
        scripted.lookups.push_back(lookup);
    }
    const std::vector<uint8_t> scriptedTable = WithLayoutScripts(
        scripted.Build(),
        {{"DFLT", true, {0}, {}}, {"hani", true, {1, 2}, {{"ZHT ", {0}}}}, {"kana", false, {}, {{"JAN ", {0}}}}});
    seeds.Add("scripted", FuzzInputWriter().Byte(0).Append(scriptedTable).Bytes());
    seeds.Add("in-font", FuzzInputWriter().Byte(1).Append(MarksWithVerticalForm().Build()).Bytes());
}

TrueTypeFontBuilder SubsetSeedFont()
{
    TrueTypeFontBuilder b;
    uint16_t a = b.AddGlyph(TtfGlyph::Box(100, 0, 400, 700, 520));
    uint16_t bar = b.AddGlyph(TtfGlyph::Box(0, 0, 200, 200, 300));
    uint16_t c = b.AddGlyph(TtfGlyph::Composite(
        {{a, 10, 20, false, TtfComponent::Scale::kNone}, {bar, 300, -5, true, TtfComponent::Scale::kUniform}}, 640));
    TtfGlyph d = TtfGlyph::Composite({{c, 1, 2, true, TtfComponent::Scale::kTwoByTwo}}, 530);
    d.instructions = {0xB0, 0x05};
    uint16_t dd = b.AddGlyph(d);
    b.Map('A', a);
    b.Map('B', bar);
    b.Map('C', c);
    b.Map(0x4E00, dd);
    b.Map(0x4E02, a);
    return b;
}

void EmbeddedFontSeeds(SeedFolder& seeds)
{
    auto header = [](uint8_t type, uint8_t flags, uint8_t pixels) {
        FuzzInputWriter w;
        w.Byte(type).Byte(flags).Byte(pixels).Byte(4);
        for (uint32_t c : {uint32_t('A'), uint32_t('C'), uint32_t(0x4E00), uint32_t(0xFF0C)})
            w.U32(c).U16(uint16_t(c));
        return w;
    };
    seeds.Add("truetype", header(0, 0, 19).Append(SubsetSeedFont().Build()).Bytes());
    TrueTypeFontBuilder vertical = MarksWithVerticalForm();
    vertical.verticalMetrics = true;
    seeds.Add("vertical-slanted", header(2, 3, 33).Append(vertical.Build()).Bytes());
    TrueTypeFontBuilder cff = SubsetSeedFont();
    cff.cffOutlines = true;
    seeds.Add("cff-codes-only", header(1, 4, 12).Append(cff.Build()).Bytes());
}

void SubsetSeeds(SeedFolder& seeds)
{
    auto header = [](uint8_t options, std::vector<uint16_t> glyphs, std::vector<uint32_t> chars) {
        FuzzInputWriter w;
        w.Byte(options).Byte(uint8_t(glyphs.size()));
        for (uint16_t g : glyphs)
            w.U16(g);
        w.Byte(uint8_t(chars.size()));
        for (uint32_t c : chars)
            w.U32(c);
        return w;
    };
    TrueTypeFontBuilder plain = SubsetSeedFont();
    seeds.Add("glyphs", header(0, {1, 3, 4}, {}).Append(plain.Build()).Bytes());
    seeds.Add("characters", header(0, {}, {'A', 'C', 0x4E00, 0x4E01}).Append(plain.Build()).Bytes());

    TrueTypeFontBuilder shortLoca = SubsetSeedFont();
    shortLoca.locaFormat = 0;
    shortLoca.cmapKind = TrueTypeFontBuilder::CmapKind::kFormat2;
    shortLoca.numberOfHMetrics = 2;
    shortLoca.hinting = false;
    seeds.Add("short-loca-format2", header(0, {4}, {'B', 0x4E02}).Append(shortLoca.Build()).Bytes());

    TrueTypeFontBuilder vertical = SubsetSeedFont();
    vertical.extraTables["GSUB"] = GsubBuilder::Vert({{1, 2}});
    seeds.Add("vertical", header(1, {}, {'A', 'B'}).Append(vertical.Build()).Bytes());

    std::vector<uint8_t> collection = TrueTypeFontBuilder::Collection({plain.Build(), shortLoca.Build()});
    seeds.Add("collection-member", header(2, {2}, {'C'}).Append(collection).Bytes());
}

// Lines first to last (from 1) of one of the engine's layout resource files,
// without its byte-order mark; the targets add their own.
Bytes ResourceLines(const std::string& relative, size_t first, size_t last)
{
    std::ifstream in(std::string(ORVIA_SOURCE_DIR) + "/Resource/" + relative, std::ios::binary);
    std::string line, out;
    for (size_t n = 1; std::getline(in, line) && n <= last; ++n) {
        if (n == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (n >= first)
            out += line + "\n";
    }
    return Text(out);
}

void HyphenSeeds(SeedFolder& seeds)
{
    const std::string words = "hyphenation academy acro-nym computer Silbentrennung Schifffahrt a";
    struct Variant {
        const char* label;
        uint8_t mode;
        const char* patterns;
        size_t first, last;
    } variants[] = {{"en", 0x00, "Hyphen/en.pattern", 1, 160},
                    {"de", 0x04, "Hyphen/de.pattern", 1, 120},
                    {"de-traditional", 0x08, "Hyphen/de-traditional.pattern", 400, 500},
                    {"en-by-name", 0x0C, "Hyphen/en.pattern", 2000, 2100}};
    for (const Variant& v : variants) {
        Bytes exceptions = ResourceLines("Hyphen/en.pattern.exception", 1, 40);
        seeds.Add(v.label, FuzzInputWriter()
                               .Byte(v.mode)
                               .U16(uint16_t(exceptions.size()))
                               .Append(exceptions)
                               .U16(uint16_t(words.size()))
                               .Append(Text(words))
                               .Append(ResourceLines(v.patterns, v.first, v.last))
                               .Bytes());
    }
}

void LanguageDataSeeds(SeedFolder& seeds)
{
    for (size_t last : {size_t(40), size_t(400)}) {
        Bytes blocks = ResourceLines("GuessLanguage/Blocks.txt", 1, last);
        Bytes english = ResourceLines("GuessLanguage/en.txt", 1, last);
        seeds.Add("lines" + std::to_string(last), FuzzInputWriter()
                                                      .Byte(0)
                                                      .U16(uint16_t(blocks.size()))
                                                      .Append(blocks)
                                                      .U16(uint16_t(english.size()))
                                                      .Append(english)
                                                      .Append(ResourceLines("GuessLanguage/de.txt", 1, last))
                                                      .Bytes());
    }
}

// PDF byte streams: the header (flags, two windows, inline-image piece),
// a script of window operations (operation, 16-bit argument; bit 7 of the
// operation picks the second window), then the file.
Bytes PdfByteStreamInput(uint8_t flags, uint16_t startA, int16_t lengthA, uint16_t startB, int16_t lengthB,
                         uint16_t piece, std::initializer_list<std::pair<uint8_t, uint16_t>> steps, const Bytes& file)
{
    FuzzInputWriter w;
    w.Byte(flags).U16(startA).U16(uint16_t(lengthA)).U16(startB).U16(uint16_t(lengthB)).U16(piece);
    w.Byte(uint8_t(steps.size()));
    for (const auto& [operation, argument] : steps)
        w.Byte(operation).U16(argument);
    return w.Append(file).Bytes();
}

void PdfByteStreamSeeds(SeedFolder& seeds)
{
    // Operations of the target's script.
    enum : uint8_t {
        kNext,
        kNextSmall,
        kPeekSkip,
        kLine,
        kBits,
        kSeek,
        kRead,
        kReadSmall,
        kReset,
        kRestore,
        kQuery,
        kMoveStart,
        kFill
    };
    constexpr uint8_t kB = 0x80;
    const Bytes pdf = Text("%PDF-1.4\r\n1 0 obj\n<< /Length 5 >>\rstream\r\nabcde\nendstream\nendobj\n"
                           "trailer\n<< /Root 1 0 R >>\nstartxref\n9\n%%EOF\n");
    seeds.Add("lines", PdfByteStreamInput(3, 0, -1, 20, 30, 5,
                                          {{kLine, 64},
                                           {kLine, 4},
                                           {kLine, 1},
                                           {kLine, 64},
                                           {kSeek, uint16_t(-21)},
                                           {kLine, 64},
                                           {kReset, 0},
                                           {kPeekSkip, 0},
                                           {kRead, 22},
                                           {kQuery, 0},
                                           {kB | kLine, 64},
                                           {kB | kNext, 0},
                                           {kB | kRestore, 0}},
                                          pdf));
    Bytes ramp;
    for (int i = 0; i < 600; ++i)
        ramp.push_back(uint8_t(i * 37 + 11));
    seeds.Add("bits", PdfByteStreamInput(1, 3, 200, 0, -1, 9,
                                         {{kBits, 3},
                                          {kBits, 5},
                                          {kBits, 12},
                                          {kBits, 31},
                                          {kBits, 32},
                                          {kBits, 33},
                                          {kBits, 7},
                                          {kNextSmall, 0},
                                          {kBits, 1},
                                          {kReadSmall, 300}},
                                         ramp));
    seeds.Add("two-windows", PdfByteStreamInput(0, 100, 300, 50, 400, 300,
                                                {{kRead, 50},
                                                 {kB | kRead, 50},
                                                 {kNext, 0},
                                                 {kB | kNext, 0},
                                                 {kSeek, 120},
                                                 {kB | kSeek, 3},
                                                 {kRead, 500},
                                                 {kB | kRead, 500},
                                                 {kMoveStart, 10},
                                                 {kB | kMoveStart, uint16_t(-60)},
                                                 {kFill, 1},
                                                 {kB | kFill, 0},
                                                 {kQuery, 0},
                                                 {kB | kQuery, 0}},
                                                ramp));
    // Inline images: compressed-looking data holding "EI", the real end, and
    // the content stream going on; scanned (mode 1) and passed through.
    Bytes image = Text("x\x9c\x01"
                       "EI"
                       "\x07\x08\nEIEI\x45"
                       "\nEI Q\nBT /F1 12 Tf ET\n");
    seeds.Add("inline-scan", PdfByteStreamInput(4 | 2, 0, -1, 0, -1, 3, {}, image));
    seeds.Add("inline-bytes", PdfByteStreamInput(4, 0, -1, 0, -1, 0x105, {}, image));
    seeds.Add("inline-pass", PdfByteStreamInput(0, 0, -1, 0, -1, 17, {}, image));
    seeds.Add(
        "tiny-buffer",
        PdfByteStreamInput(
            1, 0, 10, 0, 0, 1,
            {{kNext, 0}, {kLine, 3}, {kSeek, uint16_t(-5)}, {kNextSmall, 0}, {kReset, 0}, {kRead, 12}, {kB | kRead, 4}},
            pdf));
}

// PDF text strings: the code page choice, the room of the bounded
// conversions, the string.
void PdfTextStringSeeds(SeedFolder& seeds)
{
    struct Seed {
        const char* label;
        uint8_t codePage; // 0 locale, 1 UTF-8, 2 932, 3 936, 4 949, 5 950, 6 GB1, 7 CNS1
        Bytes text;
    };
    const Seed list[] = {
        {"utf16be", 3, Bytes{0xFE, 0xFF, 0x00, 0x41, 0x4E, 0x2D, 0xD8, 0x3D, 0xDE, 0x00}},
        {"utf16le", 3, Bytes{0xFF, 0xFE, 0x41, 0x00, 0x2D, 0x4E, 0x3D}},
        {"docencoding", 0, Text("caf\xE9 \x80\x93\x18 \xA0")},
        {"gbk-fallback", 3, Bytes{0xD6, 0xD0, 0x81, 0xAD, 'a', 0xB0}},
        {"shift-jis", 2, Bytes{0xB1, 0x93, 0xFA, 0x82, 0xA0, 'x'}},
        {"big5", 5, Bytes{0xA4, 0xA4, 0xA4, 0xE5, 0xF9}},
        {"johab", 4, Bytes{0x88, 0x61, 0xD0, 0x65}},
        {"utf8", 1, Text("\xC2\xA9 \xE4\xB8\xAD")},
        {"gb1", 6, Bytes{0x01, 0x00, 0xCF, 0x11, 0x8B, 0x76, 0xFF, 0xFF}},
        {"cns1", 7, Bytes{0x01, 0x00, 0x53, 0x02, 0x4F, 0x35}},
    };
    for (const Seed& s : list)
        seeds.Add(s.label, FuzzInputWriter().Byte(s.codePage).Byte(5).Append(s.text).Bytes());
}

// PDF syntax for the lexer: a flags byte (raw byte operations between
// tokens, a small window buffer), then the text.
void PdfLexerSeeds(SeedFolder& seeds)
{
    const std::string longName = "/" + std::string(130, 'N') + "#41";
    const struct {
        const char* label;
        uint8_t flags;
        std::string text;
    } list[] = {
        {"numbers", 0, "12 -3 .5 -.25 4. 1.123456789 +5 4294967297 - . 1.2.3"},
        {"strings", 3, "(a(b)c) (\\n\\101\\7\\\r\nx) (unbalanced ( <48 65 6c6C6F> <4> <>"},
        {"names", 5 | 16, "/A#20B /A#2 / /A/B[/C]" + longName},
        {"content", 7,
         "BT /F1 9.96 Tf 72 700 Td [(Hello)-333(World)]TJ ET q 0.5 0 0 0.5 0 0 cm\n"
         "BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\xfe EI Q % comment\r\n"},
        {"object", 2,
         "1 0 obj\n<< /Length 5 >>\nstream\nHELLO\nendstream\nendobj\nxref\n0 1\n"
         "0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF\n"},
        {"junk", 1 | 16, std::string(") { } > \0 \x0b\x0c \xff\xfe %x\r", 19) + "true false null endobjx"},
    };
    for (const auto& s : list)
        seeds.Add(s.label, FuzzInputWriter().Byte(s.flags).Append(Text(s.text)).Bytes());
}

// PDF objects: values built and written by the engine's own writer, framed
// as indirect objects, and damaged syntax the parser must bear.
void PdfObjectSeeds(SeedFolder& seeds)
{
    CPdfDocumentDouble doc;
    MemoryFileOp out({});
    CDPKValue page;
    CDPKDict::Create(page, &doc, 1, 3, 0);
    CDPKDict* dict = page.GetDict();
    dict->Set(DPKNames::Type, PdfName(DPKNames::Page));
    dict->Set(DPKNames::Parent, PdfRef(2, 0));
    CDPKValue box;
    CDPKArray::Create(box, &doc, 0, 0, 0);
    for (double v : {0.0, 0.0, 612.0, 791.5})
        box.GetArray()->Append([v] {
            CDPKValue real;
            CDPKReal::Create(real, -1, 0, v);
            return real;
        }());
    dict->Set(DPKNames::Rect, box);
    const std::string utf16("\xfe\xff\x00(\x00\r\x4e\x2d", 8);
    const std::string latin("caf\xe9 (1) \\ \t", 12);
    for (const std::string* text : {&utf16, &latin}) {
        CDPKValue string;
        CDPKString::Create(string, nullptr, 0, 0, 0, reinterpret_cast<const uint8_t*>(text->data()), int(text->size()));
        dict->Set(text == &utf16 ? DPKNames::T : DPKNames::Contents, string);
    }
    dict->Set(doc.Name("Odd Name#(x)"), PdfName(doc.Name("A B")));
    CDPKValue number;
    CDPKInteger::Create(number, 4, 0, -17);
    dict->Set(DPKNames::Rotate, number);
    page.Write(&out);
    number.Write(&out);
    // A stream the engine makes, compressed as it is written.
    CDPKStreamData* holder = CDPKStreamData::Create();
    const std::string content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET\n";
    holder->SetDataAndDict(&doc, reinterpret_cast<const uint8_t*>(content.data()), int32_t(content.size()),
                           doc.Dict({{"Filter", PdfName(DPKNames::FlateDecode)}, {"Length", PdfInteger(0)}}));
    CDPKValue stream;
    CDPKStream::CreateInMemory(stream, &doc, 1, 5, 0, holder);
    stream.Write(&out);
    seeds.Add("written", out.Bytes());

    const struct {
        const char* label;
        std::string text;
    } list[] = {
        {"references", "[1 0 R 2 0 foo 3 4] 5 6 R 7 8"},
        {"damaged-dict", "<</A 1 /A 2 /B ) /C 3>> << 1 /D (x) /E [1 2"},
        {"deep", std::string(300, '[') + std::string(300, ']') + "<</A" + std::string(40, '[')},
        {"inline-image", std::string("q BI /W 4 /H 1 /BPC 8 ID \x00\x01\x02\x03 EI Q [ID 1]", 41)},
        {"numbers", "1 0 obj 0.0004 -3.14159 4294967297 .5 endobj 2 0 obj null endobj 3 0 obj /N endobj"},
        {"streams", "1 0 obj\n<</Length 5>>\nstream\nHELLO\nendstream\nendobj\n"
                    "2 0 obj\n<</Length 2>>\nstream\r\nHELLO\r\nendstream\nendobj\n"
                    "3 0 obj <</Length 3 0 R /Filter /FlateDecode>> stream\nabc\nendstream endobj\n"
                    "4 0 obj <</Length 99>> stream\nshort\nendstream endobj"},
    };
    for (const auto& s : list)
        seeds.Add(s.label, Text(s.text));
}

// Image dictionaries of every kind over data they decode: the flags byte,
// the image's dictionary, the dictionary of object 1 0 (a second stream over
// the same data, for SMask and Mask), then the data.
void PdfImageSeeds(SeedFolder& seeds)
{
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
    const Bytes samples = Sample(16 * 8 * 4);
    add("gray", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "", samples);
    add("inline-keys", 1, "<< /W 16 /H 8 /CS /G /BPC 4 /D [1 0] >>", "", samples);
    add("rgb-flate", 2, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Filter /FlateDecode >>", "",
        CodecIo::Encode(4, samples, nullptr).bytes);
    add("rgb-predictor", 0,
        "<< /Width 5 /Height 8 /ColorSpace /DeviceRGB /Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 "
        "/Columns 5 >> >>",
        "", CodecIo::Encode(4, samples, nullptr).bytes);
    add("cmyk-reduced", 2, "<< /Width 16 /Height 8 /ColorSpace /DeviceCMYK >>", "", samples);
    add("cmyk-tiny", 3, "<< /Width 16 /Height 8 /ColorSpace /DeviceCMYK >>", "", samples);
    add("indexed", 0,
        "<< /Width 16 /Height 8 /BitsPerComponent 2 /ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] >>", "",
        samples);
    add("gray-16", 1, "<< /Width 16 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 16 >>", "", samples);
    add("lab", 0,
        "<< /Width 8 /Height 8 /ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>] /Decode [0 100 -128 127 -128 127] >>",
        "", samples);
    add("image-mask", 0, "<< /Width 16 /Height 8 /ImageMask true /Decode [1 0] >>", "", samples);
    add("color-key", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Mask [0 100 0 100 0 100] >>", "", samples);
    add("stencil-mask", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /Mask 1 0 R >>",
        "<< /Width 16 /Height 8 /BitsPerComponent 1 /ImageMask true >>", samples);
    add("soft-mask", 1, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /SMask 1 0 R >>",
        "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /SMask 2 0 R >>", samples);
    add("own-soft-mask", 0, "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /SMask 2 0 R /Mask 2 0 R >>", "", samples);
    const Bytes pixels = ImageSamples::Pattern(16, 8, 3);
    add("dct", 0, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Filter /DCTDecode >>", "",
        ImageSamples::MakeJpeg(pixels, 16, 8, 3, 80, false));
    ImageSamples::JpxComponent gray{8, 8, 8, false, 1, 1, {}};
    for (int i = 0; i < 64; ++i)
        gray.samples.push_back(i * 3);
    add("jpx", 0, "<< /Width 8 /Height 8 /Filter /JPXDecode >>", "", ImageSamples::MakeJpx({gray}, true));
    const Bytes page = BilevelImage::MakePage(64, 16, 5);
    FaxParams fax;
    fax.k = -1;
    fax.columns = 64;
    add("fax-stencil", 0,
        "<< /Width 64 /Height 16 /ImageMask true /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 >> >>", "",
        CodecIo::Encode(2, page, &fax).bytes);
    add("huge", 0, "<< /Width 100000 /Height 100000 /ColorSpace /DeviceRGB >>", "", samples);
    // Every placement of the drawing, for a palette image, a 24-bit one and
    // a stencil (a Type 3 glyph's every other time).
    for (int placement = 0; placement < 8; ++placement) {
        const uint8_t flags = uint8_t(placement << 2);
        const std::string n = std::to_string(placement);
        add("drawn-gray-" + n, flags, "<< /Width 16 /Height 8 /ColorSpace /DeviceGray >>", "", samples);
        add("drawn-rgb-" + n, flags | 1, "<< /Width 16 /Height 8 /ColorSpace /DeviceRGB /Interpolate true >>", "",
            samples);
        add("drawn-stencil-" + n, uint8_t(flags | (placement % 2 ? 0x20 : 0x40)),
            "<< /Width 16 /Height 8 /ImageMask true >>", "", samples);
    }
}

// Stream dictionaries with every filter and predictor, each over data its
// filters decode, behind the flags byte and the dictionary's length.
void PdfFilterChainSeeds(SeedFolder& seeds)
{
    auto add = [&seeds](const std::string& label, uint8_t flags, const std::string& dictionary, const Bytes& data) {
        seeds.Add(label, FuzzInputWriter()
                             .Byte(flags)
                             .U16(uint16_t(dictionary.size()))
                             .Append(Text(dictionary))
                             .Append(data)
                             .Bytes());
    };
    const Bytes sample = Sample(3000);
    add("none", 0, "<< /Length 3000 >>", sample);
    add("asciihex", 0, "<< /Filter /ASCIIHexDecode >>", CodecIo::Encode(12, sample, nullptr).bytes);
    add("ascii85", 0, "<< /Filter /A85 >>", CodecIo::Encode(10, sample, nullptr).bytes);
    add("runlength", 0, "<< /Filter /RunLengthDecode >>", CodecIo::Encode(8, sample, nullptr).bytes);
    add("lzw", 0, "<< /Filter /LZWDecode >>", CodecIo::Encode(6, sample, nullptr).bytes);
    LzwParams late;
    late.earlyChange = 0;
    add("lzw-early-change", 0, "<< /Filter /LZW /DecodeParms << /EarlyChange 0 >> >>",
        CodecIo::Encode(6, sample, &late).bytes);
    add("flate", 0, "<< /Filter /FlateDecode >>", CodecIo::Encode(4, sample, nullptr).bytes);
    // Predicted rows: the PNG tags in turn, TIFF on packed and wide samples.
    const struct {
        int predictor, columns, colors, bits;
    } shapes[] = {{10, 7, 1, 8},  {11, 5, 3, 8}, {12, 9, 1, 1}, {13, 4, 4, 16}, {14, 6, 2, 4},
                  {15, 11, 3, 2}, {2, 8, 3, 8},  {2, 13, 1, 4}, {2, 5, 2, 16},  {5, 4, 1, 8}};
    for (const auto& shape : shapes) {
        const size_t rowBytes = size_t(shape.columns * shape.colors * shape.bits + 7) / 8;
        const size_t bpp = size_t(shape.colors * shape.bits + 7) / 8;
        Bytes rows;
        Bytes previous(rowBytes, 0);
        Bytes row(rowBytes);
        Bytes filtered(rowBytes);
        for (size_t r = 0; r < 12; ++r) {
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = uint8_t(i * 13 + r * 7);
            if (shape.predictor >= 10) {
                const int tag = int(r % 5);
                Predictor::PngApply(tag, filtered.data(), row.data(), previous.data(), rowBytes, bpp);
                rows.push_back(uint8_t(tag));
                rows.insert(rows.end(), filtered.begin(), filtered.end());
            } else {
                filtered = row;
                if (shape.predictor == 2)
                    Predictor::TiffApply(filtered.data(), rowBytes, shape.colors, shape.bits,
                                         size_t(shape.columns * shape.colors));
                rows.insert(rows.end(), filtered.begin(), filtered.end());
            }
            previous = row;
        }
        const std::string parms = "/Predictor " + std::to_string(shape.predictor) + " /Columns " +
                                  std::to_string(shape.columns) + " /Colors " + std::to_string(shape.colors) +
                                  " /BitsPerComponent " + std::to_string(shape.bits);
        const std::string label = "predictor-" + std::to_string(shape.predictor) + "-" + std::to_string(shape.colors) +
                                  "x" + std::to_string(shape.bits);
        add("flate-" + label, 0, "<< /Filter /FlateDecode /DecodeParms << " + parms + " >> >>",
            CodecIo::Encode(4, rows, nullptr).bytes);
        add("lzw-" + label, 0, "<< /Filter /LZWDecode /DecodeParms << " + parms + " >> >>",
            CodecIo::Encode(6, rows, nullptr).bytes);
    }
    add("chain", 0, "<< /Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 3 >>] >>",
        CodecIo::Encode(12, CodecIo::Encode(4, Bytes{2, 1, 2, 3, 2, 1, 1, 1}, nullptr).bytes, nullptr).bytes);
    add("abbreviations", 0, "<< /F /Fl /DP << /Predictor 12 /Columns 2 >> >>",
        CodecIo::Encode(4, Bytes{0, 1, 2, 2, 1, 1}, nullptr).bytes);

    const int width = 64, height = 16;
    const Bytes page = BilevelImage::MakePage(width, height, 5);
    FaxParams fax;
    fax.k = -1;
    fax.columns = width;
    add("fax", 0, "<< /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 /Rows 16 /BlackIs1 true >> >>",
        CodecIo::Encode(2, page, &fax).bytes);
    const Bytes jbig2 = Jbig2Builder::PageWithMmrRegion(width, height, Jbig2Builder::Mmr(page, width));
    add("jbig2", 0, "<< /Filter /JBIG2Decode >>", jbig2);
    add("jbig2-globals", 0, "<< /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 1 0 R >> >>", jbig2);
    add("jbig2-own-globals", 0, "<< /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 2 0 R >> >>", jbig2);
    const Bytes pixels = ImageSamples::Pattern(16, 8, 3);
    add("dct", 0, "<< /Filter /DCTDecode >>", ImageSamples::MakeJpeg(pixels, 16, 8, 3, 80, false));
    ImageSamples::JpxComponent gray{8, 8, 8, false, 1, 1, {}};
    for (int i = 0; i < 64; ++i)
        gray.samples.push_back(i * 3);
    const Bytes jpx = ImageSamples::MakeJpx({gray}, true);
    add("jpx", 0, "<< /Filter /JPXDecode >>", jpx);
    Bytes jasper = Text("....Creator: JasPer....");
    jasper.insert(jasper.end(), jpx.begin(), jpx.end());
    add("jpx-jasper", 0, "<< /Filter /JPX >>", jasper);
    add("djvu-wavelet", 0, "<< /Filter [/DjVuDecode /WaveletDecode] /DecodeParms [<< /Components 3 >>] >>", sample);
    Bytes encrypted = CodecIo::Encode(4, sample, nullptr).bytes;
    for (auto& b : encrypted)
        b ^= 0x5A;
    add("crypt-document", 1, "<< /Filter /FlateDecode >>", encrypted);
    add("crypt-own", 1, "<< /Filter [/Crypt /Fl] /DecodeParms [<< /Name /Other >> null] >>", encrypted);
    add("crypt-missing", 1, "<< /Filter [/Crypt /Fl] /DecodeParms [<< /Name /Missing >> null] >>", encrypted);
    add("crypt-identity", 0, "<< /Filter [/Crypt /Fl] >>", CodecIo::Encode(4, sample, nullptr).bytes);
    add("crypt-late", 1, "<< /Filter [/Fl /Crypt] >>", encrypted);
    add("broken", 2, "<< /Filter [/FlateDecode 5 /Bogus] /DecodeParms 7 >>", sample);
    add("refused-rows", 0, "<< /Filter /Fl /DecodeParms << /Predictor 12 /Colors 33 /Columns 2147483647 >> >>",
        CodecIo::Encode(4, sample, nullptr).bytes);
}

// PDF functions: every function type, nested and self-referencing stitching,
// written as PdfValueDrive documents.
CDPKValue ExponentialSeed(std::vector<double> c1)
{
    namespace N = DPKNames;
    return PdfDictOf({{N::FunctionType, PdfInteger(2)},
                      {N::Domain, PdfNumbers({0, 1})},
                      {N::C0, PdfNumbers(std::vector<double>(c1.size(), 0))},
                      {N::C1, PdfNumbers(c1)},
                      {N::N, PdfReal(1.5)}});
}

CDPKValue PostScriptSeed(const std::string& program, int inputs, int outputs)
{
    namespace N = DPKNames;
    std::vector<double> domain;
    std::vector<double> range;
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

void PdfFunctionSeeds(SeedFolder& seeds)
{
    namespace N = DPKNames;
    PdfStreamAccessScope access;
    std::vector<uint8_t> grid;
    for (int i = 0; i < 2 * 3 * 3; ++i)
        grid.push_back(uint8_t(i * 14));
    const CDPKValue sampled = PdfStreamOf(PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                                     {N::Domain, PdfNumbers({0, 1, 0, 1})},
                                                     {N::Range, PdfNumbers({0, 1, 0, 1, 0, 1})},
                                                     {N::Size, PdfNumbers({2, 3})},
                                                     {N::BitsPerSample, PdfInteger(8)},
                                                     {N::Decode, PdfNumbers({0, 1, 1, 0, 0, 0.5})}}),
                                          grid);
    const CDPKValue sampled12 = PdfStreamOf(PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                                       {N::Domain, PdfNumbers({0, 1})},
                                                       {N::Range, PdfNumbers({0, 1})},
                                                       {N::Size, PdfNumbers({4})},
                                                       {N::BitsPerSample, PdfInteger(12)},
                                                       {N::Encode, PdfNumbers({3, 0})}}),
                                            std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    const CDPKValue stitching = PdfDictOf({{N::FunctionType, PdfInteger(3)},
                                           {N::Domain, PdfNumbers({0, 1})},
                                           {N::Functions, PdfArrayOf({ExponentialSeed({1, 0, 0}), PdfRef(1, 0)})},
                                           {N::Bounds, PdfNumbers({0.4})},
                                           {N::Encode, PdfNumbers({0, 1, 1, 0})}});
    const CDPKValue self = PdfDictOf({{N::FunctionType, PdfInteger(3)},
                                      {N::Domain, PdfNumbers({0, 1})},
                                      {N::Functions, PdfArrayOf({PdfRef(1, 0), PdfRef(1, 0)})},
                                      {N::Bounds, PdfNumbers({0.5})},
                                      {N::Encode, PdfNumbers({0, 1, 0, 1})}});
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
    const CDPKValue axial = PdfDictOf({{N::ShadingType, PdfInteger(2)},
                                       {N::ColorSpace, rgb},
                                       {N::Coords, PdfNumbers({8, 8, 56, 40})},
                                       {N::Extend, PdfArrayOf({PdfBool(true), PdfBool(false)})},
                                       {N::Function, ExponentialSeed({1, 0.5, 0})}});
    const CDPKValue radial = PdfDictOf({{N::ShadingType, PdfInteger(3)},
                                        {N::ColorSpace, rgb},
                                        {N::Coords, PdfNumbers({20, 30, 2, 40, 30, 12})},
                                        {N::Extend, PdfArrayOf({PdfBool(true), PdfBool(true)})},
                                        {N::BBox, PdfNumbers({0, 0, 50, 60})},
                                        {N::Function, PdfArrayOf({ExponentialSeed({1}), ExponentialSeed({0.5}),
                                                                  ExponentialSeed({0.2})})}});
    const CDPKValue function = PdfDictOf({{N::ShadingType, PdfInteger(1)},
                                          {N::ColorSpace, rgb},
                                          {N::Domain, PdfNumbers({0, 1, 0, 1})},
                                          {N::Matrix, PdfNumbers({64, 0, 0, 64, 0, 0})},
                                          {N::Function, PostScriptSeed("{ 2 copy mul }", 2, 3)}});
    const auto mesh = [&](const CDPKValue& space, int components, bool withFunction, size_t cut) {
        BitBuilder bits;
        const int vertices[][3] = {{0, 4, 4}, {0, 60, 4}, {0, 4, 60}, {1, 60, 60}, {2, 30, 30}};
        for (const auto& v : vertices) {
            bits.Put(v[0], 8).Put(v[1] * 1024, 16).Put(v[2] * 1024, 16);
            for (int c = 0; c < (withFunction ? 1 : components); ++c)
                bits.Put(uint32_t(v[1] * 4 + c * 60) & 0xFF, 8);
        }
        std::vector<uint8_t> bytes = bits.Bytes();
        bytes.resize(bytes.size() - cut);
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
        if (withFunction)
            dict.GetDict()->Set(N::Function, ExponentialSeed({1, 0, 1}));
        return PdfStreamOf(dict, bytes);
    };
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
    CPdfDocumentDouble doc;
    const CDPKValue lab = PdfArrayOf({PdfName(N::Lab), PdfDictOf({{N::WhitePoint, PdfNumbers({0.9505, 1, 1.089})},
                                                                  {N::Range, PdfNumbers({-50, 50, -80, 80})}})});
    const CDPKValue icc =
        PdfArrayOf({PdfName(N::ICCBased),
                    PdfStreamOf(PdfDictOf({{N::N, PdfInteger(4)}, {N::Range, PdfNumbers({0, 1, 0, 1, 0, 1, 0, 0.5})}}),
                                "profile")});
    const CDPKValue indexed = PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceRGB), PdfInteger(2),
                                          PdfStringOf(std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255})});
    const CDPKValue indexedStream =
        PdfArrayOf({PdfName(N::I), lab, PdfInteger(1), PdfStreamOf(PdfDictOf({}), "\x10\x80\x80\xF0\x20\x60")});
    const CDPKValue separation = PdfArrayOf({PdfName(N::Separation), PdfName(doc.Name("Spot")), PdfName(N::DeviceCMYK),
                                             ExponentialSeed({0.1, 0.7, 0, 0.2})});
    const CDPKValue deviceN =
        PdfArrayOf({PdfName(N::DeviceN), PdfArrayOf({PdfName(doc.Name("Cyan")), PdfName(doc.Name("Orange"))}),
                    PdfName(N::DeviceRGB), PostScriptSeed("{ exch 0.5 mul exch dup }", 2, 3), PdfDictOf({})});
    const CDPKValue self = PdfArrayOf({PdfName(N::ICCBased), PdfRef(1, 0)});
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
        for (uint8_t b : {0, 51, 102, 153, 204, 255, 3, 250})
            input.push_back(b);
        seeds.Add(seed.label, input);
    }
}

// Encoding CMaps: code spaces of mixed length, CID ranges, usecmap of a
// predefined CMap and a writing mode; codes after the NUL.
void PdfCMapSeeds(SeedFolder& seeds)
{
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
        input.push_back(0);
        input.insert(input.end(), seed.codes.begin(), seed.codes.end());
        seeds.Add(seed.label, input);
    }
}

// ToUnicode CMaps: bfchar pairs, ranges with single values, sequences and
// arrays, and a usecmap.
void PdfToUnicodeSeeds(SeedFolder& seeds)
{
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
    builder.AddBox('A', 600);
    builder.AddBox('B', 500);
    const Bytes program = builder.Build();
    const CDPKValue info =
        doc.Dict({{"Registry", PdfStringOf("Adobe")}, {"Ordering", PdfStringOf("GB1")}, {"Supplement", PdfInteger(2)}});
    const CDPKValue type1 = doc.Dict(
        {{"Type", name("Font")},
         {"Subtype", name("Type1")},
         {"BaseFont", name("Times-Roman")},
         {"Encoding", doc.Dict({{"BaseEncoding", name("WinAnsiEncoding")},
                                {"Differences", doc.Array({PdfInteger(65), name("G41"), name("fi"), name("a1")})}})},
         {"ToUnicode", PdfStreamOf(doc.Dict({}), "begincmap 1 beginbfchar <43> <00660069> endbfchar endcmap")}});
    const CDPKValue trueType = doc.Dict({{"Subtype", name("TrueType")},
                                         {"BaseFont", name("ABCDEF+Verdana,Bold")},
                                         {"FirstChar", PdfInteger(65)},
                                         {"Widths", doc.Array({PdfInteger(600), PdfInteger(500)})},
                                         {"FontDescriptor", doc.Dict({{"Flags", PdfInteger(4)},
                                                                      {"FontFile2", PdfRef(1, 0)}})}});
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
        input.insert(input.end(), seed.text.begin(), seed.text.end());
        seeds.Add(seed.label, input);
    }
}

// Bitmaps under the matrices that take each path: upright, a quarter turn,
// a small turn, a shear, a general turn and a mirrored reduction to grey.
void BitmapTransformSeeds(SeedFolder& seeds)
{
    namespace D = BitmapTransformDrive;
    struct Seed {
        const char* label;
        uint8_t flags;
        uint8_t width, rows;
        double m[6];
        int16_t rect[4];
        double degrees, skew;
    };
    const Seed list[] = {
        {"upright-24", 3, 16, 8, {32, 0, 0, -16, 0, 16}, {0, 0, 31, 15}, 90, 10},
        {"quarter-8", 2, 12, 7, {0, -12, -7, 0, 7, 12}, {0, 0, 6, 11}, 270, -20},
        {"turn-small-4", 1, 20, 20, {10, 0.2, -0.2, -10, 0, 10}, {0, 0, 9, 9}, 1.5, 30},
        {"shear-32", 4, 9, 9, {9, 0, 4, -9, 0, 9}, {0, 0, 12, 8}, 45, 60},
        {"turn-general-24", 3, 10, 6, {17, 10, 5, -8.6, 3, 20}, {0, 0, 22, 18}, 30, -45},
        {"reduce-grey-1", uint8_t(0 | D::kGrey | D::kTopDown), 63, 40, {-20, 0, 0, 13, 20, 0}, {0, 0, 19, 12}, 180, 5},
    };
    for (const Seed& s : list) {
        const int bits = D::kDepths[(s.flags & 7) % 5];
        FuzzInputWriter w;
        w.Byte(s.flags).Byte(uint8_t(s.width - 1)).Byte(uint8_t(s.rows - 1)).Byte(0);
        for (double v : s.m)
            w.U16(uint16_t(int16_t(v * D::kMatrixUnit)));
        for (int16_t v : s.rect)
            w.U16(uint16_t(v));
        w.U16(0).U16(0).Byte(255).Byte(255);
        w.U16(uint16_t(int16_t(s.degrees * 8))).U16(uint16_t(uint8_t(int8_t(s.skew * 2))));
        const size_t entries = bits <= 8 ? size_t(1) << bits : 0;
        Bytes palette(entries * 4);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = uint8_t(i * 255 / (palette.size() - 1));
        w.Append(palette);
        w.Append(Sample(size_t((s.width * bits + 31) / 32 * 4) * s.rows));
        seeds.Add(s.label, w.Bytes());
    }
}

// XML DOM inputs: a flags byte, the strings (paths, texts, names) each behind
// its length, then the document in UTF-8.
void XmlDomSeeds(SeedFolder& seeds)
{
    struct Seed {
        const char* label;
        std::vector<std::string> strings;
        std::string document;
    };
    const Seed list[] = {
        {"forms",
         {"Field[2]/Value", "a\\b\n", "Field/Value", "\xF0\x9F\x98\x80"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Forms>\n  <Field ID=\"1\"><Value>x &amp; y</Value></Field>\n"
         "  <Field ID=\"2\"/>\n</Forms>"},
        {"mixed",
         {"b", "c[3]", "t\x01t"},
         "<r z=\"1\" a=\"&quot;\"><!-- c --><?pi x?><b><![CDATA[<raw>]]></b>text<c/>\r\n<c>\xE4\xB8\xAD</c></r>"},
        {"doctype", {"x"}, "<!DOCTYPE r [<!ENTITY e \"v\">]><r>&#x1F600;&#65;</r>"},
        {"bad", {"/"}, "<r><a></r>"},
        {"bom", {}, "\xEF\xBB\xBF<r/> "},
    };
    for (const Seed& s : list) {
        FuzzInputWriter input;
        input.Byte(0).Byte(uint8_t(s.strings.size()));
        for (const std::string& text : s.strings)
            input.Byte(uint8_t(text.size())).Append(Text(text));
        seeds.Add(s.label, input.Append(Text(s.document)).Bytes());
    }
}

// A toy book encoded with the toy's binary schema; empty when refused.
Bytes ToyEncoded(const std::string& xml)
{
    ScratchFolder scratch;
    CSXCCodec codec;
    SxcLoadSchema(codec, ToyBookSchema());
    scratch.WriteFile("toy.xml", xml);
    if (!codec.EncodeFile(scratch.WideJoin("toy.xml").c_str(), scratch.WideJoin("toy.sxc").c_str()))
        return Bytes();
    return Text(ScratchFolder::ReadFile(scratch.Join("toy.sxc")));
}

void VelmBindSeeds(SeedFolder& seeds)
{
    const struct {
        const char* label;
        uint8_t drive;
        std::string part;
    } list[] = {
        {"book", 5,
         "<?xml version='1.0' encoding='UTF-8'?><Book version='2' title='T'><Item id='1' size='2.5' visible='true' "
         "name='n' old='o'>text</Item><Meta><Author>A</Author></Meta><Note> n </Note><Legacy/>"
         "<Group label='g'><Group label='h'><Item id='3'/></Group><Meta><Author>B</Author></Meta></Group></Book>"},
        {"problems", 7,
         "<Book title='t' x='1'><Item id='x'/><Item id='-1'/><Meta/><Meta><Author>a</Author></Meta>stray"
         "<Unknown><Item id='2'/></Unknown><Group><Item id='4'/></Group></Book>"},
        {"wrong-root", 1, "<Books version='1'/>"},
        {"malformed", 5, "<Book version='1'><Item id='1'></Book>"},
        {"entities", 1, "<!DOCTYPE Book [<!ENTITY e 'x&#x1F600;'>]><Book version='1' title='&e;&amp;'/>"},
        {"log-off", 0, "<Book version='1'><Group label='g'><Group label='g'><Group/></Group></Group></Book>"},
    };
    for (const auto& s : list) {
        FuzzInputWriter input;
        input.Byte(s.drive);
        seeds.Add(s.label, input.Append(Text(s.part)).Bytes());
    }
    std::string deep = "<Book version='1'>";
    for (int i = 0; i < 300; ++i)
        deep += "<Group label='d'>";
    FuzzInputWriter input;
    input.Byte(1);
    seeds.Add("deep", input.Append(Text(deep)).Bytes());
    // The binary form: a whole book, and one with the binding's own problems.
    const struct {
        const char* label;
        std::string xml;
    } binary[] = {
        {"binary-book", list[0].part},
        {"binary-problems", "<Book version='1'><Meta><Author>A</Author></Meta><Meta><Author>B</Author></Meta>"
                            "<Item id='-1' visible='false'>x</Item><Item id='4' old='o' size='1e300'/><Legacy/></Book>"},
    };
    for (const auto& b : binary) {
        const Bytes encoded = ToyEncoded(b.xml);
        if (encoded.empty()) {
            std::fprintf(stderr, "velm_bind: the %s seed was refused by the encoder\n", b.label);
            continue;
        }
        FuzzInputWriter drive;
        drive.Byte(9);
        seeds.Add(b.label, drive.Append(encoded).Bytes());
    }
}

void VelmPartSeeds(SeedFolder& seeds)
{
    // Drive byte: version in bits 0-1, part type in bits 2-3, log off in bit 4.
    const char* versions[] = {"1.0", "1.1", "1.2"};
    VelmPageShape shape;
    shape.objectsPerBlock = 2;
    for (int v = 0; v < 3; ++v) {
        const std::string version = versions[v];
        const std::string root = "<__main Version='" + version +
                                 "' PhysicalModel='VPK' SubsetType='VELM_Full'><RevisionTrack><DocRevision "
                                 "PhysicalSeqNumber='1' RevisionNumber='1'/></RevisionTrack><DocBody><DocRoot>"
                                 "Doc_0/Document.xml</DocRoot><DocInfo><DocID>a</DocID><CustomInfo ItemName='n' "
                                 "ItemValue='v'/><ModifierInfo><Modifier>m</Modifier><ModDate>d</ModDate>"
                                 "<Version>1</Version></ModifierInfo></DocInfo></DocBody></__main>";
        const struct {
            const char* label;
            int type;
            std::string part;
        } parts[] = {{"header", 0, root}, {"root", 1, root},
                     {"document", 2, VelmDocumentXml(version, 4)}, {"page", 3, VelmPageXml(version, shape)}};
        for (const auto& p : parts) {
            FuzzInputWriter input;
            input.Byte(uint8_t(v | (p.type << 2)));
            seeds.Add(std::string(p.label) + "-" + version, input.Append(Text(p.part)).Bytes());
        }
    }
    std::string deep = "<Page><Content><Layer><PageBlock ID='1'>";
    for (int i = 0; i < 300; ++i)
        deep += "<PageBlock ID='2'>";
    FuzzInputWriter input;
    input.Byte(2 | (3 << 2));
    seeds.Add("deep-blocks", input.Append(Text(deep)).Bytes());
    std::string sets = "<Document><Pages><PageSet Count='1'>";
    for (int i = 0; i < 200; ++i)
        sets += "<PageSet Count='7'><Page ID='1' BaseLoc='p'/>";
    FuzzInputWriter nested;
    nested.Byte(2 | (2 << 2) | 16);
    seeds.Add("deep-sets", nested.Append(Text(sets)).Bytes());
    // Res parts (type 4: bit 5) with every resource and graphic unit.
    const std::string res = VelmResPartXml(VelmResPartEveryResource());
    for (int v = 0; v < 3; ++v) {
        FuzzInputWriter part;
        part.Byte(uint8_t(v | (1 << 5)));
        seeds.Add(std::string("res-") + versions[v], part.Append(Text(res)).Bytes());
    }
}

// The binary XML targets: documents of the test schemas, as XML and encoded.
struct SxcSeedDocument {
    const char* label;
    int schema; // 0 book, 1 leaf
    std::string xml;
};

const SxcSeedDocument kSxcDocuments[] = {
    {"book", 0,
     "<Book id=\"42\" lang=\"en\" ratio=\"0.5\" open=\"true\"><Title>T&amp;&lt;</Title><Author>a1</Author>"
     "<Author>a2</Author><Page n=\"7\">p</Page><Pair>x</Pair><Pair>y</Pair><Rating>3</Rating></Book>"},
    {"note", 0, "<Note>a <B>bold</B> b <I>it</I><B>x</B> c \xE4\xB8\xAD</Note>"},
    {"pick", 0, "<Pick><A>3</A><Q>2.5</Q><R>false</R></Pick>"},
    {"any", 0, "<Any><W>1</W><X>x</X><Y>y</Y></Any>"},
    {"leaf", 1, "<Leaf>leaf text</Leaf>"},
};

Bytes SxcEncoded(const SxcSeedDocument& d)
{
    ScratchFolder scratch;
    CSXCCodec codec;
    SxcLoadSchema(codec, d.schema == 0 ? SxcBookSchema() : SxcLeafSchema());
    scratch.WriteFile("doc.xml", d.xml);
    if (!codec.EncodeFile(scratch.WideJoin("doc.xml").c_str(), scratch.WideJoin("doc.sxc").c_str()))
        return Bytes();
    return Text(ScratchFolder::ReadFile(scratch.Join("doc.sxc")));
}

void SxcSchemaSeeds(SeedFolder& seeds)
{
    seeds.Add("book", SxcBookSchema().Bytes());
    seeds.Add("leaf", SxcLeafSchema().Bytes());
}

void SxcDecodeSeeds(SeedFolder& seeds)
{
    for (const SxcSeedDocument& d : kSxcDocuments) {
        const Bytes encoded = SxcEncoded(d);
        seeds.Add(std::string(d.label) + "-events", WithDrive(uint8_t(d.schema), encoded));
        seeds.Add(std::string(d.label) + "-xml", WithDrive(uint8_t(d.schema | 2), encoded));
    }
}

void SxcEncodeSeeds(SeedFolder& seeds)
{
    for (const SxcSeedDocument& d : kSxcDocuments)
        seeds.Add(d.label, WithDrive(uint8_t(d.schema), Text(d.xml)));
    seeds.Add("refused", WithDrive(0, Text("<Book id=\"1\"><Pair/></Book>")));
}

void SxcStreamSeeds(SeedFolder& seeds)
{
    for (const SxcSeedDocument& d : kSxcDocuments) {
        seeds.Add(std::string(d.label) + "-sxc", WithDrive(uint8_t(d.schema), SxcEncoded(d)));
        seeds.Add(std::string(d.label) + "-xml", WithDrive(uint8_t(d.schema), Text(d.xml)));
    }
}

// pdf_path inputs: a rotation byte, then operators with their operands as
// PathDrive.h lays them out.
class PathProgram {
public:
    explicit PathProgram(uint8_t rotation) { m_w.Byte(rotation); }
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
    PathProgram& Dash(std::initializer_list<double> values, double phase)
    {
        m_w.Byte(PathDrive::kDash).Byte(uint8_t(values.size()));
        for (double v : values)
            Number(v);
        Number(phase);
        return *this;
    }
    PathProgram& Special(PathDrive::Op op, PathDrive::Special value)
    {
        m_w.Byte(op).Byte(value).Byte(0);
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return m_w.Bytes(); }

private:
    // The nearest number the input's short form holds.
    void Number(double v)
    {
        const int whole = int(std::floor(v / 4));
        m_w.Byte(uint8_t(whole + 120)).Byte(uint8_t((v - whole * 4) * 64));
    }

    FuzzInputWriter m_w;
};

// pdf_content inputs: content streams as they stand.
void PdfContentSeeds(SeedFolder& seeds)
{
    std::string saves;
    for (int i = 0; i < 5000; ++i)
        saves += "q ";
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

void PdfPathSeeds(SeedFolder& seeds)
{
    namespace D = PathDrive;
    seeds.Add("fill-rect", PathProgram(0).Op(D::kFillRGB, {1, 0, 0}).Op(D::kRect, {8, 8, 40, 30}).Paint(1, 0).Data());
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

// Whole files for the file parser: each form of cross-reference data, object
// streams, damage that leads to reconstruction, linearization with a hint
// stream, and the sample document encrypted by qpdf in every revision.
void PdfFileSeeds(SeedFolder& seeds)
{
    const auto document = [](PdfFileBuilder& b) {
        b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        b.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>");
        b.Stream(4, "", "BT /F1 12 Tf (Hello) Tj ET", true);
        b.Object(5, "<</Title(Seed)/Author<FEFF005A006F00EB>>>");
    };
    const auto add = [&seeds](const std::string& label, const PdfFileBuilder& b) {
        seeds.Add(label, Bytes(b.Text().begin(), b.Text().end()));
    };
    for (const std::string lineEnd : {"\r\n", "\n"}) {
        PdfFileBuilder b;
        document(b);
        const int64_t x = b.XrefTable(6, lineEnd);
        b.Trailer("/Size 6/Root 1 0 R/Info 5 0 R/ID[<0102><0304>]");
        b.StartXref(x);
        add(lineEnd.size() == 2 ? "classic" : "classic-19-byte-entries", b);
        // An update section redefining the Info.
        b.Object(5, "<</Title(Updated)>>");
        const int64_t update = b.XrefTable(b.Entries(6), {{0, 1}, {5, 1}}, lineEnd);
        b.Trailer("/Size 6/Root 1 0 R/Info 5 0 R/Prev " + std::to_string(x));
        b.StartXref(update);
        add(lineEnd.size() == 2 ? "update" : "update-19-byte-entries", b);
    }
    {
        PdfFileBuilder b;
        document(b);
        b.XrefTable(6);
        b.Trailer("/Size 6/Root 1 0 R/Info 5 0 R");
        add("no-startxref", b);
    }
    {
        PdfFileBuilder b;
        b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        b.ObjectStream(6,
                       {{2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"},
                        {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>"},
                        {5, "<</Title(Packed)>>"}},
                       true);
        b.Stream(4, "", "0 0 m 10 10 l S", true);
        const int64_t x = b.XrefStream(7, b.Rows(8), {1, 4, 2}, "/Size 8/Root 1 0 R/Info 5 0 R", true);
        b.StartXref(x);
        add("xref-stream-object-stream", b);
    }
    {
        PdfFileBuilder b;
        document(b);
        b.ObjectStream(7, {{6, "(six)"}});
        std::vector<PdfFileBuilder::Row> rows(9, PdfFileBuilder::Row{0, 0, 0});
        rows[6] = {2, 7, 0};
        rows[7] = {1, b.Offset(7), 0};
        const int64_t stm = b.XrefStream(8, rows, {1, 4, 2}, "/Size 9/Index[6 2]");
        const int64_t x = b.XrefTable(b.Entries(9), {{0, 6}});
        b.Trailer("/Size 9/Root 1 0 R/XRefStm " + std::to_string(stm));
        b.StartXref(x);
        add("hybrid", b);
    }
    {
        PdfFileBuilder b;
        b.Object(1, "<</Linearized 1/H[0000000000 60]/O 3/E 900/N 2/T 800/L 0000000000>>");
        b.Object(2, "<</Type/Catalog/Pages 6 0 R>>");
        b.Object(3, "<</Type/Page/Parent 6 0 R>>");
        std::vector<std::pair<uint32_t, int>> fields = {{1, 32}, {0, 32}, {1, 16}, {0, 32}, {0, 16},
                                                        {0, 32}, {0, 16}, {0, 32}, {0, 16}, {0, 16},
                                                        {0, 16}, {0, 16}, {0, 16}, {0, 1},  {1, 1}};
        std::string data = PdfFileBuilder::Bits(fields);
        const size_t shared = data.size();
        data += PdfFileBuilder::Bits({{7, 32}, {0, 32}, {0, 32}, {0, 32}});
        const int64_t hint = b.Stream(4, "/S " + std::to_string(shared), data);
        b.Object(5, "<</Type/Page/Parent 6 0 R>>");
        b.Object(6, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>");
        const int64_t x = b.XrefTable(7);
        b.Trailer("/Size 7/Root 2 0 R");
        b.StartXref(x);
        std::string text = b.Text();
        char digits[11];
        std::snprintf(digits, sizeof digits, "%010lld", (long long)hint);
        text.replace(text.find("/H[") + 3, 10, digits);
        std::snprintf(digits, sizeof digits, "%010lld", (long long)text.size());
        text.replace(text.find("/L 0000000000") + 3, 10, digits);
        seeds.Add("linearized", Text(text));
    }
    const struct {
        const char* label;
        std::vector<std::string> encrypt;
    } encrypted[] = {
        {"R2", {"user", "owner", "40"}},
        {"R3", {"user", "owner", "128", "--use-aes=n"}},
        {"R4-RC4", {"user", "owner", "128", "--use-aes=n", "--force-V4"}},
        {"R4-AES", {"user", "owner", "128", "--use-aes=y"}},
        {"R4-AES-clear-metadata", {"user", "owner", "128", "--use-aes=y", "--cleartext-metadata"}},
        {"R5", {"user", "owner", "256", "--force-R5"}},
        {"R6", {"user", "owner", "256"}},
    };
    ScratchFolder folder;
    for (const auto& e : encrypted) {
        QpdfFile made;
        std::string error;
        if (MakeQpdfEncrypted(folder, std::string(e.label) + ".pdf", e.encrypt, "user", made, error))
            seeds.Add(std::string("encrypted-") + e.label, Text(made.bytes));
        else
            std::fprintf(stderr, "pdf_file: no %s seed: %s\n", e.label, error.c_str());
    }
}

// Whole documents: plain, with layers, with bytes before the header, a
// damaged page tree (a kid leading back to the root, a Count beyond the
// objects declared), and qpdf's forms of the plain one (object streams,
// linearized, encrypted with an empty user password).
// Pages with content for the render entry: shapes and clips, optional
// content, turned pages, units, and absurd boxes.
void PdfRenderSeeds(SeedFolder& seeds)
{
    const std::string marks = "1 0 0 rg 0 80 40 20 re f 0 0 1 rg 160 0 40 20 re f";
    PdfTestPage turned{marks};
    turned.entries = "/Rotate 90/UserUnit 2";
    seeds.Add("marks", Text(PdfPagesFile({{marks}, turned})));
    PdfTestPage clipped{"q 0 0 100 50 re W n 0.5 g 10 10 m 190 90 l 10 90 l h f Q q 2 w [4 2] 0 d 0 0 m 200 100 c S Q"};
    seeds.Add("clips", Text(PdfPagesFile({clipped})));
    PdfTestPage layered{"1 0 0 rg 0 0 50 50 re f /OC /oc1 BDC 0 0 1 rg 100 0 50 50 re f EMC"};
    layered.resources = "<</Properties<</oc1 5 0 R>>>>";
    seeds.Add("layers", Text(PdfPagesFile({layered}, "/OCProperties<</OCGs[5 0 R]/D<</OFF[5 0 R]>>>>",
                                          {{5, "<</Type/OCG/Name(L)>>"}})));
    PdfTestPage huge{"0 0 1e30 1e30 re f"};
    huge.mediaBox = "0 0 1e30 1e30";
    huge.entries = "/UserUnit 1e30";
    seeds.Add("absurd-boxes", Text(PdfPagesFile({huge, {"q q q 1 0 0 1 5 5 cm"}})));
    // A Type 3 font whose glyphs fill, stroke in their own colour, clip, draw
    // an inline stencil and show the font itself.
    const std::string procs[] = {
        "100 0 0 0 100 100 d1 0 0 100 100 re f",
        "100 0 d0 1 0 0 RG 20 w 50 0 m 50 100 l S",
        "100 0 0 0 100 100 d1 0 0 50 100 re W n q 100 0 0 100 0 0 cm BI /W 1 /H 1 /IM true /BPC 1 ID \377 EI Q",
        "100 0 0 0 100 100 d1 BT /T3 1 Tf (abcd) Tj ET",
    };
    std::vector<std::pair<int, std::string>> glyphs = {
        {5, "<</Type/Font/Subtype/Type3/FontBBox[0 0 100 100]/FontMatrix[0.01 0 0 0.01 0 0]/CharProcs<</a 6 0 R/b 7 0 "
            "R/c 8 0 R/d 9 0 R>>/Encoding<</Differences[97/a/b/c/d]>>/FirstChar 97/LastChar 100/Widths[100 100 100 "
            "100]/Resources<</Font<</T3 5 0 R>>>>>>"}};
    for (int i = 0; i < 4; ++i)
        glyphs.emplace_back(6 + i, "<</Length " + std::to_string(procs[i].size()) + ">>stream\n" + procs[i] +
                                       "\nendstream");
    PdfTestPage type3{"0 0 1 rg BT /T3 20 Tf 10 40 Td (abcd) Tj 0 1 -1 0 100 0 Tm [(dcba) -500 (a)] TJ ET"};
    type3.resources = "<</Font<</T3 5 0 R>>>>";
    seeds.Add("type3", Text(PdfPagesFile({type3}, "", glyphs)));
}

// Outlines (nested, named destinations in Dests and a name tree, a loop),
// links of every action kind and annotations to remove and save.
void PdfNavigationSeeds(SeedFolder& seeds)
{
    std::map<int, std::string> objects = {
        {1, "<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R/Dests<</intro[4 0 R/XYZ 10 20 0]>>"
            "/Names<</Dests 30 0 R>>>>"},
        {10, "<</Type/Annot/Subtype/Link/Rect[0 0 50 20]/Dest(intro)>>"},
        {11, "<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/Contents(note)>>"},
        {20, "<</Count -3/First 21 0 R>>"},
        {21, "<</Title(One)/Dest[0/Fit]/Next 22 0 R/First 23 0 R>>"},
        {22, "<</Title(Two)/Dest(leaf)/Next 21 0 R>>"},
        {23, "<</Title<FEFF00540068007200650065>/A<</S/GoTo/D[3 0 R/FitR 1 2 3 4]>>>>"},
        {30, "<</Kids[31 0 R]>>"},
        {31, "<</Limits[(a)(z)]/Names[(leaf)[1/FitH 5]]/Kids[30 0 R]>>"},
    };
    AddPdfPages(objects, 3, 2, 5,
                {{0, "/Annots[10 0 R 11 0 R <</Subtype/Link/Rect[60 0 90 20]/A<</S/URI/URI(http://x.y)>>>> "
                     "<</Subtype/Link/Rect[0 30 9 39]/A<</S/Launch/F null/Win<</F(x.exe)/P(-v)>>>>>> "
                     "<</Subtype/Link/Rect[0 40 9 49]/A<</S/GoToR/F(o.pdf)/D[0/Fit]>>>> "
                     "<</Subtype/Link/Rect[0 50 9 59]/A<</S/Named/N/NextPage>>>>]"},
                 {1, "/Annots 12 0 R"}});
    objects[12] = "[<</Subtype/Link/Rect[0 0 1 1]/A<</S/JavaScript>>>>]";
    seeds.Add("outline-and-links", Text(PdfFileOfObjects(objects)));
    seeds.Add("junk-before-header", Text(std::string(100, 'j') + PdfFileOfObjects(objects)));
}

void PdfDocumentSeeds(SeedFolder& seeds)
{
    const std::string plain = PdfSampleFile(3);
    seeds.Add("plain", Text(plain));
    seeds.Add("layers", Text(PdfSampleFile(2, "%PDF-1.5\n", true)));
    seeds.Add("junk-before-header", Text(std::string(64, '#') + PdfSampleFile(1)));
    PdfFileBuilder tree;
    tree.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    tree.Object(2, "<</Type/Pages/Count 4/Kids[3 0 R 5 0 R 2 0 R]/CropBox[0 0 300 300]/Rotate -90>>");
    tree.Object(3, "<</Type/Page/MediaBox[0 0 612 792]/UserUnit 2>>");
    tree.Object(5, "<</Type/Pages/Count 900/Kids[6 0 R 3 0 R 2 0 R]>>");
    tree.Object(6, "<</Type/Page/Rotate 450.5/Resources<</ExtGState<</G<</BM/Multiply>>>>>>/Contents 7 0 R>>");
    tree.Stream(7, "", "0 0 m 10 10 l S");
    const int64_t xref = tree.XrefTable(8);
    tree.Trailer("/Size 8/Root 1 0 R");
    tree.StartXref(xref);
    seeds.Add("damaged-tree", tree.Bytes());

    const fs::path folder = fs::temp_directory_path() / ("orvia-seeds-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string in = (folder / "plain.pdf").string();
    std::ofstream(in, std::ios::binary) << plain;
    const struct {
        const char* label;
        std::vector<std::string> options;
    } forms[] = {
        {"object-streams", {"--object-streams=generate"}},
        {"linearized", {"--linearize"}},
        {"encrypted", {"--encrypt", "", "owner", "128", "--use-aes=y", "--"}},
    };
    for (const auto& form : forms) {
        const std::string out = (folder / (std::string(form.label) + ".pdf")).string();
        std::vector<std::string> args = form.options;
        args.push_back(in);
        args.push_back(out);
        if (RunQpdf(args) != 0)
            continue;
        std::ifstream file(out, std::ios::binary);
        seeds.Add(form.label, Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    fs::remove_all(folder);
}

const std::map<std::string, std::function<void(SeedFolder&)>>& Makers()
{
    static const std::map<std::string, std::function<void(SeedFolder&)>> makers = {
        {"ascii85", Ascii85Seeds},
        {"bitmap_transform", BitmapTransformSeeds},
        {"bracket_list", BracketListSeeds},
        {"charset", CharsetSeeds},
        {"color_value", ColorValueSeeds},
        {"number_text", NumberTextSeeds},
        {"part_cipher", PartCipherSeeds},
        {"pdf_security", PdfSecuritySeeds},
        {"pdf_file", PdfFileSeeds},
        {"asciihex", AsciiHexSeeds},
        {"dct", DctSeeds},
        {"deflate_stream", DeflateStreamSeeds},
        {"css", CssSeeds},
        {"epub_chapter", EpubChapterSeeds},
        {"epub_package", EpubPackageSeeds},
        {"efc_index", EfcIndexSeeds},
        {"embedded_font", EmbeddedFontSeeds},
        {"fax", FaxSeeds},
        {"flate", FlateSeeds},
        {"flate_predictor", FlatePredictorSeeds},
        {"gsub", GsubSeeds},
        {"hyphen", HyphenSeeds},
        {"ifc_block", IfcBlockSeeds},
        {"image_bmp", [](SeedFolder& s) { ImageSeeds(s, "bmp"); }},
        {"image_gif", [](SeedFolder& s) { ImageSeeds(s, "gif"); }},
        {"image_jpeg", [](SeedFolder& s) { ImageSeeds(s, "jpeg"); }},
        {"image_png", [](SeedFolder& s) { ImageSeeds(s, "png"); }},
        {"image_tiff", [](SeedFolder& s) { ImageSeeds(s, "tiff"); }},
        {"jbig2", Jbig2Seeds},
        {"jpx", JpxSeeds},
        {"language_data", LanguageDataSeeds},
        {"lzw", [](SeedFolder& s) { LzwSeeds(s, false); }},
        {"lzw_predictor", [](SeedFolder& s) { LzwSeeds(s, true); }},
        {"pdf_byte_stream", PdfByteStreamSeeds},
        {"pdf_document", PdfDocumentSeeds},
        {"pdf_navigation", PdfNavigationSeeds},
        {"pdf_render", PdfRenderSeeds},
        {"pdf_filter_chain", PdfFilterChainSeeds},
        {"pdf_image", PdfImageSeeds},
        {"pdf_colorspace", PdfColorSpaceSeeds},
        {"pdf_function", PdfFunctionSeeds},
        {"pdf_cmap", PdfCMapSeeds},
        {"pdf_tounicode", PdfToUnicodeSeeds},
        {"pdf_font", PdfFontSeeds},
        {"pdf_text_string", PdfTextStringSeeds},
        {"pdf_lexer", PdfLexerSeeds},
        {"pdf_object", PdfObjectSeeds},
        {"pdf_path", PdfPathSeeds},
        {"pdf_shading", PdfShadingSeeds},
        {"pdf_content", PdfContentSeeds},
        {"runlength", RunLengthSeeds},
        {"subset", SubsetSeeds},
        {"sxc_decode", SxcDecodeSeeds},
        {"sxc_encode", SxcEncodeSeeds},
        {"sxc_schema", SxcSchemaSeeds},
        {"sxc_stream", SxcStreamSeeds},
        {"vpk_package", VpkPackageSeeds},
        {"zip", ZipSeeds},
        {"xml_dom", XmlDomSeeds},
        {"velm_bind", VelmBindSeeds},
        {"velm_part", VelmPartSeeds},
    };
    return makers;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root> [target...]\n", argv[0]);
        return 2;
    }
    fs::path root(argv[1]);
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i)
        names.push_back(argv[i]);
    if (names.empty())
        for (const auto& [name, maker] : Makers())
            names.push_back(name);

    for (const std::string& name : names) {
        auto it = Makers().find(name);
        if (it == Makers().end()) {
            std::fprintf(stderr, "%s: no seeds for this target\n", name.c_str());
            return 2;
        }
        fs::path folder = root / name;
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("seed-", 0) == 0)
                fs::remove(entry.path());
        SeedFolder seeds(folder);
        it->second(seeds);
        std::printf("%-20s %d seeds\n", name.c_str(), seeds.Count());
    }
    return 0;
}
