/*
 * Runs one piece of queued work: the queue's callback enters main, which checks that the work is
 * wanted and hands over to doAction, which checks again and calls the selector.
 */
#include "Classes/Kit/Core/Operation.h"

CMKOperation::CMKOperation(const std::shared_ptr<void>& target, Selector selector, std::shared_ptr<void> arg)
    : pf::COperation([this](pf::COperation&) { main(); }), m_target(target), m_selector(std::move(selector)),
      m_arg(std::move(arg))
{
}

std::shared_ptr<CMKOperation> CMKOperation::initWithTarget(const std::shared_ptr<void>& target, Selector selector,
                                                           std::shared_ptr<void> arg)
{
    return std::make_shared<CMKOperation>(target, std::move(selector), std::move(arg));
}

// The returned strong reference keeps the target alive through the selector call. A delegate that
// is unset or already gone raises no objection.
std::shared_ptr<void> CMKOperation::wantedTarget() const
{
    if (isCancelled())
        return nullptr;
    std::shared_ptr<void> target = m_target.lock();
    if (!target)
        return nullptr;
    const std::shared_ptr<CMKOperationDelegate> delegate = m_delegate.lock();
    if (delegate && !delegate->isNeedLoading(target))
        return nullptr;
    return target;
}

void CMKOperation::main()
{
    try {
        if (!wantedTarget() || !m_selector) {
            _bFinished.store(true);
            return;
        }
        doAction();
    } catch (...) {
        // The target's failure ends this page's work only; the queue goes on.
        _bExcuting.store(false);
        // A throw from the selector skips doAction's closing stores, so both flags are settled
        // here; otherwise the operation would go on reporting itself as executing.
        _bFinished.store(true);
    }
}

void CMKOperation::doAction()
{
    const std::shared_ptr<void> target = wantedTarget();
    if (!target || !m_selector) {
        _bFinished.store(true);
        return;
    }
    _bFinished.store(false);
    _bExcuting.store(true);
    m_selector(target, m_arg);
    _bExcuting.store(false);
    _bFinished.store(true);
}
