#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace pf {

struct CObserverToken::Shared {
    struct Observer {
        uint64_t id;
        std::u16string name;
        const void* sender;
        bool hasOwner;
        std::weak_ptr<void> owner;
        std::shared_ptr<std::function<void(const CNotification&)>> handler;
        // Cleared on removal, so a removal during a post stops later calls
        // even from a snapshot taken before it.
        std::shared_ptr<std::atomic<bool>> live;
    };
    mutable std::mutex mutex;
    std::vector<Observer> observers;
    uint64_t nextId = 1;

    void Remove(uint64_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find_if(observers.begin(), observers.end(), [&](const Observer& o) { return o.id == id; });
        if (it != observers.end()) {
            it->live->store(false);
            observers.erase(it);
        }
    }
};

CObserverToken& CObserverToken::operator=(CObserverToken&& other) noexcept
{
    if (this != &other) {
        Remove();
        m_center = std::move(other.m_center);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void CObserverToken::Remove()
{
    if (auto center = m_center.lock())
        center->Remove(m_id);
    m_center.reset();
    m_id = 0;
}

CNotificationCenter::CNotificationCenter() : m_shared(std::make_shared<CObserverToken::Shared>()) {}
CNotificationCenter::~CNotificationCenter() = default;

CNotificationCenter& CNotificationCenter::Default()
{
    // Never destroyed: tokens held by objects that outlive main's return can
    // still end their observations safely.
    static CNotificationCenter* center = new CNotificationCenter;
    return *center;
}

CObserverToken CNotificationCenter::Observe(std::u16string name, const void* sender,
                                            std::function<void(const CNotification&)> handler,
                                            std::weak_ptr<void> owner)
{
    const std::weak_ptr<void> none;
    const bool hasOwner = owner.owner_before(none) || none.owner_before(owner);
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    const uint64_t id = m_shared->nextId++;
    m_shared->observers.push_back({id, std::move(name), sender, hasOwner, std::move(owner),
                                   std::make_shared<std::function<void(const CNotification&)>>(std::move(handler)),
                                   std::make_shared<std::atomic<bool>>(true)});
    return CObserverToken(m_shared, id);
}

void CNotificationCenter::Post(const CNotification& notification)
{
    struct Call {
        std::shared_ptr<std::function<void(const CNotification&)>> handler;
        std::shared_ptr<std::atomic<bool>> live;
        bool hasOwner;
        std::weak_ptr<void> owner;
    };
    std::vector<Call> calls;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        auto& observers = m_shared->observers;
        // Observers whose owner is gone go now.
        std::erase_if(observers, [](const auto& o) {
            if (o.hasOwner && o.owner.expired()) {
                o.live->store(false);
                return true;
            }
            return false;
        });
        for (const auto& o : observers) {
            if ((o.name.empty() || o.name == notification.name) && (!o.sender || o.sender == notification.sender))
                calls.push_back({o.handler, o.live, o.hasOwner, o.owner});
        }
    }
    // Handlers run without the lock: they may post or change observations.
    for (const Call& call : calls) {
        if (!call.live->load())
            continue;
        std::shared_ptr<void> keep;
        if (call.hasOwner) {
            keep = call.owner.lock();
            if (!keep)
                continue;
        }
        (*call.handler)(notification);
    }
}

void CNotificationCenter::Post(std::u16string name, const void* sender, CValue userInfo)
{
    CNotification n;
    n.name = std::move(name);
    n.sender = sender;
    n.userInfo = std::move(userInfo);
    Post(n);
}

size_t CNotificationCenter::ObserverCount() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->observers.size();
}

} // namespace pf
