/*
 * Builds an error panel: a bordered picture carrying a face, a main title and a detail text. The
 * factory stores both texts and then lays out the view, with positions taken from the frame and
 * font sizes from the device and its first language.
 */
#include "Classes/BookStore/Screens/ErrorView.h"

#include "Platform/Foundation/Device.h"

namespace {

pf::CColor ErrorGrey() { return pf::MakeColor(181 / 255.0, 178 / 255.0, 178 / 255.0, 1); }
pf::CColor ErrorOrange() { return pf::MakeColor(237 / 255.0, 103 / 255.0, 0, 1); }

// Only the first language counts, and it must equal "ja": a list of "en", "ja" gives false, and so
// does an empty list.
bool JapaneseFirst()
{
    const auto& languages = pf::CurrentDevice().languages;
    return !languages.empty() && languages.front() == "ja";
}

} // namespace

ErrorView::ErrorView(const pf::CRect& frame) : pf::CView(frame) {}

std::shared_ptr<ErrorView> ErrorView::initWithMainTitle(std::u16string mainTitle, std::u16string detailTitle,
                                                        const pf::CRect& frame)
{
    auto view = std::make_shared<ErrorView>(frame);
    view->m_errMainTitle = std::move(mainTitle);
    view->m_detailTitle = std::move(detailTitle);
    // Runs after both texts are stored, because initView copies them into the labels.
    view->initView();
    return view;
}

void ErrorView::initView()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    const bool japanese = JapaneseFirst();
    const double w = Frame().size.width, h = Frame().size.height;
    // The labels are children of the border, so removing it takes the old ones along and a second
    // call does not stack two panels.
    if (m_border)
        m_border->RemoveFromSuperview();
    m_border = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, w, h));
    m_border->SetImage(pf::CImage::Named(kBorderPicture));

    // A frame of 420 by 300 puts the face at (60, 75) sized 70 by 150, the main title at (140, 60)
    // sized 250 by 105 and the detail at (140, 150) sized 280 by 80, ending at the right edge. The
    // title heights follow the width, not the height.
    m_face = pf::CLabel::Create(pf::MakeRect(w / 7, h / 4, w / 6, h / 2));
    m_face->SetText(kFace);
    m_face->SetFont(pf::CFont::SystemFont(tablet ? 80 : 60));
    m_face->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_face->SetBackgroundColor(std::nullopt);
    m_face->SetTextColor(ErrorGrey());
    m_border->AddSubview(m_face);

    m_main = pf::CLabel::Create(pf::MakeRect(w / 3, h / 5, w / 2 + 40, w / 4));
    m_main->SetText(m_errMainTitle);
    m_main->SetBackgroundColor(std::nullopt);
    m_main->SetTextColor(ErrorOrange());
    m_main->SetFont(pf::CFont::BoldSystemFont(japanese ? (tablet ? 16 : 15) : (tablet ? 25 : 20)));
    m_border->AddSubview(m_main);

    m_detail = pf::CLabel::Create(pf::MakeRect(w / 3, h / 2, 2 * w / 3, w / 6 + 10));
    m_detail->SetText(m_detailTitle);
    m_detail->SetNumberOfLines(0);
    m_detail->SetBackgroundColor(std::nullopt);
    m_detail->SetTextColor(ErrorGrey());
    m_detail->SetFont(japanese ? pf::CFont::BoldSystemFont(tablet ? 16 : 15) : pf::CFont::SystemFont(tablet ? 18 : 16));
    m_border->AddSubview(m_detail);

    AddSubview(m_border);
    SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                        pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
}
