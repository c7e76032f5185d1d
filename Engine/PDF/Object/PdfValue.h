// CDPKValue: the handle every PDF value is held in. The tag is the kind times
// two, plus one when the payload is a pointer to a reference-counted
// CDPKObject. Null, integers, booleans, names, references, keywords and the
// lexer's structural markers sit inline; everything else is a heap object.
// Kind tests go by the tag with the low bit cleared (GetKind), so an inline
// integer and an integer object are both integers.
//
// Copying a handle adds a reference to its heap object, destroying it
// releases one; assignment adds before it releases, so self-assignment is
// safe.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfObject.h"

class CDPKArray;
class CDPKDict;
class CDPKString;
class CDPKObjectOwner;
class CDPKRefVisitor;
class IDPKCBFileOP;

// Tags. Even tags are inline values, odd tags heap values; no other occurs.
constexpr int32_t kDPKTagNone = 0; // empty handle
constexpr int32_t kDPKTagNull = 2;
constexpr int32_t kDPKTagInteger = 4;       // 32-bit signed, first payload word
constexpr int32_t kDPKTagIntegerObject = 5; // CDPKInteger
constexpr int32_t kDPKTagReal = 6;          // double in the payload
constexpr int32_t kDPKTagRealObject = 7;    // CDPKReal
constexpr int32_t kDPKTagBool = 8;          // one byte, 0 or 1
constexpr int32_t kDPKTagBoolObject = 9;    // CDPKBool
constexpr int32_t kDPKTagName = 10;         // interned name handle
constexpr int32_t kDPKTagNameObject = 11;   // CDPKNameObject
constexpr int32_t kDPKTagRef = 12;          // two signed 16-bit numbers
constexpr int32_t kDPKTagRefObject = 13;    // CDPKRef
constexpr int32_t kDPKTagString = 14;       // kind only: strings are always heap objects
constexpr int32_t kDPKTagStringObject = 15; // CDPKString
constexpr int32_t kDPKTagDict = 16;
constexpr int32_t kDPKTagDictObject = 17; // CDPKDict
constexpr int32_t kDPKTagArray = 18;
constexpr int32_t kDPKTagArrayObject = 19; // CDPKArray
constexpr int32_t kDPKTagStream = 20;
constexpr int32_t kDPKTagStreamObject = 21; // CDPKStream
constexpr int32_t kDPKTagKeyword = 22;      // up to three characters and a NUL
constexpr int32_t kDPKTagEndOfInput = 24;   // the lexer's input is exhausted
constexpr int32_t kDPKTagMarker = 26;       // marker code in the first payload word
constexpr int32_t kDPKTagError = 28;        // stray delimiter or unreadable stream body

// Marker codes: the structural tokens the lexer returns as marker values.
constexpr int kDPKMarkerDictOpen = 0;   // "<<"
constexpr int kDPKMarkerDictClose = 1;  // ">>"
constexpr int kDPKMarkerArrayOpen = 2;  // "["
constexpr int kDPKMarkerArrayClose = 3; // "]"
constexpr int kDPKMarkerStream = 4;     // "stream"
constexpr int kDPKMarkerEndStream = 5;  // "endstream"
constexpr int kDPKMarkerTrailer = 6;    // "trailer"
constexpr int kDPKMarkerStartXref = 7;  // "startxref"
constexpr int kDPKMarkerXref = 8;       // "xref"
constexpr int kDPKMarkerObj = 9;        // "obj"
constexpr int kDPKMarkerEndObj = 10;    // "endobj"
constexpr int kDPKMarkerNone = 11;      // defined, never produced
constexpr int kDPKMarkerValueCount = 12;

class CDPKValue {
public:
    // A chain of references longer than this resolves to null: it can only
    // come from a file whose references lead back to themselves.
    static constexpr int kMaxReferenceChain = 32;

    constexpr CDPKValue() : m_tag(kDPKTagNone), m_payload{} {}
    CDPKValue(const CDPKValue& other);
    CDPKValue(CDPKValue&& other) noexcept;
    ~CDPKValue() { Drop(); }
    CDPKValue& operator=(const CDPKValue& other);
    CDPKValue& operator=(CDPKValue&& other) noexcept;

    // The same as assignment: other's object gains a reference before the
    // handle's old one is released.
    void CopyFrom(const CDPKValue& other) { *this = other; }
    // Releases the heap object and leaves the handle empty, so a handle
    // dropped twice releases once.
    void Drop();

    // The process-wide values: the empty handle, null, and the twelve marker
    // values (codes 0-11; other codes give the empty handle).
    static const CDPKValue& None();
    static const CDPKValue& Null();
    static const CDPKValue& Marker(int code);

    int32_t GetTag() const { return m_tag; }
    int32_t GetKind() const { return m_tag & ~1; }
    bool IsHeap() const { return (m_tag & 1) != 0; }
    bool IsNone() const { return m_tag == kDPKTagNone; }
    bool IsNull() const { return m_tag == kDPKTagNull; }
    bool IsInteger() const { return GetKind() == kDPKTagInteger; }
    bool IsReal() const { return GetKind() == kDPKTagReal; }
    bool IsNumber() const { return IsInteger() || IsReal(); }
    bool IsBool() const { return GetKind() == kDPKTagBool; }
    bool IsName() const { return GetKind() == kDPKTagName; }
    bool IsRef() const { return GetKind() == kDPKTagRef; }
    bool IsString() const { return m_tag == kDPKTagStringObject; }
    bool IsDict() const { return GetKind() == kDPKTagDict; }
    bool IsArray() const { return GetKind() == kDPKTagArray; }
    bool IsStream() const { return GetKind() == kDPKTagStream; }

    // The heap object of an odd tag; null for inline values.
    CDPKObject* GetObject() const { return IsHeap() ? m_payload.object : nullptr; }
    // Typed views; null when the handle holds another kind.
    CDPKArray* GetArray() const;
    CDPKDict* GetDict() const;
    CDPKString* GetString() const;

    // Payload readers: inline values from the payload, heap values from their
    // object's value field; 0, false or null for another kind.
    int32_t GetInteger() const;
    double GetReal() const;
    // An integer or a real as a double.
    double GetNumber() const;
    bool GetBool() const;
    const char* GetName() const;
    // Target of a reference (inline numbers sign-extended); false for another
    // kind.
    bool GetRef(int& number, int& generation) const;
    // The keyword characters of tag 22; null for another tag.
    const char* GetKeyword() const { return m_tag == kDPKTagKeyword ? m_payload.keyword : nullptr; }
    // The code of a marker value; -1 for another tag.
    int GetMarker() const { return m_tag == kDPKTagMarker ? m_payload.word : -1; }

    // Setters of the inline kinds; each releases what the handle held.
    void SetNone();
    void SetNull();
    void SetInteger(int32_t value);
    void SetReal(double value);
    void SetBool(bool value);
    void SetName(const char* handle);
    // An inline reference holds 16-bit numbers: false (handle unchanged) when
    // either does not fit.
    bool SetRef(int number, int generation);
    // Keeps the first three characters of text.
    void SetKeyword(const char* text);
    void SetMarker(int code);
    void SetEndOfInput();
    void SetErrorToken();
    // Stores a heap object under an odd tag: the object gains one reference
    // before the old content is released. A null object (a creation that
    // could not allocate) leaves the null value.
    void SetObject(int32_t tag, CDPKObject* object);

    // True when the keyword characters equal text (tag 22 only).
    bool IsKeyword(const char* text) const;
    // A heap object becomes direct: indirect flag, number and generation 0.
    void MakeDirect() const;

    // out = the first value of the reference chain that starts at reference
    // and is not a reference, each link loaded through owner; null for a
    // missing object, a null owner or a chain longer than kMaxReferenceChain.
    // A value that is not a reference is copied as it is. out may be the
    // reference itself.
    static void Resolve(CDPKValue& out, const CDPKValue& reference, CDPKObjectOwner* owner);

    // Visits the references the value contains (an inline reference itself,
    // or through its heap object).
    void VisitRefs(CDPKRefVisitor* visitor) const;
    // Marks number/generation with the visitor and, the first time, loads the
    // object and hands it to the visitor unless it is none, null or a page
    // dictionary.
    static void VisitRef(CDPKRefVisitor* visitor, int number, int generation);
    // A dictionary whose Type, references resolved, is the built-in name Page.
    bool IsPageDict() const;

    // Writes the value in PDF syntax, every inline form followed by one
    // space, heap values through CDPKObject::WriteIndirect (which refuses an
    // encrypted document's objects: kWriteRefused). None, end of
    // input, markers and error tokens write nothing. Returns the number of
    // bytes handed to output.
    int Write(IDPKCBFileOP* output) const;
    // "/" and the name's bytes, escaped as #xx where a byte would end or
    // change the name, and one space; an empty name is "/ ".
    static int WriteName(IDPKCBFileOP* output, const char* name);
    // "number generation R ".
    static int WriteRef(IDPKCBFileOP* output, int number, int generation);

private:
    constexpr CDPKValue(int32_t tag, int32_t word) : m_tag(tag), m_payload{.word = word} {}
    void ReleaseObject();

    union Payload {
        int32_t word; // integer, marker code
        double real;
        uint8_t boolean;
        const char* name;
        struct {
            int16_t number;
            int16_t generation;
        } ref;
        char keyword[4];
        CDPKObject* object;
    };
    // The payload is 8 bytes wide because it holds a double and, on 64-bit
    // machines, the object pointer: nothing in it may assume a 32-bit word.
    static_assert(sizeof(Payload) == 8, "payload holds a double and a pointer");
    static_assert(sizeof(CDPKObject*) <= sizeof(Payload), "object pointer fits the payload");

    int32_t m_tag;
    Payload m_payload;
};
