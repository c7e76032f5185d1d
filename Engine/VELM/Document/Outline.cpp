#include "Engine/VELM/Document/Outline.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Interactive/Actions.h"

namespace {

constexpr int kNoTitle = 1250;

// Entries are taken apart one at a time, never recursively.
void DeleteEntries(std::vector<CXEKOutlineElem*>*& list)
{
    std::vector<std::vector<CXEKOutlineElem*>*> pending;
    if (list != nullptr)
        pending.push_back(list);
    list = nullptr;
    while (!pending.empty()) {
        std::vector<CXEKOutlineElem*>* entries = pending.back();
        pending.pop_back();
        for (CXEKOutlineElem* entry : *entries) {
            if (entry->outlineElem != nullptr) {
                pending.push_back(entry->outlineElem);
                entry->outlineElem = nullptr;
            }
            delete entry;
        }
        delete entries;
    }
}

} // namespace

CXEKOutlineElem::~CXEKOutlineElem()
{
    delete textColor;
    delete textStyle;
    delete actions;
    DeleteEntries(outlineElem);
}

int CXEKOutlineElem::FinishLoad()
{
    if (title.IsEmpty()) {
        XEKReportModelError(this, kNoTitle);
        return kNoTitle;
    }
    if (textColor != nullptr) {
        if (textColor->value != nullptr) {
            color = *textColor->value;
            hasColor = true;
        }
        delete textColor;
        textColor = nullptr;
    }
    if (textStyle != nullptr) {
        style = *textStyle;
        delete textStyle;
        textStyle = nullptr;
    }
    return EngineResult::kOk;
}

CXEKOutline::~CXEKOutline() { DeleteEntries(outlineElem); }
