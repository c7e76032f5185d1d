/*
 * Ties access to a document's content key to an owner and a user password. A password is turned
 * into bytes, the bytes into a key salted with the document ID, and the key into a text entry that
 * is compared with the stored one; on a match the same key opens the wrapped content key. New
 * passwords wait in a CXEKPasswordChange until Write recomputes both entries and then the wrapped
 * key, in that order, because the wrap takes the entries as input. All of this needs a successful
 * PrepareKeyHandlers and the canonical bytes of the rights element.
 */
#include "Engine/VELM/Security/SecurityPart.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "Engine/Base/Crypto/ICipherHandler.h"
#include "Engine/Base/Crypto/IKeyDerivation.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/XML/XMLDOMNode.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

// Packs each character as two bytes, low byte first, without a terminator: "A1" gives 41 00 31 00.
// Null gives the same empty result as an empty string. Where wchar_t is wider than 16 bits the
// upper bits are cut off, so for characters up to FFFF the bytes do not depend on its size.
std::vector<unsigned char> XEKPasswordBytes(const wchar_t* password)
{
    std::vector<unsigned char> bytes;
    if (password == nullptr)
        return bytes;
    for (const wchar_t* c = password; *c != 0; ++c) {
        const uint32_t unit = static_cast<uint32_t>(*c) & 0xFFFF;
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

namespace {

constexpr int kLocalSecurityFile = EngineResult::LocationFile::kXEKLocalSecurity;
constexpr int kAttachNoRights = Location(kLocalSecurityFile, 223);
constexpr int kAttachPrepare = Location(kLocalSecurityFile, 229);
constexpr int kPrepareBadIdentifier = Location(kLocalSecurityFile, 88);
constexpr int kPrepareDerivationExists = Location(kLocalSecurityFile, 94);
constexpr int kPrepareSalt = Location(kLocalSecurityFile, 97);
constexpr int kPrepareCipherExists = Location(kLocalSecurityFile, 100);
constexpr int kPrepareCipherInit10 = Location(kLocalSecurityFile, 105);
constexpr int kPrepareCipherInit = Location(kLocalSecurityFile, 107);
constexpr int kRightsNoElement = Location(kLocalSecurityFile, 75);
constexpr int kWriteLocal = Location(kLocalSecurityFile, 210);
constexpr int kNoHandler = 2003;
constexpr int kPasswordUnknown = 50;

constexpr int kWritePwdMethod = Location(kLocalSecurityFile, 219);
constexpr int kWriteRightsBytes = Location(kLocalSecurityFile, 234);
constexpr int kWriteRightsEmpty = Location(kLocalSecurityFile, 240);
constexpr int kWriteEntries = Location(kLocalSecurityFile, 244);
constexpr int kWriteReencrypt = Location(kLocalSecurityFile, 245);
constexpr int kWriteAdmin = Location(kLocalSecurityFile, 250);
constexpr int kWriteUser = Location(kLocalSecurityFile, 252);
constexpr int kWriteRights = Location(kLocalSecurityFile, 255);
constexpr int kWriteCKMethod = Location(kLocalSecurityFile, 260);
constexpr int kWriteEck = Location(kLocalSecurityFile, 264);
constexpr int kEntriesNoDerivation = Location(kLocalSecurityFile, 289);
constexpr int kEntriesOwnerKey = Location(kLocalSecurityFile, 290);
constexpr int kEntriesOwnerEntry = Location(kLocalSecurityFile, 291);
constexpr int kEntriesUserKey = Location(kLocalSecurityFile, 297);
constexpr int kEntriesUserEntry10 = Location(kLocalSecurityFile, 301);
constexpr int kEntriesUserEntry = Location(kLocalSecurityFile, 305);
constexpr int kReencryptNoRights = Location(kLocalSecurityFile, 332);
constexpr int kReencryptEmptyRights = Location(kLocalSecurityFile, 333);
constexpr int kReencryptNoDerivation = Location(kLocalSecurityFile, 334);
constexpr int kReencryptOwnerKey = Location(kLocalSecurityFile, 336);
constexpr int kReencryptUserKey = Location(kLocalSecurityFile, 337);
constexpr int kReencryptWrap = Location(kLocalSecurityFile, 341);

constexpr int kNoPwdMethod = 3023;
constexpr int kNoRightsObject = 3025;
constexpr int kNoCKEncryptMethod = 3026;

// Owned handler results: new[] arrays freed when the holder goes.
template <class T>
struct NewArray {
    T* data = nullptr;
    int length = 0;
    // Frees without wiping, so a holder of key bytes must be zeroed by its user first. A holder
    // must not be copied, since both destructors would free the same array; pass it by reference,
    // as the matching lambda in CheckPassword does.
    ~NewArray() { delete[] data; }
};

int WriteLocalSecurityText(CXMLWriter& writer, const wchar_t* name, const CWideString& text, int location)
{
    return Propagate(WriteTextElement(writer, name, text), location);
}

int Size(const std::vector<unsigned char>& bytes) { return static_cast<int>(bytes.size()); }

// The narrow form of a Base64 entry (its characters are ASCII). Written
// into the sized string in one plain loop: a check narrows three entries of
// some hundred characters, and an append per character was a tenth of it.
std::string Narrow(const CWideString& text)
{
    const int length = text.GetLength();
    if (length <= 0)
        return {};
    std::string out(static_cast<size_t>(length), '\0');
    const wchar_t* source = text.GetString();
    char* target = out.data();
    for (int i = 0; i < length; ++i)
        target[i] = static_cast<char>(source[i]);
    return out;
}

// The narrow form of an entry kept in its slot with the entry it was made
// from: every check reads the same entries, so the slot is only written
// again when the entry changed.
const std::string& NarrowInto(const CWideString& text, CXEKNarrowEntry& slot)
{
    const size_t length = text.GetLength() > 0 ? static_cast<size_t>(text.GetLength()) : 0;
    const wchar_t* source = length > 0 ? text.GetString() : L"";
    if (slot.wide.size() != length || std::wmemcmp(slot.wide.data(), source, length) != 0) {
        // The narrow text is made before the wide one is stored: if Narrow throws, the slot still
        // holds its old pair and the next call converts again.
        slot.narrow = Narrow(text);
        slot.wide.assign(source, length);
    }
    return slot.narrow;
}

CWideString WideOf(const char* text, int length)
{
    CWideString out;
    for (int i = 0; i < length; ++i)
        out += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    return out;
}

int StoreBytes(std::vector<unsigned char>& slot, const wchar_t* password)
{
    try {
        slot = XEKPasswordBytes(password);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

} // namespace

CXEKPasswordChange::~CXEKPasswordChange()
{
    std::fill(newOwnerPassword.begin(), newOwnerPassword.end(), 0);
    std::fill(newUserPassword.begin(), newUserPassword.end(), 0);
}

// The flags are raised after the bytes are stored, so a failed call does not count as a change.
// Null stores empty bytes and still counts as set, which EffectivePasswords treats differently
// from a password that was not asked for.
int CXEKPasswordChange::SetOwnerPassword(const wchar_t* password)
{
    const int result = StoreBytes(newOwnerPassword, password);
    if (result == EngineResult::kOk)
        changed = ownerSet = 1;
    return result;
}

int CXEKPasswordChange::SetUserPassword(const wchar_t* password)
{
    const int result = StoreBytes(newUserPassword, password);
    if (result == EngineResult::kOk)
        changed = userSet = 1;
    return result;
}

CXEKLocalSecurity::CXEKLocalSecurity() = default;

// Makes no handlers and no rights element; the creator calls PrepareKeyHandlers and sets
// rightsObject before new passwords can be written. The digest pointer is borrowed and not deleted
// here.
CXEKLocalSecurity::CXEKLocalSecurity(const CWideString& id, const CWideString& pwd, const CWideString& ck,
                                     IDigestHandler* digest)
    : pwdMethod(pwd), ckEncryptMethod(ck), documentID(id), digestHandler(digest)
{
}

// Deletes the rights element it owns, then zeroes the content key and the remembered passwords
// before their vectors free the memory. digestHandler belongs to the security part and is left
// alone.
CXEKLocalSecurity::~CXEKLocalSecurity()
{
    delete rightsObject;
    std::fill(m_contentKey.begin(), m_contentKey.end(), 0);
    std::fill(m_knownOwner.begin(), m_knownOwner.end(), 0);
    std::fill(m_knownUser.begin(), m_knownUser.end(), 0);
}

int CXEKLocalSecurity::AttachDocumentID(CXEKNode* part)
{
    auto* security = dynamic_cast<CXEKSecurityPart*>(part);
    if (security == nullptr)
        return EngineResult::kInvalidArgument;
    if (rightsObject == nullptr)
        return kAttachNoRights;
    documentID = security->GetDocumentID();
    digestHandler = security->GetDigestHandler();
    // A failure leaves no handlers: the element stays, and every password
    // is refused (the document stays protected, not open to all).
    const int prepared = PrepareKeyHandlers();
    return prepared == EngineResult::kFailed ? kAttachPrepare : EngineResult::kOk;
}

void CXEKLocalSecurity::DropKeyHandlers()
{
    m_keyDerivation.reset();
    m_cipher.reset();
}

// Turns the document ID, 32 hex digits, into a 16-byte salt and gives it to both the key
// derivation and the cipher. Meant to run once per object: a call while a derivation exists
// returns kPrepareDerivationExists and, like any failure, ends with both handlers dropped.
int CXEKLocalSecurity::PrepareKeyHandlers()
{
    int result = EngineResult::kOk;
    unsigned char salt[16] = {};
    if (documentID.GetLength() != 32) {
        result = kPrepareBadIdentifier;
    } else {
        // Two digits make one byte: a leading "3F" gives 3 * 16 + 15 = 63 in salt[0], and digits
        // 30 and 31 fill salt[15].
        for (int i = 0; i < 16; ++i)
            salt[i] = static_cast<unsigned char>(HexDigitValue(documentID.GetString()[2 * i]) * 16 +
                                                 HexDigitValue(documentID.GetString()[2 * i + 1]));
        // The steps form one chain that stops at the first failure. The comma expressions store
        // the new handler and then test it; the branch without a body is a failed SetSalt, whose
        // code is already in result.
        if (m_keyDerivation != nullptr) {
            result = kPrepareDerivationExists;
        } else if ((m_keyDerivation.reset(CreateKeyDerivation(pwdMethod)), m_keyDerivation == nullptr)) {
            result = kNoHandler;
        } else if ((result = Propagate(m_keyDerivation->SetSalt(salt, 16), kPrepareSalt)) != EngineResult::kOk) {
        } else if (m_cipher != nullptr) {
            result = kPrepareCipherExists;
        } else if ((m_cipher.reset(CreateCipherHandler(ckEncryptMethod)), m_cipher == nullptr)) {
            result = kNoHandler;
        } else {
            // The first format initialises the cipher with 0, later ones with 1. Without a context
            // the later form is taken, so the context has to be set before this runs; CopyInto
            // sees to that for a copy.
            const bool first = GetContext() != nullptr && GetContext()->GetFormatVersion() == kXEKFormat10;
            result = Propagate(m_cipher->Init(first ? 0 : 1, salt, 16), first ? kPrepareCipherInit10 : kPrepareCipherInit);
        }
    }
    if (result != EngineResult::kOk)
        DropKeyHandlers();
    return result;
}

// Returns kOwner, kUser or kNotGranted. The password's key is encoded and compared with the owner
// and the user entry, and a match counts once that key has also opened the wrapped content key,
// which is then stored for GetContentKey. A refused password leaves an earlier content key as it
// was.
int CXEKLocalSecurity::CheckPassword(const CWideString& password)
{
    if (m_keyDerivation == nullptr || m_cipher == nullptr)
        return CXEKSecurityPart::kNotGranted;
    std::vector<unsigned char> bytes = XEKPasswordBytes(password.GetString());
    const std::string& admin = NarrowInto(adminPassword, m_narrowAdmin);
    const std::string& user = NarrowInto(userPassword, m_narrowUser);
    const unsigned char* rights = rightsObjectBytes.empty() ? nullptr : rightsObjectBytes.data();
    // One key serves both entries and the unwrapping: an entry is the text
    // the key of its password makes.
    NewArray<unsigned char> key;
    int access = 0;
    if (m_keyDerivation->DeriveKey(bytes.data(), Size(bytes), &key.data, &key.length) == EngineResult::kOk) {
        auto matches = [&](const NewArray<char>& entry, const std::string& expected) {
            return entry.length == static_cast<int>(expected.size()) &&
                   std::memcmp(entry.data, expected.data(), expected.size()) == 0;
        };
        NewArray<char> ownerEntry;
        if (m_keyDerivation->EncodeKey(key.data, key.length, &ownerEntry.data, &ownerEntry.length) ==
                EngineResult::kOk &&
            matches(ownerEntry, admin))
            access = CXEKSecurityPart::kOwner;
        // The user entry is made even after the owner's matched: a password
        // that is both is then known as both.
        const bool first = GetContext() != nullptr && GetContext()->GetFormatVersion() == kXEKFormat10;
        NewArray<char> userEntry;
        // After format 1.0 the rights bytes go into the user entry, so a changed rights element
        // makes the user password fail to match. In format 1.0 both entries are encoded alike, and
        // the same password gives the same text for both.
        const int made = first ? m_keyDerivation->EncodeKey(key.data, key.length, &userEntry.data, &userEntry.length)
                               : m_keyDerivation->EncodeKeyWith(key.data, key.length, rights,
                                                                Size(rightsObjectBytes), &userEntry.data,
                                                                &userEntry.length);
        const bool userMatches = made == EngineResult::kOk && matches(userEntry, user);
        if (access == 0 && userMatches)
            access = CXEKSecurityPart::kUser;
        // Remembered for EffectivePasswords, which needs the password that is not being changed.
        // Each flag is raised after its copy succeeded, so it does not vouch for missing bytes.
        // This happens before the unwrapping and does not depend on its result.
        try {
            if (access == CXEKSecurityPart::kOwner) {
                m_knownOwner = bytes;
                m_ownerKnown = true;
            }
            if (userMatches) {
                m_knownUser = bytes;
                m_userKnown = true;
            }
        } catch (const std::bad_alloc&) {
            // Not kept: a later change of the other password is refused.
        }
    }
    // Stays refused unless OpenKeys succeeds: a matching entry alone grants nothing.
    int level = CXEKSecurityPart::kNotGranted;
    if (access != 0) {
        const std::string& wrapped = NarrowInto(eck, m_narrowEck);
        NewArray<unsigned char> content;
        if (m_cipher->OpenKeys(key.data, key.length, access, reinterpret_cast<const unsigned char*>(admin.data()),
                               static_cast<int>(admin.size()), reinterpret_cast<const unsigned char*>(user.data()),
                               static_cast<int>(user.size()), rights, Size(rightsObjectBytes), wrapped.data(),
                               static_cast<int>(wrapped.size()), &content.data, &content.length) == EngineResult::kOk) {
            SetContentKey(content.data, content.length);
            std::fill(content.data, content.data + content.length, 0);
            level = access;
        }
    }
    if (key.data != nullptr)
        std::fill(key.data, key.data + key.length, 0);
    std::fill(bytes.begin(), bytes.end(), 0);
    return level;
}

// The pointer is into m_contentKey and holds until the next SetContentKey or the end of this
// object. With no key it is null with length 0, and the result is still kOk, so callers test the
// pointer.
int CXEKLocalSecurity::GetContentKey(const unsigned char** bytes, int* length) const
{
    *bytes = m_contentKey.empty() ? nullptr : m_contentKey.data();
    *length = static_cast<int>(m_contentKey.size());
    return EngineResult::kOk;
}

void CXEKLocalSecurity::SetContentKey(const unsigned char* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        m_contentKey.clear();
    else
        m_contentKey.assign(bytes, bytes + length);
}

// Takes the rights element from the parsed document in two forms: as canonical bytes, which
// CheckPassword feeds to the user entry and the unwrapping, and as a kept copy, from which Write
// produces the element again. Without a rights object there is nothing to read and the result is
// kOk.
int CXEKLocalSecurity::ReadRightsObjectBytes(const CXMLDOMNode& localSecurity)
{
    if (localSecurity.IsEmpty())
        return EngineResult::kInvalidArgument;
    if (rightsObject == nullptr)
        return EngineResult::kOk;
    CXMLDOMNode element;
    if (localSecurity.GetChildElement(CWideString(L"RightsObject"), &element, 1) != EngineResult::kOk)
        return kRightsNoElement;
    const int result = RightsObjectCanonicalBytes(element, rightsObjectBytes);
    if (result != EngineResult::kOk)
        return result;
    return rightsObject->Keep(element);
}

// The caller must have checked m_keyDerivation. The array is taken over before the result is
// returned, so one handed out together with an error is freed too.
int CXEKLocalSecurity::DeriveKey(const std::vector<unsigned char>& password, std::unique_ptr<unsigned char[]>& key,
                                 int* length)
{
    unsigned char* made = nullptr;
    *length = 0;
    const int result = m_keyDerivation->DeriveKey(password.data(), Size(password), &made, length);
    key.reset(made);
    return result;
}

// Makes the owner and user entries; change must hold both effective passwords, not just the one
// asked for. rightsObjectBytes has to be current, as the user entry depends on it after format
// 1.0. Both members are replaced at the end, so a failed derivation or encoding leaves the old
// pair together.
int CXEKLocalSecurity::ComputePasswordEntries(const CXEKPasswordChange& change, int32_t version)
{
    if (m_keyDerivation == nullptr)
        return kEntriesNoDerivation;
    std::unique_ptr<unsigned char[]> key;
    int keyLength = 0;
    int result = Propagate(DeriveKey(change.newOwnerPassword, key, &keyLength), kEntriesOwnerKey);
    if (result != EngineResult::kOk)
        return result;
    NewArray<char> entry;
    result = Propagate(m_keyDerivation->EncodeKey(key.get(), keyLength, &entry.data, &entry.length),
                       kEntriesOwnerEntry);
    if (result != EngineResult::kOk)
        return result;
    const CWideString admin = WideOf(entry.data, entry.length);
    if ((result = Propagate(DeriveKey(change.newUserPassword, key, &keyLength), kEntriesUserKey)) != EngineResult::kOk)
        return result;
    NewArray<char> user;
    // The version being written picks the encoding here, while CheckPassword goes by the context's
    // format version; the two have to agree for the user password to match later.
    if (version == kXEKFormat10)
        result = Propagate(m_keyDerivation->EncodeKey(key.get(), keyLength, &user.data, &user.length),
                           kEntriesUserEntry10);
    else
        result = Propagate(m_keyDerivation->EncodeKeyWith(key.get(), keyLength, rightsObjectBytes.data(),
                                                          Size(rightsObjectBytes), &user.data, &user.length),
                           kEntriesUserEntry);
    if (result != EngineResult::kOk)
        return result;
    adminPassword = admin;
    userPassword = WideOf(user.data, user.length);
    return EngineResult::kOk;
}

// Runs after ComputePasswordEntries, because CreateKeys takes the new entry texts along with both
// keys and the rights bytes. It yields the content key and its wrapped form; the wrapped text goes
// to change.newEck and eck, the plain key to m_contentKey.
int CXEKLocalSecurity::ReencryptContentKey(CXEKPasswordChange& change)
{
    if (rightsObjectBytes.empty())
        return rightsObject == nullptr ? kReencryptNoRights : kReencryptEmptyRights;
    if (m_keyDerivation == nullptr || m_cipher == nullptr)
        return kReencryptNoDerivation;
    std::unique_ptr<unsigned char[]> ownerKey;
    std::unique_ptr<unsigned char[]> userKey;
    int ownerLength = 0;
    int userLength = 0;
    int result = Propagate(DeriveKey(change.newOwnerPassword, ownerKey, &ownerLength), kReencryptOwnerKey);
    if (result == EngineResult::kOk)
        result = Propagate(DeriveKey(change.newUserPassword, userKey, &userLength), kReencryptUserKey);
    if (result != EngineResult::kOk)
        return result;
    const std::string admin = Narrow(adminPassword);
    const std::string user = Narrow(userPassword);
    NewArray<unsigned char> content;
    NewArray<char> wrapped;
    result = Propagate(m_cipher->CreateKeys(ownerKey.get(), ownerLength, userKey.get(), userLength,
                                            reinterpret_cast<const unsigned char*>(admin.data()),
                                            static_cast<int>(admin.size()),
                                            reinterpret_cast<const unsigned char*>(user.data()),
                                            static_cast<int>(user.size()), rightsObjectBytes.data(),
                                            Size(rightsObjectBytes), &content.data, &content.length, &wrapped.data,
                                            &wrapped.length),
                       kReencryptWrap);
    if (result != EngineResult::kOk)
        return result;
    // The guarded copy comes before the members change, so running out of memory here leaves the
    // old content key and eck in step.
    try {
        change.newEck.assign(wrapped.data, static_cast<size_t>(wrapped.length));
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    SetContentKey(content.data, content.length);
    std::fill(content.data, content.data + content.length, 0);
    eck = WideOf(wrapped.data, wrapped.length);
    return EngineResult::kOk;
}

// Writes the LocalSecurity element, first recomputing entries and wrapped key if a password change
// is pending. Checks are made between the writes, so an error can leave the element open in the
// writer and the caller must discard the output. The unnamed argument, a profile in WriteBody's
// call, has no effect here.
int CXEKLocalSecurity::Write(CXMLWriter* writer, int32_t, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (pwdMethod.IsEmpty())
        return kNoPwdMethod;
    int result = Propagate(writer->StartElement(L"LocalSecurity"), kWriteLocal);
    if (result == EngineResult::kOk)
        result = WriteLocalSecurityText(*writer, L"PwdMethod", pwdMethod, kWritePwdMethod);
    if (result != EngineResult::kOk)
        return result;
    if (rightsObject == nullptr)
        return kNoRightsObject;
    auto* change = static_cast<CXEKPasswordChange*>(GetExistingElement());
    if (change != nullptr && change->changed != 0) {
        std::vector<unsigned char> bytes;
        // The bytes are made afresh from the rights object, because entries and wrap are bound to
        // the element about to be written. They replace the member once they are known to be
        // there.
        result = Propagate(rightsObject->CanonicalBytes(bytes), kWriteRightsBytes);
        if (result != EngineResult::kOk)
            return result;
        if (bytes.empty())
            return kWriteRightsEmpty;
        rightsObjectBytes = std::move(bytes);
        // A separate object holds the full pair of passwords, so change keeps just what was asked
        // for. Its destructor zeroes the pair on every path out of this block.
        CXEKPasswordChange effective(this);
        if ((result = EffectivePasswords(*change, effective)) != EngineResult::kOk ||
            (result = Propagate(ComputePasswordEntries(effective, version), kWriteEntries)) != EngineResult::kOk ||
            (result = Propagate(ReencryptContentKey(effective), kWriteReencrypt)) != EngineResult::kOk)
            return result;
        change->newEck = effective.newEck;
    }
    if ((result = WriteLocalSecurityText(*writer, L"AdminPassword", adminPassword, kWriteAdmin)) != EngineResult::kOk ||
        (result = WriteLocalSecurityText(*writer, L"UserPassword", userPassword, kWriteUser)) != EngineResult::kOk ||
        (result = Propagate(rightsObject->Write(writer), kWriteRights)) != EngineResult::kOk)
        return result;
    if (ckEncryptMethod.IsEmpty())
        return kNoCKEncryptMethod;
    if ((result = WriteLocalSecurityText(*writer, L"CKEncryptMethod", ckEncryptMethod, kWriteCKMethod)) != EngineResult::kOk)
        return result;
    if (!eck.IsEmpty() && (result = WriteLocalSecurityText(*writer, L"ECK", eck, kWriteEck)) != EngineResult::kOk)
        return result;
    if ((result = Propagate(writer->EndElement(L"LocalSecurity"), kWriteLocal)) != EngineResult::kOk)
        return result;
    // Cleared after the whole element is written, so a failed Write computes again on the next
    // try. ownerSet and userSet stay, which lets a later change of one password take the other
    // from here.
    if (change != nullptr)
        change->changed = 0;
    return EngineResult::kOk;
}

// Fills in the password that was not asked for, since entries and wrap need both. A document
// opened with owner password "a" and then given user password "b" yields a and b; opened with the
// user password alone, the same change gives kPasswordUnknown, as the owner's is not known.
int CXEKLocalSecurity::EffectivePasswords(const CXEKPasswordChange& change, CXEKPasswordChange& out) const
{
    // A security made for editing has no entries yet: a password not set
    // is the empty one, as asked.
    const bool existing = !adminPassword.IsEmpty() || !userPassword.IsEmpty();
    if (existing && ((change.ownerSet == 0 && !m_ownerKnown) || (change.userSet == 0 && !m_userKnown)))
        return kPasswordUnknown;
    try {
        out.newOwnerPassword = change.ownerSet != 0 || !existing ? change.newOwnerPassword : m_knownOwner;
        out.newUserPassword = change.userSet != 0 || !existing ? change.newUserPassword : m_knownUser;
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Leaves out the key handlers, which Copy makes anew, and the narrowed texts, which refill on the
// first check. The rights object is cloned because each destructor deletes its own; digestHandler
// is shared, as neither side owns it.
void CXEKLocalSecurity::CopyInto(CXEKLocalSecurity& copy) const
{
    copy.SetParent(GetParent());
    copy.SetContext(GetContext());
    copy.pwdMethod = pwdMethod;
    copy.adminPassword = adminPassword;
    copy.userPassword = userPassword;
    copy.ckEncryptMethod = ckEncryptMethod;
    copy.eck = eck;
    copy.documentID = documentID;
    copy.digestHandler = digestHandler;
    copy.rightsObjectBytes = rightsObjectBytes;
    copy.m_contentKey = m_contentKey;
    copy.m_knownOwner = m_knownOwner;
    copy.m_knownUser = m_knownUser;
    copy.m_ownerKnown = m_ownerKnown;
    copy.m_userKnown = m_userKnown;
    if (rightsObject != nullptr) {
        copy.rightsObject = rightsObject->Clone().release();
        copy.rightsObject->SetParent(&copy);
    }
}

CXEKLocalSecurity* CXEKLocalSecurity::Copy() const
{
    try {
        auto copy = std::make_unique<CXEKLocalSecurity>();
        CopyInto(*copy);
        // A source whose identifier the handlers refused copies without
        // them, like the source.
        if (HasKeyHandlers() && copy->PrepareKeyHandlers() != EngineResult::kOk)
            return nullptr;
        if (const auto* change = static_cast<const CXEKPasswordChange*>(GetExistingElement())) {
            CXEKPasswordChange* target = copy->EnsureElement();
            if (target == nullptr)
                return nullptr;
            target->newOwnerPassword = change->newOwnerPassword;
            target->newUserPassword = change->newUserPassword;
            target->newEck = change->newEck;
            target->ownerSet = change->ownerSet;
            target->userSet = change->userSet;
            // Only pending passwords are computed again: a copy of an
            // unchanged security keeps the entries and key it was read with.
            target->changed = change->changed;
        }
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
