// CDPKObjectOwner: what a PDF value needs of the document it belongs to. The
// document's file parser implements it: containers resolve indirect
// references through LoadObject, and keys given as text are interned in the
// document's name pool. Values hold their owner uncounted, so the owner must
// outlive every value that resolves or interns through it.
#pragma once

class CDPKValue;
class CDPKNamePool;
class CDPKParser;

class CDPKObjectOwner {
public:
    // The value of indirect object number/generation; the null value when the
    // object does not exist or cannot be loaded.
    virtual void LoadObject(CDPKValue& out, int number, int generation) = 0;
    // The document's name pool; null when the document has none.
    virtual CDPKNamePool* GetNamePool() = 0;
    // The file parser when the owner is one: the windows of the streams it
    // read decrypt through it. Null for any other owner.
    virtual CDPKParser* GetFileParser() { return nullptr; }
    // Objects of an encrypted document are not written out: their bytes
    // would go out decrypted.
    virtual bool RefusesObjectWrites() { return false; }

protected:
    ~CDPKObjectOwner() = default;
};
