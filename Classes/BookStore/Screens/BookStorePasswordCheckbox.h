// The remember-password box of the store login screens: a picture ticked
// or not, swapped whenever the state is set.
#pragma once

#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/View.h"

#include <memory>

class BookStorePasswordCheckbox : public pf::CView {
public:
    static constexpr const char* kSelectedPicture = "BookStore_CheckboxSelected.png";
    static constexpr const char* kUnselectedPicture = "BookStore_CheckboxUnselected.png";

    explicit BookStorePasswordCheckbox(const pf::CRect& frame = pf::MakeRect(0, 0, 20, 22));

    bool remenberPassword() const { return m_remenberPassword; }
    void setRemenberPassword(bool remember);
    pf::CImageView& checkboxView() const { return *m_checkboxView; }

    const char* ClassName() const override { return "BookStorePasswordCheckbox"; }

private:
    std::shared_ptr<pf::CImageView> m_checkboxView;
    bool m_remenberPassword = false;
};
