// What an annotation view tells the editing controller and asks of it.
// Every call is optional: the defaults are what a view without a delegate
// gets (no edit menu, the zero rectangle, nothing done).
//
// Main thread only.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <vector>

namespace pf {
class CView;
}

class AnnotationView;
class AnnNoteView;
class AnnPencilView;

class AnnViewDelegate {
public:
    virtual ~AnnViewDelegate() = default;

    // The note's close button, or a touch outside the open note.
    virtual void closeView(AnnotationView&) {}
    // A new note or a finished pencil stroke.
    virtual void doneAnnotation(AnnotationView&) {}
    virtual void deleteAnnObject(AnnotationView&) {}
    // The view changed its annotation's colour, style or width.
    virtual void updateAnnObject(AnnotationView&) {}

    virtual void closingNoteBegin(AnnNoteView&) {}
    // The rectangle of the opened note.
    virtual pf::CRect openingNote(AnnNoteView&) { return {}; }
    virtual void openedNote(AnnNoteView&) {}
    virtual void deleteNote(AnnNoteView&) {}

    virtual void touchPencilBegan(AnnPencilView&) {}
    virtual void touchPencilEnd(AnnPencilView&) {}

    virtual void shareMenu(AnnotationView&) {}
    virtual void cancelEditMenu(bool) {}
    virtual bool isShowEditMenu() { return false; }
    virtual void didShowEditMenu(AnnotationView&) {}
    // The menu's target rectangle for the annotation's rectangles; bDown
    // tells whether its arrow points down (it comes in true).
    virtual pf::CRect getEditMenuRect(const std::vector<pf::CRect>&, bool* /*bDown*/) { return {}; }
    // The view the menu's rectangle lies in; null: the annotation view's parent.
    virtual pf::CView* getShowMenuView() { return nullptr; }
};
