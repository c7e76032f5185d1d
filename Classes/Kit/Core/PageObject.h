// The small value objects in which the kit describes what lies on a page and
// in which selections and text annotations point at content. They talk to
// neither the engine nor the views. Shared objects are held by
// std::shared_ptr: an array, a selection and a store may hold the same one.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMKPageObject {
public:
    CMKPageObject() = default;
    virtual ~CMKPageObject() = default;

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }

protected:
    explicit CMKPageObject(int type) : m_type(type) {}

private:
    int m_type = 0;
};

// One character position located both on the fixed page (text object and
// element) and in the reflow structure (paragraph and element), so that a
// mark made in one reading mode is found in the other.
class CMKRefPosObject {
public:
    CMKRefPosObject() = default;
    CMKRefPosObject(uint32_t nRefID, uint32_t nPageNumber, uint32_t nObjectElemIndex, uint32_t nParaIndex,
                    uint32_t nParaElemIndex)
        : m_nRefID(nRefID), m_nPageNumber(nPageNumber), m_nObjectElemIndex(nObjectElemIndex), m_nParaIndex(nParaIndex),
          m_nParaElemIndex(nParaElemIndex)
    {
    }

    uint32_t nRefID() const { return m_nRefID; }
    uint32_t nPageNumber() const { return m_nPageNumber; }
    uint32_t nObjectElemIndex() const { return m_nObjectElemIndex; }
    uint32_t nParaIndex() const { return m_nParaIndex; }
    uint32_t nParaElemIndex() const { return m_nParaElemIndex; }
    void setNRefID(uint32_t v) { m_nRefID = v; }
    void setNPageNumber(uint32_t v) { m_nPageNumber = v; }
    void setNObjectElemIndex(uint32_t v) { m_nObjectElemIndex = v; }
    void setNParaIndex(uint32_t v) { m_nParaIndex = v; }
    void setNParaElemIndex(uint32_t v) { m_nParaElemIndex = v; }

    bool operator==(const CMKRefPosObject&) const = default;

private:
    uint32_t m_nRefID = 0;
    uint32_t m_nPageNumber = 0;
    uint32_t m_nObjectElemIndex = 0;
    uint32_t m_nParaIndex = 0;
    uint32_t m_nParaElemIndex = 0;
};

// The first and the last character of a text; both absent until set.
class CMKRefContentObject {
public:
    const std::shared_ptr<CMKRefPosObject>& startPos() const { return m_startPos; }
    const std::shared_ptr<CMKRefPosObject>& endPos() const { return m_endPos; }
    void setStartPos(std::shared_ptr<CMKRefPosObject> pos) { m_startPos = std::move(pos); }
    void setEndPos(std::shared_ptr<CMKRefPosObject> pos) { m_endPos = std::move(pos); }

private:
    std::shared_ptr<CMKRefPosObject> m_startPos;
    std::shared_ptr<CMKRefPosObject> m_endPos;
};

class CMKPageTextObject : public CMKPageObject {
public:
    CMKPageTextObject() : CMKPageObject(1) {}

    // Covering rectangles in the coordinates of the page view, one per line piece.
    const std::shared_ptr<std::vector<pf::CRect>>& textRectArray() const { return m_textRectArray; }
    // The same rectangles in the page's own coordinates (PDF selections only).
    const std::shared_ptr<std::vector<pf::CRect>>& srcRectArray() const { return m_srcRectArray; }
    const std::shared_ptr<std::u16string>& strContent() const { return m_strContent; }
    // Only VELM books have positions; absent for the other formats.
    const std::shared_ptr<CMKRefContentObject>& refContent() const { return m_refContent; }
    void setTextRectArray(std::shared_ptr<std::vector<pf::CRect>> v) { m_textRectArray = std::move(v); }
    void setSrcRectArray(std::shared_ptr<std::vector<pf::CRect>> v) { m_srcRectArray = std::move(v); }
    void setStrContent(std::shared_ptr<std::u16string> v) { m_strContent = std::move(v); }
    void setRefContent(std::shared_ptr<CMKRefContentObject> v) { m_refContent = std::move(v); }

private:
    std::shared_ptr<std::vector<pf::CRect>> m_textRectArray;
    std::shared_ptr<std::vector<pf::CRect>> m_srcRectArray;
    std::shared_ptr<std::u16string> m_strContent;
    std::shared_ptr<CMKRefContentObject> m_refContent;
};

class CMKPageImageObject : public CMKPageObject {
public:
    CMKPageImageObject() : CMKPageObject(2) {}
};

class CMKPageVideoObject : public CMKPageObject {
public:
    CMKPageVideoObject() : CMKPageObject(3) {}
};

// Base of the kit's annotation objects.
class CMKPageAnnObject : public CMKPageObject {
public:
    CMKPageAnnObject() : CMKPageObject(4) {}
};

// One character of a fixed page, for word finding in fixed-layout selections.
// The whole character as the engine gives it: a character beyond U+FFFF
// kept in 16 bits would become another one.
struct FixedTextInfo {
    uint32_t wChar = 0;
    double dLeft = 0, dTop = 0, dRight = 0, dBottom = 0;
};
