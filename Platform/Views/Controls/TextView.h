// A multi-line editable text: the text field's editing (first responder,
// delegate, keyboard keys) with the text wrapped by words from the top of
// its bounds, and the return key breaking the line instead of ending the
// editing.
#pragma once

#include "Platform/Views/Controls/TextField.h"

#include <memory>

namespace pf {

class CTextView : public CTextField {
public:
    explicit CTextView(const CRect& frame = CRect{});
    static std::shared_ptr<CTextView> Create(const CRect& frame = CRect{})
    {
        return std::make_shared<CTextView>(frame);
    }

    // Inserts a line break (when the delegate allows the change).
    void Return() override;

    const char* ClassName() const override { return "CTextView"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;
};

} // namespace pf
