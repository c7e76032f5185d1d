// CDPKParser: the file layer of one open document, and the owner of its
// objects. What stream decoding asks of it sits here: the table through
// which the reading kit may remap filter ids, and the standard security
// handler's answers (whether it is active, its version, the stream crypt
// filter and the lookup of crypt filters by name, the RC4 object key of a
// stream's window). A document without a security handler keeps the answers
// given here: nothing is encrypted.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/ObjectOwner.h"

class CDPKCryptFilter;
class CDPKDict;
class CDPKRawStream;
class CFontCache;

class CDPKParser : public CDPKObjectOwner {
public:
    // Entries 1-9 of the filter-id table, one per filter id that may be
    // remapped (ASCIIHexDecode to JPXDecode).
    static constexpr int kFilterIdCount = 9;

    CDPKParser();
    CDPKParser(const CDPKParser&) = delete;
    CDPKParser& operator=(const CDPKParser&) = delete;
    virtual ~CDPKParser() = default;

    // ids 1-9 through the table; any other id unchanged.
    int32_t MapFilterId(int32_t id) const;
    // Entry index (1-9) becomes value; a value outside 1-12 makes that
    // filter produce no data. False for an index outside 1-9.
    bool SetFilterIdEntry(int index, int32_t value);

    // The font cache of the document that owns this parser, which the
    // document's fonts register their glyphs with; null when it has none.
    virtual CFontCache* GetFontCache() { return nullptr; }

    // The standard security handler has accepted a password and decrypts.
    virtual bool IsSecurityActive() { return false; }
    // Its version V: up to 2.1 strings and streams are decrypted with RC4 and
    // the object key (streams in their window), above it through crypt
    // filters (streams by a Crypt stage at the head of the chain).
    virtual double GetSecurityVersion() { return 0; }
    // The file key's length in bits.
    virtual int GetKeyLength() { return 0; }
    // The crypt filters named by StmF and StrF.
    virtual const char* GetStmFName() { return "Identity"; }
    virtual const char* GetStrFName() { return "Identity"; }
    // A new crypt filter copied from the one registered under name, owned by
    // the caller; null when the document has none of that name.
    virtual CDPKCryptFilter* FindCryptFilter(const char* name)
    {
        (void)name;
        return nullptr;
    }
    // False for a stream stored in the clear in an encrypted document (the
    // metadata stream when EncryptMetadata is false): its chain gets no
    // Crypt stage.
    virtual bool IsStreamEncrypted(const CDPKDict& dictionary)
    {
        (void)dictionary;
        return true;
    }
    // Gives window the RC4 state of a stream's object key (keyBits long) for
    // object number/generation, so that its bytes are decrypted as it
    // refills; no RC4 state when the version is above 2.1.
    virtual void SetObjectKey(CDPKRawStream* window, const uint8_t* key, int number, int generation, int keyBits)
    {
        (void)window;
        (void)key;
        (void)number;
        (void)generation;
        (void)keyBits;
    }

private:
    int32_t m_filterIds[kFilterIdCount + 1];
};
