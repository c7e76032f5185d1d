// CDPKObjectOwner: what a PDF value needs of the document it belongs to. The
// document's file parser implements it: containers resolve indirect
// references through LoadObject, and keys given as text are interned in the
// document's name pool. Values hold their owner uncounted, so the owner must
// outlive every value that resolves or interns through it.
//
// The security operations let the object parser decrypt what it reads from
// an encrypted document; a document without a security handler keeps the
// defaults (version 0, nothing decrypted).
#pragma once

#include <cstdint>

class CDPKValue;
class CDPKNamePool;
class CDPKString;

class CDPKObjectOwner {
public:
    // The value of indirect object number/generation; the null value when the
    // object does not exist or cannot be loaded.
    virtual void LoadObject(CDPKValue& out, int number, int generation) = 0;
    // The document's name pool; null when the document has none.
    virtual CDPKNamePool* GetNamePool() = 0;

    // The security handler's version V: up to 2.1 strings and streams are
    // decrypted with RC4 and the object key, above it through crypt filters.
    virtual double GetSecurityVersion() { return 0; }
    // The file key's length in bits.
    virtual int GetKeyLength() { return 0; }
    // Decrypts string, read from object number/generation of the file, in
    // place with the file key; the string may become shorter (AES padding).
    virtual void DecryptString(CDPKString& string, const uint8_t* key, int number, int generation)
    {
        (void)string;
        (void)key;
        (void)number;
        (void)generation;
    }

protected:
    ~CDPKObjectOwner() = default;
};
