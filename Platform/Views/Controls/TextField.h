// A one-line text input: placeholder, secure entry, border styles and a
// delegate asked before editing begins, ends, changes or returns. Typing
// reaches it while it is the first responder (a tap makes it one).
#pragma once

#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/Controls/Control.h"

#include <memory>
#include <string>

namespace pf {

class CTextField;

enum class ETextBorderStyle { kNone, kLine, kBezel, kRoundedRect };
// Which letters the keyboard shifts as it types into the field: none, or
// the first letter of every word.
enum class ETextAutocapitalization { kNone, kWords };
// When the field shows its clear button (a round cross at its right end,
// only ever over some text).
enum class ETextFieldViewMode { kNever, kWhileEditing, kUnlessEditing, kAlways };

// Every method has a default: allow, or do nothing.
class ITextFieldDelegate {
public:
    virtual ~ITextFieldDelegate() = default;
    virtual bool ShouldBeginEditing(CTextField&) { return true; }
    virtual void DidBeginEditing(CTextField&) {}
    virtual bool ShouldEndEditing(CTextField&) { return true; }
    virtual void DidEndEditing(CTextField&) {}
    // The characters in [start, start + length) would become the
    // replacement.
    virtual bool ShouldChangeCharacters(CTextField&, size_t /*start*/, size_t /*length*/,
                                        const std::u16string& /*replacement*/)
    {
        return true;
    }
    virtual bool ShouldClear(CTextField&) { return true; }
    virtual bool ShouldReturn(CTextField&) { return true; }
};

class CTextField : public CControl {
public:
    explicit CTextField(const CRect& frame = CRect{});
    static std::shared_ptr<CTextField> Create(const CRect& frame = CRect{})
    {
        return std::make_shared<CTextField>(frame);
    }

    const std::u16string& Text() const { return m_text; }
    // Sets the text without asking the delegate or sending events.
    void SetText(std::u16string text);
    const std::u16string& Placeholder() const { return m_placeholder; }
    void SetPlaceholder(std::u16string placeholder);
    bool IsSecureTextEntry() const { return m_secure; }
    void SetSecureTextEntry(bool secure);
    ETextBorderStyle BorderStyle() const { return m_border; }
    void SetBorderStyle(ETextBorderStyle style);
    const CTextStyle& Style() const { return m_style; }
    void SetFont(const CFont& font);
    void SetTextColor(const CColor& color);
    void SetTextAlignment(ETextAlignment alignment);
    // Kept weakly.
    void SetDelegate(std::weak_ptr<ITextFieldDelegate> delegate) { m_delegate = std::move(delegate); }
    bool IsEditing() const { return IsFirstResponder(); }
    // Read by the keyboard (the touch driver's typing), not by InsertText.
    ETextAutocapitalization autocapitalizationType = ETextAutocapitalization::kNone;
    ETextFieldViewMode ClearButtonMode() const { return m_clearButtonMode; }
    void SetClearButtonMode(ETextFieldViewMode mode);
    // Whether the clear button shows now, and where (in the bounds).
    bool ShowsClearButton() const;
    CRect ClearButtonRect() const;
    // What is drawn: the text, or as many bullets in secure entry.
    std::u16string DisplayText() const;

    bool CanBecomeFirstResponder() const override { return IsEnabled(); }
    bool ShowsKeyboard() const override { return true; }
    bool ResignFirstResponder() override;
    bool CanPerformAction(const std::string& action) const override;

    // The keyboard's keys, taken only while editing: the text appended,
    // the last character (or pair of surrogates) removed, the return key.
    void InsertText(const std::u16string& text);
    void DeleteBackward();
    // A multi-line text view takes the key as a line break.
    virtual void Return();
    // The clear button: empties the text when the delegate allows it.
    void Clear();

    // A tap on the clear button clears the field and leaves it editing;
    // anywhere else it starts editing.
    void TouchBegan(const CPoint& point) override;
    void TouchEnded(const CPoint& point) override;
    bool BecomeFirstResponder() override;

    const char* ClassName() const override { return "CTextField"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    std::shared_ptr<ITextFieldDelegate> Delegate() const { return m_delegate.lock(); }
    bool OnClearButton(const CPoint& point) const;
    void Replace(size_t start, size_t length, const std::u16string& text);

    std::u16string m_text;
    std::u16string m_placeholder;
    bool m_secure = false;
    ETextBorderStyle m_border = ETextBorderStyle::kNone;
    ETextFieldViewMode m_clearButtonMode = ETextFieldViewMode::kNever;
    bool m_clearTouched = false;
    CTextStyle m_style;
    std::weak_ptr<ITextFieldDelegate> m_delegate;
};

} // namespace pf
