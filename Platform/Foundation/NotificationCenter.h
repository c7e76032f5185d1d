// Named notifications delivered synchronously on the posting thread, to the
// observers registered for the name (or for every name) and the sender (or
// any sender), in registration order. Observing returns a token that ends the
// observation when it goes away; an observer whose owner is gone is skipped
// and dropped.
//
// Observers are kept by name: a post visits only those of its name and those
// of every name, never the rest (a shelf of book views observing the editing
// commands costs nothing to a post of another name).
#pragma once

#include "Platform/Foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pf {

struct CNotification {
    std::u16string name;
    const void* sender = nullptr;
    CValue object;
    CValue userInfo; // a dictionary, or null
};

class CNotificationCenter;

class CObserverToken {
public:
    CObserverToken() = default;
    CObserverToken(CObserverToken&&) noexcept = default;
    CObserverToken& operator=(CObserverToken&& other) noexcept;
    ~CObserverToken() { Remove(); }
    void Remove();

private:
    friend class CNotificationCenter;
    struct Shared;
    CObserverToken(std::weak_ptr<Shared> center, std::u16string name, uint64_t id)
        : m_center(std::move(center)), m_name(std::move(name)), m_id(id)
    {
    }
    std::weak_ptr<Shared> m_center;
    // The observed name finds the observation's list without a search.
    std::u16string m_name;
    uint64_t m_id = 0;
};

class CNotificationCenter {
public:
    CNotificationCenter();
    ~CNotificationCenter();
    CNotificationCenter(const CNotificationCenter&) = delete;
    CNotificationCenter& operator=(const CNotificationCenter&) = delete;

    // The process's centre.
    static CNotificationCenter& Default();

    // An empty name observes every name; a null sender every sender.
    [[nodiscard]] CObserverToken Observe(std::u16string name, const void* sender,
                                         std::function<void(const CNotification&)> handler,
                                         std::weak_ptr<void> owner = {});
    // Any thread; handlers run on it before Post returns. Handlers may post,
    // observe and remove observations, their own included.
    void Post(const CNotification& notification);
    void Post(std::u16string name, const void* sender = nullptr, CValue userInfo = CValue());

    // The observations still to be called: not ended, their owner alive.
    size_t ObserverCount() const;

private:
    std::shared_ptr<CObserverToken::Shared> m_shared;
};

} // namespace pf
