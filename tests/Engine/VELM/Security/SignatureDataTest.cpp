/*
 * Exercises signing, verifying, certificate storage and XML output of one signature record. The
 * suite makes two RSA key pairs once; the helpers turn a key block into sign or verify parameters,
 * and write a record to a stream and read the text back. Refusals are told apart by their numeric
 * codes, which also show the order in which the record checks its input. The cases build a fresh
 * record for each broken value, so a refusal can be traced to a single change.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Security/Signature.h"
#include "support/common/RsaKeyBlocks.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

// Twenty bytes, the length of a SHA-1 digest, to match digestMethod 2, which the writer names
// SHA-1. Signing takes the digest ready made and does not hash a message.
const Bytes kDigest = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                       0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
// Not a real certificate: four plain bytes are enough because signing and decoding here only keep
// them and turn them to and from Base64.
const Bytes kCertificate = {'c', 'e', 'r', 't'};

// Two keys for the whole suite: making RSA keys is slow.
class SignatureDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The keys sit behind static pointers because suite setup runs before any fixture object
        // exists. Every test shares them, so none may change the blocks in place.
        s_key = new RsaKeyBlocks(MakeRsaKeyBlocks(1024));
        s_other = new RsaKeyBlocks(MakeRsaKeyBlocks(1024));
    }
    static void TearDownTestSuite()
    {
        delete s_key;
        delete s_other;
    }

    // The parameters hold pointers into the key and the certificate, not copies, so the key passed
    // in must outlive them. A temporary vector would leave them dangling.
    static XEKSignParams Signer(const Bytes& key, int32_t method = 7)
    {
        XEKSignParams params;
        params.digestMethod = 2;
        params.signatureMethod = method;
        params.keyFormat = kXEKKeyFormatRsaBlock;
        params.key = key.data();
        params.keyLength = static_cast<int32_t>(key.size());
        params.certificateType = 1;
        params.certificate = kCertificate.data();
        params.certificateLength = static_cast<int32_t>(kCertificate.size());
        return params;
    }

    // Answers the raw code of the check: 0 for a match, 20210276 when the key or the digest does
    // not fit the signature.
    static int Verify(const CXEKSignatureData& data, const Bytes& key, const Bytes& digest = kDigest)
    {
        XEKVerifyParams params;
        params.keyFormat = kXEKKeyFormatRsaBlock;
        params.key = key.data();
        params.keyLength = static_cast<int32_t>(key.size());
        return data.Verify(params, digest.data(), static_cast<int32_t>(digest.size()));
    }

    // The text comes back even when Write fails, so callers can see how far it got. It must be
    // read before ReleaseStream, which ends the use of the stream.
    static std::string Written(const CXEKSignatureData& data, int32_t id, int* result)
    {
        IEosStream* stream = nullptr;
        EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
        *result = data.Write(stream, CWideString(L"/Doc_0/Signature/Signature_4.xml"), id);
        std::string text = VelmStreamText(stream);
        ReleaseStream(&stream);
        return text;
    }

    static RsaKeyBlocks* s_key;
    static RsaKeyBlocks* s_other;
};
RsaKeyBlocks* SignatureDataTest::s_key = nullptr;
RsaKeyBlocks* SignatureDataTest::s_other = nullptr;

TEST_F(SignatureDataTest, SignedDigestVerifiesWithTheMatchingKeyOnly)
{
    // An empty block would mean that no key was made; stopping here keeps that from looking like a
    // signing failure.
    ASSERT_FALSE(s_key->privateBlock.empty());
    CXEKSignatureData data;
    ASSERT_EQ(data.Sign(Signer(s_key->privateBlock), kDigest.data(), static_cast<int32_t>(kDigest.size())), 0);
    EXPECT_EQ(data.digestMethod, 2);
    EXPECT_EQ(data.signatureMethod, 7);
    EXPECT_EQ(data.certificationType, 1);
    // Base64 of the 20 digest bytes: six groups of three and two bytes left over, which gives 28
    // characters with one padding sign.
    EXPECT_EQ(data.digestValue, L"qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    EXPECT_EQ(data.certificationData, L"Y2VydA==");
    EXPECT_EQ(data.GetCertificate(), kCertificate);
    EXPECT_FALSE(data.signatureValue.IsEmpty());

    // Both forms of the public block check the signature.
    EXPECT_EQ(Verify(data, s_key->publicBlock), 0);
    EXPECT_EQ(Verify(data, s_key->shortPublicBlock), 0);
    // The other key has the same size, so the mismatch comes from the signature itself and not
    // from a differing length.
    EXPECT_EQ(Verify(data, s_other->publicBlock), 20210276);
    Bytes changed = kDigest;
    // One flipped bit, 0x36 to 0x37, with the length unchanged, must be enough to break the match.
    changed[3] ^= 1;
    EXPECT_EQ(Verify(data, s_key->publicBlock, changed), 20210276);

    // The copy signs nothing anew: it checks the same way.
    std::unique_ptr<CXEKSignatureData> copy(data.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCertificate(), kCertificate);
    EXPECT_EQ(Verify(*copy, s_key->publicBlock), 0);

    // Without a signature value there is nothing to check.
    CXEKSignatureData unsigned_;
    // Only the method is filled in. The answer is 5, as for unusable arguments, and not the
    // mismatch code 20210276.
    unsigned_.signatureMethod = 7;
    EXPECT_EQ(Verify(unsigned_, s_key->publicBlock), 5);
}

// Key blocks come from the caller: short or malformed ones are refused
// before any of their lengths is followed.
TEST_F(SignatureDataTest, MalformedKeyBlocksAreRefused)
{
    // Takes the block by value, so the shared key stays intact, and stores the word low byte
    // first: 0x7FFFFFF0 becomes F0 FF FF 7F.
    auto withWord = [](Bytes block, size_t at, uint32_t word) {
        for (int i = 0; i < 4; ++i)
            block[at + i] = static_cast<uint8_t>(word >> (8 * i));
        return block;
    };
    const Bytes& good = s_key->privateBlock;
    // The word at offset 4 is the modulus length and the one at 8 a further length. Two values of
    // 0xFFFFFFFF add up to 0x1FFFFFFFE, which 32 bits would cut to 0xFFFFFFFE, so the sum needs a
    // wider type. The cut blocks lose one or three bytes, which tests the exact end.
    const struct {
        const char* label;
        Bytes key;
        bool signing;
        int code;
    } cases[] = {
        {"20 bytes", Bytes(good.begin(), good.begin() + 20), true, 20210202},
        {"a public block to sign with", s_key->publicBlock, true, 20210203},
        {"a private block to check with", good, false, 20210203},
        {"a modulus past the end", withWord(good, 4, 0x7FFFFFF0u), true, 20210209},
        {"lengths that overflow 32 bits together",
         withWord(withWord(good, 4, 0xFFFFFFFFu), 8, 0xFFFFFFFFu), true, 20210209},
        {"a cut private exponent", Bytes(good.begin(), good.end() - 1), true, 20210209},
        {"a cut public block", Bytes(s_key->publicBlock.begin(), s_key->publicBlock.end() - 3), false, 20210209},
        {"no modulus", withWord(good, 4, 0), true, 20210226},
    };
    // Signed with the good key first: a record without a signature value would answer 5 and never
    // get to the key block.
    CXEKSignatureData signed_;
    ASSERT_EQ(signed_.Sign(Signer(good), kDigest.data(), static_cast<int32_t>(kDigest.size())), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.signing) {
            CXEKSignatureData data;
            EXPECT_EQ(data.Sign(Signer(c.key), kDigest.data(), static_cast<int32_t>(kDigest.size())), c.code);
            EXPECT_TRUE(data.signatureValue.IsEmpty());
        } else {
            EXPECT_EQ(Verify(signed_, c.key), c.code);
        }
    }
}

TEST_F(SignatureDataTest, SignRefusesWhatItCannotUse)
{
    const XEKSignParams good = Signer(s_key->privateBlock);
    const struct {
        const char* label;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own single change.
        void (*change)(XEKSignParams&);
        int code;
    } cases[] = {
        {"a cipher as signature method", [](XEKSignParams& p) { p.signatureMethod = 4; }, 5},
        {"a signature method as digest", [](XEKSignParams& p) { p.digestMethod = 7; }, 5},
        {"no key", [](XEKSignParams& p) { p.keyLength = 0; }, 5},
        {"no certificate", [](XEKSignParams& p) { p.certificate = nullptr; }, 5},
        {"certificate type 3", [](XEKSignParams& p) { p.certificateType = 3; }, 20210332},
        {"another key format", [](XEKSignParams& p) { p.keyFormat = 2; }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy per row keeps one row's change out of the next.
        XEKSignParams params = good;
        c.change(params);
        CXEKSignatureData data;
        EXPECT_EQ(data.Sign(params, kDigest.data(), static_cast<int32_t>(kDigest.size())), c.code);
        EXPECT_TRUE(data.signatureValue.IsEmpty());
        // Refused before anything is kept.
        if (c.code == 5 && (params.signatureMethod != 7 || params.digestMethod != 2)) {
            // Only the first two rows get here. The other rows with code 5 leave both methods
            // valid, so nothing is claimed about their digestMethod.
            EXPECT_EQ(data.digestMethod, 0);
        }
    }
    CXEKSignatureData data;
    EXPECT_EQ(data.Sign(good, nullptr, 20), 5);
}

TEST_F(SignatureDataTest, CertificateIsKeptAndDecodedAgain)
{
    CXEKSignatureData data;
    EXPECT_EQ(data.SetCertificate(nullptr, 4, 1), 5);
    ASSERT_EQ(data.SetCertificate(kCertificate.data(), 4, 2), 0);
    EXPECT_EQ(data.certificationType, 2);
    EXPECT_EQ(data.certificationData, L"Y2VydA==");
    // A refused certificate clears the one before.
    EXPECT_EQ(data.SetCertificate(kCertificate.data(), 0, 1), 5);
    EXPECT_TRUE(data.certificationData.IsEmpty());
    EXPECT_TRUE(data.GetCertificate().empty());

    // Stands for a record read from XML, which has the Base64 text but no decoded bytes. The codes
    // show the order of the checks: digest method, then signature method, then the text itself.
    CXEKSignatureData read;
    read.certificationData = L"Y2VydA==";
    EXPECT_EQ(read.DecodeCertificate(), 20210054);
    read.digestMethod = 3;
    EXPECT_EQ(read.DecodeCertificate(), 20210055);
    read.signatureMethod = 6;
    ASSERT_EQ(read.DecodeCertificate(), 0);
    EXPECT_EQ(read.GetCertificate(), kCertificate);
    EXPECT_EQ(read.certificationType, 1);
    // Both methods stay set, so the new code can only come from the empty text.
    read.certificationData.Clear();
    EXPECT_EQ(read.DecodeCertificate(), 20210063);

    CWideString name;
    EXPECT_EQ(read.GetDigestMethodName(name), 0);
    EXPECT_EQ(name, L"SHA-256");
    read.digestMethod = 9;
    EXPECT_NE(read.GetDigestMethodName(name), 0);
}

// The caller owns the result. The Base64 values are placeholders: the writer needs them present
// but does not check that the signature is genuine.
CXEKSignatureData* Complete()
{
    auto* data = new CXEKSignatureData();
    data->digestMethod = 2;
    data->digestValue = L"ZGln";
    data->signatureMethod = 7;
    data->signatureValue = L"c2ln";
    data->certificationType = 1;
    data->certificationData = L"Y2VydA==";
    return data;
}

TEST_F(SignatureDataTest, WriterChecksEachValueInOrder)
{
    int result = -1;
    std::unique_ptr<CXEKSignatureData> data(Complete());
    data->relatedList = new XEKRelatedList();
    // The ampersand in the second anchor checks that text is escaped on the way out.
    data->relatedList->relatedAnchor = new std::vector<CWideString>{CWideString(L"a1"), CWideString(L"b&2")};
    data->extData = L"x";
    const std::string text = Written(*data, 4, &result);
    EXPECT_EQ(result, 0);
    // One unbroken string pins the order of the elements and the absence of white space between
    // them.
    EXPECT_NE(text.find("<BinarySignature ID=\"4\"><DigestMethod>SHA-1</DigestMethod><DigestValue>ZGln</DigestValue>"
                        "<SignatureMethod>RSA</SignatureMethod><SignatureValue>c2ln</SignatureValue>"
                        "<CertificationType>X509</CertificationType><CertificationData>Y2VydA==</CertificationData>"
                        "<RelatedList><RelatedAnchor>a1</RelatedAnchor><RelatedAnchor>b&amp;2</RelatedAnchor>"
                        "</RelatedList><ExtData>x</ExtData></BinarySignature>"),
              std::string::npos)
        << text;

    // The two method rows use numbers of the wrong sort instead of leaving them unset; 3, for one,
    // is a digest method. The last column is the final piece expected before the stop: with
    // digestValue cleared, DigestMethod is already closed when 3034 comes back.
    const struct {
        const char* label;
        void (*change)(CXEKSignatureData&);
        int32_t id;
        int code;
        const char* lastWritten;
    } cases[] = {
        {"ID 0", [](CXEKSignatureData&) {}, 0, 3030, "<BinarySignature"},
        {"no digest method", [](CXEKSignatureData& d) { d.digestMethod = 4; }, 4, 3033, "ID=\"4\""},
        {"no digest value", [](CXEKSignatureData& d) { d.digestValue.Clear(); }, 4, 3034, "</DigestMethod>"},
        {"no signature method", [](CXEKSignatureData& d) { d.signatureMethod = 3; }, 4, 3035, "</DigestValue>"},
        {"no signature value", [](CXEKSignatureData& d) { d.signatureValue.Clear(); }, 4, 3036,
         "</SignatureMethod>"},
        {"no certificate", [](CXEKSignatureData& d) { d.certificationData.Clear(); }, 4, 3037,
         "<CertificationType>X509</CertificationType>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<CXEKSignatureData> broken(Complete());
        c.change(*broken);
        const std::string out = Written(*broken, c.id, &result);
        EXPECT_EQ(result, c.code);
        // What came before the missing value was written.
        EXPECT_NE(out.find(c.lastWritten), std::string::npos) << out;
    }
    // The record is complete, so the missing stream is the only cause of the refusal.
    EXPECT_EQ(data->Write(nullptr, CWideString(L"/a.xml"), 4), 20210409);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
