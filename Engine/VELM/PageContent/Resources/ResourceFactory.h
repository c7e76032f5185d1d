// Making new resources by kind inside a resource part or set: the shared
// base of both companions. The object made takes a new unit ID from the
// document and joins the container like a resource added by hand.
#pragma once

#include <cstdint>

class CXEKDocContext;
class CXEKFormControl;
class CXEKGraphicUnit;
class CXEKIdObject;
class CXEKResourcePart;

class CXEKResourceFactoryElement {
public:
    virtual ~CXEKResourceFactoryElement() = default;

    // Colour space (7), draw parameter (8), font (10), script (11) or
    // function (12); null for any other kind.
    CXEKIdObject* CreateResource(int kind);
    // Text (13), path (14), image (16), audio (17), video (18), composite
    // (19), axial, radial or triangle shading (21, 22, 23) or pattern (24);
    // null for any other kind.
    CXEKGraphicUnit* CreateGraphicUnit(int kind);
    // Button (1), image field (2), check box (3), radio group (4), text
    // field (6), drop-down list (8) or list box (9), made by the context's
    // control maker; null otherwise, and without a maker.
    CXEKFormControl* CreateControl(int controlKind);
    // Removes the resource with its files and releases it: 1 when removed.
    int RemoveResource(int kind, int32_t id) { return RemoveResourceEx(kind, id, 0, 1); }

    virtual int AddResource(CXEKIdObject* resource, int loading, CXEKResourcePart** outPart) = 0;
    virtual int RemoveResourceEx(int kind, int32_t id, int keepFiles, int release) = 0;

    // Numbers a new object and adds it (the control maker's way in): the
    // object on success; null (the object gone) when it could not be added.
    CXEKIdObject* Adopt(CXEKIdObject* made, CXEKResourcePart** outPart);

protected:
    virtual CXEKDocContext* GetFactoryContext() const = 0;
};
