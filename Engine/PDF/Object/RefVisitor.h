// CDPKRefVisitor: the walk over the objects a value refers to, implemented by
// the document's save code. CDPKValue::VisitRef marks each reference, loads
// the object the first time it is met and hands it to Visit (page
// dictionaries excepted, so a walk never climbs into the page tree).
#pragma once

class CDPKValue;
class CDPKObjectOwner;

class CDPKRefVisitor {
public:
    // Non-zero when number/generation is met for the first time; the object is
    // marked as seen from then on.
    virtual int Mark(int number, int generation) = 0;
    // Receives each loaded referenced value that is neither none, null nor a
    // page dictionary.
    virtual void Visit(const CDPKValue& value) = 0;
    // The document the referenced objects are loaded from; null loads nothing.
    virtual CDPKObjectOwner* GetParser() = 0;

protected:
    ~CDPKRefVisitor() = default;
};
