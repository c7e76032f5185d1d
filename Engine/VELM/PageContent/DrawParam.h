// A drawing parameter set: line and colour settings a page object draws
// with, each optional and made only when written, so "unset" and "zero"
// differ; Relative names a base set whose settings fill the gaps.
#pragma once

#include <cstdint>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/ColorValue.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/ColorEntry.h"

class CFloatMatrix;
class CXEKColorSpace;
class CXEKDrawParamElement;
class CXEKResourceContainer;
class CXEKResourcePart;
class IDrawDevice;

class CXEKDrawParam final : public CXEKIdObject {
public:
    static constexpr double kDefaultMiterLimit = 10.0;
    // Logged when a Relative would lead back to the set itself.
    static constexpr int kInvalidBase = 1131;

    ~CXEKDrawParam() override;
    int GetResourceKind() const override { return kXEKKindDrawParam; }
    CXEKElement* GetElement() override;
    CXEKDrawParamElement* EnsureElement();
    // 22 and 34 the set, 102 and 114 the companion; others as the ID object.
    void* QueryInterface(int interfaceId) override;
    // End hook: 1 without a collection; then the ID is registered. The
    // references to other resources stay open until Resolve.
    int FinishLoad(CXEKResourceCluster* collection);
    // Finds the base (Relative) and the colour space in the container's
    // chain and turns the colour references into colours against the set's
    // own colour space: 1 without a container. A base whose chain leads
    // back to this set is refused (logged with 1131): the set keeps no base.
    int Resolve(const CXEKResourceContainer* container);

    // Getters: the set's own value, else the base chain's first; ownOnly
    // stops at the set itself.
    CXEKDrawParam* GetBase() const { return m_base; }
    const CXEKColorSpace* GetColorSpace(bool ownOnly = false) const;
    const CColorValue* GetFillColor(bool ownOnly = false) const;
    const CColorValue* GetStrokeColor(bool ownOnly = false) const;
    // The same, or a shared empty colour when none is set.
    const CColorValue& GetFillColorOrDefault(bool ownOnly = false) const;
    const CColorValue& GetStrokeColorOrDefault(bool ownOnly = false) const;
    // The colour's A, R, G, B: 1 when found, else 0 with all four 0.
    int GetFillARGB(int argb[4], bool ownOnly = false) const;
    int GetStrokeARGB(int argb[4], bool ownOnly = false) const;
    double GetLineWidth(bool ownOnly = false) const;
    int GetLineJoin(bool ownOnly = false) const;
    int GetLineCap(bool ownOnly = false) const;
    double GetMiterLimit(bool ownOnly = false) const;
    const BracketNumberArray* GetDash(bool ownOnly = false) const;

    // Setters. A base whose chain reaches this set is refused with 5; null
    // clears the base and Relative.
    int SetBase(CXEKDrawParam* base);
    void SetFillColor(const CColorValue& color);
    void SetStrokeColor(const CColorValue& color);
    // The colours an animation shows for a while: the colour references read
    // from the file stay, and a colour without a kind (what the getters give
    // when none is set) leaves the set without a colour of its own again.
    void SetShownFillColor(const CColorValue& color);
    void SetShownStrokeColor(const CColorValue& color);
    void SetLineWidth(double value);
    // Codes 0 to 2 (miter, bevel, round; butt, square, round); any other
    // stores 0.
    void SetLineJoin(int value);
    void SetLineCap(int value);
    void SetMiterLimit(double value);
    void SetDash(double phase, const double* lengths, int count);

    int32_t relative = 0;
    int32_t* colorSpace = nullptr;
    // The colour references as read, until Resolve turns them into colours.
    XEKColorEntry* fillColor = nullptr;
    XEKColorEntry* strokeColor = nullptr;
    double* width = nullptr;
    int32_t* join = nullptr;
    BracketNumberArray* dash = nullptr;
    int32_t* cap = nullptr;
    double* miterLimit = nullptr;

    bool fillSet = false;
    CColorValue fill;
    bool strokeSet = false;
    CColorValue stroke;

private:
    // Whether the set is base or is reached from base along its chain.
    bool IsInChainOf(const CXEKDrawParam* base) const;
    CXEKDrawParam* m_base = nullptr;
    CXEKColorSpace* m_colorSpace = nullptr;
};

// The companion of a draw parameter set: its DrawParam element and its
// edits, each marking the set changed.
class CXEKDrawParamElement final : public CXEKIdObjectElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKDrawParam;
    static constexpr int kWriteId = EngineResult::Location(kFile, 77);
    static constexpr int kWriteRelative = EngineResult::Location(kFile, 81);
    static constexpr int kWriteColorSpace = EngineResult::Location(kFile, 85);
    static constexpr int kWriteFill = EngineResult::Location(kFile, 90);
    static constexpr int kWriteStroke = EngineResult::Location(kFile, 101);
    static constexpr int kWriteWidth = EngineResult::Location(kFile, 111);
    static constexpr int kWriteJoin = EngineResult::Location(kFile, 120);
    static constexpr int kWriteDash = EngineResult::Location(kFile, 135);
    static constexpr int kWriteCap = EngineResult::Location(kFile, 145);
    static constexpr int kWriteMiterLimit = EngineResult::Location(kFile, 157);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    // Relative and the colour space ID are renumbered with the set.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        return Save(writer, profile, version);
    }
    // The attributes and children of the DrawParam element: 5 without a
    // writer. A setting the set holds itself is written when it differs
    // from what the reader assumes, and also when it is zero (or the
    // default miter limit) while a base would otherwise lend its own.
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);

    int SetBase(CXEKDrawParam* base);
    // A, R, G, B, each clamped to 0..255, stored as an ARGB colour.
    void SetFillColor(int a, int r, int g, int b);
    void SetStrokeColor(int a, int r, int g, int b);
    void SetLineWidth(double value);
    void SetDash(double phase, const double* lengths, int count);
    void SetLineJoin(int value);
    void SetLineCap(int value);
    void SetMiterLimit(double value);

private:
    CXEKDrawParam& Param() const { return *static_cast<CXEKDrawParam*>(m_owner); }
};

// Sets the device's brush and pen from the set's effective settings for a
// unit drawn under matrix with the opacity: the width and dashes scale with
// the length the matrix gives a unit along x. Without a set the brush and
// pen are opaque black and the width 0.
void XEKApplyDrawParam(const CXEKDrawParam* param, IDrawDevice* device, float opacity, const CFloatMatrix& matrix);

// Resolves every draw parameter set of a bound part against the part's
// chain, once all of them are known, so a Relative may name a set written
// after it.
void XEKResolveDrawParams(CXEKResourcePart& part);
