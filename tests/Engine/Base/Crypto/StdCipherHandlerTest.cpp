/*
 * Checks the key handling of CStdCipherHandler against values recomputed with OpenSSL. Create
 * makes a set of keys and returns the document key with the text that carries the wrapped content
 * key; Open turns such a text back into a document key for role 99 (owner) or 10 (user). The tests
 * call Init before they make or open keys, and one handler can then serve many texts in turn.
 */
#include "Engine/Base/Crypto/StdCipherHandler.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/WideString.h"

#include "support/common/DigestOf.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text must be valid Base64. EVP_DecodeBlock counts the zero bytes that padding stands for, so
// the '=' signs are counted and taken off: 44 characters with one '=' decode to 33 bytes, of which
// 32 are kept.
Bytes FromBase64(const std::string& text)
{
    Bytes out(text.size());
    int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    size_t pad = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

// CTR mode XORs a key stream onto the data, so the same encrypt call also unwraps. No final call
// is needed, because CTR holds back no partial block. AES-128 reads 16 key bytes, the size of an
// MD5 digest.
Bytes AesCtrZeroIv(const Bytes& key, const Bytes& data)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned char iv[16] = {};
    Bytes out(data.size());
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key.data(), iv);
    EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

const Bytes kId = Of("0123456789ABCDEF");
const Bytes kOwnerKey = DigestOf("MD5", Of("owner"));
const Bytes kUserKey = DigestOf("MD5", Of("user"));
// Seven bytes each; the calls below pass that length as a literal 7, so the texts and the literals
// must change together.
const Bytes kU = Of("U-value"), kV = Of("V-value"), kW = Of("W-value");

struct Created {
    int code = -1;
    Bytes documentKey;
    std::string eck;
};

// CreateKeys allocates both buffers and the caller frees them with delete[]. They start as null,
// so the deletes do nothing if a failing call leaves them unset. Both results carry a zero just
// past the reported length.
Created Create(CStdCipherHandler& h)
{
    unsigned char* key = nullptr;
    char* eck = nullptr;
    int keyLength = 0, eckLength = 0;
    Created c;
    c.code = h.CreateKeys(kOwnerKey.data(), 16, kUserKey.data(), 16, kU.data(), 7, kV.data(), 7, kW.data(), 7, &key,
                          &keyLength, &eck, &eckLength);
    if (c.code == 0) {
        c.documentKey.assign(key, key + keyLength);
        EXPECT_EQ(key[keyLength], 0);
        c.eck.assign(eck, static_cast<size_t>(eckLength));
        EXPECT_EQ(eck[eckLength], '\0');
    }
    delete[] key;
    delete[] eck;
    return c;
}

// A negative eckLength means the whole text; 0 is passed on as it is, so that a test can hand over
// an empty length. documentKey is left alone when no key comes back.
int Open(CStdCipherHandler& h, const Bytes& key, int role, const std::string& eck, Bytes* documentKey,
         int eckLength = -1)
{
    unsigned char* out = nullptr;
    int outLength = 0;
    const int code =
        h.OpenKeys(key.data(), static_cast<int>(key.size()), role, kU.data(), 7, kV.data(), 7, kW.data(), 7, eck.data(),
                   eckLength < 0 ? static_cast<int>(eck.size()) : eckLength, &out, &outLength);
    if (out && documentKey)
        documentKey->assign(out, out + outLength);
    delete[] out;
    return code;
}

TEST(StdCipherHandler, CreatedKeysFollowTheWrappingAndBinding)
{
    for (int flag : {0, 1}) {
        std::unique_ptr<ICipherHandler> base(CreateCipherHandler(CWideString(L"Standard")));
        auto* h = dynamic_cast<CStdCipherHandler*>(base.get());
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->Init(flag, kId.data(), 16), 0);
        const Created c = Create(*h);
        ASSERT_EQ(c.code, 0);
        ASSERT_EQ(c.eck.size(), 89u); // 44 + "|" + 44
        const size_t bar = c.eck.find('|');
        ASSERT_EQ(bar, 44u);
        // Each part is the content key under AES-CTR with a zero IV.
        const Bytes ownerPart = FromBase64(c.eck.substr(0, bar));
        const Bytes userPart = FromBase64(c.eck.substr(bar + 1));
        ASSERT_EQ(ownerPart.size(), 32u);
        const Bytes contentKey = AesCtrZeroIv(kOwnerKey, ownerPart);
        EXPECT_EQ(AesCtrZeroIv(kUserKey, userPart), contentKey);
        // With flag 1 the binding digest covers U, V and W in that order, with flag 0 only W. The
        // document key is the MD5 of the 16 binding bytes followed by the 32 content key bytes.
        const Bytes binding = flag ? DigestOf("MD5", Cat(Cat(kU, kV), kW)) : DigestOf("MD5", kW);
        EXPECT_EQ(c.documentKey, DigestOf("MD5", Cat(binding, contentKey))) << "flag " << flag;

        // Owner and user open the same document key; a wrong key opens a wrong one.
        Bytes owner, user, wrong;
        EXPECT_EQ(Open(*h, kOwnerKey, 99, c.eck, &owner), 0);
        EXPECT_EQ(Open(*h, kUserKey, 10, c.eck, &user), 0);
        // The user key on the owner part still returns 0: unwrapping does not notice a wrong key,
        // so only a comparison of the keys shows it.
        EXPECT_EQ(Open(*h, kUserKey, 99, c.eck, &wrong), 0);
        EXPECT_EQ(owner, c.documentKey);
        EXPECT_EQ(user, c.documentKey);
        EXPECT_NE(wrong, c.documentKey);
    }
    EXPECT_EQ(CreateCipherHandler(CWideString(L"standard")), nullptr);
}

TEST(StdCipherHandler, OpenKeysRefusesBadArgumentsAndTexts)
{
    CStdCipherHandler h;
    ASSERT_EQ(h.Init(1, kId.data(), 16), 0);
    const Created c = Create(h);
    ASSERT_EQ(c.code, 0);
    const std::string owner = c.eck.substr(0, 44);
    const std::string tooLong = Base64Of(Bytes(48, 7)); // decodes past the 32-byte slot
    struct Case {
        std::string eck;
        int role;
        int code;
    };
    // Code 5 covers an unknown role, a missing or empty part and a part too long for its slot;
    // code 1 is a part that does not decode. An empty user part is refused even for role 99, which
    // reads the other one. The last row passes although it uses the owner key on the user part, as
    // the code does not tell a wrong key.
    const Case cases[] = {
        {c.eck, 11, 5},
        {"|" + owner, 99, 5},
        {owner, 99, 5},
        {owner + "|", 99, 5},
        {tooLong + "|" + owner, 99, 5},
        {owner + "|" + tooLong, 10, 5},
        {owner + "|!!!!", 10, 1},
        {c.eck, 10, 0},
    };
    for (const Case& k : cases) {
        Bytes key;
        EXPECT_EQ(Open(h, kOwnerKey, k.role, k.eck, &key), k.code) << k.eck;
    }
    // The text and its terminator must fit 256 bytes: 255 characters are
    // taken (blanks are skipped by Base64), 256 are refused.
    const std::string padded = c.eck + std::string(255 - c.eck.size(), ' ');
    EXPECT_EQ(Open(h, kOwnerKey, 99, padded, nullptr), 0);
    EXPECT_EQ(Open(h, kOwnerKey, 99, padded + " ", nullptr), 5);
    EXPECT_EQ(Open(h, kOwnerKey, 99, c.eck, nullptr, 0), 5);

    unsigned char* out = nullptr;
    int outLength = 0;
    EXPECT_EQ(h.OpenKeys(nullptr, 16, 99, kU.data(), 7, kV.data(), 7, kW.data(), 7, c.eck.data(), 89, &out, &outLength),
              5);
    EXPECT_EQ(h.OpenKeys(kOwnerKey.data(), 16, 99, kU.data(), 7, kV.data(), 7, kW.data(), 0, c.eck.data(), 89, &out,
                         &outLength),
              5);
    EXPECT_EQ(out, nullptr);
}

// One handler opens the keys of every check of a document: each opening
// must follow the text it is given, never the parts an earlier one decoded.
TEST(StdCipherHandler, OpenKeysFollowsTheTextGivenEachTime)
{
    CStdCipherHandler first, second, h;
    for (CStdCipherHandler* made : {&first, &second, &h})
        ASSERT_EQ(made->Init(1, kId.data(), 16), 0);
    // Both calls use the same password keys and the same U, V and W, so the document keys can
    // differ only through a fresh content key.
    const Created a = Create(first), b = Create(second);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    ASSERT_NE(a.documentKey, b.documentKey);
    // The first 45 characters are the owner part and the bar; only the user part, which role 10
    // reads, is spoiled.
    const std::string broken = a.eck.substr(0, 45) + "!!!!";
    struct Step {
        const std::string* eck;
        int code;
        const Bytes* key;
    };
    // The order matters: the same text twice, a change to b and back, then a failed decode
    // followed by a again. Parts kept from an earlier opening would show up as a wrong key.
    const Step steps[] = {{&a.eck, 0, &a.documentKey}, {&a.eck, 0, &a.documentKey}, {&b.eck, 0, &b.documentKey},
                          {&a.eck, 0, &a.documentKey}, {&broken, 1, nullptr},        {&a.eck, 0, &a.documentKey}};
    for (const Step& step : steps) {
        Bytes key;
        EXPECT_EQ(Open(h, kUserKey, 10, *step.eck, &key), step.code) << *step.eck;
        if (step.key != nullptr) {
            EXPECT_EQ(key, *step.key) << *step.eck;
        }
    }
    // BuildEck writes a text over the parts a's opening decoded: opening
    // that text decodes it, and a's key does not come out of it.
    const Bytes other(32, 0x5A);
    ASSERT_EQ(h.BuildEck(other.data(), 32, other.data(), 32), 0);
    const std::string built(h.EckText(), static_cast<size_t>(h.EckLength()));
    Bytes key;
    EXPECT_EQ(Open(h, kUserKey, 10, built, &key), 0);
    EXPECT_NE(key, a.documentKey);
    EXPECT_EQ(Open(h, kUserKey, 10, a.eck, &key), 0);
    EXPECT_EQ(key, a.documentKey);
    // After CreateKeys the handler opens its own new text.
    const Created c = Create(h);
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(Open(h, kOwnerKey, 99, c.eck, &key), 0);
    EXPECT_EQ(key, c.documentKey);
    EXPECT_EQ(Open(h, kUserKey, 10, b.eck, &key), 0);
    EXPECT_EQ(key, b.documentKey);
}

TEST(StdCipherHandler, EckTextSteps)
{
    CStdCipherHandler h;
    ASSERT_EQ(h.Init(0, kId.data(), 16), 0);
    const Bytes a(32, 0xA1), b(32, 0xB2);
    ASSERT_EQ(h.BuildEck(a.data(), 32, b.data(), 32), 0);
    EXPECT_EQ(h.EckLength(), 89);
    EXPECT_EQ(std::string(h.EckText()), Base64Of(a) + "|" + Base64Of(b));
    EXPECT_EQ(h.ParseEck(), 0);
    EXPECT_EQ(h.BuildEck(nullptr, 32, b.data(), 32), 5);
    EXPECT_EQ(h.BuildEck(a.data(), 0, b.data(), 32), 5);
    // 100 bytes make 4 * 34 = 136 characters. Two such parts and the bar need 273, more than the
    // 256 the text may take, while 136 + 1 + 44 = 181 fits.
    const Bytes big(100, 1); // 136 + 136 characters
    EXPECT_EQ(h.BuildEck(big.data(), 100, big.data(), 100), 2100);
    EXPECT_EQ(h.BuildEck(big.data(), 100, a.data(), 32), 0); // 136 + 44

    EXPECT_EQ(h.Init(0, kId.data(), 17), 5);
    EXPECT_EQ(h.Init(0, kId.data(), 0), 5);
    EXPECT_EQ(h.ComputeBinding(kU.data(), 7, kV.data(), 7, nullptr, 0), 1);
    EXPECT_EQ(h.UnwrapContentKey(kOwnerKey.data(), 16, 11), 1);
    EXPECT_EQ(h.WrapContentKey(kOwnerKey.data(), 16, nullptr, 32), -1);
    // With a content key in place, the refusal below can come only from the 16-byte buffer, half
    // of what the wrapped 32-byte key takes.
    ASSERT_EQ(h.GenerateContentKey(), 0);
    unsigned char small[16];
    EXPECT_EQ(h.WrapContentKey(kOwnerKey.data(), 16, small, 16), -1);
}

TEST(StdCipherHandler, DigestWithBase64)
{
    CStdCipherHandler h;
    const Bytes data = Of("payload"), bytes = {1, 2, 3, 4, 5};
    unsigned char* out = nullptr;
    int outLength = 0;
    ASSERT_EQ(h.DigestWithBase64(data.data(), 7, bytes.data(), 5, &out, &outLength), 0);
    EXPECT_EQ(outLength, 20);
    const std::string text = Base64Of(bytes);
    // The Base64 text goes into the digest before the data, the reverse of the argument order: the
    // five bytes become "AQIDBAU=", so SHA-1 runs over 8 + 7 = 15 bytes.
    EXPECT_EQ(Bytes(out, out + 20), DigestOf("SHA1", Cat(Bytes(text.begin(), text.end()), data)));
    delete[] out;
    EXPECT_EQ(h.DigestWithBase64(data.data(), 7, nullptr, 0, &out, &outLength), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
