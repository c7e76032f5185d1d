// The base of every annotation shown over a page image: a transparent view
// that holds the annotation object, recognises a tap on the annotation and
// shows the shared edit menu with which the reader recolours, restyles,
// re-widths, shares or deletes it. The kind views draw; the editing
// controller makes them and is their delegate.
//
// Touches reach a view as one finger's began, moved, ended and cancelled
// (the window sends them to the control under the finger); those a view
// does not take go on to its parent view when that takes touches.
//
// Main thread only.
#pragma once

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Annotation/Views/AnnViewDelegate.h"
#include "Platform/Views/Controls/Control.h"
#include "Platform/Views/EditMenu.h"

#include <memory>
#include <string>
#include <vector>

class AnnotationView : public pf::CControl {
public:
    explicit AnnotationView(const pf::CRect& frame = pf::CRect{});
    ~AnnotationView() override;

    const std::shared_ptr<CMKAnnotationObject>& dataObject() const { return m_dataObject; }
    void setDataObject(std::shared_ptr<CMKAnnotationObject> object) { m_dataObject = std::move(object); }
    std::shared_ptr<AnnViewDelegate> annotationDelegate() const { return m_annotationDelegate.lock(); }
    void setAnnotationDelegate(std::weak_ptr<AnnViewDelegate> delegate) { m_annotationDelegate = std::move(delegate); }

    // The page's rectangle in the parent view: drawing and moving stay inside it.
    pf::CRect rcParentView;
    // Note views: the rectangle the delegate gave when the note opened.
    pf::CRect rcView;
    // Where the last touch began, and when.
    pf::CPoint ptStart;
    double dSingleClickStartTime = 0;
    // Zoom factor of the page.
    float scale = 1.0f;
    // The last touch that ended was a tap on the annotation.
    bool isInCurrentRect = false;

    // Whether the point (in the view) picks the annotation: here, strictly
    // inside the view; the text marks test their rectangles.
    virtual bool isPicked(const pf::CPoint& point) const;
    // Strictly inside: beyond the near edges and before the far ones.
    static bool isInRect(const pf::CPoint& point, const pf::CRect& rect);
    // The annotation's nType, 0 without annotation.
    int32_t getObjectType() const;
    // A width in points as view points at the page's zoom on this device,
    // never below 1.0.
    double lineWidth2Pixel(double width) const;

    // The edit menus.
    void showEditTextMenu();
    void selectColorMenuItem();
    void selectLineStyleMenuItem();
    void selectLineWidthMenuItem();
    void backToEditMenuItem();
    void selectShareItem();
    void selectDeleteItem();
    // A menu item's action ("selectYellowItem", "selectDotMenuItem"...);
    // false for one the view does not know.
    bool performMenuAction(const std::string& action);
    // The items of the main menu for the annotation's type.
    std::vector<pf::CMenuItem> mainMenuItems() const;

    bool CanBecomeFirstResponder() const override { return true; }
    // Only while first responder, and only the menus' actions.
    bool CanPerformAction(const std::string& action) const override;

    // One finger's touches, in the view's coordinates, with the time of the
    // event; several points mean several fingers.
    virtual void touchesBegan(const std::vector<pf::CPoint>& touches, double timestamp);
    virtual void touchesMoved(const std::vector<pf::CPoint>& touches);
    virtual void touchesEnded(const std::vector<pf::CPoint>& touches);
    virtual void touchesCancelled();

    void TouchBegan(const pf::CPoint& point) override;
    void TouchMoved(const pf::CPoint& point) override;
    void TouchEnded(const pf::CPoint& point) override;
    void TouchCancelled() override;

    // The index the editing controller last showed the annotation under;
    // renumbering after a deletion counts from it, whatever the store has
    // done to the object meanwhile.
    uint32_t nShownIndex = 0;

    // The finite rectangles and points of an annotation's display geometry;
    // anything else a damaged store gave is left out.
    static std::vector<pf::CRect> rectsOf(const CMKAnnotationObject* object);
    static std::vector<pf::CPoint> pointsOf(const CMKAnnotationObject* object);

    const char* ClassName() const override { return "AnnotationView"; }

protected:
    // The touch handed to the parent view when that takes touches.
    void passTouchToParent(int phase, const pf::CPoint& point);
    // Shows the menu of items at the annotation, hiding any shown first.
    void showMenu(std::vector<pf::CMenuItem> items, bool hideVisible);
    // The annotation's rectangles, in the view.
    std::vector<pf::CRect> rectsInView() const;
    // The target rectangles of the menu: the annotation's rectangles.
    virtual std::vector<pf::CRect> menuTargetRects() const;
    // The frame change of a new line width: grown by the wider stroke,
    // shrunk by a thinner one down to what still holds the stroke.
    void resizeForLineWidth(double oldWidth, double newWidth);

private:
    void setAnnotationColor(const pf::CColor& color);
    void setAnnotationStyle(int32_t style);
    void setAnnotationWidth(int width);
    void finishMenuAction();

    std::shared_ptr<CMKAnnotationObject> m_dataObject;
    std::weak_ptr<AnnViewDelegate> m_annotationDelegate;
};

// Lines of a text mark or stroke: the stroke's dash lengths in view points
// for a line style (none for solid or an unknown style).
std::vector<double> AnnotationDashLengths(int32_t style);
