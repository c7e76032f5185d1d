// A search field in a bar, with an optional cancel button. It tells its
// delegate when editing begins and ends, when the text changes, and when
// the search key or the cancel button is pressed.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/TextField.h"

#include <memory>
#include <string>

namespace pf {

class CSearchBar;

// Every method has a default: allow, or do nothing.
class ISearchBarDelegate {
public:
    virtual ~ISearchBarDelegate() = default;
    virtual bool ShouldBeginEditing(CSearchBar&) { return true; }
    virtual void TextDidBeginEditing(CSearchBar&) {}
    virtual void TextDidEndEditing(CSearchBar&) {}
    virtual void TextDidChange(CSearchBar&, const std::u16string& /*text*/) {}
    virtual void SearchButtonClicked(CSearchBar&) {}
    virtual void CancelButtonClicked(CSearchBar&) {}
};

class CSearchBar : public CView {
public:
    static constexpr double kHeight = 44;
    static constexpr double kCancelWidth = 64;

    explicit CSearchBar(const CRect& frame = CRect{});
    static std::shared_ptr<CSearchBar> Create(const CRect& frame = CRect{});

    const std::u16string& Text() const { return m_field->Text(); }
    // Sets the text and tells the delegate it changed.
    void SetText(const std::u16string& text);
    const std::u16string& Placeholder() const { return m_field->Placeholder(); }
    void SetPlaceholder(std::u16string placeholder) { m_field->SetPlaceholder(std::move(placeholder)); }
    // Kept weakly.
    void SetDelegate(std::weak_ptr<ISearchBarDelegate> delegate) { m_delegate = std::move(delegate); }
    bool ShowsCancelButton() const { return m_showsCancel; }
    void SetShowsCancelButton(bool shows, bool animated = false);
    // Without its background only the field is drawn.
    bool IsBackgroundHidden() const { return m_backgroundHidden; }
    void SetBackgroundHidden(bool hidden);
    CColor TintColor() const { return m_tint; }
    void SetTintColor(const CColor& color);

    CTextField& TextField() { return *m_field; }
    CButton& CancelButton() { return *m_cancel; }

    bool BecomeFirstResponder() override { return m_field->BecomeFirstResponder(); }
    bool ResignFirstResponder() override { return m_field->ResignFirstResponder(); }

    const char* ClassName() const override { return "CSearchBar"; }

protected:
    void LayoutSubviews() override;
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    class CFieldDelegate;
    std::shared_ptr<ISearchBarDelegate> Delegate() const { return m_delegate.lock(); }
    void Wire();

    std::shared_ptr<CTextField> m_field;
    std::shared_ptr<CButton> m_cancel;
    std::shared_ptr<CFieldDelegate> m_fieldDelegate;
    std::weak_ptr<ISearchBarDelegate> m_delegate;
    bool m_showsCancel = false;
    bool m_backgroundHidden = false;
    CColor m_tint = MakeColor255(201, 201, 206);
};

} // namespace pf
