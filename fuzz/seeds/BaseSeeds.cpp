// The seeds of the base library's targets: number and character-set text,
// streams, ZIP archives, bracket lists, colour values and the index and block
// files.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Base/Crypto/AesCtrCipher.h"
#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "fuzz/StreamDrive.h"
#include "support/bytes/IfcFileBuilder.h"
#include "support/bytes/StreamFixtures.h"
#include "tools/gen/books/ZipWriter.h"

// Builds starting inputs for the base library's targets and hands each to the seed folder under a
// label. FuzzInputWriter lays down the leading control bytes, then the payload follows: literal
// text, encoded text, or a file made by the matching writer or builder. The two stream targets
// share the step scripts from StreamScripts, placed between the control bytes and the data. Loop
// counters number the labels and also rotate scripts and IVs, so adding or reordering entries
// changes which combinations are made.
void NumberTextSeeds(SeedFolder& seeds)
{
    // Mixes well-formed text with edge cases: 1e-400 lies below the smallest double, 99999999999
    // does not fit 32 bits, and " -3.25e2x" has a leading space and a stray letter at the end.
    const char* texts[] = {"12.5",       " -3.25e2x",  "1e-400", "[1 0 0 1 10.5 -20]", "1 2 3 4", "0.5s",
                           "250ms",      "indefinite", "0x1F",   "\\0041bc\\\\d\\12",  "4F72a",   "  true",
                           "99999999999"};
    int i = 0;
    for (const char* t : texts)
        seeds.Add("text" + std::to_string(i++), FuzzInputWriter().Byte(0x06).Byte(24).Append(Text(t)).Bytes());
    // Wide characters beyond one byte, among them values no character has.
    FuzzInputWriter wide;
    wide.Byte(0x05).Byte(9);
    // Each character takes four bytes, which lets 0xFFFFFFF0, far above the last code point
    // 0x10FFFF, into the text.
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
    // The bad UTF-8 entry holds three faults: 0xC0 0xAF is an overlong form, 0xED 0xA0 0x80
    // encodes a surrogate, and 0xE4 0xB8 stops one byte short of a three-byte character. The GBK
    // entry likewise ends in a lead byte with nothing after it.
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
    // Each round is 16 ASCII bytes and five three-byte characters, 31 bytes in all and 186 after
    // six rounds. As 31 is odd, the runs start at a different offset within a 16-byte block each
    // time.
    for (int i = 0; i < 6; ++i)
        mixed += "abcdefghijklmnop\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xE6\xB5\x8B";
    seeds.Add("blocks", FuzzInputWriter().Byte(1).Byte(200).Append(Text(mixed)).Bytes());
}

namespace {

// Stream scripts: none, a tour of every step, and reads across block ends.
std::vector<Bytes> StreamScripts()
{
    using namespace StreamDrive;
    // A script is a count byte followed by three bytes per step, the step and its 16-bit argument.
    // The empty script is thus a single 0, and the tour of 12 steps takes 37 bytes. The count byte
    // limits a script to 255 steps.
    auto script = [](std::initializer_list<std::pair<Step, uint16_t>> steps) {
        FuzzInputWriter w;
        w.Byte(uint8_t(steps.size()));
        for (const auto& [step, argument] : steps)
            w.Byte(step).U16(argument);
        return w.Bytes();
    };
    // Arguments are unsigned, so the backward seek of -5 travels as 0xFFFB. The 5000 and 4100 fit
    // in the low 15 bits, which leaves the top bit free to be set beside them.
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

} // namespace

void DeflateStreamSeeds(SeedFolder& seeds)
{
    const std::vector<Bytes> scripts = StreamScripts();
    const size_t sizes[] = {0, 300, 150000};
    int i = 0;
    // There are three sizes and three scripts, so the counter pairs them the same way in both
    // rounds: size 0 with the empty script, 300 with the tour, and 150000 with the long reads.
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
            // Matters only in the second round, where i is 3, 4 and 5 and picks ivs[1], ivs[0],
            // ivs[1]; the 1100-byte part therefore gets the IV that carries.
            const uint8_t* iv = ivs[i % 2];
            uint8_t zeros[16] = {};
            // The IV has to go in before the cipher text, since it forms the first 16 bytes of the
            // part.
            if (ivInStream)
                part.assign(iv, iv + 16);
            Bytes cipher(plain.size());
            CAesCtrCipher aes;
            aes.SetKey(key, 16);
            // Without an IV in the stream the data is encrypted under an IV of zeros, matching the
            // clear low bit of the control byte. Empty data is skipped, as there is nothing to
            // encrypt.
            if (!plain.empty())
                aes.Process(ivInStream ? iv : zeros, plain.data(), cipher.data(), int64_t(plain.size()));
            part.insert(part.end(), cipher.begin(), cipher.end());
            FuzzInputWriter w;
            // The low bit tells that the IV leads the part, and the bits above it carry the repeat
            // value: 63 << 1 is 126, or 127 with the IV bit. Laid down 64 times, 1100 bytes come
            // to 70400.
            w.Byte(uint8_t((ivInStream ? 1 : 0) | (n > 1000 ? 63 << 1 : 0)))
                .Append(Bytes(key, key + 16))
                .Append(scripts[size_t(i) % scripts.size()]);
            seeds.Add(std::string(ivInStream ? "iv-" : "zero-iv-") + std::to_string(n), w.Append(part).Bytes());
            // Advanced last because the IV and the script of one seed are both chosen from the
            // same value.
            ++i;
        }
    }
}

void ZipSeeds(SeedFolder& seeds)
{
    CZipWriter plain;
    // The EPUB container format wants the mimetype entry first and uncompressed, so the order of
    // these calls matters.
    plain.AddStored("mimetype", "application/epub+zip");
    plain.AddDeflated("OEBPS/chapter.xhtml", Sample(3000));
    plain.AddStored("META-INF/container.xml", "<container/>");
    seeds.Add("epub", FuzzInputWriter().Byte(0).Append(plain.Finish()).Bytes());

    CZipWriter descriptors;
    descriptors.AddDeflated("a.txt", Sample(500), true);
    ZipTestMember stored;
    // A relative name that climbs above the folder an archive is unpacked into.
    stored.name = "../../escape.txt";
    stored.data = Text("outside?");
    stored.descriptor = true;
    descriptors.Add(stored);
    ZipTestMember unknown;
    unknown.name = "bzip2";
    unknown.data = Text("BZh9");
    // ZIP method 12 is bzip2; the data is only the four opening bytes of such a stream.
    unknown.method = 12;
    descriptors.Add(unknown);
    seeds.Add("descriptors", FuzzInputWriter().Byte(1).Append(descriptors.Finish(false)).Bytes());

    CZipWriter lying;
    ZipTestMember big;
    big.name = "dup";
    big.data = Text("first");
    lying.Add(big);
    // Copying the first member keeps the name "dup", so the archive holds two entries of one name.
    // The second also claims 3 bytes in its header while its data has 10.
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

namespace {

// Text parsers take a mode byte, a second parameter byte and the text.
void TextSeeds(SeedFolder& seeds, uint8_t second, std::initializer_list<const char*> texts)
{
    // Numbering starts at 0 on each call, so two calls on one folder would repeat the labels.
    int i = 0;
    for (const char* t : texts)
        seeds.Add("text" + std::to_string(i++), FuzzInputWriter().Byte(0x10).Byte(second).Append(Text(t)).Bytes());
}

} // namespace

void BracketListSeeds(SeedFolder& seeds)
{
    TextSeeds(seeds, 3,
              {"[1 2 [3 4] x]", "[5 [1 2.5 3]]", "  [[[a] []] b ]", "[1 -2 3]", "x [0 1]", "[[1 2] 3", "[7]"});
}

// The colour parser takes its mode byte and the text: no second byte.
void ColorValueSeeds(SeedFolder& seeds)
{
    int i = 0;
    // The last text gives two values where the first gives three, and both 70000 and -3 lie
    // outside 0 to 255.
    for (const char* t : {"[R 255 0 0]", "AR #80 0 0 #ff", "C 0 0 0 1", "[AC 0.5 0.1 0.2 0.3 0.4]", "G 128",
                          "S 0.5 0.25 1", "A 1 2 3", "[R 70000 -3]"})
        seeds.Add("text" + std::to_string(i++), FuzzInputWriter().Byte(0x10).Append(Text(t)).Bytes());
}

void EfcIndexSeeds(SeedFolder& seeds)
{
    for (int width : {4, 2}) {
        CEFCIndexFile file;
        const uint8_t font[] = {0, 1, 0, 0, 0, 4, 'g', 'l', 'y', 'f', 1, 2, 3};
        const EFCPair pairs[] = {{0x4E2D, 3}, {0x6587, 4}, {65, 5}};
        int blob = 0, first = 0, second = 0;
        // The blob and the pair arrays are added before the entries, because AddEntry takes the
        // numbers these calls hand back. Both entries share the one blob.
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
        // With three items to a group, the first group is full and the last holds one; the second
        // item has an empty name.
        f.groups = {{{{"alpha", 1, 2}, {"", 3, 4}, {"gamma-gamma", 5, 6}}, 10, 20}, {{{"delta", 7, 8}}, 30, 40}};
        seeds.Add("v" + std::to_string(v.version) + "-kind" + std::to_string(v.kind) + "-flag" + std::to_string(v.flag),
                  FuzzInputWriter().U16(4).U16(uint16_t(-1)).Append(f.Build()).Bytes());
    }
}
