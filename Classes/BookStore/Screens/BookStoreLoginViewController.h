// The store login screens' base: a form of the user name, the password and
// (built-in library store) the organisation code, pre-filled from the
// current store login, a remember-password box and the subclass's buttons.
// The screen checks that the fields are filled, in the order user name,
// password, organisation code, and hands them to its delegate, which closes
// it; it never closes itself. Subclasses prepare their store before the
// form is built and add their buttons after.
#pragma once

#include "Classes/BookStore/Screens/BookStoreLogingViewControllerDelegate.h"
#include "Classes/BookStore/Screens/BookStorePasswordCheckbox.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

class BookStoreLoginViewController : public pf::CViewController,
                                     public pf::ITableViewDataSource,
                                     public pf::ITableViewDelegate,
                                     public pf::ITextFieldDelegate {
public:
    // The store types of a login.
    enum : int { kShopTypeOrvia = 0, kShopTypeCloud = 1, kShopTypeShucang = 3 };
    static constexpr const char* kBarPicture = "Bookstore_BookStoreNavgationBar.png";
    static constexpr const char* kDeepButtonPicture = "BookStore_DeepColorButton.png";
    static constexpr const char* kButtonPicture = "bookstorebutton.png";
    static constexpr const char* kBackPicture = "bookstoreback.png";

    // Not kept alive by the screen.
    void setDelegate(std::weak_ptr<BookStoreLogingViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    int shoptype() const { return m_shoptype; }
    bool builtInStore() const { return m_builtInStore; }
    void setBuiltInStore(bool builtIn) { m_builtInStore = builtIn; }
    const std::u16string& loginName() const { return m_loginName; }
    void setLoginName(std::u16string name) { m_loginName = std::move(name); }
    const std::u16string& organization() const { return m_organization; }
    void setOrganization(std::u16string organization) { m_organization = std::move(organization); }

    BookStorePasswordCheckbox& passwordCheckbox() const { return *m_passwordCheckbox; }
    pf::CTextField* userNameText() const { return m_userNameText.get(); }
    pf::CTextField* userPwdText() const { return m_userPwdText.get(); }
    pf::CTextField* hostText() const { return m_hostText.get(); }
    pf::CTableView* formTableView() const { return m_formTableView.get(); }
    pf::CLabel* bookStoreName() const { return m_bookStoreName.get(); }
    pf::CImageView* footView() const { return m_footView.get(); }
    pf::CButton* headerButton() const { return m_headerButton.get(); }

    // The login button and the keyboard's Done key.
    void loginWithPwd();
    // The guest button.
    void loginWithOutPwd();
    void clickCheckbox();
    // A tap on the empty background: every field gives up the keyboard.
    void cancelKeyBoard();
    // The header's back or cancel button.
    void back();

    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    bool ShouldReturn(pf::CTextField&) override;

    void ViewWillAppear(bool animated) override;
    const char* ClassName() const override { return "BookStoreLoginViewController"; }

protected:
    BookStoreLoginViewController();
    void LoadView() override;
    // The subclass's store, before the form.
    virtual void prepareStore() {}
    // The subclass's buttons in the footer, after the form.
    virtual void addFootButtons() {}
    // A footer button of the login screens' look.
    std::shared_ptr<pf::CButton> makeFootButton(const std::u16string& title, const pf::CRect& frame,
                                                const char* picture, bool stretch, const pf::CColor& titleColor,
                                                const pf::CColor& pressedColor);
    // The row builders; each keeps its field for the checks.
    std::shared_ptr<pf::CTableViewCell> getUserCell(pf::CTableView& table);
    std::shared_ptr<pf::CTableViewCell> getPwdCell(pf::CTableView& table);
    std::shared_ptr<pf::CTableViewCell> getHostCell(pf::CTableView& table);
    std::shared_ptr<BookStoreLogingViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setShoptype(int type) { m_shoptype = type; }
    static std::u16string Localized(std::u16string_view key);

    std::shared_ptr<pf::CButton> m_guestButton;
    std::shared_ptr<pf::CButton> m_loginButton;

private:
    std::shared_ptr<pf::CTableViewCell> makeRow(pf::CTableView& table, const std::string& identifier,
                                                std::u16string_view labelKey, std::shared_ptr<pf::CTextField>& field);
    void initHeaderView();
    void placeFooter();
    static void alert(std::u16string_view key);

    std::weak_ptr<BookStoreLogingViewControllerDelegate> m_delegate;
    int m_shoptype = kShopTypeOrvia;
    bool m_builtInStore = false;
    std::u16string m_loginName;
    std::u16string m_organization;
    std::shared_ptr<BookStorePasswordCheckbox> m_passwordCheckbox;
    std::shared_ptr<pf::CTextField> m_userNameText, m_userPwdText, m_hostText;
    std::shared_ptr<pf::CTableView> m_formTableView;
    std::shared_ptr<pf::CLabel> m_bookStoreName;
    std::shared_ptr<pf::CImageView> m_footView;
    std::shared_ptr<pf::CButton> m_headerButton;
    std::shared_ptr<pf::CLabel> m_headerTitle;
    std::shared_ptr<pf::CTableViewCell> m_rows[3];
};
