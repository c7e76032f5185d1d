// The actions of outline entries, pages and graphic units: an Actions set
// holds actions, each with its event, an optional region of areas and the
// operations it runs (go to a destination, open a file or address, play
// media, run a script), kept in one list in document order.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/PathUnit.h"

class CXMLWriter;

// Where a go-to operation leads.
struct CXEKDest {
    int32_t type = 0;
    CWideString anchorName;
    int32_t pageID = 0;
    int32_t pageNum = 0;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double zoom = 0;
};

class CXEKActionOp : public CXEKNode {
public:
    enum Kind { kGoto = 1, kGotoR, kLaunch, kURI, kSound, kMovie, kRunScript };
    int GetTypeCode() const override { return 3; }
    virtual int GetKind() const = 0;
    // What an operation answers when a unit runs it; the operations' own
    // behaviour comes with the interactive content.
    virtual int Run(int /*argument*/) { return EngineResult::kNotSupported; }

    // The document's action registration, handed to every operation when
    // its unit joins a document.
    void* registration = nullptr;
};

class CXEKGotoAction final : public CXEKActionOp {
public:
    int GetKind() const override { return kGoto; }
    CXEKDest dest;
};

class CXEKGotoRAction final : public CXEKActionOp {
public:
    int GetKind() const override { return kGotoR; }
    bool newWindow = false;
    CWideString file;
    CXEKDest dest;
};

class CXEKLaunchAction final : public CXEKActionOp {
public:
    int GetKind() const override { return kLaunch; }
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&file}); }
    int32_t osType = 0;
    CXEKPartRef file;
    CWideString parameters;
};

class CXEKURIAction final : public CXEKActionOp {
public:
    int GetKind() const override { return kURI; }
    CWideString uri;
    CWideString base;
};

class CXEKSoundAction final : public CXEKActionOp {
public:
    int GetKind() const override { return kSound; }
    int32_t volume = 0;
    bool synchronous = false;
    bool repeat = false;
    int32_t sound = 0;
};

class CXEKMovieAction final : public CXEKActionOp {
public:
    int GetKind() const override { return kMovie; }
    int32_t movie = 0;
    int32_t operatorCode = 0;
};

class CXEKRunScriptAction final : public CXEKActionOp {
public:
    int GetKind() const override { return kRunScript; }
    bool refresh = false;
    int32_t script = 0;
};

// An area of an action's region: a path of its own kind.
class CXEKRegionPath final : public CXEKPathUnit {
public:
    bool isRegionArea = false;
};

// The areas of a region, owned.
struct XEKRegion {
    XEKRegion() = default;
    ~XEKRegion();
    XEKRegion(const XEKRegion&) = delete;
    XEKRegion& operator=(const XEKRegion&) = delete;

    std::vector<CXEKRegionPath*>* area = nullptr;
    bool ownsAreas = true;
};

class CXEKAction final : public CXEKNode {
public:
    ~CXEKAction() override;
    int GetTypeCode() const override { return 4; }
    // End hook: 1090 without an operation, 1091 for a region without areas;
    // both also go to the diagnostics log.
    int FinishLoad();

    int32_t event = 0;
    XEKRegion* region = nullptr;
    std::vector<CXEKActionOp*>* operations = nullptr;
};

class CXEKActionsElement;

class CXEKActions final : public CXEKNode {
public:
    ~CXEKActions() override;
    int GetTypeCode() const override { return 5; }
    CXEKElement* GetElement() override;
    CXEKActionsElement* EnsureElement();

    // Calls visit on every operation of every action, in document order.
    template <class Visit>
    void ForEachOperation(Visit visit) const
    {
        if (action == nullptr)
            return;
        for (const CXEKAction* item : *action)
            if (item != nullptr && item->operations != nullptr)
                for (CXEKActionOp* operation : *item->operations)
                    if (operation != nullptr)
                        visit(operation);
    }

    int32_t highlightMode = 0;
    std::vector<CXEKAction*>* action = nullptr;
};

// The companion of an action set. Writing actions and renumbering their
// go-to operations come with the interactive content: until then they
// answer 3, so a unit carrying actions is never saved without them.
class CXEKActionsElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    // Whether some action is written for the profile and version.
    bool HasWritableActions(int32_t profile, int32_t version) const;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);
    int RemapGotos(int32_t a, int32_t b, int32_t c, int32_t d);
    int RemoveGotosInRange(int32_t first, int32_t last);
};
