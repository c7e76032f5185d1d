// Shadings: smooth colour transitions painted by "sh" and by shading
// patterns. Four kinds are drawn: function-based (type 1), axial (2), radial
// (3) and free-form triangle meshes (4). Function-based shadings and meshes
// are computed pixel by pixel into a device bitmap; axial and radial ones
// are painted as filled bands whose number follows how fast the colour
// changes, at most kMaxBands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/Render/Device/Shading.h"

class CDPKByteStream;
class CDPKDict;
class CDPKColorSpace;
class CDPKFunction;

// The bands of an axial or radial shading, in the device's 32-bit pixels.
using DPKShadingBands = ShadingBands;

// The common base of tiling patterns and shadings.
class CDPKPattern : public CDPKResourceObject {
protected:
    CDPKPattern() = default;
};

class CDPKShading : public CDPKPattern {
public:
    static constexpr int kMaxFunctions = 8;
    static constexpr int kMaxBands = 256;

    // A shading of no type, which draws nothing.
    CDPKShading() = default;
    ~CDPKShading() override;

    // A new shading (count 0) from a shading dictionary or stream; data is
    // the stream's decoded data (only meshes read it; null for a plain
    // dictionary). Null for anything that cannot be drawn.
    static CDPKShading* Create(const CDPKValue& value, CDPKByteStream* data);

    int GetKind() const override { return kDPKResourceShading; }
    int Draw(IPDFDrawDevice*, CDrawCanvas*, const DPKMatrix&, const DPKRect*, int, CDPKGState*, void*,
             void*) override
    {
        return 0;
    }

    // Every function of an axial (A) or radial (B) shading at t, function j
    // writing from out[j]; out holds kMaxFunctions + 8 doubles. Nothing for
    // another type.
    void EvalFunctionsA(double t, double* out) const;
    void EvalFunctionsB(double t, double* out) const;

    int GetShadingType() const { return m_shadingType; }
    const CDPKColorSpace* GetColorSpace() const { return m_colorSpace; }
    bool HasBackground() const { return m_hasBackground; }
    const double* GetBackground() const { return m_background; }
    bool HasBBox() const { return m_hasBBox; }
    const double* GetBoundingBox() const { return m_bbox; }
    int GetFunctionCount() const { return m_functionCount; }
    // Function i, null outside the shading's functions.
    const CDPKFunction* GetFunction(int i) const { return i >= 0 && i < m_functionCount ? m_functions[i] : nullptr; }

    // Written by the resources when the shading paints a pattern.
    DPKMatrix patternMatrix;

protected:
    // "Function" as one function or an array of them; false when one cannot
    // be made or there are more than kMaxFunctions.
    bool LoadFunctions(const CDPKValue& value);
    // Coords (exactly coordCount numbers), Domain, Extend and Function of an
    // axial or radial shading; false when Coords or a function is wrong.
    bool LoadAxis(const CDPKDict* dict, int coordCount, double* coords, double& t0, double& t1, bool& extendStart,
                  bool& extendEnd);
    // Every function at the inputs into out (kMaxFunctions + 8 doubles),
    // function j from out[j].
    void Evaluate(const double* in, double* out) const;
    // Colour components to the device's 32-bit pixel, alpha 255.
    uint32_t PackColor(const double* components) const;
    // The bands over [start, end]: kMaxBands steps, a band growing while
    // every component stays within tolerance of its first colour and painted
    // in the mean of its two end colours; a step that leaves the tolerance is
    // a band of its own, split where its colour jumps. colorAt(s, out) writes
    // the function outputs at s into out (zeroed, kMaxFunctions + 8 doubles).
    DPKShadingBands MakeBands(double start, double end, double tolerance,
                              const std::function<void(double, double*)>& colorAt) const;
    // Clips the device to BBox under m when the shading has one; true when
    // the canvas state was saved.
    bool ClipToBBox(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& m) const;

    int32_t m_shadingType = 0;
    CDPKColorSpace* m_colorSpace = nullptr;
    double m_background[8] = {};
    bool m_hasBackground = false;
    double m_bbox[4] = {};
    bool m_hasBBox = false;
    CDPKFunction* m_functions[kMaxFunctions] = {};
    int32_t m_functionCount = 0;

};

class CDPKFunctionShading final : public CDPKShading {
public:
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;

    double domain[4] = {0, 0, 1, 1}; // x0 y0 x1 y1
    DPKMatrix matrix;

private:
    friend class CDPKShading;
    bool Load(const CDPKDict* dict);
};

class CDPKAxialShading final : public CDPKShading {
public:
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;

    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double t0 = 0, t1 = 1;
    bool extendStart = false;
    bool extendEnd = false;

private:
    friend class CDPKShading;
    bool Load(const CDPKDict* dict);
};

class CDPKRadialShading final : public CDPKShading {
public:
    // How far an extended radial shading whose circles grow runs: that many
    // times the distance between its two circles.
    static constexpr double kMaxExtension = 20.0;

    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;

    double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
    double t0 = 0, t1 = 1;
    bool extendStart = false;
    bool extendEnd = false;

private:
    friend class CDPKShading;
    bool Load(const CDPKDict* dict);
};

// One vertex of a mesh: its edge flag, its position and its colour as red,
// green and blue (0..1).
struct DPKMeshVertex {
    double flag;
    double x;
    double y;
    double rgb[3];
};

class CDPKMeshShading final : public CDPKShading {
public:
    // A mesh holds at most this many vertices, whatever its data say.
    static constexpr size_t kMaxVertices = size_t(1) << 22;

    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;

    const std::vector<DPKMeshVertex>& Vertices() const { return m_vertices; }

private:
    friend class CDPKShading;
    struct MeshPoint {
        double x = 0;
        double y = 0;
    };
    // The colour values of a vertex: one parameter with functions, else one
    // per component of the space.
    using MeshColor = std::array<double, CDPKColorSpace::kMaxComponents>;
    using PointReader = std::function<bool(MeshPoint&)>;
    using ColorReader = std::function<bool(MeshColor&)>;
    // A patch is drawn as this many rows and columns of cells.
    static constexpr int kPatchSteps = 8;

    // Reads the vertices of a free-form mesh (type 4), a lattice (5) or the
    // patches (6 and 7) as vertices that form triangles; the patches and
    // the lattice's cells as triangles of their own.
    bool Load(const CDPKDict* dict, CDPKByteStream* data);
    void LoadTriangles(const PointReader& readPoint, const ColorReader& readColor,
                       const std::function<int()>& readFlag, bool withFunctions);
    void LoadLattice(const CDPKDict* dict, const PointReader& readPoint, const ColorReader& readColor,
                     bool withFunctions);
    void LoadPatches(const PointReader& readPoint, const ColorReader& readColor,
                     const std::function<int()>& readFlag, bool withFunctions);
    bool AddPatch(const MeshPoint (&p)[4][4], const MeshColor (&c)[4], bool withFunctions);
    DPKMeshVertex Vertex(int flag, const MeshPoint& point, const MeshColor& color, bool withFunctions) const;
    // False when the mesh is full.
    bool Add(const DPKMeshVertex& vertex);
    bool AddTriangle(const DPKMeshVertex& a, const DPKMeshVertex& b, const DPKMeshVertex& c);

    std::vector<DPKMeshVertex> m_vertices;
};

// 1 when the integer point lies in the triangle of the three integer
// vertices: all edge cross products of one sign, and a point on an edge's
// line only between that edge's ends.
int DPKPointInTriangle(int px, int py, const int* xs, const int* ys);
