#include "Engine/Base/Stream/ODMStream.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"

#include "support/bytes/StreamFixtures.h"
#include "support/common/HexBytes.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ORVIA_UNITY_ID {

namespace {

using namespace EngineResult;

const Bytes kKey = HexBytes("2b7e151628aed2a6abf7158809cf4f3c");

// Standard AES-128-CTR through the library, the counter incremented as a
// 128-bit number.
Bytes ReferenceCtr(const Bytes& key16, const Bytes& iv, const Bytes& data)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size());
    int n = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key16.data(), iv.data()), 1);
    if (!data.empty()) {
        EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())), 1);
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int MakeCipherStream(IEosStream* inner, const Bytes& key, bool ivInStream, int mode, IEosStream** out,
                     const wchar_t* method = L"AES-128-CTR")
{
    const EosODMStreamParam param{inner, key.data(), static_cast<int>(key.size()), method,
                                  static_cast<unsigned char>(ivInStream ? 1 : 0)};
    return CreateStream(out, kEosStreamODM, &param, mode);
}

// Writes the plaintext through a writer in pieces and returns the stored part.
Bytes Seal(const Bytes& plain, const Bytes& key, bool ivInStream, size_t piece = 7000)
{
    Bytes buffer(plain.size() + 64);
    auto* memory = new CEosMemoryStream(buffer.data(), static_cast<int64_t>(buffer.size()), 0);
    IEosStream* writer = nullptr;
    EXPECT_EQ(MakeCipherStream(memory, key, ivInStream, kEosOpenWrite, &writer), kOk);
    if (!writer)
        return {};
    for (size_t pos = 0; pos < plain.size(); pos += piece) {
        const size_t n = std::min(piece, plain.size() - pos);
        EXPECT_EQ(writer->Write(plain.data() + pos, static_cast<int64_t>(n)), kOk);
    }
    EXPECT_EQ(writer->GetSize(), static_cast<int64_t>(plain.size()));
    EXPECT_EQ(writer->Close(), kOk);
    const int64_t stored = memory->GetSize();
    ReleaseStream(&writer);
    buffer.resize(static_cast<size_t>(stored));
    return buffer;
}

IEosStream* Reader(const Bytes& stored, const Bytes& key, bool ivInStream)
{
    IEosStream* reader = nullptr;
    EXPECT_EQ(MakeCipherStream(MakeGrowable(stored, kEosOpenNone), key, ivInStream, kEosOpenRead, &reader), kOk);
    return reader;
}

TEST(ODMStream, IvInStreamRoundTripAndStandardCiphertext)
{
    for (size_t n : {1u, 15u, 16u, 17u, 100u, 65535u, 65536u, 65541u, 200003u}) {
        const Bytes plain = SampleNoise(n, static_cast<uint32_t>(n));
        const Bytes stored = Seal(plain, kKey, true);
        ASSERT_EQ(stored.size(), n + 16) << n;
        const Bytes iv(stored.begin(), stored.begin() + 16);
        EXPECT_EQ(Bytes(stored.begin() + 16, stored.end()), ReferenceCtr(kKey, iv, plain)) << n;

        // Small reads go block by block; large ones decrypt in the caller's buffer.
        for (int64_t piece : {int64_t(5000), int64_t(65536 + 16), int64_t(1) << 20}) {
            IEosStream* reader = Reader(stored, kKey, true);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->GetSize(), static_cast<int64_t>(n)); // known before decryption
            EXPECT_EQ(ReadAll(reader, piece), plain) << n << " in pieces of " << piece;
            EXPECT_TRUE(reader->IsEOF());
            ReleaseStream(&reader);
        }
    }
    // Each encoding from the start draws a new IV.
    const Bytes plain = SampleText(64);
    EXPECT_NE(Seal(plain, kKey, true), Seal(plain, kKey, true));
}

TEST(ODMStream, WithoutIvTheCounterStartsAtZero)
{
    const Bytes plain = SampleNoise(70000, 3);
    const Bytes stored = Seal(plain, kKey, false);
    ASSERT_EQ(stored.size(), plain.size());
    // Byte 16 is the first of counter value 1, which standard CTR also uses.
    EXPECT_EQ(stored, ReferenceCtr(kKey, Bytes(16, 0), plain));
    IEosStream* reader = Reader(stored, kKey, false);
    EXPECT_EQ(reader->GetSize(), 70000);
    EXPECT_EQ(ReadAll(reader, 1 << 20), plain);
    ReleaseStream(&reader);
}

TEST(ODMStream, CounterCarriesAndWrapsAcross128Bits)
{
    // Parts longer than one 64 KB block compute each block's counter from
    // the IV: the sums must carry through every byte and wrap at 2^128.
    const Bytes plain = SampleNoise(3 * 65536 + 100, 9);
    for (const char* ivHex : {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "0000000000000000FFFFFFFFFFFFF000",
                              "00000000000000FFFFFFFFFFFFFFFFFF", "0123456789ABCDEF0123456789ABCDEF"}) {
        const Bytes iv = HexBytes(ivHex);
        const Bytes stored = Cat(iv, ReferenceCtr(kKey, iv, plain));
        IEosStream* reader = Reader(stored, kKey, true);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(ReadAll(reader, 65536), plain) << ivHex;
        ReleaseStream(&reader);
    }
}

TEST(ODMStream, SeekReadsTheSameBytes)
{
    const Bytes plain = SampleNoise(400000, 4);
    const Bytes stored = Seal(plain, kKey, true);
    IEosStream* reader = Reader(stored, kKey, true);
    ASSERT_EQ(reader->Seek(70000, kEosSeekBegin), kOk);
    unsigned char got[11] = {};
    int64_t n = 0;
    ASSERT_EQ(reader->Read(got, 11, &n), kOk);
    ASSERT_EQ(n, 11);
    EXPECT_EQ(0, std::memcmp(got, plain.data() + 70000, 11));
    // Back to the start decrypts again from the first byte.
    ASSERT_EQ(reader->Seek(5, kEosSeekBegin), kOk);
    ASSERT_EQ(reader->Read(got, 11, &n), kOk);
    EXPECT_EQ(0, std::memcmp(got, plain.data() + 5, 11));
    ASSERT_EQ(reader->SeekToBegin(), kOk);
    EXPECT_EQ(ReadAll(reader), plain);
    // A large read from the middle of a block: its rest, then whole groups.
    ASSERT_EQ(reader->Seek(70001, kEosSeekBegin), kOk);
    Bytes rest(200000);
    ASSERT_EQ(reader->Read(rest.data(), 200000, &n), kOk);
    ASSERT_EQ(n, 200000);
    EXPECT_EQ(0, std::memcmp(rest.data(), plain.data() + 70001, static_cast<size_t>(n)));
    ASSERT_EQ(reader->Seek(3, kEosSeekBegin), kOk); // backward after direct reads
    ASSERT_EQ(reader->Read(got, 11, &n), kOk);
    EXPECT_EQ(0, std::memcmp(got, plain.data() + 3, 11));

    // A clone reads the same part independently.
    IEosStream* clone = reader->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetType(), kEosStreamODM);
    ASSERT_EQ(clone->Open(kEosOpenRead), kOk);
    EXPECT_EQ(ReadAll(clone, 777), plain);
    ReleaseStream(&clone);
    ReleaseStream(&reader);
}

// Pieces of the part decrypted one after the other go on with the cipher's
// key stream, across small and large reads, seeks both ways, reads from
// mid-group and the part's short last group: any order of them decrypts
// every byte.
// Over memory and over a file, whose stream hands large reads straight to
// the caller's buffer where the cipher decrypts them.
TEST(ODMStream, MixedReadsAndSeeksDecryptEveryByte)
{
    const Bytes plain = SampleNoise(600005, 6);
    const Bytes stored = Seal(plain, kKey, true);
    struct Step {
        int64_t seekTo; // -1: read on from where the last read stopped
        int64_t count;
    };
    const Step steps[] = {
        {-1, 65536},     {-1, 65536},    {0, 100},         {131072, 65536}, // a block decrypted between two large reads
        {-1, 7},         {-1, 65536},    {-1, 65536 + 16}, {65536, 65536},  {-1, 65536 + 5},
        {-1, 65536},     {131072, 4096}, {-1, 200000},     {16, 65536},     {-1, 65536},
        {32, 70000},     {-1, 65536},    {524288, 200000}, {600000, 65536}, // the part's last, short group read twice
        {599990, 65536}, {-1, 65536},
    };
    ScratchFolder folder;
    const std::wstring path = folder.WideJoin("part");
    folder.WriteFile("part", stored);
    for (bool overFile : {false, true}) {
        SCOPED_TRACE(overFile ? "over a file" : "over memory");
        IEosStream* inner = nullptr;
        if (overFile) {
            const EosFileStreamParam file{path.c_str(), 1};
            ASSERT_EQ(CreateStream(&inner, kEosStreamFile, &file, kEosOpenNone), kOk);
        } else {
            inner = MakeGrowable(stored, kEosOpenNone);
        }
        IEosStream* reader = nullptr;
        ASSERT_EQ(MakeCipherStream(inner, kKey, true, kEosOpenRead, &reader), kOk);
        int64_t position = 0;
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            if (step.seekTo >= 0) {
                ASSERT_EQ(reader->Seek(step.seekTo, kEosSeekBegin), kOk) << i;
                position = step.seekTo;
            }
            Bytes got(static_cast<size_t>(step.count));
            int64_t n = 0;
            ASSERT_EQ(reader->Read(got.data(), step.count, &n), kOk) << i;
            const int64_t expected = std::min<int64_t>(step.count, static_cast<int64_t>(plain.size()) - position);
            ASSERT_EQ(n, expected) << i;
            EXPECT_EQ(0, std::memcmp(got.data(), plain.data() + position, static_cast<size_t>(n))) << "step " << i;
            position += n;
        }
        ReleaseStream(&reader);
    }
}

TEST(ODMStream, ShortKeysArePaddedWithZeros)
{
    const Bytes plain = SampleText(1000);
    const Bytes ten(kKey.begin(), kKey.begin() + 10);
    Bytes padded = ten;
    padded.resize(16, 0);
    const Bytes stored = Seal(plain, ten, false);
    EXPECT_EQ(stored, ReferenceCtr(padded, Bytes(16, 0), plain));
    // Only the first 16 bytes of a longer key count.
    Bytes longer = kKey;
    longer.push_back(0x77);
    EXPECT_EQ(Seal(plain, longer, false), ReferenceCtr(kKey, Bytes(16, 0), plain));
}

TEST(ODMStream, ConstructionFailuresReleaseTheInnerStream)
{
    struct Case {
        const wchar_t* method;
        bool nullKey;
    };
    for (const Case& c : {Case{L"AES-128-CTS", false}, Case{L"aes-128-ctr", false}, Case{L"AES-128-CTR ", false},
                          Case{nullptr, false}, Case{L"AES-128-CTR", true}}) {
        bool destroyed = false;
        auto* inner = new CDestroyFlagStream(&destroyed);
        const EosODMStreamParam param{inner, c.nullKey ? nullptr : kKey.data(), 16, c.method, 1};
        IEosStream* out = nullptr;
        EXPECT_EQ(CreateStream(&out, kEosStreamODM, &param, kEosOpenRead), kStreamTypeNotSupported);
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(destroyed);
    }
    bool destroyed = false;
    const EosODMStreamParam zeroLength{new CDestroyFlagStream(&destroyed), kKey.data(), 0, L"AES-128-CTR", 1};
    IEosStream* out = nullptr;
    EXPECT_EQ(CreateStream(&out, kEosStreamODM, &zeroLength, 0), kStreamTypeNotSupported);
    EXPECT_TRUE(destroyed);
}

TEST(ODMStream, DecoratorRules)
{
    IEosStream* reader = Reader(Seal(SampleText(100), kKey, true), kKey, true);
    EXPECT_EQ(reader->GetType(), kEosStreamODM);
    EXPECT_EQ(reader->Open(kEosOpenReadWrite), kStreamBadOpenMode);
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_EQ(reader->GetSize(), -1);
    ASSERT_EQ(reader->Open(kEosOpenRead), kOk);
    EXPECT_EQ(reader->Write("x", 1), kStreamNotWritable);
    EXPECT_EQ(reader->SetSize(3), kStreamNotWritable);
    ReleaseStream(&reader);

    // A part too short to hold its IV cannot be read.
    IEosStream* truncated = Reader(Bytes(10, 0xAA), kKey, true);
    EXPECT_EQ(truncated->GetSize(), -1);
    unsigned char b[4];
    int64_t n = 0;
    EXPECT_NE(truncated->Read(b, 4, &n), kOk);
    EXPECT_EQ(n, 0);
    ReleaseStream(&truncated);

    // An empty part reads as empty.
    IEosStream* empty = Reader(Bytes(), kKey, false);
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_TRUE(ReadAll(empty).empty());
    ReleaseStream(&empty);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
