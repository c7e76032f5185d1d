// CDPKObject: the base of every heap PDF value (integer, real, boolean and
// name objects, references, strings, arrays, dictionaries, streams, markers).
// A CDPKValue handle points to it with an odd tag. The object carries its
// indirect-object identity (flag, number, generation), its uncounted owner
// and a plain reference count: documents are worked on by one thread at a
// time, so counts are neither atomic nor guarded.
#pragma once

#include <cstdint>

class CDPKObjectOwner;
class CDPKRefVisitor;
class IDPKCBFileOP;

class CDPKObject {
public:
    CDPKObject(const CDPKObject&) = delete;
    CDPKObject& operator=(const CDPKObject&) = delete;

    // The virtual operations of every value class, in this order.
    // Visits the references the object contains; nothing here.
    virtual void VisitRefs(CDPKRefVisitor* visitor);
    virtual ~CDPKObject();
    virtual CDPKObjectOwner* GetOwner() const;
    // Called by Release when the count reaches 0: value classes delete
    // themselves, the marker singletons do nothing.
    virtual void Destroy();
    // The even kind tag of the class (kDPKTagInteger ... kDPKTagMarker).
    virtual int GetType() const = 0;
    // Writes the body in PDF syntax; the number of bytes written.
    virtual int Write(IDPKCBFileOP* output) = 0;

    // What writing an object of an encrypted document gives: nothing is
    // written. Its strings and streams are held decrypted and the writer does
    // not encrypt, so the file would get plain text under its Encrypt
    // dictionary.
    static constexpr int kWriteRefused = -1;

    // The object in PDF syntax: with the indirect flag set framed as
    // "n g obj\r" ... "endobj\r", else the body alone. The number of bytes
    // handed to output; kWriteRefused for an indirect object of an
    // encrypted document.
    int WriteIndirect(IDPKCBFileOP* output);
    // True when the object belongs to a document whose objects must not be
    // written (an encrypted one).
    bool IsWriteRefused() const;

    // Both return the new count.
    int AddRef() { return ++m_refCount; }
    int Release();
    int GetRefCount() const { return m_refCount; }

    bool IsIndirect() const { return m_indirect != 0; }
    uint8_t GetIndirectFlag() const { return m_indirect; }
    int GetObjNum() const { return m_number; }
    int GetGenNum() const { return m_generation; }
    // Gives the object a new indirect-object identity; every handle to it sees
    // the change.
    void SetIdentity(uint8_t indirect, int number, int generation);

protected:
    // Count 0: the creating operation adds the caller's one reference.
    CDPKObject(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation);

    uint8_t m_indirect;
    CDPKObjectOwner* m_owner;
    int32_t m_number;
    int32_t m_generation;
    int32_t m_refCount = 0;
};
