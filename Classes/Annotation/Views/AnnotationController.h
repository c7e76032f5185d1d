// The annotation editing controller: puts annotation objects on screen as
// annotation views over the page views, keeps the views shown for each page
// view under the page view's description, and passes the views' events on
// to the document controller, which changes the stores. It is the delegate
// of every view it makes.
//
// Main thread only.
#pragma once

#include "Classes/Annotation/Views/AnnViewDelegate.h"
#include "Classes/Annotation/Views/AnnotationControllerDelegate.h"
#include "Classes/Annotation/Views/AnnotationView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf {
class CView;
}

class CMKAnnotationController : public AnnViewDelegate, public std::enable_shared_from_this<CMKAnnotationController> {
public:
    using ViewArray = std::vector<std::shared_ptr<AnnotationView>>;

    static std::shared_ptr<CMKAnnotationController> Create() { return std::make_shared<CMKAnnotationController>(); }
    ~CMKAnnotationController() override;

    // The document controller (not held).
    std::weak_ptr<CMKAnnotationControllerDelegate> delegate;

    // The views shown, per page view's description; none before the first
    // annotation is shown and after clearAnnotaionsView.
    const std::optional<std::map<std::string, ViewArray>>& annViewDictionary() const { return m_annViewDictionary; }

    // Makes the annotation's view and adds it to the parent and to the
    // key's array: parent is the page view's parent (the whole reading view
    // for a pencil still being drawn), origin the reading view's origin in
    // it, layerView the page view under a highlight (null otherwise), rect
    // the page view's frame, scale the page's zoom. A note the delegate
    // places nowhere is not shown; kinds without a view show nothing.
    void showAnnotationInView(const std::shared_ptr<pf::CView>& parent, const pf::CPoint& origin,
                              const std::shared_ptr<pf::CView>& layerView, const pf::CRect& rect, float scale,
                              const std::shared_ptr<CMKAnnotationObject>& annObject, const std::string& key);
    // Whether a view under the key shows the annotation on the same page: the
    // same nID when annotations cross pages (VELM books), else the same nIndex.
    bool alreadyDrawed(const std::shared_ptr<CMKAnnotationObject>& annObject, const std::string& key);
    // Every view leaves its parent; the dictionary goes.
    void clearAnnotaionsView();
    // The views that are subviews of the view leave their arrays and parents.
    void removeAnnotationViewsInView(const pf::CView* view);
    void removeAnnfromArray(AnnotationView& view);
    // After the annotation at index was deleted from the page: the page's
    // views of higher indexes move down by one.
    void removeAnnotAtIndex(uint32_t index, int32_t page);
    // The views of the deleted annotation leave (all of its pages' views
    // when annotations cross pages).
    void deleteAnnObjectInController(AnnotationView& view);

    // The smallest rectangle that holds them all; the zero rectangle for
    // none. Rectangles and points that are not finite are left out.
    static pf::CRect getBoundaryBoxfromArray(const std::vector<pf::CRect>& rects);
    // One point gives the 1 x 1 rectangle at it.
    static pf::CRect getBoundaryBoxfromPointsArray(const std::vector<pf::CPoint>& points);

    // Events of the views.
    void closeView(AnnotationView& view) override;
    void doneAnnotation(AnnotationView& view) override;
    void deleteAnnObject(AnnotationView& view) override;
    void updateAnnObject(AnnotationView& view) override;
    void closingNoteBegin(AnnNoteView& view) override;
    pf::CRect openingNote(AnnNoteView& view) override;
    void openedNote(AnnNoteView& view) override;
    void deleteNote(AnnNoteView& view) override;
    void touchPencilBegan(AnnPencilView& view) override;
    void touchPencilEnd(AnnPencilView& view) override;
    void shareMenu(AnnotationView& view) override;
    void cancelEditMenu(bool cancel) override;
    bool isShowEditMenu() override;
    void didShowEditMenu(AnnotationView& view) override;
    pf::CRect getEditMenuRect(const std::vector<pf::CRect>& rects, bool* bDown) override;
    pf::CView* getShowMenuView() override;

private:
    std::shared_ptr<CMKAnnotationControllerDelegate> Delegate() const { return delegate.lock(); }
    std::shared_ptr<AnnotationView> makeNoteView(const std::shared_ptr<pf::CView>& parent,
                                                 const std::shared_ptr<CMKAnnotationObject>& annObject,
                                                 ViewArray& array);
    // The pencil view fitted to its stroke: the stroke's box grown by the
    // line width, the points made relative to it.
    void fitPencilView(AnnotationView& view, const pf::CPoint& frameOrigin);
    // Takes the view out of every array and its parent.
    void dropView(AnnotationView& view);

    std::optional<std::map<std::string, ViewArray>> m_annViewDictionary;
};
