#include "Engine/PDF/Document/PageTreeNode.h"

#include <algorithm>
#include <climits>

#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Document/PageAttributes.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/Parser.h"

namespace {

// Two values are the same PDF object: the same indirect object, or the same
// direct one.
bool SameObject(const CDPKValue& a, const CDPKValue& b)
{
    const CDPKObject* x = a.GetObject();
    const CDPKObject* y = b.GetObject();
    if (x == nullptr || y == nullptr)
        return false;
    if (x == y)
        return true;
    return x->IsIndirect() && y->IsIndirect() && x->GetObjNum() == y->GetObjNum() &&
           x->GetGenNum() == y->GetGenNum();
}

} // namespace

CDPKPageTreeNode::CDPKPageTreeNode() = default;

CDPKPageTreeNode::~CDPKPageTreeNode() = default;

bool CDPKPageTreeNode::Init(DPKCatalogState* document, CDPKParser* parser, const CDPKValue& dictionary,
                            CDPKPageTreeNode* parent, const CDPKPageAttributes* parentAttributes, int first)
{
    m_first = first;
    m_attributes = std::make_unique<CDPKPageAttributes>(parentAttributes, dictionary);
    m_dictionary = dictionary;
    m_parser = parser;
    m_parent = parent;
    m_document = document;
    const CDPKDict* dict = dictionary.GetDict();
    if (dict == nullptr)
        return true;

    CDPKValue count;
    dict->Get(count, DPKNames::Count);
    if (!count.IsInteger() || count.GetInteger() < 0) {
        m_attributes.reset();
        return false;
    }
    int pages = count.GetInteger();
    if (parent != nullptr) {
        // A child cannot hold more pages than its parent has left from first
        // on; its own Count only sizes the table of object numbers, so a
        // larger one is cut to what the parent's range can reach.
        pages = std::min(pages, std::max(0, parent->m_last - first + 1));
    } else if (document != nullptr && pages > document->PageLimit()) {
        // More pages than the file declares objects: refused before the
        // table of object numbers is made.
        m_attributes.reset();
        return false;
    }
    m_last = first + pages - 1;
    // A Kids array is walked by one node only.
    CDPKValue kids;
    dict->Get(kids, DPKNames::Kids);
    m_ownsKids = !kids.IsArray() || document == nullptr || document->ClaimTreeObject(kids);
    IndexKids(INT_MAX);
    return true;
}

int CDPKPageTreeNode::Depth() const
{
    int depth = 0;
    for (const CDPKPageTreeNode* node = m_parent; node != nullptr; node = node->m_parent)
        ++depth;
    return depth;
}

bool CDPKPageTreeNode::IsOnPath(const CDPKValue& kid) const
{
    for (const CDPKPageTreeNode* node = this; node != nullptr; node = node->m_parent) {
        if (SameObject(kid, node->m_dictionary))
            return true;
    }
    return false;
}

int CDPKPageTreeNode::ObjectNumberAt(int index) const
{
    const auto it = std::lower_bound(m_directPages.begin(), m_directPages.end(), index);
    if (it == m_directPages.end() || *it != index)
        return 0;
    return m_directNumbers[static_cast<size_t>(it - m_directPages.begin())];
}

bool CDPKPageTreeNode::IndexKids(int stop)
{
    return Walk(stop, false);
}

bool CDPKPageTreeNode::LoadKids(int stop)
{
    return Walk(stop, true);
}

bool CDPKPageTreeNode::Walk(int stop, bool makePages)
{
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr || !m_ownsKids)
        return false;
    CDPKValue kidsValue;
    dict->Get(kidsValue, DPKNames::Kids);
    const CDPKArray* kids = kidsValue.GetArray();
    if (kids == nullptr)
        return false;
    m_kidSlots.reserve(static_cast<size_t>(kids->GetCount()));

    int i = m_first;
    bool result = true;
    for (int k = 0; k < kids->GetCount(); ++k) {
        bool firstVisit = false;
        if (static_cast<size_t>(k) < m_kidSlots.size()) {
            const CDPKPageTreeNode* node = m_kidSlots[static_cast<size_t>(k)].get();
            if (node != nullptr) {
                if (node->m_last >= stop)
                    return result;
                i = node->m_last + 1;
                continue;
            }
        } else {
            m_kidSlots.emplace_back();
            firstVisit = true;
        }

        CDPKValue kid;
        kids->GetAt(kid, k);
        CDPKDict* kidDict = kid.GetDict();
        if (kidDict == nullptr)
            continue;
        if (kidDict->HasType(DPKNames::Page)) {
            // Kids beyond the node's Count have no index.
            if (i > m_last)
                continue;
            if (makePages) {
                if (m_document != nullptr && m_document->PeekPage(i) == nullptr) {
                    m_document->BuildPageList(m_parser, kid, this, i);
                    if (m_document->PeekPage(i) == nullptr)
                        result = false;
                }
            } else {
                const CDPKObject* object = kid.GetObject();
                const int number = object->IsIndirect() ? object->GetObjNum() : -1;
                if (m_document != nullptr)
                    m_document->RegisterPageNumber(number, i);
                if (firstVisit) {
                    m_directPages.push_back(i);
                    m_directNumbers.push_back(number);
                }
            }
            if (i >= stop)
                return result;
            ++i;
        } else if (kidDict->HasType(DPKNames::Pages) && !IsOnPath(kid) && Depth() + 1 < kMaxDepth) {
            std::unique_ptr<CDPKPageTreeNode>& slot = m_kidSlots[static_cast<size_t>(k)];
            // Beyond the Count, as for pages.
            if (i > m_last)
                continue;
            if (slot == nullptr && m_document != nullptr && !m_document->ClaimTreeObject(kid)) {
                // Listed before elsewhere in the tree.
                result = false;
                continue;
            }
            if (slot == nullptr) {
                auto node = std::make_unique<CDPKPageTreeNode>();
                if (node->Init(m_document, m_parser, kid, this, m_attributes.get(), i)) {
                    if (firstVisit)
                        m_childNodes.push_back(node.get());
                    slot = std::move(node);
                } else {
                    result = false;
                }
            }
            if (slot != nullptr) {
                i = slot->m_last + 1;
                if (slot->m_last >= stop)
                    return result;
            }
        } else {
            // Another Type, a node too deep or one that leads back up the
            // path: skipped without an index.
            result = false;
        }
    }
    return result;
}

int CDPKPageTreeNode::LoadPage(int index)
{
    if (index < m_first || index > m_last)
        return 0;
    CDPKPageTreeNode* q = FindNode(index);
    if (q != nullptr && m_parser != nullptr && m_document != nullptr) {
        const int number = q->ObjectNumberAt(index);
        if (number > 0) {
            CDPKValue page;
            m_parser->LoadObject(page, number, 0);
            const CDPKDict* pageDict = page.GetDict();
            if (pageDict != nullptr && pageDict->HasType(DPKNames::Page)) {
                m_document->BuildPageList(m_parser, page, q, index);
                return 1;
            }
        }
    }
    if (!LoadKids(index))
        return 0;
    int b = m_first;
    for (const auto& slot : m_kidSlots) {
        if (slot != nullptr) {
            if (slot->m_last < index) {
                b = slot->m_last + 1;
            } else if (slot->m_first <= index) {
                return slot->LoadPage(index);
            }
        } else {
            if (b == index)
                return 1;
            ++b;
        }
    }
    return 0;
}

CDPKPageTreeNode* CDPKPageTreeNode::FindNode(int index)
{
    if (index < m_first || index > m_last)
        return nullptr;
    for (CDPKPageTreeNode* child : m_childNodes) {
        CDPKPageTreeNode* found = child->FindNode(index);
        if (found != nullptr)
            return found;
    }
    return this;
}
