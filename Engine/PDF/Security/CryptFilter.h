// CDPKCryptFilter: one crypt filter of an encrypted document: no change
// (None), RC4 with the object key (V2), AES-128 with a per-object key
// (AESV2) or AES-256 with the file key (AESV3). The security handler keeps
// the filters its Encrypt dictionary defines in a CDPKCryptFilterMap and
// hands out copies; a user binds its copy to one object (SetObject),
// decrypts that object's whole data in one call and deletes the copy.
//
// The methods are virtual so that the Crypt stage of a decode chain can be
// tested with a stand-in filter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Security/ObjectKey.h"

// Methods, in the order of their names "None", "V2", "AESV2", "AESV3".
constexpr int32_t kDPKCryptNone = 0;
constexpr int32_t kDPKCryptV2 = 1;
constexpr int32_t kDPKCryptAESV2 = 2;
constexpr int32_t kDPKCryptAESV3 = 3;

// The key length in bytes for a Length value of a crypt filter or an
// Encrypt dictionary, for method: values up to 32 count as bytes, larger
// ones as bits (writers use both); RC4 and AES-128 keys are then held to 5-16
// bytes and an AES-256 key is always 32.
int32_t DPKCryptKeyBytes(int32_t length, int32_t method);

class CDPKCryptFilter {
public:
    static constexpr int kIvSize = 16;

    // A cleared filter: method None, key length 0, no object, no state.
    CDPKCryptFilter() = default;
    CDPKCryptFilter(const CDPKCryptFilter&) = delete;
    CDPKCryptFilter& operator=(const CDPKCryptFilter&) = delete;
    // Destroy.
    virtual ~CDPKCryptFilter();

    // Every field back to its cleared state, the RC4 state and IV freed.
    void Clear();
    // method name "None", "V2", "AESV2" or "AESV3" (1), anything else (0,
    // filter unchanged). keyLength is the dictionary's Length value, turned
    // into bytes by DPKCryptKeyBytes. fileKey is the document's file key
    // (kDPKFileKeySize bytes, owned by its security handler), read at each
    // SetObject and Decrypt: it is set once a password has been accepted.
    int Set(const char* methodName, int32_t keyLength, const uint8_t* fileKey);
    // Binds the filter to object number/generation: a V2 filter makes the
    // RC4 state of the object key, an AESV2 filter keeps the numbers. 1, or
    // 0 when a V2 filter cannot make its state (no file key).
    virtual int SetObject(int number, int generation);
    // Restarts the RC4 keystream when there is one; 1.
    virtual int Reset();
    // Decrypts length bytes of source into destination (the same buffer is
    // allowed); length becomes the decrypted length, never more than it was.
    // 1 on success; 0 (length 0) on failure: no source or destination, a
    // negative length, a V2 filter without SetObject, AES data shorter than
    // its IV, a failed AES call or invalid padding.
    virtual int Decrypt(const uint8_t* source, uint8_t* destination, int32_t& length);
    // Frees the RC4 state and the IV buffer.
    void Destroy();

    // A new filter with this one's method, key length, file key and object;
    // no RC4 state, no IV. Null when memory runs out.
    std::unique_ptr<CDPKCryptFilter> Copy() const;

    int32_t GetMethod() const { return m_method; }
    int32_t GetKeyLength() const { return m_keyLength; }
    int32_t GetNumber() const { return m_number; }
    int32_t GetGeneration() const { return m_generation; }
    // The IV of the last AES decryption; null before the first.
    const uint8_t* GetIv() const { return m_iv.get(); }

private:
    int DecryptAes(const uint8_t* source, uint8_t* destination, int32_t& length);

    int32_t m_method = kDPKCryptNone;
    int32_t m_keyLength = 0; // bytes
    int32_t m_number = 0;
    int32_t m_generation = 0;
    std::unique_ptr<uint8_t[]> m_iv;
    std::unique_ptr<CDPKRc4Cipher> m_rc4;
    const uint8_t* m_fileKey = nullptr; // not owned
};

// The registry of a document's crypt filters by name.
class CDPKCryptFilterMap {
public:
    // Registers filter under a copy of name: 1, or 0 (the filter dropped)
    // when either is null or memory runs out.
    int Add(const char* name, std::unique_ptr<CDPKCryptFilter> filter);
    // A copy of the first filter registered under name (compared as text);
    // null for a null name, none of that name or when memory runs out.
    std::unique_ptr<CDPKCryptFilter> Find(const char* name) const;
    // Frees every name and filter.
    void FreeAll() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<CDPKCryptFilter>>> m_entries;
};
