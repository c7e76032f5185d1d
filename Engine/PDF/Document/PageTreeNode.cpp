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
    // The root of a tree whose Count was not believed takes the pages the
    // catalog counted.
    const bool counted = parent == nullptr && document != nullptr && document->CountedPages() >= 0;
    if (!counted && (!count.IsInteger() || count.GetInteger() < 0)) {
        m_attributes.reset();
        return false;
    }
    int pages = counted ? document->CountedPages() : count.GetInteger();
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
    m_resumeIndex = first;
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

const CDPKArray* CDPKPageTreeNode::OwnKids(CDPKValue& holder) const
{
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr || !m_ownsKids)
        return nullptr;
    dict->Get(holder, DPKNames::Kids);
    return holder.GetArray();
}

bool CDPKPageTreeNode::IndexKids(int stop)
{
    if (m_indexed || stop < m_resumeIndex)
        return !m_indexFailed;
    CDPKValue kidsValue;
    const CDPKArray* kids = OwnKids(kidsValue);
    if (kids == nullptr)
        return false;

    // The walk goes on where the last one stopped, so a book read page by
    // page resolves each kid once. It visits the kids in the order a whole
    // walk would, and the first place of a Pages object or page number
    // stays the one that a whole walk at open would have found.
    int i = m_resumeIndex;
    for (int k = m_resumeKid; k < kids->GetCount(); ++k) {
        if (static_cast<size_t>(k) == m_kidSlots.size()) {
            m_kidSlots.emplace_back();
            if (!VisitKid(*kids, k, i)) {
                m_indexFailed = true;
                continue;
            }
        }
        CDPKPageTreeNode* node = m_kidSlots[static_cast<size_t>(k)].get();
        if (node == nullptr) {
            // A page kid: its index was given on the visit.
            if (i - 1 >= stop) {
                m_resumeKid = k + 1;
                m_resumeIndex = i;
                return !m_indexFailed;
            }
            continue;
        }
        node->IndexKids(stop);
        if (node->m_last >= stop && !node->m_indexed) {
            m_resumeKid = k;
            m_resumeIndex = i;
            return !m_indexFailed;
        }
        i = node->m_last + 1;
        if (node->m_last >= stop) {
            m_resumeKid = k + 1;
            m_resumeIndex = i;
            return !m_indexFailed;
        }
    }
    m_resumeKid = kids->GetCount();
    m_resumeIndex = i;
    m_indexed = true;
    return !m_indexFailed;
}

bool CDPKPageTreeNode::VisitKid(const CDPKArray& kids, int k, int& i)
{
    CDPKValue kid;
    kids.GetAt(kid, k);
    CDPKDict* kidDict = kid.GetDict();
    if (kidDict == nullptr)
        return true;
    if (kidDict->HasType(DPKNames::Page)) {
        // Kids beyond the node's Count have no index.
        if (i > m_last)
            return true;
        const CDPKObject* object = kid.GetObject();
        const int number = object->IsIndirect() ? object->GetObjNum() : -1;
        if (m_document != nullptr)
            m_document->RegisterPageNumber(number, i);
        m_directPages.push_back(i);
        m_directNumbers.push_back(number);
        ++i;
        return true;
    }
    if (!kidDict->HasType(DPKNames::Pages) || IsOnPath(kid) || Depth() + 1 >= kMaxDepth) {
        // Another Type, a node too deep or one that leads back up the
        // path: skipped without an index.
        return false;
    }
    // Beyond the Count, as for pages.
    if (i > m_last)
        return true;
    if (m_document != nullptr && !m_document->ClaimTreeObject(kid)) {
        // Listed before elsewhere in the tree.
        return false;
    }
    auto node = std::make_unique<CDPKPageTreeNode>();
    if (!node->Init(m_document, m_parser, kid, this, m_attributes.get(), i))
        return false;
    m_childNodes.push_back(node.get());
    m_kidSlots[static_cast<size_t>(k)] = std::move(node);
    return true;
}

bool CDPKPageTreeNode::LoadKids(int stop)
{
    const bool indexed = IndexKids(stop);
    CDPKValue kidsValue;
    const CDPKArray* kids = OwnKids(kidsValue);
    if (kids == nullptr)
        return false;
    // The direct pages up to stop, as the index walk numbered them; the
    // walk has visited every kid that holds an index up to stop.
    bool result = indexed;
    size_t page = 0;
    int i = m_first;
    for (size_t k = 0; k < m_kidSlots.size() && static_cast<int>(k) < kids->GetCount(); ++k) {
        if (const CDPKPageTreeNode* node = m_kidSlots[k].get(); node != nullptr) {
            if (node->m_last >= stop)
                return result;
            i = node->m_last + 1;
            continue;
        }
        if (page >= m_directPages.size() || m_directPages[page] != i)
            continue;
        CDPKValue kid;
        kids->GetAt(kid, static_cast<int>(k));
        const CDPKDict* kidDict = kid.GetDict();
        if (kidDict == nullptr || !kidDict->HasType(DPKNames::Page))
            continue;
        ++page;
        if (m_document != nullptr && m_document->PeekPage(i) == nullptr) {
            m_document->BuildPageList(m_parser, kid, this, i);
            if (m_document->PeekPage(i) == nullptr)
                result = false;
        }
        if (i >= stop)
            return result;
        ++i;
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
    IndexKids(index);
    for (CDPKPageTreeNode* child : m_childNodes) {
        CDPKPageTreeNode* found = child->FindNode(index);
        if (found != nullptr)
            return found;
    }
    return this;
}
