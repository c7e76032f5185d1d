#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace pf {

namespace {

using Handler = std::function<void(const CNotification&)>;

// Observations are added by the thousand (a book view each), and those whose
// owner went away are dropped by the posts of their name. A name that is
// never posted again would keep them: after as many observations as were
// kept at the last sweep (and at least this many), every list is swept.
constexpr size_t kSweepAfter = 256;

} // namespace

struct CObserverToken::Shared {
    struct Observer {
        uint64_t id;
        const void* sender;
        bool hasOwner;
        std::weak_ptr<void> owner;
        std::shared_ptr<Handler> handler;
        // Cleared on removal, so a removal during a post stops later calls
        // even from a snapshot taken before it.
        std::shared_ptr<std::atomic<bool>> live;
    };
    // The observations of one name (the empty name: of every name), in
    // registration order, so by id. A removed observer stays as an empty
    // slot until the slots outnumber the observers or a post of the name
    // comes: a screen of ten thousand books ends ten thousand observations at
    // once, and closing each gap at once moved the whole list every time.
    struct List {
        std::vector<Observer> observers;
        size_t removed = 0;
    };
    using Lists = std::unordered_map<std::u16string, List>;

    mutable std::mutex mutex;
    Lists lists;
    uint64_t nextId = 1;
    size_t addedSinceSweep = 0;
    size_t keptAtSweep = 0;

    static bool IsRemoved(const Observer& o) { return o.handler == nullptr; }
    static bool IsOrphan(const Observer& o) { return o.hasOwner && o.owner.expired(); }

    // Handlers let go of under the lock are destroyed after it is released:
    // a handler may hold the last reference to an object whose destructor
    // ends observations of its own.
    using Dropped = std::vector<std::shared_ptr<Handler>>;

    // Closes the list's empty slots and drops the observers whose owner is
    // gone; true when nothing is left in it.
    static bool Sweep(List& list, Dropped& dropped)
    {
        auto kept = list.observers.begin();
        for (auto it = list.observers.begin(); it != list.observers.end(); ++it) {
            if (IsRemoved(*it))
                continue;
            if (IsOrphan(*it)) {
                it->live->store(false);
                dropped.push_back(std::move(it->handler));
                continue;
            }
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
        list.observers.erase(kept, list.observers.end());
        list.removed = 0;
        return list.observers.empty();
    }

    void SweepAll(Dropped& dropped)
    {
        size_t kept = 0;
        for (auto it = lists.begin(); it != lists.end();) {
            if (Sweep(it->second, dropped)) {
                it = lists.erase(it);
            } else {
                kept += it->second.observers.size();
                ++it;
            }
        }
        keptAtSweep = kept;
        addedSinceSweep = 0;
    }

    void Remove(const std::u16string& name, uint64_t id)
    {
        Dropped dropped;
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = lists.find(name);
        if (found == lists.end())
            return;
        List& list = found->second;
        auto it = std::lower_bound(list.observers.begin(), list.observers.end(), id,
                                   [](const Observer& o, uint64_t wanted) { return o.id < wanted; });
        if (it == list.observers.end() || it->id != id || IsRemoved(*it))
            return;
        it->live->store(false);
        dropped.push_back(std::move(it->handler));
        it->owner.reset();
        if (++list.removed > list.observers.size() / 2 && Sweep(list, dropped))
            lists.erase(found);
    }
};

CObserverToken& CObserverToken::operator=(CObserverToken&& other) noexcept
{
    if (this != &other) {
        Remove();
        m_center = std::move(other.m_center);
        m_name = std::move(other.m_name);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void CObserverToken::Remove()
{
    if (auto center = m_center.lock())
        center->Remove(m_name, m_id);
    m_center.reset();
    m_name.clear();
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

CObserverToken CNotificationCenter::Observe(std::u16string name, const void* sender, Handler handler,
                                            std::weak_ptr<void> owner)
{
    const std::weak_ptr<void> none;
    const bool hasOwner = owner.owner_before(none) || none.owner_before(owner);
    auto call = std::make_shared<Handler>(std::move(handler));
    auto live = std::make_shared<std::atomic<bool>>(true);
    CObserverToken::Shared& shared = *m_shared;
    CObserverToken::Shared::Dropped dropped;
    std::lock_guard<std::mutex> lock(shared.mutex);
    const uint64_t id = shared.nextId++;
    shared.lists[name].observers.push_back({id, sender, hasOwner, std::move(owner), std::move(call), std::move(live)});
    if (++shared.addedSinceSweep > std::max(kSweepAfter, shared.keptAtSweep))
        shared.SweepAll(dropped);
    return CObserverToken(m_shared, std::move(name), id);
}

void CNotificationCenter::Post(const CNotification& notification)
{
    using Observer = CObserverToken::Shared::Observer;
    using List = CObserverToken::Shared::List;
    struct Call {
        std::shared_ptr<Handler> handler;
        std::shared_ptr<std::atomic<bool>> live;
        bool hasOwner;
        std::weak_ptr<void> owner;
    };
    std::vector<Call> calls;
    {
        CObserverToken::Shared& shared = *m_shared;
        CObserverToken::Shared::Dropped dropped;
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto& lists = shared.lists;
        // The observers of the name and those of every name; the posts of
        // the name drop their ended and orphaned observers as they go.
        auto named = notification.name.empty() ? lists.end() : lists.find(notification.name);
        auto every = lists.find(std::u16string());
        if (named != lists.end() && CObserverToken::Shared::Sweep(named->second, dropped)) {
            lists.erase(named);
            named = lists.end();
        }
        if (every != lists.end() && CObserverToken::Shared::Sweep(every->second, dropped)) {
            lists.erase(every);
            every = lists.end();
        }
        static const List empty;
        const std::vector<Observer>& a = named != lists.end() ? named->second.observers : empty.observers;
        const std::vector<Observer>& b = every != lists.end() ? every->second.observers : empty.observers;
        calls.reserve(a.size() + b.size());
        // Both lists are in registration order: merged by id, the calls are too.
        size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            const Observer& o = j == b.size() || (i < a.size() && a[i].id < b[j].id) ? a[i++] : b[j++];
            if (!o.sender || o.sender == notification.sender)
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
    size_t count = 0;
    for (const auto& [name, list] : m_shared->lists) {
        count += static_cast<size_t>(std::count_if(list.observers.begin(), list.observers.end(), [](const auto& o) {
            return !CObserverToken::Shared::IsRemoved(o) && !CObserverToken::Shared::IsOrphan(o);
        }));
    }
    return count;
}

} // namespace pf
