// The group buttons of the tablet's custom group strip: a header, bodies and
// a footer, each showing one group's name over its own background. A tap
// asks the library to show the button's group.
#pragma once

#include "Classes/BookManager/Library/BookInfo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"

#include <cstdint>
#include <memory>
#include <string>

class BookMgrCustomGroupButtonBase : public pf::CButton {
public:
    static constexpr const char16_t* kGroupChangedNotification = u"BookMgrGroupChangedFromCustomGroupViewNotification";
    enum EType { kHeader = 0, kBody = 1, kFooter = 2 };

    // Widths of the kinds.
    static constexpr double kHeaderWidth = 73;
    static constexpr double kBodyWidth = 69;
    static constexpr double kFooterWidth = 72;

    BookMgrCustomGroupButtonBase(int eType, double height);

    int32_t nID = 0;
    int eType() const { return m_eType; }

    // The button's title.
    void setText(const std::u16string& text);
    const std::u16string& text() const { return m_titleLabel->Text(); }
    pf::CLabel& titleLabel() const { return *m_titleLabel; }
    // Whether the button shows the separator at its right edge.
    bool hasSeparator() const { return m_separator != nullptr; }

    // The tap: the button's group id posted as an integer number.
    void clickButton();
    // Selected exactly when the group is this button's; no group, no change.
    void handleBookMgrGroupChanged(const std::shared_ptr<BookGroupInfo>& group);

    const char* ClassName() const override { return "BookMgrCustomGroupButtonBase"; }

protected:
    void LayoutSubviews() override;

private:
    int m_eType;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CImageView> m_separator;
};

class BookMgrCustomGroupButtonHeader : public BookMgrCustomGroupButtonBase {
public:
    explicit BookMgrCustomGroupButtonHeader(double height) : BookMgrCustomGroupButtonBase(kHeader, height) {}
    const char* ClassName() const override { return "BookMgrCustomGroupButtonHeader"; }
};

class BookMgrCustomGroupButtonBody : public BookMgrCustomGroupButtonBase {
public:
    explicit BookMgrCustomGroupButtonBody(double height) : BookMgrCustomGroupButtonBase(kBody, height) {}
    const char* ClassName() const override { return "BookMgrCustomGroupButtonBody"; }
};

class BookMgrCustomGroupButtonFooter : public BookMgrCustomGroupButtonBase {
public:
    explicit BookMgrCustomGroupButtonFooter(double height) : BookMgrCustomGroupButtonBase(kFooter, height) {}
    const char* ClassName() const override { return "BookMgrCustomGroupButtonFooter"; }
};
