// The navigation controller that wraps the screens the library, its toolbar
// and the reading screen present modally on phones of system 7 and later:
// its status bar has light text.
#pragma once

#include "Platform/Views/Navigation.h"

#include <memory>

class BookMgrNavigationForiOS7ViewController : public pf::CNavigationController {
public:
    static std::shared_ptr<BookMgrNavigationForiOS7ViewController>
    Create(const std::shared_ptr<pf::CViewController>& root);

    // 1: light content.
    int PreferredStatusBarStyle() const override { return 1; }
    const char* ClassName() const override { return "BookMgrNavigationForiOS7ViewController"; }

    // The wrapper for a modally presented screen: this controller on a phone
    // whose Core Foundation number is above 793, a plain navigation
    // controller otherwise (tablets, older systems).
    static std::shared_ptr<pf::CNavigationController>
    WrapForPresentation(const std::shared_ptr<pf::CViewController>& root);
};
