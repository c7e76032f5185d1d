// One step of the full-text search as a queued operation: it sends its
// selector with its argument to its target, then tells its delegate it is
// done, unless it was cancelled before it ran. A failure inside the step is
// caught and logged, and ends the chain (no done then).
#pragma once

#include "Platform/Foundation/Value.h"

#include <atomic>
#include <functional>
#include <memory>

class SearchingOperation;

class SearchOperationDelegate {
public:
    virtual ~SearchOperationDelegate() = default;
    // On the thread that ran the operation.
    virtual void done(SearchingOperation& operation) = 0;
};

class SearchingOperation {
public:
    // The selector is sent only while the target lives.
    using Selector = std::function<bool(const pf::CValue& arg)>;

    SearchingOperation(std::weak_ptr<void> target, Selector selector, pf::CValue arg)
        : m_target(std::move(target)), m_selector(std::move(selector)), m_arg(std::move(arg))
    {
    }
    static std::shared_ptr<SearchingOperation> initWithTarget(std::weak_ptr<void> target, Selector selector,
                                                              pf::CValue arg)
    {
        return std::make_shared<SearchingOperation>(std::move(target), std::move(selector), std::move(arg));
    }

    void main();
    void doAction();
    // Only marks the operation: a step already running finishes.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isExecuting() const { return m_executing; }
    bool isFinished() const { return m_finished; }

    std::weak_ptr<SearchOperationDelegate> delegate;
    const pf::CValue& arg() const { return m_arg; }
    void setArg(pf::CValue arg) { m_arg = std::move(arg); }
    // Which search the step belongs to (the search screen's count of new
    // searches), so a late step of an old search is told apart.
    uint64_t generation = 0;

private:
    std::weak_ptr<void> m_target;
    Selector m_selector;
    pf::CValue m_arg;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
};
