/*
 * Wraps a pixman region as a value type with set operations on device pixels. Between calls
 * m_region stays initialised: constructors initialise it first, and the setters that release it
 * initialise it again on each way out. Rectangles are half-open, and empty ones are sorted out
 * before they reach pixman. Box arrays pass to and from pixman by pointer cast, which rests on the
 * layout checks below.
 */
#include "Engine/Render/Device/Region.h"

#include <cstddef>

// SetBoxes and Boxes cast between the two box types without copying, so size and field offsets
// must agree exactly.
static_assert(sizeof(RegionBox) == sizeof(pixman_box32_t), "region boxes share the rasteriser's layout");
static_assert(offsetof(RegionBox, left) == offsetof(pixman_box32_t, x1));
static_assert(offsetof(RegionBox, top) == offsetof(pixman_box32_t, y1));
static_assert(offsetof(RegionBox, right) == offsetof(pixman_box32_t, x2));
static_assert(offsetof(RegionBox, bottom) == offsetof(pixman_box32_t, y2));

namespace {

// Lets const methods and source operands go to pixman calls that take non-const pointers. Use it
// for regions that are read, not as a destination.
pixman_region32_t* Mut(const pixman_region32_t* region) { return const_cast<pixman_region32_t*>(region); }

} // namespace

RegionOp RegionOpFromCode(int code)
{
    switch (code) {
    case 0:
        return RegionOp::kReplace;
    case 2:
        return RegionOp::kUnion;
    case 3:
        return RegionOp::kXor;
    case 4:
        return RegionOp::kDifference;
    case 5:
        return RegionOp::kReverseDifference;
    default:
        return RegionOp::kIntersect;
    }
}

CRegion::CRegion() { pixman_region32_init(&m_region); }

CRegion::CRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // SetRect releases the old contents first, so the region has to be initialised before the
    // call.
    pixman_region32_init(&m_region);
    SetRect(left, top, right, bottom);
}

CRegion::CRegion(const CRegion& other)
{
    // Copying may free what the destination holds, so the destination must be a valid region
    // beforehand.
    pixman_region32_init(&m_region);
    pixman_region32_copy(&m_region, Mut(&other.m_region));
}

CRegion& CRegion::operator=(const CRegion& other)
{
    if (this != &other)
        pixman_region32_copy(&m_region, Mut(&other.m_region));
    return *this;
}

CRegion::~CRegion() { pixman_region32_fini(&m_region); }

CRegion CRegion::Plane()
{
    CRegion region;
    region.SetPlane();
    return region;
}

void CRegion::SetEmpty() { pixman_region32_clear(&m_region); }

void CRegion::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    pixman_region32_fini(&m_region);
    if (left >= right || top >= bottom) {
        pixman_region32_init(&m_region);
        return;
    }
    pixman_box32_t box = {left, top, right, bottom};
    pixman_region32_init_with_extents(&m_region, &box);
}

void CRegion::SetPlane() { SetRect(kPlaneMin, kPlaneMin, kPlaneMax, kPlaneMax); }

void CRegion::SetBoxes(const RegionBox* boxes, int count)
{
    // Releasing first means the boxes must not point into this region's own storage, such as the
    // result of its Boxes().
    pixman_region32_fini(&m_region);
    if (count <= 0) {
        pixman_region32_init(&m_region);
        return;
    }
    // pixman reports failure when it cannot allocate; the region then becomes empty and remains
    // usable.
    if (!pixman_region32_init_rects(&m_region, reinterpret_cast<const pixman_box32_t*>(boxes), count))
        pixman_region32_init(&m_region);
}

bool CRegion::IsEmpty() const { return !pixman_region32_not_empty(Mut(&m_region)); }

bool CRegion::IsRect() const { return pixman_region32_n_rects(Mut(&m_region)) == 1; }

bool CRegion::IsPlane() const
{
    // Only the exact full-range rectangle counts, so a plane that has been clipped is an ordinary
    // rectangle.
    RegionBox b = Bounds();
    return IsRect() && b.left == kPlaneMin && b.top == kPlaneMin && b.right == kPlaneMax && b.bottom == kPlaneMax;
}

RegionBox CRegion::Bounds() const
{
    const pixman_box32_t* e = pixman_region32_extents(Mut(&m_region));
    if (IsEmpty())
        return {0, 0, 0, 0};
    return {e->x1, e->y1, e->x2, e->y2};
}

int CRegion::BoxCount() const { return pixman_region32_n_rects(Mut(&m_region)); }

const RegionBox* CRegion::Boxes() const
{
    int n = 0;
    // The pointer refers to the region's own storage and holds until the region is changed or
    // destroyed; BoxCount gives its length.
    return reinterpret_cast<const RegionBox*>(pixman_region32_rectangles(Mut(&m_region), &n));
}

void CRegion::Op(const CRegion& other, RegionOp op)
{
    pixman_region32_t* a = &m_region;
    pixman_region32_t* b = Mut(&other.m_region);
    switch (op) {
    case RegionOp::kReplace:
        pixman_region32_copy(a, b);
        break;
    case RegionOp::kIntersect:
        pixman_region32_intersect(a, a, b);
        break;
    case RegionOp::kUnion:
        pixman_region32_union(a, a, b);
        break;
    case RegionOp::kDifference:
        pixman_region32_subtract(a, a, b);
        break;
    case RegionOp::kReverseDifference:
        pixman_region32_subtract(a, b, a);
        break;
    case RegionOp::kXor: {
        pixman_region32_t onlyOther;
        pixman_region32_init(&onlyOther);
        // The other region's own part must be taken before this region is reduced. With [0,4) and
        // [2,6) the parts are [4,6) and [0,2); in the reverse order the second subtraction would
        // return [2,6) and the result would be the union.
        pixman_region32_subtract(&onlyOther, b, a);
        pixman_region32_subtract(a, a, b);
        pixman_region32_union(a, a, &onlyOther);
        pixman_region32_fini(&onlyOther);
        break;
    }
    }
}

void CRegion::OpRect(int32_t left, int32_t top, int32_t right, int32_t bottom, RegionOp op)
{
    // An empty rectangle becomes the empty region, so intersecting with it clears this region
    // while a union leaves it as it was.
    CRegion rect(left, top, right, bottom);
    Op(rect, op);
}

void CRegion::Translate(int32_t dx, int32_t dy) { pixman_region32_translate(&m_region, dx, dy); }

bool CRegion::ContainsPoint(int32_t x, int32_t y) const
{
    return pixman_region32_contains_point(Mut(&m_region), x, y, nullptr);
}

bool CRegion::ContainsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    if (left >= right || top >= bottom)
        return false;
    pixman_box32_t box = {left, top, right, bottom};
    // Partial overlap is reported separately by pixman and does not count as containing.
    return pixman_region32_contains_rectangle(Mut(&m_region), &box) == PIXMAN_REGION_IN;
}

bool CRegion::IntersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    if (left >= right || top >= bottom)
        return false;
    pixman_box32_t box = {left, top, right, bottom};
    // Both partial and full overlap count here.
    return pixman_region32_contains_rectangle(Mut(&m_region), &box) != PIXMAN_REGION_OUT;
}

bool CRegion::operator==(const CRegion& other) const
{
    return pixman_region32_equal(Mut(&m_region), Mut(&other.m_region));
}
