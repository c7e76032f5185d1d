/*
 * A root screen is wrapped in one of two navigation controllers: the light status bar one for a
 * device that is no tablet and whose Core Foundation number exceeds 793, the plain one otherwise,
 * exactly 793.0 included.
 */
#include "Classes/AppShell/Global/BookMgrNavigationForiOS7ViewController.h"

#include "Platform/Foundation/Device.h"

std::shared_ptr<BookMgrNavigationForiOS7ViewController>
BookMgrNavigationForiOS7ViewController::Create(const std::shared_ptr<pf::CViewController>& root)
{
    auto nav = std::make_shared<BookMgrNavigationForiOS7ViewController>();
    nav->InitWithRoot(root);
    return nav;
}

std::shared_ptr<pf::CNavigationController>
BookMgrNavigationForiOS7ViewController::WrapForPresentation(const std::shared_ptr<pf::CViewController>& root)
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    if (!device.IsTablet() && device.coreFoundationVersion > 793.0) {
        return Create(root);
    }
    return pf::CNavigationController::Create(root);
}
