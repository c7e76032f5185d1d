// The records through which the reading kit reads a page's objects for its
// page images, selections and annotations: the objects of one unit kind with
// their boxes, the text lines (runs) of the text objects with the far edge
// of every character, and the hide state the reader gave an object.
#include <algorithm>
#include <cwchar>
#include <string>
#include <memory>
#include <new>
#include <vector>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageEnumerators.h"
#include "Engine/VELM/Document/PageRecords.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// What a line record points into: the records keep copies, so they stay
// valid after the page lays its runs out anew.
struct KitLineStorage {
    std::vector<XEKTextObjectLines> objects;
    // The vectors lines, texts and edges grow in step: the same index in each means the same line.
    std::vector<XEKTextLine> lines;
    std::vector<std::wstring> texts;
    std::vector<std::vector<double>> edges;
};

bool KitAllRunsLaidOut(const CXEKTextUnit* unit)
{
    for (const CXEKTextCode* run = unit->firstTextCode; run != nullptr; run = run->next)
        if (!run->IsLaidOut())
            return false;
    return true;
}

// The far edge of each character: the run's own, or, for a run the font
// cache could not measure, the box cut into equal parts.
std::vector<double> KitRightEdges(const XEKTextRunInfo& run, size_t length)
{
    std::vector<double> edges(length);
    // Character i ends after i + 1 parts: without positions, a box from 10 to 40 with three
    // characters gives 20, 30 and 40.
    for (size_t i = 0; i < length; ++i)
        edges[i] = run.positions != nullptr
                       ? run.positions[i]
                       : run.box[0] + (run.box[2] - run.box[0]) * static_cast<double>(i + 1) / length;
    return edges;
}

// The lines of the walk's current text object appended to the storage.
int KitAddObjectLines(CXEKTextUnitEnumerator& walk, KitLineStorage& storage)
{
    auto* unit = static_cast<CXEKTextUnit*>(walk.CurrentUnit());
    CXEKPageObject* object = walk.CurrentObject();
    // Has to come before the runs are read: Fill takes positions from a run's character edges, and
    // without them KitRightEdges falls back to equal parts.
    if (!KitAllRunsLaidOut(unit))
        CXEKTextUnit::RelayoutAll(unit);
    XEKTextObjectLines entry;
    entry.objectId = object->id;
    const CDoubleRect& boundary = object->GetBoundary();
    entry.box[0] = boundary.left;
    entry.box[1] = boundary.top;
    entry.box[2] = boundary.right;
    entry.box[3] = boundary.bottom;
    // Lines of all objects share one vector, so an object records where its own begin and, after
    // the loop, how many were added. If 5 lines are there already and 3 follow, first is 5 and
    // count is 3.
    entry.first = static_cast<uint32_t>(storage.lines.size());
    std::unique_ptr<CXEKTextRunEnumerator> runs(walk.CreateRunEnumerator());
    // The walk stands on a unit here, so null can only mean that memory ran out.
    if (!runs)
        return EngineResult::kOutOfMemory;
    // One record serves all runs: each Fill frees the positions of the run before, and the delete
    // after the loop frees the last.
    XEKTextRunInfo info;
    uint32_t index = 0;
    int result = EngineResult::kOk;
    while (runs->Next()) {
        if ((result = runs->Fill(&info)) != EngineResult::kOk)
            break;
        const std::wstring text = info.text != nullptr ? std::wstring(info.text) : std::wstring();
        XEKTextLine line;
        line.objectId = object->id;
        line.lineIndex = index++;
        std::copy(info.box, info.box + 4, line.box);
        storage.edges.push_back(KitRightEdges(info, text.size()));
        storage.texts.push_back(text);
        storage.lines.push_back(line);
    }
    delete[] info.positions;
    entry.count = static_cast<uint32_t>(storage.lines.size()) - entry.first;
    storage.objects.push_back(entry);
    return result;
}

} // namespace

int CXEKPage::GetObjectInfos(int kind, XEKObjectInfo** out, uint32_t* count)
{
    if (out == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    *count = 0;
    // Declared before the walk, so the walk and its iterator are gone before the lock is released.
    const CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    CXEKUnitWalk walk(CreateObjectIterator(kind), kind);
    // The number of matches is known only at the end of the walk, so they are gathered here and
    // then copied into one array of exact size.
    std::vector<XEKObjectInfo> found;
    while (walk.Next()) {
        XEKObjectInfo info;
        CXEKPageObject* object = walk.CurrentObject();
        CXEKGraphicUnit* unit = walk.CurrentUnit();
        info.unitKind = unit->GetKind();
        info.objectId = object->id;
        info.unitId = unit->id;
        const CDoubleRect& box = object->GetBoundary();
        info.boundary[0] = box.left;
        info.boundary[1] = box.top;
        info.boundary[2] = box.right;
        info.boundary[3] = box.bottom;
        info.hasAnnot = unit->GetAnnot() != nullptr ? 1 : 0;
        found.push_back(info);
    }
    if (found.empty())
        return EngineResult::kOk;
    auto* array = new (std::nothrow) XEKObjectInfo[found.size()];
    if (array == nullptr)
        return EngineResult::kOutOfMemory;
    std::copy(found.begin(), found.end(), array);
    *out = array;
    *count = static_cast<uint32_t>(found.size());
    return EngineResult::kOk;
}

void CXEKPage::FreeObjectInfos(XEKObjectInfo* infos) { delete[] infos; }

int CXEKPage::GetTextLines(int32_t objectId, XEKTextLines* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = XEKTextLines();
    auto storage = std::unique_ptr<KitLineStorage>(new (std::nothrow) KitLineStorage());
    if (!storage)
        return EngineResult::kOutOfMemory;
    {
        const CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
        CXEKTextUnitEnumerator walk(CreateObjectIterator(kXEKKindText));
        while (walk.Next()) {
            // ID 0 asks for every text object; another ID ends the walk at its first match.
            if (objectId != 0 && walk.CurrentObject()->id != objectId)
                continue;
            if (const int result = KitAddObjectLines(walk, *storage); result != EngineResult::kOk)
                return result;
            if (objectId != 0)
                break;
        }
    }
    // A wanted object that was not met is an error, whereas asking with 0 on a page without text
    // objects succeeds with counts of 0.
    if (objectId != 0 && storage->objects.empty())
        return EngineResult::kInvalidArgument;
    // The pointers are set only now because growing vectors move their elements, and a short
    // string can keep its characters inside the moved object.
    for (size_t i = 0; i < storage->lines.size(); ++i) {
        storage->lines[i].text = storage->texts[i].c_str();
        storage->lines[i].length = static_cast<int32_t>(storage->texts[i].size());
        storage->lines[i].rightEdges = storage->edges[i].data();
    }
    out->objects = storage->objects.data();
    out->objectCount = static_cast<uint32_t>(storage->objects.size());
    out->lines = storage->lines.data();
    out->lineCount = static_cast<uint32_t>(storage->lines.size());
    // Handing over the storage keeps its vectors, and with them the pointers above, alive until
    // FreeTextLines deletes it.
    out->storage = storage.release();
    return EngineResult::kOk;
}

void CXEKPage::FreeTextLines(XEKTextLines* lines)
{
    if (lines == nullptr)
        return;
    // The record holds the storage untyped, so this must be a pointer that GetTextLines set, or
    // null. The reset afterwards leaves no pointer into the deleted storage.
    delete static_cast<KitLineStorage*>(lines->storage);
    *lines = XEKTextLines();
}

int CXEKPage::GetObjectState(int32_t objectId)
{
    CXEKPageObject* object = GetObjectById(objectId);
    if (object == nullptr)
        return -1;
    // The states are looked up by the object's address, not its ID. Without a state table the
    // answer is 0, while -1 means no such object.
    return m_objectStates != nullptr ? m_objectStates->HideOf(reinterpret_cast<uintptr_t>(object)) : 0;
}
