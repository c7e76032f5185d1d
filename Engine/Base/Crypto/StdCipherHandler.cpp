/*
 * Makes a random content key, wraps it with AES-CTR under the owner's and the user's key, and
 * joins the two results as the ECK text. Opening goes the other way: the text is split and
 * decoded, and the part of the given role is unwrapped. Both paths then digest the security values
 * into a binding and derive the document key from the binding and the content key. The steps pass
 * their results through member buffers, each with its own length, so their order matters. Init
 * must come first, because it creates the MD5 handler that the binding and the document key need.
 */
#include "Engine/Base/Crypto/StdCipherHandler.h"

#include "Engine/Base/Crypto/AesCtrCipher.h"
#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/Crypto/DigestHandler.h"
#include "Engine/Base/Crypto/SecurityResult.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using namespace SecurityResult;

namespace {

// Wrapping and unwrapping must start from the same counter block, or the content key would not
// come back.
constexpr unsigned char kZeroIv[16] = {};
constexpr int kSha1Length = 20;
constexpr int kDigestWithBase64Buffer = 32;
// A joined input of exactly this many bytes still fits on the stack; one byte more goes to the
// heap.
constexpr int kBindingOnStack = 1024;

// A new[] copy of the bytes with a NUL after them.
unsigned char* CopyWithNul(const unsigned char* bytes, int length)
{
    auto* copy = new (std::nothrow) unsigned char[static_cast<size_t>(length) + 1];
    if (copy) {
        std::memcpy(copy, bytes, static_cast<size_t>(length));
        copy[length] = 0;
    }
    return copy;
}

// A null pointer is accepted together with a length of 0, which stands for empty input; a negative
// length is refused whatever the pointer.
bool Missing(const unsigned char* bytes, int length) { return length < 0 || (!bytes && length > 0); }

} // namespace

CStdCipherHandler::CStdCipherHandler() = default;

CStdCipherHandler::~CStdCipherHandler() { Reset(); }

// The identifier may have 1 to 16 bytes. A non-zero version flag makes the binding cover u, v and
// w instead of w alone, so the same flag is needed for creating and for opening a document.
int CStdCipherHandler::Init(int versionFlag, const unsigned char* identifier, int identifierLength)
{
    if (!identifier || identifierLength < 1 || identifierLength > kIdentifierSize)
        return kInvalidArgument;
    m_versionFlag = versionFlag;
    std::memcpy(m_identifier, identifier, static_cast<size_t>(identifierLength));
    m_identifierLength = identifierLength;
    m_md5.reset(new (std::nothrow) CMD5DigestHandler());
    return m_md5 ? kOk : kOutOfMemory;
}

// Wipes the keys, the ECK and its parts but leaves what Init set up, so the handler can be used
// again without another Init.
void CStdCipherHandler::Reset()
{
    ResetKeys();
    OPENSSL_cleanse(m_eck, sizeof m_eck);
    OPENSSL_cleanse(m_ownerPart, sizeof m_ownerPart);
    OPENSSL_cleanse(m_userPart, sizeof m_userPart);
    m_eckLength = m_ownerPartLength = m_userPartLength = 0;
    m_partsOfEck = false;
}

void CStdCipherHandler::ResetKeys()
{
    OPENSSL_cleanse(m_documentKey, sizeof m_documentKey);
    OPENSSL_cleanse(m_contentKey, sizeof m_contentKey);
    OPENSSL_cleanse(m_binding, sizeof m_binding);
    m_documentKeyLength = m_contentKeyLength = m_bindingLength = 0;
}

// The length is compared before the bytes, which keeps the comparison inside m_eck. The flag comes
// first because m_eck may hold a text whose parsing failed.
bool CStdCipherHandler::HoldsParsedEck(const char* eck, int eckLength) const
{
    return m_partsOfEck && eckLength == m_eckLength && std::memcmp(m_eck, eck, static_cast<size_t>(eckLength)) == 0;
}

// Returns the digest length, 16 for MD5, or -1 when Init has not created the handler. The out
// buffer must have room for kKeySize bytes.
int CStdCipherHandler::Digest(const unsigned char* data, int length, unsigned char* out)
{
    return m_md5 ? m_md5->Digest(data, length, out, kKeySize) : -1;
}

int CStdCipherHandler::GenerateContentKey()
{
    unsigned char* random = nullptr;
    const int result = CryptoRandomBytes(&random, kKeySize, nullptr, 0);
    if (result == CryptoResult::kOk)
        std::memcpy(m_contentKey, random, kKeySize);
    // The temporary buffer holds the content key itself, so it is wiped before it is freed.
    if (random) {
        OPENSSL_cleanse(random, kKeySize);
        std::free(random);
    }
    if (result != CryptoResult::kOk)
        return kCodecFailed;
    m_contentKeyLength = kKeySize;
    return kOk;
}

// Needs a content key from GenerateContentKey or UnwrapContentKey, and returns -1 without one. A
// result larger than the capacity is refused rather than cut short, since a truncated part could
// not restore the whole key.
int CStdCipherHandler::WrapContentKey(const unsigned char* key, int keyLength, unsigned char* out, int capacity)
{
    if (!key || keyLength < 1 || !out || m_contentKeyLength < 1)
        return -1;
    unsigned char* wrapped = nullptr;
    int wrappedLength = 0;
    const int result = CryptoEncrypt(m_contentKey, m_contentKeyLength, key, keyLength, kZeroIv, sizeof kZeroIv,
                                     &wrapped, &wrappedLength, CryptoAlgorithm::kAesCtr);
    int length = -1;
    if (result == CryptoResult::kOk && wrappedLength <= capacity) {
        std::memcpy(out, wrapped, static_cast<size_t>(wrappedLength));
        length = wrappedLength;
    }
    std::free(wrapped);
    return length;
}

// Digests u, v and w, joined in that order, or w alone when the version flag is 0; u and v are
// then ignored and may be null. For lengths 32, 32 and 4, the digest runs over 68 bytes joined on
// the stack. The result stays in m_binding for ComputeDocumentKey.
int CStdCipherHandler::ComputeBinding(const unsigned char* u, int uLength, const unsigned char* v, int vLength,
                                      const unsigned char* w, int wLength)
{
    if (!w || wLength < 1)
        return kStepFailed;
    unsigned char digest[kKeySize];
    int length = 0;
    if (m_versionFlag) {
        if (!u || !v || uLength < 0 || vLength < 0)
            return kStepFailed;
        // Added in 64 bits because three int lengths can overflow an int; the digest takes its
        // length as an int, hence the limit.
        const int64_t total = int64_t(uLength) + vLength + wLength;
        if (total > INT32_MAX)
            return kStepFailed;
        // The two entries and the rights bytes are short: joined on the
        // stack, as every password check binds them.
        unsigned char local[kBindingOnStack];
        // Declared outside the branch so that the heap buffer lives until the digest has been
        // taken.
        std::unique_ptr<unsigned char[]> owned;
        unsigned char* joined = local;
        if (total > kBindingOnStack) {
            owned.reset(new (std::nothrow) unsigned char[static_cast<size_t>(total)]);
            if (!owned)
                return kDigestOutOfMemory;
            joined = owned.get();
        }
        std::memcpy(joined, u, static_cast<size_t>(uLength));
        std::memcpy(joined + uLength, v, static_cast<size_t>(vLength));
        std::memcpy(joined + uLength + vLength, w, static_cast<size_t>(wLength));
        length = Digest(joined, static_cast<int>(total), digest);
    } else {
        length = Digest(w, wLength, digest);
    }
    if (length < 0)
        return kDigestFailed;
    std::memcpy(m_binding, digest, static_cast<size_t>(length));
    m_bindingLength = length;
    return kOk;
}

// Expects the binding and the content key to be in place. With a 16-byte binding and a 32-byte
// content key, 48 of the 64 bytes are digested. The binding must stay in front: another order
// would give a different key, and existing documents would no longer open.
int CStdCipherHandler::ComputeDocumentKey()
{
    unsigned char joined[2 * kKeySize];
    std::memcpy(joined, m_binding, static_cast<size_t>(m_bindingLength));
    std::memcpy(joined + m_bindingLength, m_contentKey, static_cast<size_t>(m_contentKeyLength));
    unsigned char digest[kKeySize];
    const int length = Digest(joined, m_bindingLength + m_contentKeyLength, digest);
    // Wiped before the result is checked, so the copy of the content key is cleared on failure
    // too.
    OPENSSL_cleanse(joined, sizeof joined);
    if (length < 0)
        return kStepFailed;
    std::memcpy(m_documentKey, digest, static_cast<size_t>(length));
    m_documentKeyLength = length;
    return kOk;
}

// Deciphers the part that belongs to the role into m_contentKey. Success does not prove that the
// key was right: CTR mode has no integrity check, so a wrong key of a valid length gives different
// bytes and, from them, a different document key. The password has to be checked separately.
int CStdCipherHandler::UnwrapContentKey(const unsigned char* key, int keyLength, int role)
{
    const unsigned char* part = nullptr;
    int partLength = 0;
    if (role == SecurityRole::kOwner) {
        part = m_ownerPart;
        partLength = m_ownerPartLength;
    } else if (role == SecurityRole::kUser) {
        part = m_userPart;
        partLength = m_userPartLength;
    }
    // An unknown role leaves the part null and fails here, as does a part that decoded to nothing.
    if (!part || partLength < 1 || !key || keyLength < 1)
        return kStepFailed;
    // The wrapped key is never longer than its slot (ParseEck refuses
    // longer parts): deciphered straight into it, as every password check
    // unwraps it.
    if (partLength > kKeySize || keyLength % 8 != 0)
        return kCodecFailed;
    CAesCtrCipher cipher;
    if (!cipher.SetKeyAndStart(key, keyLength, kZeroIv) || !cipher.Continue(part, m_contentKey, partLength)) {
        // Deciphering may have written some bytes before it failed.
        OPENSSL_cleanse(m_contentKey, sizeof m_contentKey);
        return kCodecFailed;
    }
    m_contentKeyLength = partLength;
    return kOk;
}

// Splits m_eck at its first bar and decodes both sides into the owner and user slots. The flag is
// cleared at the start and set after both sides succeed, so a failure that has already overwritten
// the owner slot cannot pass for a parsed ECK.
int CStdCipherHandler::ParseEck()
{
    m_partsOfEck = false;
    if (m_eckLength < 1)
        return kInvalidArgument;
    const char* bar = static_cast<const char*>(std::memchr(m_eck, '|', static_cast<size_t>(m_eckLength)));
    // Both sides must be non-empty. "AAAA|" has its bar at index 4 and a length of 5, so 4 + 1 >=
    // 5 refuses it; "AAAA|BBBB" has a length of 9 and passes, with 4 characters on each side.
    if (!bar || bar == m_eck || bar - m_eck + 1 >= m_eckLength)
        return kInvalidArgument;
    const int ownerTextLength = static_cast<int>(bar - m_eck);
    const CBase64Codec codec;
    struct Piece {
        const char* text;
        int length;
        unsigned char* slot;
        int* slotLength;
    };
    // The owner's part comes first, matching the order in which BuildEck writes them.
    const Piece pieces[2] = {{m_eck, ownerTextLength, m_ownerPart, &m_ownerPartLength},
                             {bar + 1, m_eckLength - ownerTextLength - 1, m_userPart, &m_userPartLength}};
    for (const Piece& piece : pieces) {
        unsigned char* bytes = nullptr;
        int length = 0;
        if (codec.Decode(piece.text, piece.length, &bytes, &length) != kOk)
            return kStepFailed;
        // A part longer than its slot comes from a damaged or forged document.
        if (length > kKeySize) {
            delete[] bytes;
            return kInvalidArgument;
        }
        std::memcpy(piece.slot, bytes, static_cast<size_t>(length));
        *piece.slotLength = length;
        delete[] bytes;
    }
    m_partsOfEck = true;
    return kOk;
}

// Writes the ECK text into m_eck, which keeps its old contents when a step fails. In padded
// Base64, two 32-byte parts give 44 + 1 + 44 = 89 characters.
int CStdCipherHandler::BuildEck(const unsigned char* ownerPart, int ownerLength, const unsigned char* userPart,
                                int userLength)
{
    // The parts passed in need not be those in the member slots, so the caller has to set the flag
    // again when they are.
    m_partsOfEck = false;
    if (!ownerPart || ownerLength < 1 || !userPart || userLength < 1)
        return kInvalidArgument;
    const CBase64Codec codec;
    char* ownerText = nullptr;
    char* userText = nullptr;
    int ownerTextLength = 0;
    int userTextLength = 0;
    int result = kOk;
    if (codec.EncodeToBuffer(ownerPart, ownerLength, &ownerText, &ownerTextLength) != kOk ||
        codec.EncodeToBuffer(userPart, userLength, &userText, &userTextLength) != kOk)
        result = kStepFailed;
    else if (int64_t(ownerTextLength) + userTextLength > kMaxEckEncodings)
        result = kCodecFailed;
    if (result == kOk) {
        // Clearing the whole slot provides the terminating NUL and removes the tail of a longer
        // earlier text.
        std::memset(m_eck, 0, sizeof m_eck);
        std::memcpy(m_eck, ownerText, static_cast<size_t>(ownerTextLength));
        m_eck[ownerTextLength] = '|';
        std::memcpy(m_eck + ownerTextLength + 1, userText, static_cast<size_t>(userTextLength));
        m_eckLength = ownerTextLength + 1 + userTextLength;
    }
    // Reached on success and on failure alike; a text that was never allocated is still null,
    // which delete[] accepts.
    delete[] ownerText;
    delete[] userText;
    return result;
}

// The outputs are written after every step has succeeded, so on failure the caller's variables are
// unchanged. A key length of 0 passes the first check but is refused by WrapContentKey, and so
// ends as kStepFailed. The pointers u and v are not checked here, because just ComputeBinding
// knows whether they are needed.
int CStdCipherHandler::CreateKeys(const unsigned char* ownerKey, int ownerKeyLength, const unsigned char* userKey,
                                  int userKeyLength, const unsigned char* u, int uLength, const unsigned char* v,
                                  int vLength, const unsigned char* w, int wLength, unsigned char** documentKey,
                                  int* documentKeyLength, char** eck, int* eckLength)
{
    if (!ownerKey || ownerKeyLength < 0 || !userKey || userKeyLength < 0 || !w || wLength < 1 || !documentKey ||
        !documentKeyLength || !eck || !eckLength)
        return kInvalidArgument;
    Reset();
    if (GenerateContentKey() != kOk)
        return kStepFailed;
    m_ownerPartLength = WrapContentKey(ownerKey, ownerKeyLength, m_ownerPart, kKeySize);
    m_userPartLength = WrapContentKey(userKey, userKeyLength, m_userPart, kKeySize);
    // A failed wrap leaves -1 as a part length; Reset brings the lengths back to 0.
    if (m_ownerPartLength < 0 || m_userPartLength < 0) {
        Reset();
        return kStepFailed;
    }
    if (BuildEck(m_ownerPart, m_ownerPartLength, m_userPart, m_userPartLength) != kOk ||
        ComputeBinding(u, uLength, v, vLength, w, wLength) != kOk || ComputeDocumentKey() != kOk)
        return kStepFailed;
    // The slots hold exactly the bytes that were just encoded, so a later OpenKeys with this ECK
    // can skip decoding.
    m_partsOfEck = true;
    unsigned char* keyCopy = CopyWithNul(m_documentKey, m_documentKeyLength);
    auto* eckCopy = reinterpret_cast<char*>(CopyWithNul(reinterpret_cast<const unsigned char*>(m_eck), m_eckLength));
    // One copy may exist without the other, so both are released.
    if (!keyCopy || !eckCopy) {
        delete[] keyCopy;
        delete[] eckCopy;
        return kStepFailed;
    }
    *documentKey = keyCopy;
    *documentKeyLength = m_documentKeyLength;
    *eck = eckCopy;
    *eckLength = m_eckLength;
    return kOk;
}

// Rebuilds the document key from a stored ECK and the key of one role. The ECK may have up to 255
// characters. The security values and the version flag must equal those used at creation,
// otherwise the call can succeed with a different document key.
int CStdCipherHandler::OpenKeys(const unsigned char* key, int keyLength, int role, const unsigned char* u, int uLength,
                                const unsigned char* v, int vLength, const unsigned char* w, int wLength,
                                const char* eck, int eckLength, unsigned char** documentKey, int* documentKeyLength)
{
    // The text and its terminator must fit the ECK slot.
    if (!key || keyLength < 1 || !eck || eckLength < 1 || eckLength > kEckSize - 1 || !w || wLength < 1 ||
        (role != SecurityRole::kUser && role != SecurityRole::kOwner) || !documentKey || !documentKeyLength)
        return kInvalidArgument;
    // The wrapped parts are stored text, not secrets: every password check
    // of a document opens the same ECK, which is decoded once.
    if (HoldsParsedEck(eck, eckLength)) {
        // The results of the previous opening go, while the decoded parts stay for
        // UnwrapContentKey.
        ResetKeys();
    } else {
        // Besides dropping the old parts, this zeroes m_eck, so the shorter text copied next is
        // NUL-terminated.
        Reset();
        std::memcpy(m_eck, eck, static_cast<size_t>(eckLength));
        m_eckLength = eckLength;
        const int parsed = ParseEck();
        if (parsed != kOk)
            return parsed == kInvalidArgument ? kInvalidArgument : kStepFailed;
    }
    // The unwrapped key and the binding must both be ready before the document key is computed;
    // the chain stops at the first failure.
    if (UnwrapContentKey(key, keyLength, role) != kOk || ComputeBinding(u, uLength, v, vLength, w, wLength) != kOk ||
        ComputeDocumentKey() != kOk)
        return kStepFailed;
    unsigned char* copy = CopyWithNul(m_documentKey, m_documentKeyLength);
    if (!copy)
        return kStepFailed;
    *documentKey = copy;
    *documentKeyLength = m_documentKeyLength;
    return kOk;
}

// Gives the SHA-1 of the Base64 text of bytes followed by data. With 16 bytes, whose padded Base64
// has 24 characters, and 10 bytes of data, 34 bytes are digested. It touches no member, so it
// works without Init and leaves held keys alone.
int CStdCipherHandler::DigestWithBase64(const unsigned char* data, int length, const unsigned char* bytes,
                                        int bytesLength, unsigned char** out, int* outLength)
{
    if (Missing(data, length) || !out || !outLength)
        return kInvalidArgument;
    char* text = nullptr;
    int textLength = 0;
    if (CBase64Codec().EncodeToBuffer(bytes, bytesLength, &text, &textLength) != kOk)
        return kStepFailed;
    // The sum is taken in 64 bits, and a total beyond the int range is reported as kOutOfMemory,
    // like a failed allocation.
    const int64_t total = int64_t(textLength) + length;
    auto* joined = total <= INT32_MAX ? new (std::nothrow) unsigned char[static_cast<size_t>(total)] : nullptr;
    if (!joined) {
        delete[] text;
        return kOutOfMemory;
    }
    std::memcpy(joined, text, static_cast<size_t>(textLength));
    // Data may be null when its length is 0, and memcpy must not be given a null pointer.
    if (length > 0)
        std::memcpy(joined + textLength, data, static_cast<size_t>(length));
    delete[] text;
    unsigned char* digest = nullptr;
    int digestLength = 0;
    const int result = CryptoDigest(joined, static_cast<int>(total), &digest, &digestLength, CryptoDigestId::kSha1);
    delete[] joined;
    // The exact length is required because a fixed 20 bytes are copied below.
    if (result != CryptoResult::kOk || digestLength != kSha1Length) {
        std::free(digest);
        return kDigestFailed;
    }
    // The caller gets a zero-filled new[] array of 32 bytes: 20 of digest, then 12 zeros that the
    // reported length does not count. The library's digest is released with free instead, so the
    // two kinds of memory must not be mixed.
    auto* buffer = new (std::nothrow) unsigned char[kDigestWithBase64Buffer]();
    if (buffer)
        std::memcpy(buffer, digest, kSha1Length);
    std::free(digest);
    if (!buffer)
        return kOutOfMemory;
    *out = buffer;
    *outLength = kSha1Length;
    return kOk;
}
