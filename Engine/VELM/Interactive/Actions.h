// The actions of outline entries, pages and graphic units: an Actions set
// holds actions, each with its event, an optional region of areas and the
// operations it runs (go to a destination, open a file or address, play
// media, run a script), kept in one list in document order.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Interactive/IXEKAction.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"

class CDrawDevice;
class CXEKIdObject;
class CXMLWriter;

// Where a go-to operation leads.

// The destination as the reading kit receives it: the type counted from 0
// (XYZ), the sides in the order left, top, right, bottom.
struct XEKDestRecord {
    int32_t type = 0;
    int32_t pageID = 0;
    int32_t pageIndex = 0;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    float zoom = 0;
    const wchar_t* anchorName = nullptr;
};

// Lengths of the text fields of the info records, the terminating zero
// included; a longer string is cut to fit.
constexpr size_t kXEKInfoLongText = 2048;
constexpr size_t kXEKInfoPathText = 260;

struct XEKURIInfo {
    wchar_t uri[kXEKInfoLongText];
    wchar_t base[kXEKInfoLongText];
};

struct XEKLaunchInfo {
    int32_t osType;
    wchar_t file[kXEKInfoPathText];
    wchar_t parameters[kXEKInfoPathText];
};

struct XEKGotoRInfo {
    uint8_t newWindow;
    wchar_t file[kXEKInfoPathText];
    XEKDestRecord dest;
};

struct XEKRunScriptInfo {
    uint8_t refresh;
    int32_t script;
};

// Copies text into a field of count characters, cut so that the zero still
// fits.
void XEKCopyInfoText(wchar_t* field, size_t count, const CWideString& text);

// Where a go-to operation leads. Only one of page index and page ID is
// stored; the other is asked of the document.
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

    // Setting either page field clears the other.
    void SetPageIndex(int32_t index)
    {
        pageNum = index;
        pageID = 0;
    }
    void SetPageId(int32_t id)
    {
        pageID = id;
        pageNum = 0;
    }
    // The stored index, or the index of the stored ID in the context's
    // document; 0.
    int32_t GetPageIndex(const CXEKDocContext* context) const;
    // The stored ID, or the ID of the stored index in the context's
    // document; 0.
    int32_t GetPageId(const CXEKDocContext* context) const;
    // The record; location for a type outside 1-5.
    int FillRecord(const CXEKDocContext* context, XEKDestRecord* out, int location) const;
};

// What operations look their resources up in: a sound (kind 17) or a script
// (kind 11) by ID through the resource chain.
class IXEKResourceFinder {
public:
    virtual ~IXEKResourceFinder() = default;
    virtual CXEKNode* FindResourceInChain(int kind, int32_t id) = 0;
};

class CXEKResourceContainer;

// The finder of a resource container: along its chain of parent containers.
class CXEKContainerFinder final : public IXEKResourceFinder {
public:
    explicit CXEKContainerFinder(const CXEKResourceContainer* container) : m_container(container) {}
    CXEKNode* FindResourceInChain(int kind, int32_t id) override;

private:
    const CXEKResourceContainer* m_container;
};

class CXEKActionOpElement;
class CXEKRegionPathElement;

class CXEKActionOp : public CXEKNode, public IXEKActionOperation {
public:
    enum Kind { kGoto = 1, kGotoR, kLaunch, kURI, kSound, kMovie, kSubmit, kReset, kRunScript };
    int GetTypeCode() const override { return 3; }
    CXEKElement* GetElement() override;
    // The kind's companion, made on first use; null when memory runs out.
    virtual CXEKActionOpElement* EnsureElement() = 0;
    int GetKind() const override = 0;
    // 0 the operation, 6 its operation interface, the kind's own id and its
    // companion's id; other ids null.
    void* QueryInterface(int id) override;
    // What an operation answers when a unit runs it; the operations' own
    // behaviour comes with the interactive content.
    virtual int Run(int /*argument*/) { return EngineResult::kNotSupported; }

    // The document's action registration, handed to every operation when
    // its unit joins a document.
    void* registration = nullptr;
    // Points the operation at its resources: 0, or a status code.
    virtual int ResolveResources(IXEKResourceFinder* finder)
    {
        (void)finder;
        return 0;
    }
    // The kind's info record: 3 for a kind without one, 5 for a null record.
    int GetInfo(void* out) const override
    {
        (void)out;
        return 3;
    }

protected:
    // The answer of a kind to its own interface id and companion id.
    virtual void* QueryOwn(int id) = 0;
    void* QueryCompanion(int id, int companionID);
};

class CXEKGotoAction final : public CXEKActionOp, public IXEKGotoAction {
public:
    int GetKind() const override { return kGoto; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    // The destination record (XEKDestRecord).
    int GetInfo(void* out) const override;
    int GetDest(XEKDestRecord* out) const;
    int GetDestType() const override { return dest.type; }
    int32_t GetPageIndex() const override { return dest.GetPageIndex(GetContext()); }
    int32_t GetPageId() const override { return dest.GetPageId(GetContext()); }
    const wchar_t* GetAnchorName() const override { return dest.anchorName.GetStringOrNull(); }
    double GetLeft() const override { return dest.left; }
    double GetRight() const override { return dest.right; }
    double GetTop() const override { return dest.top; }
    double GetBottom() const override { return dest.bottom; }
    double GetZoom() const override { return dest.zoom; }
    CXEKDest dest;

protected:
    void* QueryOwn(int id) override;
};

class CXEKGotoRAction final : public CXEKActionOp, public IXEKGotoRAction {
public:
    int GetKind() const override { return kGotoR; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    // XEKGotoRInfo.
    int GetInfo(void* out) const override;
    uint8_t GetNewWindow() const override { return newWindow ? 1 : 0; }
    const wchar_t* GetFile() const override { return file.GetStringOrNull(); }
    int GetDestType() const override { return dest.type; }
    // A page in another file has no index here.
    int32_t GetPageIndex() const override { return 0; }
    int32_t GetPageId() const override { return dest.GetPageId(GetContext()); }
    const wchar_t* GetAnchorName() const override { return dest.anchorName.GetStringOrNull(); }
    double GetLeft() const override { return dest.left; }
    double GetRight() const override { return dest.right; }
    double GetTop() const override { return dest.top; }
    double GetBottom() const override { return dest.bottom; }
    double GetZoom() const override { return dest.zoom; }
    bool newWindow = true;
    CWideString file;
    CXEKDest dest;

protected:
    void* QueryOwn(int id) override;
};

class CXEKLaunchAction final : public CXEKActionOp, public IXEKLaunchAction {
public:
    int GetKind() const override { return kLaunch; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&file}); }
    // XEKLaunchInfo.
    int GetInfo(void* out) const override;
    int GetOSType() const override { return osType; }
    const wchar_t* GetFilePath() const override { return file.GetPath().GetStringOrNull(); }
    int ReadFileData(XEKFileData* out) override;
    void FreeFileData(XEKFileData* data) override;
    const wchar_t* GetParameters() const override { return parameters.GetStringOrNull(); }
    int32_t osType = 0;
    CXEKPartRef file;
    CWideString parameters;

protected:
    void* QueryOwn(int id) override;
};

class CXEKURIAction final : public CXEKActionOp, public IXEKURIAction {
public:
    int GetKind() const override { return kURI; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    // XEKURIInfo.
    int GetInfo(void* out) const override;
    const wchar_t* GetURI() const override { return uri.GetStringOrNull(); }
    const wchar_t* GetBase() const override { return base.GetStringOrNull(); }
    CWideString uri;
    CWideString base;

protected:
    void* QueryOwn(int id) override;
};

class CXEKSoundAction final : public CXEKActionOp, public IXEKSoundAction {
public:
    int GetKind() const override { return kSound; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    int ResolveResources(IXEKResourceFinder* finder) override;
    int GetInfo(void* out) const override { return out == nullptr ? 5 : 3; }
    int GetVolume() const override { return volume; }
    uint8_t GetSynchronous() const override { return synchronous ? 1 : 0; }
    uint8_t GetRepeat() const override { return repeat ? 1 : 0; }
    CXEKNode* GetSound() const override { return soundResource; }
    int32_t volume = 100;
    bool synchronous = false;
    bool repeat = false;
    int32_t sound = 0;
    CXEKNode* soundResource = nullptr;

protected:
    void* QueryOwn(int id) override;
};

class CXEKMovieAction final : public CXEKActionOp, public IXEKMovieAction {
public:
    int GetKind() const override { return kMovie; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    int ResolveResources(IXEKResourceFinder* finder) override { return finder == nullptr ? 5 : 0; }
    int GetInfo(void* out) const override { return out == nullptr ? 5 : 3; }
    int32_t GetMovie() const override { return movie; }
    int GetOperator() const override { return operatorCode; }
    int32_t movie = 0;
    int32_t operatorCode = 0;

protected:
    void* QueryOwn(int id) override;
};

// Sends form fields: the binding does not read it yet; made by the
// companions.
class CXEKSubmitAction final : public CXEKActionOp, public IXEKSubmitAction {
public:
    int GetKind() const override { return kSubmit; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    int GetInfo(void*) const override { return 0; }
    int32_t type = 1;
    CWideString uri;
    std::vector<CWideString> fields;

protected:
    void* QueryOwn(int id) override;
};

class CXEKResetAction final : public CXEKActionOp, public IXEKResetAction {
public:
    int GetKind() const override { return kReset; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    int GetInfo(void*) const override { return 0; }
    std::vector<CWideString> fields;

protected:
    void* QueryOwn(int id) override;
};

class CXEKRunScriptAction final : public CXEKActionOp, public IXEKRunScriptAction {
public:
    int GetKind() const override { return kRunScript; }
    void* QueryInterface(int id) override { return CXEKActionOp::QueryInterface(id); }
    CXEKActionOpElement* EnsureElement() override;
    int ResolveResources(IXEKResourceFinder* finder) override;
    // XEKRunScriptInfo.
    int GetInfo(void* out) const override;
    uint8_t GetRefresh() const override { return refresh ? 1 : 0; }
    CXEKNode* GetScript() const override { return scriptResource; }
    bool refresh = false;
    int32_t script = 0;
    CXEKNode* scriptResource = nullptr;
    // The script's ID was looked up in the resources (and found when
    // scriptResource is set).
    bool lookedUp = false;

protected:
    void* QueryOwn(int id) override;
};

// An area of an action's region: a path of its own kind. A loaded area
// keeps its operation elements until it is first written or edited; from
// then on it answers from the prepared operations.
class CXEKRegionPath final : public CXEKPathUnit, public IXEKActionRegion {
public:
    CXEKElement* GetElement() override;
    CXEKRegionPathElement* EnsureRegionElement();
    // 0 the path, 63 the region interface, 141 the companion.
    void* QueryInterface(int id) override;
    // The first operation's point: 0, or a location code.
    int GetStartPoint(double* x, double* y) const override;
    // The segments after the start.
    int GetSegmentCount() const override;
    int GetSegment(int index, XEKPathSegment* out) const override;
    // Whether the point lies inside the area, as the device's path of the
    // area answers.
    bool Contains(double x, double y, CDrawDevice* device) const;

private:
    // The operations of a written or edited area, as the loaded form
    // reports them.
    int GetPreparedSegment(int index, XEKPathSegment* out) const;
};

// The areas of a region; owned while ownsAreas is set.
struct XEKRegion {
    XEKRegion() = default;
    ~XEKRegion();
    XEKRegion(const XEKRegion&) = delete;
    XEKRegion& operator=(const XEKRegion&) = delete;

    std::vector<CXEKRegionPath*>* area = nullptr;
    bool ownsAreas = true;
};

class CXEKActionElement;

class CXEKAction final : public CXEKNode, public IXEKAction {
public:
    ~CXEKAction() override;
    int GetTypeCode() const override { return 4; }
    CXEKElement* GetElement() override;
    CXEKActionElement* EnsureElement();
    // 0 the action, 1 its interface, 82 its companion; other ids null.
    void* QueryInterface(int id) override;
    int GetEvent() const override { return event; }
    int GetRegionCount() const override;
    CXEKRegionPath* GetRegion(int n) const override;
    // 1 when the point lies in some area of the region, or when the action
    // has no region (it is hit everywhere); 0 otherwise.
    int HitTest(double x, double y) const;
    // End hook: 1090 without an operation, 1091 for a region without areas;
    // both also go to the diagnostics log. Region areas are outlines only:
    // stroked, never filled.
    int FinishLoad();
    int GetOperationCount() const override
    {
        return operations != nullptr ? static_cast<int>(operations->size()) : 0;
    }
    CXEKActionOp* GetOperation(int n) const override
    {
        return n >= 0 && n < GetOperationCount() ? (*operations)[static_cast<size_t>(n)] : nullptr;
    }

    int32_t event = 0;
    XEKRegion* region = nullptr;
    std::vector<CXEKActionOp*>* operations = nullptr;
    // Cleared when another action took the operations over: the list is
    // then freed without releasing them.
    bool ownsOperations = true;
};

class CXEKActionsElement;

class CXEKActions final : public CXEKNode, public IXEKActions {
public:
    // Registers the host through which a graphic unit frees its actions.
    CXEKActions();
    ~CXEKActions() override;
    int GetTypeCode() const override { return 5; }
    // 0 the set, 9 its interface, 89 its companion; other ids null.
    void* QueryInterface(int id) override;
    int GetHighlightMode() const override { return highlightMode; }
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

    int GetActionCount() const override { return action != nullptr ? static_cast<int>(action->size()) : 0; }
    CXEKAction* GetAction(int n) const override
    {
        return n >= 0 && n < GetActionCount() ? (*action)[static_cast<size_t>(n)] : nullptr;
    }
    // Resolves the resources of every operation in order: 5 without a
    // finder; else the first failure (an operation's 1 becomes a location
    // code), after every operation had its turn.
    int ResolveResources(IXEKResourceFinder* finder);
    // The first go-to operation of the actions in document order: where a
    // table of contents entry leads. Null when there is none.
    const CXEKGotoAction* GetFirstGoto() const;

    int32_t highlightMode = 0;
    std::vector<CXEKAction*>* action = nullptr;
};

// Whether an operation of the kind is written for the profile and version.
bool XEKActionOpWritable(int kind, int32_t profile, int32_t version);

// The attributes of a "Dest" element the caller has opened: pages by ID
// (from 1.2) when byID is set, else by number. 5 without a writer or
// context.
int XEKWriteDest(CXEKDocContext* context, CXMLWriter* writer, int32_t profile, int32_t version, const CXEKDest& dest,
                 bool byID);

// Writes an "Actions" child for the set when something in it is written
// for the profile and version; nothing (0) otherwise. The locations are
// the caller's for the start tag, the content and the end tag.
int XEKWriteActionsChild(CXMLWriter* writer, CXEKActions* actions, int32_t profile, int32_t version, int startLocation,
                         int contentLocation, int endLocation);

// The companion of an action set: writing, editing and relocating.
class CXEKActionsElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    // Whether some action is written for the profile and version.
    bool HasWritableActions(int32_t profile, int32_t version) const;
    // The children of an "Actions" element the owner has opened.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

    void SetHighlightMode(int32_t mode);
    // A bad index changes nothing.
    void RemoveAction(uint32_t index);
    // A new action (event 0, no region, an empty list of operations it
    // owns) appended, or inserted before index (a bad index appends). Null
    // when memory runs out.
    CXEKAction* AddAction();
    CXEKAction* InsertAction(uint32_t index);
    int MoveAction(uint32_t from, uint32_t to);

    // Drops the go-to operations leading to a page in [first, last) or to
    // no page at all; one naming an anchor stays.
    int RemoveGotosInRange(int32_t first, int32_t last);
    // Go-to operations at or after page first move by offset; their sides
    // are scaled by factor.
    int RemapGotos(int32_t first, int32_t offset, double factor);
    // The actions of other taken over into new actions of this set, then
    // carried into the copy's context.
    int AppendCopies(CXEKActions* other, const XEKPartCopyInfo* copy);
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

private:
    CXEKActions& Owner() const { return *static_cast<CXEKActions*>(m_owner); }
    CXEKAction* MakeAction();
};

// The companion of one action.
class CXEKActionElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    // The attributes and children of one "Action" element.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

    void SetEvent(int32_t code);
    // 5 without a list or for a bad index. The operation is released only
    // while the action owns its operations.
    int RemoveOperation(uint32_t index);
    // Frees the list; the operations go with it only while they are owned.
    int ClearOperations();
    int MoveOperation(uint32_t from, uint32_t to);
    // A new prepared area appended to the region; null without memory.
    CXEKRegionPath* AddRegionPath();
    // 5 without a region or for a bad index.
    int RemoveRegionPath(uint32_t index);
    int ClearRegion();
    // A new operation of the kind (1-9) appended; null for another kind or
    // without memory.
    CXEKActionOp* AddOperation(int kind);

    // Takes the event, the owned areas and the owned operations of other:
    // both then list the same objects and only this action releases them.
    int CopyFrom(CXEKAction* other);
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

private:
    CXEKAction& Owner() const { return *static_cast<CXEKAction*>(m_owner); }
    int WriteRegion(CXMLWriter* writer, int32_t profile, int32_t version);
};

// The companion of an operation: its element's content and its edits.
class CXEKActionOpElement : public CXEKElement {
public:
    using CXEKElement::CXEKElement;
    // The attributes and children of the operation's element.
    virtual int Write(CXMLWriter* writer, int32_t profile, int32_t version) = 0;
    // Stores the context; the kinds that name resources translate them.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
};

// The destination setters shared by Goto and GotoR.
class CXEKDestElement : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    void SetDestType(int32_t type);
    virtual void SetPageID(int32_t id);
    void SetPageNum(int32_t number);
    void SetAnchorName(const wchar_t* name);
    void SetLeft(double value);
    void SetRight(double value);
    void SetTop(double value);
    void SetBottom(double value);
    void SetZoom(double value);

protected:
    virtual CXEKDest& Dest() const = 0;
};

class CXEKGotoActionElement final : public CXEKDestElement {
public:
    using CXEKDestElement::CXEKDestElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    // Pages follow the copy's relocation; without one the page is lost.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

protected:
    CXEKDest& Dest() const override { return static_cast<CXEKGotoAction*>(m_owner)->dest; }
};

class CXEKGotoRActionElement final : public CXEKDestElement {
public:
    using CXEKDestElement::CXEKDestElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void SetNewWindow(bool value);
    void SetFile(const wchar_t* file);
    // A page of another file is named by number only: ignored.
    void SetPageID(int32_t id) override;

protected:
    CXEKDest& Dest() const override { return static_cast<CXEKGotoRAction*>(m_owner)->dest; }
};

class CXEKLaunchActionElement final : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    void SetOSType(int32_t type);
    // Taken only when it begins with "file://" or "@", in any case.
    void SetFile(const wchar_t* reference);
    // The launched part's content from a local file; a part name is made
    // when the operation has no File yet.
    int SetFileData(const wchar_t* path);
    void SetParameters(const wchar_t* text);

private:
    CXEKLaunchAction& Op() const { return *static_cast<CXEKLaunchAction*>(m_owner); }
};

class CXEKURIActionElement final : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void SetURI(const wchar_t* uri);
    void SetBase(const wchar_t* base);
};

class CXEKSoundActionElement final : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    void SetVolume(int32_t volume);
    void SetSynchronous(bool value);
    void SetRepeat(bool value);
    void SetSound(CXEKIdObject* sound);
};

class CXEKMovieActionElement final : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    void SetMovie(CXEKIdObject* movie);
    void SetOperator(int32_t code);
};

class CXEKSubmitActionElement final : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void SetType(int32_t type);
    void SetURI(const wchar_t* uri);
    // A null or empty name is ignored.
    void AddField(const wchar_t* name);
};

class CXEKResetActionElement final : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void AddField(const wchar_t* name);
};

class CXEKRunScriptActionElement final : public CXEKActionOpElement {
public:
    using CXEKActionOpElement::CXEKActionOpElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override;
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    void SetRefresh(bool value);
    void SetScript(CXEKIdObject* script);
};

// The companion of a region area: the path companion's edits and the
// region's own, each marking the area modified when it succeeds.
class CXEKRegionPathElement final : public CXEKPathUnitElement {
public:
    using CXEKPathUnitElement::CXEKPathUnitElement;
    // One start at (0, 0) and nothing else.
    int Reset();
    int SetStart(double x, double y);
    int LineTo(double x, double y);
    int QuadraticBezierTo(double cx, double cy, double x, double y);
    int CubicBezierTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    int ArcTo(double x, double y, double radiusX, double radiusY, double rotation, bool largeArc, bool sweep);
};
