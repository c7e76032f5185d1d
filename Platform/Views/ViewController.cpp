#include "Platform/Views/ViewController.h"

namespace pf {

const ViewPtr& CViewController::View()
{
    if (!m_view) {
        LoadView();
        if (!m_view) {
            m_view = CView::Create(MakeRect(0, 0, 320, 480));
        }
        ViewDidLoad();
    }
    return m_view;
}

void CViewController::LoadView()
{
    auto view = CView::Create(MakeRect(0, 0, 320, 480));
    view->SetBackgroundColor(WhiteColor());
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    SetView(view);
}

} // namespace pf
