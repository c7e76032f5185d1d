// What the page's animation timeline asks of the animators: one per pair of
// animation item and animated page object, made by one factory. The
// animators that apply values belong to the animation model; until it is
// part of the engine the factory makes none, so every item is reported as
// one without an animator and the pages show their static content.
#pragma once

#include <cstdint>

class CXEKAnimation;
class CXEKPageObject;

// A time of the animation model in milliseconds; an indefinite value is
// later than every definite one.
struct XEKTimeValue {
    double value = 0;
    uint8_t indefinite = 0;
};

class CXEKAnimator {
public:
    virtual ~CXEKAnimator() = default;
    // Gives the page object its values for that time of the step: true
    // when the animator acts in that step.
    virtual bool Apply(uint32_t step, const XEKTimeValue* time) = 0;
    // Ends the animator's effect: the page object gets its own values back.
    virtual void Restore() = 0;

    CXEKAnimation* item = nullptr;
    uint32_t step = 0;
    CXEKPageObject* pageObject = nullptr;
    XEKTimeValue begin;
    XEKTimeValue duration;
    XEKTimeValue end;
};

// Makes the animator of the item for the page object within the step, its
// times counted from base; null when the item cannot animate the object.
// The caller owns the animator.
using XEKAnimatorFactory = CXEKAnimator* (*)(uint32_t step, CXEKPageObject* pageObject, CXEKAnimation* item,
                                             const XEKTimeValue& base);

CXEKAnimator* XEKCreateAnimatorForItem(uint32_t step, CXEKPageObject* pageObject, CXEKAnimation* item,
                                       const XEKTimeValue& base);
// Installs the factory XEKCreateAnimatorForItem calls (null: none, every
// item answers null); the previous one.
XEKAnimatorFactory XEKSetAnimatorFactory(XEKAnimatorFactory factory);
