// The page distiller answers the reading kit's questions about what lies
// under a point of a laid-out page: the text and character boxes between two
// points (selection by dragging or by rectangle), the positions of the ends
// of a selection, whether a point is on text, an image or a link, and the
// data of an image under a point. It walks the runs of the page's text
// objects in drawing order. A page makes one on the first request and keeps
// it until it frees its records.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/EngineRecords.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Document/ElementPosition.h"
#include "Engine/VELM/Document/IXEKPageDistiller.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"

class CXEKPage;
class CXEKPageObject;
class CXEKTextUnit;
struct CXEKTextCode;
class XEKTextCollector;
struct XEKTextBox;

class CXEKPageDistiller final : public IXEKPageDistiller {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPageDistiller;
    static constexpr int kNoSelectionStart = EngineResult::Location(kFile, 131);
    static constexpr int kNoSelectionEnd = EngineResult::Location(kFile, 137);
    static constexpr int kNoRecords = EngineResult::Location(kFile, 144);
    static constexpr int kNoStartRun = EngineResult::Location(kFile, 190);
    static constexpr int kBadStartPosition = EngineResult::Location(kFile, 191);
    static constexpr int kNoEndRun = EngineResult::Location(kFile, 194);
    static constexpr int kBadEndPosition = EngineResult::Location(kFile, 195);
    static constexpr int kNoIterator = EngineResult::Location(kFile, 230);
    static constexpr int kImageDataFailed = EngineResult::Location(kFile, 247);
    static constexpr int kNoImageHit = EngineResult::Location(kFile, 257);
    static constexpr int kActionInfoFailed = EngineResult::Location(kFile, 370);
    static constexpr int kNoAction = EngineResult::Location(kFile, 376);

    // Null without memory.
    static CXEKPageDistiller* Create(CXEKPage* page, CRWLock* pageLock);
    ~CXEKPageDistiller() override;
    CXEKPageDistiller(const CXEKPageDistiller&) = delete;
    CXEKPageDistiller& operator=(const CXEKPageDistiller&) = delete;

    void* QueryInterface(int interfaceId) override;
    void Release() override { delete this; }
    int TestTextStart(const __EK_POS& p, const __EK_POS& q) override;
    int GetTextRotation(const __EK_POS& p, const __EK_POS& q) override;
    int HitTestText(double x, double y) override;
    int GetTextInfo(const __EK_POS& start, const __EK_POS& end, int mode, const XEKTextBox** boxes, int* boxCount,
                    const wchar_t** text, int* textLength, int lineBreaks, int mergeBoxes, int composites) override;
    int GetTextPositions(const __EK_POS& start, const __EK_POS& end, __EK_GREFELEMPOS* startOut,
                         __EK_GREFELEMPOS* endOut, int composites) override;
    int HitTestImage(double x, double y) override;
    int GetImageInfo(double x, double y, XEKImageHitInfo* out) override;
    int GetLinkInfo(double x, double y, XEKLinkHitInfo* out) override;
    int GetActionInfo(double x, double y, int event, void* out) override;

    // A character found at a point: the run's object, the run and the
    // character index (-1: the index is left to the caller).
    struct CharHit {
        CXEKPageObject* object = nullptr;
        CXEKTextUnit* unit = nullptr;
        CXEKTextCode* run = nullptr;
        CFloatMatrix matrix;
        int index = -1;
    };
    // Places p, the end of a selection whose other end is q: whether a run
    // was found on or near the point (a tier hit), and in any case the
    // nearest run when there is one.
    bool FindCharAtPoint(const __EK_POS& p, const __EK_POS& q, bool isEnd, bool composites, CharHit* out);
    static int MakeTextPosition(CXEKPageObject* object, const CXEKTextCode* run, int index, __EK_GREFELEMPOS* out,
                                bool isEnd);
    // Rebuild the record list.
    void FlowSelect(const CharHit& start, const CharHit& end, bool composites);
    void RectSelect(const __EK_POS& p, const __EK_POS& q, bool composites);

private:
    CXEKPageDistiller(CXEKPage* page, CRWLock* pageLock);

    CRWLock* m_pageLock = nullptr;
    CRWLock m_lock;
    CXEKPage* m_page = nullptr;
    std::unique_ptr<XEKTextCollector> m_records;
    uint8_t* m_imageData = nullptr;
};
