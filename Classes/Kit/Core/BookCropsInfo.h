// Which margins of fixed-layout pages are cut away. A strategy takes the
// crop rectangle as the box from (x, y) to (x + width, y + height) in the
// page's document units and intersects it with the page's area.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <cstdint>

class CMKBookCropsInfo {
public:
    // 0 no cropping; 1 each page to its own crop box; 2 the rectangles below.
    int32_t eCropsType() const { return m_eCropsType; }
    void setECropsType(int32_t v) { m_eCropsType = v; }
    // Even pages take rcCropsEven when set; otherwise every page rcCropsOdd.
    bool isParityEnabled() const { return m_isParityEnabled; }
    void setIsParityEnabled(bool v) { m_isParityEnabled = v; }
    const pf::CRect& rcCropsOdd() const { return m_rcCropsOdd; }
    void setRcCropsOdd(const pf::CRect& v) { m_rcCropsOdd = v; }
    const pf::CRect& rcCropsEven() const { return m_rcCropsEven; }
    void setRcCropsEven(const pf::CRect& v) { m_rcCropsEven = v; }

private:
    int32_t m_eCropsType = 0;
    bool m_isParityEnabled = false;
    pf::CRect m_rcCropsOdd;
    pf::CRect m_rcCropsEven;
};
