// The unit of background page work that the reading views and the document
// controller put on their serial queues: one method of one target with one
// argument. Before the work, and again right before the target's method
// runs, the operation asks its delegate whether the work is still wanted;
// work that was cancelled or is no longer wanted ends finished without
// calling the target. Cancelling a running operation only sets the flag:
// the target's method runs to its end, and targets that loop read
// isCancelled() themselves.
#pragma once

#include "Platform/Foundation/OperationQueue.h"

#include <atomic>
#include <functional>
#include <memory>

// Asked with the operation's target before its work.
class CMKOperationDelegate {
public:
    virtual ~CMKOperationDelegate() = default;
    // True while the work for this target is still wanted.
    virtual bool isNeedLoading(const std::shared_ptr<void>& target) = 0;
};

// The queue holds the operation as a pf::COperation: put it on a queue with
// COperationQueue::Add(operation).
class CMKOperation : public pf::COperation {
public:
    // The target's method, called with the target and the argument; an
    // empty selector is a method the target does not have.
    using Selector = std::function<void(const std::shared_ptr<void>& target, const std::shared_ptr<void>& arg)>;

    // The target is not kept alive by the operation: one gone by the time the
    // work would run is work not wanted.
    static std::shared_ptr<CMKOperation> initWithTarget(const std::shared_ptr<void>& target, Selector selector,
                                                        std::shared_ptr<void> arg);
    // A method of the target's class taking the argument.
    template <class T>
    static std::shared_ptr<CMKOperation> initWithTarget(const std::shared_ptr<T>& target,
                                                        void (T::*method)(const std::shared_ptr<void>& arg),
                                                        std::shared_ptr<void> arg)
    {
        Selector selector;
        if (method != nullptr)
            selector = [method](const std::shared_ptr<void>& object, const std::shared_ptr<void>& value) {
                (static_cast<T*>(object.get())->*method)(value);
            };
        return initWithTarget(std::static_pointer_cast<void>(target), std::move(selector), std::move(arg));
    }

    // What the queue runs: the checks, then doAction. Anything the target
    // throws is dropped; the operation then counts as finished.
    void main();
    // The checks again, then the target's method, the executing flag set
    // while it runs.
    void doAction();
    // Sets the cancel flag only.
    void cancel() { _bCanceled.store(true); }

    // The kit's flag, or the queue's cancel of a pending operation.
    bool isCancelled() const { return _bCanceled.load() || IsCancelled(); }
    // The operation's own finished state, or the queue's for an operation it
    // finished without running.
    bool isFinished() const { return _bFinished.load() || State() == pf::EOperationState::kFinished; }
    bool isExecuting() const { return _bExcuting.load(); }

    // Not kept alive by the operation.
    void setOperationDelegate(const std::shared_ptr<CMKOperationDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<CMKOperationDelegate> operationDelegate() const { return m_delegate.lock(); }

    CMKOperation(const std::shared_ptr<void>& target, Selector selector, std::shared_ptr<void> arg);

private:
    // The target, when the work is still wanted; null otherwise.
    std::shared_ptr<void> wantedTarget() const;

    std::weak_ptr<void> m_target;
    Selector m_selector;
    std::shared_ptr<void> m_arg;
    std::weak_ptr<CMKOperationDelegate> m_delegate;
    // Written by the queue's thread and by the thread that cancels.
    std::atomic<bool> _bCanceled{false};
    std::atomic<bool> _bFinished{false};
    std::atomic<bool> _bExcuting{false};
};
