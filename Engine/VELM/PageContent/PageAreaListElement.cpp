/*
 * Keeps the clip areas of a page area list as stored records, with the unit and draw parameter
 * each one refers to held in two lists beside them under the same index. The list answers lookups,
 * while its companion makes the edits. The side lists may be shorter than the records but must
 * never be shifted against them, so adding, removing and clearing touch all three. Each edit ends
 * in Changed(), which reports the change and refreshes the page object that holds the list.
 */
#include <algorithm>
#include <memory>
#include <new>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

CXEKElement* CXEKPageAreaList::GetElement() { return EnsureElement(); }

CXEKPageAreaListElement* CXEKPageAreaList::EnsureElement() { return EnsureCompanion<CXEKPageAreaListElement>(); }

void* CXEKPageAreaList::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kInterfaceId)
        return this;
    // The companion answers this ID itself and hands other IDs back to the list, so the two
    // queries cannot call each other without end.
    if (interfaceId == kElementInterfaceId)
        return EnsureElement();
    return nullptr;
}

int CXEKPageAreaList::GetArea(int index, CXEKGraphicUnit** unit, CFloatMatrix* ctm,
                              const CXEKDrawParam** drawParam) const
{
    if (index < 0 || index >= GetAreaCount())
        return EngineResult::kInvalidArgument;
    const auto at = static_cast<size_t>(index);
    // Each output is optional, and an area whose unit has not been resolved gives null with kOk.
    if (unit != nullptr)
        *unit = at < m_units.size() ? m_units[at] : nullptr;
    if (drawParam != nullptr)
        *drawParam = at < m_drawParams.size() ? m_drawParams[at] : nullptr;
    if (ctm != nullptr)
        *ctm = (*area)[at].ctm;
    return EngineResult::kOk;
}

void* CXEKPageAreaListElement::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKPageAreaList::kElementInterfaceId)
        return this;
    return List().QueryInterface(interfaceId);
}

int CXEKPageAreaListElement::AddArea(CXEKGraphicUnit* unit, const CFloatMatrix& matrix,
                                     const CXEKDrawParam* drawParam)
{
    if (unit == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPageAreaList& list = List();
    try {
        if (list.area == nullptr)
            list.area = new std::vector<XEKClipArea>();
        // The record keeps the IDs, with 0 for no draw parameter; the pointers go only into the
        // side lists.
        XEKClipArea item;
        item.ctm = matrix;
        item.pageObject = unit->id;
        item.drawParam = drawParam != nullptr ? drawParam->id : 0;
        // The resolved units run beside the records; a list not yet
        // resolved gets empty places up to the new area.
        list.m_units.resize(list.area->size(), nullptr);
        list.m_drawParams.resize(list.area->size(), nullptr);
        list.area->push_back(item);
        list.m_units.push_back(unit);
        list.m_drawParams.push_back(drawParam);
    } catch (const std::bad_alloc&) {
        if (list.area != nullptr) {
            // Trimming keeps the side lists from outgrowing the records; shorter ones are fine, as
            // GetArea() reads missing places as null.
            list.m_units.resize(std::min(list.m_units.size(), list.area->size()));
            list.m_drawParams.resize(std::min(list.m_drawParams.size(), list.area->size()));
        }
        return EngineResult::kOutOfMemory;
    }
    Changed();
    return EngineResult::kOk;
}

int CXEKPageAreaListElement::RemoveArea(int index)
{
    CXEKPageAreaList& list = List();
    if (index < 0 || index >= list.GetAreaCount())
        return EngineResult::kInvalidArgument;
    const auto at = static_cast<size_t>(index);
    list.area->erase(list.area->begin() + index);
    // A side list that ends before this index has nothing to drop, and the later places still line
    // up.
    if (at < list.m_units.size())
        list.m_units.erase(list.m_units.begin() + index);
    if (at < list.m_drawParams.size())
        list.m_drawParams.erase(list.m_drawParams.begin() + index);
    Changed();
    return EngineResult::kOk;
}

void CXEKPageAreaListElement::Clear()
{
    CXEKPageAreaList& list = List();
    delete list.area;
    list.area = nullptr;
    list.m_units.clear();
    list.m_drawParams.clear();
    Changed();
}

void CXEKPageAreaListElement::Offset(double dx, double dy)
{
    List().Offset(dx, dy);
    Changed();
}

void CXEKPageAreaListElement::Transform(const CFloatMatrix& m)
{
    List().Transform(m);
    Changed();
}

void CXEKPageAreaListElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKPageAreaList& list = List();
    const CXEKIDMap* map = context != nullptr ? context->GetIDMap() : nullptr;
    if (map != nullptr && list.area != nullptr) {
        for (XEKClipArea& item : *list.area) {
            item.pageObject = map->Translate(item.pageObject);
            // 0 means no draw parameter and must stay 0, so it is not looked up in the map.
            if (item.drawParam != 0)
                item.drawParam = map->Translate(item.drawParam);
        }
    }
    if (auto* object = dynamic_cast<CXEKPageObject*>(list.GetParent()))
        object->Refresh();
    CXEKElement::SetContext(context, copy);
}

void CXEKPageAreaListElement::Changed()
{
    SetModified();
    // The cast gives null for a list without a parent or held by another kind of node; then only
    // the change report is made.
    if (auto* object = dynamic_cast<CXEKPageObject*>(List().GetParent()))
        object->Refresh();
}
