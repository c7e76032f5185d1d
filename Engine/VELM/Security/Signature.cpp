/*
 * Fills a signature's data from its part, judges the values and duplicates them. Load hands the
 * object itself to the part loader as the target for the signature schema. FinishLoad reads the
 * public fields, so they have to be filled before it runs; it changes none of them and does not
 * fill the certificate bytes, which DecodeCertificate makes. Clone builds an independent object
 * with lists of its own.
 */
#include "Engine/VELM/Security/Signature.h"

#include <memory>
#include <new>
#include <string>

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

namespace {

constexpr int kSignatureFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kNotADigest = EngineResult::Location(kSignatureFile, 220);
constexpr int kNotASignature = EngineResult::Location(kSignatureFile, 221);
constexpr int kUnknownCertificate = EngineResult::Location(kSignatureFile, 222);
constexpr int kValueDoesNotDecode = EngineResult::Location(kSignatureFile, 223);
constexpr int kSignatureLoadNoSchema = EngineResult::Location(kSignatureFile, 224);
constexpr int kSignatureLoadParseFailed = EngineResult::Location(kSignatureFile, 225);

// Codes 1 to 3 pass as digests and 6 and 7 as signatures, so 4, 5 and the default 0 of an unset
// field fail both tests.
bool IsDigestMethod(int32_t method) { return method >= 1 && method <= 3; }
bool IsSignatureMethod(int32_t method) { return method == 6 || method == 7; }

} // namespace

int CXEKSignatureData::FinishLoad()
{
    if (!IsDigestMethod(digestMethod))
        return kNotADigest;
    if (!IsSignatureMethod(signatureMethod))
        return kNotASignature;
    if (certificationType != 1)
        return kUnknownCertificate;
    const char* text = signatureValue.GetMultiByte(1);
    if (text == nullptr || *text == 0)
        return kValueDoesNotDecode;
    unsigned char* bytes = nullptr;
    int length = 0;
    // The decoded bytes only prove that the text is Base64 and are dropped at once; Verify decodes
    // the text again.
    const int decoded =
        CBase64Codec().Decode(text, static_cast<int>(std::char_traits<char>::length(text)), &bytes, &length);
    delete[] bytes;
    // A decode that succeeds with zero bytes is refused too.
    return decoded == EngineResult::kOk && length > 0 ? EngineResult::kOk : kValueDoesNotDecode;
}

int CXEKSignatureData::Load(CXEKDocContext* context, const wchar_t* partName)
{
    if (partName == nullptr || *partName == 0)
        return EngineResult::kInvalidArgument;
    return XEKLoadPart(context, partName, &CXEKSchemaSet::GetSignatureSchema, this,
                       {EngineResult::kInvalidArgument, kSignatureLoadNoSchema, kSignatureLoadParseFailed});
}

CXEKSignatureData* CXEKSignatureData::Clone() const
{
    std::unique_ptr<CXEKSignatureData> copy(new (std::nothrow) CXEKSignatureData(m_owner, m_partName));
    if (copy == nullptr)
        return nullptr;
    try {
        copy->digestMethod = digestMethod;
        copy->digestValue = digestValue;
        copy->signatureMethod = signatureMethod;
        copy->signatureValue = signatureValue;
        copy->certificationType = certificationType;
        copy->certificationData = certificationData;
        copy->extData = extData;
        copy->m_certificate = m_certificate;
        if (relatedList != nullptr) {
            // The list is attached to the copy before its vectors are allocated, so if either
            // allocation throws, the copy's destructor frees what exists. A null vector stays null
            // instead of becoming an empty one.
            copy->relatedList = new XEKRelatedList();
            if (relatedList->relatedPage != nullptr)
                copy->relatedList->relatedPage = new std::vector<int32_t>(*relatedList->relatedPage);
            if (relatedList->relatedAnchor != nullptr)
                copy->relatedList->relatedAnchor = new std::vector<CWideString>(*relatedList->relatedAnchor);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}
