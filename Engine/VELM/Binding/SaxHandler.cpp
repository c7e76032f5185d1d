/*
 * Binds XML events to objects by following element descriptions, with one stack frame for each
 * open element. A start creates the object and pushes its frame, attributes and text bind into the
 * top frame, and an end checks what is required, runs the end hook and attaches the object to its
 * parent. Until then a child object belongs to its frame and is discarded on failure; the root
 * object stays the caller's. A refused start leaves no frame, so the event source must skip that
 * element's content and end tag. After Finish, element events are ignored.
 */
#include "Engine/VELM/Binding/SaxHandler.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/ElementDesc.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kSaxHandlerFile = EngineResult::LocationFile::kXEKSaxHandler;
constexpr int kStartNoFrames = Location(kSaxHandlerFile, 100);
constexpr int kStartRootHookFailed = Location(kSaxHandlerFile, 101);
constexpr int kStartNoMatch = Location(kSaxHandlerFile, 102);
constexpr int kStartHookFailed = Location(kSaxHandlerFile, 103);
constexpr int kStartTooDeep = Location(kSaxHandlerFile, 104);
constexpr int kAttributeBindFailed = Location(kSaxHandlerFile, 110);
constexpr int kTextBindFailed = Location(kSaxHandlerFile, 120);
constexpr int kEndFailed = Location(kSaxHandlerFile, 130);
constexpr int kEndAttachFailed = Location(kSaxHandlerFile, 131);

constexpr int kInitialFrames = 32;

// A typed value such as a number or a boolean is never blank, while a null text pointer is.
bool IsBlankText(const CXEKBindValue& value)
{
    if (value.kind != kXEKValueText)
        return false;
    for (const wchar_t* p = value.text; p != nullptr && *p != 0; ++p) {
        if (*p != L'\t' && *p != L'\n' && *p != L'\r' && *p != L' ')
            return false;
    }
    return true;
}

} // namespace

int CXEKSaxEvents::OnAttribute(const wchar_t*, const CXEKBindValue&) { return 0; }

int CXEKSaxEvents::OnStartElement(const wchar_t*) { return 0; }

int CXEKSaxEvents::OnCharacters(const CXEKBindValue&) { return 0; }

int CXEKSaxEvents::OnEndElement(const wchar_t*) { return 0; }

// A constructor has no code to return, so a failed allocation shows as capacity 0, which
// OnStartDocument and EnsureFrameRoom test for.
CXEKSaxHandler::FrameStack::FrameStack(size_t capacity) : m_frames(new (std::nothrow) Frame[capacity]())
{
    m_capacity = m_frames != nullptr ? capacity : 0;
}

// A failed allocation leaves the stack as it was. Growing moves the frames to another array, so
// references to them do not survive it; OnStartElement therefore makes room before it takes its
// reference to the top frame.
bool CXEKSaxHandler::FrameStack::Grow()
{
    std::unique_ptr<Frame[]> larger(new (std::nothrow) Frame[m_capacity * 2]());
    if (larger == nullptr)
        return false;
    std::copy(m_frames.get(), m_frames.get() + m_size, larger.get());
    m_frames = std::move(larger);
    m_capacity *= 2;
    return true;
}

CXEKSaxHandler::CXEKSaxHandler(const CXEKElementDesc* root, void* rootObject, CXEKDiagLog* log)
    : m_log(log), m_frames(kInitialFrames), m_root(root), m_rootObject(rootObject)
{
}

CXEKSaxHandler::~CXEKSaxHandler()
{
    // Frame 0 holds the caller's root object and is left alone. The frames above it hold objects
    // not yet attached to a parent, which are discarded from the innermost outwards.
    while (m_frames.size() > 1) {
        Frame& frame = m_frames.back();
        frame.desc->DiscardObject(&frame.object);
        m_frames.pop_back();
    }
}

bool CXEKSaxHandler::Logging() const { return m_log != nullptr && m_log->enabled; }

void CXEKSaxHandler::Log(int level, int code, const wchar_t* text)
{
    if (Logging())
        m_log->Add(level, code, text, nullptr, 0);
}

// This does not return: the exception ends the parse, so the code after a call can rely on the
// condition that was checked.
void CXEKSaxHandler::Abort(int code)
{
    Log(kXEKDiagFatal, code, nullptr);
    throw CXEKParseAbort("Invalid XML format. Parsing can't be continued.");
}

// The path goes to the latest log entry, so this must follow the Log call it belongs to. Whether
// it runs before or after the pop decides if the failing element is in the path; open frames A and
// B give /A/B.
void CXEKSaxHandler::RecordPath()
{
    if (!Logging())
        return;
    CWideString path;
    for (const Frame& frame : m_frames) {
        path.AppendChar(L'/');
        if (frame.desc != nullptr)
            path.Append(frame.desc->GetName());
    }
    if (path.IsEmpty())
        path = L"/";
    m_log->SetLastEntryPath(path.GetString());
}

void* CXEKSaxHandler::ParentObject() const
{
    return m_frames.size() >= 2 ? m_frames[m_frames.size() - 2].object : nullptr;
}

bool CXEKSaxHandler::EnsureFrameRoom()
{
    if (m_frames.capacity() == 0)
        return false;
    return m_frames.size() < m_frames.capacity() || m_frames.Grow();
}

int CXEKSaxHandler::OnStartDocument()
{
    return m_frames.capacity() == 0 ? EngineResult::kOutOfMemory : EngineResult::kOk;
}

int CXEKSaxHandler::OnEndDocument() { return EngineResult::kOk; }

int CXEKSaxHandler::OnStartElement(const wchar_t* name)
{
    if (m_finished)
        return EngineResult::kOk;
    if (!EnsureFrameRoom())
        return kStartNoFrames;
    // The first element must match the root description by its exact name, case included. A
    // mismatch ends the parse, whereas an unknown child is merely refused.
    if (m_frames.empty()) {
        if (m_root == nullptr || name == nullptr || m_root->GetName() == nullptr ||
            std::wcscmp(m_root->GetName(), name) != 0) {
            Abort(XEKDiagCode::kInvalidRoot);
        }
        m_frames.push_back(Frame{m_root, m_rootObject, {}, 0});
        if (m_root->RunStartHook(m_rootObject, nullptr) != EngineResult::kOk) {
            Log(kXEKDiagError, XEKDiagCode::kBadElement, m_root->GetName());
            m_frames.pop_back();
            RecordPath();
            return kStartRootHookFailed;
        }
        return EngineResult::kOk;
    }
    Frame& top = m_frames.back();
    // The open frames are counted before the new one is pushed, so an element is refused once the
    // limit is already reached.
    if (static_cast<int>(m_frames.size()) >= kXEKMaxElementDepth) {
        Log(kXEKDiagError, XEKDiagCode::kUnexpectedElement, name);
        RecordPath();
        return kStartTooDeep;
    }
    const CXEKElementDesc::Slot* slot = top.desc->FindChild(name);
    if (slot == nullptr) {
        if (!top.desc->GetChildren().empty())
            Log(kXEKDiagError, XEKDiagCode::kUnexpectedElement, name);
        RecordPath();
        return kStartNoMatch;
    }
    const auto* child = static_cast<const CXEKElementDesc*>(slot->desc);
    if (child->IsDeprecated())
        Log(kXEKDiagWarning, XEKDiagCode::kDeprecatedElement, name);
    // A child's bit is set in OnEndElement, after it has been attached, so a first child that
    // failed does not turn the next one into a duplicate.
    if (!child->IsRepeatable() && top.seen.test(slot->bit % 32)) {
        Log(kXEKDiagError, XEKDiagCode::kDuplicateElement, name);
        RecordPath();
        return kStartNoMatch;
    }
    void* parent = top.object;
    void* object = child->CreateObject(parent);
    // The frame is pushed before the hook runs, so that the object has an owner even if the hook
    // throws; the destructor then discards it.
    m_frames.push_back(Frame{child, object, {}, slot->bit});
    const int hooked = child->RunStartHook(object, parent);
    if (hooked != EngineResult::kOk) {
        Log(kXEKDiagError, XEKDiagCode::kBadElement, child->GetName());
        child->DiscardObject(&m_frames.back().object);
        m_frames.pop_back();
        RecordPath();
        return kStartHookFailed;
    }
    return EngineResult::kOk;
}

int CXEKSaxHandler::OnAttribute(const wchar_t* name, const CXEKBindValue& value)
{
    if (m_finished)
        return EngineResult::kOk;
    if (m_frames.empty())
        Abort(XEKDiagCode::kNotWellFormed);
    Frame& top = m_frames.back();
    if (top.desc->GetAttributes().empty())
        return EngineResult::kOk;
    const CXEKElementDesc::Slot* slot = top.desc->FindAttribute(name);
    if (slot == nullptr) {
        Log(kXEKDiagError, XEKDiagCode::kUnexpectedAttribute, name);
        return EngineResult::kOk;
    }
    if (slot->desc->IsDeprecated())
        Log(kXEKDiagWarning, XEKDiagCode::kDeprecatedAttribute, name);
    // A repeated attribute is logged and ignored, and the first value stands.
    if (top.seen.test(slot->bit % 32)) {
        Log(kXEKDiagError, XEKDiagCode::kDuplicateAttribute, name);
        return EngineResult::kOk;
    }
    const int bound = top.desc->BindAttribute(*slot, top.object, value);
    if (bound != EngineResult::kOk) {
        Log(kXEKDiagError, XEKDiagCode::kBadAttribute, name);
        RecordPath();
        return Propagate(bound, kAttributeBindFailed);
    }
    // Marked only after a successful bind, so a required attribute whose value was rejected still
    // counts as missing at the end tag.
    top.seen.set(slot->bit);
    return EngineResult::kOk;
}

int CXEKSaxHandler::OnCharacters(const CXEKBindValue& value)
{
    if (m_finished)
        return EngineResult::kOk;
    if (m_frames.empty())
        Abort(XEKDiagCode::kNotWellFormed);
    Frame& top = m_frames.back();
    // White space between child elements is normal in indented XML, so only other text is logged.
    // Neither fails the element.
    if (!top.desc->HasTextBinding()) {
        if (!IsBlankText(value))
            Log(kXEKDiagError, XEKDiagCode::kUnexpectedText, nullptr);
        return EngineResult::kOk;
    }
    const int bound = top.desc->BindText(top.object, value);
    if (bound != EngineResult::kOk) {
        Log(kXEKDiagError, XEKDiagCode::kBadText, nullptr);
        RecordPath();
        return Propagate(bound, kTextBindFailed);
    }
    return EngineResult::kOk;
}

int CXEKSaxHandler::OnEndElement(const wchar_t* name)
{
    if (m_finished)
        return EngineResult::kOk;
    if (m_frames.empty())
        Abort(XEKDiagCode::kNotWellFormed);
    const size_t index = m_frames.size() - 1;
    const CXEKElementDesc* desc = m_frames[index].desc;
    bool failed = false;
    // All missing attributes are logged before the element fails. One marked as kept when missing
    // is logged with its path but does not count as a failure.
    for (const CXEKElementDesc::Slot& slot : desc->GetRequiredAttributes()) {
        if (!m_frames[index].seen.test(slot.bit % 32)) {
            Log(kXEKDiagError, XEKDiagCode::kMissingAttribute, slot.desc->GetName());
            if (slot.desc->IsKeptWhenMissing())
                RecordPath();
            else
                failed = true;
        }
    }
    // Required children are checked only if the attributes passed, and the end hook runs only if
    // both checks did, so a hook does not see an element already known to be incomplete.
    if (!failed) {
        for (const CXEKElementDesc::Slot& slot : desc->GetRequiredChildren()) {
            if (!m_frames[index].seen.test(slot.bit % 32)) {
                Log(kXEKDiagError, XEKDiagCode::kMissingElement, slot.desc->GetName());
                failed = true;
            }
        }
    }
    if (!failed && desc->RunEndHook(m_frames[index].object, ParentObject()) != EngineResult::kOk) {
        Log(kXEKDiagError, XEKDiagCode::kBadElement, desc->GetName());
        failed = true;
    }
    // A hook that finished the handler has closed every frame itself.
    if (m_finished)
        return EngineResult::kOk;
    // The root has no parent that could go on without it, so its failure ends the whole parse. Its
    // frame stays on the stack, and its object is not discarded.
    if (failed && index == 0)
        throw CXEKParseAbort("Failed to parse root element.");
    int result = EngineResult::kOk;
    if (failed) {
        desc->DiscardObject(&m_frames[index].object);
        RecordPath();
        result = kEndFailed;
    } else if (index > 0) {
        Frame& parent = m_frames[index - 1];
        if (name == nullptr || desc->GetName() == nullptr || std::wcscmp(desc->GetName(), name) != 0) {
            Log(kXEKDiagFatal, XEKDiagCode::kNotWellFormed, parent.desc->GetName());
            desc->DiscardObject(&m_frames[index].object);
            RecordPath();
            result = XEKDiagCode::kNotWellFormed;
        } else {
            // The seen set's range error must come before the parent owns
            // the object, which the open frame would otherwise discard.
            if (m_frames[index].bit >= parent.seen.size())
                parent.seen.set(m_frames[index].bit);
            const int attached = desc->AttachChild(parent.object, &m_frames[index].object);
            if (attached != EngineResult::kOk) {
                Log(kXEKDiagError, XEKDiagCode::kBadElement, desc->GetName());
                desc->DiscardObject(&m_frames[index].object);
                RecordPath();
                result = Propagate(attached, kEndAttachFailed);
            } else {
                parent.seen.set(m_frames[index].bit);
            }
        }
    }
    // The frame is popped after a failure too, so the stack stays in step with the end tags and
    // the parent can carry on.
    m_frames.pop_back();
    return result;
}

// Closes the open elements from the innermost outwards as if their end tags had come, giving each
// its own name so that the name check matches. The finished flag must be set after the loop: with
// it set, OnEndElement returns without popping and the loop would not end.
int CXEKSaxHandler::Finish()
{
    if (m_finished)
        return EngineResult::kOk;
    try {
        while (!m_frames.empty())
            OnEndElement(m_frames.back().desc->GetName());
    } catch (...) {
        // Only the root can fail this way; it stays with the caller.
        m_frames.clear();
    }
    OnEndDocument();
    m_finished = true;
    return EngineResult::kOk;
}
