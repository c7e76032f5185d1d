// The kit's annotation objects: one plain data holder per user mark on a
// book (highlight, underline, cross-line, pencil drawing, note, bookmark),
// exchanged between the stores, the editing side and the list screen. They
// draw and store nothing themselves. Shared objects are held by
// std::shared_ptr; texts are platform text (UTF-16).
#pragma once

#include "Classes/Kit/Core/PageObject.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Annotation types (nType). 2 is not used: every store skips it.
enum : int32_t {
    kMKAnnTypeNote = 1,
    kMKAnnTypeUnused = 2,
    kMKAnnTypeBookmark = 3,
    kMKAnnTypeHighlight = 4,
    kMKAnnTypeUnderline = 5,
    kMKAnnTypeCrossline = 6,
    kMKAnnTypePencil = 7,
};

// Line styles of underlines and cross-lines.
enum : int32_t {
    kMKAnnLineStyleSolid = 1,
    kMKAnnLineStyleDash = 2,
    kMKAnnLineStyleDot = 3,
    kMKAnnLineStyleDotDash = 4,
};

// A display-geometry value: rectangles for text marks, points for strokes.
using CMKGeometryValue = std::variant<pf::CRect, pf::CPoint>;

class CMKAnnotationObject : public CMKPageAnnObject {
public:
    CMKAnnotationObject() = default;

    int32_t nType() const { return m_nType; }
    uint32_t nID() const { return m_nID; }
    uint32_t nIndex() const { return m_nIndex; }
    int32_t nPageNumber() const { return m_nPageNumber; }
    // Geometry in the coordinates of the page view; filled for display, never stored.
    std::vector<CMKGeometryValue>& dataArray() { return m_dataArray; }
    const std::vector<CMKGeometryValue>& dataArray() const { return m_dataArray; }
    const std::optional<pf::CColor>& color() const { return m_color; }
    const std::u16string& createdTime() const { return m_createdTime; }
    const std::u16string& author() const { return m_author; }

    void setNType(int32_t v) { m_nType = v; }
    void setNID(uint32_t v) { m_nID = v; }
    void setNIndex(uint32_t v) { m_nIndex = v; }
    void setNPageNumber(int32_t v) { m_nPageNumber = v; }
    void setDataArray(std::vector<CMKGeometryValue> v) { m_dataArray = std::move(v); }
    virtual void setColor(std::optional<pf::CColor> v) { m_color = v; }
    void setCreatedTime(std::u16string v) { m_createdTime = std::move(v); }
    void setAuthor(std::u16string v) { m_author = std::move(v); }

protected:
    explicit CMKAnnotationObject(int32_t type) : m_nType(type) {}
    void storeColor(std::optional<pf::CColor> v) { m_color = v; }

private:
    int32_t m_nType = 0;
    uint32_t m_nID = 0;
    uint32_t m_nIndex = 0;
    int32_t m_nPageNumber = 0;
    std::vector<CMKGeometryValue> m_dataArray;
    std::optional<pf::CColor> m_color;
    std::u16string m_createdTime;
    std::u16string m_author;
};

class CMKAnnPencilObject : public CMKAnnotationObject {
public:
    CMKAnnPencilObject();

    float width() const { return m_width; }
    // A width not above 0 would draw nothing: 1.0 is stored instead.
    void setWidth(float v);
    // The stroke in page coordinates: what the stores persist.
    std::vector<pf::CPoint>& arrayPoints() { return m_arrayPoints; }
    const std::vector<pf::CPoint>& arrayPoints() const { return m_arrayPoints; }
    void setArrayPoints(std::vector<pf::CPoint> v) { m_arrayPoints = std::move(v); }
    bool bDone() const { return m_bDone; }
    void setBDone(bool v) { m_bDone = v; }

private:
    float m_width = 1.0f;
    std::vector<pf::CPoint> m_arrayPoints;
    bool m_bDone = false;
};

class CMKAnnTextBlockObject : public CMKAnnotationObject {
public:
    CMKAnnTextBlockObject() = default;

    // Start and end of the marked text: what the table and the reading data persist.
    const std::shared_ptr<CMKRefContentObject>& refObject() const { return m_refObject; }
    void setRefObject(std::shared_ptr<CMKRefContentObject> v) { m_refObject = std::move(v); }
    // Rectangles of the marked text in page coordinates.
    std::vector<pf::CRect>& rectsArray() { return m_rectsArray; }
    const std::vector<pf::CRect>& rectsArray() const { return m_rectsArray; }
    void setRectsArray(std::vector<pf::CRect> v) { m_rectsArray = std::move(v); }

protected:
    explicit CMKAnnTextBlockObject(int32_t type) : CMKAnnotationObject(type) {}

private:
    std::shared_ptr<CMKRefContentObject> m_refObject;
    std::vector<pf::CRect> m_rectsArray;
};

class CMKAnnHighlightObject : public CMKAnnTextBlockObject {
public:
    CMKAnnHighlightObject();
    // No colour means the highlight's own yellow.
    void setColor(std::optional<pf::CColor> v) override;
};

// Underline and cross-line share a width and a line style.
class CMKAnnLineMarkObject : public CMKAnnTextBlockObject {
public:
    float width() const { return m_width; }
    // A width not above 0 would draw nothing: 1.0 is stored instead.
    void setWidth(float v);
    int32_t style() const { return m_style; }
    void setStyle(int32_t v) { m_style = v; }
    // No colour means opaque red.
    void setColor(std::optional<pf::CColor> v) override;

protected:
    explicit CMKAnnLineMarkObject(int32_t type);

private:
    float m_width = 1.0f;
    int32_t m_style = kMKAnnLineStyleSolid;
};

class CMKAnnUnderlineObject : public CMKAnnLineMarkObject {
public:
    CMKAnnUnderlineObject() : CMKAnnLineMarkObject(kMKAnnTypeUnderline) {}
};

class CMKAnnCrosslineObject : public CMKAnnLineMarkObject {
public:
    CMKAnnCrosslineObject() : CMKAnnLineMarkObject(kMKAnnTypeCrossline) {}
};

class CMKAnnSimpleTextObject : public CMKAnnotationObject {
public:
    CMKAnnSimpleTextObject() = default;

    // The note's text or the bookmark's title.
    const std::u16string& strContent() const { return m_strContent; }
    void setStrContent(std::u16string v) { m_strContent = std::move(v); }
    // Reflow position; 0 in fixed layouts.
    uint32_t nParaIndex() const { return m_nParaIndex; }
    uint32_t nElemIndex() const { return m_nElemIndex; }
    void setNParaIndex(uint32_t v) { m_nParaIndex = v; }
    void setNElemIndex(uint32_t v) { m_nElemIndex = v; }
    const std::u16string& lastModeTime() const { return m_lastModeTime; }
    void setLastModeTime(std::u16string v) { m_lastModeTime = std::move(v); }

protected:
    explicit CMKAnnSimpleTextObject(int32_t type) : CMKAnnotationObject(type) {}

private:
    std::u16string m_strContent;
    uint32_t m_nParaIndex = 0;
    uint32_t m_nElemIndex = 0;
    std::u16string m_lastModeTime;
};

class CMKAnnNoteObject : public CMKAnnSimpleTextObject {
public:
    CMKAnnNoteObject() : CMKAnnSimpleTextObject(kMKAnnTypeNote) {}

    // Anchor of the closed note icon, in the format's page coordinates.
    const pf::CPoint& ptPosition() const { return m_ptPosition; }
    void setPtPosition(const pf::CPoint& v) { m_ptPosition = v; }
    bool bOpened() const { return m_bOpened; }
    void setBOpened(bool v) { m_bOpened = v; }
    // Made while the book is open and not stored yet; stores clear it on read.
    bool bAddedNew() const { return m_bAddedNew; }
    void setBAddedNew(bool v) { m_bAddedNew = v; }

private:
    pf::CPoint m_ptPosition;
    bool m_bOpened = false;
    bool m_bAddedNew = true;
};

class CMKAnnBookmarkObject : public CMKAnnSimpleTextObject {
public:
    CMKAnnBookmarkObject() : CMKAnnSimpleTextObject(kMKAnnTypeBookmark) {}
};

using CMKAnnotationObjectArray = std::vector<std::shared_ptr<CMKAnnotationObject>>;

class CMKAnnotationObjects {
public:
    CMKAnnotationObjects() : m_annObjects(std::make_shared<CMKAnnotationObjectArray>()) {}

    const std::shared_ptr<CMKAnnotationObjectArray>& annObjects() const { return m_annObjects; }
    void setAnnObjects(std::shared_ptr<CMKAnnotationObjectArray> v) { m_annObjects = std::move(v); }
    // 0 when the array was removed.
    uint32_t getAnnotationCount() const;

private:
    std::shared_ptr<CMKAnnotationObjectArray> m_annObjects;
};
