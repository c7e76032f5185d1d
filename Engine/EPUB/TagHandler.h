// The object the chapter reader calls for the elements of one tag: its
// start operation after the element was made and pushed, its end operation
// before the element is popped. The tag map of the vocabulary owns one per
// tag that has a handler; handlers hold no state and are shared by every
// book.
#pragma once

class CEPKXHTMLReader;

class CEPKTagHandler {
public:
    explicit CEPKTagHandler(int tagId) : m_tagId(tagId) {}
    virtual ~CEPKTagHandler() = default;
    CEPKTagHandler(const CEPKTagHandler&) = delete;
    CEPKTagHandler& operator=(const CEPKTagHandler&) = delete;

    virtual void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) = 0;
    virtual void OnEnd(CEPKXHTMLReader& reader) = 0;
    // False for a handler that never looks at the attributes: the reader
    // then spares widening them and hands an empty list to OnStart.
    virtual bool ReadsAttributes() const { return true; }

    int TagId() const { return m_tagId; }

private:
    int m_tagId;
};

// The handler of a tag, or null for a tag that only takes part in styling.
// Throws std::bad_alloc.
CEPKTagHandler* EPKMakeTagHandler(int tagId);
