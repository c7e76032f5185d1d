#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

CXEKSchemaSet* CXEKSchemaSet::Get(int32_t version, int32_t profile)
{
    static std::mutex lock;
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<CXEKSchemaSet>> registry;
    std::lock_guard<std::mutex> guard(lock);
    try {
        std::unique_ptr<CXEKSchemaSet>& set = registry[{version, profile}];
        if (set == nullptr)
            set = std::make_unique<CXEKSchemaSet>(version, profile);
        return set.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
