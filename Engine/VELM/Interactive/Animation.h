// The animation time line of a page: animation sets, each started by a
// trigger on the objects it lists and running simple, set, colour and motion
// animations, kept in one list in document order.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/TimeText.h"
#include "Engine/Base/WideString.h"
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
    int GetTypeCode() const override { return 2; }
    ~CXEKAnimationSet() override;

    std::vector<int>* refIDList = nullptr;
    int32_t trigger = 0;
    std::vector<CXEKAnimation*>* animations = nullptr;
};

class CXEKPageAnimation final : public CXEKNode {
public:
    int GetTypeCode() const override { return 6; }
    ~CXEKPageAnimation() override;

    std::vector<CXEKAnimationSet*>* animation = nullptr;
};
