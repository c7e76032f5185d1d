// What alerts and action sheets share: the list of those shown (the main
// thread's, as the window's tree is) and the order in which one that is
// chosen or dismissed tells its delegate: clicked, will dismiss, did
// dismiss. The prompt is kept alive while its delegate runs.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace pf {

template <class T>
std::vector<std::shared_ptr<T>>& ShownPrompts()
{
    static std::vector<std::shared_ptr<T>> shown;
    return shown;
}

template <class T>
void ShowPrompt(T& prompt, bool& visible)
{
    if (!visible) {
        visible = true;
        ShownPrompts<T>().push_back(prompt.shared_from_this());
    }
}

template <class T, class D>
void DismissPrompt(T& prompt, bool& visible, const std::weak_ptr<D>& delegate, int index)
{
    if (!visible) {
        return;
    }
    const auto self = prompt.shared_from_this();
    if (auto d = delegate.lock()) {
        d->WillDismissWithButtonIndex(prompt, index);
    }
    visible = false;
    std::erase(ShownPrompts<T>(), self);
    if (auto d = delegate.lock()) {
        d->DidDismissWithButtonIndex(prompt, index);
    }
}

// An index out of range, or a prompt not shown, does nothing.
template <class T, class D>
void ChoosePromptButton(T& prompt, bool& visible, int buttons, const std::weak_ptr<D>& delegate, int index)
{
    if (!visible || index < 0 || index >= buttons) {
        return;
    }
    const auto self = prompt.shared_from_this();
    if (auto d = delegate.lock()) {
        d->ClickedButtonAtIndex(prompt, index);
    }
    DismissPrompt(prompt, visible, delegate, index);
}

} // namespace pf
