// A text unit: glyph codes in one font and size, as runs of text codes
// placed at their positions, with the glyph transforms that map codes to
// glyphs where they are not one to one.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"
#include "Engine/VELM/PageContent/TextCodeItem.h"

class CXEKTextUnit;

struct XEKCGTransform {
    XEKCGTransform() = default;
    ~XEKCGTransform();
    XEKCGTransform(const XEKCGTransform&) = delete;
    XEKCGTransform& operator=(const XEKCGTransform&) = delete;

    int32_t codePosition = 0;
    int32_t codeCount = 1;
    int32_t glyphCount = 1;
    CBracketList* glyphs = nullptr;
    std::vector<CBracketList*>* advancedPosition = nullptr;
};

struct XEKTextCode {
    XEKTextCode() = default;
    ~XEKTextCode();
    XEKTextCode(const XEKTextCode&) = delete;
    XEKTextCode& operator=(const XEKTextCode&) = delete;
    // Start hook: takes x and y of the unit's last text code, so a code
    // without a position continues where the one before it stood; 1
    // without a unit.
    int InheritPosition(CXEKTextUnit* unit);
    // End hook: joins the text pieces into text; 5 without a unit.
    int FinishLoad(CXEKTextUnit* unit);

    double x = 0.0;
    double y = 0.0;
    double* charDistance = nullptr;
    double charSpace = 0.0;
    double wordSpace = 0.0;
    bool underLine = false;
    bool deleteLine = false;
    // The code's characters, joined from its text pieces.
    CWideString text;
    // Text pieces and kerning amounts, in document order.
    std::vector<CXEKTextCodeItem*>* items = nullptr;
};

class CXEKTextUnit final : public CXEKGraphicUnit {
public:
    ~CXEKTextUnit() override;
    int GetResourceKind() const override { return kXEKKindText; }
    // End hook: 5 without a collection; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t font = 0;
    double size = 0.0;
    bool stroke = false;
    bool fill = true;
    double hScale = 1.0;
    int32_t readDirection = 0;
    int32_t charDirection = 0;
    std::vector<XEKCGTransform*>* cgTransform = nullptr;
    std::vector<XEKTextCode*>* textCode = nullptr;
};
