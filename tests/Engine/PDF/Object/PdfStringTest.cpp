/*
 * Checks how a PDF string object stores, grows, cuts and decodes its bytes. Each test creates the
 * string inside a value handle and then works through the raw pointer taken from that handle, so
 * the handle has to outlive the pointer. Contents are compared by stored length, because the data
 * may contain zero bytes. Only the text decoding test needs the engine set up first.
 */
#include "Engine/PDF/Object/PdfString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

// The holder keeps the string alive, and the returned pointer is only borrowed from it. Passing
// the same holder again would replace the string behind an earlier pointer.
CDPKString* Make(CDPKValue& holder, const std::string& bytes)
{
    CDPKString::Create(holder, nullptr, 0, 0, 0, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<int>(bytes.size()));
    return holder.GetString();
}

// Copies by the stored length rather than up to the first zero, so "a\0b" comes back as three
// bytes.
std::string Bytes(const CDPKString* s)
{
    return std::string(reinterpret_cast<const char*>(s->GetBytes()), static_cast<size_t>(s->GetLength()));
}

TEST(PdfStringTest, CreateCopiesTheBytesWithATerminator)
{
    CDPKValue v;
    std::string source("a\0b", 3);
    CDPKString* s = Make(v, source);
    ASSERT_NE(s, nullptr);
    // Changing the source after creation shows that the string holds its own copy and does not
    // point into the caller's buffer.
    source[0] = 'z';
    EXPECT_EQ(v.GetTag(), kDPKTagStringObject);
    EXPECT_EQ(s->GetType(), kDPKTagString);
    EXPECT_EQ(Bytes(s), std::string("a\0b", 3));
    EXPECT_EQ(s->GetBytes()[3], 0);
    EXPECT_FALSE(s->IsHex());
    s->SetHex(true);
    EXPECT_TRUE(s->IsHex());

    // Empty strings: no bytes, a null pointer, a negative length.
    struct Case {
        const uint8_t* bytes;
        int length;
    } empties[] = {{reinterpret_cast<const uint8_t*>("x"), 0},
                   {nullptr, 0},
                   {nullptr, 5},
                   {reinterpret_cast<const uint8_t*>("x"), -1},
                   {reinterpret_cast<const uint8_t*>("x"), INT_MIN}};
    // Every row must give a real string object of length 0 whose terminator can still be read, and
    // must keep object number 4.
    for (const Case& c : empties) {
        CDPKValue e;
        CDPKString::Create(e, nullptr, 1, 4, 0, c.bytes, c.length);
        ASSERT_NE(e.GetString(), nullptr);
        EXPECT_EQ(e.GetString()->GetLength(), 0);
        ASSERT_NE(e.GetString()->GetBytes(), nullptr);
        EXPECT_EQ(e.GetString()->GetBytes()[0], 0);
        EXPECT_EQ(e.GetObject()->GetObjNum(), 4);
    }
}

TEST(PdfStringTest, AppendBuildsOneStringFromPieces)
{
    std::vector<uint8_t> all(300);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>('A' + i % 26);
    CDPKValue v;
    CDPKString::Create(v, nullptr, 0, 0, 0, nullptr, 0);
    CDPKString* s = v.GetString();
    EXPECT_EQ(s->Append(all.data(), 128), 1);
    EXPECT_EQ(s->Append(all.data() + 128, 128), 1);
    EXPECT_EQ(s->Append(all.data() + 256, 44), 1);
    EXPECT_EQ(s->GetLength(), 300);
    EXPECT_EQ(std::memcmp(s->GetBytes(), all.data(), 300), 0);
    EXPECT_EQ(s->GetBytes()[300], 0);

    // Refused appends leave the string as it was.
    EXPECT_EQ(s->Append(all.data(), -1), 0);
    EXPECT_EQ(s->Append(nullptr, 4), 0);
    // The string already holds 300 bytes, so adding INT_MAX would overflow a signed length. The
    // source has only 300 bytes too, so the refusal must come before anything is read.
    EXPECT_EQ(s->Append(all.data(), INT_MAX), 0); // length would pass the limit
    EXPECT_EQ(s->Append(nullptr, 0), 1);
    EXPECT_EQ(s->GetLength(), 300);

    // The string's own bytes appended to it, while the buffer moves.
    CDPKValue w;
    CDPKString* t = Make(w, "abc");
    // Each pass doubles the string: 3, 6, 12 and so on up to 3 * 4096 = 12288 bytes. The source
    // pointer lies inside the buffer being enlarged, so Append must not read it after that buffer
    // is gone.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(t->Append(t->GetBytes(), t->GetLength()), 1);
    EXPECT_EQ(t->GetLength(), 3 << 12);
    EXPECT_EQ(Bytes(t).substr(0, 9), "abcabcabc");
    EXPECT_EQ(Bytes(t).substr(Bytes(t).size() - 3), "abc");
}

TEST(PdfStringTest, ShrinkCutsInPlace)
{
    CDPKValue v;
    CDPKString* s = Make(v, "0123456789");
    // Shrink can only shorten: 11 is more than the 10 bytes held and -1 is below zero, so both
    // calls leave the string alone.
    s->Shrink(11);
    s->Shrink(-1);
    EXPECT_EQ(s->GetLength(), 10);
    s->Shrink(4);
    EXPECT_EQ(Bytes(s), "0123");
    EXPECT_EQ(s->GetBytes()[4], 0);
    s->Shrink(0);
    EXPECT_EQ(s->GetLength(), 0);
}

TEST(PdfStringTest, UnicodeTextIsDecodedOnceAndCached)
{
    // Tests run under C.UTF-8: the narrow text is UTF-8. Other text strings
    // are read through the engine's document-encoding table.
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    // The bytes are a std::string because the UTF-16 row contains zeros and needs its explicit
    // length of 8. There, 4E 2D is U+4E2D, which becomes E4 B8 AD in UTF-8.
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {std::string("\xFE\xFF\x00H\x00i\x4E\x2D", 8), "Hi\xE4\xB8\xAD"}, // UTF-16BE
        {"Plain", "Plain"},
        {"\x80 \x9C", "\xE2\x80\xA2 \xC5\x93"}, // bullet, oe ligature
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDPKValue v;
        CDPKString* s = Make(v, c.bytes);
        const char* first = s->GetUnicodeText();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first, c.text);
        // The same pointer on the second call shows that the text was not decoded into a new
        // buffer.
        EXPECT_EQ(s->GetUnicodeText(), first);
    }

    // The cache is not refreshed by later changes of the bytes.
    CDPKValue v;
    CDPKString* s = Make(v, "before");
    const char* text = s->GetUnicodeText();
    // The new bytes are written straight into the buffer and have the same length, six, so no call
    // tells the string that its contents changed.
    std::memcpy(s->GetBuffer(), "after!", 6);
    EXPECT_STREQ(s->GetUnicodeText(), "before");
    EXPECT_EQ(s->GetUnicodeText(), text);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
