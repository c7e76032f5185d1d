// The story link table of a page: every reflow item of the page (the page
// objects its blocks give a reflow) in content order, with the story piece
// that shows it. An editor assigns items to pieces or takes them away; the
// table then regroups the page's reflow items into blocks, one run of
// consecutive items per piece, and gives each piece the IDs of its blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Engine/Base/EngineResult.h"

class CXEKDoc;
class CXEKLayer;
class CXEKNode;
class CXEKPage;
class CXEKPageBlock;
class CXEKPiece;

class CXEKPageStoryLink {
public:
    static constexpr int kInterfaceId = 161;
    static constexpr int kFile = EngineResult::LocationFile::kXEKPageStoryLink;
    static constexpr int kPieceWithoutBlocks = EngineResult::Location(kFile, 70);
    static constexpr int kRefreshFailed = EngineResult::Location(kFile, 212);

    struct Record {
        CXEKNode* item = nullptr;
        CXEKPiece* piece = nullptr;
        // The top-level block of the layer that holds the item.
        CXEKPageBlock* block = nullptr;
        CXEKLayer* layer = nullptr;
    };

    // The table of the page of the document, built at once.
    CXEKPageStoryLink(CXEKPage* page, CXEKDoc* doc);
    CXEKPageStoryLink(const CXEKPageStoryLink&) = delete;
    CXEKPageStoryLink& operator=(const CXEKPageStoryLink&) = delete;

    // 161 the table, 53 the page; anything else the page's answer.
    void* QueryInterface(int interfaceId);

    // The piece's reflow items, a new[] array for ReleaseBuffer.
    int GetPieceObjects(CXEKPiece* piece, CXEKNode*** out, int32_t* count);
    void ReleaseBuffer(void* buffer) { delete[] static_cast<CXEKNode**>(buffer); }
    // The piece shows exactly these items (Set), these too (Add) or no
    // longer these (Remove); the page's blocks are regrouped after each.
    int SetPieceObjects(CXEKPiece* piece, CXEKNode* const* objects, int32_t count);
    int AddPieceObjects(CXEKPiece* piece, CXEKNode* const* objects, int32_t count);
    int RemovePieceObjects(CXEKPiece* piece, CXEKNode* const* objects, int32_t count);
    int UnlinkPiece(CXEKPiece* piece);
    int Refresh();

    // The pieces of the page as the structure is edited: 5 for null, 1 when
    // listed (Add) or not listed (Remove), else 0.
    int AddPiece(CXEKPiece* piece);
    int RemovePiece(CXEKPiece* piece);

    bool IsValid() const { return m_valid; }
    // The story changed (a fragment or a section left it): the pieces and
    // records may name what is gone, so the next operation rebuilds first.
    void MarkStale() { m_stale = true; }
    bool IsStale() const { return m_stale; }
    const std::vector<Record>& GetRecords() const { return m_records; }
    const std::vector<CXEKPiece*>& GetPieces() const { return m_pieces; }

private:
    int Build();
    void Rebuild();
    // The reflow items of the page block or page object with the ID.
    void CollectItemsOf(int32_t id, std::vector<CXEKNode*>& out) const;
    void Unlink(CXEKPiece* piece);
    void Assign(CXEKPiece* piece, CXEKNode* const* objects, int32_t count, bool take);
    // Regroups the reflow items into blocks by piece.
    int Apply();
    int Edit(CXEKPiece* piece, CXEKNode* const* objects, int32_t count, int mode);

    CXEKPage* m_page;
    CXEKDoc* m_doc;
    bool m_valid = false;
    bool m_stale = false;
    std::vector<CXEKPiece*> m_pieces;
    std::vector<Record> m_records;
    std::map<const CXEKNode*, size_t> m_index;
};
