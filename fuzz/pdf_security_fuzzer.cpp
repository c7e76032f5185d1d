// The standard security handler reading a hostile Encrypt dictionary and
// decrypting hostile data with whatever key it derived.
// Header: V, a flag byte (bit 0 EncryptMetadata false, bit 1 a Length entry,
// bit 2 an ID, bit 3 a crypt filter StdCF as StmF and StrF, bit 4 the
// password through the password provider, bit 5 StrF Identity), Length and
// P (32 bits each), the crypt filter's method (None, V2, AESV2, AESV3 or an
// unknown one) and Length (16 bits), six length bytes and the bytes of O,
// U, OE, UE, the first ID string and the password, the object number (16
// bits); the rest is the data, decrypted as a string and as a stream.
#include <cstring>
#include <memory>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Security/SecurityHandler.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

const char* const kMethods[] = {"None", "V2", "AESV2", "AESV3", "RC4"};

std::vector<uint8_t> g_password;

int Provider(DPKPasswordRequest* request, void*)
{
    if (request->attempt != 0)
        return 0;
    const size_t n =
        g_password.size() < sizeof request->password - 1 ? g_password.size() : sizeof request->password - 1;
    if (n > 0) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(request->password, g_password.data(), n);
    request->password[n] = 0;
    return 1;
}

CDPKValue String(CPdfDocumentDouble& doc, const std::vector<uint8_t>& bytes)
{
    CDPKValue s;
    CDPKString::Create(s, &doc, 0, 0, 0, bytes.data(), int(bytes.size()));
    return s;
}

CDPKValue Integer(int32_t n)
{
    CDPKValue v;
    v.SetInteger(n);
    return v;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t version = in.Byte();
    const uint8_t flags = in.Byte();
    const int32_t length = int32_t(in.U32());
    const int32_t p = int32_t(in.U32());
    const char* method = kMethods[in.Byte() % 5];
    const int16_t filterLength = int16_t(in.U16());
    size_t sizes[6];
    for (size_t& n : sizes)
        n = in.Byte();
    std::vector<uint8_t> fields[6];
    for (int i = 0; i < 6; ++i)
        fields[i] = in.Take(sizes[i]);
    const int number = in.U16();
    const std::vector<uint8_t> payload = in.Take(in.Left());
    g_password = fields[5];

    CPdfDocumentDouble doc;
    CDPKValue encrypt;
    CDPKDict::Create(encrypt, &doc, 0, 0, 0);
    CDPKDict& e = *encrypt.GetDict();
    e.Set(DPKNames::Filter, PdfName(DPKNames::Standard));
    e.Set(DPKNames::V, Integer(version));
    e.Set(DPKNames::P, Integer(p));
    e.Set(DPKNames::O, String(doc, fields[0]));
    e.Set(DPKNames::U, String(doc, fields[1]));
    e.Set(DPKNames::OE, String(doc, fields[2]));
    e.Set(DPKNames::UE, String(doc, fields[3]));
    if (flags & 1) {
        CDPKValue no;
        no.SetBool(false);
        e.Set(DPKNames::EncryptMetadata, no);
    }
    if (flags & 2)
        e.Set(DPKNames::Length, Integer(length));
    if (flags & 8) {
        CDPKValue filter, cf;
        CDPKDict::Create(filter, &doc, 0, 0, 0);
        filter.GetDict()->Set(DPKNames::CFM, PdfName(doc.Name(method)));
        filter.GetDict()->Set(DPKNames::Length, Integer(filterLength));
        CDPKDict::Create(cf, &doc, 0, 0, 0);
        cf.GetDict()->Set(doc.Name("StdCF"), filter);
        e.Set(DPKNames::CF, cf);
        e.Set(DPKNames::StmF, PdfName(doc.Name("StdCF")));
        e.Set(DPKNames::StrF, PdfName(doc.Name(flags & 32 ? "Identity" : "StdCF")));
    }
    doc.Put(5, 0, encrypt);
    CDPKValue trailer;
    CDPKDict::Create(trailer, &doc, 0, 0, 0);
    trailer.GetDict()->Set(DPKNames::Encrypt, PdfRef(5, 0));
    if (flags & 4) {
        CDPKValue ids;
        CDPKArray::Create(ids, &doc, 0, 0, 0);
        ids.GetArray()->Append(String(doc, fields[4]));
        ids.GetArray()->Append(String(doc, fields[4]));
        trailer.GetDict()->Set(DPKNames::ID, ids);
    }

    CDPKSecurityHandler handler;
    FUZZ_CHECK(handler.ReadEncrypt(trailer, CDPKValue::None()));
    FUZZ_CHECK(handler.IsStandardHandler());
    const int bits = handler.GetKeyLength();
    FUZZ_CHECK(bits == 256 || (bits >= 40 && bits <= 128 && bits % 8 == 0));
    bool authenticated = false;
    if (flags & 16) {
        const DPKPasswordProviderFn saved = DPKPasswordProvider;
        DPKPasswordProvider = Provider;
        authenticated = handler.AuthenticateWithCallback(nullptr);
        DPKPasswordProvider = saved;
    } else {
        authenticated = handler.Authenticate(fields[5].data(), int(fields[5].size()));
    }
    if (authenticated)
        FuzzGatePassed();

    // Whatever the key, decryption never grows data and fails to nothing,
    // for strings (StrF) as for streams (StmF).
    for (const char* filterName : {handler.GetStrFName(), handler.GetStmFName()}) {
        std::vector<uint8_t> bytes = payload;
        if (handler.UsesCryptFilters()) {
            std::unique_ptr<CDPKCryptFilter> filter(handler.FindCryptFilter(filterName));
            if (filter && filter->SetObject(number, 0) != 0) {
                int32_t n = int32_t(bytes.size());
                const int ok = filter->Decrypt(bytes.data(), bytes.data(), n);
                FUZZ_CHECK(n >= 0 && size_t(n) <= payload.size());
                FUZZ_CHECK(ok != 0 || n == 0);
            }
        } else {
            CDPKRc4Cipher cipher;
            if (cipher.Init(handler.GetFileKey(), number, 0, bits))
                FUZZ_CHECK(cipher.Crypt(bytes.data(), bytes.data(), int64_t(bytes.size())));
        }
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
