// The one event handler that binds every XML part of a VELM package to
// model objects: a part parser reports start tags, attributes, text runs and
// end tags, and the handler matches each against the descriptor tree of the
// part's schema, creates and fills the objects, runs their hooks and hands
// finished children to their parents. Problems go to the diagnostics log and
// binding goes on wherever it can; only a broken document structure ends the
// parse, by an exception that the part parser catches.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "Engine/VELM/Binding/BindFunctors.h"

class CXEKDiagLog;
class CXEKElementDesc;

// An answer of OnStartElement that ends the reading of the part there: the
// parser reads no further and ends the document as it stands. A parser that
// cannot stop early skips the element instead.
constexpr int kXEKSaxStopReading = -1;

// What a part parser calls; every callback of the base answers 0.
class CXEKSaxEvents {
public:
    virtual ~CXEKSaxEvents() = default;
    virtual int OnStartDocument() { return 0; }
    virtual int OnAttribute(const wchar_t* name, const CXEKBindValue& value);
    virtual int OnStartElement(const wchar_t* name);
    virtual int OnCharacters(const CXEKBindValue& value);
    virtual int OnEndElement(const wchar_t* name);
    virtual int OnEndDocument() { return 0; }
};

// The handler's second face, handed to a part parser as its user data.
class IXEKSaxUserData {
public:
    virtual ~IXEKSaxUserData() = default;
};

// The exception that ends a parse of a structurally broken part.
class CXEKParseAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Open elements beyond this depth are refused like unknown ones: model
// objects of recursive elements are torn down recursively.
constexpr int kXEKMaxElementDepth = 256;

class CXEKSaxHandler : public CXEKSaxEvents, public IXEKSaxUserData {
public:
    CXEKSaxHandler(const CXEKElementDesc* root, void* rootObject, CXEKDiagLog* log);
    // Discards the objects of elements still open (never the root object).
    ~CXEKSaxHandler() override;
    CXEKSaxHandler(const CXEKSaxHandler&) = delete;
    CXEKSaxHandler& operator=(const CXEKSaxHandler&) = delete;

    int OnStartDocument() override;
    int OnAttribute(const wchar_t* name, const CXEKBindValue& value) override;
    int OnStartElement(const wchar_t* name) override;
    int OnCharacters(const CXEKBindValue& value) override;
    int OnEndElement(const wchar_t* name) override;
    int OnEndDocument() override;

    // Ends every open element, innermost first, then the document; later
    // callbacks answer 0. For a loader that stops reading a part early.
    int Finish();

    int GetDepth() const { return static_cast<int>(m_frames.size()); }
    bool IsFinished() const { return m_finished; }

private:
    struct Frame {
        const CXEKElementDesc* desc;
        void* object;
        std::bitset<32> seen;
        uint32_t bit; // this element's bit in its parent's seen set
    };

    // The open elements, in an array that doubles when full; growing is the
    // only allocation and fails without throwing.
    class FrameStack {
    public:
        explicit FrameStack(size_t capacity);
        size_t size() const { return m_size; }
        size_t capacity() const { return m_capacity; }
        bool empty() const { return m_size == 0; }
        bool Grow();
        void push_back(const Frame& frame) { m_frames[m_size++] = frame; }
        void pop_back() { --m_size; }
        void clear() { m_size = 0; }
        Frame& back() { return m_frames[m_size - 1]; }
        Frame& operator[](size_t i) { return m_frames[i]; }
        const Frame& operator[](size_t i) const { return m_frames[i]; }
        const Frame* begin() const { return m_frames.get(); }
        const Frame* end() const { return m_frames.get() + m_size; }

    private:
        std::unique_ptr<Frame[]> m_frames;
        size_t m_capacity = 0;
        size_t m_size = 0;
    };

    void* ParentObject() const;
    // Room for one more frame before an object is made for it.
    bool EnsureFrameRoom();
    // The "/"-joined names of the open elements into the newest log entry.
    void RecordPath();
    bool Logging() const;
    void Log(int level, int code, const wchar_t* text);
    [[noreturn]] void Abort(int code);

    CXEKDiagLog* m_log;
    FrameStack m_frames;
    bool m_finished = false;
    const CXEKElementDesc* m_root;
    void* m_rootObject;
};
