// The seeds of the PDF file targets: security, byte streams, text strings,
// syntax, objects, filter chains, whole files, documents, navigation and
// rendering.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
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
#include "fuzz/FuzzInput.h"
#include "fuzz/PdfValueDrive.h"
#include "support/bytes/CodecIo.h"
#include "support/common/HexBytes.h"
#include "support/common/ScratchFolder.h"
#include "support/images/BilevelImage.h"
#include "support/images/ImageFileBuilder.h"
#include "support/images/ImageSamples.h"
#include "support/images/Jbig2Builder.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfFileBuilder.h"
#include "support/pdf/PdfMemoryDocument.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/pdf/PdfSampleFile.h"
#include "support/pdf/QpdfFixture.h"
#include "tools/gen/books/ByteBuilder.h"
#include "tools/gen/books/EpubBookBuilder.h"
#include "tools/gen/books/VelmResPart.h"

namespace {

// AES-CBC of text with PKCS #7 padding under key, the IV in front.
Bytes AesCbcData(const std::string& text, const Bytes& key)
{
    Bytes plain(text.begin(), text.end());
    // There is always padding, from 1 to 16 bytes: a text of 14 bytes gets two bytes of value 2,
    // and one that fills its blocks gets a whole block of 16s. A decoder reads the last byte to
    // learn how many to take off.
    const size_t pad = 16 - plain.size() % 16;
    plain.insert(plain.end(), pad, uint8_t(pad));
    // A fixed IV makes the same text and key give the same bytes, so the seeds do not change
    // between runs.
    const Bytes iv = HexBytes("00112233445566778899aabbccddeeff");
    unsigned char* out = nullptr;
    int length = 0;
    CryptoEncrypt(plain.data(), int(plain.size()), key.data(), int(key.size()), iv.data(), 16, &out, &length,
                  CryptoAlgorithm::kAesCbc);
    Bytes data = iv;
    // CryptoEncrypt hands back its result in a new buffer, which is copied here and then freed. If
    // it gives none, the data is the IV alone.
    if (out != nullptr)
        data.insert(data.end(), out, out + length);
    std::free(out);
    return data;
}

} // namespace

// Each vector gives six seeds: three passwords, each with and without the provider bit. The
// encrypted text is made once for each vector and is the same in all six, so only the way to the
// key varies.
void PdfSecuritySeeds(SeedFolder& seeds)
{
    const std::string text = "A secret title";
    const uint16_t number = 2;
    for (const QpdfEncryptVector& v : kQpdfVectors) {
        const Bytes key = HexBytes(v.key);
        // The data starts out as the plain text and stays so unless the revision is 4 or 5, the
        // two for which it is encrypted below.
        Bytes data(text.begin(), text.end());
        uint8_t cfMethod = 0;
        uint8_t flags = 4 | 2; // ID and Length
        if (v.revision == 4) {
            // AES-128 under the object key of object 2, generation 0.
            Bytes material = key;
            // The PDF standard makes the key of an object from the file key, three bytes of the
            // object number with the low one first, two of the generation and, for AES, four fixed
            // bytes. Only the low byte of number is filled in here, so it must stay under 256.
            for (uint8_t b : {uint8_t(number), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0x73),
                              uint8_t(0x41), uint8_t(0x6C), uint8_t(0x54)})
                material.push_back(b);
            unsigned char* digest = nullptr;
            int digestLength = 0;
            CryptoDigest(material.data(), int(material.size()), &digest, &digestLength, CryptoDigestId::kMd5);
            // The MD5 digest, 16 bytes, is the AES-128 key. It is copied into a Bytes before its
            // buffer is freed in the next step.
            data = AesCbcData(text, Bytes(digest, digest + digestLength));
            std::free(digest);
            cfMethod = 2;
            // Bit 1 is set when the metadata is left in the clear. A reader needs it because in
            // revision 4 that choice goes into the making of the file key.
            flags |= 8 | (v.encryptMetadata ? 0 : 1);
        } else if (v.revision == 5) {
            // Revision 5 uses the file key as it is, with no key for each object, so number plays
            // no part in this data.
            data = AesCbcData(text, key);
            cfMethod = 3;
            flags |= 8;
        }
        for (const char* password : {"user", "owner", "wrong"}) {
            for (bool provider : {false, true}) {
                // The order here is the order in the input, both for the sizes and for the
                // contents. Fields that a revision does not use may be empty and then take up just
                // their size byte.
                const Bytes fields[6] = {HexBytes(v.o),  HexBytes(v.u),           HexBytes(v.oe),
                                         HexBytes(v.ue), HexBytes(kQpdfVectorId), Text(password)};
                FuzzInputWriter w;
                // The parts up to the key length have a fixed size, so a reader can find the six
                // field sizes without looking at anything else.
                w.Byte(uint8_t(v.version))
                    .Byte(uint8_t(flags | (provider ? 16 : 0)))
                    .U32(uint32_t(v.keyBits))
                    .U32(uint32_t(-4))
                    .Byte(cfMethod)
                    .U16(uint16_t(v.revision == 5 ? 32 : 16));
                // All six sizes come first and the six contents after them. A size is one byte, so
                // no field may be longer than 255.
                for (const Bytes& f : fields)
                    w.Byte(uint8_t(f.size()));
                for (const Bytes& f : fields)
                    w.Append(f);
                w.U16(number).Append(data);
                std::string label = std::string(v.name) + "-" + password + (provider ? "-provider" : "");
                // The name of a vector may hold spaces, which become dashes so that the label is
                // one word.
                for (char& c : label)
                    if (c == ' ')
                        c = '-';
                seeds.Add(label, w.Bytes());
            }
        }
    }
}

namespace {

// PDF byte streams: the header (flags, two windows, inline-image piece),
// a script of window operations (operation, 16-bit argument; bit 7 of the
// operation picks the second window), then the file.
Bytes PdfByteStreamInput(uint8_t flags, uint16_t startA, int16_t lengthA, uint16_t startB, int16_t lengthB,
                         uint16_t piece, std::initializer_list<std::pair<uint8_t, uint16_t>> steps, const Bytes& file)
{
    // The signed lengths are written as their 16-bit patterns, so -1 goes in as 0xFFFF and the
    // target has to read it back as signed.
    FuzzInputWriter w;
    w.Byte(flags).U16(startA).U16(uint16_t(lengthA)).U16(startB).U16(uint16_t(lengthB)).U16(piece);
    // The count is a single byte, so a script has at most 255 steps. Each takes three bytes, and
    // the file starts right after the last one.
    w.Byte(uint8_t(steps.size()));
    for (const auto& [operation, argument] : steps)
        w.Byte(operation).U16(argument);
    return w.Append(file).Bytes();
}

} // namespace

void PdfByteStreamSeeds(SeedFolder& seeds)
{
    // Operations of the target's script.
    enum : uint8_t {
        // These values, 0 to 12, are written into the seeds, so their order is part of the input
        // format: a new operation in the middle would change the meaning of all that come after
        // it.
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
    // Joined to an operation with |, this bit sends it to the second window. It leaves room for
    // 128 operations below it.
    constexpr uint8_t kB = 0x80;
    // The line ends are mixed on purpose: CR LF after the header, a lone CR ahead of "stream" and
    // LF in most other places, so reading by line meets each of them.
    const Bytes pdf = Text("%PDF-1.4\r\n1 0 obj\n<< /Length 5 >>\rstream\r\nabcde\nendstream\nendobj\n"
                           "trailer\n<< /Root 1 0 R >>\nstartxref\n9\n%%EOF\n");
    // The line limits go from 64 down to 4 and 1, so lines are cut off as well as read whole. A
    // step back such as uint16_t(-21) is stored as 65515, the same 16 bits.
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
    // 37 is odd, so the bytes run through all 256 values before they repeat, and a byte read from
    // the wrong place shows up at once.
    Bytes ramp;
    for (int i = 0; i < 600; ++i)
        ramp.push_back(uint8_t(i * 37 + 11));
    // The first two reads, 3 and 5 bits, fill one byte exactly; 12 then leaves the position in the
    // middle of a byte. 31, 32 and 33 lie on both sides of a 32-bit word. Byte reads follow the
    // bit reads with no reset between them, so they meet whatever position those leave.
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
    // The windows overlap: the first covers bytes 100 to 399 of the file, the second 50 to 449.
    // Steps on the two take turns, so a position kept in common by mistake would show. The reads
    // of 500 ask for more than either window holds.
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
    // These three share the image and have no steps, so the count is 0 and the file follows at
    // once. They differ only in the flags and in the size of the piece.
    seeds.Add("inline-scan", PdfByteStreamInput(4 | 2, 0, -1, 0, -1, 3, {}, image));
    seeds.Add("inline-bytes", PdfByteStreamInput(4, 0, -1, 0, -1, 0x105, {}, image));
    seeds.Add("inline-pass", PdfByteStreamInput(0, 0, -1, 0, -1, 17, {}, image));
    // The first window is 10 bytes long and the read asks for 12; the second is empty and is still
    // asked for 4. The piece is a single byte.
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
    // Several strings stop inside a character: "utf16le" after half a unit, "gbk-fallback" and
    // "big5" after a lead byte. "utf16be" has a surrogate pair, D83D DE00, which is one character
    // in two units. "docencoding" has no byte order mark and so has to be read byte by byte.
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
    // The room is 5 in every seed, so the bounded conversions run out of space on the longer
    // strings and have to stop early.
    for (const Seed& s : list)
        seeds.Add(s.label, FuzzInputWriter().Byte(s.codePage).Byte(5).Append(s.text).Bytes());
}

// PDF syntax for the lexer: a flags byte (raw byte operations between
// tokens, a small window buffer), then the text.
void PdfLexerSeeds(SeedFolder& seeds)
{
    // The name comes to 131 characters once #41 is read as A, past the 127 that the PDF standard
    // gives as a limit for names. The escape sits at the very end, behind the long run.
    const std::string longName = "/" + std::string(130, 'N') + "#41";
    // 4294967297 is 2^32 + 1, which would turn into 1 if it were kept in 32 bits. The text of
    // "junk" is given its length, 19, because it holds a NUL that would end it early.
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
    // The page, the number and the stream are written to out one after another, so the "written"
    // seed holds all three in a row. The document is declared first and so outlives the values
    // made with it.
    CPdfDocumentDouble doc;
    MemoryFileOp out({});
    CDPKValue page;
    CDPKDict::Create(page, &doc, 1, 3, 0);
    CDPKDict* dict = page.GetDict();
    dict->Set(DPKNames::Type, PdfName(DPKNames::Page));
    dict->Set(DPKNames::Parent, PdfRef(2, 0));
    CDPKValue box;
    CDPKArray::Create(box, &doc, 0, 0, 0);
    // Create fills in a value passed to it, so the lambda makes a new one for each number and
    // returns it for Append. 791.5 makes the writer put out a fraction next to whole numbers.
    for (double v : {0.0, 0.0, 612.0, 791.5})
        box.GetArray()->Append([v] {
            CDPKValue real;
            CDPKReal::Create(real, -1, 0, v);
            return real;
        }());
    dict->Set(DPKNames::Rect, box);
    // After the byte order mark this holds the bytes of an open parenthesis and a carriage return,
    // and NULs as well, none of which a writer can put in a literal string without care. The NULs
    // are also why the length, 8, is given.
    const std::string utf16("\xfe\xff\x00(\x00\r\x4e\x2d", 8);
    // One byte above 0x7F, balanced parentheses, a backslash and a tab: the characters that need
    // thought when a string is written in parentheses.
    const std::string latin("caf\xe9 (1) \\ \t", 12);
    // The loop goes over addresses, not copies, so that comparing with &utf16 tells which string
    // it has: that one goes under T, the other under Contents.
    for (const std::string* text : {&utf16, &latin}) {
        CDPKValue string;
        CDPKString::Create(string, nullptr, 0, 0, 0, reinterpret_cast<const uint8_t*>(text->data()), int(text->size()));
        dict->Set(text == &utf16 ? DPKNames::T : DPKNames::Contents, string);
    }
    // The key has a space, a number sign and parentheses, which a name can only hold as # and two
    // hex digits. The value has a space too, so the rule is tried on both sides of an entry.
    dict->Set(doc.Name("Odd Name#(x)"), PdfName(doc.Name("A B")));
    CDPKValue number;
    // This integer is used twice: as the Rotate entry of the page and, below, written by itself.
    CDPKInteger::Create(number, 4, 0, -17);
    dict->Set(DPKNames::Rotate, number);
    page.Write(&out);
    number.Write(&out);
    // A stream the engine makes, compressed as it is written.
    CDPKStreamData* holder = CDPKStreamData::Create();
    const std::string content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET\n";
    // The Length of 0 is not the size of anything: the content is 37 bytes, and the compressed
    // size is not known before the stream is written.
    holder->SetDataAndDict(&doc, reinterpret_cast<const uint8_t*>(content.data()), int32_t(content.size()),
                           doc.Dict({{"Filter", PdfName(DPKNames::FlateDecode)}, {"Length", PdfInteger(0)}}));
    CDPKValue stream;
    CDPKStream::CreateInMemory(stream, &doc, 1, 5, 0, holder);
    stream.Write(&out);
    seeds.Add("written", out.Bytes());

    // The streams test a wrong Length: the first is right, the second says 2 for five bytes, the
    // third refers to its own object, and the fourth says 99, past the end of the input. "deep"
    // nests 300 arrays and then leaves 40 open. "inline-image" has its length spelled out, 41,
    // since its four pixels begin with a NUL.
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

// Stream dictionaries with every filter and predictor, each over data its
// filters decode, behind the flags byte and the dictionary's length.
void PdfFilterChainSeeds(SeedFolder& seeds)
{
    // Only the dictionary has a length in front; the stream data is the rest of the input. A
    // dictionary must therefore stay under 65536 characters.
    auto add = [&seeds](const std::string& label, uint8_t flags, const std::string& dictionary, const Bytes& data) {
        seeds.Add(label, FuzzInputWriter()
                             .Byte(flags)
                             .U16(uint16_t(dictionary.size()))
                             .Append(Text(dictionary))
                             .Append(data)
                             .Bytes());
    };
    const Bytes sample = Sample(3000);
    // This is the only dictionary here that states a Length. The others leave it out, so the end
    // of their data is the end of the input.
    add("none", 0, "<< /Length 3000 >>", sample);
    // The number given to Encode must go with the filter named in the same line: here 12 with
    // ASCIIHexDecode, below 10 with A85, 8 with RunLengthDecode, 6 with LZW, 4 with Flate and,
    // further down, 2 with CCITTFaxDecode.
    add("asciihex", 0, "<< /Filter /ASCIIHexDecode >>", CodecIo::Encode(12, sample, nullptr).bytes);
    add("ascii85", 0, "<< /Filter /A85 >>", CodecIo::Encode(10, sample, nullptr).bytes);
    add("runlength", 0, "<< /Filter /RunLengthDecode >>", CodecIo::Encode(8, sample, nullptr).bytes);
    add("lzw", 0, "<< /Filter /LZWDecode >>", CodecIo::Encode(6, sample, nullptr).bytes);
    // EarlyChange decides whether the codes get wider one code early. Encoder and dictionary must
    // both say 0, or the decoder would lose its place at the first change of width.
    LzwParams late;
    late.earlyChange = 0;
    add("lzw-early-change", 0, "<< /Filter /LZW /DecodeParms << /EarlyChange 0 >> >>",
        CodecIo::Encode(6, sample, &late).bytes);
    add("flate", 0, "<< /Filter /FlateDecode >>", CodecIo::Encode(4, sample, nullptr).bytes);
    // Predicted rows: the PNG tags in turn, TIFF on packed and wide samples.
    const struct {
        // The shapes include rows that do not end on a byte and pixels smaller than a byte. The
        // last has predictor 5, neither TIFF nor PNG, so its rows go in unchanged.
        int predictor, columns, colors, bits;
    } shapes[] = {{10, 7, 1, 8},  {11, 5, 3, 8}, {12, 9, 1, 1}, {13, 4, 4, 16}, {14, 6, 2, 4},
                  {15, 11, 3, 2}, {2, 8, 3, 8},  {2, 13, 1, 4}, {2, 5, 2, 16},  {5, 4, 1, 8}};
    for (const auto& shape : shapes) {
        // Rounds up to whole bytes: 9 columns of one bit take 2 bytes, and 11 columns of three
        // 2-bit colours, 66 bits, take 9.
        const size_t rowBytes = size_t(shape.columns * shape.colors * shape.bits + 7) / 8;
        // The distance to the pixel on the left, in whole bytes and at least 1, as PNG has it:
        // three 2-bit colours give 1, and four 16-bit colours give 8.
        const size_t bpp = size_t(shape.colors * shape.bits + 7) / 8;
        Bytes rows;
        // PNG takes the row above the first one to be all zeros, so previous starts that way.
        Bytes previous(rowBytes, 0);
        Bytes row(rowBytes);
        Bytes filtered(rowBytes);
        for (size_t r = 0; r < 12; ++r) {
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = uint8_t(i * 13 + r * 7);
            if (shape.predictor >= 10) {
                // Each row has its own tag, whatever PNG predictor the dictionary names: the 12
                // rows go through 0 to 4 twice and then take 0 and 1. A reader has to obey the tag
                // of the row, not the number in Predictor.
                const int tag = int(r % 5);
                Predictor::PngApply(tag, filtered.data(), row.data(), previous.data(), rowBytes, bpp);
                rows.push_back(uint8_t(tag));
                rows.insert(rows.end(), filtered.begin(), filtered.end());
            } else {
                // TiffApply works in place, so it gets a copy, and row keeps the values that were
                // there before.
                filtered = row;
                if (shape.predictor == 2)
                    Predictor::TiffApply(filtered.data(), rowBytes, shape.colors, shape.bits,
                                         size_t(shape.columns * shape.colors));
                rows.insert(rows.end(), filtered.begin(), filtered.end());
            }
            // The next row is predicted from the values before filtering, since those are what a
            // decoder has at that point.
            previous = row;
        }
        const std::string parms = "/Predictor " + std::to_string(shape.predictor) + " /Columns " +
                                  std::to_string(shape.columns) + " /Colors " + std::to_string(shape.colors) +
                                  " /BitsPerComponent " + std::to_string(shape.bits);
        // The column count is left out of the label. Predictor, colours and bits are already
        // different for every shape, so no two labels meet; a new shape has to keep it that way.
        const std::string label = "predictor-" + std::to_string(shape.predictor) + "-" + std::to_string(shape.colors) +
                                  "x" + std::to_string(shape.bits);
        add("flate-" + label, 0, "<< /Filter /FlateDecode /DecodeParms << " + parms + " >> >>",
            CodecIo::Encode(4, rows, nullptr).bytes);
        add("lzw-" + label, 0, "<< /Filter /LZWDecode /DecodeParms << " + parms + " >> >>",
            CodecIo::Encode(6, rows, nullptr).bytes);
    }
    // Filters are undone in the order of the array, so the data is deflated first and put into hex
    // last. The rows have tag 2, which adds the row above: 1 2 3 stays as it is, and 1 1 1 becomes
    // 2 3 4.
    add("chain", 0, "<< /Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 3 >>] >>",
        CodecIo::Encode(12, CodecIo::Encode(4, Bytes{2, 1, 2, 3, 2, 1, 1, 1}, nullptr).bytes, nullptr).bytes);
    // The short keys F and DP take the place of Filter and DecodeParms. The first row has tag 0
    // and stays 1 2; the second adds the row above and becomes 2 3.
    add("abbreviations", 0, "<< /F /Fl /DP << /Predictor 12 /Columns 2 >> >>",
        CodecIo::Encode(4, Bytes{0, 1, 2, 2, 1, 1}, nullptr).bytes);

    // The dictionary of the "fax" seed repeats these numbers in its text, as Columns 64 and Rows
    // 16, so a change here has to be made there too.
    const int width = 64, height = 16;
    const Bytes page = BilevelImage::MakePage(width, height, 5);
    FaxParams fax;
    fax.k = -1;
    fax.columns = width;
    add("fax", 0, "<< /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 /Rows 16 /BlackIs1 true >> >>",
        CodecIo::Encode(2, page, &fax).bytes);
    const Bytes jbig2 = Jbig2Builder::PageWithMmrRegion(width, height, Jbig2Builder::Mmr(page, width));
    // These three carry the same page and differ only in JBIG2Globals: none, object 1 0, or object
    // 2 0.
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
    // The JPEG 2000 data begins only after 23 bytes of other text, so a decoder that expects its
    // signature at the start will not find it there.
    Bytes jasper = Text("....Creator: JasPer....");
    jasper.insert(jasper.end(), jpx.begin(), jpx.end());
    add("jpx-jasper", 0, "<< /Filter /JPX >>", jasper);
    // There are two filters but just one entry in DecodeParms, so the second filter has no
    // parameters to look up.
    add("djvu-wavelet", 0, "<< /Filter [/DjVuDecode /WaveletDecode] /DecodeParms [<< /Components 3 >>] >>", sample);
    Bytes encrypted = CodecIo::Encode(4, sample, nullptr).bytes;
    // A XOR with one value undoes itself: a second pass with 0x5A gives back the Flate data. The
    // seeds that use these bytes have flag 1, while "crypt-identity" has flag 0 and goes over data
    // that was not changed.
    for (auto& b : encrypted)
        b ^= 0x5A;
    add("crypt-document", 1, "<< /Filter /FlateDecode >>", encrypted);
    add("crypt-own", 1, "<< /Filter [/Crypt /Fl] /DecodeParms [<< /Name /Other >> null] >>", encrypted);
    add("crypt-missing", 1, "<< /Filter [/Crypt /Fl] /DecodeParms [<< /Name /Missing >> null] >>", encrypted);
    add("crypt-identity", 0, "<< /Filter [/Crypt /Fl] >>", CodecIo::Encode(4, sample, nullptr).bytes);
    add("crypt-late", 1, "<< /Filter [/Fl /Crypt] >>", encrypted);
    // Every part is of the wrong kind: a number and an unknown name among the filters, and a
    // number where the parameters should be.
    add("broken", 2, "<< /Filter [/FlateDecode 5 /Bogus] /DecodeParms 7 >>", sample);
    // A row of 33 colours and 2147483647 columns would take about 70.9 billion bytes, far past
    // what 32 bits can hold, so the size has to be checked before a row buffer is made.
    add("refused-rows", 0, "<< /Filter /Fl /DecodeParms << /Predictor 12 /Colors 33 /Columns 2147483647 >> >>",
        CodecIo::Encode(4, sample, nullptr).bytes);
}

// Whole files for the file parser: each form of cross-reference data, object
// streams, damage that leads to reconstruction, linearization with a hint
// stream, and the sample document encrypted by qpdf in every revision.
void PdfFileSeeds(SeedFolder& seeds)
{
    // Writes the five objects that most of the files below share: catalog, page tree, page,
    // content stream and Info. It has to come before the cross-reference data, which needs their
    // offsets. The author is UTF-16 in hex with a byte order mark, the title a plain string.
    const auto document = [](PdfFileBuilder& b) {
        b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        b.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>");
        b.Stream(4, "", "BT /F1 12 Tf (Hello) Tj ET", true);
        b.Object(5, "<</Title(Seed)/Author<FEFF005A006F00EB>>>");
    };
    // Takes a copy of the text so far, so the builder can go on after a seed is added, as it does
    // for the update section below.
    const auto add = [&seeds](const std::string& label, const PdfFileBuilder& b) {
        seeds.Add(label, Bytes(b.Text().begin(), b.Text().end()));
    };
    // An entry of the table is 18 characters and its line end. CR LF makes it the 20 bytes the PDF
    // standard asks for; LF alone makes 19, so a reader that steps by 20 would drift by one byte
    // an entry.
    for (const std::string lineEnd : {"\r\n", "\n"}) {
        PdfFileBuilder b;
        document(b);
        const int64_t x = b.XrefTable(6, lineEnd);
        b.Trailer("/Size 6/Root 1 0 R/Info 5 0 R/ID[<0102><0304>]");
        b.StartXref(x);
        add(lineEnd.size() == 2 ? "classic" : "classic-19-byte-entries", b);
        // An update section redefining the Info.
        b.Object(5, "<</Title(Updated)>>");
        // The second object 5 is already written, and the new section lists just two runs of one
        // entry each, object 0 and object 5. The rest must be found by way of Prev, which is the
        // offset of the first table.
        const int64_t update = b.XrefTable(b.Entries(6), {{0, 1}, {5, 1}}, lineEnd);
        b.Trailer("/Size 6/Root 1 0 R/Info 5 0 R/Prev " + std::to_string(x));
        b.StartXref(update);
        add(lineEnd.size() == 2 ? "update" : "update-19-byte-entries", b);
    }
    {
        PdfFileBuilder b;
        document(b);
        // The offset of the table is not kept, because no startxref follows. The table and the
        // trailer are there, but the end of the file does not lead to them.
        b.XrefTable(6);
        b.Trailer("/Size 6/Root 1 0 R/Info 5 0 R");
        add("no-startxref", b);
    }
    {
        PdfFileBuilder b;
        b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        // Objects 2, 3 and 5 are packed into object 6. The content, object 4, has to stay outside,
        // since a stream cannot be put in an object stream.
        b.ObjectStream(6,
                       {{2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"},
                        {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>"},
                        {5, "<</Title(Packed)>>"}},
                       true);
        b.Stream(4, "", "0 0 m 10 10 l S", true);
        // Object 7 is the cross-reference stream itself, so there are 8 rows. A row has 7 bytes:
        // one for the type, four for the offset or the stream's number and two for the generation
        // or index.
        const int64_t x = b.XrefStream(7, b.Rows(8), {1, 4, 2}, "/Size 8/Root 1 0 R/Info 5 0 R", true);
        b.StartXref(x);
        add("xref-stream-object-stream", b);
    }
    {
        PdfFileBuilder b;
        document(b);
        b.ObjectStream(7, {{6, "(six)"}});
        // Only rows 6 and 7 get real values, and Index [6 2] names just these two. Row 6 says that
        // the object is the first one inside object stream 7; row 7 gives the offset of that
        // stream.
        std::vector<PdfFileBuilder::Row> rows(9, PdfFileBuilder::Row{0, 0, 0});
        rows[6] = {2, 7, 0};
        rows[7] = {1, b.Offset(7), 0};
        const int64_t stm = b.XrefStream(8, rows, {1, 4, 2}, "/Size 9/Index[6 2]");
        // The table stops at object 5, so object 6 can be reached only by way of XRefStm. The
        // stream has to be written ahead of the trailer, which needs its offset.
        const int64_t x = b.XrefTable(b.Entries(9), {{0, 6}});
        b.Trailer("/Size 9/Root 1 0 R/XRefStm " + std::to_string(stm));
        b.StartXref(x);
        add("hybrid", b);
    }
    {
        PdfFileBuilder b;
        // The zeros hold ten places each for the hint stream's offset and the file's length,
        // neither of which is known yet.
        b.Object(1, "<</Linearized 1/H[0000000000 60]/O 3/E 900/N 2/T 800/L 0000000000>>");
        b.Object(2, "<</Type/Catalog/Pages 6 0 R>>");
        b.Object(3, "<</Type/Page/Parent 6 0 R>>");
        // The page offset hint table: 13 header fields and then one bit for each of the two pages.
        // The first field is the least number of objects in a page, 1, and the third says that the
        // difference takes one bit, so the bits 0 and 1 mean one and two objects.
        std::vector<std::pair<uint32_t, int>> fields = {{1, 32}, {0, 32}, {1, 16}, {0, 32}, {0, 16},
                                                        {0, 32}, {0, 16}, {0, 32}, {0, 16}, {0, 16},
                                                        {0, 16}, {0, 16}, {0, 16}, {0, 1},  {1, 1}};
        std::string data = PdfFileBuilder::Bits(fields);
        // The second table starts here, and S in the stream's dictionary has to give this offset.
        // The 290 bits of the first table take 37 bytes, as a string holds whole bytes only.
        const size_t shared = data.size();
        data += PdfFileBuilder::Bits({{7, 32}, {0, 32}, {0, 32}, {0, 32}});
        const int64_t hint = b.Stream(4, "/S " + std::to_string(shared), data);
        b.Object(5, "<</Type/Page/Parent 6 0 R>>");
        b.Object(6, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>");
        const int64_t x = b.XrefTable(7);
        b.Trailer("/Size 7/Root 2 0 R");
        b.StartXref(x);
        std::string text = b.Text();
        // Ten digits and the closing NUL, the width of the zeros they replace.
        char digits[11];
        std::snprintf(digits, sizeof digits, "%010lld", (long long)hint);
        // Ten characters replace ten, so nothing behind them moves and the offsets in the table
        // stay right. The 3 skips "/H[".
        text.replace(text.find("/H[") + 3, 10, digits);
        // The size can be taken at this point because neither replacement changes it.
        std::snprintf(digits, sizeof digits, "%010lld", (long long)text.size());
        text.replace(text.find("/L 0000000000") + 3, 10, digits);
        seeds.Add("linearized", Text(text));
    }
    // The options are passed on to qpdf after the two passwords and the key length. "user" in each
    // row must be the same as the password given to MakeQpdfEncrypted below.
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
        // A failed call leaves out that one seed and says so on stderr; the loop goes on, so the
        // other seeds do not depend on qpdf.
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
    // Red and blue sit in opposite corners of an area of 200 by 100, so a page that is turned or
    // mirrored the wrong way looks different.
    const std::string marks = "1 0 0 rg 0 80 40 20 re f 0 0 1 rg 160 0 40 20 re f";
    // The same marks on a page turned by 90 degrees with units twice as large, so the two pages of
    // the seed can be compared.
    PdfTestPage turned{marks};
    turned.entries = "/Rotate 90/UserUnit 2";
    seeds.Add("marks", Text(PdfPagesFile({{marks}, turned})));
    // The clip ends at y = 50 while the triangle goes up to 90, so its upper part is cut off. The
    // dashed line comes after Q, when the clip is gone.
    PdfTestPage clipped{"q 0 0 100 50 re W n 0.5 g 10 10 m 190 90 l 10 90 l h f Q q 2 w [4 2] 0 d 0 0 m 200 100 c S Q"};
    seeds.Add("clips", Text(PdfPagesFile({clipped})));
    PdfTestPage layered{"1 0 0 rg 0 0 50 50 re f /OC /oc1 BDC 0 0 1 rg 100 0 50 50 re f EMC"};
    layered.resources = "<</Properties<</oc1 5 0 R>>>>";
    // The three mentions of object 5 belong together: oc1 in the page's resources, the entry in
    // OCGs and the one in OFF. As the layer is off, the blue square is hidden and the red one
    // stays.
    seeds.Add("layers", Text(PdfPagesFile({layered}, "/OCProperties<</OCGs[5 0 R]/D<</OFF[5 0 R]>>>>",
                                          {{5, "<</Type/OCG/Name(L)>>"}})));
    // Box and unit multiply to 1e60, which a double holds but a float does not. The second page of
    // the seed opens three q and closes none.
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
    // The font is object 5 and its four glyphs are objects 6 to 9, for the codes 97 to 100. The
    // font matrix makes 100 glyph units one unit of text, so at size 20 each glyph advances 20.
    // The font lists itself in its resources, which is what lets the last glyph show text in the
    // same font and so lead back to itself.
    std::vector<std::pair<int, std::string>> glyphs = {
        {5, "<</Type/Font/Subtype/Type3/FontBBox[0 0 100 100]/FontMatrix[0.01 0 0 0.01 0 0]/CharProcs<</a 6 0 R/b 7 0 "
            "R/c 8 0 R/d 9 0 R>>/Encoding<</Differences[97/a/b/c/d]>>/FirstChar 97/LastChar 100/Widths[100 100 100 "
            "100]/Resources<</Font<</T3 5 0 R>>>>>>"}};
    // The loop must run once for each entry of procs, and the numbers from 6 on are the ones
    // CharProcs names above. Length is taken from the string, so a procedure can be changed
    // without counting.
    for (int i = 0; i < 4; ++i)
        glyphs.emplace_back(6 + i, "<</Length " + std::to_string(procs[i].size()) + ">>stream\n" + procs[i] +
                                       "\nendstream");
    // The second string is turned a quarter to the left by Tm. The -500 in the array moves on by
    // half of the font size, 10 units.
    PdfTestPage type3{"0 0 1 rg BT /T3 20 Tf 10 40 Td (abcd) Tj 0 1 -1 0 100 0 Tm [(dcba) -500 (a)] TJ ET"};
    type3.resources = "<</Font<</T3 5 0 R>>>>";
    seeds.Add("type3", Text(PdfPagesFile({type3}, "", glyphs)));
}

// Outlines (nested, named destinations in Dests and a name tree, a loop),
// links of every action kind and annotations to remove and save.
void PdfNavigationSeeds(SeedFolder& seeds)
{
    // The keys are the object numbers that the references use. There are two loops: items 21 and
    // 22 name each other as Next, and the name tree's nodes 30 and 31 each have the other as a
    // kid. The destination intro is in Dests and leaf in the name tree, so both places must be
    // searched.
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
    // The first page has its annotations in a direct array that mixes references with dictionaries
    // written in place. The second refers to an array in object 12, which is added below.
    AddPdfPages(objects, 3, 2, 5,
                {{0, "/Annots[10 0 R 11 0 R <</Subtype/Link/Rect[60 0 90 20]/A<</S/URI/URI(http://x.y)>>>> "
                     "<</Subtype/Link/Rect[0 30 9 39]/A<</S/Launch/F null/Win<</F(x.exe)/P(-v)>>>>>> "
                     "<</Subtype/Link/Rect[0 40 9 49]/A<</S/GoToR/F(o.pdf)/D[0/Fit]>>>> "
                     "<</Subtype/Link/Rect[0 50 9 59]/A<</S/Named/N/NextPage>>>>]"},
                 {1, "/Annots 12 0 R"}});
    // This has to be in the map before PdfFileOfObjects writes it. The action is of the JavaScript
    // kind but carries no script.
    objects[12] = "[<</Subtype/Link/Rect[0 0 1 1]/A<</S/JavaScript>>>>]";
    seeds.Add("outline-and-links", Text(PdfFileOfObjects(objects)));
    // The offsets in the file count from its own header, so with the junk in front each is 100
    // less than the true position in the input.
    seeds.Add("junk-before-header", Text(std::string(100, 'j') + PdfFileOfObjects(objects)));
}

void PdfDocumentSeeds(SeedFolder& seeds)
{
    // Used twice: as a seed of its own and as the file from which qpdf makes the last three.
    const std::string plain = PdfSampleFile(3);
    seeds.Add("plain", Text(plain));
    seeds.Add("layers", Text(PdfSampleFile(2, "%PDF-1.5\n", true)));
    seeds.Add("junk-before-header", Text(std::string(64, '#') + PdfSampleFile(1)));
    PdfFileBuilder tree;
    tree.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    // The root is among its own kids and again among those of object 5, so a walk needs a check
    // for cycles. The page, object 3, hangs under both nodes. CropBox and Rotate are set here for
    // the pages to inherit, and the turn is negative.
    tree.Object(2, "<</Type/Pages/Count 4/Kids[3 0 R 5 0 R 2 0 R]/CropBox[0 0 300 300]/Rotate -90>>");
    tree.Object(3, "<</Type/Page/MediaBox[0 0 612 792]/UserUnit 2>>");
    // The count of 900 is far more than the objects of the file could supply, so it cannot be used
    // to size anything.
    tree.Object(5, "<</Type/Pages/Count 900/Kids[6 0 R 3 0 R 2 0 R]>>");
    // 450.5 is neither whole nor a multiple of 90, so a reader has to round it or turn it down.
    tree.Object(6, "<</Type/Page/Rotate 450.5/Resources<</ExtGState<</G<</BM/Multiply>>>>>>/Contents 7 0 R>>");
    tree.Stream(7, "", "0 0 m 10 10 l S");
    const int64_t xref = tree.XrefTable(8);
    tree.Trailer("/Size 8/Root 1 0 R");
    tree.StartXref(xref);
    seeds.Add("damaged-tree", tree.Bytes());

    // The process number in the name keeps runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvia-seeds-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "plain.pdf").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // qpdf opens the file.
    std::ofstream(in, std::ios::binary) << plain;
    // The empty string is the user password, so the file opens without one. The closing "--" ends
    // the encryption options; without it qpdf would take the file names for more of them.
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
        // qpdf takes the input first and the output last, after all options.
        args.push_back(in);
        args.push_back(out);
        // When qpdf cannot be run or reports anything but success, this form is left out without a
        // message and the next one is tried.
        if (RunQpdf(args) != 0)
            continue;
        std::ifstream file(out, std::ios::binary);
        seeds.Add(form.label, Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    // By now the seeds have been given the bytes themselves, so the files are no longer needed.
    std::filesystem::remove_all(folder);
}
