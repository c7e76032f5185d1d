// The animation time line of a page: animation sets, each started by a
// trigger on the objects it lists and running simple, set, colour and motion
// animations, kept in one list in document order, and the steps of the
// timeline built from them.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/TimeText.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKAnimation : public CXEKNode {
public:
    int GetTypeCode() const override { return 1; }
    enum Kind { kSimple = 1, kSet, kColor, kMotion };
    virtual int GetKind() const = 0;
    // The texts of the animated values; null, not an empty text, when unset.
    const wchar_t* GetFromText() const { return from.GetStringOrNull(); }
    const wchar_t* GetToText() const { return to.GetStringOrNull(); }
    const wchar_t* GetByText() const { return by.GetStringOrNull(); }

    CWideString from;
    CWideString to;
    CWideString by;
    CDuration begin;
    CDuration end;
    CDuration duration;
    CDuration repeatCount;
    CDuration repeatDuration;
    int32_t fill = 0;
    int32_t additive = 0;
    int32_t accumulate = 0;
};

class CXEKSimpleAnimation final : public CXEKAnimation {
public:
    int GetKind() const override { return kSimple; }
    CWideString attributeName;
};

class CXEKSetAnimation final : public CXEKAnimation {
public:
    int GetKind() const override { return kSet; }
    CWideString attributeName;
};

class CXEKColorAnimation final : public CXEKAnimation {
public:
    int GetKind() const override { return kColor; }
    CWideString attributeName;
};

class CXEKMotionAnimation final : public CXEKAnimation {
public:
    int GetKind() const override { return kMotion; }
    CWideString path;
    int32_t rotateType = 3;
    double rotateAngle = 0;
};

class CXEKAnimationSet final : public CXEKNode {
public:
    // How a set starts: a new step started by the reader, when the previous
    // set of the step has ended, or together with the previous set.
    enum StartKind { kByClick = 1, kAfterPrevious = 2, kWithPrevious = 3 };

    int GetTypeCode() const override { return 2; }
    ~CXEKAnimationSet() override;

    int GetTargetCount() const { return refIDList != nullptr ? static_cast<int>(refIDList->size()) : 0; }
    // The ID of the page object target n animates; 0 for none.
    int32_t GetTargetId(int n) const;
    int GetStartKind() const { return trigger; }
    int GetItemCount() const { return animations != nullptr ? static_cast<int>(animations->size()) : 0; }
    CXEKAnimation* GetItem(int n) const;

    std::vector<int>* refIDList = nullptr;
    int32_t trigger = 0;
    std::vector<CXEKAnimation*>* animations = nullptr;
};

// One step of a page's timeline.
struct XEKAnimationStep {
    // 1 when the reader starts the step, 0 when it runs by itself.
    int32_t byClick = 0;
    // Seconds from the step's start until its last animator ends.
    double duration = 0;
    // Some animator of the step never ends; duration then means nothing.
    uint8_t indefinite = 0;
};

// A moment of a timeline: the step and the seconds from its start.
struct XEKAnimationTime {
    int32_t reserved = 0; // left as the caller set it
    int32_t step = 0;
    double time = 0;
    uint8_t indefinite = 0;
};

class CXEKAnimator;
class CXEKObjectStateTable;
class CXEKPageAnimationElement;
class CXEKPageObject;
class IDrawDevice;
struct XEKTimeValue;

// A page's animation state (its TimeLine): the animation sets, and the
// timeline built from them on first use after a change: steps, the page
// objects animated and one animator per item and target.
class CXEKPageAnimation final : public CXEKIdObject {
public:
    static constexpr int kNoTarget = 1222;
    static constexpr int kNoAnimator = 1223;

    ~CXEKPageAnimation() override;
    int GetResourceKind() const override { return kXEKKindPageAnimation; }
    CXEKElement* GetElement() override;
    CXEKPageAnimationElement* EnsureElement();
    // 79 the state, 156 the companion (made on demand); others as an ID
    // object.
    void* QueryInterface(int interfaceId) override;

    int GetAnimationSetCount() const { return sets != nullptr ? static_cast<int>(sets->size()) : 0; }
    CXEKAnimationSet* GetAnimationSet(int index) const;
    int GetStepCount();
    // 5 for an index out of range.
    int GetStep(int index, int* byClick, double* duration, uint8_t* indefinite);
    // From the first item of the first set to the last item of the last
    // set: 1 when they are not in the timeline.
    int GetPageTimeSpan(XEKAnimationTime* start, XEKAnimationTime* end);
    // 5 for a null set, 1 when its items are not in the timeline.
    int GetSetTimeSpan(const CXEKAnimationSet* set, XEKAnimationTime* start, XEKAnimationTime* end);

    // Builds the timeline again when a change asked for it: 0.
    int Reset();
    // Starts the step at the time: the animators acting then give their
    // objects the animated values. 5 for a step out of range, 1 while a
    // frame is started.
    int Start(int step, const XEKTimeValue* time);
    // Draws the animated objects that the state table does not hide, in
    // page order.
    void DrawFrame(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKObjectStateTable* states);
    // Ends the frame: the started animators restore their objects, the last
    // first.
    void Stop();

    std::vector<CXEKAnimationSet*>* sets = nullptr;
    std::vector<XEKAnimationStep> steps;
    std::vector<CXEKPageObject*> animatedObjects;
    std::vector<CXEKAnimator*> animators;
    std::vector<CXEKAnimator*> running;
    uint8_t needsRebuild = 1;
    uint8_t ownsSets = 1;

private:
    void Rebuild();
    void DestroyAnimators();
    // The page's object with the ID whose unit is resolved; null off a page.
    CXEKPageObject* FindPageObject(int32_t id) const;
    // The objects in the order the page draws them; objects the page does
    // not list keep their order after the others.
    void SortInPageOrder(std::vector<CXEKPageObject*>& objects) const;
    int GetTimeSpan(const CXEKAnimation* startItem, const CXEKAnimation* endItem, XEKAnimationTime* start,
                    XEKAnimationTime* end) const;
};

// The companion of the animation state: editing its sets; every change
// asks for the timeline to be built again.
class CXEKPageAnimationElement final : public CXEKIdObjectElement {
public:
    using CXEKIdObjectElement::CXEKIdObjectElement;

    void* QueryInterface(int interfaceId) override;
    void SetModified() override;
    void NotifyChange(int kind) override;
    void OnChildChanged(CXEKNode* child, int kind) override;

    // A new set at the index (past the end: appended); null without memory.
    CXEKAnimationSet* InsertAnimationSet(int index);
    CXEKAnimationSet* AddAnimationSet() { return InsertAnimationSet(Owner().GetAnimationSetCount()); }
    // 1 without sets or for an index out of range.
    int RemoveAnimationSet(int index);
    // 1 without sets, 5 for an index out of range or equal indexes; to is
    // an index into the list without the moved set.
    int MoveAnimationSet(int from, int to);
    // Pages merged: the other state's sets move here, joining this state's
    // document, and leave the other state. 0, or 8 without memory.
    int TakeAnimationsFrom(CXEKPageAnimation* other, CXEKDocContext* context, const XEKPartCopyInfo* copy);

private:
    CXEKPageAnimation& Owner() const { return *static_cast<CXEKPageAnimation*>(m_owner); }
};
