/*
 * Carries one signature between its XML part and memory: binding, checking, copying and writing
 * its values. Load binds the part's elements onto the fields through the signature schema, and
 * FinishLoad, the end hook of the root, then refuses values outside the known sets. Write goes the
 * other way and puts the method codes back into words, while Clone makes a deep copy that shares
 * no list with its source. The checks cover form only: no digest is computed and no signature is
 * verified here.
 */
#include "Engine/VELM/Structure/Signature.h"

#include <memory>
#include <new>
#include <string>

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Structure/AlgorithmNames.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// The checks of FinishLoad have separate numbers, so the code tells which value refused the part.
constexpr int kFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kNotADigest = EngineResult::Location(kFile, 220);
constexpr int kNotASignature = EngineResult::Location(kFile, 221);
constexpr int kUnknownCertificate = EngineResult::Location(kFile, 222);
constexpr int kValueDoesNotDecode = EngineResult::Location(kFile, 223);
constexpr int kLoadNoSchema = EngineResult::Location(kFile, 224);
constexpr int kLoadParseFailed = EngineResult::Location(kFile, 225);
constexpr int kWriteNoWriter = EngineResult::Location(kFile, 226);
constexpr int kWriteFailed = EngineResult::Location(kFile, 227);

// The two sets do not overlap, so a digest given as the signature method, or the reverse, is
// refused: code 2 passes only here, code 6 only in IsSignature.
bool IsDigest(int32_t method) { return method >= 1 && method <= 3; }
bool IsSignature(int32_t method) { return method == 6 || method == 7; }

} // namespace

int CXEKSignatureData::FinishLoad()
{
    if (!IsDigest(digestMethod))
        return kNotADigest;
    if (!IsSignature(signatureMethod))
        return kNotASignature;
    // A field the binding leaves at its default of 0 is refused here, as it is by both method
    // checks above.
    if (certificationType != 1)
        return kUnknownCertificate;
    const char* text = signatureValue.GetMultiByte(1);
    if (text == nullptr || *text == 0)
        return kValueDoesNotDecode;
    unsigned char* bytes = nullptr;
    int length = 0;
    // The decoding is only a test: the bytes are thrown away and signatureValue keeps its Base64
    // text, which Write puts out unchanged.
    const int decoded =
        CBase64Codec().Decode(text, static_cast<int>(std::char_traits<char>::length(text)), &bytes, &length);
    // Freed before the result is looked at, so both outcomes release the buffer; bytes starts as
    // null, which delete[] accepts.
    delete[] bytes;
    // A decode that succeeds but gives zero bytes is refused as well.
    return decoded == EngineResult::kOk && length > 0 ? EngineResult::kOk : kValueDoesNotDecode;
}

int CXEKSignatureData::Load(CXEKDocContext* context, const wchar_t* partName)
{
    // A null or empty name returns before any binding starts, so the fields stay as they were.
    if (partName == nullptr || *partName == 0)
        return EngineResult::kInvalidArgument;
    return XEKLoadPart(context, partName, &CXEKSchemaSet::GetSignatureSchema, this,
                       {EngineResult::kInvalidArgument, kLoadNoSchema, kLoadParseFailed});
}

CXEKSignatureData* CXEKSignatureData::Clone() const
{
    // The unique_ptr owns the copy until release, so running out of memory half way destroys it
    // together with the lists it already holds.
    std::unique_ptr<CXEKSignatureData> copy(new (std::nothrow) CXEKSignatureData());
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
        if (relatedList != nullptr) {
            // Attached to the copy before its vectors are made, so a failing vector allocation
            // still frees it. A null vector stays null in the copy.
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

namespace {

CWideString AlgorithmWord(int32_t code)
{
    CWideString name;
    GetCryptoAlgorithmName(code, name);
    return name;
}

} // namespace

int CXEKSignatureData::Write(IEosStream* stream, const CWideString& partPath, int32_t id) const
{
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &partPath));
    if (writer == nullptr)
        return kWriteNoWriter;
    // From here on each step runs only while result is kOk: the first failure skips the rest and
    // its code reaches the return.
    int result = writer->WriteDeclaration(nullptr);
    if (result == EngineResult::kOk)
        result = writer->StartElement(L"BinarySignature");
    // The attribute has to come before any child element, because it belongs to the start tag.
    if (result == EngineResult::kOk)
        result = writer->StartAttribute(L"ID");
    if (result == EngineResult::kOk)
        result = writer->WriteInt(id);
    if (result == EngineResult::kOk)
        result = writer->EndAttribute();
    if (result == EngineResult::kOk)
        result = WriteTextElement(*writer, L"DigestMethod", AlgorithmWord(digestMethod));
    if (result == EngineResult::kOk)
        result = WriteTextElement(*writer, L"DigestValue", digestValue);
    if (result == EngineResult::kOk)
        result = WriteTextElement(*writer, L"SignatureMethod", AlgorithmWord(signatureMethod));
    if (result == EngineResult::kOk)
        result = WriteTextElement(*writer, L"SignatureValue", signatureValue);
    if (result == EngineResult::kOk)
        result = WriteTextElement(*writer, L"CertificationType", CWideString(L"X509"));
    if (result == EngineResult::kOk)
        result = WriteTextElement(*writer, L"CertificationData", certificationData);
    // The element is written whenever relatedList exists, even with no page or anchor in it. If
    // its start fails, the loop conditions keep both lists from being written.
    if (result == EngineResult::kOk && relatedList != nullptr) {
        result = writer->StartElement(L"RelatedList");
        if (relatedList->relatedPage != nullptr)
            for (size_t i = 0; i < relatedList->relatedPage->size() && result == EngineResult::kOk; ++i) {
                result = writer->StartElement(L"RelatedPage");
                if (result == EngineResult::kOk)
                    result = writer->WriteInt((*relatedList->relatedPage)[i]);
                if (result == EngineResult::kOk)
                    result = writer->EndElement(L"RelatedPage");
            }
        if (relatedList->relatedAnchor != nullptr)
            for (size_t i = 0; i < relatedList->relatedAnchor->size() && result == EngineResult::kOk; ++i)
                result = WriteTextElement(*writer, L"RelatedAnchor", (*relatedList->relatedAnchor)[i]);
        if (result == EngineResult::kOk)
            result = writer->EndElement(L"RelatedList");
    }
    // The one text element left out when empty; the others above are written in either case.
    if (result == EngineResult::kOk && !extData.IsEmpty())
        result = WriteTextElement(*writer, L"ExtData", extData);
    if (result == EngineResult::kOk)
        result = writer->EndElement(L"BinarySignature");
    // Reached only when every step succeeded; after a failure the writer is destroyed without this
    // call.
    if (result == EngineResult::kOk)
        result = writer->Close();
    return EngineResult::Propagate(result, kWriteFailed);
}
