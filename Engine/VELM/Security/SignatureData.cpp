// Signing a document digest, checking it again and writing the signature
// part: the cryptographic side of CXEKSignatureData.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Security/AlgorithmNames.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Each step that can fail has a location code of its own, so the returned number tells which step
// it was. A new step needs a new number.
constexpr int kSignatureDataFile = EngineResult::LocationFile::kXEKSignatureData;
constexpr int kCertificateNotDigest = Location(kSignatureDataFile, 54);
constexpr int kCertificateNotSignature = Location(kSignatureDataFile, 55);
constexpr int kCertificateEmpty = Location(kSignatureDataFile, 63);
constexpr int kKeyTooShort = Location(kSignatureDataFile, 202);
constexpr int kKeyWrongTag = Location(kSignatureDataFile, 203);
constexpr int kKeyPartsOutside = Location(kSignatureDataFile, 209);
constexpr int kKeyText = Location(kSignatureDataFile, 226);
constexpr int kSignatureEmpty = Location(kSignatureDataFile, 251);
constexpr int kNotVerified = Location(kSignatureDataFile, 276);
constexpr int kBadCertificateType = Location(kSignatureDataFile, 332);
constexpr int kSignFailed = Location(kSignatureDataFile, 360);
constexpr int kSignatureDataWriteNoStream = Location(kSignatureDataFile, 409);
constexpr int kSignatureDataWriteNoWriter = Location(kSignatureDataFile, 412);
constexpr int kWriteDocument = Location(kSignatureDataFile, 414);
constexpr int kWriteRoot = Location(kSignatureDataFile, 415);
constexpr int kSignatureDataWriteID = Location(kSignatureDataFile, 419);
constexpr int kWriteDigestName = Location(kSignatureDataFile, 423);
constexpr int kWriteDigestMethod = Location(kSignatureDataFile, 424);
constexpr int kWriteDigestValue = Location(kSignatureDataFile, 428);
constexpr int kWriteSignatureName = Location(kSignatureDataFile, 432);
constexpr int kWriteSignatureMethod = Location(kSignatureDataFile, 433);
constexpr int kWriteSignatureValue = Location(kSignatureDataFile, 437);
constexpr int kWriteCertificationType = Location(kSignatureDataFile, 444);
constexpr int kWriteCertificationData = Location(kSignatureDataFile, 450);
constexpr int kWriteRelatedList = Location(kSignatureDataFile, 455);
constexpr int kWriteRelatedPage = Location(kSignatureDataFile, 463);
constexpr int kWriteRelatedAnchor = Location(kSignatureDataFile, 471);
constexpr int kWriteRelatedListEnd = Location(kSignatureDataFile, 474);
constexpr int kWriteExtData = Location(kSignatureDataFile, 479);
constexpr int kSignatureDataWriteRootEnd = Location(kSignatureDataFile, 481);
constexpr int kWriteDocumentEnd = Location(kSignatureDataFile, 482);

// Plain codes for content that Write finds missing, apart from the location codes above, which
// report a step that failed.
constexpr int kZeroID = 3030;
constexpr int kSignatureDataNoDigestMethod = 3033;
constexpr int kNoDigestValue = 3034;
constexpr int kNoSignatureMethod = 3035;
constexpr int kNoSignatureValue = 3036;
constexpr int kNoCertificationData = 3037;

constexpr int32_t kEcdsa = 6;
constexpr int32_t kRsa = 7;
// One byte more than the full header. Any block that passes this minimum therefore has all header
// words inside it, and they can be read before the form of the header is known.
constexpr size_t kSmallestKeyBlock = 21;
// Tag, three length words and the unread word are five times 4 bytes, 20 in all; without the
// private-exponent length it is 16.
constexpr size_t kFullHeader = 20;
constexpr size_t kShortHeader = 16;

bool IsDigest(int32_t method) { return GetCryptoAlgorithmClass(method) == kXEKCryptoDigest; }
bool IsSignature(int32_t method) { return GetCryptoAlgorithmClass(method) == kXEKCryptoSignature; }

// Key text and signatures made by the crypto functions are released with free(), while the Base64
// decoder's buffers are released with delete[]. The two owner types must not be swapped.
struct MallocFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBytes = std::unique_ptr<unsigned char, MallocFree>;

// Turns an RSA key block into the key text the crypto functions take. The
// lengths come from the caller's bytes: every part must lie inside the
// block before it is touched.
int RsaKeyText(const uint8_t* key, int32_t length, bool privateKey, MallocBytes& text, int* textLength)
{
    // The sign is tested before the cast, because a negative length would turn into a huge size_t
    // and pass the minimum.
    if (key == nullptr || length < 0 || static_cast<size_t>(length) < kSmallestKeyBlock)
        return kKeyTooShort;
    const CByteSpan block(key, static_cast<size_t>(length));
    static const uint8_t kPrivateTag[4] = {'P', 'R', 'I', 0};
    static const uint8_t kPublicTag[4] = {'P', 'U', 'B', 0};
    // All four bytes count, the closing zero included. A private block given for checking, or a
    // public one given for signing, stops here.
    if (std::memcmp(block.Ptr(0, 4), privateKey ? kPrivateTag : kPublicTag, 4) != 0)
        return kKeyWrongTag;
    // The lengths are kept in 64 bits so that their sum cannot wrap. In 32 bits, 0xFFFFFFFF plus
    // 21 would give 20 and slip through the bounds test below.
    const uint64_t modulusLength = block.U32LE(4);
    const uint64_t exponentLength = block.U32LE(8);
    uint64_t privateLength = 0;
    size_t header = kFullHeader;
    if (privateKey) {
        privateLength = block.U32LE(12);
    } else if (kShortHeader + modulusLength + exponentLength == block.Size()) {
        // A public block may leave out the private-exponent length word.
        header = kShortHeader;
    }
    // For a public block privateLength is still 0 here, whatever its header says. Bytes left over
    // after the last part are accepted.
    if (header + modulusLength + exponentLength + privateLength > block.Size())
        return kKeyPartsOutside;
    // The bounds test has to come first, as it also makes the narrowing casts lossless. With a
    // 20-byte header, a modulus of 128 and an exponent of 3, the modulus starts at 20, the public
    // exponent at 148 and the private one at 151.
    const uint8_t* modulus = block.Ptr(header, static_cast<size_t>(modulusLength));
    const uint8_t* exponent = block.Ptr(header + static_cast<size_t>(modulusLength), static_cast<size_t>(exponentLength));
    const uint8_t* privateExponent =
        privateKey ? block.Ptr(header + static_cast<size_t>(modulusLength + exponentLength),
                               static_cast<size_t>(privateLength))
                   : nullptr;
    unsigned char* made = nullptr;
    const int madeLength = FormatPubKeyString(modulus, static_cast<int>(modulusLength), exponent,
                                               static_cast<int>(exponentLength), privateExponent,
                                               static_cast<int>(privateLength), &made, 1);
    // The buffer gets its owner before the result is looked at, so it is freed even when the
    // length reports a failure. The caller's textLength is written only on success.
    text.reset(made);
    if (madeLength <= 0 || made == nullptr)
        return kKeyText;
    *textLength = madeLength;
    return EngineResult::kOk;
}

int Base64Of(const uint8_t* bytes, int32_t length, CWideString& out)
{
    return CBase64Codec().Encode(bytes, length, out);
}

// The bytes of a Base64 text; empty text gives the coder's 5.
int BytesOf(const CWideString& text, std::unique_ptr<unsigned char[]>& bytes, int* length)
{
    const char* narrow = text.IsEmpty() ? nullptr : text.GetMultiByte(1);
    unsigned char* made = nullptr;
    *length = 0;
    // The decoder wants the length in narrow characters, so it is counted on the converted text
    // and not taken from the wide string. A null text goes in with length 0.
    const int result = CBase64Codec().Decode(
        narrow, narrow != nullptr ? static_cast<int>(std::char_traits<char>::length(narrow)) : 0, &made, length);
    // Ownership is taken whatever the result, so callers may return early without freeing
    // anything.
    bytes.reset(made);
    return result;
}

int WriteSignatureDataText(CXMLWriter& writer, const wchar_t* name, const CWideString& text, int location)
{
    return Propagate(WriteTextElement(writer, name, text), location);
}

// The key as the signer takes it: an RSA key block becomes key text, any
// other key is used as given. *key and *keyLength start as the caller's.
int SignerKey(bool rsa, int keyFormat, bool privateKey, MallocBytes& text, const unsigned char** key, int* keyLength)
{
    // For a key that is not RSA the format is not looked at, and text stays empty.
    if (!rsa)
        return EngineResult::kOk;
    if (keyFormat != kXEKKeyFormatRsaBlock)
        return EngineResult::kInvalidArgument;
    // keyLength serves as input and output: the block's length is passed by value and then
    // replaced by the length of the key text. On failure both key and length remain the caller's.
    const int result = RsaKeyText(*key, *keyLength, privateKey, text, keyLength);
    // From here the key points into text, so text has to outlive every use of the key. Sign and
    // Verify keep it in the same scope as the crypto call.
    if (result == EngineResult::kOk)
        *key = text.get();
    return result;
}

} // namespace

int CXEKSignatureData::SetCertificate(const uint8_t* bytes, int32_t length, int32_t type)
{
    // Clearing comes before the argument test, so each early return leaves no old certificate
    // behind. For the same reason bytes must not point into this object's own certificate, which
    // is gone before it would be read.
    m_certificate.clear();
    certificationData.Clear();
    certificationType = 0;
    if (bytes == nullptr || length < 1)
        return EngineResult::kInvalidArgument;
    CWideString text;
    // The text is encoded into a local and stored only after the bytes were kept, so the text and
    // the type never appear without the bytes.
    const int encoded = Base64Of(bytes, length, text);
    if (encoded != EngineResult::kOk)
        return encoded;
    try {
        m_certificate.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    certificationData = text;
    certificationType = type;
    return EngineResult::kOk;
}

int CXEKSignatureData::Sign(const XEKSignParams& params, const uint8_t* digest, int32_t length)
{
    // The whole input is tested before a member is touched; a refusal here leaves the object as it
    // was.
    if (params.key == nullptr || params.keyLength < 1 || params.certificate == nullptr ||
        params.certificateLength < 1 || digest == nullptr || length < 1 || !IsSignature(params.signatureMethod) ||
        !IsDigest(params.digestMethod))
        return EngineResult::kInvalidArgument;
    // Members are set step by step from here on, so after a later error the object must not be
    // taken as unchanged.
    digestMethod = params.digestMethod;
    signatureMethod = params.signatureMethod;
    // The digest is stored as Base64 text, but the raw bytes are what gets signed below.
    int result = Base64Of(digest, length, digestValue);
    if (result != EngineResult::kOk)
        return result;
    if (params.certificateType != 1 && params.certificateType != 2)
        return kBadCertificateType;
    if ((result = SetCertificate(params.certificate, params.certificateLength, params.certificateType)) !=
        EngineResult::kOk)
        return result;
    // Owns the RSA key text until signing is done. For ECDSA it stays empty, and key and keyLength
    // remain the caller's.
    MallocBytes keyText;
    const unsigned char* key = params.key;
    int keyLength = params.keyLength;
    if ((result = SignerKey(signatureMethod == kRsa, params.keyFormat, true, keyText, &key, &keyLength)) !=
        EngineResult::kOk)
        return result;
    unsigned char* signature = nullptr;
    int signatureLength = 0;
    if (CryptoSign(digest, length, key, keyLength, &signature, &signatureLength,
                   signatureMethod == kRsa ? CryptoSignature::kRsa : CryptoSignature::kEcdsa) != CryptoResult::kOk)
        return kSignFailed;
    // The owner is a local, so the signature bytes are freed only after they were encoded.
    // signatureValue is written last, once every earlier step has succeeded.
    const MallocBytes owned(signature);
    return Base64Of(signature, signatureLength, signatureValue);
}

int CXEKSignatureData::Verify(const XEKVerifyParams& params, const uint8_t* digest, int32_t length) const
{
    // Only signatureValue and signatureMethod are used from the object. The digest and the key are
    // the caller's; digestValue, digestMethod and the certificate have no part in the result.
    if (params.key == nullptr || params.keyLength < 1 || digest == nullptr || length < 1)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<unsigned char[]> signature;
    int signatureLength = 0;
    int result = BytesOf(signatureValue, signature, &signatureLength);
    if (result != EngineResult::kOk)
        return result;
    if (signature == nullptr || signatureLength < 1)
        return kSignatureEmpty;
    // The method has to be one of the two by now, because the choice further down treats whatever
    // is not RSA as ECDSA.
    if (signatureMethod != kRsa && signatureMethod != kEcdsa)
        return EngineResult::kInvalidArgument;
    MallocBytes keyText;
    const unsigned char* key = params.key;
    int keyLength = params.keyLength;
    // Passing false asks for a block with the public tag.
    if ((result = SignerKey(signatureMethod == kRsa, params.keyFormat, false, keyText, &key, &keyLength)) !=
        EngineResult::kOk)
        return result;
    int valid = 0;
    // Two things must hold: the call has to succeed and it has to report the signature as valid.
    // valid starts at 0, so a call that never sets it counts as not verified.
    if (CryptoVerifyMessage(digest, length, key, keyLength, signature.get(), signatureLength,
                            signatureMethod == kRsa ? CryptoSignature::kRsa : CryptoSignature::kEcdsa,
                            &valid) != CryptoResult::kOk ||
        valid != 1)
        return kNotVerified;
    return EngineResult::kOk;
}

int CXEKSignatureData::GetDigestMethodName(CWideString& out) const
{
    // The name lookup returns 0 for failure, the reverse of the engine's result codes, so its
    // answer is translated here.
    return GetCryptoAlgorithmName(digestMethod, out) != 0 ? EngineResult::kOk : EngineResult::kFailed;
}

int CXEKSignatureData::DecodeCertificate()
{
    // Both methods must already be set, so this belongs after loading and not on a fresh object,
    // whose method codes are 0.
    if (!IsDigest(digestMethod))
        return kCertificateNotDigest;
    if (!IsSignature(signatureMethod))
        return kCertificateNotSignature;
    certificationType = 1;
    std::unique_ptr<unsigned char[]> bytes;
    int length = 0;
    // The coder's own code is not passed on; what counts is whether bytes came out. Empty text
    // thus ends in kCertificateEmpty and not in the coder's 5.
    BytesOf(certificationData, bytes, &length);
    if (bytes == nullptr || length < 1)
        return kCertificateEmpty;
    try {
        // The earlier certificate bytes are replaced only now, when new ones are at hand.
        m_certificate.assign(bytes.get(), bytes.get() + length);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Values are checked in the order they are written, not up front. An error can therefore come
// after part of the document was put out, and the caller must not use the stream's content unless
// the result is 0.
int CXEKSignatureData::Write(IEosStream* stream, const CWideString& partPath, int32_t id) const
{
    if (stream == nullptr)
        return kSignatureDataWriteNoStream;
    // The writer is owned here, so every early return destroys it; Close is called only at the end
    // of the full path.
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &partPath));
    if (writer == nullptr)
        return kSignatureDataWriteNoWriter;
    CXMLWriter& w = *writer;
    int result = Propagate(w.WriteDeclaration(nullptr), kWriteDocument);
    if (result == EngineResult::kOk)
        result = Propagate(w.StartElement(L"BinarySignature"), kWriteRoot);
    if (result != EngineResult::kOk)
        return result;
    if (id < 1)
        return kZeroID;
    // The attribute has to be written before the first child element, while the root's start tag
    // is still open.
    if ((result = Propagate(w.StartAttribute(L"ID"), kSignatureDataWriteID)) != EngineResult::kOk ||
        (result = Propagate(w.WriteInt(id), kSignatureDataWriteID)) != EngineResult::kOk ||
        (result = Propagate(w.EndAttribute(), kSignatureDataWriteID)) != EngineResult::kOk)
        return result;
    CWideString name;
    if (!IsDigest(digestMethod))
        return kSignatureDataNoDigestMethod;
    // A code of the right class can still lack a name; that gives a location code, while a code of
    // the wrong class gives 3033. The signature method below is split the same way, with 3035.
    if (GetCryptoAlgorithmName(digestMethod, name) == 0)
        return kWriteDigestName;
    if ((result = WriteSignatureDataText(w, L"DigestMethod", name, kWriteDigestMethod)) != EngineResult::kOk)
        return result;
    if (digestValue.IsEmpty())
        return kNoDigestValue;
    if ((result = WriteSignatureDataText(w, L"DigestValue", digestValue, kWriteDigestValue)) != EngineResult::kOk)
        return result;
    if (!IsSignature(signatureMethod))
        return kNoSignatureMethod;
    if (GetCryptoAlgorithmName(signatureMethod, name) == 0)
        return kWriteSignatureName;
    if ((result = WriteSignatureDataText(w, L"SignatureMethod", name, kWriteSignatureMethod)) != EngineResult::kOk)
        return result;
    if (signatureValue.IsEmpty())
        return kNoSignatureValue;
    if ((result = WriteSignatureDataText(w, L"SignatureValue", signatureValue, kWriteSignatureValue)) != EngineResult::kOk ||
        (result = WriteSignatureDataText(w, L"CertificationType", CWideString(L"X509"), kWriteCertificationType)) !=
            EngineResult::kOk)
        return result;
    // The Base64 text is what gets written, not the bytes in m_certificate, so a certificate has
    // to come from SetCertificate or from a loaded part.
    if (certificationData.IsEmpty())
        return kNoCertificationData;
    if ((result = WriteSignatureDataText(w, L"CertificationData", certificationData, kWriteCertificationData)) != EngineResult::kOk)
        return result;
    // The list object and each vector in it may be null on their own; a null one counts as empty.
    const std::vector<int32_t>* pages = relatedList != nullptr ? relatedList->relatedPage : nullptr;
    const std::vector<CWideString>* anchors = relatedList != nullptr ? relatedList->relatedAnchor : nullptr;
    // The wrapper is written only if it will hold something. Null pages with two anchors give a
    // RelatedList of two RelatedAnchor elements; two empty vectors give no RelatedList at all.
    if ((pages != nullptr && !pages->empty()) || (anchors != nullptr && !anchors->empty())) {
        if ((result = Propagate(w.StartElement(L"RelatedList"), kWriteRelatedList)) != EngineResult::kOk)
            return result;
        // The null test is needed in both loops, since either list alone is enough to get here.
        // All pages come before the anchors.
        for (size_t i = 0; pages != nullptr && i < pages->size(); ++i) {
            if ((result = Propagate(w.StartElement(L"RelatedPage"), kWriteRelatedPage)) != EngineResult::kOk ||
                (result = Propagate(w.WriteInt((*pages)[i]), kWriteRelatedPage)) != EngineResult::kOk ||
                (result = Propagate(w.EndElement(L"RelatedPage"), kWriteRelatedPage)) != EngineResult::kOk)
                return result;
        }
        for (size_t i = 0; anchors != nullptr && i < anchors->size(); ++i)
            if ((result = WriteSignatureDataText(w, L"RelatedAnchor", (*anchors)[i], kWriteRelatedAnchor)) != EngineResult::kOk)
                return result;
        if ((result = Propagate(w.EndElement(L"RelatedList"), kWriteRelatedListEnd)) != EngineResult::kOk)
            return result;
    }
    // Optional, unlike the values above: empty text is left out without an error, and result keeps
    // the success of the step before.
    if (!extData.IsEmpty() && (result = WriteSignatureDataText(w, L"ExtData", extData, kWriteExtData)) != EngineResult::kOk)
        return result;
    if ((result = Propagate(w.EndElement(L"BinarySignature"), kSignatureDataWriteRootEnd)) != EngineResult::kOk)
        return result;
    // Closing can fail as well, so its result decides whether the part counts as written.
    return Propagate(w.Close(), kWriteDocumentEnd);
}
