// The base of every graphic unit and form control: its unit ID, bounds,
// name, visibility and opacity, and the actions, annotation and custom
// objects it carries; the protocol through which page objects measure,
// hit-test and draw a unit, and the one drawing entry they call.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKActions;
class CXEKAnnot;
class CXEKCustomObject;
class CXEKDrawParam;
class CXEKGraphicUnitElement;
class CXEKResourceContainer;
class IDrawDevice;

// The interface ids every graphic unit answers: the unit's own public
// interface and its companion's.
constexpr int kXEKUnitInterfaceId = 44;
constexpr int kXEKUnitElementInterfaceId = 122;

class CXEKGraphicUnit : public CXEKIdObject {
public:
    ~CXEKGraphicUnit() override;

    bool IsGraphicUnit() const override { return true; }
    // 122 the companion (made on demand), 22 the unit; others as the ID
    // object.
    void* QueryInterface(int interfaceId) override;

    // The unit's box in its own coordinates under the draw parameter (line
    // widths): false when the unit has no extent. The units that draw
    // something give their own.
    virtual bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds);
    // Whether the unit-space point hits the unit.
    virtual bool HitTest(double x, double y, IDrawDevice* device, const CXEKDrawParam* drawParam);
    // Looks up the resources the unit refers to, when a page object
    // resolves it.
    virtual void ResolveResources(CXEKResourceContainer* container);
    virtual void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam);
    // Composite units keep the security segment of the page drawing them.
    virtual void SetSegment(int32_t segment);

    // The one entry through which page objects and composite units draw a
    // unit: hidden and non-printing annotations draw nothing, fixed-zoom and
    // fixed-rotation ones undo the view's zoom and rotation.
    static void DrawUnit(CXEKGraphicUnit* unit, IDrawDevice* device, const CFloatMatrix& matrix,
                         const CXEKDrawParam* drawParam);
    // Hands the document's action registration to every operation of the
    // unit's actions, then registers the ID.
    static int RegisterId(CXEKGraphicUnit* unit, CXEKNode* collection);
    using CXEKIdObject::RegisterId;
    // The first half of RegisterId: the document's action registration
    // handed to every operation of the unit's actions.
    void RegisterActions();

    const wchar_t* GetName() const;
    bool IsInvisible() const { return invisible; }
    float GetAlpha() const { return alpha; }
    const double* GetBounds() const { return bounds; }
    double* GetBounds() { return bounds; }
    CXEKAnnot* GetAnnot() const { return annot; }
    CXEKActions* GetActions() const { return actions; }
    // The first operation of the first action of the event: its answer; 1
    // when there is none.
    int RunAction(int event, int argument);
    void CollectAnnotText(std::vector<CWideString>& texts) const;

    int FindCustomObject(const wchar_t* appName) const;
    int FindNextCustomObject(const wchar_t* appName, int index) const;
    int GetCustomObjectCount() const;
    const wchar_t* GetCustomObjectAppName(int index) const;
    const wchar_t* GetCustomObjectAppVersion(int index) const;
    const wchar_t* FindCustomObjectProperty(int index, const wchar_t* type) const;
    int GetCustomObjectPropertyCount(int index) const;
    int GetCustomObjectProperty(int index, int propertyIndex, const wchar_t** type, const wchar_t** data) const;

    // Whether the unit's content kind is among the encrypted components of
    // the segment of the part the context is reading or writing.
    bool IsComponentInSegment(CXEKDocContext* context) const;

    CXEKGraphicUnitElement* EnsureUnitElement();

    double bounds[4] = {0, 0, 0, 0};
    CWideString* name = nullptr;
    bool invisible = false;
    float alpha = 1.0f;
    CXEKActions* actions = nullptr;
    CXEKAnnot* annot = nullptr;
    std::vector<CXEKCustomObject*>* customObject = nullptr;

private:
    CXEKCustomObject* CustomObjectAt(int index) const;
};

// The base companion of every unit companion: the shared setters and the
// attributes and children every unit element writes.
class CXEKGraphicUnitElement : public CXEKIdObjectElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKGraphicUnit;
    static constexpr int kRemapFailed = EngineResult::Location(kFile, 10);
    static constexpr int kRemoveGotosFailed = EngineResult::Location(kFile, 11);
    static constexpr int kWriteId = EngineResult::Location(kFile, 20);
    static constexpr int kWriteName = EngineResult::Location(kFile, 21);
    static constexpr int kWriteInvisible = EngineResult::Location(kFile, 22);
    static constexpr int kWriteAlpha = EngineResult::Location(kFile, 23);
    static constexpr int kWriteActionsStart = EngineResult::Location(kFile, 30);
    static constexpr int kWriteActions = EngineResult::Location(kFile, 31);
    static constexpr int kWriteActionsEnd = EngineResult::Location(kFile, 32);
    static constexpr int kWriteAnnotStart = EngineResult::Location(kFile, 33);
    static constexpr int kWriteAnnot = EngineResult::Location(kFile, 34);
    static constexpr int kWriteAnnotEnd = EngineResult::Location(kFile, 35);
    static constexpr int kWriteCustomStart = EngineResult::Location(kFile, 36);
    static constexpr int kWriteCustom = EngineResult::Location(kFile, 37);
    static constexpr int kWriteCustomEnd = EngineResult::Location(kFile, 38);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    // The annotation's and the actions' companions join first.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // The common attributes and children, then the unit's own.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

    // The Goto operations of the unit's Actions, when pages move or go;
    // units that hold resources of their own pass them on there too.
    virtual int RemapGotos(int32_t first, int32_t offset, double factor);
    virtual int RemoveGotosInRange(int32_t first, int32_t last);
    void SetName(const wchar_t* value);
    void SetInvisible(bool value);
    void SetAlpha(float value);
    int SetCustomObjectAppVersion(int index, const wchar_t* version);
    int AddCustomObject(const wchar_t* appName, const wchar_t* version);
    int RemoveCustomObject(int index);
    int SetCustomObjectProperty(int index, const wchar_t* type, const wchar_t* data);
    int RemoveCustomObjectProperty(int index, const wchar_t* type);
    CXEKActions* GetOrCreateActions();
    void RemoveActions();
    CXEKAnnot* GetOrCreateAnnot();
    void RemoveAnnot();
    // The owner's bounds computed again without a draw parameter.
    void UpdateBounds();

    int WriteCommonAttributes(CXMLWriter* writer, int32_t profile, int32_t version);
    int WriteCommonChildren(CXMLWriter* writer, int32_t profile, int32_t version);

protected:
    CXEKGraphicUnit& Unit() const { return *static_cast<CXEKGraphicUnit*>(m_owner); }

private:
    // The Actions and Annot children of WriteCommonChildren.
    int WriteActionsAndAnnot(CXMLWriter* writer, int32_t profile, int32_t version);
};
