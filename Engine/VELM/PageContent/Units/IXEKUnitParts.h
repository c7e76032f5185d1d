// What a graphic unit asks of the actions and the annotation it carries.
// Both are interactive objects, made, drawn and written above page content,
// so the unit reaches them through this host: the interactive floor
// implements it, and registers it whenever an action set or annotation is
// made and when a document opens. A unit holding either can therefore always
// free it; a unit without a registered host cannot be given one.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

class CFloatMatrix;
class CXEKActions;
class CXEKAnnot;
class CXEKDocContext;
class CXEKDrawParam;
class CXEKGraphicUnit;
class CXMLWriter;
class IDrawDevice;
struct XEKPartCopyInfo;

class IXEKUnitParts {
public:
    // Frees the unit's actions and annotation and clears both.
    virtual void FreeParts(CXEKGraphicUnit& unit) = 0;
    // Draws a unit that has an annotation: hidden and non-printing ones draw
    // nothing, fixed-zoom and fixed-rotation ones undo the view's zoom and
    // rotation.
    virtual void DrawAnnotated(CXEKGraphicUnit& unit, IDrawDevice* device, const CFloatMatrix& matrix,
                               const CXEKDrawParam* drawParam) = 0;
    // Hands the registration to every operation of the unit's actions.
    virtual void RegisterActions(CXEKGraphicUnit& unit, void* registration) = 0;
    // The first operation of the first action of the event: its answer; 1
    // when there is none.
    virtual int RunAction(CXEKGraphicUnit& unit, int event, int argument) = 0;
    virtual void CollectAnnotText(const CXEKGraphicUnit& unit, std::vector<CWideString>& texts) = 0;
    // The annotation's and the actions' companions join the context.
    virtual void JoinContext(CXEKGraphicUnit& unit, CXEKDocContext* context, const XEKPartCopyInfo* copy) = 0;
    // The Goto operations of the unit's actions, when pages move or go: 0
    // without actions, else the edit's code.
    virtual int RemapGotos(CXEKGraphicUnit& unit, int32_t first, int32_t offset, double factor) = 0;
    virtual int RemoveGotosInRange(CXEKGraphicUnit& unit, int32_t first, int32_t last) = 0;
    // A new part with the unit as its parent; null out of memory.
    virtual CXEKActions* MakeActions(CXEKGraphicUnit& unit) = 0;
    virtual CXEKAnnot* MakeAnnot(CXEKGraphicUnit& unit) = 0;
    virtual void FreeActions(CXEKActions* actions) = 0;
    virtual void FreeAnnot(CXEKAnnot* annot) = 0;
    // The Actions and Annot children of the unit's element.
    virtual int WriteParts(const CXEKGraphicUnit& unit, CXMLWriter* writer, int32_t profile, int32_t version) = 0;

protected:
    ~IXEKUnitParts() = default;
};

// The process's host; null until one is registered. Registering again
// replaces it (there is one implementation).
void XEKSetUnitParts(IXEKUnitParts* parts);
IXEKUnitParts* XEKUnitParts();
