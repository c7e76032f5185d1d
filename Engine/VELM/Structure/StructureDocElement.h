// The companion of the structure document: section edits, the style
// table, the StructureRoot part written back, and the story kept in step
// with page edits.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKSection;
class CXEKStructureDoc;
class CXEKStyleTable;
class IEosStream;

// The companion of the structure document: edits of the section list and
// of the style table, the StructureRoot part written back, and the story
// kept in step when pages leave the book or join it from another.
class CXEKStructureDocElement : public CXEKPartElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStructureDocElement;
    static constexpr int kNoWriter = EngineResult::Location(kFile, 1);
    static constexpr int kWriteDeclaration = EngineResult::Location(kFile, 2);
    static constexpr int kWriteRoot = EngineResult::Location(kFile, 3);
    static constexpr int kWriteStyles = EngineResult::Location(kFile, 4);
    static constexpr int kWriteStory = EngineResult::Location(kFile, 5);
    static constexpr int kWriteEnd = EngineResult::Location(kFile, 6);
    static constexpr int kNoStream = EngineResult::Location(kFile, 7);
    static constexpr int kNoPartPath = EngineResult::Location(kFile, 8);
    static constexpr int kLoadFailed = EngineResult::Location(kFile, 9);
    static constexpr int kStorePart = EngineResult::Location(kFile, 10);
    static constexpr int kStyleTablePart = EngineResult::Location(kFile, 11);
    static constexpr int kNoLoader = EngineResult::Location(kFile, 12);
    static constexpr int kCopyStyles = EngineResult::Location(kFile, 13);
    static constexpr int kDerived = EngineResult::Location(kFile, 14);

    explicit CXEKStructureDocElement(CXEKNode* owner) : CXEKPartElement(owner) {}

    void* QueryInterface(int id);
    // The style table, made in the StructureRoot part's folder when there is
    // none; null without a part namer or memory.
    CXEKStyleTable* GetStyleTable();
    int RemoveStyleTable();
    int AddSection(int index, CXEKSection** out);
    int MoveSection(int from, int to);
    int RemoveSection(int index);

    int WriteXML(IEosStream* stream, int32_t profile, int32_t version);
    int WriteParts(int32_t profile, int32_t version);
    // Drops what lies on pages first..end-1: 1 when no section is left.
    int RemoveMatchingSections(int32_t firstPage, int32_t endPage);
    // Takes the story of other's pages from..end-1 in at the insert page.
    int UpdateSections(CXEKStructureDoc* other, int32_t insertAt, int32_t fromPage, int32_t endPage);
    // The paragraph list again after an edit of the story.
    virtual int Reload();

private:
    CXEKStructureDoc* Doc() const;
    // 1 in mode 1 or without a loader, a load failure as its code, else 0.
    int EnsureEditable();
};

