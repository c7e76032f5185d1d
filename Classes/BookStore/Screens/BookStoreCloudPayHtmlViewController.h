// The Cloud store's payment page: shown modally on its own, with its own
// bar and a Done button that tells the list cell that opened it.
#pragma once

#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"

#include <memory>

// The title is the one of the moment the bar is built.
class BookStoreCloudPayHtmlViewController : public BookStoreHtmlsViewController {
public:
    BookStoreCloudPayHtmlViewController() : BookStoreHtmlsViewController(true) {}
    static std::shared_ptr<BookStoreCloudPayHtmlViewController> initWithBarStatus(bool /*barStatus*/)
    {
        return std::make_shared<BookStoreCloudPayHtmlViewController>();
    }

    // Done.
    void finish() { doingDone(); }
    pf::CButton* doneButton() const { return m_doneButton.get(); }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }

    const char* ClassName() const override { return "BookStoreCloudPayHtmlViewController"; }

protected:
    void initHeaderView() override;

private:
    std::shared_ptr<pf::CImageView> m_bar;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_doneButton;
};
