// The annotation store of PDF books. The reader's marks are real
// annotations of the PDF file: a page's annotations are read into kit
// objects, new ones are written with their appearance streams, edited and
// deleted through the PDF engine's annotation interfaces, the kinds the
// kit draws itself are hidden before the engine renders a page, and the
// file is saved by an incremental update. Bookmarks use the base's file.
//
// The kit's geometry is in page units, as the PDF engine of the kit gives
// them: origin at the top-left corner of the page's visible box as the page
// is shown (turned by its rotation), y upward. The file keeps the page's own
// user space. Every rectangle, quadrilateral, ink point and note anchor is
// converted at the boundary with the file, both ways.
//
// A kit object is tied to its PDF annotation by page number and index in
// the page's annotation list. The store keeps the objects it handed out or
// was given per page, so that a deletion (a note takes its pop-up with it)
// moves the index of every later object of that page down with the list.
//
// Documents under the standard security handler are never written: adding,
// deleting and editing give 0 and change nothing.
#pragma once

#include "Classes/Annotation/DocAnnotation.h"
#include "Platform/Graphics/Geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CMKPDFHeldPage;
class IDPKAnnotation;
class IDPKAnnotationEditor;
class IDPKAnnotList;
class IDPKDoc;
class IDPKPage;
struct DPKRect;
struct DPKQuad;
struct DPKPoint;

class CMKPDFAnnotation : public CMKDocAnnotation {
public:
    // The document is not owned: the engine releases it.
    explicit CMKPDFAnnotation(IDPKDoc* doc);

    IDPKDoc* pdfDoc() const { return _pdfDoc; }

    // Where the store's passes get a page: the engine that draws the book
    // hands out its own holds, so that a pass over a page it drew (or holds
    // for a selection or a search) uses that fetch. Without a source each
    // pass fetches the page for itself. The source is called under the
    // document lock and answers null for a page that cannot be had.
    using PageSource = std::function<std::shared_ptr<const CMKPDFHeldPage>(int32_t page)>;
    void setPageSource(PageSource source) { _pageSource = std::move(source); }

    // Writes the changed annotations into the file as an incremental update
    // when something changed.
    int saveAnnotation() override;
    // 1 when written into the document, 0 when not.
    int addAnnot(const std::shared_ptr<CMKAnnotationObject>& object) override;
    int deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object) override;
    void updateAnnObject(const std::shared_ptr<CMKAnnotationObject>& object) override;
    // The kit objects of a page's notes, highlights, underlines, strike-outs
    // and drawings, with their geometry in the view; null when there are
    // none. viewRect: the page view; pageRect: the page rectangle in page
    // units, as the kit's PDF engine gives it.
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(int32_t page, const pf::CRect& viewRect,
                                                                const pf::CRect& pageRect);
    // The same of a page the caller holds (number pageNumber), under the
    // document lock.
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(IDPKPage* page, int32_t pageNumber,
                                                                const pf::CRect& viewRect, const pf::CRect& pageRect);
    std::shared_ptr<CMKPageTextObject>
    getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& object) override;
    // Hides what the kit draws itself: notes and pop-ups, and the marks it
    // read with geometry (text marks with quadrilaterals, drawings with a
    // stroke). Marks it could not read stay drawn by the engine.
    void hiddenAnnot(int32_t page) override;
    // The same on a page the caller holds, under the document lock.
    void hiddenAnnot(IDPKPage* page);

    // "D:yyyyMMddHHmmss" in the device's local time, then its offset from
    // UT as +HH'mm' (or -HH'mm').
    static std::u16string getCurrentTime();
    // The kit's "yyyy-MM-dd HH:mm:ss" of a PDF date, read with or without
    // its "D:"; empty when it has fewer than fourteen digits.
    static std::u16string createdTimeOfDate(const std::u16string& date);
    // The kit's line style of a dash array.
    static int32_t lineStyleOfDash(const double* dashes, int count);

private:
    // A page held for one pass, under the document lock.
    struct PageHold;
    // The map between a page's units and its file coordinates.
    struct PageSpace;

    int addAnnotation(const std::shared_ptr<CMKAnnotationObject>& object);
    int deleteAnnotation(const std::shared_ptr<CMKAnnotationObject>& object);
    int editAnnot(const std::shared_ptr<CMKAnnotationObject>& object);

    void addBaseAnnotInfo(IDPKAnnotation* annotation);
    void setAnnotInfofromIDPK(IDPKAnnotation* annotation, CMKAnnotationObject& object);
    void setAnnotInfoLineStyle(IDPKAnnotation* annotation, CMKAnnotationObject& object);
    // Page-unit rectangles and points in, file quadrilaterals and points
    // out, with the annotation rectangle that bounds them in the file.
    static DPKRect getBoundaryfromRectArray(const std::vector<pf::CRect>& rects, const PageSpace& space,
                                            std::vector<DPKQuad>& quads);
    static DPKRect getBoundaryfromPointArray(const std::vector<pf::CPoint>& points, const PageSpace& space,
                                             std::vector<DPKPoint>& dpk);

    int addTextMark(const std::shared_ptr<CMKAnnotationObject>& object, int kind);
    int addPencil(const std::shared_ptr<CMKAnnotationObject>& object);
    int addNote(const std::shared_ptr<CMKAnnotationObject>& object);

    // The keys every text mark writes: flags, the bounds of its rectangles,
    // border width, colour (the kind's own when the object has none) and
    // quadrilaterals. The common editor, or null when the object or the
    // annotation is not a text mark; rgb and quads are filled for drawing.
    static IDPKAnnotationEditor* setTextMarkKeys(const CMKAnnotationObject& object, IDPKAnnotation* annotation,
                                                 const PageSpace& space, double border, double (&rgb)[3],
                                                 std::vector<DPKQuad>& quads);
    int editHighLight(CMKAnnotationObject& object, IDPKAnnotation* annotation, const PageSpace& space);
    // Underline (crossLine false) and strike-out (true) differ only in
    // where the line runs.
    int editLineMark(CMKAnnotationObject& object, IDPKAnnotation* annotation, const PageSpace& space, bool crossLine);
    int editPencil(CMKAnnotationObject& object, IDPKAnnotation* annotation, const PageSpace& space);
    int editNote(CMKAnnotationObject& object, IDPKAnnotation* annotation);

    // The objects of a page the store answers for, kept to move their
    // indexes with the list.
    void remember(const std::shared_ptr<CMKAnnotationObject>& object);
    // The list lost its entry at index: later objects of the page move down.
    void forgetIndex(int32_t page, uint32_t index);

    IDPKDoc* _pdfDoc; // not owned
    PageSource _pageSource;
    std::map<int32_t, std::vector<std::weak_ptr<CMKAnnotationObject>>> m_pageObjects;
};
