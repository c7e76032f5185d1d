// The name field of a group row: a text field that offers no edit menu
// (no copy, cut, paste or selection), so a name is only typed.
#pragma once

#include "Platform/Views/Controls/TextField.h"

#include <memory>
#include <string>

class BookGroupName : public pf::CTextField {
public:
    using pf::CTextField::CTextField;
    static std::shared_ptr<BookGroupName> Create(const pf::CRect& frame = pf::CRect{})
    {
        return std::make_shared<BookGroupName>(frame);
    }
    bool CanPerformAction(const std::string&) const override { return false; }
    const char* ClassName() const override { return "BookGroupName"; }
};
