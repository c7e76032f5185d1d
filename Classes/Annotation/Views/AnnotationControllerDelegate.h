// What the annotation editing controller asks of the reading view's
// document controller and tells it. The document controller implements it;
// the editing controller holds it weakly.
//
// Main thread only.
#pragma once

#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <vector>

namespace pf {
class CView;
}

class CMKAnnotationObject;
class AnnotationView;
class AnnNoteView;
class AnnPencilView;

class CMKAnnotationControllerDelegate {
public:
    virtual ~CMKAnnotationControllerDelegate() = default;

    // True with the note's anchor in the view stored as a point value under
    // "point" in the dictionary; false when the note is not shown there.
    virtual bool getNotePosition(const std::shared_ptr<CMKAnnotationObject>& note, pf::CView* view,
                                 const pf::CValue& dictionary) = 0;
    // The frame of a note view shown in the view.
    virtual pf::CRect getInitNoteRect(pf::CView* view) = 0;
    // Stores the annotation the view has finished (a new note, a stroke).
    virtual void doneAnnOjectWithView(AnnotationView&) {}
    virtual void closingNoteBegin(AnnNoteView&) {}
    // The rectangle of the opened note.
    virtual pf::CRect openNoteBegin(AnnNoteView&) { return {}; }
    virtual void openNoteEnd(AnnNoteView&) {}
    virtual void deleteNote(AnnNoteView&) {}
    // Deletes the view's annotation from the store.
    virtual void deleteAnnObject(AnnotationView&) {}
    // Stores the view's changed annotation.
    virtual void updateAnnObject(AnnotationView&) {}
    // True for VELM books, where one annotation may show on several pages.
    virtual bool isNeedHandleCrossPageAnnot() { return false; }
    virtual void cancelEditMenu(bool) {}
    // Whether a tap on an annotation may open its edit menu.
    virtual bool isShowEditMenu() { return false; }
    virtual void didShowEditMenu(AnnotationView&) {}
    virtual void touchPencilBegan(AnnPencilView&) {}
    virtual void touchPencilEnd(AnnPencilView&) {}
    // Shares the annotation's text.
    virtual void shareMenu(AnnotationView&) {}
    // The menu's target rectangle for the rectangles, and in bDown whether
    // its arrow points down.
    virtual pf::CRect getEditMenuRect(const std::vector<pf::CRect>&, bool* /*bDown*/) { return {}; }
    virtual pf::CView* getShowMenuView() { return nullptr; }
};
