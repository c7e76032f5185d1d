/*
 * Turns a chosen row into its line-spacing factor and reports it to a weakly held delegate,
 * skipped once it is gone.
 */
#include "Classes/Settings/SettingLineSpacingController.h"

#include "Platform/Views/Navigation.h"

void SettingLineSpacingController::SendChanged(int row)
{
    // Row 1 sends 1.5; row 3 is past the last factor and sends nothing.
    const std::vector<float> values = RowValues();
    if (row < 0 || size_t(row) >= values.size())
        return;
    if (auto d = m_delegate.lock())
        d->lineSpacingChanged(values[size_t(row)]);
}

void SettingLineSpacingController::SendDone()
{
    if (auto d = m_delegate.lock())
        d->lineSpacingDone();
}

void SettingLineSpacingController::doneButtonClicked()
{
    // The delegate may let this screen go: it is held until the end.
    const auto self = shared_from_this();
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
    SendDone();
}
