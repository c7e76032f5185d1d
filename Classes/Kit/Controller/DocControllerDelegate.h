// The scene as its document controller sees it: the engine, the reading
// view on show and the events the application must hear. The scene
// implements it; tests give a controller a delegate of their own.
//
// Main thread only.
#pragma once

#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"

#include <memory>

class CMKDocEngine;
class CMKReadingFixedDocView;

namespace pf {
class CView;
}

class CMKDocControllerDelegate {
public:
    virtual ~CMKDocControllerDelegate() = default;

    // The reading view on screen (fixed or reflow), or null.
    virtual std::shared_ptr<CMKReadingFixedDocView> getActiveDocView() = 0;
    // The book's engine, or null.
    virtual std::shared_ptr<CMKDocEngine> getDocEngine() = 0;
    // The scene's root view: the coordinate space of taps and menus.
    virtual pf::CView* getSceneView() { return nullptr; }
    // The scene view's rectangle, or the zero rectangle.
    virtual pf::CRect getInitialFrame() { return {}; }
    // 0 fixed layout, 1 reflow.
    virtual int getDocStrategy() { return 0; }
    // The view made first responder while an edit menu shows: its
    // can-perform filters the menu's items. Null: every item shows.
    virtual pf::CView* getResponderView() { return nullptr; }

    virtual void alreadyLastPage() {}
    virtual void alreadyFirstPage() {}
    virtual void setLightDegree(float) {}
    virtual void saveLightDegree(float) {}
    // After every full page draw.
    virtual void donePageDrawing() {}
    // The page shown changed (a turn, a draw, a jump): what tells the
    // reader where they are follows it.
    virtual void changedPage() {}
    virtual void switchStrategy() {}
    virtual void changedStrategy() {}
    // The annotation list: closing it, and a jump to one of its annotations
    // made.
    virtual void popAnnotationViewController() {}
    virtual void didSelectedAnnotationViewController() {}
    // An annotation was stored: 0 highlight, 1 underline, 2 cross-line, 3
    // freehand drawing, 4 note.
    virtual void didAnnotated(int) {}
    // An annotation's text to share.
    virtual void shareSelectItem(const pf::CValue&) {}
};
