/*
 * Walks page objects one at a time, keeping its place between calls to Next. NextBlock supplies
 * the top-level blocks layer by layer, and a pair of parallel stacks remembers where to resume
 * after a nested block. A composite unit is handed to a child iterator, which then answers for
 * Next and GetObject until it runs out. Init must come first for a walk over real layers, and
 * GetObject and GetTransform describe the object on which Next last returned true.
 */
#include "Engine/VELM/PageContent/PageObjectIterator.h"

#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

CXEKPageObjectIterator::~CXEKPageObjectIterator() = default;

// Leaves depth, intoComposites and runMode alone, so options set earlier survive a restart and a
// child keeps the depth its parent gave it.
void CXEKPageObjectIterator::Init(const std::vector<CXEKLayer*>* layerList, int kind)
{
    layers = layerList;
    kindFilter = kind;
    layerPos = 0;
    blockPos = 0;
    listStack.clear();
    posStack.clear();
    list = nullptr;
    pos = 0;
    nested.reset();
    started = false;
    done = false;
}

// Treats an empty block like a missing one, so the walk does not open a list with nothing in it.
const std::vector<CXEKNode*>* CXEKPageObjectIterator::BlockItems(const CXEKPageBlock* block) const
{
    return block != nullptr && block->items != nullptr && !block->items->empty() ? block->items : nullptr;
}

// Resumable: blockPos is already past the block it returns, and goes back to 0 when the loop moves
// to the next layer.
bool CXEKPageObjectIterator::NextBlock()
{
    if (layers == nullptr)
        return false;
    for (; layerPos < layers->size(); ++layerPos, blockPos = 0) {
        const CXEKLayer* layer = (*layers)[layerPos];
        if (layer == nullptr || layer->pageBlock == nullptr)
            continue;
        while (blockPos < layer->pageBlock->size()) {
            const std::vector<CXEKNode*>* items = BlockItems((*layer->pageBlock)[blockPos++]);
            if (items != nullptr) {
                list = items;
                pos = 0;
                return true;
            }
        }
    }
    return false;
}

bool CXEKPageObjectIterator::Next()
{
    if (done)
        return false;
    if (nested != nullptr) {
        if (nested->Next())
            return true;
        nested.reset();
    }
    if (!started) {
        started = true;
        if (!NextBlock()) {
            done = true;
            return false;
        }
    } else {
        // The position still rests on the object returned last, or on the composite whose child
        // walk has just ended, so step past it.
        ++pos;
    }
    for (;;) {
        if (list == nullptr || pos >= list->size()) {
            if (!listStack.empty()) {
                list = listStack.back();
                pos = posStack.back();
                listStack.pop_back();
                posStack.pop_back();
                continue;
            }
            if (!NextBlock()) {
                done = true;
                return false;
            }
            continue;
        }
        CXEKNode* item = (*list)[pos];
        if (auto* block = dynamic_cast<CXEKPageBlock*>(item)) {
            if (const std::vector<CXEKNode*>* items = BlockItems(block)) {
                listStack.push_back(list);
                // Saves the place after the block: for a block at index 2 the outer list resumes
                // at 3 and does not enter it again.
                posStack.push_back(pos + 1);
                list = items;
                pos = 0;
                continue;
            }
            ++pos;
            continue;
        }
        auto* object = dynamic_cast<CXEKPageObject*>(item);
        if (object == nullptr || object->unit == nullptr) {
            ++pos;
            continue;
        }
        const int kind = object->unit->GetKind();
        // When composites are entered, the composite itself is not returned, even if it has no
        // content or the depth limit is reached. Otherwise it is treated like other units and
        // meets the kind filter.
        if (kind == kXEKKindComposite && intoComposites) {
            const auto* composite = dynamic_cast<const CXEKCompositeUnit*>(object->unit);
            if (composite != nullptr && composite->content != nullptr && depth < kMaxDepth) {
                nested.reset(new CXEKPageObjectIterator());
                nested->depth = depth + 1;
                nested->Init(composite->content->layer, kindFilter);
                nested->SetIntoComposites(true);
                if (nested->Next())
                    return true;
                // Nothing inside matched; the child must go, or GetObject would go on asking it.
                nested.reset();
            }
            ++pos;
            continue;
        }
        if (kindFilter != 0 && kind != kindFilter) {
            ++pos;
            continue;
        }
        return true;
    }
}

CXEKPageObject* CXEKPageObjectIterator::GetObject() const
{
    if (nested != nullptr)
        return nested->GetObject();
    if (list == nullptr || pos >= list->size() || done)
        return nullptr;
    return dynamic_cast<CXEKPageObject*>((*list)[pos]);
}

// While a child walks, pos stays on the composite, so its ctm is applied after the inner matrix.
// An inner e of 3 under a composite with a = 2 and e = 10 gives 16. The reference is to a member
// that the next call overwrites.
const CFloatMatrix& CXEKPageObjectIterator::GetTransform()
{
    CXEKPageObject* own = list != nullptr && pos < list->size() ? dynamic_cast<CXEKPageObject*>((*list)[pos]) : nullptr;
    const CFloatMatrix here = own != nullptr ? own->ctm : CFloatMatrix();
    if (nested != nullptr)
        CFloatMatrix::Concat(nested->GetTransform(), here, matrix);
    else
        matrix = here;
    return matrix;
}
