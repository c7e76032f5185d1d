// The motion animator: moves a page object along the flattened path of a
// motion item, turned to follow the path or at a fixed angle, by rewriting
// the object's matrix.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/DoubleVector.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/Interactive/MotionAnimator.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"

namespace {

constexpr double kMotionAnimatorPi = 3.14159265358979323846;
// A segment shorter than this moves nothing.
constexpr double kZeroLength = 0.0001;
// Curves become pieces no longer than one document unit: a tenth of a
// millimetre on the default unit, finer than a step of any animation.
constexpr double kFlattenStep = 1.0;
// Entries looked at from the last frame's before a search.
constexpr size_t kHintWalk = 4;

} // namespace

bool CXEKMotionAnimator::BuildLengthTable(const std::vector<CDoubleVector>& points, const std::vector<int>& starts)
{
    if (points.empty() || starts.empty() || starts.front() != 0)
        return false;
    std::vector<XEKMotionEntry> built;
    try {
        built.reserve(points.size());
        double running = 0;
        for (size_t s = 0; s < starts.size(); ++s) {
            const size_t first = static_cast<size_t>(std::max(starts[s], 0));
            const size_t last = s + 1 < starts.size() ? static_cast<size_t>(std::max(starts[s + 1], 0)) : points.size();
            // Starts out of order or past the points make no table.
            if (first > last || last > points.size())
                return false;
            for (size_t i = first; i < last; ++i) {
                const double segment = i == first ? 0.0 : DistancePointToPoint(points[i - 1], points[i]);
                running += segment;
                XEKMotionEntry entry{points[i], segment, running};
                if (std::fabs(segment) >= kZeroLength) {
                    entry.cosine = (points[i].x - points[i - 1].x) / segment;
                    entry.sine = (points[i].y - points[i - 1].y) / segment;
                }
                built.push_back(entry);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_table.swap(built);
    m_total = m_table.empty() ? 0.0 : m_table.back().running;
    m_hint = 0;
    return !m_table.empty();
}

size_t CXEKMotionAnimator::EntryAt(double distance)
{
    // From an entry before which every running length falls short of the
    // distance, the first entry that reaches it is the one the search finds.
    const size_t n = m_table.size();
    size_t i = m_hint;
    if (i < n && (i == 0 || m_table[i - 1].running < distance)) {
        for (size_t end = std::min(n, i + kHintWalk); i < end; ++i)
            if (!(m_table[i].running < distance))
                return m_hint = i;
    }
    const auto found = std::lower_bound(m_table.begin(), m_table.end(), distance,
                                        [](const XEKMotionEntry& entry, double d) { return entry.running < d; });
    return m_hint = static_cast<size_t>(found - m_table.begin());
}

bool CXEKMotionAnimator::Init(CXEKPageObject* object, CXEKAnimation* animation, const CDuration& base)
{
    auto* motion = dynamic_cast<CXEKMotionAnimation*>(animation);
    // A motion needs a definite iteration to measure its progress by.
    if (object == nullptr || motion == nullptr || InitTiming(motion, base) != 0 || duration.indefinite)
        return false;
    std::vector<CDoubleVector> points;
    std::vector<int> starts;
    {
        CXEKPathUnit path;
        path.SetContext(object->GetContext());
        std::unique_ptr<CDrawDevice> device(CreateDrawDeviceOfKind(1));
        if (!device)
            return false;
        std::unique_ptr<CDrawPath> devicePath(device->CreatePath(nullptr));
        if (!devicePath || motion->path.IsEmpty() || path.SetAbbreviatedData(motion->path.GetString()) != 0 ||
            path.BuildDevicePath(devicePath.get(), CFloatMatrix()) != 0)
            return false;
        if (devicePath->Flatten(kFlattenStep, &points, &starts) == 0)
            return false;
    }
    // A path of one vertex has no segment to move along.
    if (!BuildLengthTable(points, starts) || m_table.size() < 2)
        return false;
    m_rotateType = motion->rotateType;
    m_angle = motion->rotateAngle * kMotionAnimatorPi / 180.0;
    m_cos = std::cos(m_angle);
    m_sin = std::sin(m_angle);
    m_target = object;
    m_saved = object->GetCTM();
    return true;
}

bool CXEKMotionAnimator::Apply(uint32_t atStep, const CDuration* time)
{
    double x = 0;
    if (m_target == nullptr || m_table.size() < 2 || !GetProgress(atStep, time, &x))
        return false;
    const double distance = m_total * x;
    const size_t found = EntryAt(distance);
    if (found == m_table.size())
        return false;
    const size_t index = std::max<size_t>(found, 1);
    const XEKMotionEntry& e = m_table[index];
    const XEKMotionEntry& p = m_table[index - 1];
    if (std::fabs(e.segment) < kZeroLength)
        return false;
    const double u = (distance - (e.running - e.segment)) / e.segment;
    const double px = p.point.x + (e.point.x - p.point.x) * u;
    const double py = p.point.y + (e.point.y - p.point.y) * u;
    // A turn by the fixed angle, or to the segment's direction (its cosine
    // and sine are the segment's own), then the move to the path position.
    double cosine = m_cos, sine = m_sin;
    if (m_rotateType != CXEKMotionAnimation::kRotateFixed) {
        const double sign = m_rotateType == CXEKMotionAnimation::kRotateAutoReverse ? -1.0 : 1.0;
        cosine = sign * e.cosine;
        sine = sign * e.sine;
    }
    const CFloatMatrix move{static_cast<float>(cosine), static_cast<float>(sine), static_cast<float>(-sine),
                            static_cast<float>(cosine), static_cast<float>(px), static_cast<float>(py)};
    if (additive)
        m_saved = m_target->GetCTM();
    // The path lies in the object's frame: the saved matrix turns and
    // scales the move, its own translation takes no part.
    CFloatMatrix linear = m_saved;
    linear.e = 0;
    linear.f = 0;
    CFloatMatrix placed;
    CFloatMatrix::Concat(move, linear, placed);
    m_target->SetCTM(placed);
    return true;
}

void CXEKMotionAnimator::Restore()
{
    if (m_target != nullptr)
        m_target->SetCTM(m_saved);
}

CXEKAnimator* XEKCreateMotionAnimator(CXEKPageObject* pageObject, CXEKAnimation* item, const CDuration& base)
{
    if (pageObject == nullptr || pageObject->GetUnit() == nullptr)
        return nullptr;
    auto* animator = new (std::nothrow) CXEKMotionAnimator();
    if (animator != nullptr && !animator->Init(pageObject, item, base)) {
        delete animator;
        animator = nullptr;
    }
    return animator;
}
