// Stream objects: creation of the three kinds, opening decoded data (a new
// chain every time), object keys, reference visits, and writing the stream
// frame of a stream in memory (with Flate on save) and of a stream read from
// the file (its raw bytes copied without touching the file's old data).
#include "Engine/PDF/Object/PdfStream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/IDPKDecoderSource.h"
#include "Engine/PDF/Object/StreamData.h"
#include "Engine/PDF/Parser/InlineImageStream.h"
#include "support/bytes/CodecIo.h"
#include "support/common/FailingAllocations.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/PdfWindow.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

// A repeatable pattern of printable bytes. Every row of 26 letters is shifted by 0, 1 or 2, so it
// starts a, b, c at positions 0, 26 and 52 and repeats after 78. A shorter result is the beginning
// of a longer one, which the tests that cut data short rely on.
Bytes Plain(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t('a' + i % 26 + (i / 26) % 3);
    return out;
}

// The cast does not check the tag, so the value must hold a stream. The pointer is borrowed and
// ends with the value.
CDPKStream* Object(const CDPKValue& value) { return static_cast<CDPKStream*>(value.GetObject()); }

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Records what the stream object asks and hands the raw window back.
class RecordingDecoderSource final : public IDPKDecoderSource {
public:
    // Returning the raw window makes it the whole chain, so a caller reads undecoded bytes and its
    // Release applies to the window itself.
    CDPKByteStream* CreateDecodeChain(CDPKRawStream* raw, const CDPKValue& dictionary, int number, int generation,
                                      bool variant) const override
    {
        calls.push_back({dictionary.IsDict(), number, generation, variant});
        return raw;
    }
    CDPKByteStream* CreateFilterStream(CDPKRawStream*, const char*, CDPKParser*, CDPKByteStream* source,
                                       const CDPKValue&, int, int, bool) const override
    {
        return source;
    }
    struct Call {
        bool hasDictionary;
        int number;
        int generation;
        bool variant;
    };
    // Mutable because the interface's methods are const and the recording still has to grow.
    mutable std::vector<Call> calls;
};

// The filter layer, linked into every program with the engine, has installed
// itself before main; a stream object builds its chain through whatever
// source is installed, with its own number and generation.
TEST(PdfStreamTest, OpenDecodedAsksTheInstalledDecoderSource)
{
    // Kept so that it can be put back; the installed source is shared by the whole program and
    // later tests need the real one.
    const IDPKDecoderSource* filters = DPKGetDecoderSource();
    ASSERT_NE(filters, nullptr);

    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    // The body is plain although the dictionary names a filter. That works because the recording
    // source decodes nothing.
    size_t body = file.Add(Plain(40));
    CDPKValue stream = file.Stream(body, doc.Dict({{"Filter", doc.NameValue("FlateDecode")}}), 7, 3);
    RecordingDecoderSource recording;
    // The source is a local object, so the old one must be installed again before the test ends.
    // No ASSERT may come between the two calls, since its early return would leave a pointer to a
    // dead object installed.
    DPKSetDecoderSource(&recording);
    CDPKByteStream* decoded = Object(stream)->OpenDecoded();
    DPKSetDecoderSource(filters);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(ReadDecoded(decoded), Plain(40));
    decoded->Release();
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_TRUE(recording.calls[0].hasDictionary);
    EXPECT_EQ(recording.calls[0].number, 7);
    EXPECT_EQ(recording.calls[0].generation, 3);
    EXPECT_FALSE(recording.calls[0].variant);
}

TEST(PdfStreamTest, FileStreamsOpenIndependentlyEveryTime)
{
    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    const Bytes plain = Plain(100000);
    size_t body = file.Add(CodecIo::Encode(4, plain, nullptr).bytes);
    CDPKValue stream = file.Stream(body, doc.Dict({{"Filter", doc.NameValue("FlateDecode")}}), 12, 0);
    EXPECT_EQ(stream.GetTag(), kDPKTagStreamObject);
    EXPECT_EQ(Object(stream)->GetType(), kDPKTagStream);
    EXPECT_EQ(Object(stream)->GetObjNum(), 12);
    EXPECT_EQ(Object(stream)->GetDataOffset(), file.Offset(body));

    CDPKByteStream* first = Object(stream)->OpenDecoded();
    CDPKByteStream* second = Object(stream)->OpenDecoded();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    // Two chains over one shared window would move each other's position, so the windows at the
    // bottom must be different objects as well.
    EXPECT_NE(first->GetBaseStream(), second->GetBaseStream());
    first->Reset();
    // The first chain is left part way, the second is read from end to end, and then the first
    // must go on with byte 70000. Any shared position or buffer would show in that byte.
    for (int i = 0; i < 70000; ++i)
        first->NextByte();
    EXPECT_EQ(ReadDecoded(second), plain);
    EXPECT_EQ(first->NextByte(), plain[70000]);
    first->Release();
    second->Release();
    // The file's own stream keeps its window: reading it again works.
    EXPECT_EQ(ReadStreamObject(stream, 1000), plain);
}

TEST(PdfStreamTest, GraphicsResourcesReadStreamObjectsThroughTheEnginesAccess)
{
    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    const Bytes plain = Plain(5000);
    size_t body = file.Add(CodecIo::Encode(4, plain, nullptr).bytes);
    CDPKValue stream = file.Stream(body, doc.Dict({{"Filter", doc.NameValue("FlateDecode")}}));
    CDPKValue dict;
    DPKStreamDict(dict, stream);
    // The stream's own dictionary is handed out, not a copy of it.
    EXPECT_EQ(dict.GetDict(), Object(stream)->GetDict());
    std::vector<uint8_t> data;
    ASSERT_TRUE(DPKReadStreamData(stream, 1 << 20, data));
    EXPECT_EQ(data, plain);
    // A limit below the decoded size cuts the data and still counts as success. The 5000 bytes
    // from the previous read are replaced, not added to.
    ASSERT_TRUE(DPKReadStreamData(stream, 100, data));
    EXPECT_EQ(data, Bytes(plain.begin(), plain.begin() + 100));
    // A stream in memory without data reads back empty.
    CDPKValue memory;
    CDPKStream::CreateInMemory(memory, &doc, 0, 0, 0, CDPKStreamData::Create());
    ASSERT_TRUE(DPKReadStreamData(memory, 100, data));
    EXPECT_TRUE(data.empty());

    // Into a growing buffer: the limit holds whatever the hint says, a hint
    // far beyond the data reserves no more than the limit, and one far below
    // them only starts the buffer small.
    struct Case {
        int64_t limit;
        int64_t hint;
        size_t size;
    };
    // In the fourth case the hint is 5000 and the limit 4999: the limit wins for both the size and
    // the capacity. In the third, a hint of 10 must not keep all 5000 bytes from arriving.
    for (const Case& c : {Case{1 << 20, 0, 5000}, Case{100, 1 << 20, 100}, Case{1 << 20, 10, 5000},
                          Case{4999, 5000, 4999}, Case{0, 0, 0}}) {
        DPKStreamBuffer buffer;
        ASSERT_TRUE(DPKReadStreamBuffer(stream, c.limit, buffer, c.hint));
        ASSERT_EQ(buffer.size, c.size) << c.limit << " " << c.hint;
        EXPECT_LE(int64_t(buffer.capacity), std::max<int64_t>(c.limit, 0));
        // An empty buffer need not hold any memory, so its pointer is left alone.
        if (c.size > 0) {
            EXPECT_EQ(Bytes(buffer.data.get(), buffer.data.get() + buffer.size),
                      Bytes(plain.begin(), plain.begin() + long(c.size)));
        }
    }
    DPKStreamBuffer none;
    EXPECT_TRUE(DPKReadStreamBuffer(memory, 100, none));
    EXPECT_EQ(none.size, 0u);
}

TEST(PdfStreamTest, InlineImageStreamIsHandedOutAsItIs)
{
    PdfWindow content(std::string("\x01\x02 EI Q"));
    CPdfDocumentDouble doc;
    const CDPKValue dictionary = doc.Dict({{"Filter", doc.NameValue("AHx")}});
    auto* image = new CDPKInlineImageStream(nullptr, content.Get(), dictionary);
    // The test's own reference. It keeps the image alive after the stream value is dropped, so the
    // last count can be checked.
    image->AddRef();
    CDPKValue stream;
    CDPKStream::CreateInline(stream, &doc, 0, 0, 0, image);
    EXPECT_EQ(Object(stream)->GetDict(), dictionary.GetDict());
    // AddRef returns the new count, and three is the test, the stream object and this call. The
    // Release that follows undoes the probe.
    EXPECT_EQ(image->AddRef(), 3);
    image->Release();
    CDPKByteStream* opened = Object(stream)->OpenDecoded();
    EXPECT_EQ(opened, image);
    // Opening gave out the same object with one more reference: test, stream, opened and this
    // probe make four. Each Release and the Drop below takes one away, until the last Release
    // returns 0.
    EXPECT_EQ(image->AddRef(), 4);
    image->Release();
    opened->Release();
    stream.Drop();
    EXPECT_EQ(image->Release(), 0);
}

TEST(PdfStreamTest, ObjectKeysReachTheWindow)
{
    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    size_t body = file.Add(Plain(40));
    CDPKValue stream = file.Stream(body, doc.Dict({}), 21, 2);
    const uint8_t key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

    // 256 bits are refused although the array has the 32 bytes for them, and a null key is refused
    // at an accepted length. Neither attempt leaves a key behind.
    EXPECT_EQ(Object(stream)->SetKey(key, 256), 0);
    EXPECT_FALSE(Object(stream)->HasKey());
    EXPECT_EQ(Object(stream)->SetKey(nullptr, 40), 0);
    CDPKByteStream* plain = Object(stream)->OpenDecoded();
    plain->Release();
    // Without a key, opening the stream passes nothing to the document.
    EXPECT_TRUE(doc.objectKeys.empty());

    EXPECT_EQ(Object(stream)->SetKey(key, 40), 1);
    EXPECT_TRUE(Object(stream)->HasKey());
    // The length is given in bits and kept in bytes: 40 bits are 5 bytes, so the first five of the
    // array are the key.
    EXPECT_EQ(Object(stream)->GetKeyLength(), 5);
    CDPKByteStream* decoded = Object(stream)->OpenDecoded();
    ASSERT_EQ(doc.objectKeys.size(), 1u);
    // The key belongs to the raw window at the bottom of the chain, so it acts on the stored bytes
    // before any filter sees them. The object's number and generation go along with it.
    EXPECT_EQ(doc.objectKeys[0].window, decoded->GetBaseStream());
    EXPECT_EQ(doc.objectKeys[0].key, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(doc.objectKeys[0].keyBits, 40);
    EXPECT_EQ(doc.objectKeys[0].number, 21);
    EXPECT_EQ(doc.objectKeys[0].generation, 2);
    decoded->Release();

    // A second key replaces the first; 128 bits are 16 bytes.
    EXPECT_EQ(Object(stream)->SetKey(key, 128), 1);
    EXPECT_EQ(Object(stream)->GetKeyLength(), 16);
}

TEST(PdfStreamTest, VisitsTheReferencesOfItsDictionary)
{
    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    size_t body = file.Add(Plain(4));
    CDPKValue stream = file.Stream(body, doc.Dict({{"Length", PdfRef(8, 0)}, {"Resources", PdfRef(9, 1)}}));
    doc.Put(8, 0, PdfInteger(4));
    CRefVisitorDouble visitor(&doc);
    stream.VisitRefs(&visitor);
    // Object 9 is not in the document and its reference is marked as well. The marks follow key
    // order, Length before Resources.
    EXPECT_EQ(visitor.marked, (std::vector<std::pair<int, int>>{{8, 0}, {9, 1}}));
    doc.Put(8, 0, CDPKValue::Null());
}

// Output bytes written into a memory file.
std::string Written(MemoryFileOp& out) { return Str(out.Bytes()); }

// Builds indirect object 5 0 around a new holder. The holder is handed over to the stream, and the
// test does not release it.
CDPKValue MemoryStream(CPdfDocumentDouble& doc, const Bytes& data, const CDPKValue& dict)
{
    CDPKStreamData* holder = CDPKStreamData::Create();
    holder->SetDataAndDict(&doc, data.data(), int32_t(data.size()), dict);
    CDPKValue stream;
    CDPKStream::CreateInMemory(stream, &doc, 1, 5, 0, holder);
    return stream;
}

// The frame after the dictionary's own bytes.
std::string Frame(const Bytes& data) { return "stream\n" + Str(data) + "\nendstream\r"; }

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size is compared first, because the unsigned subtraction would wrap around if the tail
    // were longer than the text.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A stream the engine made reads back through its filters like a file's:
// FlateDecode bytes are plain until a save compresses them and inflated
// after; other filters decode the bytes held; a Filter of a wrong type gives
// nothing to read.
TEST(PdfStreamTest, StreamsInMemoryReadBackThroughTheirFilters)
{
    CPdfDocumentDouble doc;
    const Bytes plain = Plain(3000);
    const Bytes flate = CodecIo::Encode(4, plain, nullptr).bytes;
    const Bytes hello{'H', 'e', 'l', 'l', 'o'};
    // Both letter cases, a space between digits and the closing > are included; 48 65 6c 6C 6F
    // spells Hello.
    const Bytes hex = {'4', '8', ' ', '6', '5', '6', 'c', '6', 'C', '6', 'F', '>'};
    Bytes hexOfFlate;
    // The high four bits come first, so a byte 0x4F is written as the digits 4 and F. No closing >
    // is added here, so the end of the data ends the hex text.
    for (uint8_t byte : flate) {
        static const char kDigits[] = "0123456789ABCDEF";
        hexOfFlate.push_back(uint8_t(kDigits[byte >> 4]));
        hexOfFlate.push_back(uint8_t(kDigits[byte & 15]));
    }
    struct Case {
        const char* name;
        Bytes held;
        CDPKValue filter; // none: no Filter entry
        bool saveFirst;
        bool readable;
        Bytes expected;
    };
    const Case cases[] = {
        {"no filter", plain, CDPKValue(), false, true, plain},
        {"flate before a save", plain, doc.NameValue("FlateDecode"), false, true, plain},
        {"flate after a save", plain, doc.NameValue("FlateDecode"), true, true, plain},
        {"hex", hex, doc.NameValue("ASCIIHexDecode"), false, true, hello},
        {"hex then flate", hexOfFlate, doc.Array({doc.NameValue("ASCIIHexDecode"), doc.NameValue("FlateDecode")}),
         false, true, plain},
        // A single-name flate in an array is taken as already compressed.
        {"flate in an array", flate, doc.Array({doc.NameValue("FlateDecode")}), false, true, plain},
        {"filter of a wrong type", plain, PdfInteger(3), false, false, {}},
        {"empty", {}, CDPKValue(), false, true, {}},
    };
    for (const Case& c : cases) {
        // A case without a filter gets a dictionary with no Filter entry at all, which is not the
        // same as an entry holding an empty value.
        CDPKValue dict = c.filter.IsNone() ? doc.Dict({}) : doc.Dict({{"Filter", c.filter}});
        CDPKValue stream = MemoryStream(doc, c.held, dict);
        // Writing has the side effect of compressing the held bytes. The ASSERT makes sure the
        // read below really starts from compressed data, as the case would otherwise repeat the
        // one before it.
        if (c.saveFirst) {
            MemoryFileOp out({});
            Object(stream)->Write(&out);
            ASSERT_TRUE(Object(stream)->GetDataHolder()->IsCompressed()) << c.name;
        }
        std::vector<uint8_t> data;
        EXPECT_EQ(DPKReadStreamData(stream, 1 << 20, data), c.readable) << c.name;
        // When the read fails, what is left in data is not checked.
        if (c.readable) {
            EXPECT_EQ(data, c.expected) << c.name;
        }
    }
}

// An opened stream reads the bytes held when it was opened; the next one
// reads what the holder holds then. The raw stage under the chain is of the
// memory kind and carries the stream's dictionary.
TEST(PdfStreamTest, StreamsInMemoryOpenWhatTheyHoldNow)
{
    CPdfDocumentDouble doc;
    CDPKStreamData* holder = CDPKStreamData::Create();
    const Bytes plain = Plain(10);
    holder->SetDataAndDict(&doc, plain.data(), 10, doc.Dict({{"Length", PdfInteger(10)}}));
    CDPKValue stream;
    CDPKStream::CreateInMemory(stream, &doc, 1, 4, 0, holder);
    EXPECT_TRUE(Object(stream)->IsInMemory());
    EXPECT_EQ(Object(stream)->GetDataHolder(), holder);
    // Holder and stream share one dictionary, so a change made through either shows in the other.
    EXPECT_EQ(Object(stream)->GetDict(), holder->GetDictionary().GetDict());

    CDPKByteStream* first = Object(stream)->OpenDecoded();
    ASSERT_NE(first, nullptr);
    // There is no Filter entry, so the chain is just its raw stage and can be examined directly.
    EXPECT_EQ(first->GetStreamType(), kDPKStreamMemory);
    EXPECT_EQ(first->GetDict().GetDict(), holder->GetDictionary().GetDict());
    const Bytes other = Plain(4);
    // The data is replaced while the first stream is still open. That one must keep reading its 10
    // old bytes, and the second, opened afterwards, gets the 4 new ones.
    ASSERT_TRUE(holder->SetData(other.data(), 4));
    CDPKByteStream* second = Object(stream)->OpenDecoded();
    ASSERT_NE(second, nullptr);
    // Reads from the start until NextByte gives a negative value, which is how the end is
    // reported.
    const auto readAll = [](CDPKByteStream* s) {
        Bytes out;
        s->Reset();
        for (int c = s->NextByte(); c >= 0; c = s->NextByte())
            out.push_back(uint8_t(c));
        return out;
    };
    EXPECT_EQ(readAll(first), plain);
    EXPECT_EQ(readAll(second), other);
    // Positions past either end stand at that end.
    first->Seek(-5);
    EXPECT_EQ(first->Tell(), 0);
    first->Seek(1000);
    EXPECT_TRUE(first->AtEnd());
    EXPECT_EQ(first->NextByte(), -1);
    first->Release();
    second->Release();
}

TEST(PdfStreamTest, FlateStreamsInMemoryAreCompressedOnWrite)
{
    CPdfDocumentDouble doc;
    const Bytes plain = Plain(5000);
    CDPKValue stream = MemoryStream(doc, plain, doc.Dict({{"Filter", doc.NameValue("FlateDecode")}}));
    MemoryFileOp out({});
    int count = Object(stream)->Write(&out);
    EXPECT_EQ(count, int(out.Bytes().size()));
    CDPKStreamData* holder = Object(stream)->GetDataHolder();
    ASSERT_TRUE(holder->IsCompressed());
    // The holder now has the compressed bytes in place of the plain ones; they are copied here for
    // comparison with the output.
    Bytes compressed(holder->GetData(), holder->GetData() + holder->GetLength());
    // The dictionary goes before the frame and its text is not the subject here, so the end of the
    // output is compared.
    EXPECT_TRUE(EndsWith(Written(out), Frame(compressed)));
    EXPECT_EQ(CodecIo::Decode(5, compressed, nullptr).bytes, plain);
    CDPKValue length;
    Object(stream)->GetDict()->Get(length, DPKNames::Length);
    // Length must give the compressed size, which is known only after compression, so Write has to
    // set it before the dictionary goes out.
    EXPECT_EQ(length.GetInteger(), holder->GetLength());

    // Written again: compressed once only.
    MemoryFileOp again({});
    Object(stream)->Write(&again);
    // A second compression would change the bytes and leave data that one pass of the filter
    // cannot restore.
    EXPECT_EQ(again.Bytes(), out.Bytes());

    // New bytes are compressed at the next write.
    const Bytes other = Plain(300);
    // Replacing the data also has to end the compressed state; otherwise the next write would put
    // out these plain bytes under a Flate filter.
    holder->SetData(other.data(), 300);
    MemoryFileOp third({});
    Object(stream)->Write(&third);
    Bytes recompressed(holder->GetData(), holder->GetData() + holder->GetLength());
    EXPECT_EQ(CodecIo::Decode(5, recompressed, nullptr).bytes, other);
}

TEST(PdfStreamTest, FailedCompressionWritesPlainBytesWithoutFilter)
{
    CPdfDocumentDouble doc;
    // Large enough that compressing it runs into the refused allocations below.
    const Bytes plain = Plain(200000);
    CDPKValue stream = MemoryStream(doc, plain,
                                    doc.Dict({{"Filter", doc.NameValue("FlateDecode")},
                                              {"DecodeParms", doc.Dict({{"Predictor", PdfInteger(12)}})}}));
    MemoryFileOp out({});
    {
        // The inner scope ends the refusals before the checks, which need memory themselves. The
        // count shows that an allocation really was refused and that the failure path was taken.
        CFailingAllocations failing(150000);
        Object(stream)->Write(&out);
        EXPECT_GE(failing.Refused(), 1);
    }
    // The holder keeps its plain bytes after the failure, so no data is lost.
    EXPECT_FALSE(Object(stream)->GetDataHolder()->IsCompressed());
    EXPECT_TRUE(EndsWith(Written(out), Frame(plain)));
    CDPKDict* dict = Object(stream)->GetDict();
    CDPKValue value;
    dict->Get(value, DPKNames::Filter);
    // Plain bytes under a Filter entry could not be read back, so the entry has to go, and
    // DecodeParms with it since it describes that filter. Length then gives the plain size.
    EXPECT_TRUE(value.IsNull());
    dict->Get(value, DPKNames::DecodeParms);
    EXPECT_TRUE(value.IsNull());
    dict->Get(value, DPKNames::Length);
    EXPECT_EQ(value.GetInteger(), 200000);
}

TEST(PdfStreamTest, OtherStreamsInMemoryAreWrittenAsTheyAre)
{
    CPdfDocumentDouble doc;
    const Bytes plain = Plain(64);
    // Fl is the short form of FlateDecode, but compression on save goes by the full name, so this
    // stream is written unchanged like the hex one.
    for (const char* filter : {"ASCIIHexDecode", "Fl"}) {
        CDPKValue stream = MemoryStream(doc, plain, doc.Dict({{"Filter", doc.NameValue(filter)}}));
        MemoryFileOp out({});
        int count = Object(stream)->Write(&out);
        EXPECT_EQ(count, int(out.Bytes().size()));
        EXPECT_TRUE(EndsWith(Written(out), Frame(plain))) << filter;
        CDPKValue length;
        Object(stream)->GetDict()->Get(length, DPKNames::Length);
        // Nothing was compressed, so Write adds no Length entry to the dictionary either.
        EXPECT_TRUE(length.IsNull()) << filter;
    }
    // A holder without data: an empty frame.
    CDPKValue empty;
    CDPKStream::CreateInMemory(empty, &doc, 0, 0, 0, CDPKStreamData::Create());
    MemoryFileOp out({});
    // 18 is 7 for "stream\n", 1 for the line end after the empty data and 10 for "endstream\r". A
    // holder without a dictionary adds nothing in front.
    EXPECT_EQ(Object(empty)->Write(&out), 18);
    EXPECT_EQ(Written(out), "stream\n\nendstream\r");
}

TEST(PdfStreamTest, FileStreamsAreCopiedWithoutTouchingTheOldData)
{
    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    // One body read in 1 KiB pieces, one in 64 KiB pieces.
    const Bytes small = Plain(3000);
    Bytes large = Plain(200000);
    // Gives the large body a first byte of its own, since it would otherwise begin with the same
    // 3000 bytes as the small one.
    large[0] = 'X';
    size_t smallBody = file.Add(small);
    size_t largeBody = file.Add(large);
    CDPKValue a = file.Stream(smallBody, doc.Dict({{"Filter", doc.NameValue("FlateDecode")}}), 3);
    // The filter entry has a wrong type, which does not matter here: the raw bytes are copied and
    // never decoded.
    CDPKValue b = file.Stream(largeBody, doc.Dict({{"Filter", PdfInteger(5)}}), 4);
    // Output and source are the same file, so Write has to read from the old part and append at
    // the end, moving the one position back and forth.
    MemoryFileOp& out = file.File();
    // A copy made before anything is written, to compare the old part with afterwards.
    const Bytes original = out.Bytes();

    out.Seek(0, 2);
    int countA = Object(a)->Write(&out);
    int countB = Object(b)->Write(&out);
    const Bytes& after = out.Bytes();
    // Guards the comparison below, which would read past the end of a file that had become
    // shorter.
    ASSERT_GE(after.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), after.begin()));
    EXPECT_EQ(countA + countB, int(after.size() - original.size()));
    const std::string appended(after.begin() + long(original.size()), after.end());
    // The dictionaries' own bytes come from the object writer.
    EXPECT_NE(appended.find(Frame(small)), std::string::npos);
    EXPECT_TRUE(EndsWith(appended, Frame(large)));
    // The position is left at the end of the file, so whatever is written next follows on and does
    // not overwrite old data.
    EXPECT_EQ(out.Position(), int64_t(after.size()));
}

TEST(PdfStreamTest, FileStreamCutShortIsCompletedToItsLength)
{
    CPdfDocumentDouble doc;
    MemoryFileOp memory(Plain(100));
    // A root stream over the 100 bytes, built by hand so that the stream below can claim more data
    // than the file has. The AddRef after it is the test's own reference.
    CDPKFileStream* root = CDPKFileStream::Create(&doc, &memory, 0, -1, 100, CDPKValue::Null(), nullptr, 1024);
    root->AddRef();
    CDPKValue stream;
    // The data starts at 90 and is said to be 30 bytes long, while the file ends at 100. That
    // leaves 10 real bytes.
    CDPKStream::CreateFromParser(stream, &doc, 1, 2, 0, doc.Dict({}), root, 90, 30);
    memory.Seek(0, 2);
    int count = Object(stream)->Write(&memory);
    // The first 100 bytes are the source data, so what Write added starts after them.
    const std::string appended = Str(Bytes(memory.Bytes().begin() + 100, memory.Bytes().end()));
    EXPECT_EQ(count, int(appended.size()));
    Bytes expected = Plain(100);
    Bytes body(expected.begin() + 90, expected.end());
    // The 10 real bytes are followed by 20 zeros. The frame then has the full length the stream
    // claims, and endstream stands where a reader expects it.
    body.resize(30, 0);
    // The object is indirect, yet neither "2 0 obj" nor "endobj" appears: the stream's Write puts
    // out the dictionary and the stream frame, and nothing around them.
    EXPECT_EQ(appended, "<<>>" + Frame(body));
    // The stream goes first and the test's reference to the root after it, while the memory file
    // beneath both is still alive.
    stream.Drop();
    root->Release();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
