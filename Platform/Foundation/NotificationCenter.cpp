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
    // In registration order, so by id. A removed observer stays as an empty
    // slot until the slots outnumber the observers: a screen of ten thousand
    // books ends ten thousand observations at once, and closing each gap at
    // once moved the whole list every time.
    std::vector<Observer> observers;
    size_t removed = 0;
    uint64_t nextId = 1;

    static bool IsRemoved(const Observer& o) { return o.handler == nullptr; }

    void Remove(uint64_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::lower_bound(observers.begin(), observers.end(), id,
                                   [](const Observer& o, uint64_t wanted) { return o.id < wanted; });
        if (it == observers.end() || it->id != id || IsRemoved(*it))
            return;
        it->live->store(false);
        it->handler.reset();
        it->owner.reset();
        it->name.clear();
        if (++removed > observers.size() / 2)
            Compact();
    }

    void Compact()
    {
        std::erase_if(observers, IsRemoved);
        removed = 0;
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
        // Observers whose owner is gone go now, with the removed ones' slots.
        std::erase_if(observers, [](const auto& o) {
            if (CObserverToken::Shared::IsRemoved(o))
                return true;
            if (o.hasOwner && o.owner.expired()) {
                o.live->store(false);
                return true;
            }
            return false;
        });
        m_shared->removed = 0;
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
    return m_shared->observers.size() - m_shared->removed;
}

} // namespace pf
