/*
 * Switches a note between a small closed icon and an open state that covers its parent, flipping
 * both ways and telling the delegate at each stage. Opening runs openNote and then
 * finishedOpenNote; a tablet fades in the shadow before the delegate hears openedNote. Closing
 * runs setClosedNotefromPoint, fades the shadow out on a tablet, and ends in flipClosed. Methods
 * that call the delegate mostly hold a shared pointer to the view, so it survives being let go
 * during the call, while animation completions hold only a weak one.
 */
#include "Classes/Annotation/Views/AnnNoteView.h"

#include "Platform/Views/Animation.h"

namespace {

constexpr double kFlipDuration = 0.5;
constexpr double kShadowDuration = 0.2;

pf::CTransition FlipFromLeft() { return pf::CTransition{"flip", kFlipDuration, 1, pf::kTransitionFromLeft}; }

// The anchor is the icon's bottom left corner, so the top lies one closed height above it.
pf::CRect ClosedIconAt(const pf::CPoint& anchor)
{
    return pf::MakeRect(anchor.x, double(anchor.y) - AnnNoteView::kClosedHeight, AnnNoteView::kClosedWidth,
                        AnnNoteView::kClosedHeight);
}

} // namespace

void AnnNoteView::setBOpened(bool opened)
{
    // lock gives null instead of throwing when no shared pointer owns the view, unlike
    // shared_from_this.
    const auto keep = weak_from_this().lock();
    if (opened) {
        if (auto delegate = annotationDelegate())
            rcView = delegate->openingNote(*this);
    }
    // The view's flag, the data object's flag and the visibility of both subviews change together
    // here; setting one elsewhere would let them disagree.
    m_bOpened = opened;
    if (auto* note = dynamic_cast<CMKAnnNoteObject*>(dataObject().get()))
        note->setBOpened(opened);
    if (openedView)
        openedView->SetHidden(!opened);
    if (closedView)
        closedView->SetHidden(opened);
}

void AnnNoteView::setControlsPosition()
{
    if (!isTablet() || !contentView)
        return;
    // Works from the current bounds, so it must run after the frame has changed, as in openNote.
    // The panel sits 20 points above the centre.
    const pf::CRect b = Bounds();
    contentView->SetFrame(pf::MakeRect((double(b.size.width) - kPanelWidth) / 2,
                                       (double(b.size.height) - kPanelHeight) / 2 - 20, kPanelWidth, kPanelHeight));
}

void AnnNoteView::openNote(bool withSender)
{
    const auto keep = weak_from_this().lock();
    // Without a sender nothing is opened or animated: the text takes the focus and the delegate is
    // told at once.
    if (!withSender) {
        if (textViewRemarkContent)
            textViewRemarkContent->BecomeFirstResponder();
        if (auto delegate = annotationDelegate())
            delegate->openedNote(*this);
        return;
    }
    // Done before the animation so that the opened view is already showing while the note flips.
    setBOpened(true);
    const auto parent = parentView.lock();
    if (Superview())
        Superview()->BringSubviewToFront(this);
    const std::weak_ptr<pf::CView> weak = weak_from_this();
    // The animation block uses locals by reference and so relies on running before this method
    // returns. The completion comes later and may find the view gone.
    pf::AnimateWithDuration(
        kFlipDuration, 0,
        [&] {
            // The open note covers its parent: the parent's own area, which
            // is where the note lies.
            if (parent)
                SetFrame(pf::MakeRect(0, 0, parent->Bounds().size.width, parent->Bounds().size.height));
            setControlsPosition();
            const pf::CRect b = Bounds();
            if (closedView)
                closedView->SetFrame(pf::MakeRect((double(b.size.width) - kClosedWidth) / 2,
                                                  (double(b.size.height) - kClosedHeight) / 2, kClosedWidth,
                                                  kClosedHeight));
        },
        [weak](bool finished) {
            if (auto self = std::static_pointer_cast<AnnNoteView>(weak.lock()))
                self->finishedOpenNote(finished);
        },
        weak);
    pf::AddTransition(shared_from_this(), FlipFromLeft());
}

void AnnNoteView::finishedOpenNote(bool finished)
{
    const auto keep = weak_from_this().lock();
    // On a tablet the delegate call and the focus wait for finishedOpenNoteforiPad, after the
    // shadow has appeared.
    if (isTablet()) {
        const std::weak_ptr<pf::CView> weak = weak_from_this();
        pf::AnimateWithDuration(
            kShadowDuration, 0,
            [&] {
                shadowforiPad->SetHidden(false);
                shadowforiPad->SetAlpha(kShadowAlpha);
            },
            [weak](bool done) {
                if (auto self = std::static_pointer_cast<AnnNoteView>(weak.lock()))
                    self->finishedOpenNoteforiPad(done);
            },
            weak);
        return;
    }
    (void)finished;
    const pf::CRect b = Bounds();
    // Bounds of 320 by 480 give a text area of 261 by 368, which leaves 31 points on the right and
    // 46 below.
    if (textViewRemarkContent)
        textViewRemarkContent->SetFrame(pf::MakeRect(28, 66, double(b.size.width) - 59, double(b.size.height) - 112));
    if (auto delegate = annotationDelegate())
        delegate->openedNote(*this);
    if (textViewRemarkContent) {
        // Closing sets the alpha to 0 when not on a tablet, so the text has to be made visible
        // again here.
        textViewRemarkContent->SetAlpha(1);
        textViewRemarkContent->BecomeFirstResponder();
    }
}

void AnnNoteView::finishedOpenNoteforiPad(bool)
{
    const auto keep = weak_from_this().lock();
    if (auto delegate = annotationDelegate())
        delegate->openedNote(*this);
    if (textViewRemarkContent)
        textViewRemarkContent->BecomeFirstResponder();
}

// Only lays out the icon: the opened flag, ptClosed and the hidden states stay as they were, so a
// change of state also needs setBOpened.
void AnnNoteView::setClosedNoteWithNoAnimation(const pf::CPoint& anchor)
{
    if (!isTablet() && textViewRemarkContent)
        textViewRemarkContent->SetAlpha(0);
    if (shadowforiPad)
        shadowforiPad->SetAlpha(0);
    SetFrame(ClosedIconAt(anchor));
    if (closedView)
        closedView->SetFrame(pf::MakeRect(0, 0, kClosedWidth, kClosedHeight));
}

void AnnNoteView::copyTextIntoNote()
{
    // Without a text view nothing is copied, so the stored text is not wiped.
    auto* note = dynamic_cast<CMKAnnSimpleTextObject*>(dataObject().get());
    if (note && textViewRemarkContent)
        note->setStrContent(textViewRemarkContent->Text());
}

void AnnNoteView::hideKeyboard()
{
    if (textViewRemarkContent)
        textViewRemarkContent->ResignFirstResponder();
}

void AnnNoteView::setClosedNotefromPoint(const pf::CPoint& anchor)
{
    const auto keep = weak_from_this().lock();
    if (!isTablet() && textViewRemarkContent)
        textViewRemarkContent->SetAlpha(0);
    // Kept in a member because on a tablet flipClosed runs only after the shadow has faded. The
    // text is copied before the delegate is told, so the data object is already up to date then.
    ptClosed = anchor;
    copyTextIntoNote();
    if (auto delegate = annotationDelegate())
        delegate->closingNoteBegin(*this);
    hideKeyboard();
    if (!isTablet()) {
        flipClosed();
        return;
    }
    const std::weak_ptr<pf::CView> weak = weak_from_this();
    pf::AnimateWithDuration(
        kShadowDuration, 0, [&] { shadowforiPad->SetAlpha(0); },
        [weak](bool finished) {
            if (auto self = std::static_pointer_cast<AnnNoteView>(weak.lock()))
                self->finishedSetShadowAnimation(finished);
        },
        weak);
}

void AnnNoteView::finishedSetShadowAnimation(bool) { flipClosed(); }

void AnnNoteView::flipClosed()
{
    pf::AnimateWithDuration(kFlipDuration, 0, [&] {
        // The frame takes the icon's size first, and the closed view then fills it from 0, 0 in
        // the note's own coordinates.
        SetFrame(ClosedIconAt(ptClosed));
        if (closedView)
            closedView->SetFrame(pf::MakeRect(0, 0, kClosedWidth, kClosedHeight));
        setBOpened(false);
    });
    pf::AddTransition(shared_from_this(), FlipFromLeft());
}

void AnnNoteView::onClickCloseButton()
{
    // Only asks the delegate; the text is copied and the note flipped in setClosedNotefromPoint.
    if (auto delegate = annotationDelegate())
        delegate->closeView(*this);
}

void AnnNoteView::onDeleteNote()
{
    const auto keep = weak_from_this().lock();
    if (auto delegate = annotationDelegate())
        delegate->deleteAnnObject(*this);
    // The delegate is fetched again because the first call may have changed or cleared it. The
    // annotation is deleted before the note view is reported.
    if (auto delegate = annotationDelegate())
        delegate->deleteNote(*this);
}

void AnnNoteView::touchesEnded(const std::vector<pf::CPoint>& touches)
{
    if (!m_bOpened) {
        AnnotationView::touchesEnded(touches);
        return;
    }
    const auto keep = weak_from_this().lock();
    // Only a single touch on a tablet can close the note from outside the panel. Other touches on
    // an open note just put the keyboard away.
    if (isTablet() && touches.size() == 1 && contentView) {
        // Strictly outside the panel: its edges count as inside.
        const pf::CRect panel = contentView->Frame();
        const pf::CPoint& p = touches.front();
        if (p.x < pf::MinX(panel) || p.x > pf::MaxX(panel) || p.y < pf::MinY(panel) || p.y > pf::MaxY(panel)) {
            copyTextIntoNote();
            if (auto delegate = annotationDelegate())
                delegate->closeView(*this);
            return;
        }
    }
    hideKeyboard();
}

void AnnNoteView::touchesCancelled()
{
    // A cancelled touch does not close an open note, wherever it was.
    if (!m_bOpened) {
        AnnotationView::touchesCancelled();
        return;
    }
    hideKeyboard();
}
