// Part cipher decorator (type 6): AES-128 in counter mode over a package
// part. A reader decrypts 64 KB of ciphertext at a time, starting at a
// 16-byte boundary whose counter is computed straight from the IV, unless
// the cipher's key stream already stands there after the piece before
// (large reads are decrypted straight in the caller's buffer); a writer
// draws a new random IV for every encoding from the start. With the
// IV-in-stream flag the part's first 16 bytes are its IV, otherwise the IV
// is all zeros. The ciphertext has exactly the plaintext's length.
#pragma once

#include <cstdint>

#include "Engine/Base/Crypto/AesCtrCipher.h"
#include "Engine/Base/Stream/StreamDecorator.h"
#include "Engine/Base/WideString.h"

class CEosODMStream : public CEosStreamDecorator {
public:
    static constexpr int kKeySize = 16;
    static constexpr int kIvSize = 16;

    // Takes *inner as the decorator base does. Throws when the method name,
    // key or key length is missing, or the method is not "AES-128-CTR".
    CEosODMStream(IEosStream** inner, const unsigned char* key, int keyLength, const wchar_t* method, bool ivInStream);
    ~CEosODMStream() override;

    int Open(int mode) override;
    int64_t GetSize() override;
    int GetType() override;
    IEosStream* Clone() override;

    void ResetCodec() override;
    int DecodeBlock() override;
    int EncodeBlock(bool final) override;
    int DecodeDirect(unsigned char* out, int64_t capacity, int64_t* produced) override;
    bool KeepsDecodedData() override;
    bool EncodesWholeStream() override;

private:
    int PrepareIv();
    // The counter block of the 16-byte group `group` of the plaintext.
    void CounterFor(uint64_t group, unsigned char* counter) const;
    // Encrypts or decrypts (the same) the bytes in place as the part's bytes
    // from the 16-byte group `group` on.
    bool Crypt(int64_t group, unsigned char* data, int64_t length);
    // Encrypts the bytes in place at the group the inner position stands
    // for and writes them to the inner stream.
    int EncryptAndWrite(unsigned char* data, int64_t length);
    // Whether whole groups can go straight from the inner stream into a
    // caller's buffer, to be decrypted there.
    bool CanReadDirect();

    bool m_ivInStream;
    unsigned char m_key[kKeySize + 1] = {};
    CWideString m_method;
    unsigned char* m_iv = nullptr; // allocated when first needed
    CAesCtrCipher m_cipher;
    int64_t m_keyStreamGroup = -1;           // group the cipher's key stream stands at; -1 none
    unsigned char* m_input = nullptr;        // ciphertext read from the inner stream, decrypted in place
    unsigned char* m_pendingBlock = nullptr; // writer: bytes short of a whole group
    int m_pendingFree = 0;
};
