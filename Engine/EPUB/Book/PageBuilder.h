// Turns a laid-out page of a chapter into a page of the book's VELM
// document: the display store's backgrounds and borders as path units at the
// bottom of the content layer, then text, image and SVG units in placement
// order, with colours shared through draw parameters and links as URI
// actions. The engine draws nothing itself; the kit renders the VELM page.
//
// Bottom to top: layer-0 backgrounds, layer-0 borders, layer-1 backgrounds,
// layer-1 borders, then the content.
#pragma once

#include <string>

class CEPKBook;
class CEPKChapter;
class CFloatMatrix;
class CXEKGraphicUnit;
class CXEKPageObject;
class CXEKPathUnit;
class CXEKPathUnitElement;
struct EPKPaintKey;
struct EPKEdgeRect;
struct EPKImageObject;
struct EPKPageRecord;
struct EPKPlacedImage;
struct EPKTextObject;

class CEPKPageBuilder {
public:
    CEPKPageBuilder(CEPKBook* book, CEPKChapter* chapter);

    // Makes the record's VELM page (appended to the document) with the
    // chapter's page box and a content layer: false when no page is made.
    bool CreateVelmPage(EPKPageRecord& record);
    // Fills a page made by CreateVelmPage: decorations and placed items.
    void Build(EPKPageRecord& record, int pageNumber);

    // The target of a link from this chapter: the internal scheme with the
    // chapter number (and "#anchor"), or the href of an external link.
    static std::wstring LinkTarget(int thisChapter, int linkChapter, const wchar_t* anchor, const wchar_t* href);

private:
    void DrawDecorations(EPKPageRecord& record, int pageNumber, int phase);
    void AddTextUnit(EPKPageRecord& record, const EPKTextObject& text);
    void AddImageUnit(EPKPageRecord& record, const EPKImageObject& image);
    void AddSvgPicture(EPKPageRecord& record, const EPKPlacedImage& placed);
    void AddLinkAction(CXEKGraphicUnit* unit, int item);
    // Puts the unit on the page's layer: appended, or at the bottom.
    CXEKPageObject* Place(EPKPageRecord& record, CXEKGraphicUnit* unit, bool bottom);
    // A new path unit of the page's resources, its edit begun; null when
    // none is made.
    CXEKPathUnitElement* NewPath(EPKPageRecord& record, CXEKPathUnit** unit);
    // Ends the path's edit and places it painted (filled and stroked as the
    // look says), under the matrix when one is given.
    void PlacePath(EPKPageRecord& record, CXEKPathUnit* unit, const EPKPaintKey& paint, bool bottom,
                   const CFloatMatrix* matrix);
    void StrokeEdges(EPKPageRecord& record, const EPKEdgeRect& edge, double offset, double width, int dash,
                     unsigned color);
    double PxToUnits(double px) const;
    double MmToUnits(double mm) const;

    CEPKBook* m_book;
    CEPKChapter* m_chapter;
    double m_unit = 0.1;
    unsigned m_dpi = 96;
};
