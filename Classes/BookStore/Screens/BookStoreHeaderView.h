// The title bar of the store screens: the bar picture, a centred title and
// up to two buttons, the left one usually going back and the right one
// closing the store or starting another action, reported to the delegate.
// A button exists only for a text given at creation. The bar re-frames
// itself whenever the store or the library reports a rotation.
#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <memory>
#include <optional>
#include <string>

// Both reports are optional: the defaults do nothing.
class BookStoreHeaderViewDelegate {
public:
    virtual ~BookStoreHeaderViewDelegate() = default;
    virtual void leftButtonClicked() {}
    virtual void rightButtonClicked() {}
};

class BookStoreHeaderView : public pf::CView {
public:
    using Text = std::optional<std::u16string>;

    static constexpr const char16_t* kDirectionChangeNotification = u"directionChange";
    static constexpr const char16_t* kDirectionChangeByBookMgrNotification = u"directionChangePostByBookMgr";
    static constexpr const char* kPhoneBarPicture = "Bookstore_BookStoreNavgationBar.png";
    static constexpr const char* kTabletBarPicture = "Bookstore_BookStoreNavgationBarForipad.png";
    static constexpr const char* kBackPicture = "bookstoreback.png";
    static constexpr const char* kButtonPicture = "bookstorebutton.png";

    BookStoreHeaderView(Text leftTitle, Text centerTitle, Text rightTitle);
    // Texts are localised by the caller; none leaves the button out.
    static std::shared_ptr<BookStoreHeaderView> initWithTitle(Text leftTitle, Text centerTitle, Text rightTitle);

    // Not kept alive by the bar.
    void setDelegate(std::weak_ptr<BookStoreHeaderViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const Text& leftButtonTitle() const { return m_leftButtonTitle; }
    const Text& centerTitle() const { return m_centerTitle; }
    const Text& rightButtonTitle() const { return m_rightButtonTitle; }
    pf::CImageView* backgrounderView() const { return m_backgrounderView.get(); }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    pf::CButton* leftButton() const { return m_leftButton.get(); }
    pf::CButton* rightButton() const { return m_rightButton.get(); }

    // The bar's frame for the device and the current orientation.
    static pf::CRect HeaderFrame();
    // Re-frames the bar after a rotation.
    void reloadData();
    void leftButtonClicked();
    void rightButtonClicked();

    const char* ClassName() const override { return "BookStoreHeaderView"; }

private:
    void initHeadImage();
    void initView();

    Text m_leftButtonTitle, m_centerTitle, m_rightButtonTitle;
    std::weak_ptr<BookStoreHeaderViewDelegate> m_delegate;
    std::shared_ptr<pf::CImageView> m_backgrounderView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_leftButton, m_rightButton;
    pf::CObserverToken m_directionChange, m_directionChangeByBookMgr;
};
