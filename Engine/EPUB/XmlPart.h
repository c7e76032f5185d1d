// The reader base of every XML file of an EPUB book (container.xml,
// encryption.xml, the OPF package file, the NCX and the XHTML chapters): it
// reads a stream in 1024-byte chunks through the engine's XML event reader
// and hands element and text events to its subclass as wide (UTF-32) text,
// so a character beyond U+FFFF arrives as one character. A subclass can stop
// the reading early, and a file that declares a Chinese code page Expat does
// not know is read again, whole, in that code page.
//
// Control characters, which Expat would refuse, are read as spaces; entities
// are handled as the event reader does (no external entity is ever loaded,
// amplification is refused).
#pragma once

#include <cstddef>
#include <span>

#include "Engine/Base/WideString.h"
#include "Engine/Base/XmlEventReader.h"
#include "Engine/EPUB/WhiteSpace.h"

class IEosStream;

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
    // The same read of a file whose bytes are at hand (the stream serves
    // them, for a read in a code page): they go to the event reader in one
    // piece, and a stop ends the read whatever follows it.
    int Parse(IEosStream* stream, std::span<const unsigned char> whole, bool foreignDtd);

    // Asks for the file to be read again in a code page (936 or 950) and
    // stops the current reading. Always 1.
    int SwitchCodePage(int codePage);
    bool HasCodePage() const { return m_codePage != 0; }

    // Names compare unit by unit, with A-Z folded when IgnoresCase.
    bool NamesEqual(const wchar_t* a, const wchar_t* b) const;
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
    // False when OnEndElement does not look at the name (it is then null):
    // a reader that knows which element ends spares widening every name.
    virtual bool EndNamesWanted() const { return true; }
    // False while OnCharacterData would drop whatever text came: the text is
    // then not widened (most text of a package file is the white space
    // between its elements). Not asked of a part that takes its text as
    // UTF-8: OnCharactersUtf8 gets all of it and drops what it does not want.
    virtual bool CharactersWanted() const { return true; }
    // The value of the first attribute of that name (NamesEqual), or null.
    virtual const wchar_t* FindAttribute(const wchar_t** attributes, const wchar_t* name) const;

    // A part that answers true takes the events as the UTF-8 the event
    // reader hands out, in place of the three wide events: it widens only
    // the names and values it keeps. The attributes are name, value, ...,
    // null; a text is not terminated. Asked once per Parse.
    virtual bool ReadsUtf8() const { return false; }
    virtual void OnStartElementUtf8(const char* name, const char** attributes);
    virtual void OnEndElementUtf8();
    virtual void OnCharactersUtf8(const char* text, size_t length);
    // A part that answers true takes only the text as UTF-8
    // (OnCharactersUtf8), the names and attributes wide. Asked once per
    // Parse.
    virtual bool ReadsTextUtf8() const { return false; }

    // From the next event on, the reading stops.
    void Stop() { m_stop = true; }
    // The attributes of a UTF-8 start event as wide text (name, value, ...,
    // null), in buffers the next call reuses: for a part that widens them
    // only when it needs them. May throw std::bad_alloc.
    const wchar_t** WidenAttributes(const char** attributes) { return m_events.WidenAttributes(attributes); }

private:
    // Hands the shared reader's events to the part as wide text, unless
    // the part has stopped.
    class CEvents final : public CXmlEventReader {
    public:
        explicit CEvents(CEPKXmlPart& part) : m_part(part) {}
        using CXmlEventReader::WidenAttributes;

    protected:
        void OnStartElement(const char* name, const char** attributes) override;
        void OnEndElement(const char* name) override;
        void OnCharacters(const char* text, size_t length) override;
        void OnUnknownEncoding(const char* name) override;

    private:
        // The part, or null when it has stopped: the event then suspends
        // the parse. Inline, as every event asks.
        CEPKXmlPart* Active()
        {
            if (!m_part.m_stop) [[likely]]
                return &m_part;
            Suspend();
            return nullptr;
        }

        // The events of a part that takes them wide; never inlined, so
        // that the UTF-8 events need no frame.
        [[gnu::noinline]] void StartWide(CEPKXmlPart& part, const char* name, const char** attributes);
        [[gnu::noinline]] void EndWide(CEPKXmlPart& part, const char* name);
        [[gnu::noinline]] void CharactersWide(CEPKXmlPart& part, const char* text, size_t length);

        CEPKXmlPart& m_part;
    };

    int Read(IEosStream* stream, const std::span<const unsigned char>* whole, bool foreignDtd);
    int ReadInCodePage(IEosStream* stream);

    CEvents m_events{*this};
    // Asked once per Parse: the events as UTF-8, and the text as UTF-8
    // (with the events, or alone).
    bool m_utf8 = false;
    bool m_textUtf8 = false;
    bool m_stop = false;
    int m_codePage = 0;
};

// Resolves a reference found in a package file against the path of that
// file, giving a path inside the package: a relative href is joined to the
// folder of the base, then "." and ".." segments are resolved wherever they
// stand as a browser resolves them (RFC 3986, 5.2.4): a ".." takes off the
// segment before it and never climbs above the top of the package, and a
// trailing "." or ".." leaves a path ending in "/". An href that begins with
// "/" keeps its "/". A query or fragment is left as written. 1 for a package
// path; 0 for an external reference ("://" after the first character,
// "mailto:", or a fragment "#..."), which is left as written. Throws
// std::bad_alloc when memory runs out.
int ResolveHref(CWideString& out, const wchar_t* href, const wchar_t* base);
