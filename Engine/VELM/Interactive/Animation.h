// The animation time line of a page: animation sets, each started by a
// trigger on the objects it lists and running simple, set, colour and motion
// animations, kept in one list in document order, and the steps of the
// timeline built from them.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/TimeText.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKAnimationElement;
class CXEKAnimationSetElement;
class CXEKMotionAnimationElement;
class CXMLWriter;

// The animatable attributes: one numbering shared by the attribute kinds,
// each kind taking the codes of its range (simple 1-28, colour 29-39, set
// 1-53). A name at several codes belongs to different unit kinds; a name
// gives its lowest code.
constexpr int kXEKAnimAttributeCount = 53;
// The name of code 1..53; null for other codes.
const wchar_t* XEKAnimAttributeName(int code);
// The lowest code with exactly that name within first..last; 0 for none.
int XEKAnimAttributeCode(const wchar_t* name, int first, int last);

// An animation item: its values as text, its timing and how it combines.
class CXEKAnimation : public CXEKNode {
public:
    static constexpr int kInterfaceId = 15;
    static constexpr int kElementId = 95;

    int GetTypeCode() const override { return 1; }
    enum Kind { kSimple = 0, kSet = 1, kMotion = 2, kColor = 3 };
    virtual int GetKind() const = 0;
    CXEKElement* GetElement() override;
    // The kind's own companion (CXEKAnimationElement for the attribute
    // kinds, CXEKMotionAnimationElement for motion).
    virtual CXEKAnimationElement* EnsureElement() = 0;
    // 15 and the kind's own id: the item; 95 and the kind's companion id:
    // the companion; other ids null.
    void* QueryInterface(int interfaceId);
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

protected:
    // The kind's interface and companion ids.
    virtual int KindInterfaceId() const = 0;
};

// The base of the items that animate a named attribute.
class CXEKAttributeAnimation : public CXEKAnimation {
public:
    CXEKAnimationElement* EnsureElement() override;
    // The table code of the name within the kind's range; 0 outside it.
    int GetAttributeCode() const;
    const wchar_t* GetAttributeName() const { return attributeName.GetStringOrNull(); }
    // The kind's range of attribute codes.
    virtual int FirstCode() const = 0;
    virtual int LastCode() const = 0;

    CWideString attributeName;
};

class CXEKSimpleAnimation final : public CXEKAttributeAnimation {
public:
    int GetKind() const override { return kSimple; }
    int FirstCode() const override { return 1; }
    int LastCode() const override { return 28; }

protected:
    int KindInterfaceId() const override { return 16; }
};

class CXEKSetAnimation final : public CXEKAttributeAnimation {
public:
    int GetKind() const override { return kSet; }
    int FirstCode() const override { return 1; }
    int LastCode() const override { return 53; }

protected:
    int KindInterfaceId() const override { return 17; }
};

class CXEKColorAnimation final : public CXEKAttributeAnimation {
public:
    int GetKind() const override { return kColor; }
    int FirstCode() const override { return 29; }
    int LastCode() const override { return 39; }

protected:
    int KindInterfaceId() const override { return 19; }
};

class CXEKMotionAnimation final : public CXEKAnimation {
public:
    enum RotateType { kRotateAuto = 1, kRotateAutoReverse = 2, kRotateFixed = 3 };
    int GetKind() const override { return kMotion; }
    CXEKAnimationElement* EnsureElement() override;
    const wchar_t* GetPath() const { return path.GetStringOrNull(); }

    CWideString path;
    int32_t rotateType = kRotateFixed;
    double rotateAngle = 0;

protected:
    int KindInterfaceId() const override { return 18; }
};

class CXEKAnimationSet final : public CXEKNode {
public:
    static constexpr int kInterfaceId = 13;
    static constexpr int kElementId = 93;
    // How a set starts: a new step started by the reader, when the previous
    // set of the step has ended, or together with the previous set.
    enum StartKind { kByClick = 1, kAfterPrevious = 2, kWithPrevious = 3 };

    int GetTypeCode() const override { return 2; }
    ~CXEKAnimationSet() override;
    CXEKElement* GetElement() override;
    CXEKAnimationSetElement* EnsureElement();
    // 13 the set, 93 its companion; other ids null.
    void* QueryInterface(int interfaceId);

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

// The companion of an animation set: editing and the content of its
// "Animation" element.
class CXEKAnimationSetElement final : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKAnimationWrite;
    static constexpr int kNoTargets = EngineResult::Location(kFile, 732);
    static constexpr int kWriteTargets = EngineResult::Location(kFile, 736);
    static constexpr int kWriteClick = EngineResult::Location(kFile, 743);
    static constexpr int kWriteSequence = EngineResult::Location(kFile, 746);
    static constexpr int kWriteParallel = EngineResult::Location(kFile, 749);
    static constexpr int kBadTrigger = EngineResult::Location(kFile, 752);
    static constexpr int kNoItems = EngineResult::Location(kFile, 757);
    static constexpr int kWriteSimple = EngineResult::Location(kFile, 782);
    static constexpr int kWriteSet = EngineResult::Location(kFile, 783);
    static constexpr int kWriteMotion = EngineResult::Location(kFile, 784);
    static constexpr int kWriteColor = EngineResult::Location(kFile, 785);
    static constexpr int kNoKnownItem = EngineResult::Location(kFile, 788);
    static constexpr int kMoveNoList = EngineResult::Location(kFile, 669);

    using CXEKElement::CXEKElement;

    // 5 for no IDs; 8 without memory.
    int SetRefIDs(const int32_t* ids, int count);
    void ClearRefIDs();
    void SetTrigger(int32_t trigger);
    // 5 without items or for a bad index.
    int RemoveItem(int index);
    int ClearItems();
    // The item at from ends at to: 5 for an index out of range or equal
    // indexes, kMoveNoList without items.
    int MoveItem(int from, int to);
    CXEKSimpleAnimation* AddSimpleAnimation() { return Add<CXEKSimpleAnimation>(); }
    CXEKSetAnimation* AddSetAnimation() { return Add<CXEKSetAnimation>(); }
    CXEKMotionAnimation* AddMotionAnimation() { return Add<CXEKMotionAnimation>(); }
    CXEKColorAnimation* AddColorAnimation() { return Add<CXEKColorAnimation>(); }
    // The content of the "Animation" element: 5 without a writer; the
    // codes above; a failing write its location code.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);
    // The IDs of the animated objects follow the copy's ID map.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

private:
    CXEKAnimationSet& Set() const { return *static_cast<CXEKAnimationSet*>(m_owner); }
    template <class Item>
    Item* Add();
    bool AppendItem(CXEKAnimation* item);
};

// The companion of an animation item: its setters and the attributes of its
// element.
class CXEKAnimationElement : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKAnimationWrite;
    static constexpr int kWriteFrom = EngineResult::Location(kFile, 47);
    static constexpr int kWriteTo = EngineResult::Location(kFile, 51);
    static constexpr int kWriteBy = EngineResult::Location(kFile, 53);
    static constexpr int kNoValue = EngineResult::Location(kFile, 55);
    static constexpr int kWriteBegin = EngineResult::Location(kFile, 60);
    static constexpr int kWriteEnd = EngineResult::Location(kFile, 66);
    static constexpr int kWriteDuration = EngineResult::Location(kFile, 72);
    static constexpr int kWriteRepeatCount = EngineResult::Location(kFile, 78);
    static constexpr int kWriteRepeatDuration = EngineResult::Location(kFile, 84);
    static constexpr int kWriteFill = EngineResult::Location(kFile, 88);
    static constexpr int kWriteAdditive = EngineResult::Location(kFile, 91);
    static constexpr int kWriteAccumulate = EngineResult::Location(kFile, 94);
    static constexpr int kWriteSimpleName = EngineResult::Location(kFile, 236);
    static constexpr int kWriteSetName = EngineResult::Location(kFile, 473);
    static constexpr int kWriteColorName = EngineResult::Location(kFile, 601);
    // Logged and returned for an attribute item without a name.
    static constexpr int kNoAttributeName = 1221;

    using CXEKElement::CXEKElement;

    void SetFrom(const wchar_t* text);
    void SetTo(const wchar_t* text);
    void SetBy(const wchar_t* text);
    void SetBegin(const CDuration& value);
    void SetEnd(const CDuration& value);
    void SetDuration(const CDuration& value);
    void SetRepeatCount(const CDuration& value);
    void SetRepeatDuration(const CDuration& value);
    void SetFill(int32_t value);
    void SetAdditive(int32_t value);
    void SetAccumulate(int32_t value);
    // Stores the table name of the code: 5 outside the kind's range (and
    // for motion items, which have no attribute).
    int SetAttributeByCode(int code);

    // The attributes every kind writes, then the kind's own.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);
    int WriteCommon(CXMLWriter* writer);

protected:
    CXEKAnimation& Item() const { return *static_cast<CXEKAnimation*>(m_owner); }
    virtual int WriteKind(CXMLWriter* writer);
};

class CXEKMotionAnimationElement final : public CXEKAnimationElement {
public:
    static constexpr int kWritePath = EngineResult::Location(kFile, 499);
    static constexpr int kWriteAngle = EngineResult::Location(kFile, 503);
    static constexpr int kWriteRotate = EngineResult::Location(kFile, 509);
    static constexpr int kWriteReverse = EngineResult::Location(kFile, 512);
    static constexpr int kWriteAuto = EngineResult::Location(kFile, 517);

    using CXEKAnimationElement::CXEKAnimationElement;

    void SetPath(const wchar_t* text);
    void SetRotateType(int32_t value);
    void SetRotateAngle(double value);

protected:
    int WriteKind(CXMLWriter* writer) override;

private:
    CXEKMotionAnimation& Motion() const { return *static_cast<CXEKMotionAnimation*>(m_owner); }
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
    int Start(int step, const CDuration* time);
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
    static constexpr int kFile = EngineResult::LocationFile::kXEKAnimationWrite;
    static constexpr int kWriteIdFailed = EngineResult::Location(kFile, 900);
    static constexpr int kNoSets = EngineResult::Location(kFile, 901);
    static constexpr int kWriteSet = EngineResult::Location(kFile, 902);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    // The content of the page's "TimeLine" element: its ID and one
    // "Animation" per set. 5 without a writer; the location codes above;
    // a set's own failure code passes.
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        return Save(writer, profile, version);
    }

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
