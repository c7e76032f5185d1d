// CDPKSecurityHandler: the standard password security handler of one open
// PDF document, held by the document's file parser. While the file opens,
// the parser hands it the trailer (ReadEncrypt), which reads the Encrypt
// dictionary and its crypt filters; the document then checks a password
// (Authenticate, or AuthenticateWithCallback through the engine's password
// provider) before anything else of the file is read. Once a password has
// been accepted the handler holds the file key, and what the parser loads is
// decrypted with it: up to version 2.1 strings and streams with the RC4
// state of their object (CDPKRc4Cipher; a stream's window decrypts as it
// refills), above it through crypt filters (FindCryptFilter with the StrF
// name for strings, the StmF name for the Crypt stage at the head of a
// stream's decode chain).
//
// Only the standard handler ("Standard") is supported, with its RC4
// revisions and the AES-256 form of revision 5; revision 6 and the
// public-key handlers do not open. Under security handler version 3 strings
// stay as stored and streams get a Crypt stage without a filter, so they
// read empty.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Security/CryptFilter.h"
#include "Engine/PDF/Security/PasswordCheck.h"

class CDPKDict;

class CDPKSecurityHandler {
public:
    // The attempts the password provider is asked for.
    static constexpr int kProviderAttempts = 2;

    CDPKSecurityHandler() = default;
    CDPKSecurityHandler(const CDPKSecurityHandler&) = delete;
    CDPKSecurityHandler& operator=(const CDPKSecurityHandler&) = delete;

    // Reads the Encrypt entry of trailer, or of streamTrailer when trailer is
    // no dictionary (the dictionary of a cross-reference stream). Returns
    // whether an Encrypt entry is present; the file is usable only when it
    // is absent or IsStandardHandler() is true afterwards.
    bool ReadEncrypt(const CDPKValue& trailer, const CDPKValue& streamTrailer);
    // O, U, OE, UE and P of encrypt, the ID array of trailer and its first
    // element, and Length as the key length. Called by ReadEncrypt.
    void ReadEncryptParams(CDPKDict& encrypt, const CDPKValue& trailer);
    // CF, StmF, StrF and EncryptMetadata; called by ReadEncrypt for
    // versions 4 and 5. 1.
    int ReadCryptFilters(CDPKDict& encrypt);
    // True when password (length bytes, used as given) opens the file as user
    // or owner; the file key is then set and decryption is active.
    bool Authenticate(const uint8_t* password, int length);
    // Tries the empty password, then asks the engine's password provider
    // (DPKPasswordProvider) twice with context and tells it on a third call
    // that both passwords failed. True when a password opened the file; on
    // false the parser fails the open. A file without a user password opens
    // even when no provider is installed.
    bool AuthenticateWithCallback(void* context);

    // A new filter copied from the one registered under name, owned by the
    // caller (delete destroys it); null when there is none. Under crypt
    // filters (versions 4 and 5) the name "Identity" always has a filter: it
    // passes the data through unchanged.
    CDPKCryptFilter* FindCryptFilter(const char* name) const;
    const char* GetStrFName() const { return m_strF.c_str(); }
    const char* GetStmFName() const { return m_stmF.c_str(); }
    // The 32-byte file key once an Encrypt entry was read, else null.
    const uint8_t* GetFileKey() const { return m_encryptPresent ? m_fileKey : nullptr; }

    // Strings and streams are decrypted by crypt filters (above version
    // 2.1), else with RC4 and the object key.
    bool UsesCryptFilters() const { return m_version > kLastRc4Version; }
    // False for a stream that was stored in the clear although the document
    // is encrypted: a metadata stream (Type Metadata) when EncryptMetadata
    // is false. Its bytes must not go through decryption.
    bool IsStreamEncrypted(const CDPKDict& dictionary) const;

    bool IsEncryptPresent() const { return m_encryptPresent; }
    bool IsStandardHandler() const { return m_standardHandler; }
    // A password was accepted: strings and streams are decrypted.
    bool IsActive() const { return m_standardHandler && m_authenticated; }
    double GetVersion() const { return m_version; }
    int32_t GetP() const { return m_p; }
    // The file key length in bits.
    int32_t GetKeyLength() const { return m_keyLength; }
    bool IsOPresent() const { return m_oPresent; }
    bool IsUPresent() const { return m_uPresent; }
    bool GetEncryptMetadata() const { return m_encryptMetadata; }
    // The trailer's ID array and its first element, as read (all bytes).
    const CDPKValue& GetID() const { return m_id; }
    const CDPKValue& GetIDFirst() const { return m_idFirst; }
    const CDPKCryptFilterMap& GetCryptFilters() const { return m_cryptFilters; }

    // Drops the Encrypt values, the filters and the key (the parser's Close).
    void Release();

private:
    static constexpr double kLastRc4Version = 2.1;

    // One CF entry, walked by ReadCryptFilters (user: its walk state): a
    // dictionary, or a reference to one, becomes a registered filter when its
    // CFM is known. 1 (the walk goes on).
    static int ReadCryptFilterEntry(const char* name, CDPKValue* value, void* user);

    bool RunChecks(const uint8_t* password, int length);

    bool m_encryptPresent = false;
    bool m_standardHandler = false;
    bool m_authenticated = false;
    bool m_cryptFiltersRead = false;
    double m_version = 0;
    int32_t m_p = 0;
    uint8_t m_fileKey[kDPKFileKeySize] = {};
    int32_t m_keyLength = 0;
    // The standard handler's revision (R): 6 checks AES-256 passwords with
    // the iterated hash.
    int32_t m_revision = 0;
    bool m_oPresent = false;
    bool m_uPresent = false;
    bool m_encryptMetadata = true;
    std::string m_strF = "Identity";
    std::string m_stmF = "Identity";
    CDPKValue m_o, m_u, m_oe, m_ue, m_pValue;
    CDPKValue m_id, m_idFirst;
    CDPKCryptFilterMap m_cryptFilters;
};
