#include "Engine/VELM/Structure/PageStoryLink.h"

#include <algorithm>
#include <new>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

// Edits of the piece's assignment.
enum { kSet, kAdd, kRemove };

// Whether a page object is left anywhere in the block or below it.
bool HoldsObjects(CXEKPageBlock& block)
{
    std::vector<CXEKPageBlock*> blocks;
    block.CollectBlocks(blocks);
    for (const CXEKPageBlock* b : blocks) {
        for (int i = 0; i < b->GetChildCount(); ++i) {
            if (dynamic_cast<const CXEKPageBlock*>(b->GetChild(i)) == nullptr)
                return true;
        }
    }
    return false;
}

} // namespace

CXEKPageStoryLink::CXEKPageStoryLink(CXEKPage* page, CXEKDoc* doc) : m_page(page), m_doc(doc)
{
    m_valid = Build() == EngineResult::kOk;
}

void* CXEKPageStoryLink::QueryInterface(int interfaceId)
{
    if (interfaceId == kInterfaceId)
        return this;
    return m_page != nullptr ? m_page->QueryInterface(interfaceId) : nullptr;
}

void CXEKPageStoryLink::Rebuild()
{
    // Page edits do not report here, and a record may name an object an
    // edit has since destroyed: every operation reads the page afresh.
    m_valid = Build() == EngineResult::kOk;
}

void CXEKPageStoryLink::CollectItemsOf(int32_t id, std::vector<CXEKNode*>& out) const
{
    if (CXEKPageObject* object = m_page->GetObjectById(id)) {
        // A page object stands for itself, as its block would give it.
        if (object->GetUnit() != nullptr)
            out.push_back(object);
        return;
    }
    CXEKPageContent* content = m_page->GetContent();
    if (content == nullptr)
        return;
    for (int l = 0; l < content->GetLayerCount(); ++l) {
        std::vector<CXEKPageBlock*> blocks;
        CXEKLayer* layer = content->GetLayer(l);
        for (int b = 0; b < layer->GetBlockCount(); ++b)
            layer->GetBlock(b)->CollectBlocks(blocks);
        for (CXEKPageBlock* block : blocks) {
            if (block->id == id) {
                block->CollectReflowItems(out, 1);
                return;
            }
        }
    }
}

int CXEKPageStoryLink::Build()
{
    m_stale = false;
    m_pieces.clear();
    m_records.clear();
    m_index.clear();
    if (m_page == nullptr || m_doc == nullptr)
        return EngineResult::kFailed;
    CXEKStructureDoc* structure = m_doc->GetStructureDocObject();
    // Pieces live in a story part; a story derived from the pages has none.
    if (structure == nullptr || structure->GetMode() != 0)
        return EngineResult::kFailed;
    // The story is read in the background: the whole of it must be there
    // before its pieces are walked.
    if (const int loaded = structure->EnsureLoaded(); loaded != EngineResult::kOk)
        return loaded;
    const int32_t pageID = m_doc->GetPageId(m_page->GetPageIndex());
    std::vector<CXEKStructItem*> paragraphs;
    XEKCollectParagraphs(structure->story, paragraphs);
    for (const CXEKStructItem* paragraph : paragraphs) {
        for (int n = 0; n < paragraph->GetFragmentCount(); ++n) {
            const CXEKFragment* fragment = paragraph->GetFragment(n);
            if (fragment->pageID != pageID)
                continue;
            for (int i = 0; i < fragment->GetChildCount(); ++i) {
                if (auto* piece = dynamic_cast<CXEKPiece*>(fragment->GetChild(i)))
                    m_pieces.push_back(piece);
            }
        }
    }
    // Which piece each item of the pieces' blocks belongs to; an item that
    // two pieces name stays with the first.
    std::map<const CXEKNode*, CXEKPiece*> owner;
    for (CXEKPiece* piece : m_pieces) {
        if (piece->referenceBlockList == nullptr)
            continue;
        for (const int id : *piece->referenceBlockList) {
            std::vector<CXEKNode*> items;
            CollectItemsOf(id, items);
            for (const CXEKNode* item : items)
                owner.emplace(item, piece);
        }
    }
    CXEKPageContent* content = m_page->GetContent();
    for (int l = 0; content != nullptr && l < content->GetLayerCount(); ++l) {
        CXEKLayer* layer = content->GetLayer(l);
        for (int b = 0; b < layer->GetBlockCount(); ++b) {
            CXEKPageBlock* block = layer->GetBlock(b);
            std::vector<CXEKNode*> items;
            block->CollectReflowItems(items, 1);
            for (CXEKNode* item : items) {
                // An item met twice keeps its first record.
                if (!m_index.emplace(item, m_records.size()).second)
                    continue;
                const auto named = owner.find(item);
                m_records.push_back({item, named != owner.end() ? named->second : nullptr, block, layer});
            }
        }
    }
    return EngineResult::kOk;
}

int CXEKPageStoryLink::GetPieceObjects(CXEKPiece* piece, CXEKNode*** out, int32_t* count)
{
    if (out != nullptr)
        *out = nullptr;
    if (count != nullptr)
        *count = 0;
    if (m_stale)
        Rebuild();
    if (!m_valid || piece == nullptr || out == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    if (piece->referenceBlockList == nullptr)
        return kPieceWithoutBlocks;
    std::vector<CXEKNode*> items;
    for (const int id : *piece->referenceBlockList)
        CollectItemsOf(id, items);
    if (items.empty())
        return EngineResult::kOk;
    auto* array = new (std::nothrow) CXEKNode*[items.size()];
    if (array == nullptr)
        return EngineResult::kOutOfMemory;
    std::copy(items.begin(), items.end(), array);
    *out = array;
    *count = static_cast<int32_t>(items.size());
    return EngineResult::kOk;
}

void CXEKPageStoryLink::Unlink(CXEKPiece* piece)
{
    CXEKNode** items = nullptr;
    int32_t count = 0;
    if (GetPieceObjects(piece, &items, &count) != EngineResult::kOk)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const auto at = m_index.find(items[i]);
        if (at != m_index.end() && m_records[at->second].piece == piece)
            m_records[at->second].piece = nullptr;
    }
    ReleaseBuffer(items);
}

void CXEKPageStoryLink::Assign(CXEKPiece* piece, CXEKNode* const* objects, int32_t count, bool take)
{
    for (int32_t i = 0; i < count; ++i) {
        const auto at = m_index.find(objects[i]);
        if (at == m_index.end())
            continue;
        Record& record = m_records[at->second];
        if (take)
            record.piece = piece;
        else if (record.piece == piece)
            record.piece = nullptr;
    }
}

int CXEKPageStoryLink::Apply()
{
    // One new block per run of records of one old block and one piece, all
    // made before anything moves: without memory the page stays as it was.
    std::vector<CXEKPageBlock*> made;
    for (size_t r = 0; r < m_records.size(); ++r) {
        if (r > 0 && m_records[r].block == m_records[r - 1].block && m_records[r].piece == m_records[r - 1].piece)
            continue;
        auto* block = new (std::nothrow) CXEKPageBlock();
        if (block == nullptr || (block->items = new (std::nothrow) std::vector<CXEKNode*>()) == nullptr) {
            delete block;
            for (CXEKPageBlock* done : made)
                delete done;
            return EngineResult::kOutOfMemory;
        }
        made.push_back(block);
    }
    for (CXEKPiece* piece : m_pieces) {
        if (piece->referenceBlockList != nullptr)
            piece->referenceBlockList->clear();
    }
    // Every item leaves its old block. A block that still holds page objects
    // no reflow reaches (a block kept out of reflow, an object without its
    // unit) stays with them and keeps its IDs; the others give theirs to the
    // new blocks.
    std::set<int32_t> spare;
    std::map<CXEKPageBlock*, bool> keep;
    CXEKPageContent* content = m_page->GetContent();
    for (int l = 0; content != nullptr && l < content->GetLayerCount(); ++l) {
        CXEKLayer* layer = content->GetLayer(l);
        for (int b = 0; b < layer->GetBlockCount(); ++b) {
            std::vector<int32_t> ids;
            layer->GetBlock(b)->CollectBlockIDs(ids);
            spare.insert(ids.begin(), ids.end());
            keep[layer->GetBlock(b)] = true;
        }
    }
    for (const Record& record : m_records) {
        CXEKPageBlock* parent = record.block->FindParentBlock(record.item);
        if (parent != nullptr && parent->items != nullptr) {
            auto& items = *parent->items;
            items.erase(std::remove(items.begin(), items.end(), record.item), items.end());
        }
        keep[record.block] = false;
    }
    for (auto& [block, kept] : keep) {
        kept = kept || HoldsObjects(*block);
        if (kept) {
            std::vector<int32_t> ids;
            block->CollectBlockIDs(ids);
            for (const int32_t id : ids)
                spare.erase(id);
        }
    }
    // The new blocks take the smallest free IDs in content order.
    CXEKDocContext* context = m_page->GetContext();
    std::map<CXEKPageBlock*, std::vector<CXEKPageBlock*>> replacing;
    size_t next = 0;
    CXEKPageBlock* current = nullptr;
    for (size_t r = 0; r < m_records.size(); ++r) {
        const Record& record = m_records[r];
        if (current == nullptr || record.block != m_records[r - 1].block || record.piece != m_records[r - 1].piece) {
            current = made[next++];
            if (!spare.empty()) {
                current->id = *spare.begin();
                spare.erase(spare.begin());
            } else {
                current->id = context != nullptr ? context->NextUnitID() : 0;
            }
            current->SetParent(record.layer);
            replacing[record.block].push_back(current);
            if (record.piece != nullptr) {
                if (record.piece->referenceBlockList == nullptr)
                    record.piece->referenceBlockList = std::make_unique<std::vector<int>>();
                record.piece->referenceBlockList->push_back(current->id);
            }
        }
        current->items->push_back(record.item);
        record.item->SetParent(current);
    }
    // Each old block gives way to its new blocks, and stays after them when
    // it kept something.
    for (int l = 0; content != nullptr && l < content->GetLayerCount(); ++l) {
        CXEKLayer* layer = content->GetLayer(l);
        if (layer->pageBlock == nullptr)
            continue;
        std::vector<CXEKPageBlock*> blocks;
        for (CXEKPageBlock* block : *layer->pageBlock) {
            const std::vector<CXEKPageBlock*>& instead = replacing[block];
            blocks.insert(blocks.end(), instead.begin(), instead.end());
            if (keep[block])
                blocks.push_back(block);
            else
                delete block;
        }
        *layer->pageBlock = std::move(blocks);
    }
    m_page->ClearObjectMap();
    if (CXEKElement* element = m_page->GetElement())
        element->SetModified();
    // The records named the old blocks.
    m_valid = Build() == EngineResult::kOk;
    return EngineResult::kOk;
}

int CXEKPageStoryLink::Edit(CXEKPiece* piece, CXEKNode* const* objects, int32_t count, int mode)
{
    if (m_page == nullptr)
        return EngineResult::kFailed;
    if (piece == nullptr || objects == nullptr || count <= 0)
        return EngineResult::kInvalidArgument;
    Rebuild();
    if (!m_valid)
        return EngineResult::kFailed;
    if (mode == kSet)
        Unlink(piece);
    Assign(piece, objects, count, mode != kRemove);
    return Apply();
}

int CXEKPageStoryLink::SetPieceObjects(CXEKPiece* piece, CXEKNode* const* objects, int32_t count)
{
    return Edit(piece, objects, count, kSet);
}

int CXEKPageStoryLink::AddPieceObjects(CXEKPiece* piece, CXEKNode* const* objects, int32_t count)
{
    return Edit(piece, objects, count, kAdd);
}

int CXEKPageStoryLink::RemovePieceObjects(CXEKPiece* piece, CXEKNode* const* objects, int32_t count)
{
    return Edit(piece, objects, count, kRemove);
}

int CXEKPageStoryLink::UnlinkPiece(CXEKPiece* piece)
{
    if (m_page == nullptr)
        return EngineResult::kFailed;
    if (piece == nullptr)
        return EngineResult::kInvalidArgument;
    Rebuild();
    if (!m_valid)
        return EngineResult::kFailed;
    Unlink(piece);
    return Apply();
}

int CXEKPageStoryLink::Refresh()
{
    Rebuild();
    if (!m_valid)
        return kRefreshFailed;
    return Apply();
}

int CXEKPageStoryLink::AddPiece(CXEKPiece* piece)
{
    if (piece == nullptr)
        return EngineResult::kInvalidArgument;
    // A stale list may still hold a piece that is gone, at the address a
    // new one now has.
    if (m_stale)
        Rebuild();
    if (std::find(m_pieces.begin(), m_pieces.end(), piece) != m_pieces.end())
        return EngineResult::kFailed;
    m_pieces.push_back(piece);
    return EngineResult::kOk;
}

int CXEKPageStoryLink::RemovePiece(CXEKPiece* piece)
{
    if (piece == nullptr)
        return EngineResult::kInvalidArgument;
    Rebuild();
    const auto at = std::find(m_pieces.begin(), m_pieces.end(), piece);
    if (at == m_pieces.end())
        return EngineResult::kFailed;
    Unlink(piece);
    m_pieces.erase(std::find(m_pieces.begin(), m_pieces.end(), piece));
    return EngineResult::kOk;
}
