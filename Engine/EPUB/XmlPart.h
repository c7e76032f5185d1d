// The reader base of every XML file of an EPUB book (container.xml,
// encryption.xml, the OPF package file, the NCX and the XHTML chapters): an
// event-driven reader over Expat that feeds a stream in 1024-byte chunks and
// hands element and text events to its subclass as wide (UTF-32) text, so a
// character beyond U+FFFF arrives as one character. A subclass can stop the
// reading early, and a file that declares a Chinese code page Expat does not
// know is read again, whole, in that code page.
//
// Expat's protection against entity amplification stays on, and no external
// entity is ever loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

class IEosStream;
struct XML_ParserStruct;

class CEPKXmlPart {
public:
    CEPKXmlPart();
    virtual ~CEPKXmlPart();
    CEPKXmlPart(const CEPKXmlPart&) = delete;
    CEPKXmlPart& operator=(const CEPKXmlPart&) = delete;

    // Reads the stream from its start to its end (or to a stop). With
    // foreignDtd, references to entities the document does not declare (the
    // HTML named entities of a chapter) are skipped instead of failing the
    // read. 0; 5 without a stream; 7222 when it cannot be opened, 7223 on a
    // read error; 7224 for malformed XML, an encoding neither Expat nor the
    // code-page re-read knows, or data after a stop; 8 out of memory; the
    // re-read's location codes (file 5113).
    int Parse(IEosStream* stream, bool foreignDtd = false);

    // Asks for the file to be read again in a code page (936 or 950) and
    // stops the current reading. Always 1.
    int SwitchCodePage(int codePage);
    bool HasCodePage() const { return m_codePage != 0; }

    // Names compare unit by unit, with A-Z folded when IgnoresCase.
    bool NamesEqual(const wchar_t* a, const wchar_t* b) const;
    // The name ends with the suffix and, when longer, has ':' before it
    // ("opf:package" ends with "package").
    bool NameEndsWith(const wchar_t* name, const wchar_t* suffix) const;
    // True with *local after the ':' when the name is the prefix, ':' and a
    // local name; otherwise false with *local the whole name.
    bool StripPrefix(const wchar_t* name, const wchar_t* prefix, const wchar_t** local) const;

protected:
    // The events. The attributes are name, value, name, value, ..., null;
    // a text is also terminated after its length.
    // The results are not looked at: a reader keeps its own state.
    virtual int OnStartElement(const wchar_t* name, const wchar_t** attributes);
    virtual int OnEndElement(const wchar_t* name);
    virtual int OnCharacterData(const wchar_t* text, int length);
    virtual bool IgnoresCase() const { return false; }
    // The value of the first attribute of that name (NamesEqual), or null.
    virtual const wchar_t* FindAttribute(const wchar_t** attributes, const wchar_t* name) const;

    // From the next event on, the reading stops.
    void Stop() { m_stop = true; }

private:
    struct Callbacks;
    friend struct Callbacks;

    // How the bytes of the file hold characters, so that control characters
    // are found as characters and not as parts of one.
    enum class UnitForm { kUnknown, kBytes, kUtf16LE, kUtf16BE };

    bool ResetParser(bool foreignDtd, const char* encoding);
    // Replaces the control characters of a chunk (other than tab, line feed
    // and carriage return) by spaces, which Expat would otherwise refuse;
    // answers how many bytes can be fed now (a UTF-16 unit cut by the chunk's
    // end waits for the next chunk).
    size_t ScrubChunk(uint8_t* bytes, size_t count);
    int ReadInCodePage(IEosStream* stream);
    // At the end of the stream: reads what Expat still holds back.
    int FlushDeferred();
    // Expat's UTF-8 into the wide buffer at offset; the offset of its
    // terminator.
    size_t Widen(const char* utf8, size_t length, size_t offset);

    XML_ParserStruct* m_parser = nullptr;
    std::vector<uint8_t> m_buffer;
    bool m_stop = false;
    int m_codePage = 0;
    // A callback failed for want of memory: the read answers 8.
    bool m_outOfMemory = false;
    UnitForm m_unitForm = UnitForm::kUnknown;
    size_t m_carried = 0; // bytes of a cut unit kept at the buffer's start
    std::vector<wchar_t> m_wide;
    std::vector<size_t> m_attributeOffsets;
    std::vector<const wchar_t*> m_attributes;
};

// The mode of CollapseWhiteSpace that keeps line ends.
constexpr int kCollapseKeepLineEnds = 5;

// Collapses white space of a text in place ("blanks" are the characters 1 to
// 32): a run of blanks becomes one space, a run at the start is dropped
// unless *endedVisible says the text before ended with a visible character,
// and soft hyphens go. In mode kCollapseKeepLineEnds line feeds and carriage returns are kept as
// they are. With endedVisible, it is set to whether the result ends with a
// visible character (unless the result is empty). The new length.
int CollapseWhiteSpace(wchar_t* text, int mode, bool* endedVisible);

// Resolves a reference found in a package file against the path of that
// file, giving a path inside the package: leading "./" and "../" segments
// are taken off (a "../" also takes off a folder of the base). 1 for a
// package path; 0 for an external reference ("://" after the first
// character, "mailto:", or a fragment "#..."), which is left as written.
// Throws std::bad_alloc when memory runs out.
int ResolveHref(CWideString& out, const wchar_t* href, const wchar_t* base);
