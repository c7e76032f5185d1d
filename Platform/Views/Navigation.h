// A stack of controllers with a bar on top; the top one's view fills the
// rest. Pushing and popping send the appear and disappear callbacks in the
// platform's order: the leaving one will disappear, the coming one will
// appear, then (after the slide, on the clock, when animated) did disappear
// and did appear.
#pragma once

#include "Platform/Views/Controls/NavigationBar.h"
#include "Platform/Views/ViewController.h"

#include <functional>
#include <optional>
#include <vector>

namespace pf {

// Process-wide overrides of every navigation controller's rotation
// answers; an empty function keeps the controller's own.
struct CNavigationRotationHooks {
    std::function<std::optional<unsigned>(CNavigationController&)> supportedOrientations;
    std::function<std::optional<bool>(CNavigationController&)> shouldAutorotate;
    // Runs before the top controller hears of the rotation.
    std::function<void(CNavigationController&, EInterfaceOrientation, double)> willRotate;
};

class CNavigationController : public CViewController {
public:
    // How long an animated push or pop takes.
    static constexpr double kTransitionDuration = 0.35;
    static constexpr double kBarHeight = 44;

    static std::shared_ptr<CNavigationController> Create(const std::shared_ptr<CViewController>& root);
    ~CNavigationController() override;

    const std::vector<std::shared_ptr<CViewController>>& ViewControllers() const { return m_stack; }
    CViewController* TopViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    bool IsNavigationBarHidden() const { return m_barHidden; }
    void SetNavigationBarHidden(bool hidden);
    // Made with the view.
    const std::shared_ptr<CNavigationBar>& NavigationBar() { return m_bar; }

    static void SetRotationHooks(CNavigationRotationHooks hooks);

    // A controller already on a stack is not pushed.
    void Push(const std::shared_ptr<CViewController>& controller, bool animated);
    // The popped controller; the root is never popped (null then).
    std::shared_ptr<CViewController> Pop(bool animated);
    void PopToRoot(bool animated);

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    // The hooks' answers, else the top controller's.
    unsigned SupportedInterfaceOrientations() override;
    bool ShouldAutorotate() override;
    void WillRotateToInterfaceOrientation(EInterfaceOrientation orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(EInterfaceOrientation from) override;
    const char* ClassName() const override { return "CNavigationController"; }

protected:
    void LoadView() override;
    // A subclass's Create: the root on an empty stack, as Create puts it.
    void InitWithRoot(const std::shared_ptr<CViewController>& root);

private:
    void Show(const std::shared_ptr<CViewController>& from, const std::shared_ptr<CViewController>& to, bool animated);
    void PlaceTop();

    void SyncBar();
    class CBarDelegate;

    std::vector<std::shared_ptr<CViewController>> m_stack;
    std::shared_ptr<CNavigationBar> m_bar;
    std::shared_ptr<CBarDelegate> m_barDelegate;
    bool m_syncing = false;
    bool m_barHidden = false;
};

} // namespace pf
