// The get-books menu's header: the store's bar picture, a centred title and
// a back button that tells the delegate.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <memory>
#include <string>

class WifiAndCodeHeaderViewDelegate {
public:
    virtual ~WifiAndCodeHeaderViewDelegate() = default;
    virtual void leftButtonClicked(bool /*clicked*/) {}
};

class WifiAndCodeHeaderView : public pf::CView {
public:
    // The left button's title (none: no button) and the centre title.
    static std::shared_ptr<WifiAndCodeHeaderView> initWithTitle(std::u16string leftButtonTitle,
                                                                std::u16string centerTitle);

    void setDelegate(std::weak_ptr<WifiAndCodeHeaderViewDelegate> delegate) { m_delegate = std::move(delegate); }
    // Places the bar picture again (after a turn).
    void reloadData();
    // The back button's action.
    void leftButtonClicked();

    const std::u16string& leftButtonTitle() const { return m_leftButtonTitle; }
    const std::u16string& centerTitle() const { return m_centerTitle; }
    pf::CImageView* backgrounderView() const { return m_backgrounderView.get(); }
    pf::CLabel* centerLabel() const { return m_centerLabel.get(); }
    pf::CButton* leftButton() const { return m_leftButton.get(); }

    const char* ClassName() const override { return "WifiAndCodeHeaderView"; }

private:
    void BuildViews();

    std::u16string m_leftButtonTitle;
    std::u16string m_centerTitle;
    std::shared_ptr<pf::CImageView> m_backgrounderView;
    std::shared_ptr<pf::CLabel> m_centerLabel;
    std::shared_ptr<pf::CButton> m_leftButton;
    std::weak_ptr<WifiAndCodeHeaderViewDelegate> m_delegate;
};
