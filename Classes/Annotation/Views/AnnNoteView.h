// A note on the page: closed, a small icon anchored at the note's position;
// open, an editor with the note's author, time and text. On tablets the
// open note is a centred panel over a shadow; on phones it fills its parent
// and edits in a full-size text view. Opening and closing flip the view
// over on the clock and tell the delegate each step.
//
// The two builders below make the view with its subviews for a device kind
// and connect its controls: the close button, the delete button and the
// closed icon.
//
// Main thread only.
#pragma once

#include "Classes/Annotation/Views/AnnotationView.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/TextView.h"

#include <memory>

// The note's text view and closed icon: classes of their own so that the
// note's subviews are told apart, with no behaviour added.
class CustomTextView : public pf::CTextView {
public:
    using pf::CTextView::CTextView;
    const char* ClassName() const override { return "CustomTextView"; }
};

class CustomNoteButton : public pf::CButton {
public:
    using pf::CButton::CButton;
    const char* ClassName() const override { return "CustomNoteButton"; }
};

class AnnNoteView : public AnnotationView {
public:
    // The closed icon's size and the tablet panel's.
    static constexpr double kClosedWidth = 29;
    static constexpr double kClosedHeight = 25;
    static constexpr double kPanelWidth = 424;
    static constexpr double kPanelHeight = 426;
    // The shadow's alpha behind the open panel on tablets.
    static constexpr double kShadowAlpha = 0.36;

    explicit AnnNoteView(const pf::CRect& frame = pf::CRect{}) : AnnotationView(frame) {}

    // The subviews, made by the builders.
    std::shared_ptr<pf::CButton> buttonCloseRemark;
    std::shared_ptr<pf::CButton> buttonDeleteRemark;
    std::shared_ptr<CustomTextView> textViewRemarkContent;
    std::shared_ptr<pf::CView> contentView;
    std::shared_ptr<pf::CView> openedView;
    std::shared_ptr<CustomNoteButton> closedView;
    std::shared_ptr<pf::CLabel> authorlabel;
    std::shared_ptr<pf::CLabel> timelabel;
    // Tablets only.
    std::shared_ptr<pf::CView> shadowforiPad;
    // Phones only.
    std::shared_ptr<pf::CButton> confirmButtonforiPhone;

    // The page's parent view the note belongs to (not held).
    std::weak_ptr<pf::CView> parentView;
    bool bOpened() const { return m_bOpened; }
    // Opening asks the delegate for the open rectangle first; then only the
    // side of the flag shows.
    void setBOpened(bool opened);
    // Anchor of the closed icon.
    pf::CPoint ptClosed;

    // With a sender (the closed icon) the note flips open; without one (a
    // note shown already open) it only starts editing.
    void openNote(bool withSender);
    void setClosedNoteWithNoAnimation(const pf::CPoint& anchor);
    void setClosedNotefromPoint(const pf::CPoint& anchor);
    // Tablets: the panel centred in the note view.
    void setControlsPosition();
    void onClickCloseButton();
    void onDeleteNote();

    void touchesEnded(const std::vector<pf::CPoint>& touches) override;
    void touchesCancelled() override;

    const char* ClassName() const override { return "AnnNoteView"; }

private:
    bool isTablet() const { return shadowforiPad != nullptr; }
    void finishedOpenNote(bool finished);
    void finishedOpenNoteforiPad(bool finished);
    void finishedSetShadowAnimation(bool finished);
    // The flip to the closed icon at ptClosed.
    void flipClosed();
    void copyTextIntoNote();
    void hideKeyboard();

    bool m_bOpened = false;
};

// The note view of the tablets ("AnnNoteView") and of the phones
// ("AnnNoteViewforiPhone"), with their subviews connected.
std::shared_ptr<AnnNoteView> BuildAnnNoteView();
std::shared_ptr<AnnNoteView> BuildAnnNoteViewforiPhone();
