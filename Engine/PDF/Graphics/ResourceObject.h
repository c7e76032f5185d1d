// CDPKResourceObject: the base of everything page content places on a page
// (paths, images, forms, tiling patterns, shadings, clip masks, shown text).
// It carries the kind code, a flags word whose bits the derived classes and
// the content interpreter define, and the resources under which the object
// was made (not owned).
//
// Counting: an object starts at 0 and every holder adds one reference; the
// last Release deletes it. An object that failed to load before anybody took
// a reference is disposed of with DeleteIfOwned, because Release at 0 would
// only lower the count to -1.
#pragma once

#include <cstdint>

#include "Engine/PDF/Graphics/Geometry.h"

class CDPKGState;
class CDPKResourceUseList;
class CDPKResources;
class CDrawCanvas;
class IPDFDrawDevice;

// Kind codes of GetKind and Create.
constexpr int kDPKResourceFontText = 0;
constexpr int kDPKResourcePath = 1;
constexpr int kDPKResourceImage = 2;
constexpr int kDPKResourceForm = 3;
constexpr int kDPKResourceTilingPattern = 5;
constexpr int kDPKResourceShading = 6;
constexpr int kDPKResourceClipMask = 7;

class CDPKResourceObject {
public:
    CDPKResourceObject(const CDPKResourceObject&) = delete;
    CDPKResourceObject& operator=(const CDPKResourceObject&) = delete;
    virtual ~CDPKResourceObject() = default;

    // A new object of the kind with its default state and count 0; null for
    // kind 4, any value outside 0..7 and a kind whose class this engine does
    // not make.
    static CDPKResourceObject* Create(int kind);

    virtual int GetKind() const = 0;
    virtual uint32_t GetFlags() const { return m_flags; }
    virtual void SetFlags(uint32_t flags) { m_flags = flags; }
    // Draws the object with the device on the context. The object matrix is
    // applied after the state's CTM; clip is a device-space rectangle (may be
    // null); passThrough1 and passThrough2 go to the device unchanged, and a
    // non-null passThrough1 asks for line widths and dashes in device units.
    virtual int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
                     int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) = 0;
    virtual bool HitTest(double x, double y, const DPKMatrix& matrix);
    // Zeros the rectangle and answers 0.
    virtual int ReservedRect(DPKRect* rect);
    // Leaves the rectangle as the caller filled it.
    virtual void GetBBox(DPKRect* rect, CDPKGState* state);
    virtual int ReservedValue();
    virtual void SetResources(CDPKResources* resources) { m_resources = resources; }
    // What the object draws between two Draw calls of its own (the glyph
    // procedures' items of Type 3 text); null for every other object.
    virtual const CDPKResourceUseList* GetBracketedItems() const { return nullptr; }

    CDPKResources* GetResources() const { return m_resources; }

    int AddRef() { return ++m_refCount; }
    // The new count; at 0 an object of kind 0-3 or 5-8 deletes itself. An
    // object of another kind is left to whoever owns it.
    int Release();
    // Deletes the object whatever its count (same kind rule); nothing for
    // null. Only for objects never handed out.
    static void DeleteIfOwned(CDPKResourceObject* object);

    int GetRefCount() const { return m_refCount; }

protected:
    CDPKResourceObject() = default;

private:
    static bool IsSelfDeleting(int kind);

    CDPKResources* m_resources = nullptr;
    int32_t m_refCount = 0;
    uint32_t m_flags = 0;
};
