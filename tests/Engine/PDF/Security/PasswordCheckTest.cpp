/*
 * Checks user and owner passwords of encrypted PDFs against vectors made by qpdf, covering the
 * RC4-era revisions 2 to 4 and AES-256. Check turns a vector's hex entries into bytes, calls the
 * function that fits its kind and returns the verdict with the recovered file key. The later tests
 * change one input at a time, such as the ID, the metadata flag, an entry's size or the key
 * length, and watch the verdict or the key change with it.
 */
#include "Engine/PDF/Security/PasswordCheck.h"

#include "support/common/HexBytes.h"
#include "support/pdf/QpdfFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

// The span only points into the vector, so the bytes must outlive the call that uses it.
CByteSpan Span(const Bytes& b) { return CByteSpan(b.data(), b.size()); }
CByteSpan Text(const char* s) { return CByteSpan(std::string_view(s)); }

const char* const kId = kQpdfVectorId;

// Selects the function that Check calls and, between R3 and R4ClearMetadata, the metadata flag it
// passes.
enum class Kind { R2, R3, R4ClearMetadata, AES256 };

Kind KindOf(const QpdfEncryptVector& v)
{
    switch (v.revision) {
    case 2:
        return Kind::R2;
    case 3:
        return Kind::R3;
    case 4:
        return Kind::R4ClearMetadata;
    default:
        return Kind::AES256;
    }
}

// The kind is stored apart from the revision so that a test can switch it and leave the other
// entries as they are. The implicit constructor lets kVectors be filled straight from the qpdf
// array.
struct Vector : QpdfEncryptVector {
    Kind kind;
    Vector(const QpdfEncryptVector& v) : QpdfEncryptVector(v), kind(KindOf(v)) {}
};

// Tests below pick entries by position: 1 as revision 3, 2 as revision 4 with clear metadata, 3 as
// AES-256. Reordering the array would break them.
const std::vector<Vector> kVectors(std::begin(kQpdfVectors), std::end(kQpdfVectors));

struct Result {
    bool ok;
    std::string key; // lower-case hex, as long as the vector's key
};

Result Check(const Vector& v, const std::string& password, bool owner, const Bytes& id)
{
    const Bytes o = HexBytes(v.o), u = HexBytes(v.u), oe = HexBytes(v.oe), ue = HexBytes(v.ue);
    uint8_t key[kDPKFileKeySize];
    const CByteSpan pw(std::string_view{password});
    bool ok = false;
    switch (v.kind) {
    case Kind::R2:
        // The permissions value -4 is hashed into the file key for revisions 2 to 4, so it must be
        // the one the vectors were made with.
        ok = owner ? DPKCheckOwnerPasswordR2(Span(o), Span(u), -4, Span(id), pw, key)
                   : DPKCheckUserPasswordR2(Span(o), Span(u), -4, Span(id), pw, key);
        break;
    case Kind::R3:
    case Kind::R4ClearMetadata: {
        const bool metadata = v.kind == Kind::R3;
        ok = owner ? DPKCheckOwnerPassword(Span(o), Span(u), -4, Span(id), pw, key, v.keyBits, metadata)
                   : DPKCheckUserPassword(Span(o), Span(u), -4, Span(id), pw, key, v.keyBits, metadata);
        break;
    }
    case Kind::AES256:
        // The AES-256 checks take neither ID nor permissions. The owner check needs U as well,
        // because U is part of what the owner hash covers.
        ok = owner ? DPKCheckOwnerPasswordAES256(Span(o), Span(u), Span(oe), pw, key, v.keyBits)
                   : DPKCheckUserPasswordAES256(Span(u), Span(ue), pw, key, v.keyBits);
        break;
    }
    // Two hex digits make a byte, so a 32-digit key compares 16 bytes. The letters are lowered to
    // match the vectors.
    std::string hex = ToHex(key, std::string(v.key).size() / 2);
    for (char& c : hex)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return {ok, hex};
}

TEST(PasswordCheck, UserAndOwnerPasswordsGiveQpdfsFileKey)
{
    const Bytes id = HexBytes(kId);
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        const Result user = Check(v, "user", false, id);
        EXPECT_TRUE(user.ok);
        // Both passwords must lead to the same file key, since the document is encrypted only
        // once.
        EXPECT_EQ(user.key, v.key);
        const Result owner = Check(v, "owner", true, id);
        EXPECT_TRUE(owner.ok);
        EXPECT_EQ(owner.key, v.key);
    }
}

TEST(PasswordCheck, WrongPasswordsFail)
{
    const Bytes id = HexBytes(kId);
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        // Covers empty, too short, too long and wrong case, and the owner password, which must not
        // pass as the user password.
        for (const char* password : {"", "use", "userx", "User", "owner"}) {
            SCOPED_TRACE(password);
            EXPECT_FALSE(Check(v, password, false, id).ok);
        }
        for (const char* password : {"", "user", "owne", "Owner"}) {
            SCOPED_TRACE(password);
            EXPECT_FALSE(Check(v, password, true, id).ok);
        }
    }
}

TEST(PasswordCheck, TheWholeFirstIdEntersTheKey)
{
    // Cut at its zero byte, as the document's own identifier is, the ID
    // gives another key: no RC4 revision accepts the password then.
    Bytes cut = HexBytes(kId);
    cut.pop_back();
    for (const Vector& v : kVectors) {
        // The ID plays no part in the AES-256 check, so cutting it would not make the password
        // fail.
        if (v.kind == Kind::AES256)
            continue;
        SCOPED_TRACE(v.name);
        EXPECT_FALSE(Check(v, "user", false, cut).ok);
        EXPECT_FALSE(Check(v, "owner", true, cut).ok);
    }
}

TEST(PasswordCheck, MetadataFlagEntersTheRevision4Key)
{
    // The same O and U checked with the flag the file was not made with.
    const Bytes id = HexBytes(kId);
    Vector flipped = kVectors[2];
    // Changing the kind alone flips the metadata flag that Check passes; O, U and key length stay
    // the same.
    flipped.kind = Kind::R3;
    EXPECT_FALSE(Check(flipped, "user", false, id).ok);
    Vector r3 = kVectors[1];
    r3.kind = Kind::R4ClearMetadata;
    EXPECT_FALSE(Check(r3, "user", false, id).ok);
}

TEST(PasswordCheck, PaddingFillsShortPasswordsAndCutsLongOnes)
{
    uint8_t padded[kDPKPaddingSize];
    // An empty password becomes the 32 padding bytes themselves.
    DPKPadPassword(CByteSpan(), padded);
    EXPECT_EQ(ToHex(padded, kDPKPaddingSize), "28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    DPKPadPassword(Text("user"), padded);
    EXPECT_EQ(ToHex(padded, 8), "7573657228BF4E5E");
    EXPECT_EQ(padded[31], 0xFE); // the padding's byte 27
    const std::string longer(40, 'x');
    DPKPadPassword(Text(longer.c_str()), padded);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(padded), kDPKPaddingSize), std::string(32, 'x'));

    // Only 32 bytes of a password count.
    const Vector& r3 = kVectors[1];
    const Bytes id = HexBytes(kId);
    // Both passwords are cut to the same 32 bytes, so the derived keys agree whatever the verdict.
    EXPECT_EQ(Check(r3, std::string(32, 'x'), false, id).key, Check(r3, std::string(40, 'x'), false, id).key);
}

TEST(PasswordCheck, ShortOrMissingEntriesFailWithoutReadingPastThem)
{
    const Bytes id = HexBytes(kId);
    const Bytes o32 = HexBytes(kVectors[1].o), u32 = HexBytes(kVectors[1].u);
    // Each entry is one byte short of what its check needs, the nearest size that must be refused.
    const Bytes o31(o32.begin(), o32.end() - 1), u15(u32.begin(), u32.begin() + 15);
    const Bytes u31(u32.begin(), u32.end() - 1);
    uint8_t key[kDPKFileKeySize];
    const CByteSpan pw = Text("user");
    // Revision 2 needs 32 bytes of each.
    EXPECT_FALSE(DPKCheckUserPasswordR2(Span(o31), Span(u32), -4, Span(id), pw, key));
    EXPECT_FALSE(DPKCheckUserPasswordR2(Span(o32), Span(u31), -4, Span(id), pw, key));
    EXPECT_FALSE(DPKCheckOwnerPasswordR2(Span(o31), Span(u32), -4, Span(id), pw, key));
    // With valid entries and the right password, the null key buffer is the only reason to fail.
    EXPECT_FALSE(DPKCheckUserPasswordR2(Span(o32), Span(u32), -4, Span(id), pw, nullptr));
    // Revisions 3 and 4 compare 16 bytes of U: 16 are enough, 15 are not.
    const Bytes u16(u32.begin(), u32.begin() + 16);
    EXPECT_TRUE(DPKCheckUserPassword(Span(o32), Span(u16), -4, Span(id), pw, key, 128, true));
    EXPECT_FALSE(DPKCheckUserPassword(Span(o32), Span(u15), -4, Span(id), pw, key, 128, true));
    EXPECT_FALSE(DPKCheckUserPassword(Span(o31), Span(u32), -4, Span(id), pw, key, 128, true));
    EXPECT_FALSE(DPKCheckOwnerPassword(Span(o31), Span(u32), -4, Span(id), Text("owner"), key, 128, true));
    // A key below 8 bits is no key.
    EXPECT_FALSE(DPKCheckUserPassword(Span(o32), Span(u32), -4, Span(id), pw, key, 7, true));
    EXPECT_FALSE(DPKCheckOwnerPassword(Span(o32), Span(u32), -4, Span(id), Text("owner"), key, 0, true));
    // AES-256: 48 bytes of O and U, 32 of OE and UE.
    const Vector& r5 = kVectors[3];
    const Bytes o = HexBytes(r5.o), u = HexBytes(r5.u), oe = HexBytes(r5.oe), ue = HexBytes(r5.ue);
    const Bytes u47(u.begin(), u.end() - 1), o47(o.begin(), o.end() - 1);
    const Bytes ue31(ue.begin(), ue.end() - 1), oe31(oe.begin(), oe.end() - 1);
    EXPECT_FALSE(DPKCheckUserPasswordAES256(Span(u47), Span(ue), pw, key, 256));
    EXPECT_FALSE(DPKCheckUserPasswordAES256(Span(u), Span(ue31), pw, key, 256));
    EXPECT_FALSE(DPKCheckUserPasswordAES256(Span(u), Span(ue), pw, key, 0));
    EXPECT_FALSE(DPKCheckOwnerPasswordAES256(Span(o47), Span(u), Span(oe), Text("owner"), key, 256));
    // A short U fails the owner check too, even with O and OE complete.
    EXPECT_FALSE(DPKCheckOwnerPasswordAES256(Span(o), Span(u47), Span(oe), Text("owner"), key, 256));
    EXPECT_FALSE(DPKCheckOwnerPasswordAES256(Span(o), Span(u), Span(oe31), Text("owner"), key, 256));
    EXPECT_FALSE(DPKCheckOwnerPasswordAES256(Span(o), Span(u), Span(oe), Text("owner"), nullptr, 256));
}

TEST(PasswordCheck, RevisionThreeKeyLengthComesFromTheCaller)
{
    // 40 bits: the same O and U do not match, and at most the digest's 16
    // bytes are ever used, however long the key is said to be.
    const Vector& r3 = kVectors[1];
    const Bytes id = HexBytes(kId);
    Vector v = r3;
    // 40 bits make a 5-byte key, which cannot reproduce the U computed with the longer one.
    v.keyBits = 40;
    EXPECT_FALSE(Check(v, "user", false, id).ok);
    v.keyBits = 4096;
    const Result cut = Check(v, "user", false, id);
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.key, r3.key);
    uint8_t key[kDPKFileKeySize];
    const Bytes o = HexBytes(r3.o), u = HexBytes(r3.u);
    ASSERT_TRUE(DPKCheckUserPassword(Span(o), Span(u), -4, Span(id), Text("user"), key, 4096, true));
    // The buffer starts uninitialised, so zeros in bytes 16 to 31 show that the check fills the
    // part beyond the digest itself.
    EXPECT_EQ(ToHex(key + 16, 16), std::string(32, '0'));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
