/*
 * Finds the value stored under a key in a tree of dictionaries without reading the whole tree.
 * Find and Lookup both start LookupNode, which rejects a node by its Limits, searches the pairs of
 * a node that has Names, or picks a kid and calls itself. The sign it returns steers the binary
 * search one level up, so pairs and kids must be in strcmp order for a key to be found reliably.
 */
#include "Engine/PDF/Document/NameTree.h"

#include <cstring>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// The key text of a string element; null when the element is no string or
// its text has no narrow form.
const char* KeyText(const CDPKValue& value)
{
    CDPKString* text = value.GetString();
    return text != nullptr ? text->GetUnicodeText() : nullptr;
}

// A node's identity on the search path: indirect nodes by object number,
// direct ones by address.
std::pair<int, const void*> NodeIdentity(const CDPKValue& node)
{
    const CDPKObject* object = node.GetObject();
    if (object != nullptr && object->IsIndirect())
        return {object->GetObjNum(), nullptr};
    return {-1, object};
}

} // namespace

CDPKValue CDPKNameTree::Find(const char* key, const CDPKValue& root)
{
    CDPKValue out;
    Lookup(key, root, out);
    if (out.IsNone())
        out.SetNull();
    return out;
}

int CDPKNameTree::Lookup(const char* key, const CDPKValue& node, CDPKValue& out)
{
    NodeSet path;
    return LookupNode(key, node, out, path, 0);
}

int CDPKNameTree::LookupNode(const char* key, const CDPKValue& node, CDPKValue& out, NodeSet& path, int depth)
{
    out.SetNull();
    const CDPKDict* dict = node.GetDict();
    if (dict == nullptr || key == nullptr)
        return 0;
    CDPKValue limits;
    dict->Get(limits, DPKNames::Limits);
    if (const CDPKArray* bounds = limits.GetArray(); bounds != nullptr) {
        CDPKValue low;
        CDPKValue high;
        bounds->GetAt(low, 0);
        bounds->GetAt(high, 1);
        const char* first = KeyText(low);
        const char* last = KeyText(high);
        // Without two readable bounds the node is searched as if the key lay in its range.
        if (first != nullptr && last != nullptr) {
            if (std::strcmp(key, first) < 0)
                return -1;
            if (std::strcmp(key, last) > 0)
                return 1;
        }
    }

    CDPKValue names;
    dict->Get(names, DPKNames::Names);
    if (const CDPKArray* pairs = names.GetArray(); pairs != nullptr) {
        int lo = 0;
        // Names alternates keys and values, so seven elements make three pairs: hi is 2, and mid 1
        // reads the key at 2 and the value at 3. An empty array gives hi -1 and skips the loop.
        int hi = pairs->GetCount() / 2 - 1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            CDPKValue element;
            pairs->GetAt(element, 2 * mid);
            const char* text = KeyText(element);
            if (text == nullptr)
                break;
            const int order = std::strcmp(key, text);
            if (order == 0) {
                pairs->GetAt(out, 2 * mid + 1);
                break;
            }
            if (order < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return 0;
    }

    CDPKValue kidsValue;
    dict->Get(kidsValue, DPKNames::Kids);
    const CDPKArray* kids = kidsValue.GetArray();
    if (kids == nullptr || depth >= kMaxDepth)
        return 0;
    // A kid already on the path is a loop in a damaged file.
    const auto self = NodeIdentity(node);
    if (!path.insert(self).second)
        return 0;
    int lo = 0;
    int hi = kids->GetCount() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        CDPKValue kid;
        kids->GetAt(kid, mid);
        if (!kid.IsDict() || path.count(NodeIdentity(kid)) != 0)
            break;
        const int r = LookupNode(key, kid, out, path, depth + 1);
        // 0 means the key belongs to this kid's range, found or not, so no sibling is tried.
        if (r == 0)
            break;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // The path holds only the nodes from the root down to the current one, so a node is taken off
    // once its kids are done. The breaks above lead here too.
    path.erase(self);
    return 0;
}
