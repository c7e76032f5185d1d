// The kit's public value classes: what the application hands the kit for the
// page background, colours, annotation styles and crops, and what the kit
// hands back about the open book. Plain holders; shared ones are held by
// std::shared_ptr.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The text getters return references into this object, so a caller that needs a title after the
// next setTitle, or after the object is gone, must copy it.
class OrviaKitDocInfo {
public:
    const std::u16string& title() const { return m_title; }
    const std::u16string& author() const { return m_author; }
    const std::u16string& publisher() const { return m_publisher; }
    // The page count of the open book.
    uint32_t number() const { return m_number; }
    void setTitle(std::u16string v) { m_title = std::move(v); }
    void setAuthor(std::u16string v) { m_author = std::move(v); }
    void setPublisher(std::u16string v) { m_publisher = std::move(v); }
    void setNumber(uint32_t v) { m_number = v; }

private:
    std::u16string m_title;
    std::u16string m_author;
    std::u16string m_publisher;
    uint32_t m_number = 0;
};

class OrviaKitViewBackground {
public:
    const pf::CImage& bacgroundImage() const { return m_bacgroundImage; }
    const std::optional<pf::CColor>& bacgroundColor() const { return m_bacgroundColor; }
    const std::optional<pf::CColor>& textColor() const { return m_textColor; }
    int32_t imageMapType() const { return m_imageMapType; }
    bool isNightMode() const { return m_isNightMode; }
    bool isStretch() const { return m_isStretch; }
    void setBacgroundImage(pf::CImage v) { m_bacgroundImage = std::move(v); }
    void setBacgroundColor(std::optional<pf::CColor> v) { m_bacgroundColor = v; }
    void setTextColor(std::optional<pf::CColor> v) { m_textColor = v; }
    void setImageMapType(int32_t v) { m_imageMapType = v; }
    void setIsNightMode(bool v) { m_isNightMode = v; }
    void setIsStretch(bool v) { m_isStretch = v; }

private:
    pf::CImage m_bacgroundImage;
    // Empty until set, so that "no colour chosen" stays distinct from any real colour, black or
    // fully transparent included.
    std::optional<pf::CColor> m_bacgroundColor;
    std::optional<pf::CColor> m_textColor;
    int32_t m_imageMapType = 0;
    bool m_isNightMode = false;
    bool m_isStretch = false;
};

// The components are stored as given, with no clamping or range check. A default-made colour is
// zero in all four, alpha included, so it is not opaque black.
class OrviaKitColor {
public:
    OrviaKitColor() = default;
    OrviaKitColor(float red, float green, float blue, float alpha) : red(red), green(green), blue(blue), alpha(alpha) {}
    // Makes a separate object on each call; despite the name it returns a colour, not a style.
    static std::shared_ptr<OrviaKitColor> initStyleWithRed(float red, float green, float blue, float aphla)
    {
        return std::make_shared<OrviaKitColor>(red, green, blue, aphla);
    }

    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

// Line style codes are the annotation layer's (kMKAnnLineStyle...).
class OrviaKitAnnObjectStyle {
public:
    // Line style 1 (solid), width 0.
    static std::shared_ptr<OrviaKitAnnObjectStyle> initStyleWithRed(float red, float green, float blue, float aphla);
    // Width 2.
    static std::shared_ptr<OrviaKitAnnObjectStyle> initStyleWithRed(float red, float green, float blue, float aphla,
                                                                    int32_t style);
    // The shorter overloads end here. A style made this way has a colour object of its own, so
    // color() is not null on it.
    static std::shared_ptr<OrviaKitAnnObjectStyle> initStyleWithRed(float red, float green, float blue, float aphla,
                                                                    int32_t style, float width);

    const std::shared_ptr<OrviaKitColor>& color() const { return m_color; }
    int32_t lineStyle() const { return m_lineStyle; }
    float lineWidth() const { return m_lineWidth; }
    // Shares the colour rather than copying it. Its components are public, so a later change
    // through another holder shows in each style that was given the same object.
    void setColor(std::shared_ptr<OrviaKitColor> v) { m_color = std::move(v); }
    void setLineStyle(int32_t v) { m_lineStyle = v; }
    void setLineWidth(float v) { m_lineWidth = v; }

private:
    // Null in a style made by the default constructor until setColor is called.
    std::shared_ptr<OrviaKitColor> m_color;
    // Starts at 0, while the four-argument factory sets 1, so a default-made style does not carry
    // the solid line code.
    int32_t m_lineStyle = 0;
    float m_lineWidth = 0;
};

// The crop type, the parity flag and the two rectangles are set independently, and nothing here
// checks that they agree: storing an even rectangle does not switch parity on.
class OrviaKitCropsInfo {
public:
    int32_t eCropsType() const { return m_eCropsType; }
    // Odd and even pages are cropped differently.
    bool isParityEnabled() const { return m_isParityEnabled; }
    const pf::CRect& rcCropsOdd() const { return m_rcCropsOdd; }
    const pf::CRect& rcCropsEven() const { return m_rcCropsEven; }
    void setECropsType(int32_t v) { m_eCropsType = v; }
    // Changes the flag alone. Both rectangles keep their values, so switching parity off and on
    // again brings the same even crop back.
    void setIsParityEnabled(bool v) { m_isParityEnabled = v; }
    void setRcCropsOdd(const pf::CRect& v) { m_rcCropsOdd = v; }
    void setRcCropsEven(const pf::CRect& v) { m_rcCropsEven = v; }

private:
    int32_t m_eCropsType = 0;
    bool m_isParityEnabled = false;
    pf::CRect m_rcCropsOdd;
    pf::CRect m_rcCropsEven;
};
