// Shadings: axial (between two points), radial (between ellipses) and
// triangle (between coloured points), each over a colour space and an
// optional function.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/DoubleVector.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"

struct XEKShadingEllipse {
    XEKShadingEllipse() = default;
    ~XEKShadingEllipse() { delete color; }
    XEKShadingEllipse(const XEKShadingEllipse&) = delete;
    XEKShadingEllipse& operator=(const XEKShadingEllipse&) = delete;

    CDoubleVector center;
    double radius = 0.0;
    bool extend = false;
    XEKColorEntry* color = nullptr;
};

struct XEKShadingPoint {
    XEKShadingPoint() = default;
    ~XEKShadingPoint() { delete color; }
    XEKShadingPoint(const XEKShadingPoint&) = delete;
    XEKShadingPoint& operator=(const XEKShadingPoint&) = delete;

    CDoubleVector pos;
    XEKColorEntry* color = nullptr;
};

class CXEKShading : public CXEKGraphicUnit {
public:
    int GetResourceKind() const override { return kXEKKindShading; }

    int32_t colorSpace = 0;
    int32_t function = 0;
};

class CXEKAxialShading final : public CXEKShading {
public:
    int GetItemType() const override { return 0; }
    ~CXEKAxialShading() override;
    // End hook: 5 without a collection; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t mapType = 0;
    double mapUnit = 0.0;
    int32_t extend = 0;
    CDoubleVector startPoint;
    CDoubleVector endPoint;
    XEKColorEntry* startColor = nullptr;
    XEKColorEntry* endColor = nullptr;
};

class CXEKRadialShading final : public CXEKShading {
public:
    int GetItemType() const override { return 1; }
    ~CXEKRadialShading() override;
    // End hook: 5 without a collection; fewer than two ellipses fail with
    // 1071, more are reported (1072); an eccentricity outside 0 to 1
    // becomes 0 (1073); then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t mapType = 0;
    double mapUnit = 0.0;
    double eccentricity = 0.0;
    double angle = 0.0;
    std::vector<XEKShadingEllipse*>* ellipse = nullptr;
};

class CXEKTriangleShading final : public CXEKShading {
public:
    int GetItemType() const override { return 2; }
    ~CXEKTriangleShading() override;
    // End hook: 5 without a collection; fewer than three points fail with
    // 1071, more are reported (1072); then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    std::vector<XEKShadingPoint*>* point = nullptr;
};
