/*
 * Checks how a PDF crypt filter turns a method name, a key length and a file key into decrypted
 * bytes, and how the filter map stores filters by name. The helpers build AES ciphertext and
 * object keys through the general crypto interface, so the filter is compared with a separately
 * worked result. A filter goes through Set, then SetObject, then Decrypt, and for RC4 the cipher
 * state made by SetObject carries over from one Decrypt to the next. The length passed to Decrypt
 * goes in as the input size and comes back as the output size.
 */
#include "Engine/PDF/Security/CryptFilter.h"

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/PDF/Security/PasswordCheck.h"
#include "support/common/HexBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

// 32 bytes, enough for AES-256. The AES-128 and RC4 paths use a prefix of at most 16 bytes.
const Bytes kFileKey = HexBytes("ca6c8a031b231c0d2bc89795f2f1848f0102030405060708090a0b0c0d0e0f10");
const Bytes kIv = HexBytes("000102030405060708090a0b0c0d0e0f");

Bytes Md5(const Bytes& data)
{
    // CryptoDigest hands back a buffer that the caller owns, so the digest is copied out before
    // std::free releases it.
    unsigned char* digest = nullptr;
    int length = 0;
    EXPECT_EQ(CryptoDigest(data.data(), int(data.size()), &digest, &length, CryptoDigestId::kMd5), 0);
    Bytes out(digest, digest + length);
    std::free(digest);
    return out;
}

// IV followed by plain encrypted with key, block by block without padding
// of its own (plain holds whole blocks, its padding made by the test).
Bytes AesData(const Bytes& plain, const Bytes& key, unsigned int algorithm)
{
    unsigned char* out = nullptr;
    int length = 0;
    EXPECT_EQ(CryptoEncrypt(plain.data(), int(plain.size()), key.data(), int(key.size()), kIv.data(), 16, &out, &length,
                            algorithm),
              0);
    // PDF puts the IV in front of the ciphertext and the filter reads it from there. One plain
    // block therefore becomes 32 bytes of data.
    Bytes data = kIv;
    data.insert(data.end(), out, out + length);
    std::free(out);
    return data;
}

// The AES-128 object key of object number/generation under a 16-byte file key.
Bytes ObjectKey(int number, int generation)
{
    // The digest covers 25 bytes: 16 of file key, 3 of object number, 2 of generation and 4 of
    // fixed suffix, with number and generation lowest byte first.
    Bytes material(kFileKey.begin(), kFileKey.begin() + 16);
    for (int i = 0; i < 3; ++i)
        material.push_back(uint8_t(number >> (8 * i)));
    material.push_back(uint8_t(generation));
    material.push_back(uint8_t(generation >> 8));
    // The suffix that the PDF standard adds for AES. Without it the digest would equal the 16-byte
    // RC4 object key.
    for (unsigned char c : {0x73, 0x41, 0x6C, 0x54})
        material.push_back(c);
    return Md5(material);
}

// The filter is configured but not yet bound to an object, so callers still have to call SetObject
// before an object key exists.
std::unique_ptr<CDPKCryptFilter> MakeFilter(const char* method, int32_t length)
{
    auto filter = std::make_unique<CDPKCryptFilter>();
    EXPECT_EQ(filter->Set(method, length, kFileKey.data()), 1);
    return filter;
}

// The return code together with the output cut to the reported length, so a failure that sets the
// length to 0 shows up as an empty string.
struct Outcome {
    int result;
    std::string bytes;
};

// Takes the data by value because the filter decrypts in place. The caller's bytes stay intact and
// can be used again for the next call.
Outcome Decrypt(CDPKCryptFilter& filter, Bytes data)
{
    int32_t length = int32_t(data.size());
    const int result = filter.Decrypt(data.data(), data.data(), length);
    return {result, std::string(data.begin(), data.begin() + length)};
}

// Lengths up to 32 count as bytes and larger ones as bits, so 5 and 40 both give 5 bytes. For V2
// the result is held between 5 and 16: 33 is read as bits, makes 4 whole bytes and is raised to 5,
// while 32 is read as bytes and cut to 16. AESV2 comes out at 16 and AESV3 at 32 whatever length
// is given.
TEST(CryptFilter, KeyLengthIsBytesUpTo32ThenBitsAndHeldToTheCipher)
{
    const struct {
        int32_t length;
        int32_t method;
        int32_t bytes;
    } cases[] = {
        {5, kDPKCryptV2, 5},     {16, kDPKCryptV2, 16},    {40, kDPKCryptV2, 5},      {128, kDPKCryptV2, 16},
        {4096, kDPKCryptV2, 16}, {32, kDPKCryptV2, 16},    {33, kDPKCryptV2, 5},      {0, kDPKCryptV2, 5},
        {-128, kDPKCryptV2, 5},  {16, kDPKCryptAESV2, 16}, {128, kDPKCryptAESV2, 16}, {256, kDPKCryptAESV2, 16},
        {5, kDPKCryptAESV3, 32}, {32, kDPKCryptAESV3, 32}, {256, kDPKCryptAESV3, 32}, {128, kDPKCryptAESV3, 32},
        {0, kDPKCryptAESV3, 32}, {-1, kDPKCryptAESV3, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.method);
        EXPECT_EQ(DPKCryptKeyBytes(c.length, c.method), c.bytes);
    }
}

TEST(CryptFilter, MethodNames)
{
    const struct {
        const char* name;
        int result;
        int32_t method;
    } cases[] = {
        {"None", 1, kDPKCryptNone},   {"V2", 1, kDPKCryptV2},       {"AESV2", 1, kDPKCryptAESV2},
        {"AESV3", 1, kDPKCryptAESV3}, {"RC4", 0, kDPKCryptAESV3},   {"aesv2", 0, kDPKCryptAESV3},
        {"", 0, kDPKCryptAESV3},      {nullptr, 0, kDPKCryptAESV3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        CDPKCryptFilter filter;
        // Starting from AESV3 shows that a refused name leaves the earlier method in place. Names
        // are case-sensitive, so "aesv2" is refused like an unknown or null one.
        ASSERT_EQ(filter.Set("AESV3", 32, kFileKey.data()), 1);
        EXPECT_EQ(filter.Set(c.name, 16, kFileKey.data()), c.result);
        EXPECT_EQ(filter.GetMethod(), c.method);
    }
}

TEST(CryptFilter, AesPaddingDecidesTheLength)
{
    // Must be made for the same object, 7 generation 0, that the filter is bound to below.
    const Bytes key128 = ObjectKey(7, 0);
    // AESV3 uses the file key directly, with no object key derived from it.
    const Bytes key256(kFileKey.begin(), kFileKey.end());
    Bytes block11(16, 'x');
    // 11 bytes of text and 5 padding bytes of value 5: 16 - 5 leaves a length of 11.
    std::fill(block11.begin() + 11, block11.end(), 0x05);
    // A block that is nothing but padding is valid and decrypts to empty output, which differs
    // from a failure only in the result code.
    const Bytes allPadding(16, 0x10);
    Bytes zeroPad(16, 'x');
    zeroPad[15] = 0;
    Bytes pad17(16, 'x');
    pad17[15] = 17;
    // Only the last byte is a padding value here, the rest are 'y'. AESV3 still accepts it and
    // gives 32 - 20 = 12 bytes, so the other padding bytes are not compared. AESV2 refuses it
    // because 20 is more than a 16-byte block.
    Bytes pad20(32, 'y');
    pad20[31] = 20;
    // 33 is one more than the 32 bytes decrypted, so even the wider AESV3 limit refuses it.
    Bytes pad33(32, 'y');
    pad33[31] = 33;
    const struct {
        const char* name;
        int32_t method;
        Bytes plain;
        int result;
        size_t length;
    } cases[] = {
        {"AESV2 pad 5", kDPKCryptAESV2, block11, 1, 11},
        {"AESV2 a whole block of padding", kDPKCryptAESV2, allPadding, 1, 0},
        {"AESV2 pad 0", kDPKCryptAESV2, zeroPad, 0, 0},
        {"AESV2 pad 17", kDPKCryptAESV2, pad17, 0, 0},
        {"AESV2 pad 20", kDPKCryptAESV2, pad20, 0, 0},
        {"AESV3 pad 5", kDPKCryptAESV3, block11, 1, 11},
        {"AESV3 pad 20 within the data", kDPKCryptAESV3, pad20, 1, 12},
        {"AESV3 pad 33 beyond the data", kDPKCryptAESV3, pad33, 0, 0},
        {"AESV3 pad 0", kDPKCryptAESV3, zeroPad, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool aes128 = c.method == kDPKCryptAESV2;
        // The length 16 suits AESV2 and makes no difference to AESV3, whose key stays at 32 bytes.
        const auto held = MakeFilter(aes128 ? "AESV2" : "AESV3", 16);
        CDPKCryptFilter& filter = *held;
        ASSERT_EQ(filter.SetObject(7, 0), 1);
        const Bytes data =
            AesData(c.plain, aes128 ? key128 : key256, aes128 ? CryptoAlgorithm::kAesCbc : CryptoAlgorithm::kAesCbcPdf);
        const Outcome out = Decrypt(filter, data);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.bytes.size(), c.length);
        // Failing cases have a length of 0, so they compare with an empty string.
        EXPECT_EQ(out.bytes, std::string(c.plain.begin(), c.plain.begin() + long(c.length)));
        // The IV is available after rejected padding too, since the failing cases also pass
        // through this check.
        ASSERT_NE(filter.GetIv(), nullptr);
        EXPECT_EQ(ToHex(filter.GetIv(), 16), ToHex(kIv));
    }
}

TEST(CryptFilter, AesKeyDependsOnTheObjectAndDataNeedsMoreThanTheIv)
{
    Bytes plain(16, 'x');
    std::fill(plain.begin() + 11, plain.end(), 0x05);
    const Bytes data = AesData(plain, ObjectKey(7, 0), CryptoAlgorithm::kAesCbc);
    const auto held = MakeFilter("AESV2", 128);
    CDPKCryptFilter& filter = *held;
    ASSERT_EQ(filter.SetObject(7, 0), 1);
    // Into another buffer, the source left as it was.
    Bytes target(data.size(), 0);
    int32_t length = int32_t(data.size());
    // The length goes in as 32, the IV plus one block, and comes back as 11.
    ASSERT_EQ(filter.Decrypt(data.data(), target.data(), length), 1);
    EXPECT_EQ(std::string(target.begin(), target.begin() + length), "xxxxxxxxxxx");

    // Bound to another object or generation, the key differs and the
    // padding comes out wrong (or, rarely, the text does).
    for (auto [number, generation] : {std::pair{8, 0}, std::pair{7, 1}, std::pair{7 + 0x1000000, 0}}) {
        ASSERT_EQ(filter.SetObject(number, generation), 1);
        const Outcome out = Decrypt(filter, data);
        if (number == 7 + 0x1000000) {
            // Only the three low bytes of the number count.
            EXPECT_EQ(out.result, 1);
            EXPECT_EQ(out.bytes, "xxxxxxxxxxx");
        } else {
            // A wrong key can still produce a last byte from 1 to 16, which passes as padding, so
            // success is tolerated as long as the text differs.
            EXPECT_TRUE(out.result == 0 || out.bytes != "xxxxxxxxxxx");
        }
    }

    // Binding back to the right object makes the size the only reason for the failures that
    // follow.
    ASSERT_EQ(filter.SetObject(7, 0), 1);
    // 16 bytes are the IV alone, with no block after it to decrypt.
    for (size_t size : {0, 1, 15, 16}) {
        SCOPED_TRACE(size);
        const Outcome out = Decrypt(filter, Bytes(data.begin(), data.begin() + long(size)));
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(out.bytes.empty());
    }
}

TEST(CryptFilter, Rc4UsesTheObjectKeyOfItsLength)
{
    const std::string text = "Hello secret world";
    // 5 and 40 mean the same key, as do 16 and 128, once in bytes and once in bits.
    for (int32_t length : {5, 16, 40, 128}) {
        SCOPED_TRACE(length);
        const auto held = MakeFilter("V2", length);
        CDPKCryptFilter& filter = *held;
        CDPKRc4Cipher reference;
        // Init takes its key length in bits while DPKCryptKeyBytes answers in bytes, hence the
        // factor of 8.
        ASSERT_TRUE(reference.Init(kFileKey.data(), 12, 3, DPKCryptKeyBytes(length, kDPKCryptV2) * 8));
        // RC4 XORs the data with a keystream, so encrypting and decrypting are the same operation
        // and plain text can serve as the input on both sides.
        Bytes expected(text.begin(), text.end());
        ASSERT_TRUE(reference.Crypt(expected.data(), expected.data(), int64_t(expected.size())));

        // Without an object there is no key.
        Outcome out = Decrypt(filter, Bytes(text.begin(), text.end()));
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(out.bytes.empty());

        ASSERT_EQ(filter.SetObject(12, 3), 1);
        out = Decrypt(filter, Bytes(text.begin(), text.end()));
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.bytes, std::string(expected.begin(), expected.end()));
        // The keystream goes on until Reset restarts it.
        EXPECT_NE(Decrypt(filter, Bytes(text.begin(), text.end())).bytes, out.bytes);
        // Reset keeps the object binding: the same output returns without another SetObject.
        EXPECT_EQ(filter.Reset(), 1);
        EXPECT_EQ(Decrypt(filter, Bytes(text.begin(), text.end())).bytes, out.bytes);
    }
}

TEST(CryptFilter, NoneCopiesAndBadArgumentsFail)
{
    const auto held = MakeFilter("None", 0);
    CDPKCryptFilter& none = *held;
    EXPECT_EQ(none.SetObject(1, 0), 1);
    EXPECT_EQ(none.Reset(), 1);
    const Bytes text = {'a', 'b', 'c'};
    Bytes target(3, 0);
    int32_t length = 3;
    ASSERT_EQ(none.Decrypt(text.data(), target.data(), length), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(target, text);
    EXPECT_EQ(Decrypt(none, text).bytes, "abc");

    for (const char* method : {"None", "V2", "AESV2", "AESV3"}) {
        SCOPED_TRACE(method);
        // The argument checks hold for each method, including None, which has no key to miss.
        const auto held = MakeFilter(method, 16);
        CDPKCryptFilter& filter = *held;
        filter.SetObject(1, 0);
        // The failed call before sets the length to 0, so it has to be filled in again for each
        // attempt.
        length = 3;
        EXPECT_EQ(filter.Decrypt(nullptr, nullptr, length), 0);
        EXPECT_EQ(length, 0);
        length = 3;
        EXPECT_EQ(filter.Decrypt(text.data(), nullptr, length), 0);
        // A negative length is refused and also comes back as 0, so a caller never sees it as an
        // output size.
        length = -1;
        EXPECT_EQ(filter.Decrypt(text.data(), target.data(), length), 0);
        EXPECT_EQ(length, 0);
    }
}

TEST(CryptFilter, WithoutFileKeyNothingDecrypts)
{
    CDPKCryptFilter rc4;
    // Set accepts a null file key. RC4 then fails at SetObject, where its key is made, whereas AES
    // lets the object be bound and fails only in Decrypt.
    ASSERT_EQ(rc4.Set("V2", 16, nullptr), 1);
    EXPECT_EQ(rc4.SetObject(1, 0), 0);
    CDPKCryptFilter aes;
    ASSERT_EQ(aes.Set("AESV2", 16, nullptr), 1);
    ASSERT_EQ(aes.SetObject(1, 0), 1);
    // 48 bytes are an IV and two whole blocks, so the size is not what makes this fail.
    EXPECT_EQ(Decrypt(aes, Bytes(48, 1)).result, 0);
}

TEST(CryptFilter, CopiesAndClear)
{
    const auto held = MakeFilter("V2", 128);
    CDPKCryptFilter& filter = *held;
    ASSERT_EQ(filter.SetObject(4, 2), 1);
    // The copy takes over method, key length and object binding, but needs its own SetObject
    // before it can decrypt RC4.
    const std::unique_ptr<CDPKCryptFilter> copy = filter.Copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetMethod(), kDPKCryptV2);
    EXPECT_EQ(copy->GetKeyLength(), 16);
    EXPECT_EQ(copy->GetNumber(), 4);
    EXPECT_EQ(copy->GetGeneration(), 2);
    // The copy has no RC4 state until it is bound itself.
    EXPECT_EQ(Decrypt(*copy, Bytes(4, 0)).result, 0);
    filter.Clear();
    EXPECT_EQ(filter.GetMethod(), kDPKCryptNone);
    EXPECT_EQ(filter.GetKeyLength(), 0);
    EXPECT_EQ(filter.GetIv(), nullptr);
}

TEST(CryptFilterMap, RegistersByNameAndHandsOutCopies)
{
    CDPKCryptFilterMap map;
    // Each filter is handed to the map as a unique_ptr, so ownership passes with the Add call.
    auto make = [](const char* method, int32_t length) {
        auto f = std::make_unique<CDPKCryptFilter>();
        f->Set(method, length, kFileKey.data());
        return f;
    };
    EXPECT_EQ(map.Add(nullptr, make("V2", 16)), 0);
    EXPECT_EQ(map.Add("StdCF", nullptr), 0);
    EXPECT_EQ(map.Add("StdCF", make("AESV2", 16)), 1);
    EXPECT_EQ(map.Add("RC", make("V2", 5)), 1);
    EXPECT_EQ(map.Add("StdCF", make("V2", 16)), 1); // the first of a name wins
    // The second "StdCF" is stored and counted although Find does not return it. The two refused
    // calls add nothing.
    EXPECT_EQ(map.GetCount(), 3);

    // Each Find gives a separate filter owned by the caller, so binding one to an object does not
    // disturb the other.
    auto a = map.Find("StdCF");
    auto b = map.Find("StdCF");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetMethod(), kDPKCryptAESV2);
    EXPECT_EQ(map.Find("RC")->GetKeyLength(), 5);
    // Names match as a whole, not by prefix, and "Identity" is found only if it has been added.
    EXPECT_FALSE(map.Find("Std"));
    EXPECT_FALSE(map.Find("Identity"));
    EXPECT_FALSE(map.Find(nullptr));
    map.FreeAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(map.Find("StdCF"));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
