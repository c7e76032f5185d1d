#include "Engine/VELM/PageContent/PageContent.h"

CXEKPageAreaList::~CXEKPageAreaList() { delete area; }

CXEKPageObject::~CXEKPageObject()
{
    delete anchorName;
    XEKDeleteOwnedList(clips);
}

CXEKPageBlock::~CXEKPageBlock()
{
    delete anchorName;
    XEKDeleteOwnedList(customTag);
    // Nested blocks go one at a time through an explicit stack, so a deep
    // nesting from a hostile part never runs the destructors recursively.
    std::vector<std::vector<CXEKNode*>*> pending;
    if (items != nullptr)
        pending.push_back(items);
    items = nullptr;
    while (!pending.empty()) {
        std::vector<CXEKNode*>* list = pending.back();
        pending.pop_back();
        for (CXEKNode* item : *list) {
            if (auto* block = dynamic_cast<CXEKPageBlock*>(item); block != nullptr && block->items != nullptr) {
                pending.push_back(block->items);
                block->items = nullptr;
            }
            delete item;
        }
        delete list;
    }
}

CXEKLayer::~CXEKLayer()
{
    XEKDeleteOwnedList(customTag);
    XEKDeleteOwnedList(pageBlock);
}

CXEKPageContent::~CXEKPageContent()
{
    XEKDeleteOwnedList(customTag);
    XEKDeleteOwnedList(layer);
}
