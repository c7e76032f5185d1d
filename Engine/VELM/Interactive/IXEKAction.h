// The actions as the reading kit reads them: the set, each action with its
// operations and region areas, and one interface per operation kind. Every
// interface is reached through QueryInterface by its id; strings are the
// model's own characters, null when empty.
#pragma once

#include <cstdint>

class CXEKNode;
struct XEKFileData;

// Interface ids of the actions.
enum XEKActionInterfaceID {
    kXEKIIDAction = 1,
    kXEKIIDGotoAction = 2,
    kXEKIIDGotoRAction = 3,
    kXEKIIDLaunchAction = 4,
    kXEKIIDMovieAction = 5,
    kXEKIIDActionOperation = 6,
    kXEKIIDResetAction = 7,
    kXEKIIDRunScriptAction = 8,
    kXEKIIDActions = 9,
    kXEKIIDSoundAction = 10,
    kXEKIIDSubmitAction = 11,
    kXEKIIDURIAction = 12,
    kXEKIIDActionRegion = 63,
    // The companions' interfaces, in the order Action, Goto, GotoR, Launch,
    // Movie, Reset, RunScript, Actions, Sound, Submit, URI.
    kXEKIIDActionElement = 82,
    kXEKIIDActionsElement = 89,
    kXEKIIDRegionPathElement = 141,
};

// One path operation of a region: its code (start 1, line 2, quadratic 3,
// cubic 4, arc 5) and its values. Start and line: x, y. Quadratic: the
// control point and the end. Cubic: both control points (the end point
// where one is absent) and the end. Arc: end x, y, the two radii, the
// rotation in degrees, the large-arc and sweep flags.
struct XEKPathSegment {
    int32_t op = 0;
    int32_t valueCount = 0;
    double values[7] = {};
};

class IXEKActionOperation {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKActionOperation() = default;
    // 1 Goto ... 9 RunScript.
    virtual int GetKind() const = 0;
    // The kind's info record: 3 for a kind without one, 5 for a null record
    // where one is written.
    virtual int GetInfo(void* out) const = 0;
};

class IXEKActionRegion {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKActionRegion() = default;
    virtual int GetStartPoint(double* x, double* y) const = 0;
    virtual int GetSegmentCount() const = 0;
    // Segment index 1 to the count (0 is the start): 0, 5 past the end, or a
    // location code.
    virtual int GetSegment(int index, XEKPathSegment* out) const = 0;
};

class IXEKAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKAction() = default;
    virtual int GetEvent() const = 0;
    virtual int GetOperationCount() const = 0;
    virtual IXEKActionOperation* GetOperation(int n) const = 0;
    virtual int GetRegionCount() const = 0;
    virtual IXEKActionRegion* GetRegion(int n) const = 0;
};

class IXEKActions {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKActions() = default;
    virtual int GetHighlightMode() const = 0;
    virtual int GetActionCount() const = 0;
    virtual IXEKAction* GetAction(int n) const = 0;
};

// The destination of a go-to operation; the page index and ID are the
// stored one and the other asked of the document.
class IXEKDestination {
public:
    virtual int GetDestType() const = 0;
    virtual int32_t GetPageIndex() const = 0;
    virtual int32_t GetPageId() const = 0;
    virtual const wchar_t* GetAnchorName() const = 0;
    virtual double GetLeft() const = 0;
    virtual double GetRight() const = 0;
    virtual double GetTop() const = 0;
    virtual double GetBottom() const = 0;
    virtual double GetZoom() const = 0;

protected:
    ~IXEKDestination() = default;
};

class IXEKGotoAction : public IXEKDestination {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKGotoAction() = default;
};

class IXEKGotoRAction : public IXEKDestination {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKGotoRAction() = default;
    virtual uint8_t GetNewWindow() const = 0;
    virtual const wchar_t* GetFile() const = 0;
};

class IXEKLaunchAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKLaunchAction() = default;
    virtual int GetOSType() const = 0;
    virtual const wchar_t* GetFilePath() const = 0;
    // The launched part's bytes, deciphered with the document's key: 0, 5
    // for a null record, or the reader's code.
    virtual int ReadFileData(XEKFileData* out) = 0;
    virtual void FreeFileData(XEKFileData* data) = 0;
    virtual const wchar_t* GetParameters() const = 0;
};

class IXEKURIAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKURIAction() = default;
    virtual const wchar_t* GetURI() const = 0;
    virtual const wchar_t* GetBase() const = 0;
};

class IXEKSoundAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKSoundAction() = default;
    virtual int GetVolume() const = 0;
    virtual uint8_t GetSynchronous() const = 0;
    virtual uint8_t GetRepeat() const = 0;
    // Null until the operation's resources are resolved.
    virtual CXEKNode* GetSound() const = 0;
};

class IXEKMovieAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKMovieAction() = default;
    virtual int32_t GetMovie() const = 0;
    virtual int GetOperator() const = 0;
};

class IXEKRunScriptAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKRunScriptAction() = default;
    virtual uint8_t GetRefresh() const = 0;
    // Null until the operation's resources are resolved.
    virtual CXEKNode* GetScript() const = 0;
};

class IXEKSubmitAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKSubmitAction() = default;
};

class IXEKResetAction {
public:
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKResetAction() = default;
};
