// A paragraph or character style of the style table: colour, alignment,
// indents and spacing of reflowed text, its fonts, background and margins.
// The records are made by the binding only when their elements are present,
// each starting from the defaults below.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/Node.h"

struct XEKStyleText {
    XEKStyleText() { color.SetRGB(0, 0, 0); }
    CColorValue color;
    int32_t align = 0; // 0 left, 1 right, 2 center, 3 justify
    double indent = 2.0;
    double lineGap = 1.0;
    double paraSpacing = 0.0;
};

struct XEKStyleFont {
    CWideString name;
    double size = 10.0;
    CWideString encoding;
    int32_t style = 0;  // 1 italic
    int32_t weight = 0; // 1 bold
};

struct XEKStyleBackground {
    XEKStyleBackground() { bgColor.SetRGB(255, 255, 255); }
    CColorValue bgColor;
    CXEKPartRef bgImage;
};

struct XEKStyleMargin {
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

class CXEKPieceStyle final : public CXEKNode {
public:
    CXEKPieceStyle() = default;
    ~CXEKPieceStyle() override;
    int GetTypeCode() const override { return 6; }

    // End hook: the background image takes the style as its parent and its
    // document context.
    int FinishLoad();

    int32_t id = 0;
    CWideString* name = nullptr;
    int32_t type = 0;
    int32_t base = 0;
    std::vector<XEKStyleFont*>* font = nullptr;
    XEKStyleText* text = nullptr;
    XEKStyleBackground* background = nullptr;
    XEKStyleMargin* margin = nullptr;
};
