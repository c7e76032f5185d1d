// A piece style of the style table as the reading kit reaches it: its
// records, read and changed, and its name and type changed through its
// companion. The style itself and its companion are in PieceStyle.h.
#pragma once

#include <cstdint>

// A style's margins.
struct XEKStyleMargin {
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

// The Text record as callers read and give it: the colour as four bytes.
struct XEKPieceStyleText {
    int32_t alpha = 255;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t align = 0;
    double indent = 2.0;
    double lineGap = 1.0;
    double paraSpacing = 0.0;
};

// A font entry as callers read and give it; the strings stay the style's.
struct XEKPieceStyleFont {
    const wchar_t* name = nullptr;
    double size = 10.0;
    const wchar_t* encoding = nullptr;
    int32_t style = 0;
    int32_t weight = 0;
};

// Interface ids a piece style answers beside those of an ID object.
constexpr int kXEKPieceStyleInterfaceId = 58;
constexpr int kXEKPieceStyleEditorInterfaceId = 136;

// What a piece style shows the reading kit: its records, read and changed.
class IXEKPieceStyle {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKPieceStyle() = default;
    // Null when the style has no name.
    virtual const wchar_t* GetName() const = 0;
    virtual int32_t GetType() const = 0;
    // GetText and GetMargin answer 1 without their record, the font
    // operations 1 for an index out of range.
    virtual int GetText(XEKPieceStyleText* out) const = 0;
    virtual int GetFontCount() const = 0;
    virtual int GetFont(int index, XEKPieceStyleFont* out) const = 0;
    virtual int GetMargin(XEKStyleMargin* out) const = 0;
    virtual void SetText(const XEKPieceStyleText& value) = 0;
    virtual int SetFont(int index, const XEKPieceStyleFont& value) = 0;
    virtual int AddFont(const XEKPieceStyleFont& value) = 0;
    virtual void SetMargin(const XEKStyleMargin& value) = 0;
};

// The style's name and type, changed through its companion.
class IXEKPieceStyleEditor {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKPieceStyleEditor() = default;
    virtual void SetName(const wchar_t* value) = 0;
    virtual void SetType(int32_t value) = 0;
};
