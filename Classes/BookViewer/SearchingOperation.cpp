/*
 * Runs one search step: main checks for cancellation and a living target, doAction sends the
 * selector and keeps the flags, and then the delegate is told on the same thread.
 */
#include "Classes/BookViewer/SearchingOperation.h"

#include "Platform/Foundation/Log.h"

#include <exception>

void SearchingOperation::main()
{
    if (m_cancelled) {
        m_finished = true;
        return;
    }
    // Covers done as well as the selector, so an exception from either is logged here.
    try {
        if (m_target.lock() && m_selector) {
            doAction();
            if (const auto d = delegate.lock())
                d->done(*this);
        }
    } catch (const std::exception& e) {
        pf::Log(pf::ELogLevel::kError, e.what());
        m_executing = false;
        m_finished = true;
    } catch (...) {
        pf::Log(pf::ELogLevel::kError, "search step failed");
        m_executing = false;
        m_finished = true;
    }
}

void SearchingOperation::doAction()
{
    if (m_cancelled) {
        m_finished = true;
        return;
    }
    m_executing = true;
    // The target is held for the step, so it cannot go while its
    // selector runs.
    if (const auto target = m_target.lock())
        m_selector(m_arg);
    m_executing = false;
    m_finished = true;
}
