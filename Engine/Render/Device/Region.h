// A set of whole device pixels, kept as y-x banded rectangles. Clips of both
// devices and the clip objects are regions, because clips are combined by
// union, exclusive or and difference as well as by intersection.
#pragma once

#include <pixman.h>

#include <cstdint>

// Region operations in the devices' own numbering (anything unknown
// intersects).
enum class RegionOp { kReplace = 0, kIntersect = 1, kUnion = 2, kXor = 3, kDifference = 4, kReverseDifference = 5 };

RegionOp RegionOpFromCode(int code);

struct RegionBox {
    int32_t left;
    int32_t top;
    int32_t right;  // exclusive
    int32_t bottom; // exclusive
};

class CRegion {
public:
    static constexpr int32_t kPlaneMin = INT32_MIN;
    static constexpr int32_t kPlaneMax = INT32_MAX;

    CRegion();
    CRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
    CRegion(const CRegion& other);
    CRegion& operator=(const CRegion& other);
    ~CRegion();

    static CRegion Plane();

    void SetEmpty();
    // An empty or inverted rectangle gives the empty region.
    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPlane();
    // Replaces the region by non-overlapping boxes given in y-x order.
    void SetBoxes(const RegionBox* boxes, int count);

    bool IsEmpty() const;
    bool IsRect() const;
    bool IsPlane() const;
    RegionBox Bounds() const;
    int BoxCount() const;
    const RegionBox* Boxes() const;

    void Op(const CRegion& other, RegionOp op);
    void OpRect(int32_t left, int32_t top, int32_t right, int32_t bottom, RegionOp op);
    void Translate(int32_t dx, int32_t dy);

    bool ContainsPoint(int32_t x, int32_t y) const;
    bool ContainsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    bool IntersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    bool operator==(const CRegion& other) const;

    pixman_region32_t* Raw() { return &m_region; }
    const pixman_region32_t* Raw() const { return &m_region; }

private:
    pixman_region32_t m_region;
};
