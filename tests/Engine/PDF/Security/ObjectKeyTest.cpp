/*
 * Checks the RC4 cipher for PDF objects: how it derives its key from file key, object number and
 * generation, and how its keystream advances. The expected key is worked out through the general
 * MD5 interface, and a plain RC4 cipher under that key serves as the reference. Init has to
 * succeed before Crypt or Reset can, and both CryptByte and Crypt move the keystream on.
 */
#include "Engine/PDF/Security/ObjectKey.h"

#include "Engine/Base/Crypto/Crypto.h"
#include "support/common/HexBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes kFileKey = HexBytes("16ecf553e27868145bbae97fad1888880102030405060708090a0b0c0d0e0f10");

// The object key worked out here with the crypto interface's MD5.
Bytes ExpectedObjectKey(size_t fileKeyBytes, const Bytes& tail)
{
    Bytes material(kFileKey.begin(), kFileKey.begin() + long(fileKeyBytes));
    material.insert(material.end(), tail.begin(), tail.end());
    unsigned char* digest = nullptr;
    int length = 0;
    EXPECT_EQ(CryptoDigest(material.data(), int(material.size()), &digest, &length, CryptoDigestId::kMd5), 0);
    Bytes out(digest, digest + length);
    std::free(digest);
    // The key is the digest cut to the file key bytes plus 5, at most 16: 5 bytes give a 10-byte
    // key, 11 already give the full 16.
    out.resize(fileKeyBytes + 5 < 16 ? fileKeyBytes + 5 : 16);
    return out;
}

TEST(DPKRc4Cipher, ObjectKeyFromFileKeyNumberAndGeneration)
{
    // Number 0x12345678 enters as 78 56 34 and generation 0x1ABCD as CD AB; the higher bytes are
    // dropped.
    const struct {
        int keyBits;
        int number;
        int generation;
        size_t fileKeyBytes; // of the key material
        const char* tail;    // number's three bytes and generation's two, lowest first
    } cases[] = {
        {40, 1, 0, 5, "0100000000"},                  // 10 bytes hashed, 10-byte RC4 key
        {128, 1, 0, 16, "0100000000"},                // 21 bytes hashed, 16-byte RC4 key
        {128, 0x12345678, 0x1ABCD, 16, "785634CDAB"}, // only the low bytes count
        {88, 7, 2, 11, "0700000200"},                 // 16 bytes hashed, 16-byte key
        {256, 3, 0, 16, "0300000000"},                // a longer file key is cut to 16 bytes
        {4096, 3, 0, 16, "0300000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyBits);
        SCOPED_TRACE(c.number);
        CDPKRc4Cipher cipher;
        ASSERT_TRUE(cipher.Init(kFileKey.data(), c.number, c.generation, c.keyBits));
        const Bytes expected = ExpectedObjectKey(c.fileKeyBytes, HexBytes(c.tail));
        EXPECT_EQ(cipher.GetObjectKeyLength(), int(expected.size()));
        EXPECT_EQ(ToHex(cipher.GetObjectKey(), size_t(cipher.GetObjectKeyLength())), ToHex(expected));
        // The requested size is reported as given, so 4096 stays 4096 although only 16 bytes of
        // file key are used.
        EXPECT_EQ(cipher.GetKeyBits(), c.keyBits);

        // The keystream is RC4 under that key.
        CRc4Cipher reference;
        ASSERT_TRUE(reference.SetKey(expected.data(), int(expected.size())));
        // Encrypting zeros yields the bare keystream, since XOR with zero changes nothing.
        Bytes stream(8, 0);
        ASSERT_TRUE(reference.Process(stream.data(), stream.data(), 8));
        Bytes ours;
        for (int i = 0; i < 8; ++i)
            ours.push_back(cipher.CryptByte(0));
        EXPECT_EQ(ToHex(ours), ToHex(stream));
    }
}

TEST(DPKRc4Cipher, ByteAndBlockFormsAgreeAndResetRestarts)
{
    const std::string text = "A secret title, and a little more text";
    // Two ciphers with the same key, because each one keeps its own keystream position.
    CDPKRc4Cipher bytewise, block;
    ASSERT_TRUE(bytewise.Init(kFileKey.data(), 2, 0, 128));
    ASSERT_TRUE(block.Init(kFileKey.data(), 2, 0, 128));
    std::string a = text, b = text;
    for (char& c : a)
        c = char(bytewise.CryptByte(uint8_t(c)));
    ASSERT_TRUE(
        block.Crypt(reinterpret_cast<uint8_t*>(b.data()), reinterpret_cast<uint8_t*>(b.data()), int64_t(b.size())));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, text);
    // Back at the start of the keystream, a second pass over the ciphertext XORs the same bytes
    // out again and restores the text.
    ASSERT_TRUE(block.Reset());
    ASSERT_TRUE(
        block.Crypt(reinterpret_cast<uint8_t*>(b.data()), reinterpret_cast<uint8_t*>(b.data()), int64_t(b.size())));
    EXPECT_EQ(b, text);
}

TEST(DPKRc4Cipher, NoKeyNoCipher)
{
    CDPKRc4Cipher cipher;
    EXPECT_FALSE(cipher.IsReady());
    // Without a key CryptByte returns its input unchanged, as it has no way to report failure,
    // while Crypt returns false.
    EXPECT_EQ(cipher.CryptByte(0x41), 0x41);
    EXPECT_FALSE(cipher.Init(nullptr, 1, 0, 128));
    // 7 bits do not make one whole key byte.
    EXPECT_FALSE(cipher.Init(kFileKey.data(), 1, 0, 7));
    EXPECT_FALSE(cipher.IsReady());
    EXPECT_FALSE(cipher.Reset());
    // A failed Init drops the state of an earlier one.
    ASSERT_TRUE(cipher.Init(kFileKey.data(), 1, 0, 40));
    EXPECT_FALSE(cipher.Init(kFileKey.data(), 1, 0, 0));
    uint8_t byte = 0;
    EXPECT_FALSE(cipher.Crypt(&byte, &byte, 1));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
