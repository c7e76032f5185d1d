/*
 * Builds a new overlay on each call and hands it back unattached, its spinner already turning;
 * adding it to a view and taking it away again is left to the caller.
 */
#include "Classes/BookStore/Screens/StoreWaitingOverlay.h"

#include "Classes/Settings/RoundedView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/Label.h"

#include <memory>

pf::ViewPtr MakeStoreWaitingOverlay(const pf::CView& over)
{
    auto overlay = std::make_shared<RoundedView>(pf::MakeRect(0, 0, 200, 200), pf::MakeColor(0, 0, 0, 0.7),
                                                 pf::MakeColor(0, 0, 0, 0.7));
    overlay->setCornerRadius(10);
    // Bounds are in the covered view's own coordinates, so the centre is right only when the
    // overlay is added to that same view.
    overlay->SetCenter(pf::MakePoint(pf::MidX(over.Bounds()), pf::MidY(over.Bounds())));
    overlay->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                 pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
    auto spinner = pf::CActivityIndicatorView::Create(pf::EActivityIndicatorStyle::kWhiteLarge);
    // 100 is half the square's width; the spinner's centre at 85 leaves room for the label, which
    // spans 130 to 160.
    spinner->SetCenter(pf::MakePoint(100, 85));
    spinner->StartAnimating();
    overlay->AddSubview(spinner);
    auto label = pf::CLabel::Create(pf::MakeRect(10, 130, 180, 30));
    label->SetText(pf::CBundle::Main().LocalizedString(u"STRING_LOADING"));
    label->SetTextAlignment(pf::ETextAlignment::kCenter);
    label->SetTextColor(pf::WhiteColor());
    label->SetBackgroundColor(pf::ClearColor());
    overlay->AddSubview(label);
    return overlay;
}
