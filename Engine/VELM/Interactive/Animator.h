// The animators of a page's timeline: one per pair of animation item and
// animated page object, made by one factory. An animator writes one value
// into its holder (a graphic unit, a page object or a draw parameter) for a
// moment of a step, and puts back what it found afterwards. Times are in
// milliseconds; an indefinite time is later than every definite one.
#pragma once

#include <cmath>
#include <cstdint>

#include "Engine/Base/TimeText.h"

class CXEKAnimation;
class CXEKPageObject;

// A time or count closer to 0 than this, and not indefinite, is not given.
inline bool XEKIsTimeGiven(const CDuration& value) { return value.indefinite || std::fabs(value.value) >= 0.0001; }

class CXEKAnimator {
public:
    virtual ~CXEKAnimator() = default;
    // Gives the holder its value for that time of the step: true when the
    // animator acts then, false (nothing written) otherwise.
    virtual bool Apply(uint32_t step, const CDuration* time) = 0;
    // Writes back the value saved before the last Apply.
    virtual void Restore() = 0;

    // Reads the item's timing, shifted by base: 0, or 1 when the timing
    // leaves no bounded active interval.
    int InitTiming(const CXEKAnimation* item, const CDuration& base);
    // Whether the animator acts at that moment of the step; with fraction,
    // also how far it is (iterations done plus the part of the current one).
    bool GetProgress(uint32_t step, const CDuration* time, double* fraction) const;

    CXEKAnimation* item = nullptr;
    uint32_t step = 0;
    CXEKPageObject* pageObject = nullptr;
    CDuration begin;
    CDuration duration;
    CDuration end;
    bool freeze = false;
    bool additive = false;
    bool accumulate = false;
};

// The animator of the item for the page object within the step, its times
// counted from base; null when the item cannot animate the object. The
// caller owns the animator.
CXEKAnimator* XEKCreateAnimatorForItem(uint32_t step, CXEKPageObject* pageObject, CXEKAnimation* item,
                                       const CDuration& base);
// The same for simple, set and colour items, without item, step and page
// object stored.
CXEKAnimator* XEKCreateAnimator(CXEKPageObject* pageObject, CXEKAnimation* item, const CDuration& base);
// The animator that moves the page object along a motion item's path.
CXEKAnimator* XEKCreateMotionAnimator(CXEKPageObject* pageObject, CXEKAnimation* item, const CDuration& base);
// "Normal" 0, "Row" 1, "Column" 2, "RowAndColumn" 3 in any case; false
// (out untouched) for other text.
bool ParseReflectMethod(const wchar_t* text, int32_t* out);

// Tests of the timeline put animators of their own in the factory's place
// (null: the factory again); the previous one.
using XEKAnimatorFactory = CXEKAnimator* (*)(uint32_t step, CXEKPageObject* pageObject, CXEKAnimation* item,
                                             const CDuration& base);
XEKAnimatorFactory XEKSetAnimatorFactory(XEKAnimatorFactory factory);
