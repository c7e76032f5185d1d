// Controllers side by side behind a tab bar: the selected one's view fills
// the space above the bar. Switching sends the leaving one will and did
// disappear and the coming one will and did appear.
#pragma once

#include "Platform/Views/Controls/TabBar.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <vector>

namespace pf {

class ITabBarControllerDelegate {
public:
    virtual ~ITabBarControllerDelegate() = default;
    virtual bool ShouldSelectViewController(CTabBarController&, CViewController&) { return true; }
    virtual void DidSelectViewController(CTabBarController&, CViewController&) {}
};

class CTabBarController : public CViewController {
public:
    static std::shared_ptr<CTabBarController> Create() { return std::make_shared<CTabBarController>(); }
    ~CTabBarController() override;

    void SetDelegate(std::weak_ptr<ITabBarControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<std::shared_ptr<CViewController>>& ViewControllers() const { return m_controllers; }
    // Controllers on another tab bar are left out; the first is selected.
    void SetViewControllers(std::vector<std::shared_ptr<CViewController>> controllers);
    CViewController* SelectedViewController() const;
    // -1 without controllers.
    int SelectedIndex() const { return m_selected; }
    // Out of range: no change. Selecting in code does not ask the delegate.
    void SetSelectedIndex(int index);
    // Made with the view.
    const std::shared_ptr<CTabBar>& TabBar() { return m_bar; }

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    unsigned SupportedInterfaceOrientations() override;
    bool ShouldAutorotate() override;
    void WillRotateToInterfaceOrientation(EInterfaceOrientation orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(EInterfaceOrientation from) override;

protected:
    void LoadView() override;

private:
    class CBarDelegate;
    void Select(int index, bool fromBar);
    void PlaceSelected();
    bool m_appeared = false;

    std::weak_ptr<ITabBarControllerDelegate> m_delegate;
    std::vector<std::shared_ptr<CViewController>> m_controllers;
    int m_selected = -1;
    std::shared_ptr<CTabBar> m_bar;
    std::shared_ptr<CBarDelegate> m_barDelegate;
};

} // namespace pf
