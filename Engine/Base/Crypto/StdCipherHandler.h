// The "Standard" content-key cipher. The ECK text stored in a document is
// Base64 of the owner-wrapped content key, "|", Base64 of the user-wrapped
// one; the document key is MD5 of the binding digest and the content key.
#pragma once

#include "Engine/Base/Crypto/ICipherHandler.h"
#include "Engine/Base/Crypto/IDigestHandler.h"

#include <memory>

class CStdCipherHandler : public ICipherHandler {
public:
    static constexpr int kIdentifierSize = 16;
    static constexpr int kEckSize = 256;
    static constexpr int kKeySize = 32;
    // Both Base64 parts together; with the "|" and the NUL the text fills its slot.
    static constexpr int kMaxEckEncodings = 254;

    CStdCipherHandler();
    ~CStdCipherHandler() override;

    int Init(int versionFlag, const unsigned char* identifier, int identifierLength) override;
    int CreateKeys(const unsigned char* ownerKey, int ownerKeyLength, const unsigned char* userKey, int userKeyLength,
                   const unsigned char* u, int uLength, const unsigned char* v, int vLength, const unsigned char* w,
                   int wLength, unsigned char** documentKey, int* documentKeyLength, char** eck,
                   int* eckLength) override;
    int OpenKeys(const unsigned char* key, int keyLength, int role, const unsigned char* u, int uLength,
                 const unsigned char* v, int vLength, const unsigned char* w, int wLength, const char* eck,
                 int eckLength, unsigned char** documentKey, int* documentKeyLength) override;
    int DigestWithBase64(const unsigned char* data, int length, const unsigned char* bytes, int bytesLength,
                         unsigned char** out, int* outLength) override;

    // The steps of creating and opening keys.
    int GenerateContentKey();
    // Returns the wrapped length, or -1.
    int WrapContentKey(const unsigned char* key, int keyLength, unsigned char* out, int capacity);
    int ComputeBinding(const unsigned char* u, int uLength, const unsigned char* v, int vLength, const unsigned char* w,
                       int wLength);
    int ComputeDocumentKey();
    int UnwrapContentKey(const unsigned char* key, int keyLength, int role);
    int ParseEck();
    int BuildEck(const unsigned char* ownerPart, int ownerLength, const unsigned char* userPart, int userLength);
    void Reset();
    // Clears the content key, the document key and the binding, keeping the
    // ECK and its decoded parts.
    void ResetKeys();

    const char* EckText() const { return m_eck; }
    int EckLength() const { return m_eckLength; }

private:
    // Whether the ECK given is the one whose parts are held, decoded.
    bool HoldsParsedEck(const char* eck, int eckLength) const;
    int Digest(const unsigned char* data, int length, unsigned char* out);

    std::unique_ptr<IDigestHandler> m_md5;
    unsigned char m_identifier[kIdentifierSize] = {};
    int m_identifierLength = 0;
    char m_eck[kEckSize] = {};
    int m_eckLength = 0;
    unsigned char m_documentKey[kKeySize] = {};
    int m_documentKeyLength = 0;
    unsigned char m_contentKey[kKeySize] = {};
    int m_contentKeyLength = 0;
    unsigned char m_ownerPart[kKeySize] = {};
    int m_ownerPartLength = 0;
    unsigned char m_userPart[kKeySize] = {};
    int m_userPartLength = 0;
    unsigned char m_binding[kKeySize] = {};
    int m_bindingLength = 0;
    int m_versionFlag = 0;
    // Whether the owner and user parts are the decoded ECK text.
    bool m_partsOfEck = false;
};
