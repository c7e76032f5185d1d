/*
 * Plays scripted gestures by sending touch events to one window and advancing the virtual clock
 * between them, so that the receiver sees phases spaced in time. Every gesture is built on Send: a
 * began event, any moves, then an ended one, all before the method returns. Typing sends no
 * touches but acts directly on the newest alert or on the first responder, and the alert and sheet
 * choices act on the last entry of the visible list. Apart from Rotate, which passes on the
 * window's answer, a false result means that the target was absent or lost its focus.
 */
#include "Platform/Views/TouchDriver.h"

#include "Platform/Views/ActionSheet.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/EditMenu.h"

#include <algorithm>
#include <cmath>

namespace pf {

void CTouchDriver::Send(ETouchPhase phase, CPoint point, const CPoint* second)
{
    CTouchEvent event;
    event.phase = phase;
    event.location = point;
    if (second) {
        event.hasSecond = true;
        event.second = *second;
    }
    // The window may go in a callback of the touch.
    const auto keep = m_window.shared_from_this();
    m_window.SendEvent(event);
}

void CTouchDriver::Tap(CPoint point)
{
    Send(ETouchPhase::kBegan, point);
    m_clock.Advance(kTapHold);
    Send(ETouchPhase::kEnded, point);
}

void CTouchDriver::DoubleTap(CPoint point)
{
    Tap(point);
    // The gap runs from the first lift to the second press, so with kTapHold the second finger
    // comes down 0.15 s after the first.
    m_clock.Advance(0.1);
    Tap(point);
}

void CTouchDriver::LongPress(CPoint point, double seconds)
{
    Send(ETouchPhase::kBegan, point);
    m_clock.Advance(std::max(0.0, seconds));
    Send(ETouchPhase::kEnded, point);
}

// Leaves the finger down at the end point; Drag and Fling must send the ended event themselves.
void CTouchDriver::Move(CPoint from, CPoint to, double seconds)
{
    // Rounded up so that no step is longer than kStep: 0.04 s is 2.4 steps, hence 3 of about 0.013
    // s. At least one step is taken, so a zero duration still sends a move to the end point.
    const int steps = std::max(1, int(std::ceil(std::max(0.0, seconds) / kStep)));
    Send(ETouchPhase::kBegan, from);
    for (int i = 1; i <= steps; ++i) {
        m_clock.Advance(seconds / steps);
        const double f = double(i) / steps;
        Send(ETouchPhase::kMoved,
             MakePoint(from.x + (double(to.x) - from.x) * f, from.y + (double(to.y) - from.y) * f));
    }
}

void CTouchDriver::Drag(CPoint from, CPoint to, double seconds)
{
    Move(from, to, seconds);
    m_clock.Advance(kRest);
    Send(ETouchPhase::kEnded, to);
}

void CTouchDriver::Fling(CPoint from, CPoint to, double seconds)
{
    Move(from, to, seconds);
    // The clock does not advance after the last move, so the lift carries the same time as that
    // move.
    Send(ETouchPhase::kEnded, to);
}

void CTouchDriver::Pinch(CPoint center, double fromDistance, double toDistance, double seconds)
{
    // Half the distance goes to each side: a distance of 100 about x = 50 puts the fingers at 0
    // and 100.
    auto fingers = [&](double distance, CPoint* a, CPoint* b) {
        *a = MakePoint(double(center.x) - distance / 2, center.y);
        *b = MakePoint(double(center.x) + distance / 2, center.y);
    };
    CPoint a, b;
    fingers(fromDistance, &a, &b);
    Send(ETouchPhase::kBegan, a, &b);
    const int steps = std::max(1, int(std::ceil(std::max(0.0, seconds) / kStep)));
    for (int i = 1; i <= steps; ++i) {
        m_clock.Advance(seconds / steps);
        fingers(fromDistance + (toDistance - fromDistance) * double(i) / steps, &a, &b);
        Send(ETouchPhase::kMoved, a, &b);
    }
    m_clock.Advance(kRest);
    // Both points still hold the last move's positions, so the fingers lift at toDistance.
    Send(ETouchPhase::kEnded, a, &b);
}

namespace {
// The cast gives null both when there is no first responder and when it is not a text field.
CTextField* TypingTarget() { return dynamic_cast<CTextField*>(CView::FirstResponder()); }

// The newest alert that is up, when it has text inputs: the platform puts
// the keyboard in its first input as it shows it.
std::shared_ptr<CAlertView> TypingAlert()
{
    const auto alerts = CAlertView::VisibleAlerts();
    // Only the newest alert counts. If it has no inputs, an older one beneath it is not searched
    // and Type goes on to the first responder.
    if (alerts.empty() || alerts.back()->Style() == EAlertViewStyle::kDefault) {
        return nullptr;
    }
    return alerts.back();
}
} // namespace

bool CTouchDriver::Type(const std::u16string& text)
{
    // An alert is modal and above the window: its input has the keyboard
    // while it is up, whatever field of the window had it before.
    if (const auto alert = TypingAlert()) {
        // The text is appended in one go, without the key by key capitalising used for fields
        // below.
        alert->SetTextAt(0, alert->TextAt(0) + text);
        return true;
    }
    CTextField* field = TypingTarget();
    if (!field) {
        return false;
    }
    // A key at a time, as a keyboard sends them; a field that capitalises
    // words gets a word's first letter shifted.
    const auto keep = field->weak_from_this().lock();
    // Inserting a key may run code that moves the focus, so the target is checked again before
    // each one. If it has changed, the rest is dropped and the result is false, though the earlier
    // characters stay inserted.
    for (char16_t c : text) {
        if (TypingTarget() != field) {
            return false;
        }
        const std::u16string& before = field->Text();
        const bool wordStart = before.empty() || before.back() == u' ' || before.back() == u'\t' ||
                               before.back() == u'\n' || before.back() == u'\u3000';
        if (field->autocapitalizationType == ETextAutocapitalization::kWords && wordStart && c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        field->InsertText(std::u16string(1, c));
    }
    return true;
}

bool CTouchDriver::DeleteBackward()
{
    CTextField* field = TypingTarget();
    if (field) {
        field->DeleteBackward();
    }
    // True means that a text field had the focus, not that a character was there to delete.
    return field != nullptr;
}

bool CTouchDriver::Return()
{
    CTextField* field = TypingTarget();
    if (field) {
        field->Return();
    }
    return field != nullptr;
}

bool CTouchDriver::Rotate(EInterfaceOrientation orientation, double duration)
{
    return m_window.TurnDevice(orientation, duration);
}

bool CTouchDriver::ChooseAlertButton(int index)
{
    const auto alerts = CAlertView::VisibleAlerts();
    if (alerts.empty()) {
        return false;
    }
    // The local list shares ownership of the alert, which therefore lives until the call returns
    // even if choosing dismisses it.
    alerts.back()->ChooseButton(index);
    return true;
}

bool CTouchDriver::ChooseActionSheetButton(int index)
{
    const auto sheets = CActionSheet::VisibleSheets();
    if (sheets.empty()) {
        return false;
    }
    sheets.back()->ChooseButton(index);
    return true;
}

bool CTouchDriver::ChooseMenuItem(size_t index, const std::function<void(const std::string&)>& perform)
{
    CEditMenu& menu = CEditMenu::Shared();
    if (!menu.IsMenuVisible()) {
        return false;
    }
    menu.Choose(index, perform);
    return true;
}

} // namespace pf
