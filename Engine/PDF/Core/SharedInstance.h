// An engine-wide object made by its first user and deleted at engine shutdown.
// Pages render on worker threads, so two first users may arrive together: the
// object is made once under a lock, and read without one afterwards. A user
// after shutdown makes a fresh one.
#pragma once

#include <atomic>
#include <mutex>
#include <new>

// Every shared instance is listed from its construction (static
// initialisation, before any thread starts), so the engine's last stop frees
// them all without knowing their kinds.
class CDPKSharedSlot {
public:
    CDPKSharedSlot(const CDPKSharedSlot&) = delete;
    CDPKSharedSlot& operator=(const CDPKSharedSlot&) = delete;

    // Deletes the object if one was made; the next user makes a fresh one.
    virtual void Shutdown() = 0;

protected:
    CDPKSharedSlot();
    ~CDPKSharedSlot() = default;

private:
    friend void DPKShutdownSharedInstances();
    CDPKSharedSlot* m_next;
};

// Shuts every listed instance down, the latest listed first.
void DPKShutdownSharedInstances();

template <typename T>
T* DPKMakeShared()
{
    return new (std::nothrow) T;
}

template <typename T, T* (*Make)() = DPKMakeShared<T>>
class CDPKSharedInstance final : public CDPKSharedSlot {
public:
    // The object, made now when there is none; null when it cannot be made.
    T* Get()
    {
        T* current = m_pointer.load(std::memory_order_acquire);
        if (current != nullptr)
            return current;
        std::lock_guard<std::mutex> guard(m_lock);
        current = m_pointer.load(std::memory_order_relaxed);
        if (current == nullptr) {
            current = Make();
            m_pointer.store(current, std::memory_order_release);
        }
        return current;
    }

    // The object if one was made, without making it.
    T* Peek() const { return m_pointer.load(std::memory_order_acquire); }

    void Shutdown() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        delete m_pointer.exchange(nullptr, std::memory_order_acq_rel);
    }

private:
    std::atomic<T*> m_pointer{nullptr};
    std::mutex m_lock;
};
