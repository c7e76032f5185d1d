/*
 * A hook on the navigation bar class corrects a bar's height after layout, picking the height by
 * the bar's tag.
 */
#include "Classes/AppShell/Global/UINavigationBarCustomHeight.h"

void UINavigationBarCustomHeight::layoutSubviews(pf::CNavigationBar& bar)
{
    const pf::CRect frame = bar.Frame();
    const double height = bar.Tag() == kLibraryBarTag ? kLibraryBarHeight : kBarHeight;
    // A bar that already has its height is left alone, so a layout caused by SetFrame would settle
    // instead of repeating.
    if (frame.size.height != height) {
        bar.SetFrame(pf::MakeRect(frame.origin.x, frame.origin.y, frame.size.width, height));
    }
}

void UINavigationBarCustomHeight::install()
{
    pf::CNavigationBar::SetLayoutHook(&UINavigationBarCustomHeight::layoutSubviews);
}

void UINavigationBarCustomHeight::uninstall() { pf::CNavigationBar::SetLayoutHook({}); }
