/*
 * Checks that a segment key is the digest of the base key's Base64 text followed by the segment
 * number in decimal, against digests from the library. A provider needs both SetKey and SetDigest
 * before GetSegmentKey can work, and SetDigest may be called again to switch the digest.
 */
#include "Engine/Base/Crypto/StdKeyValue.h"
#include "Engine/Base/Crypto/DigestHandler.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/WideString.h"

#include "support/common/DigestOf.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

TEST(StdKeyValue, SegmentKeyIsDigestOfBase64AndNumber)
{
    std::unique_ptr<IKeyProvider> provider(CreateKeyProvider(CWideString(L"Standard")));
    ASSERT_NE(dynamic_cast<CStdKeyValue*>(provider.get()), nullptr);
    EXPECT_EQ(CreateKeyProvider(CWideString(L"STANDARD")), nullptr);
    CSHA256DigestHandler sha256;
    CMD5DigestHandler md5;
    // The leading zero byte shows that the key is taken by length, not as a C string. Its Base64
    // text is "ABAgMEBQYA==", so segment 10 digests "ABAgMEBQYA==10".
    const Bytes base = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    ASSERT_EQ(provider->SetKey(base.data(), static_cast<int>(base.size())), 0);

    struct Case {
        IDigestHandler* handler;
        const char* libraryName;
        int segment;
    };
    for (const Case& c :
         {Case{&sha256, "SHA256", 0}, Case{&sha256, "SHA256", 10}, Case{&md5, "MD5", 7}, Case{&md5, "MD5", INT_MAX}}) {
        ASSERT_EQ(provider->SetDigest(0, 0, c.handler), 0);
        unsigned char* key = nullptr;
        int keyLength = 0;
        ASSERT_EQ(provider->GetSegmentKey(c.segment, &key, &keyLength), 0);
        const std::string text = Base64Of(base) + std::to_string(c.segment);
        EXPECT_EQ(Bytes(key, key + keyLength), DigestOf(c.libraryName, Bytes(text.begin(), text.end()))) << c.segment;
        delete[] key;
    }
}

TEST(StdKeyValue, Errors)
{
    CStdKeyValue value;
    unsigned char* key = nullptr;
    int keyLength = 0;
    // The index is checked before the state: -1 gives 5 although no key is set yet, which alone
    // would give 1.
    EXPECT_EQ(value.GetSegmentKey(-1, &key, &keyLength), 5);
    EXPECT_EQ(value.GetSegmentKey(0, &key, &keyLength), 1); // no base key, no digest
    const Bytes base = {1, 2, 3};
    ASSERT_EQ(value.SetKey(base.data(), 3), 0);
    EXPECT_EQ(value.GetSegmentKey(0, &key, &keyLength), 1); // no digest
    EXPECT_EQ(value.SetDigest(0, 0, nullptr), 5);
    EXPECT_EQ(value.SetKey(nullptr, 3), 5);
    EXPECT_EQ(value.SetKey(base.data(), 0), 5);
    EXPECT_EQ(key, nullptr);

    char buffer[4];
    // Three digits and the terminator fill the 4 bytes, and the result does not count the
    // terminator. A fourth digit no longer fits.
    EXPECT_EQ(value.FormatIndex(123, buffer, 4), 3);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(value.FormatIndex(1234, buffer, 4), -1);
    EXPECT_EQ(value.FormatIndex(1, nullptr, 4), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
