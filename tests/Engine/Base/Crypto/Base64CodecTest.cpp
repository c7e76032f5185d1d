/*
 * Checks Base64 encoding into a wide string and into a new buffer, decoding, and the error codes.
 * Buffers handed out through a pointer belong to the caller, who frees them with delete[].
 */
#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

TEST(Base64Codec, EncodeAndDecode)
{
    const CBase64Codec codec;
    // The final 0xFF makes the last group end in two 63s, written as //.
    const unsigned char bytes[] = {'h', 'e', 'l', 'l', 'o', 0xFF};
    CWideString wide(L"old");
    ASSERT_EQ(codec.Encode(bytes, 6, wide), 0);
    EXPECT_TRUE(wide == L"aGVsbG//");

    char* text = nullptr;
    int textLength = 0;
    // Five bytes fill two groups of four characters, the last padded with one =.
    ASSERT_EQ(codec.EncodeToBuffer(bytes, 5, &text, &textLength), 0);
    EXPECT_EQ(std::string(text), "aGVsbG8=");
    EXPECT_EQ(textLength, 8);
    delete[] text;

    unsigned char* decoded = nullptr;
    int decodedLength = 0;
    ASSERT_EQ(codec.Decode("aGVsbG//", 8, &decoded, &decodedLength), 0);
    ASSERT_EQ(decodedLength, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), 6), std::string(reinterpret_cast<const char*>(bytes), 6));
    // A zero follows the six decoded bytes and is not counted in the length.
    EXPECT_EQ(decoded[6], 0);
    delete[] decoded;
}

TEST(Base64Codec, Errors)
{
    const CBase64Codec codec;
    CWideString wide(L"keep");
    const unsigned char bytes[] = {1};
    EXPECT_EQ(codec.Encode(nullptr, 1, wide), 5);
    EXPECT_EQ(codec.Encode(bytes, 0, wide), 5);
    EXPECT_TRUE(wide == L"keep");
    char* text = nullptr;
    int textLength = 0;
    EXPECT_EQ(codec.EncodeToBuffer(bytes, -1, &text, &textLength), 5);
    unsigned char* decoded = nullptr;
    int decodedLength = 0;
    EXPECT_EQ(codec.Decode("", 0, &decoded, &decodedLength), 5);
    // A character outside the alphabet has its own code, and no buffer is handed out.
    EXPECT_EQ(codec.Decode("a$b=", 4, &decoded, &decodedLength), 2100);
    EXPECT_EQ(decoded, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
