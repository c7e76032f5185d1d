// The note view's two layouts, one per device kind. Both hold the same
// parts: the closed icon, the open side (author, time, text, delete) and the
// way to close it: a close button on the tablets' panel, a done button on
// the phones' full-size page.
#include "Classes/Annotation/Views/AnnNoteView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Font.h"

namespace {

// Both sides follow the parent, so a view with this mask keeps its margins when the parent is
// resized.
constexpr unsigned kFlexibleSize = pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight;

pf::CColor PaperColor() { return pf::MakeColor255(255, 250, 205); }

pf::CColor InkColor() { return pf::MakeColor255(122, 83, 45); }

std::shared_ptr<pf::CLabel> MakeLabel(const pf::CRect& frame)
{
    auto label = pf::CLabel::Create(frame);
    label->SetFont(pf::CFont::BoldSystemFont(13));
    label->SetTextColor(InkColor());
    // No background colour, so the paper colour of the open side shows through the label.
    label->SetBackgroundColor(std::nullopt);
    return label;
}

std::shared_ptr<pf::CButton> MakeButton(const pf::CRect& frame, const std::u16string& title)
{
    auto button = pf::CButton::Create(frame);
    button->SetTitle(title, pf::kControlStateNormal);
    button->SetTitleColor(InkColor(), pf::kControlStateNormal);
    button->SetFont(pf::CFont::BoldSystemFont(14));
    return button;
}

// Runs the note's operation when the control is tapped, while the note lives.
void Connect(pf::CControl& control, const std::shared_ptr<AnnNoteView>& note, void (*action)(AnnNoteView&))
{
    // The note holds its controls and each control holds its action. A strong pointer captured
    // here would close that circle and keep the note alive for good.
    const std::weak_ptr<pf::CView> weak = note;
    control.AddTarget(weak, pf::kControlEventTouchUpInside, [weak, action](pf::CControl&) {
        // The cast needs no check because the pointer was made from an AnnNoteView. The locked
        // pointer also keeps the note alive while the action runs, even if the action takes it off
        // the page.
        if (auto held = std::static_pointer_cast<AnnNoteView>(weak.lock()))
            action(*held);
    });
}

// The parts both layouts share, added to the note; the open side's frame,
// the text's and the delete button's differ.
void AddCommonParts(const std::shared_ptr<AnnNoteView>& note, const pf::CRect& content, const pf::CRect& text,
                    const pf::CRect& deleteButton)
{
    // Neither contentView nor closedView is added to the note here. The builders do that
    // themselves, because the order of adding decides what lies on top.
    note->contentView = pf::CView::Create(content);
    // The open side lies inside contentView, so its frame starts at zero there and only the size
    // is taken over.
    note->openedView = pf::CView::Create(pf::MakeRect(0, 0, content.size.width, content.size.height));
    note->openedView->SetAutoresizingMask(kFlexibleSize);
    note->openedView->SetBackgroundColor(PaperColor());
    note->openedView->SetBorderWidth(1);
    note->openedView->SetBorderColor(pf::MakeColor255(176, 148, 125));
    note->contentView->AddSubview(note->openedView);

    note->textViewRemarkContent = std::make_shared<CustomTextView>(text);
    note->textViewRemarkContent->SetFont(pf::CFont::SystemFont(16));
    note->textViewRemarkContent->SetTextColor(pf::BlackColor());
    note->openedView->AddSubview(note->textViewRemarkContent);

    const pf::CBundle kit = pf::CBundle::Main().KitBundle();
    note->buttonDeleteRemark = MakeButton(deleteButton, kit.LocalizedString(u"STRING_READING_ANNOTATION_TOOL_DELETE",
                                                                            u"STRING_READING_ANNOTATION_TOOL_DELETE"));
    note->openedView->AddSubview(note->buttonDeleteRemark);
    Connect(*note->buttonDeleteRemark, note, [](AnnNoteView& n) { n.onDeleteNote(); });

    note->closedView =
        std::make_shared<CustomNoteButton>(pf::MakeRect(0, 0, AnnNoteView::kClosedWidth, AnnNoteView::kClosedHeight));
    // Without the image a plain yellow fill keeps the icon visible on the page.
    if (const pf::CImage icon = pf::CImage::Named("remarkSmall", kit))
        note->closedView->SetBackgroundImage(icon, pf::kControlStateNormal);
    else
        note->closedView->SetBackgroundColor(pf::MakeColor255(255, 214, 0));
    // The note is built showing its open side, so the icon starts hidden.
    note->closedView->SetHidden(true);
    Connect(*note->closedView, note, [](AnnNoteView& n) { n.openNote(true); });
}

} // namespace

std::shared_ptr<AnnNoteView> BuildAnnNoteView()
{
    // Only a starting size: makeNoteView sets the real frame later, and the masks stretch the
    // shadow with it.
    auto note = std::make_shared<AnnNoteView>(pf::MakeRect(0, 0, 768, 1024));
    note->SetAutoresizesSubviews(true);
    // isTablet() tests this pointer, so it must be set in this builder and stay null in the
    // phones' one.
    note->shadowforiPad = pf::CView::Create(note->Bounds());
    note->shadowforiPad->SetAutoresizingMask(kFlexibleSize);
    note->shadowforiPad->SetBackgroundColor(pf::BlackColor());
    note->shadowforiPad->SetAlpha(0);
    // Added before the panel, so it lies behind it.
    note->AddSubview(note->shadowforiPad);

    const double w = AnnNoteView::kPanelWidth, h = AnnNoteView::kPanelHeight;
    // Across, the panel is centred: (768 - 424) / 2 = 172. The text ends at 44 + 326 = 370 and the
    // delete button starts at 426 - 48 = 378, which leaves 8 between them.
    AddCommonParts(note, pf::MakeRect(172, 279, w, h), pf::MakeRect(20, 44, w - 40, h - 100),
                   pf::MakeRect(20, h - 48, 90, 34));
    note->AddSubview(note->contentView);
    note->openedView->SetCornerRadius(8);

    note->authorlabel = MakeLabel(pf::MakeRect(20, 12, 176, 21));
    note->timelabel = MakeLabel(pf::MakeRect(200, 12, 176, 21));
    note->openedView->AddSubview(note->authorlabel);
    note->openedView->AddSubview(note->timelabel);
    // The button spans 382 to 418 of the 424 wide panel, clear of the time label, which ends at
    // 376.
    note->buttonCloseRemark = MakeButton(pf::MakeRect(w - 42, 6, 36, 30), u"X");
    note->openedView->AddSubview(note->buttonCloseRemark);
    Connect(*note->buttonCloseRemark, note, [](AnnNoteView& n) { n.onClickCloseButton(); });

    // Added last, so the icon lies above the shadow and the panel.
    note->AddSubview(note->closedView);
    return note;
}

std::shared_ptr<AnnNoteView> BuildAnnNoteViewforiPhone()
{
    const double w = 320, h = 480;
    auto note = std::make_shared<AnnNoteView>(pf::MakeRect(0, 0, w, h));
    note->SetAutoresizesSubviews(true);
    // The text is 320 - 59 = 261 wide and 480 - 112 = 368 high, so it ends 31 from the right edge
    // and 46 from the bottom.
    AddCommonParts(note, pf::MakeRect(0, 0, w, h), pf::MakeRect(28, 66, w - 59, h - 112), pf::MakeRect(10, 20, 70, 34));
    // Unlike the tablets' panel, which keeps its size, the phones' content grows with the note.
    note->contentView->SetAutoresizingMask(kFlexibleSize);
    note->textViewRemarkContent->SetAutoresizingMask(kFlexibleSize);
    note->textViewRemarkContent->SetAlpha(0);
    note->AddSubview(note->contentView);

    note->authorlabel = MakeLabel(pf::MakeRect(28, 44, 120, 21));
    note->timelabel = MakeLabel(pf::MakeRect(150, 44, 160, 21));
    // The left margin takes up any change of width, so the label keeps its 10 to the right edge:
    // in a parent 375 wide it starts at 205 instead of 150.
    note->timelabel->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    note->openedView->AddSubview(note->authorlabel);
    note->openedView->AddSubview(note->timelabel);
    // The title is a bare key until makeNoteView puts the localized string in its place.
    note->confirmButtonforiPhone = MakeButton(pf::MakeRect(w - 80, 20, 70, 34), u"STRING_DONE");
    note->confirmButtonforiPhone->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    note->openedView->AddSubview(note->confirmButtonforiPhone);
    // The done button closes the note the way the tablets' close button does; buttonCloseRemark
    // stays null on phones.
    Connect(*note->confirmButtonforiPhone, note, [](AnnNoteView& n) { n.onClickCloseButton(); });

    note->AddSubview(note->closedView);
    return note;
}
