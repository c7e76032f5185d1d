/*
 * Checks how CStdKeyDerivation turns a password into a key, and the stored text used to check a
 * password. The key is the MD5 of a 64-byte block that holds the password, cut at 64 bytes, and
 * then the salt over and over. The stored text is the Base64 of the SHA-256 of that key, with
 * extra bytes after the key in the With variants. The object keeps its salt between calls, so
 * SetSalt comes first unless the password fills the block.
 */
#include "Engine/Base/Crypto/StdKeyDerivation.h"
#include "Engine/Base/Crypto/IKeyDerivation.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/WideString.h"

#include "support/common/DigestOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

const Bytes kSalt = Of("0123456789abcdef");

// An empty password goes in as null with length 0. An empty result means that no key came back;
// otherwise the bytes are copied and DeriveKey's buffer is freed with delete[].
Bytes Derive(CStdKeyDerivation& kdf, const Bytes& password, int* code)
{
    unsigned char* key = nullptr;
    int keyLength = 0;
    *code = kdf.DeriveKey(password.empty() ? nullptr : password.data(), static_cast<int>(password.size()), &key,
                          &keyLength);
    Bytes out = key ? Bytes(key, key + keyLength) : Bytes();
    delete[] key;
    return out;
}

TEST(StdKeyDerivation, FactoryNamesAreExact)
{
    std::unique_ptr<IKeyDerivation> kdf(CreateKeyDerivation(CWideString(L"Standard")));
    EXPECT_NE(dynamic_cast<CStdKeyDerivation*>(kdf.get()), nullptr);
    EXPECT_EQ(CreateKeyDerivation(CWideString(L"standard")), nullptr);
    EXPECT_EQ(CreateKeyDerivation(CWideString(L"Standard ")), nullptr);
    EXPECT_EQ(CreateKeyDerivation(CWideString()), nullptr);
}

TEST(StdKeyDerivation, BlockOfPasswordAndRepeatedSalt)
{
    CStdKeyDerivation kdf;
    ASSERT_EQ(kdf.SetSalt(kSalt.data(), 16), 0);
    struct Case {
        std::string password;
        Bytes block;
    };
    // 3 bytes: the password, three whole salts and 13 bytes of a fourth.
    Bytes three = Of("pwd");
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), kSalt.begin(), kSalt.end());
    three.insert(three.end(), kSalt.begin(), kSalt.begin() + 13);
    const std::string sixtyFour(64, 'x');
    const std::string longer = sixtyFour + "tail";
    // The short password fills its block with 3 + 3 * 16 + 13 = 64 bytes. Bytes past the 64th do
    // not count, so the 68-byte password gives the same key as its first 64 bytes.
    const Case cases[] = {
        {"pwd", three},
        {sixtyFour, Of(sixtyFour)},
        {longer, Of(sixtyFour)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.block.size(), 64u);
        int code = -1;
        const Bytes key = Derive(kdf, Of(c.password), &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(key, DigestOf("MD5", c.block)) << c.password;
    }
    // An empty password with a salt: the salt fills the block.
    Bytes salts;
    for (int i = 0; i < 4; ++i)
        salts.insert(salts.end(), kSalt.begin(), kSalt.end());
    int code = -1;
    EXPECT_EQ(Derive(kdf, {}, &code), DigestOf("MD5", salts));
    EXPECT_EQ(code, 0);
    // A short salt repeats and is cut at the end.
    const Bytes shortSalt = Of("xyz");
    // The new salt replaces the 16-byte one completely. After the 2 password bytes 62 are left: 20
    // whole salts and then "xy".
    ASSERT_EQ(kdf.SetSalt(shortSalt.data(), 3), 0);
    Bytes block = Of("ab");
    while (block.size() < 64)
        block.push_back(shortSalt[(block.size() - 2) % 3]);
    EXPECT_EQ(Derive(kdf, Of("ab"), &code), DigestOf("MD5", block));
}

TEST(StdKeyDerivation, Errors)
{
    CStdKeyDerivation kdf;
    int code = -1;
    EXPECT_TRUE(Derive(kdf, {}, &code).empty());
    EXPECT_EQ(code, 2111); // no salt, short password
    EXPECT_TRUE(Derive(kdf, Of("short"), &code).empty());
    EXPECT_EQ(code, 2111);
    // This has to run before SetSalt below: it shows that 64 password bytes leave no room for a
    // salt.
    EXPECT_EQ(Derive(kdf, Of(std::string(64, 'p')), &code).size(), 16u); // no salt needed
    unsigned char* key = nullptr;
    int keyLength = 0;
    ASSERT_EQ(kdf.SetSalt(kSalt.data(), 16), 0);
    // A salt is set by now, so the code comes from the arguments alone.
    EXPECT_EQ(kdf.DeriveKey(nullptr, 4, &key, &keyLength), 2111);
    EXPECT_EQ(kdf.DeriveKey(kSalt.data(), -1, &key, &keyLength), 2111);
    EXPECT_EQ(kdf.SetSalt(kSalt.data(), 17), 5);
    EXPECT_EQ(kdf.SetSalt(kSalt.data(), -1), 5);
    EXPECT_EQ(kdf.SetSalt(nullptr, 4), 5);
}

TEST(StdKeyDerivation, EncodeAndCheckPassword)
{
    CStdKeyDerivation kdf;
    ASSERT_EQ(kdf.SetSalt(kSalt.data(), 16), 0);
    int code = -1;
    const Bytes key = Derive(kdf, Of("secret"), &code);
    ASSERT_EQ(code, 0);

    char* text = nullptr;
    int textLength = 0;
    ASSERT_EQ(kdf.EncodeKey(key.data(), static_cast<int>(key.size()), &text, &textLength), 0);
    const std::string stored(text, static_cast<size_t>(textLength));
    EXPECT_EQ(text[textLength], '\0');
    delete[] text;
    EXPECT_EQ(stored, Base64Of(DigestOf("SHA256", key)));
    EXPECT_EQ(stored.size(), 44u);

    const Bytes extra = Of("EXTRA");
    ASSERT_EQ(kdf.EncodeKeyWith(key.data(), 16, extra.data(), 5, &text, &textLength), 0);
    const std::string storedWith(text, static_cast<size_t>(textLength));
    delete[] text;
    Bytes joined = key;
    joined.insert(joined.end(), extra.begin(), extra.end());
    EXPECT_EQ(storedWith, Base64Of(DigestOf("SHA256", joined)));

    const Bytes right = Of("secret"), wrong = Of("secreT");
    // Checking derives the key again from the password, so kdf must still hold the salt that was
    // set before encoding. A stored text cut to 43 characters counts as a mismatch, code 1, and so
    // does an extra shortened to 4 bytes.
    EXPECT_EQ(kdf.CheckPassword(right.data(), 6, stored.c_str(), 44), 0);
    EXPECT_EQ(kdf.CheckPassword(wrong.data(), 6, stored.c_str(), 44), 1);
    EXPECT_EQ(kdf.CheckPassword(right.data(), 6, stored.c_str(), 43), 1);
    EXPECT_EQ(kdf.CheckPasswordWith(right.data(), 6, extra.data(), 5, storedWith.c_str(), 44), 0);
    EXPECT_EQ(kdf.CheckPasswordWith(right.data(), 6, extra.data(), 4, storedWith.c_str(), 44), 1);

    // Null pointers with a length give 1, while an empty key gives 2111.
    EXPECT_EQ(kdf.EncodeKeyWith(nullptr, 16, extra.data(), 5, &text, &textLength), 1);
    EXPECT_EQ(kdf.EncodeKeyWith(key.data(), 16, nullptr, 5, &text, &textLength), 1);
    EXPECT_EQ(kdf.EncodeKeyWith(key.data(), 0, extra.data(), 0, &text, &textLength), 2111);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
