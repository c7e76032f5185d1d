// The bytes of an XML part read without the content of one element: each
// <Name ...>...</Name> arrives as <Name/>, so a parser spends nothing on a
// subtree its reader leaves for later (a document's outline). The bytes are
// only scanned for tags, comments, CDATA sections and processing
// instructions, never parsed; a part with a document type declaration
// (whose entities could write the element) and a part in an encoding that
// does not keep ASCII's tags (UTF-16) pass unchanged. Markup inside the
// left-out content is not checked: the parser that later reads it whole
// does that.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Base/Stream/ForwardReadStream.h"

// The scanner alone: bytes in, kept bytes out, any cut into pieces.
class CXEKElementSkipper {
public:
    // name: the element's name in ASCII.
    explicit CXEKElementSkipper(std::string name);

    // Appends to out what is kept of in[0..size). Answers how many of the
    // bytes it used: the rest, a construct cut by the end of the piece, is
    // given again at the front of the next piece (at most a few bytes). With
    // final every byte is used.
    size_t Filter(const uint8_t* in, size_t size, bool final, std::string& out);
    // Whether the content of an element was left out.
    bool Skipped() const { return m_skipped; }

    // For an element read later rather than never: its start tags arrive
    // whole, only made empty (<Name a='1'>...</Name> as <Name a='1'/>), so
    // the parser still binds its attributes.
    void KeepStartTags() { m_keepStartTags = true; }
    // The left-out content of the first element of the name is appended to
    // *into as it passes (the bytes between its start tag and its end tag).
    void CaptureContent(std::string* into) { m_capture = into; }
    // Start tags of the name met outside a left-out content: the places the
    // parser finds the element.
    int StartTags() const { return m_startTags; }

private:
    enum class State {
        kText,      // outside the element's content: bytes are kept
        kInside,    // within its content: bytes are dropped
        kUntil,     // a comment, CDATA section or instruction to m_until
        kStartTag,  // the element's own start tag to its '>'
        kEndTag,    // the element's end tag to its '>'
        kPassAll,   // a document type was declared: everything is kept
    };
    // Looks at the markup at in[0]=='<'; answers the bytes it used, 0 to
    // wait for more (never with final).
    size_t AtMarkup(const uint8_t* in, size_t size, bool final, std::string& out);
    // The scan of one piece; Filter adds the capture of what it left out.
    size_t FilterPiece(const uint8_t* in, size_t size, bool final, std::string& out);
    // Within a start tag of the name: answers the bytes it used, through
    // the '>' that ends it when that is among them.
    size_t InStartTag(const uint8_t* in, size_t size, std::string& out);
    // Within the content: the next '<' that may open a tag of the name or
    // a comment, CDATA section or instruction; null when there is none.
    const uint8_t* NextMarkupInside(const uint8_t* from, size_t size) const;
    // Whether the markup at lt[0]=='<' (rest bytes at hand) may be a tag of
    // the name, a comment, CDATA section or instruction, or is cut too short
    // to tell; false for any other tag.
    bool MayBeOwnMarkup(const uint8_t* lt, size_t rest) const;
    bool Keeping() const { return m_depth == 0; }

    std::string m_name;
    uint64_t m_head = 0;     // the name's first bytes (up to eight), as loaded
    uint64_t m_headMask = 0;
    size_t m_headSize = 0;
    State m_state = State::kText;
    State m_after = State::kText; // where kUntil returns to
    const char* m_until = nullptr;
    int64_t m_depth = 0;          // open elements of the name being left out
    char m_quote = 0;             // in a start tag: the open quote
    bool m_slash = false;         // in a start tag: the last byte was '/'
    bool m_skipped = false;
    bool m_keepStartTags = false;
    bool m_tagKept = false;       // the start tag being read goes out
    int m_startTags = 0;
    std::string* m_capture = nullptr;
    bool m_capturing = false;     // within the first element's content
    const uint8_t* m_captureFrom = nullptr; // where the capture resumes in this piece
};

// The scanner over an open inner stream that stays the caller's. Only
// reading is offered; every other operation answers 3 or nothing.
class CXEKElementSkipStream final : public CEosForwardReadStream {
public:
    CXEKElementSkipStream(IEosStream* inner, std::string name) : m_inner(inner), m_skipper(std::move(name)) {}

    bool IsOpen() override { return m_inner != nullptr && m_inner->IsOpen(); }
    bool IsEOF() override { return m_innerDone && m_outAt >= m_out.size(); }
    int Read(void* buffer, int64_t count, int64_t* read) override;
    int64_t Tell() override { return m_delivered; }

    bool Skipped() const { return m_skipper.Skipped(); }
    CXEKElementSkipper& Skipper() { return m_skipper; }
    // Once *stop is raised a read ends with 1 before its next piece of the
    // inner stream: its reader has gone (a read ahead on another thread
    // may otherwise pass over a whole large element for nobody).
    void StopWhen(const std::atomic<bool>* stop) { m_stop = stop; }

private:
    // Reads the next piece of the inner stream through the scanner.
    int Refill();

    IEosStream* m_inner;
    CXEKElementSkipper m_skipper;
    std::unique_ptr<uint8_t[]> m_in; // inner bytes, the scanner's leftover first
    size_t m_inRoom = 0;
    size_t m_held = 0;
    size_t m_piece = 0;        // bytes the next inner read asks for (0: the first)
    std::string m_out;         // kept bytes not yet delivered
    size_t m_outAt = 0;
    bool m_innerDone = false;
    int64_t m_delivered = 0;
    const std::atomic<bool>* m_stop = nullptr;
};
