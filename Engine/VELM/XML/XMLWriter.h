// The engine's streaming XML writer: every XML part the engine writes is
// produced by calling these operations one after another on a stream. It
// keeps a handful of flags and no tree, writes exactly what it is told (no
// line breaks, no indentation), closes start tags at the right moment,
// escapes text, formats typed values and can buffer the attributes of a start
// tag to write them sorted by name, for fragments that need one canonical
// byte form. Results are engine status codes; location codes belong to the
// shared file number (LocationFile::kShared).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/WideString.h"

// Output settings, copied by WriteDeclaration; null means these defaults.
struct XMLWriterSettings {
    int32_t encoding = 0;               // 0 UTF-8, 1 UTF-16 little-endian; others refused
    unsigned char noByteOrderMark = 0;  // write no byte-order mark
    unsigned char noDeclaration = 0;    // write no XML declaration
    unsigned char noAttributeSpace = 0; // no space before an attribute name
    unsigned char rawText = 0;          // text writers do not escape
    unsigned char sortAttributes = 0;   // buffer each start tag's attributes, write them sorted by name
    unsigned char fullEndTags = 0;      // never "/>"; also no standalone in the declaration
    int32_t precision = 3;              // digits after the point of reals, taken modulo 11
};

constexpr int kXMLWriterUTF8 = 0;
constexpr int kXMLWriterUTF16 = 1;

// One attribute of the open start tag while sortAttributes is on: everything
// written for it, from the separating space to the closing quote.
struct XMLWriterAttribute {
    CWideString name;
    std::unique_ptr<uint8_t[]> data;
    int32_t length = 0;
    int32_t capacity = 0;
};

class CXMLWriter {
public:
    // Opens the stream for writing (mode 2); the stream stays the caller's.
    CXMLWriter(IEosStream* output, const CWideString* partPath);
    CXMLWriter(const CXMLWriter&) = delete;
    CXMLWriter& operator=(const CXMLWriter&) = delete;
    // Closes the stream when the constructor opened it.
    virtual ~CXMLWriter();

    // Removes the part's folder from the front of path, when it is there.
    virtual void MakeRelative(CWideString& path);
    // An absolute path replaces the folder, another is appended to it.
    virtual void SetBaseFolder(const CWideString& path);
    // Empties the stream and starts a document: byte-order mark and
    // declaration as the settings ask. 3 for an unknown encoding.
    virtual int WriteDeclaration(const XMLWriterSettings* settings);
    // Flushes the stream and ends the document; the stream stays open.
    virtual int Close();
    virtual int StartElement(const wchar_t* name);
    // The same name again: "/>" for an element without content, else an end tag.
    virtual int EndElement(const wchar_t* name);
    // length -1: up to the NUL. escapeMode nonzero also escapes LF, CR and
    // backslashes, and writes characters XML does not allow as backslash
    // escapes instead of spaces.
    virtual int WriteTextW(const wchar_t* text, int length, int escapeMode);
    // Text in the locale's code set; only the five markup characters are escaped.
    virtual int WriteTextA(const char* text, int length);
    virtual int WriteString(const CWideString& text);
    virtual int WriteBool(int value);
    virtual int WriteInt(int32_t value);
    virtual int WriteReal(double value);
    // "%d" of a 32-bit value.
    virtual int WriteLong(int32_t value);
    // Two doubles x, y.
    virtual int WritePoint(const double* point);
    virtual int WriteMatrix(const CFloatMatrix* matrix);
    // left top width height.
    virtual int WriteRect(const CDoubleRect* rect);
    // "[R r g b]" of a colour value 0x??RRGGBB.
    virtual int WriteRGB(const uint32_t* color);
    virtual int WriteRGBComponents(const int32_t* rgb);
    virtual int WriteARGB(const int32_t* argb);
    // Bytes straight to the stream, unconverted.
    virtual int WriteRaw(const char* bytes, int length);
    // The whole source stream copied into the output; 5 for a null source.
    virtual int WriteStream(IEosStream* source);
    virtual int StartAttribute(const wchar_t* name);
    virtual int EndAttribute();

    // The real format: "%.<precision % 11>f" with trailing fraction zeros and
    // then a trailing point removed. Returns the text's length.
    static size_t FormatReal(double value, int precision, char* out, size_t size);

private:
    // Steps 1 and 2 of every value writer: started, start tag closed.
    int BeginValue(int location);
    // Step 4: a value outside an attribute is content.
    void EndValue();
    // Emits what a text writer prepared, unless preparing failed (result).
    int FinishValue(int result);
    // open + name + close in one piece.
    int WriteTag(const char* open, const wchar_t* name, const char* close, int location);
    int WriteFormatted(const char* text, size_t length, int location);
    int CloseStartTag(bool empty);
    int FlushAttributes();
    void ClearAttributes();
    // The output routes: append to m_scratch in the output encoding.
    int AppendNarrow(const char* text, size_t length);
    int AppendWide(const wchar_t* text, int length);
    void AppendAscii(const char* text, size_t length);
    // m_scratch (then emptied) to the last attribute record or the stream.
    int EmitScratch(int location);
    // ASCII text in the output encoding to where Emit sends it; m_scratch is
    // used (and emptied) only for UTF-16.
    int EmitAscii(const char* text, size_t length, int location);
    int Emit(const char* data, size_t length, int location);
    int WriteToStream(const void* data, size_t length, int location);
    int Precision() const;
    int Encoding() const { return m_settings ? m_settings->encoding : kXMLWriterUTF8; }

    IEosStream* m_output;
    bool m_inAttribute = false;
    bool m_startTagOpen = false;
    bool m_streamOpened = false;
    bool m_started = false;
    bool m_attributesPending = false;
    bool m_hasContent = false;
    std::unique_ptr<XMLWriterSettings> m_settings;
    std::unique_ptr<std::vector<std::unique_ptr<XMLWriterAttribute>>> m_attributes;
    CWideString m_baseFolder;
    // The bytes of the operation under way, written in one piece.
    std::string m_scratch;
    bool m_localeIsUTF8 = true;
};

// A new writer on the stream (partPath may be null or empty); null for a
// null stream.
CXMLWriter* CreateXMLWriter(IEosStream* stream, const CWideString* partPath);

// <name>text</name>: 0, or the writer's code of the step that failed.
int WriteTextElement(CXMLWriter& writer, const wchar_t* name, const CWideString& text);
// name="value" on the open start tag: 0, or the writer's code of the step
// that failed.
int WriteTextAttribute(CXMLWriter& writer, const wchar_t* name, const CWideString& value);
int WriteIntAttribute(CXMLWriter& writer, const wchar_t* name, int32_t value);
int WriteRealAttribute(CXMLWriter& writer, const wchar_t* name, double value);
int WriteBoolAttribute(CXMLWriter& writer, const wchar_t* name, bool value);
// name="x y" through the writer's point form.
int WritePointAttribute(CXMLWriter& writer, const wchar_t* name, double x, double y);
