/*
 * Builds the payment page's own bar from a stretched picture, a title and a Done button, whose tap
 * runs finish() and through it the inherited doingDone().
 */
#include "Classes/BookStore/Screens/BookStoreCloudPayHtmlViewController.h"

#include "Platform/Foundation/Bundle.h"

void BookStoreCloudPayHtmlViewController::initHeaderView()
{
    m_bar =
        std::make_shared<pf::CImageView>(pf::CImage::Named(BookStoreHeaderView::kPhoneBarPicture).Stretchable(10, 10));
    m_bar->SetFrame(pf::MakeRect(0, 0, 1024, kOwnBarHeight));
    m_bar->SetUserInteractionEnabled(false);

    m_titleLabel = pf::CLabel::Create(pf::MakeRect(300, 10, 280, 40));
    m_titleLabel->SetText(Title());
    m_titleLabel->SetFont(pf::CFont::BoldSystemFont(20));
    m_titleLabel->SetTextColor(pf::WhiteColor());
    m_titleLabel->SetBackgroundColor(pf::ClearColor());
    // With both side margins flexible the label keeps its width, and a change of the parent's
    // width is shared between its two sides.
    m_titleLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);

    m_doneButton = pf::CButton::Create(pf::MakeRect(660, 12.5, 52, 30));
    m_doneButton->SetTitle(pf::CBundle::Main().LocalizedString(u"STRING_DONE"), pf::kControlStateNormal);
    m_doneButton->SetBackgroundImage(pf::CImage::Named(BookStoreHeaderView::kButtonPicture), pf::kControlStateNormal);
    m_doneButton->SetTitleColor(pf::BlackColor(), pf::kControlStateNormal);
    m_doneButton->SetTitleColor(pf::WhiteColor(), pf::kControlStateHighlighted);
    // Only the left margin gives way, so the button keeps its distance from the right edge when
    // the width changes.
    m_doneButton->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    const std::weak_ptr<BookStoreCloudPayHtmlViewController> weak =
        std::static_pointer_cast<BookStoreCloudPayHtmlViewController>(shared_from_this());
    m_doneButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->finish();
    });

    // The bar goes in first because later subviews are drawn above earlier ones; added last, it
    // would cover the title and the button.
    View()->AddSubview(m_bar);
    View()->AddSubview(m_doneButton);
    View()->AddSubview(m_titleLabel);
}
