// Shadings: axial (between two points), radial (between ellipses) and
// triangle (between coloured points), each over a colour space and an
// optional function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Resources/ColorEntry.h"
#include "Engine/VELM/PageContent/Resources/IXEKShading.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/XEKInterfaceObject.h"

class CXEKColorSpace;
class CXEKFunction;
class CXEKResourceCluster;
class CXEKResourceContainer;

// An ellipse and a point keep the colour reference they were read with
// until their shading is finished; drawing and writing use the resolved
// value.
struct XEKShadingEllipse {
    XEKShadingEllipse() = default;
    ~XEKShadingEllipse() { delete color; }
    XEKShadingEllipse(const XEKShadingEllipse&) = delete;
    XEKShadingEllipse& operator=(const XEKShadingEllipse&) = delete;

    CDoubleVector center;
    double radius = 0.0;
    bool extend = false;
    XEKColorEntry* color = nullptr;
    CColorValue value;
};

struct XEKShadingPoint {
    XEKShadingPoint() = default;
    ~XEKShadingPoint() { delete color; }
    XEKShadingPoint(const XEKShadingPoint&) = delete;
    XEKShadingPoint& operator=(const XEKShadingPoint&) = delete;

    CDoubleVector pos;
    XEKColorEntry* color = nullptr;
    CColorValue value;
};

class CXEKShading;
class CXEKAxialShading;
class CXEKRadialShading;
class CXEKTriangleShading;

// The interface every shading hands out: which kind it is.
class CXEKShadingInterface final : public CXEKInterfaceObject<IXEKShading, CXEKShading> {
public:
    using CXEKInterfaceObject::CXEKInterfaceObject;
    int GetShadingType() const override;
};

class CXEKAxialShadingInterface final : public CXEKInterfaceObject<IXEKAxialShading, CXEKAxialShading> {
public:
    using CXEKInterfaceObject::CXEKInterfaceObject;
    int32_t GetMapType() const override;
    double GetMapUnit() const override;
    int32_t GetExtend() const override;
    void GetStartPoint(double* x, double* y) const override;
    void GetEndPoint(double* x, double* y) const override;
    void GetStartColor(int* alpha, int* red, int* green, int* blue) const override;
    void GetEndColor(int* alpha, int* red, int* green, int* blue) const override;
};

class CXEKRadialShadingInterface final : public CXEKInterfaceObject<IXEKRadialShading, CXEKRadialShading> {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKShading;
    static constexpr int kNoEllipse = EngineResult::Location(kFile, 60);

    using CXEKInterfaceObject::CXEKInterfaceObject;
    int32_t GetMapType() const override;
    double GetMapUnit() const override;
    double GetEccentricity() const override;
    double GetAngle() const override;
    int GetEllipseCenter(int index, double* x, double* y) const override;
    int GetEllipseRadius(int index, double* radius) const override;
    int GetEllipseExtend(int index, bool* extend) const override;
    int GetEllipseColor(int index, int* alpha, int* red, int* green, int* blue) const override;
};

class CXEKTriangleShadingInterface final : public CXEKInterfaceObject<IXEKTriangleShading, CXEKTriangleShading> {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKShading;
    static constexpr int kNoVertex = EngineResult::Location(kFile, 61);

    using CXEKInterfaceObject::CXEKInterfaceObject;
    int GetVertexPoint(int index, double* x, double* y) const override;
    int GetVertexColor(int index, int* alpha, int* red, int* green, int* blue) const override;
};

class CXEKShading : public CXEKGraphicUnit {
public:
    static constexpr int kInvalidColorSpace = 1070;
    static constexpr int kInsufficientData = 1071;
    static constexpr int kRedundantData = 1072;
    static constexpr int kBadEccentricity = 1073;
    static constexpr int kInvalidFunction = 1074;

    int GetResourceKind() const override { return kXEKKindShading; }
    // 71 the shading interface, 44 the unit, 148 the companion's shading
    // editor (the companion made on demand); others as the graphic unit.
    // Each kind answers its own interface and editor first.
    void* QueryInterface(int interfaceId) override;

    // Finds the colour space and the Function along the container's chain
    // and resolves the colours in the colour space: 5 without a container.
    // A colour space that cannot be found is dropped (1070, its ID becomes
    // 0); so is a Function that cannot be found or does not fit the colour
    // space (1074).
    int ResolveShadingResources(const CXEKResourceContainer* container);
    // The page object's resolving step: the first one resolves the
    // shading, once the whole part is read, so resources written after the
    // shading are found too.
    void ResolveResources(CXEKResourceContainer* container) override;
    bool IsResolved() const { return m_resolved; }
    // Remaps ARGB colours through the Function: 0 without one; 8 without
    // memory or the Function's code when it fails, the colours then as they
    // were.
    int MapColors(uint32_t* colors, size_t count) const;
    // What every colour goes through before the device: the Function, then
    // the unit's Alpha.
    void PrepareColors(uint32_t* colors, size_t count) const;

    int32_t colorSpace = 0;
    int32_t function = 0;
    const CXEKColorSpace* colorSpaceResource = nullptr;
    CXEKFunction* functionResource = nullptr;

protected:
    // Each class resolves its colour references into its colour values.
    virtual void ResolveColors() = 0;
    // The colour a reference stands for in the shading's colour space; the
    // reference is released.
    void ResolveColor(XEKColorEntry*& reference, CColorValue& out) const;

private:
    bool m_resolved = false;
    CXEKShadingInterface m_shadingInterface{*this};
};

class CXEKAxialShading final : public CXEKShading {
public:
    int GetItemType() const override { return 0; }
    ~CXEKAxialShading() override;
    CXEKElement* GetElement() override;
    // 21 the axial interface, 101 the companion's axial editor; others as
    // a shading.
    void* QueryInterface(int interfaceId) override;
    // An axial shading has no box of its own: false, bounds untouched.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    // End hook: 5 without a collection; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t mapType = 0;
    double mapUnit = 0.0;
    int32_t extend = 0;
    CDoubleVector startPoint;
    CDoubleVector endPoint;
    XEKColorEntry* startColor = nullptr;
    XEKColorEntry* endColor = nullptr;
    CColorValue startValue;
    CColorValue endValue;

protected:
    void ResolveColors() override;

private:
    CXEKAxialShadingInterface m_axialInterface{*this};
};

class CXEKRadialShading final : public CXEKShading {
public:
    int GetItemType() const override { return 1; }
    ~CXEKRadialShading() override;
    CXEKElement* GetElement() override;
    // 59 the radial interface, 137 the companion's radial editor; others as
    // a shading.
    void* QueryInterface(int interfaceId) override;
    // The union of the boxes of the first two ellipses; a zero box with
    // fewer. True.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    // End hook: 5 without a collection; an eccentricity outside 0 to 1
    // becomes 0 (1073); fewer than two ellipses fail with 1071, more are
    // reported (1072); then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);
    // The ellipse drawn at index 0 or 1 (any other index: the second); null
    // when the shading has fewer.
    XEKShadingEllipse* GetEllipse(int index) const;

    int32_t mapType = 0;
    double mapUnit = 0.0;
    double eccentricity = 0.0;
    double angle = 0.0;
    std::vector<XEKShadingEllipse*>* ellipse = nullptr;

protected:
    void ResolveColors() override;

private:
    CXEKRadialShadingInterface m_radialInterface{*this};
};

class CXEKTriangleShading final : public CXEKShading {
public:
    int GetItemType() const override { return 2; }
    ~CXEKTriangleShading() override;
    CXEKElement* GetElement() override;
    // 80 the triangle interface, 157 the companion's triangle editor;
    // others as a shading.
    void* QueryInterface(int interfaceId) override;
    // The smallest box of the first three points; a zero box with fewer.
    // True.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    // End hook: 5 without a collection; fewer than three points fail with
    // 1071, more are reported (1072); then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);
    // The point at the index (above 2: the third); null when the shading
    // has fewer.
    XEKShadingPoint* GetVertex(int index) const;

    std::vector<XEKShadingPoint*>* point = nullptr;

protected:
    void ResolveColors() override;

private:
    CXEKTriangleShadingInterface m_triangleInterface{*this};
};

// The companion shared by the three shadings: the IDs it renumbers when
// the shading joins another document and the children all three write. It
// is the shading's editor; each kind's companion its kind's editor.
class CXEKShadingElement : public CXEKGraphicUnitElement, public IXEKShadingEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKShading;
    static constexpr int kWriteColorSpace = EngineResult::Location(kFile, 10);
    static constexpr int kWriteFunction = EngineResult::Location(kFile, 11);
    static constexpr int kWriteMapType = EngineResult::Location(kFile, 20);
    static constexpr int kWriteMapUnit = EngineResult::Location(kFile, 21);
    static constexpr int kWriteExtend = EngineResult::Location(kFile, 22);
    static constexpr int kWriteStartPoint = EngineResult::Location(kFile, 23);
    static constexpr int kWriteEndPoint = EngineResult::Location(kFile, 24);
    static constexpr int kWriteStartColor = EngineResult::Location(kFile, 25);
    static constexpr int kWriteEndColor = EngineResult::Location(kFile, 26);
    static constexpr int kWriteEccentricity = EngineResult::Location(kFile, 30);
    static constexpr int kWriteAngle = EngineResult::Location(kFile, 31);
    static constexpr int kWriteEllipse = EngineResult::Location(kFile, 32);
    static constexpr int kWritePoint = EngineResult::Location(kFile, 40);
    static constexpr int kEllipseIndex = EngineResult::Location(kFile, 50);
    static constexpr int kVertexIndex = EngineResult::Location(kFile, 51);

    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    // 122 the graphic-unit companion, 148 the shading editor; the owner's
    // answer for the others (71, the kind's interface and its editor).
    void* QueryInterface(int interfaceId) override;
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

protected:
    CXEKShading& Shading() const { return *static_cast<CXEKShading*>(m_owner); }
    // The common children, "ColorSpace", and "Function" when there is one
    // and the profile is not 1.
    int WriteShadingChildren(CXMLWriter* writer, int32_t profile, int32_t version);
    // MapType and MapUnit as the axial and radial shadings write them.
    static int WriteMapping(CXMLWriter* writer, int32_t mapType, double mapUnit);
    // An element with a "Value" attribute of the colour's text; a
    // reference not resolved yet is written as it was read.
    static int WriteColorElement(CXMLWriter* writer, const wchar_t* name, const CColorValue& color,
                                 const XEKColorEntry* pending);
    static void SetColor(CColorValue& color, int alpha, int red, int green, int blue);
};

class CXEKAxialShadingElement final : public CXEKShadingElement, public IXEKAxialShadingEditor {
public:
    using CXEKShadingElement::CXEKShadingElement;

    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

    // A map type above 2 and an extend above 3 are stored as 0.
    void SetMapType(int32_t value) override;
    void SetMapUnit(double value) override;
    void SetExtend(int32_t value) override;
    void SetStartPoint(double x, double y) override;
    void SetEndPoint(double x, double y) override;
    void SetStartColor(int alpha, int red, int green, int blue) override;
    void SetEndColor(int alpha, int red, int green, int blue) override;

private:
    CXEKAxialShading& Axial() const { return *static_cast<CXEKAxialShading*>(m_owner); }
};

class CXEKRadialShadingElement final : public CXEKShadingElement, public IXEKRadialShadingEditor {
public:
    using CXEKShadingElement::CXEKShadingElement;

    void* QueryInterface(int interfaceId) override;
    // Writes the ellipses only when there are exactly two.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

    void SetMapType(int32_t value) override;
    void SetMapUnit(double value) override;
    void SetEccentricity(double value) override;
    void SetAngle(double value) override;
    // Ellipse 0 or 1 (made when the shading has fewer); another index
    // returns its location code and changes nothing.
    int SetEllipseCenter(int index, double x, double y) override;
    int SetEllipseRadius(int index, double radius) override;
    int SetEllipseExtend(int index, bool extend) override;
    int SetEllipseColor(int index, int alpha, int red, int green, int blue) override;

private:
    CXEKRadialShading& Radial() const { return *static_cast<CXEKRadialShading*>(m_owner); }
    XEKShadingEllipse* EnsureEllipse(int index);
};

class CXEKTriangleShadingElement final : public CXEKShadingElement, public IXEKTriangleShadingEditor {
public:
    using CXEKShadingElement::CXEKShadingElement;

    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

    // Point 0, 1 or 2 (made when the shading has fewer); another index
    // returns its location code and changes nothing.
    int SetVertexPoint(int index, double x, double y) override;
    int SetVertexColor(int index, int alpha, int red, int green, int blue) override;

private:
    CXEKTriangleShading& Triangle() const { return *static_cast<CXEKTriangleShading*>(m_owner); }
    XEKShadingPoint* EnsureVertex(int index);
};
