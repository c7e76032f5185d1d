// A stack of controllers with a bar on top; the top one's view fills the
// rest. Pushing and popping send the appear and disappear callbacks in the
// platform's order: the leaving one will disappear, the coming one will
// appear, then (after the slide, on the clock, when animated) did disappear
// and did appear.
#pragma once

#include "Platform/Views/ViewController.h"

#include <vector>

namespace pf {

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
    const ViewPtr& NavigationBar() { return m_bar; }

    // A controller already on a stack is not pushed.
    void Push(const std::shared_ptr<CViewController>& controller, bool animated);
    // The popped controller; the root is never popped (null then).
    std::shared_ptr<CViewController> Pop(bool animated);
    void PopToRoot(bool animated);

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

protected:
    void LoadView() override;

private:
    void Show(const std::shared_ptr<CViewController>& from, const std::shared_ptr<CViewController>& to, bool animated);
    void PlaceTop();

    std::vector<std::shared_ptr<CViewController>> m_stack;
    ViewPtr m_bar;
    bool m_barHidden = false;
};

} // namespace pf
