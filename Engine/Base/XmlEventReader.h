// The event reader of XML text that every engine reads XML through (EPUB
// package files and chapters, VELM parts, the binary XML encoder, PDF XMP
// metadata): one Expat parser, reused from document to document, that hands
// start tags, end tags and character data to a subclass as Expat's UTF-8,
// with wide (UTF-32) forms made on demand.
//
// Entities: the predefined and character references and the entities the
// document declares are decoded; references to undeclared entities fail the
// read unless skipUndeclaredEntities says otherwise (HTML's named entities
// in XHTML); no external entity is ever loaded, and Expat's guard against
// entity amplification stays on. CDATA sections and white space arrive as
// character data as they are; a reader that tells CDATA apart asks for the
// marks around it (OnCDataSection).
//
// Names arrive as written unless the settings ask for namespace processing
// (the platform's readers of network answers; no engine format needs it).
//
// No exception may unwind through Expat's C frames: an exception out of an
// event stops the parse (bad_alloc as kOutOfMemory, anything else as
// kHandlerFailed) and no further event is delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IEosStream;
struct XML_ParserStruct;

enum class XmlReadStatus {
    kOk,
    // Expat refused the text: not well-formed, not in its encoding, an
    // undeclared entity, entity amplification.
    kMalformed,
    // Elements nested deeper than the settings allow.
    kTooDeep,
    kOutOfMemory,
    // An event threw something other than bad_alloc.
    kHandlerFailed,
    // Data arrived after the reader suspended the parse.
    kSuspended,
    // The stream failed to read, or answered more bytes than asked for.
    kStreamRead,
};

class CXmlEventReader {
public:
    struct Settings {
        // The deepest element nesting read; 0 for no limit. Expat keeps its
        // open tags on the heap, so the limit is for readers that have no
        // business with deep documents, not for the stack.
        int maxDepth = 0;
        // References to entities the document does not declare are skipped
        // instead of failing the read.
        bool skipUndeclaredEntities = false;
        // Overrides the document's own declaration (text already converted
        // to UTF-8); null lets the byte-order mark or declaration decide.
        const char* encoding = nullptr;
        // Control characters other than tab, line feed and carriage return,
        // which Expat refuses, become spaces as a stream is read.
        bool replaceControlCharacters = false;
        // Non-zero: namespaces are processed, and a name in a namespace
        // arrives as its URI, this separator and its local name (then,
        // with namespacePrefixes, the separator and the prefix written);
        // a name in no namespace arrives as written. The separator must be
        // a byte no name can hold.
        char namespaceSeparator = 0;
        bool namespacePrefixes = false;
        // OnCDataSection marks the start and end of each CDATA section.
        bool reportCDataSections = false;
    };

    CXmlEventReader();
    virtual ~CXmlEventReader();
    CXmlEventReader(const CXmlEventReader&) = delete;
    CXmlEventReader& operator=(const CXmlEventReader&) = delete;

    // Starts a document on a fresh or reset parser. False when Expat
    // cannot be made or reset (out of memory).
    bool Begin(const Settings& settings);
    bool Begin() { return Begin(Settings{}); }

    // Parses bytes of the document. With final they end it, and an
    // unfinished document is malformed.
    XmlReadStatus Feed(const void* data, size_t length, bool final);
    // Reads the stream (opened by the caller, left open) in chunks of the
    // given size straight into Expat's buffer. With final, a read shorter
    // than a chunk ends the document; otherwise the stream is read to its
    // end and the document stays open (see Flush). On kStreamRead,
    // *streamResult holds the stream's code (0 when it answered a bad
    // count).
    XmlReadStatus ReadStream(IEosStream* stream, size_t chunk, bool final, int* streamResult);
    // Reads a whole document held in memory as ReadStream without final
    // and Flush read it when it fits one chunk: an unfinished document is
    // no error, and a suspension ends the read. A suspension stops Expat
    // for good, which spares it counting the lines of what it has read.
    XmlReadStatus ReadDocument(const void* data, size_t length);
    // Expat holds back a long token until enough further data arrives: for
    // a document fed without the final mark, this reads what it still
    // holds, still as unfinished. Nothing to do after a suspension.
    XmlReadStatus Flush();

    // From within an event: no further event is delivered, and feeding
    // more data answers kSuspended.
    void Suspend();
    // The depth of the open elements.
    int Depth() const { return m_depth; }
    // The bytes handed to Expat since Begin.
    uint64_t BytesRead() const { return m_bytesRead; }
    // Expat's own code of the error that ended the read (0 none;
    // XML_ERROR_ABORTED after an event failed or the depth ran out) and the
    // line it reached, for messages that give them.
    int ParserErrorCode() const;
    int CurrentLine() const;

    // Replaces the control bytes of UTF-8 or single-byte text as a read
    // with replaceControlCharacters does.
    static void ReplaceControlBytes(uint8_t* bytes, size_t count);
    // The same while copying count bytes from one place to another (or to
    // the same place).
    static void CopyReplacingControlBytes(uint8_t* to, const uint8_t* from, size_t count);

protected:
    // The attributes are name, value, name, value, ..., null.
    virtual void OnStartElement(const char* name, const char** attributes) = 0;
    virtual void OnEndElement(const char* name) = 0;
    // Character data in pieces as Expat splits it (at references, line
    // ends and chunk ends); never empty.
    virtual void OnCharacters(const char* text, size_t length) = 0;
    // Expat does not know the declared encoding; the read then fails
    // (kMalformed) unless the subclass suspends it.
    virtual void OnUnknownEncoding(const char* name);
    // With reportCDataSections: a CDATA section starts (true) or ends.
    virtual void OnCDataSection(bool start);

    // Wide forms of Expat's UTF-8, one character per code point, each in a
    // buffer of its own that the next call of the same kind reuses. May
    // throw std::bad_alloc (events are guarded).
    const wchar_t* WidenName(const char* name);
    // name, value, name, value, ..., null.
    const wchar_t** WidenAttributes(const char** attributes);
    const wchar_t* WidenText(const char* text, size_t length, size_t* wideLength);

private:
    struct Callbacks;
    friend struct Callbacks;

    // How the bytes of a stream hold characters, so that control characters
    // are found as characters and not as parts of one.
    enum class UnitForm { kUnknown, kBytes, kUtf16LE, kUtf16BE };

    XmlReadStatus StatusOfParse(int expatStatus);
    // The unit form of the stream, told from its first two bytes once they
    // are at hand (kUnknown before).
    UnitForm UnitFormOf(const uint8_t* bytes, size_t count);
    // Replaces the control characters of the bytes held; how many can be
    // fed now (a UTF-16 unit cut by the chunk's end waits for the next).
    size_t ScrubChunk(uint8_t* bytes, size_t count);
    void Fail(XmlReadStatus status);

    XML_ParserStruct* m_parser = nullptr;
    // The namespace separator the parser was made with (Expat fixes it at
    // creation; a reset keeps it).
    char m_parserSeparator = 0;
    Settings m_settings;
    XmlReadStatus m_failure = XmlReadStatus::kOk;
    bool m_wholeDocument = false; // within ReadDocument
    bool m_suspended = false;
    // Failed or suspended: one flag for the test every event makes.
    bool m_halted = false;
    int m_depth = 0;
    uint64_t m_bytesRead = 0;
    UnitForm m_unitForm = UnitForm::kUnknown;
    uint8_t m_carry = 0;
    bool m_hasCarry = false;
    std::vector<wchar_t> m_name;
    std::vector<wchar_t> m_attributeText;
    std::vector<size_t> m_attributeOffsets;
    std::vector<const wchar_t*> m_attributes;
    std::vector<wchar_t> m_text;
};
