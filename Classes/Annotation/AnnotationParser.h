// The reading-data forms of the kit's annotations: the text forms of
// colours, points, rectangles and line styles that the reading-data XML and
// the annotation table share. Numbers are written with "." whatever the
// locale. An absent result (std::nullopt) stands for "no value".
#pragma once

#include "Classes/Annotation/AnnotationObject.h"

#include "Engine/VELM/VELMEngine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AnnotationParser {
public:
    // The whole reading-data document (UTF-8, root "ReadingData" Version "1",
    // one element per note, bookmark, highlight, underline, cross-line and
    // pencil in list order). A list without array gives only the root.
    static std::vector<uint8_t> saveAnnotation(const CMKAnnotationObjects& objects);
    // The annotations of the last "ReadingData" element at any depth; null
    // for unreadable data or a document without one.
    static std::shared_ptr<CMKAnnotationObjects> loadAnnotation(const uint8_t* data, size_t size);

    static void saveHightlight2XMLElement(CXMLDOMNode& parent, const CMKAnnHighlightObject& object);
    static void saveUnderline2XMLElement(CXMLDOMNode& parent, const CMKAnnUnderlineObject& object);
    static void saveDeleteline2XMLElement(CXMLDOMNode& parent, const CMKAnnCrosslineObject& object);
    static void savefreeline2XMLElement(CXMLDOMNode& parent, const CMKAnnPencilObject& object);
    static void saveBookmark2XMLElement(CXMLDOMNode& parent, const CMKAnnBookmarkObject& object);
    static void saveNote2XMLElement(CXMLDOMNode& parent, const CMKAnnNoteObject& object);
    static void saveBaseData2XMLElement(CXMLDOMNode& element, const CMKAnnotationObject& object);
    static void saveRefContentObject2XMLElement(CXMLDOMNode& element, const CMKRefContentObject* object);
    static void saveRefContentPos2XMLElement(CXMLDOMNode& element, const CMKRefPosObject* object);

    static void getHightlightfromXMLElement(const CXMLDOMNode& element, CMKAnnHighlightObject& object);
    static void getUnderlinefromXMLElement(const CXMLDOMNode& element, CMKAnnUnderlineObject& object);
    static void getDeletelinefromXMLElement(const CXMLDOMNode& element, CMKAnnCrosslineObject& object);
    static void getfreelinefromXMLElement(const CXMLDOMNode& element, CMKAnnPencilObject& object);
    static void getBookmarkfromElement(const CXMLDOMNode& element, CMKAnnBookmarkObject& object);
    static void getNotefromElement(const CXMLDOMNode& element, CMKAnnNoteObject& object);
    static void getBaseDatafromXMLElement(const CXMLDOMNode& element, CMKAnnotationObject& object);
    static void getSimpleTextfromElement(const CXMLDOMNode& element, CMKAnnSimpleTextObject& object);
    static void getRefContentObjfromXMLElement(const CXMLDOMNode& element, CMKRefContentObject& object);
    // Makes the object for one child of "ReadingData" and appends it; other
    // names are skipped.
    static void getAnnotations(const CXMLDOMNode& element, CMKAnnotationObjectArray& objects);

    // "%d %d %d" of each component times 255, truncated.
    static std::optional<std::u16string> fromColor2NSString(const std::optional<pf::CColor>& color);
    // The first three blank-separated integers over 255, opaque; absent for
    // fewer than three parts.
    static std::optional<pf::CColor> fromNSString2Color(const std::optional<std::u16string>& text);
    // "%0.2f %0.2f" per point, points separated by a blank; absent when empty.
    static std::optional<std::u16string> fromPoints2NSString(const std::vector<pf::CPoint>& points);
    // Pairs of blank-separated numbers; absent for an odd count.
    static std::optional<std::vector<pf::CPoint>> fromNSString2Points(const std::optional<std::u16string>& text);
    static std::u16string fromPoint2NSString(const pf::CPoint& point);
    // The zero point for no text or a text without blank.
    static pf::CPoint fromNSString2Point(const std::optional<std::u16string>& text);
    // "%0.2f %0.2f %0.2f %0.2f": x, y, width, height.
    static std::u16string fromRect2NSString(const pf::CRect& rect);
    static pf::CRect fromNSString2Rect(const std::optional<std::u16string>& text);
    // "Solid", "Dash", "Dot", "DotDash"; absent for any other code.
    static std::optional<std::u16string> fromLineStyle2NSString(int32_t style);
    // Solid for no text and any unknown name.
    static int32_t fromNSString2LineStyle(const std::optional<std::u16string>& text);
};
