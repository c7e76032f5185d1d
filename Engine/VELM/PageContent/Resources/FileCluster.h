// A cluster of files kept in one folder of the package (embedded font
// programs, image files): its ID and the folder.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CIFCBlockFile;

class CXEKFileCluster : public CXEKIdObject {
public:
    // End hook: 5 without a collection; an empty folder is reported (1050);
    // then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    CWideString baseLoc;
};

// The companion of an image file cluster: writes "ID" and "BaseLoc" and
// carries the cluster's part into another package.
class CXEKImageFileClusterElement final : public CXEKIdObjectElement {
public:
    using CXEKIdObjectElement::CXEKIdObjectElement;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;
    // The part is written into the new context beside its new path. A
    // cluster whose part did not arrive keeps its old path, so it is still
    // read from where it is; the code of the write is kept in
    // lastCopyResult.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    int lastCopyResult = 0;
};

// An "ImageFileCluster": one "!IFC" part whose blocks are the pixel rows of
// many small pictures. The part is read whole on first use and kept.
class CXEKImageFileCluster final : public CXEKFileCluster {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKImageFileCluster;
    static constexpr int kInvalidFileName = 1120;
    static constexpr int kNoResourcePart = EngineResult::Location(kFile, 1);
    static constexpr int kEagerLoadFailed = EngineResult::Location(kFile, 2);
    static constexpr int kRegisterFailed = EngineResult::Location(kFile, 3);
    static constexpr int kNoPath = EngineResult::Location(kFile, 10);
    static constexpr int kOpenFailed = EngineResult::Location(kFile, 11);
    static constexpr int kNoBlock = EngineResult::Location(kFile, 20);
    static constexpr int kNoData = EngineResult::Location(kFile, 30);
    static constexpr int kReadFailed = EngineResult::Location(kFile, 31);
    static constexpr int kUnknownVersion = EngineResult::Location(kFile, 32);
    static constexpr int kWriteId = EngineResult::Location(kFile, 40);
    static constexpr int kWriteBaseLoc = EngineResult::Location(kFile, 41);
    static constexpr int kCopyOpenFailed = EngineResult::Location(kFile, 50);

    CXEKImageFileCluster();
    ~CXEKImageFileCluster() override;
    int GetResourceKind() const override { return kXEKKindImageFile; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKImageFileClusterElement* EnsureElement() { return EnsureCompanion<CXEKImageFileClusterElement>(); }
    void CollectFilePaths(std::vector<CWideString>& paths) const override;

    // End hook: 5 without a collection; an empty name is reported (1120)
    // and loading goes on; the path is made absolute against the resource
    // part's folder; a context that loads at once reads the part now.
    int FinishLoad(CXEKResourceCluster* collection);
    // Reads the part once, whatever the outcome: 0, 1120 for a part that
    // cannot be read (reported), 8, or the block file's code.
    int Load();
    // The pixel rows, their count and the picture's size of a block (the
    // bytes stay the cluster's): 0, or a location code.
    int GetBlock(int number, const uint8_t** bytes, uint32_t* count, int* width, int* height);
    // A new[] copy of the cluster's content for writing it again: the
    // decoded content of a version 2 file, the raw part of a version 1.
    int GetData(uint8_t** out, int64_t* length);

    bool IsLoaded() const { return m_loaded; }
    const uint8_t* GetRawData() const { return m_data.get(); }
    int64_t GetRawSize() const { return m_dataSize; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    int64_t m_dataSize = 0;
    std::unique_ptr<CIFCBlockFile> m_blockFile;
    bool m_loaded = false;
};
