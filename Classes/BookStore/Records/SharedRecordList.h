// The shared lists of the library store's resource libraries and topics
// behave alike: one process-wide list, absent at start, with a need-loading
// flag.
#pragma once

#include <memory>
#include <vector>

// One process-wide list and its need-loading flag; absent at start.
template <typename Record>
struct SharedRecordList {
    std::unique_ptr<std::vector<std::shared_ptr<Record>>> list;
    bool needLoad = false;

    std::vector<std::shared_ptr<Record>>* Get()
    {
        if (list && list->empty())
            list.reset();
        return list.get();
    }
    void Add(std::shared_ptr<Record> record)
    {
        if (!record)
            return;
        if (!list)
            list = std::make_unique<std::vector<std::shared_ptr<Record>>>();
        list->push_back(std::move(record));
    }
    void SetNeedLoad(bool need)
    {
        if (need)
            list.reset();
        needLoad = need;
    }
};
