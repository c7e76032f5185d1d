// The filter chain of a stream: names to filter ids, the stages built from
// Filter and DecodeParms (and their abbreviations), broken entries, the
// Crypt stage of documents with crypt filters, and the JasPer rule.
#include "Engine/PDF/Filter/DecodeChain.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>
#include <string>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/PDF/Filter/CryptStream.h"
#include "Engine/PDF/Filter/DecodeStages.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "support/bytes/CodecIo.h"
#include "support/pdf/PdfStreamFile.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;
using DictMaker = std::function<CDPKValue(CPdfDocumentDouble&)>;

// The 12-character phrase repeats, and the added i / 4096 raises the characters by one every 4096
// bytes, so data longer than that is not purely periodic. Byte 4096 falls on phrase index 4, an
// 'a', and comes out as 'b'.
Bytes Plain(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t("stream data "[i % 12] + i / 4096);
    return out;
}

// The 4 is the encoder's number for deflate. It happens to equal the FlateDecode filter id, but
// the two numberings differ elsewhere.
Bytes Deflate(const Bytes& in) { return CodecIo::Encode(4, in, nullptr).bytes; }

// The stream types from the outermost stage down to the raw window.
std::vector<int> ChainTypes(CDPKByteStream* stream)
{
    // The type is recorded before the test for the end, so the raw window appears as the last
    // entry. A null stream gives an empty list.
    std::vector<int> types;
    while (stream != nullptr) {
        int type = stream->GetStreamType();
        types.push_back(type);
        // Types below 3 are taken to have no source. The walk has to stop here because the cast
        // below is valid for filter stages alone.
        if (type < 3)
            break;
        stream = static_cast<CDPKFilterStream*>(stream)->GetSource();
    }
    return types;
}

// Filters hold a reference to this record and write to it even from their destructor, so a Log has
// to be declared before the Chain that uses it. The -1 values mean that SetObject has not been
// called.
struct Log {
    int number = -1;
    int generation = -1;
    int resets = 0;
    int decrypts = 0;
    int destroyed = 0;
};

// XORs every byte with a key; optionally drops trailing bytes (as AES
// padding does) or fails.
class XorCryptFilter final : public CDPKCryptFilter {
public:
    XorCryptFilter(Log& log, uint8_t key, int32_t trim = 0, bool fail = false)
        : m_log(log), m_key(key), m_trim(trim), m_fail(fail)
    {
    }
    // Counting destruction lets a test see that the decoding chain took over the filter and
    // deleted it exactly once.
    ~XorCryptFilter() override { ++m_log.destroyed; }
    int SetObject(int number, int generation) override
    {
        m_log.number = number;
        m_log.generation = generation;
        return 1;
    }
    int Reset() override
    {
        ++m_log.resets;
        return 1;
    }
    // On entry length is the number of source bytes, on success the number of valid output bytes:
    // 1000 bytes with a trim of 16 leave 984. The call is counted before the failure test, and a
    // failing call leaves both destination and length untouched.
    int Decrypt(const uint8_t* source, uint8_t* destination, int32_t& length) override
    {
        ++m_log.decrypts;
        if (m_fail)
            return 0;
        for (int32_t i = 0; i < length; ++i)
            destination[i] = source[i] ^ m_key;
        length -= m_trim;
        return 1;
    }

private:
    Log& m_log;
    uint8_t m_key;
    int32_t m_trim;
    bool m_fail;
};

// XOR undoes itself, so this helper encrypts test data that XorCryptFilter with the same key turns
// back.
Bytes Xor(Bytes bytes, uint8_t key)
{
    for (auto& b : bytes)
        b ^= key;
    return bytes;
}

// One stream of a document set up by prepare.
struct Chain {
    // The order matters: prepare runs first, so the security settings and filter id changes are in
    // place before the dictionary is built and the stream is opened. The stream is object 7,
    // generation 3, which are the numbers a crypt filter is then given.
    Chain(const Bytes& body, const DictMaker& dict, const std::function<void(CPdfDocumentDouble&)>& prepare = nullptr)
        : file(doc)
    {
        if (prepare)
            prepare(doc);
        size_t index = file.Add(body);
        stream = file.Stream(index, dict(doc), 7, 3);
        // This can be null, as with a Filter that is neither a name nor an array, so tests of such
        // entries check decoded before using it.
        decoded = static_cast<CDPKStream*>(stream.GetObject())->OpenDecoded();
    }
    // The body of the destructor runs before the members are destroyed, so the stages are released
    // while the document, file and stream value still exist.
    ~Chain()
    {
        if (decoded != nullptr)
            decoded->Release();
    }
    // May be called repeatedly on one chain; the tests expect each call to deliver the data from
    // the beginning again.
    Bytes Read() { return ReadDecoded(decoded); }
    std::vector<int> Types() { return ChainTypes(decoded); }
    // The stage at depth (0 the outermost).
    CDPKByteStream* Stage(int depth)
    {
        CDPKByteStream* s = decoded;
        for (int i = 0; i < depth && s != nullptr; ++i)
            s = static_cast<CDPKFilterStream*>(s)->GetSource();
        return s;
    }

    // Members are built in this order and file is constructed from doc, so doc has to stay ahead
    // of it.
    CPdfDocumentDouble doc;
    PdfStreamFile file;
    CDPKValue stream;
    CDPKByteStream* decoded = nullptr;
};

TEST(DecodeChainTest, FilterIdsFromNames)
{
    struct Case {
        const char* name;
        int32_t id;
    };
    // Full names and their abbreviations share an id. Matching is exact: a different case or a
    // trailing space gives -1, and JBIG2Decode has no short form.
    const Case cases[] = {
        {"ASCIIHexDecode", 1},
        {"AHx", 1},
        {"ASCII85Decode", 2},
        {"A85", 2},
        {"LZWDecode", 3},
        {"LZW", 3},
        {"FlateDecode", 4},
        {"Fl", 4},
        {"RunLengthDecode", 5},
        {"RL", 5},
        {"CCITTFaxDecode", 6},
        {"CCF", 6},
        {"JBIG2Decode", 7},
        {"DCTDecode", 8},
        {"DCT", 8},
        {"JPXDecode", 9},
        {"JPX", 9},
        {"Crypt", 10},
        {"DjVuDecode", 11},
        {"WaveletDecode", 12},
        {"Wavelet", 12},
        {"flatedecode", -1},
        {"FlateDecode ", -1},
        {"JBIG2", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DPKFilterIdFromName(nullptr, c.name), c.id) << c.name;
    EXPECT_EQ(DPKFilterIdFromName(nullptr, nullptr), -1);

    CPdfDocumentDouble doc;
    // A new document maps each id to itself, so the results have to equal those found without a
    // document.
    for (const Case& c : cases)
        EXPECT_EQ(DPKFilterIdFromName(&doc, c.name), c.id) << c.name << " through the identity table";
    // The table is indexed by the id the name normally has. Entry 8 set to 25 changes the result
    // for DCT, and entry 1 set to 4 makes AHx read as Flate.
    EXPECT_TRUE(doc.SetFilterIdEntry(8, 25));
    EXPECT_TRUE(doc.SetFilterIdEntry(1, 4));
    // Entries 10 and 0 are refused, so Crypt keeps its id 10 whatever else is remapped.
    EXPECT_FALSE(doc.SetFilterIdEntry(10, 1));
    EXPECT_FALSE(doc.SetFilterIdEntry(0, 1));
    EXPECT_EQ(DPKFilterIdFromName(&doc, "DCT"), 25);
    EXPECT_EQ(DPKFilterIdFromName(&doc, "AHx"), 4);
    EXPECT_EQ(DPKFilterIdFromName(&doc, "Crypt"), 10);
}

TEST(DecodeChainTest, OneFilterWithItsParameters)
{
    // The data is deflated without the tag byte that PNG prediction expects before each row, so
    // this test looks at how the stage was set up and does not read it.
    const Bytes plain = Plain(500);
    Chain c(Deflate(plain), [](CPdfDocumentDouble& d) {
        return d.Dict({{"Filter", d.NameValue("FlateDecode")},
                       {"DecodeParms", d.Dict({{"Predictor", PdfInteger(12)}, {"Columns", PdfInteger(5)}})}});
    });
    EXPECT_EQ(c.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamWindow}));
    auto* flate = static_cast<CDPKFlateStream*>(c.decoded);
    ASSERT_NE(flate->GetPredictor(), nullptr);
    // Five columns of one 8-bit color make 5 bytes per row and 1 byte per pixel. Colors and
    // BitsPerComponent are absent from the dictionary and take their defaults, 1 and 8.
    EXPECT_EQ(flate->GetPredictor()->GetRowBytes(), 5);
    EXPECT_EQ(flate->GetPredictor()->GetBytesPerPixel(), 1);
    // The record holds 1 for a Predictor of 12, not the number from the dictionary, whereas
    // Columns is kept as given.
    EXPECT_EQ(flate->GetRecord().predictor, 1);
    EXPECT_EQ(flate->GetRecord().columns, 5);
    EXPECT_EQ(flate->GetRecord().colors, 1);
    EXPECT_EQ(flate->GetRecord().bitsPerComponent, 8);
}

TEST(DecodeChainTest, FilterArrayWithParameterArray)
{
    const Bytes plain = Plain(3000);
    // The data is deflated first and then written as ASCII85, the reverse of the decoding order.
    // The 10 is the encoder's number for ASCII85; as a filter id, 10 would be Crypt.
    Bytes body = CodecIo::Encode(10, Deflate(plain), nullptr).bytes;
    Chain c(body, [](CPdfDocumentDouble& d) {
        // Parameters belong to filters by position, so the null holds the place of ASCII85Decode
        // and the dictionary goes to FlateDecode.
        return d.Dict({{"Filter", d.Array({d.NameValue("ASCII85Decode"), d.NameValue("FlateDecode")})},
                       {"DecodeParms", d.Array({CDPKValue::Null(),
                                                d.Dict({{"Predictor", PdfInteger(2)}, {"Colors", PdfInteger(3)}})})}});
    });
    // The first filter of the array sits next to the raw window and the last one is outermost, so
    // the types appear in the opposite order to the Filter array.
    EXPECT_EQ(c.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamASCII, kDPKStreamWindow}));
    auto* flate = static_cast<CDPKFlateStream*>(c.decoded);
    ASSERT_NE(flate->GetPredictor(), nullptr);
    // Three colors of 8 bits make a pixel of 3 bytes, which with the default of one column is also
    // a whole row. The 3000 bytes therefore split into 1000 full rows.
    EXPECT_EQ(flate->GetPredictor()->GetBytesPerPixel(), 3);
    // One pixel per row: TIFF differencing changes nothing.
    EXPECT_EQ(c.Read(), plain);
}

TEST(DecodeChainTest, AbbreviatedKeysStandInOnlyForMissingOnes)
{
    // Two rows of one tag byte and four data bytes. Tag 2 adds the row above: the first row has
    // zeros above it and stays 1 1 1 1, the second becomes 1+1 = 2 in each place. Getting rows
    // back unchanged thus shows that no predictor ran.
    const Bytes rows{2, 1, 1, 1, 1, 2, 1, 1, 1, 1};
    const Bytes predicted{1, 1, 1, 1, 2, 2, 2, 2};
    struct Case {
        const char* label;
        DictMaker dict;
        Bytes expected;
    };
    auto parms = [](CPdfDocumentDouble& d, int predictor) {
        return d.Dict({{"Predictor", PdfInteger(predictor)}, {"Columns", PdfInteger(4)}});
    };
    const Case cases[] = {
        {"F and DP",
         [&](CPdfDocumentDouble& d) {
             return d.Dict({{"F", d.NameValue("Fl")}, {"DP", parms(d, 12)}});
         },
         predicted},
        {"Filter wins over F",
         [&](CPdfDocumentDouble& d) {
             // If F were used, the deflated bytes would be taken for hexadecimal text and the
             // result would not match.
             return d.Dict({{"Filter", d.NameValue("Fl")}, {"F", d.NameValue("AHx")}, {"DP", parms(d, 12)}});
         },
         predicted},
        {"DecodeParms null: DP",
         [&](CPdfDocumentDouble& d) {
             // A null DecodeParms counts as missing, so DP supplies the predictor.
             return d.Dict(
                 {{"Filter", d.NameValue("FlateDecode")}, {"DecodeParms", CDPKValue::Null()}, {"DP", parms(d, 12)}});
         },
         predicted},
        {"DecodeParms wins over DP",
         [&](CPdfDocumentDouble& d) {
             // Predictor 1 means no prediction. The DecodeParms entry does nothing to the data but
             // still keeps DP from being used, so the tag bytes remain in the output.
             return d.Dict(
                 {{"Filter", d.NameValue("FlateDecode")}, {"DecodeParms", parms(d, 1)}, {"DP", parms(d, 12)}});
         },
         rows},
        {"parameters of the wrong type are defaults",
         [&](CPdfDocumentDouble& d) {
             // A name where a number belongs is treated as if Predictor were absent. The stream is
             // still inflated, just without prediction.
             return d.Dict(
                 {{"Filter", d.NameValue("FlateDecode")},
                  {"DecodeParms", d.Dict({{"Predictor", d.NameValue("Twelve")}, {"Columns", PdfInteger(4)}})}});
         },
         rows},
        {"parameters by reference",
         [&](CPdfDocumentDouble& d) {
             // The parameters become object 9 of the same document, so the reference can be
             // resolved when the chain is opened.
             d.Put(9, 0, parms(d, 12));
             return d.Dict({{"Filter", d.NameValue("FlateDecode")}, {"DecodeParms", PdfRef(9, 0)}});
         },
         predicted},
    };
    for (const Case& c : cases) {
        Chain chain(Deflate(rows), c.dict);
        EXPECT_EQ(chain.Read(), c.expected) << c.label;
        chain.doc.Put(9, 0, CDPKValue::Null());
    }
}

TEST(DecodeChainTest, BrokenFilterEntries)
{
    const Bytes plain = Plain(100);
    // A bad element does not refuse the stream: the stages before it are built and an empty stage
    // is put on top, so reading gives no bytes.
    Chain element(Deflate(plain), [](CPdfDocumentDouble& d) {
        return d.Dict({{"Filter", d.Array({d.NameValue("FlateDecode"), PdfInteger(5)})}});
    });
    EXPECT_EQ(element.Types(), (std::vector<int>{kDPKStreamEmpty, kDPKStreamFlate, kDPKStreamWindow}));
    EXPECT_TRUE(element.Read().empty());

    // In contrast to a bad array element, a Filter that is itself a number or a dictionary gives
    // no chain at all.
    Chain number(Deflate(plain), [](CPdfDocumentDouble& d) { return d.Dict({{"Filter", PdfInteger(5)}}); });
    EXPECT_EQ(number.decoded, nullptr);
    Chain dict(Deflate(plain), [](CPdfDocumentDouble& d) { return d.Dict({{"Filter", d.Dict({})}}); });
    EXPECT_EQ(dict.decoded, nullptr);

    // An unknown name also ends in an empty stage. The stored bytes are not passed on as if they
    // had been decoded.
    Chain unknown(plain, [](CPdfDocumentDouble& d) { return d.Dict({{"Filter", d.NameValue("BogusDecode")}}); });
    EXPECT_EQ(unknown.Types(), (std::vector<int>{kDPKStreamEmpty, kDPKStreamWindow}));
    EXPECT_TRUE(unknown.Read().empty());

    // With no Filter the window itself is the decoded stream, and it delivers the stored bytes
    // unchanged.
    Chain none(plain, [](CPdfDocumentDouble& d) { return d.Dict({{"Length", PdfInteger(100)}}); });
    EXPECT_EQ(none.Types(), (std::vector<int>{kDPKStreamWindow}));
    EXPECT_EQ(none.Read(), plain);
}

TEST(DecodeChainTest, RemappedFilterIds)
{
    const Bytes plain = Plain(100);
    // Id 25 has no decoding stage here, so the remapped DCTDecode behaves like an unknown filter.
    Chain dct(
        plain,
        [](CPdfDocumentDouble& d) {
            return d.Dict({{"Filter", d.NameValue("DCTDecode")}});
        },
        [](CPdfDocumentDouble& d) { d.SetFilterIdEntry(8, 25); });
    EXPECT_EQ(dct.Types(), (std::vector<int>{kDPKStreamEmpty, kDPKStreamWindow}));
    EXPECT_TRUE(dct.Read().empty());

    // ASCIIHexDecode read as FlateDecode.
    Chain swapped(
        Deflate(plain),
        [](CPdfDocumentDouble& d) {
            return d.Dict({{"Filter", d.NameValue("AHx")}});
        },
        [](CPdfDocumentDouble& d) { d.SetFilterIdEntry(1, 4); });
    EXPECT_EQ(swapped.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamWindow}));
    EXPECT_EQ(swapped.Read(), plain);
}

TEST(DecodeChainTest, JasPerDataGoesToTheWaveletStage)
{
    struct Case {
        size_t markAt;
        int type;
    };
    // The mark is 15 bytes long. At offset 100 it ends at byte 114 and is found; at offset 114 it
    // is not, so only the beginning of the data is searched.
    for (const Case& c : {Case{0, kDPKStreamWavelet}, Case{100, kDPKStreamWavelet}, Case{114, kDPKStreamJPX},
                          Case{200, kDPKStreamJPX}}) {
        Bytes body(300, 'x');
        const std::string mark = "Creator: JasPer";
        std::copy(mark.begin(), mark.end(), body.begin() + long(c.markAt));
        Chain chain(body, [](CPdfDocumentDouble& d) { return d.Dict({{"Filter", d.NameValue("JPXDecode")}}); });
        EXPECT_EQ(chain.decoded->GetStreamType(), c.type) << c.markAt;
        // The body is filler and not an image, so both kinds of stage have to end without output.
        EXPECT_TRUE(chain.Read().empty()) << c.markAt;
    }
}

// A document with crypt filters (V 4, StmF StdCF) whose filters XOR.
std::function<void(CPdfDocumentDouble&)> CryptDocument(Log& log, double version = 4, int32_t trim = 0,
                                                       bool fail = false)
{
    // The log is captured by reference and must outlive the document; the other settings are
    // copied, since the returned function runs after this call has ended.
    return [&log, version, trim, fail](CPdfDocumentDouble& d) {
        d.securityActive = true;
        d.securityVersion = version;
        d.stmF = "StdCF";
        // Each lookup makes a new filter that its stage will own. The two names use different
        // keys, so decrypting with the wrong one cannot give the expected data, and other names
        // get null.
        d.makeCryptFilter = [&log, trim, fail](const char* name) -> CDPKCryptFilter* {
            if (std::string(name) == "StdCF")
                return new XorCryptFilter(log, 0x5C, trim, fail);
            if (std::string(name) == "Other")
                return new XorCryptFilter(log, 0x33, trim, fail);
            return nullptr;
        };
    };
}

TEST(DecodeChainTest, CryptFiltersDecryptAtTheHead)
{
    const Bytes plain = Plain(5000);
    // The log stands outside the inner block so that the filter's destruction can be checked after
    // the chain is gone.
    Log log;
    {
        // The data is deflated and then encrypted, so decryption has to come first when reading,
        // directly on the raw window.
        Chain c(
            Xor(Deflate(plain), 0x5C),
            [](CPdfDocumentDouble& d) {
                return d.Dict({{"Filter", d.NameValue("FlateDecode")}});
            },
            CryptDocument(log));
        EXPECT_EQ(c.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamCrypt, kDPKStreamWindow}));
        EXPECT_EQ(c.doc.lookedUp, std::vector<std::string>{"StdCF"});
        EXPECT_EQ(log.number, 7);
        EXPECT_EQ(log.generation, 3);
        EXPECT_EQ(c.Read(), plain);
        EXPECT_EQ(c.Read(), plain);
        // Two reads make two resets and two decryptions: the stage decrypts its whole input in one
        // call per pass and starts over for the next.
        EXPECT_EQ(log.resets, 2);
        EXPECT_EQ(log.decrypts, 2);
    }
    EXPECT_EQ(log.destroyed, 1);

    // Without a Filter the Crypt stage is the whole chain.
    Log bare;
    Chain unfiltered(
        Xor(plain, 0x5C), [](CPdfDocumentDouble& d) { return d.Dict({}); }, CryptDocument(bare));
    EXPECT_EQ(unfiltered.Types(), (std::vector<int>{kDPKStreamCrypt, kDPKStreamWindow}));
    EXPECT_EQ(unfiltered.Read(), plain);
}

TEST(DecodeChainTest, CryptStageOnlyWhereTheDocumentUsesCryptFilters)
{
    const Bytes plain = Plain(300);
    struct Case {
        const char* label;
        bool active;
        double version;
        bool crypt;
    };
    // V decides the outcome: 3 and above get a Crypt stage, 2 and 2.1 do not. The body is not
    // encrypted, so the types are compared and the data is not read.
    const Case cases[] = {{"V 4", true, 4, true},  {"V 5", true, 5, true},      {"V 3", true, 3, true},
                          {"V 2", true, 2, false}, {"V 2.1", true, 2.1, false}, {"not active", false, 4, false}};
    for (const Case& c : cases) {
        Log log;
        Chain chain(
            Deflate(plain),
            [](CPdfDocumentDouble& d) {
                return d.Dict({{"Filter", d.NameValue("Fl")}});
            },
            [&](CPdfDocumentDouble& d) {
                CryptDocument(log, c.version)(d);
                // This has to follow the call above, which turns security on.
                d.securityActive = c.active;
            });
        std::vector<int> expected{kDPKStreamFlate, kDPKStreamWindow};
        // Position 1 lies between the Flate stage and the window.
        if (c.crypt)
            expected.insert(expected.begin() + 1, kDPKStreamCrypt);
        EXPECT_EQ(chain.Types(), expected) << c.label;
    }
}

TEST(DecodeChainTest, MetadataStoredInTheClearGetsNoCryptStage)
{
    const Bytes plain = Plain(400);
    for (bool encryptMetadata : {true, false}) {
        for (const char* type : {"Metadata", "XObject"}) {
            Log log;
            // Both conditions are needed. An XObject stays encrypted when EncryptMetadata is
            // false, and Metadata is encrypted when it is true; the body is stored to match, so a
            // wrong choice also shows up in the bytes read.
            const bool clear = !encryptMetadata && std::string(type) == "Metadata";
            Chain c(
                clear ? Deflate(plain) : Xor(Deflate(plain), 0x5C),
                [type](CPdfDocumentDouble& d) {
                    return d.Dict({{"Type", d.NameValue(type)}, {"Filter", d.NameValue("FlateDecode")}});
                },
                [&](CPdfDocumentDouble& d) {
                    CryptDocument(log)(d);
                    d.encryptMetadata = encryptMetadata;
                });
            std::vector<int> expected{kDPKStreamFlate, kDPKStreamWindow};
            if (!clear)
                expected.insert(expected.begin() + 1, kDPKStreamCrypt);
            EXPECT_EQ(c.Types(), expected) << type << " " << encryptMetadata;
            EXPECT_EQ(c.Read(), plain) << type << " " << encryptMetadata;
        }
    }
}

TEST(DecodeChainTest, StreamsNamingCryptUseTheirOwnFilter)
{
    const Bytes plain = Plain(2000);
    Log log;
    // The data uses the key of Other, while the document's StmF names StdCF. The stream's own
    // Crypt entry replaces the default, so there is one Crypt stage and StdCF is not even looked
    // up.
    Chain own(
        Xor(Deflate(plain), 0x33),
        [](CPdfDocumentDouble& d) {
            return d.Dict(
                {{"Filter", d.Array({d.NameValue("Crypt"), d.NameValue("FlateDecode")})},
                 {"DecodeParms",
                  d.Array({d.Dict({{"Type", d.NameValue("CryptFilterDecodeParms")}, {"Name", d.NameValue("Other")}}),
                           CDPKValue::Null()})}});
        },
        CryptDocument(log));
    EXPECT_EQ(own.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamCrypt, kDPKStreamWindow}));
    EXPECT_EQ(own.doc.lookedUp, std::vector<std::string>{"Other"});
    EXPECT_EQ(own.Read(), plain);

    // Crypt after another filter: its source has no length, so no buffer.
    Log late;
    // The data and the key would fit together here. The empty result comes from the position of
    // the Crypt stage, not from a wrong filter.
    Chain second(
        Deflate(Xor(plain, 0x5C)),
        [](CPdfDocumentDouble& d) {
            return d.Dict({{"Filter", d.Array({d.NameValue("FlateDecode"), d.NameValue("Crypt")})},
                           {"DecodeParms", d.Array({CDPKValue::Null(), d.Dict({{"Name", d.NameValue("StdCF")}})})}});
        },
        CryptDocument(late));
    EXPECT_EQ(second.Types(), (std::vector<int>{kDPKStreamCrypt, kDPKStreamFlate, kDPKStreamWindow}));
    EXPECT_EQ(static_cast<CDPKCryptStream*>(second.decoded)->GetCapacity(), 0);
    EXPECT_TRUE(second.Read().empty());
}

TEST(DecodeChainTest, IdentityCryptFilterKeepsTheBytes)
{
    const Bytes plain = Plain(700);
    Log log;
    // StmF Identity: no stage at all.
    Chain identity(
        Deflate(plain),
        [](CPdfDocumentDouble& d) {
            return d.Dict({{"Filter", d.NameValue("Fl")}});
        },
        [&](CPdfDocumentDouble& d) {
            CryptDocument(log)(d);
            // Set after CryptDocument, which would otherwise put StdCF back.
            d.stmF = "Identity";
        });
    EXPECT_EQ(identity.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamWindow}));
    EXPECT_EQ(identity.Read(), plain);

    // A Crypt entry without parameters means Identity too.
    Chain unnamed(
        Deflate(plain),
        [](CPdfDocumentDouble& d) {
            return d.Dict({{"Filter", d.Array({d.NameValue("Crypt"), d.NameValue("Fl")})}});
        },
        CryptDocument(log));
    EXPECT_EQ(unnamed.Read(), plain);

    // A crypt filter the document does not have: nothing.
    Chain missing(
        Deflate(plain),
        [](CPdfDocumentDouble& d) {
            return d.Dict({{"Filter", d.Array({d.NameValue("Crypt"), d.NameValue("Fl")})},
                           {"DecodeParms", d.Array({d.Dict({{"Name", d.NameValue("Missing")}}), CDPKValue::Null()})}});
        },
        CryptDocument(log));
    EXPECT_EQ(missing.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamCrypt, kDPKStreamWindow}));
    EXPECT_TRUE(missing.Read().empty());
}

// The security handler's own crypt filters behind the Crypt stage: RC4
// (encrypting is decrypting) and AES-256 with the file key.
TEST(DecodeChainTest, SecurityHandlersFiltersDecryptTheChain)
{
    static const uint8_t kFileKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    const Bytes plain = Plain(3000);
    const Bytes stored = Deflate(plain);

    CDPKCryptFilter rc4;
    ASSERT_EQ(rc4.Set("V2", 16, kFileKey), 1);
    // RC4 keys depend on the object, so the numbers have to be the 7 and 3 that Chain gives its
    // stream.
    ASSERT_EQ(rc4.SetObject(7, 3), 1);
    Bytes rc4Data = stored;
    int32_t length = int32_t(rc4Data.size());
    ASSERT_EQ(rc4.Decrypt(rc4Data.data(), rc4Data.data(), length), 1);

    Bytes padded = stored;
    // Padding adds 1 to 16 bytes, each holding the number added: 35 bytes need 16 - 3 = 13, and a
    // multiple of 16 gets a full block of 16.
    const uint8_t pad = uint8_t(16 - padded.size() % 16);
    padded.insert(padded.end(), pad, pad);
    const uint8_t iv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    unsigned char* out = nullptr;
    int outLength = 0;
    ASSERT_EQ(CryptoEncrypt(padded.data(), int(padded.size()), kFileKey, 32, iv, 16, &out, &outLength,
                            CryptoAlgorithm::kAesCbcPdf),
              0);
    // The initialization vector is stored in front of the encrypted data, where the AES filter
    // reads it from.
    Bytes aesData(iv, iv + 16);
    aesData.insert(aesData.end(), out, out + outLength);
    std::free(out);

    for (const auto& [method, data] : {std::pair<const char*, Bytes>{"V2", rc4Data}, {"AESV3", aesData}}) {
        // A structured binding cannot be captured by a lambda before C++20, so the method is
        // copied into a string that the nested lambdas can keep.
        const std::string name = method;
        Chain c(
            data,
            [](CPdfDocumentDouble& d) {
                return d.Dict({{"Filter", d.NameValue("FlateDecode")}});
            },
            [name](CPdfDocumentDouble& d) {
                d.securityActive = true;
                d.securityVersion = 5;
                d.stmF = "StdCF";
                d.makeCryptFilter = [name](const char*) -> CDPKCryptFilter* {
                    auto* filter = new CDPKCryptFilter;
                    // The V2 filter uses the first 16 bytes of the key and AESV3 all 32. The
                    // object number is not set here; that is done when the chain is built.
                    filter->Set(name.c_str(), name == "V2" ? 16 : 32, kFileKey);
                    return filter;
                };
            });
        EXPECT_EQ(c.Types(), (std::vector<int>{kDPKStreamFlate, kDPKStreamCrypt, kDPKStreamWindow})) << method;
        EXPECT_EQ(c.Read(), plain) << method;
        // A second pass has to restart the cipher state, or RC4 would go on from the middle of its
        // key stream.
        EXPECT_EQ(c.Read(), plain) << method << " again after a reset";
    }
}

TEST(DecodeChainTest, CryptStageDeliversOnlyWhatItDecrypted)
{
    const Bytes plain = Plain(1000);
    auto dict = [](CPdfDocumentDouble& d) { return d.Dict({}); };
    Log trimLog;
    // The filter reports 1000 - 16 = 984 bytes, and the stage has to end there and not at the size
    // of its input.
    Chain trimmed(Xor(plain, 0x5C), dict, CryptDocument(trimLog, 4, 16));
    EXPECT_EQ(trimmed.Read(), Bytes(plain.begin(), plain.end() - 16));

    Log failLog;
    Chain failed(Xor(plain, 0x5C), dict, CryptDocument(failLog, 4, 0, true));
    EXPECT_TRUE(failed.Read().empty());
    EXPECT_TRUE(failed.decoded->AtEnd());
    // The failure is remembered: reading and then asking for the end does not start another
    // decryption.
    EXPECT_EQ(failLog.decrypts, 1);
}

TEST(DecodeChainTest, CryptBufferIsBoundedByTheFile)
{
    Log log;
    // Each byte equals the key used below, so correctly decrypted output is all zeros.
    const Bytes file(100, 0x5C);
    MemoryFileOp memory(file);
    struct Case {
        int32_t start, length, fileSize, capacity;
        bool reads;
    };
    // The capacity is the smaller of the stream length and what the stated file size leaves after
    // the start. For start 10 in 100 bytes that is 90, and for 150 bytes of a stated 200 it is
    // 150, although the memory behind it has just 90 bytes from there on.
    const Case cases[] = {
        {10, 50, 100, 50, true},
        // A Length far beyond the end of the file buys no buffer.
        {10, 1 << 30, 100, 90, true},
        {100, 5, 100, 0, false},
        // The file is shorter than it claims: the one read comes up short.
        {10, 150, 200, 150, false},
    };
    for (const Case& c : cases) {
        CDPKFileStream* root =
            CDPKFileStream::Create(nullptr, &memory, 0, -1, c.fileSize, CDPKValue::Null(), nullptr, 1024);
        root->AddRef();
        CDPKRawStream* window = root->OpenWindow(c.start, c.length, CDPKValue::Null());
        auto* stage = new CDPKCryptStream(window, new XorCryptFilter(log, 0x5C));
        stage->AddRef();
        EXPECT_EQ(stage->GetCapacity(), c.capacity) << c.length;
        Bytes out = ReadDecoded(stage);
        // A short read gives no output at all, so the last case yields 0 bytes and not the 90 that
        // exist.
        EXPECT_EQ(out.size(), c.reads ? size_t(c.capacity) : 0u) << c.length;
        if (c.reads) {
            EXPECT_EQ(out, Bytes(size_t(c.capacity), 0));
        }
        stage->Release();
        root->Release();
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
