/*
 * Turns the Encrypt dictionary of a PDF trailer into the state that opens the document: key
 * length, crypt filters, password strings and, once a password fits, the file key. ReadEncrypt
 * must come first, since it resets the old state and fills the fields that the password checks
 * use. Authenticate tries one password as user and then as owner password;
 * AuthenticateWithCallback drives it with an empty password and then with those a provider
 * supplies. The filters point at the handler's own key buffer, so they work with whatever key the
 * last check left there.
 */
#include "Engine/PDF/Security/SecurityHandler.h"

#include <cstring>
#include <new>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// Versions are compared with this much room: V is kept as a double.
constexpr double kVersionSlack = 0.0001;
// The bounds lie between whole versions, so that a V stored as a double falls clearly on one side:
// 3.9 to 5.1, for example, selects V 4 and 5.
constexpr double kFirstVersion = 0.9;
constexpr double kLast40BitVersion = 1.1;
constexpr double kLast128BitVersion = 4.1;
constexpr double kFirstFilterVersion = 3.9;
constexpr double kLastVersion = 5.1;
constexpr int32_t k40Bits = 40;
constexpr int32_t k128Bits = 128;
constexpr int32_t k256Bits = 256;
constexpr const char* kIdentity = "Identity";

bool IsVersion(double v, int n) { return v > n - kVersionSlack && v < n + kVersionSlack; }

CByteSpan BytesOf(const CDPKValue& value)
{
    const CDPKString* s = value.GetString();
    return s != nullptr ? CByteSpan(s->GetBytes(), size_t(s->GetLength())) : CByteSpan();
}

bool IsNonEmptyString(const CDPKValue& value) { return value.IsString() && value.GetString()->GetLength() > 0; }

// A name value's text, or null.
const char* NameOf(const CDPKValue& value) { return value.IsName() ? value.GetName() : nullptr; }

// What ReadCryptFilterEntry needs through ForEach's untyped user pointer: the handler to fill and
// the owner against which entry values are resolved.
struct FilterWalk {
    CDPKSecurityHandler* handler;
    CDPKObjectOwner* owner;
};

} // namespace

// The result says whether the document is encrypted, not whether it can be opened: an Encrypt
// dictionary without a Filter name still gives true.
bool CDPKSecurityHandler::ReadEncrypt(const CDPKValue& trailer, const CDPKValue& streamTrailer)
{
    // Find returns the first filter of a name, so filters left from an earlier read would win over
    // the new ones.
    Release();
    const CDPKValue& source = trailer.IsDict() ? trailer : streamTrailer;
    if (!source.IsDict())
        return false;
    CDPKValue e;
    source.GetDict()->Get(e, DPKNames::Encrypt);
    // An Encrypt entry that is no dictionary (its object missing, or not
    // parsing as one, its ">>" lost among them) encrypts nothing: the file
    // is read as it stands, and each stream decodes or fails on its own.
    m_encryptPresent = e.IsDict() && !e.GetDict()->IsUnclosed();
    if (!m_encryptPresent)
        return false;
    CDPKDict& encrypt = *e.GetDict();

    CDPKValue v;
    encrypt.Get(v, DPKNames::V);
    if (v.IsInteger())
        m_version = v.GetInteger();
    // This is the length in bits that V implies: 40 for V 1, 128 for V 2 to 4, 256 for V 5. An
    // integer Length replaces it later, in ReadEncryptParams.
    if (m_version >= kFirstVersion && m_version <= kLast40BitVersion)
        m_keyLength = k40Bits;
    else if (m_version <= kLast128BitVersion)
        m_keyLength = k128Bits;
    else
        m_keyLength = k256Bits;
    if (m_version >= kFirstFilterVersion && m_version <= kLastVersion)
        ReadCryptFilters(encrypt);

    CDPKValue filter;
    encrypt.Get(filter, DPKNames::Filter);
    const char* filterName = NameOf(filter);
    // Leaving here skips O, U and P, so RunChecks later refuses every password.
    if (filterName == nullptr)
        return m_encryptPresent;
    m_standardHandler = std::strcmp(filterName, "Standard") == 0;
    ReadEncryptParams(encrypt, source);
    m_oPresent = IsNonEmptyString(m_o);
    m_uPresent = IsNonEmptyString(m_u);
    return m_encryptPresent;
}

void CDPKSecurityHandler::ReadEncryptParams(CDPKDict& encrypt, const CDPKValue& trailer)
{
    encrypt.Get(m_o, DPKNames::O);
    encrypt.Get(m_u, DPKNames::U);
    encrypt.Get(m_oe, DPKNames::OE);
    encrypt.Get(m_ue, DPKNames::UE);
    encrypt.Get(m_pValue, DPKNames::P);
    CDPKValue revision;
    encrypt.Get(revision, DPKNames::R);
    if (revision.IsInteger())
        m_revision = revision.GetInteger();
    if (trailer.IsDict()) {
        trailer.GetDict()->Get(m_id, DPKNames::ID);
        if (m_id.IsArray())
            m_id.GetArray()->GetAt(m_idFirst, 0);
    }
    CDPKValue length;
    encrypt.Get(length, DPKNames::Length);
    if (length.IsInteger()) {
        // A Length beyond what the cipher takes would make every key
        // computation read past the file key.
        const int32_t method = m_version > kLast128BitVersion ? kDPKCryptAESV3 : kDPKCryptV2;
        // The round trip through bytes normalises both ways of writing Length: 16 counts as bytes
        // and 128 as bits, and both end as 128 bits here.
        m_keyLength = DPKCryptKeyBytes(length.GetInteger(), method) * 8;
    }
}

int CDPKSecurityHandler::ReadCryptFilters(CDPKDict& encrypt)
{
    m_cryptFiltersRead = true;
    CDPKValue cf;
    encrypt.Get(cf, DPKNames::CF);
    if (cf.IsDict()) {
        FilterWalk walk{this, cf.GetDict()->GetOwner()};
        cf.GetDict()->ForEach(ReadCryptFilterEntry, &walk);
    }
    CDPKValue name;
    encrypt.Get(name, DPKNames::StmF);
    if (const char* text = NameOf(name))
        m_stmF = text;
    encrypt.Get(name, DPKNames::StrF);
    if (const char* text = NameOf(name))
        m_strF = text;
    CDPKValue metadata;
    encrypt.Get(metadata, DPKNames::EncryptMetadata);
    // A missing entry means true. A value of another type changes nothing and so leaves the true
    // set by Release.
    if (metadata.IsNull() || metadata.IsNone())
        m_encryptMetadata = true;
    else if (metadata.IsBool())
        m_encryptMetadata = metadata.GetBool();
    return 1;
}

int CDPKSecurityHandler::ReadCryptFilterEntry(const char* name, CDPKValue* value, void* user)
{
    auto* walk = static_cast<FilterWalk*>(user);
    if (walk == nullptr || value == nullptr)
        return 1;
    CDPKValue entry;
    CDPKValue::Resolve(entry, *value, walk->owner);
    if (!entry.IsDict())
        return 1;
    CDPKDict& dict = *entry.GetDict();
    CDPKValue cfm;
    dict.Get(cfm, DPKNames::CFM);
    const char* method = NameOf(cfm);
    CDPKValue length;
    // The fallback below is in bits while Length may be in bytes. Set accepts both, as values
    // above 32 count as bits: 128 becomes 16 bytes.
    dict.Get(length, DPKNames::Length);
    // Without a Length the filter's key is as long as the file key.
    const int32_t keyLength = length.IsInteger() ? length.GetInteger() : walk->handler->m_keyLength;
    std::unique_ptr<CDPKCryptFilter> filter(new (std::nothrow) CDPKCryptFilter);
    // The file key is still all zero at this point. The filter keeps only the pointer and reads
    // the key when used, so a later Authenticate takes effect without rebuilding filters, and no
    // filter or copy may outlive this handler. An unknown method makes Set return 0 and the entry
    // is not registered.
    if (filter && filter->Set(method != nullptr ? method : "None", keyLength, walk->handler->m_fileKey))
        walk->handler->m_cryptFilters.Add(name, std::move(filter));
    return 1;
}

bool CDPKSecurityHandler::Authenticate(const uint8_t* password, int length)
{
    bool ok = false;
    // The checks build their hash input in vectors, which can throw. Running out of memory counts
    // as a rejected password, and m_authenticated is updated either way.
    try {
        ok = RunChecks(password, length);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    m_authenticated = ok;
    return ok;
}

bool CDPKSecurityHandler::RunChecks(const uint8_t* password, int length)
{
    if (!m_o.IsString() || !m_u.IsString() || !m_pValue.IsInteger())
        return false;
    m_p = m_pValue.GetInteger();
    const CByteSpan pw(password, length > 0 ? size_t(length) : 0);
    const CByteSpan o = BytesOf(m_o);
    const CByteSpan u = BytesOf(m_u);
    // The whole first ID string enters the key, zero bytes included.
    const CByteSpan id = BytesOf(m_idFirst);
    // The user check runs first in each branch. If it fails, the owner check clears the candidate
    // key it left in m_fileKey before deriving its own, so after a success the buffer holds the
    // key of the check that passed.
    if (IsVersion(m_version, 1)) {
        return DPKCheckUserPasswordR2(o, u, m_p, id, pw, m_fileKey) ||
               DPKCheckOwnerPasswordR2(o, u, m_p, id, pw, m_fileKey);
    }
    if (IsVersion(m_version, 2) || IsVersion(m_version, 4)) {
        // With V 4 and EncryptMetadata false, four FF bytes enter the key hash, so a wrong flag
        // here would reject the correct password.
        const bool metadata = IsVersion(m_version, 2) ? true : m_encryptMetadata;
        return DPKCheckUserPassword(o, u, m_p, id, pw, m_fileKey, m_keyLength, metadata) ||
               DPKCheckOwnerPassword(o, u, m_p, id, pw, m_fileKey, m_keyLength, metadata);
    }
    if (!m_oe.IsString() || !m_ue.IsString())
        return false;
    // Revision 6 and later use the iterated hash, lower ones a single SHA-256.
    const bool iterated = m_revision >= 6;
    return DPKCheckUserPasswordAES256(u, BytesOf(m_ue), pw, m_fileKey, m_keyLength, iterated) ||
           DPKCheckOwnerPasswordAES256(o, u, BytesOf(m_oe), pw, m_fileKey, m_keyLength, iterated);
}

bool CDPKSecurityHandler::AuthenticateWithCallback(void* context)
{
    if (m_version < kFirstVersion || m_version > kLastVersion)
        return false;
    // A file without a user password opens whether or not anyone could be
    // asked for one.
    if (Authenticate(nullptr, 0))
        return true;
    // Loaded once, so the same provider serves all attempts and the closing call.
    const DPKPasswordProviderFn provider = DPKPasswordProvider.load(std::memory_order_acquire);
    if (provider == nullptr)
        return false;
    DPKPasswordRequest request{};
    for (int attempt = 0; attempt < kProviderAttempts; ++attempt) {
        request.attempt = attempt;
        std::memset(request.password, 0, sizeof request.password);
        if (provider(&request, context) == 0)
            return false;
        // A provider that filled the whole buffer still gets a terminated
        // password.
        request.password[sizeof request.password - 1] = 0;
        // The password ends at its first zero byte, so one from a provider cannot contain any.
        const auto length = int(std::strlen(request.password));
        if (Authenticate(reinterpret_cast<const uint8_t*>(request.password), length))
            return true;
    }
    // One more call, with attempt equal to kProviderAttempts, reaches the provider after the last
    // password failed. Its answer is ignored.
    request.attempt = kProviderAttempts;
    std::memset(request.password, 0, sizeof request.password);
    provider(&request, context);
    return false;
}

// The caller owns the returned filter and must delete it. Filters of the file are searched first,
// so one that the file itself names Identity takes precedence over the built-in one. Null means an
// unknown name or no memory.
CDPKCryptFilter* CDPKSecurityHandler::FindCryptFilter(const char* name) const
{
    std::unique_ptr<CDPKCryptFilter> filter = m_cryptFilters.Find(name);
    if (!filter && m_cryptFiltersRead && name != nullptr && std::strcmp(name, kIdentity) == 0) {
        // The predefined pass-through filter: a file may leave its streams
        // or its strings in the clear this way.
        filter.reset(new (std::nothrow) CDPKCryptFilter);
        if (filter)
            filter->Set("None", 0, m_fileKey);
    }
    return filter.release();
}

bool CDPKSecurityHandler::IsStreamEncrypted(const CDPKDict& dictionary) const
{
    // Only a stream of type Metadata can be in the clear by this test, and only when
    // EncryptMetadata is false.
    return m_encryptMetadata || !dictionary.HasType(DPKNames::Metadata);
}

void CDPKSecurityHandler::Release()
{
    m_encryptPresent = false;
    m_standardHandler = false;
    m_authenticated = false;
    m_cryptFiltersRead = false;
    m_version = 0;
    m_p = 0;
    std::memset(m_fileKey, 0, sizeof m_fileKey);
    m_keyLength = 0;
    m_oPresent = false;
    m_uPresent = false;
    m_encryptMetadata = true;
    // Identity is the default for strings and streams, so they pass unchanged unless StrF or StmF
    // names another filter.
    m_strF = kIdentity;
    m_stmF = kIdentity;
    m_o.Drop();
    m_u.Drop();
    m_oe.Drop();
    m_ue.Drop();
    m_pValue.Drop();
    m_id.Drop();
    m_idFirst.Drop();
    m_cryptFilters.FreeAll();
}
