// A row of the get-books menu: a picture and a title.
#pragma once

#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class WifiAndCodeListViewCell : public pf::CTableViewCell {
public:
    explicit WifiAndCodeListViewCell(std::string reuseIdentifier);
    static std::shared_ptr<WifiAndCodeListViewCell> initWithStyle(std::string reuseIdentifier);

    pf::CImageView& imageLogo() { return *m_imageLogo; }
    pf::CLabel& labelTitle() { return *m_labelTitle; }
    // Shown behind the picture and title while the row is chosen.
    void setSelectedBackgroundView(pf::ViewPtr view);
    pf::CView* selectedBackgroundView() const { return m_selectedBackground.get(); }
    // Shows the chosen row's background while a finger is on the row.
    void setHighlighted(bool highlighted);

    const char* ClassName() const override { return "WifiAndCodeListViewCell"; }

private:
    std::shared_ptr<pf::CImageView> m_imageLogo;
    std::shared_ptr<pf::CLabel> m_labelTitle;
    pf::ViewPtr m_selectedBackground;
};
