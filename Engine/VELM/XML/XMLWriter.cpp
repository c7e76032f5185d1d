/*
 * Writes an XML document piece by piece to a stream, as UTF-8 or little-endian UTF-16.
 * WriteDeclaration must succeed before elements, attributes or values are accepted, and Close ends
 * that state. A start tag is left open after its name so that attributes can follow; the next
 * element, content or end tag closes it. Values are formatted, escaped and encoded in the shared
 * m_scratch buffer or a local one, then sent through Emit, which leads to the stream or, when
 * attributes are to be sorted, to the record of the current attribute. The first failure in a call
 * ends it and comes back as a code that tells the place.
 */
#include "Engine/VELM/XML/XMLWriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <strings.h>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/XML/XmlText.h"

using EngineResult::kInvalidArgument;
using EngineResult::kNotSupported;
using EngineResult::kOk;
using EngineResult::kOutOfMemory;
using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Each failing place has its own number, so a result code tells where it arose. Some codes are
// returned as they are; those for failed stream calls go through Propagate together with the
// stream's own result.
constexpr int kXMLWriterFile = EngineResult::LocationFile::kShared;
// Not started, or a missing name.
constexpr int kDeclarationNoStream = Location(kXMLWriterFile, 101);
constexpr int kDeclarationClearFailed = Location(kXMLWriterFile, 102);
constexpr int kDeclarationWriteFailed = Location(kXMLWriterFile, 103);
constexpr int kCloseFlushFailed = Location(kXMLWriterFile, 111);
constexpr int kStartElementRefused = Location(kXMLWriterFile, 120);
constexpr int kStartElementWriteFailed = Location(kXMLWriterFile, 121);
constexpr int kEndElementRefused = Location(kXMLWriterFile, 130);
constexpr int kEndElementWriteFailed = Location(kXMLWriterFile, 131);
constexpr int kCloseTagWriteFailed = Location(kXMLWriterFile, 140);
constexpr int kFlushAttributesFailed = Location(kXMLWriterFile, 141);
constexpr int kTextWNotStarted = Location(kXMLWriterFile, 150);
constexpr int kTextANotStarted = Location(kXMLWriterFile, 151);
constexpr int kValueNotStarted = Location(kXMLWriterFile, 152);
constexpr int kValueWriteFailed = Location(kXMLWriterFile, 153);
constexpr int kRawNotStarted = Location(kXMLWriterFile, 160);
constexpr int kRawWriteFailed = Location(kXMLWriterFile, 161);
constexpr int kStreamNotStarted = Location(kXMLWriterFile, 170);
constexpr int kStreamSourceOpenFailed = Location(kXMLWriterFile, 171);
constexpr int kXMLWriterStreamCopyFailed = Location(kXMLWriterFile, 172);
constexpr int kStartAttributeRefused = Location(kXMLWriterFile, 180);
constexpr int kStartAttributeWriteFailed = Location(kXMLWriterFile, 181);
constexpr int kEndAttributeNotStarted = Location(kXMLWriterFile, 190);
constexpr int kEndAttributeWriteFailed = Location(kXMLWriterFile, 191);
// Output routes and attribute records.
constexpr int kNoAttributeRecord = Location(kXMLWriterFile, 200);
constexpr int kAttributeGrowFailed = Location(kXMLWriterFile, 201);
constexpr int kNarrowConvertFailed = Location(kXMLWriterFile, 202);
constexpr int kWideConvertFailed = Location(kXMLWriterFile, 203);

// Room for any double in "%.10f".
constexpr size_t kRealBufferSize = 400;

// Tells which characters WriteTextW can copy in runs without a second look. LF, CR and the
// backslash are plain only in escape mode 0; in the other modes they must come back as false so
// that they reach the escaping branch. The five markup characters are not plain in any mode.
bool IsPlainWide(uint32_t c, int escapeMode)
{
    if (c == '\t' || (c >= 0xE000 && c <= 0xFFFD))
        return true;
    if (c >= 0x20 && c <= 0xD7FF)
        return c != '"' && c != '&' && c != '\'' && c != '<' && c != '>' && (c != '\\' || escapeMode == 0);
    return escapeMode == 0 && (c == '\n' || c == '\r');
}

bool IsMarkupByte(char c) { return c == '"' || c == '&' || c == '\'' || c == '<' || c == '>'; }

// Returns the length and adds no terminating zero. The longest text, "-2147483648", takes 11
// characters, so the callers' buffers have room.
size_t FormatInt32(int32_t value, char* out, size_t size)
{
    return static_cast<size_t>(std::to_chars(out, out + size, value).ptr - out);
}

} // namespace

// Stops at the first failure, so an element may be left started without its end. An empty text
// still counts as content: the result is a start tag and a separate end tag, not the short empty
// form.
int WriteTextElement(CXMLWriter& writer, const wchar_t* name, const CWideString& text)
{
    int result = writer.StartElement(name);
    if (result == 0)
        result = writer.WriteString(text);
    if (result == 0)
        result = writer.EndElement(name);
    return result;
}

// The attribute helpers from here on share one pattern: start, one value, end, each step only if
// the one before succeeded. They have to be called after StartElement and before any content of
// that element.
int WriteTextAttribute(CXMLWriter& writer, const wchar_t* name, const CWideString& value)
{
    int result = writer.StartAttribute(name);
    if (result == 0)
        result = writer.WriteString(value);
    if (result == 0)
        result = writer.EndAttribute();
    return result;
}

int WriteIntAttribute(CXMLWriter& writer, const wchar_t* name, int32_t value)
{
    int result = writer.StartAttribute(name);
    if (result == 0)
        result = writer.WriteInt(value);
    if (result == 0)
        result = writer.EndAttribute();
    return result;
}

int WriteRealAttribute(CXMLWriter& writer, const wchar_t* name, double value)
{
    int result = writer.StartAttribute(name);
    if (result == 0)
        result = writer.WriteReal(value);
    if (result == 0)
        result = writer.EndAttribute();
    return result;
}

int WriteBoolAttribute(CXMLWriter& writer, const wchar_t* name, bool value)
{
    int result = writer.StartAttribute(name);
    if (result == 0)
        result = writer.WriteBool(value ? 1 : 0);
    if (result == 0)
        result = writer.EndAttribute();
    return result;
}

int WritePointAttribute(CXMLWriter& writer, const wchar_t* name, double x, double y)
{
    const double point[2] = {x, y};
    int result = writer.StartAttribute(name);
    if (result == 0)
        result = writer.WritePoint(point);
    if (result == 0)
        result = writer.EndAttribute();
    return result;
}

// The caller owns the writer. A stream that could not be opened does not show here: the writer is
// still returned, and its WriteDeclaration then gives kDeclarationNoStream.
CXMLWriter* CreateXMLWriter(IEosStream* stream, const CWideString* partPath)
{
    if (stream == nullptr)
        return nullptr;
    return new (std::nothrow) CXMLWriter(stream, partPath);
}

// Opens the stream at once and remembers whether that worked, since the destructor closes only
// what was opened here. The base folder is taken from partPath only when that path starts with a
// slash; otherwise it stays as it was initialised.
CXMLWriter::CXMLWriter(IEosStream* output, const CWideString* partPath) : m_output(output)
{
    m_streamOpened = m_output != nullptr && m_output->Open(kEosOpenWrite) == kOk;
    if (partPath != nullptr && !partPath->IsEmpty() && (*partPath)[0] == L'/')
        GetParentFolder(*partPath, m_baseFolder);
    m_localeIsUTF8 = strcasecmp(GetLocaleCodeset(), "UTF-8") == 0;
}

CXMLWriter::~CXMLWriter()
{
    if (m_streamOpened)
        m_output->Close();
}

// Cuts the base folder off the front of a path: with base "/Doc/" the path "/Doc/Res/a.png"
// becomes "Res/a.png". A path outside the folder, or one no longer than the folder itself, is left
// unchanged.
void CXMLWriter::MakeRelative(CWideString& path)
{
    const int folderLength = m_baseFolder.GetLength();
    if (folderLength == 0 || folderLength >= path.GetLength())
        return;
    if (std::wcsncmp(path.GetString(), m_baseFolder.GetString(), static_cast<size_t>(folderLength)) == 0)
        path.Delete(0, static_cast<uint32_t>(folderLength));
}

// A path starting with a slash replaces the base folder; another one is appended to it, or ignored
// while there is no base. With base "/Doc/", "Pages" gives "/Doc/Pages/". The closing slash
// matters to MakeRelative, which would otherwise leave a slash at the front or cut inside a longer
// folder name.
void CXMLWriter::SetBaseFolder(const CWideString& path)
{
    if (!path.IsEmpty() && path[0] == L'/')
        m_baseFolder = path;
    else if (!m_baseFolder.IsEmpty())
        m_baseFolder.Append(path);
    if (!m_baseFolder.IsEmpty() && m_baseFolder[m_baseFolder.GetLength() - 1] != L'/')
        m_baseFolder.AppendChar(L'/');
}

// Wraps the setting into 0 to 10, the range the digit buffer of FormatDyadicReal relies on: 11
// gives 0 and -1 gives 10. Without settings it is 3.
int CXMLWriter::Precision() const
{
    const int p = m_settings ? m_settings->precision % 11 : 3;
    return p < 0 ? p + 11 : p;
}

// Bypasses the attribute records, whatever the sorting state. Nothing is sent for zero bytes, so a
// null pointer with length 0 is accepted.
int CXMLWriter::WriteToStream(const void* data, size_t length, int location)
{
    if (length == 0)
        return kOk;
    const int result = m_output->Write(data, static_cast<int64_t>(length));
    return result == kOk ? kOk : Propagate(result, location);
}

// Chooses the route for encoded bytes. While sorted attributes are pending they are added to the
// newest record, so the name, the value and the closing quote of one attribute stay together; in
// other states they go straight to the stream.
int CXMLWriter::Emit(const char* data, size_t length, int location)
{
    if (!(m_attributesPending && m_settings && m_settings->sortAttributes))
        return WriteToStream(data, length, location);
    if (!m_attributes || m_attributes->empty())
        return kNoAttributeRecord;
    if (length == 0)
        return kOk;
    XMLWriterAttribute& record = *m_attributes->back();
    // Tested by subtraction, before the sum is formed, because the record keeps its length as a
    // 32-bit number that the addition could overflow.
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max() - record.length))
        return kAttributeGrowFailed;
    const int32_t needed = record.length + static_cast<int32_t>(length);
    if (needed > record.capacity) {
        // Grows by 256 bytes or to the needed size, whichever is more: from capacity 256, a need
        // of 300 gives 512 and a need of 600 gives 600. The sum is made in 64 bits and then
        // capped, so it cannot wrap near the 32-bit limit.
        int64_t grown = std::max<int64_t>(int64_t(record.capacity) + 256, needed);
        grown = std::min<int64_t>(grown, std::numeric_limits<int32_t>::max());
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[static_cast<size_t>(grown)]);
        if (!bigger)
            return kAttributeGrowFailed;
        if (record.length > 0)
            std::memcpy(bigger.get(), record.data.get(), static_cast<size_t>(record.length));
        record.data = std::move(bigger);
        record.capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(record.data.get() + record.length, data, length);
    record.length = needed;
    return kOk;
}

// The buffer is emptied on failure too, so a refused piece does not turn up in front of the next
// one.
int CXMLWriter::EmitScratch(int location)
{
    const int result = Emit(m_scratch.data(), m_scratch.size(), location);
    m_scratch.clear();
    return result;
}

// In UTF-8 the bytes go out directly. In UTF-16 they pass through m_scratch, and whatever was
// collected there is lost, so callers must have emitted it before.
int CXMLWriter::EmitAscii(const char* text, size_t length, int location)
{
    if (Encoding() == kXMLWriterUTF8)
        return Emit(text, length, location);
    m_scratch.clear();
    AppendAscii(text, length);
    return EmitScratch(location);
}

void CXMLWriter::AppendAscii(const char* text, size_t length)
{
    if (Encoding() == kXMLWriterUTF8) {
        m_scratch.append(text, length);
        return;
    }
    // A zero high byte after each character makes it UTF-16LE: "A" becomes 41 00. This holds only
    // for bytes below 0x80.
    for (size_t i = 0; i < length; ++i) {
        m_scratch.push_back(text[i]);
        m_scratch.push_back('\0');
    }
}

// Takes text in the character set of the locale. Pure ASCII, or UTF-8 going to UTF-8, is copied
// without conversion; the rest is converted as a whole, and an input with bytes left over is
// refused before anything reaches m_scratch.
int CXMLWriter::AppendNarrow(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return kOk;
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii || (Encoding() == kXMLWriterUTF8 && m_localeIsUTF8)) {
        AppendAscii(text, length);
        return kOk;
    }
    const char* in = text;
    size_t inLeft = length;
    if (Encoding() == kXMLWriterUTF8) {
        std::string converted(3 * length + 3, '\0');
        char* out = converted.data();
        size_t outLeft = converted.size();
        if (CodeConvert(kConvLocaleToUTF8, &in, &inLeft, &out, &outLeft) == -1 || inLeft != 0)
            return kNarrowConvertFailed;
        m_scratch.append(converted.data(), converted.size() - outLeft);
        return kOk;
    }
    // Through wide characters, so that a character above U+FFFF becomes a
    // surrogate pair rather than failing a 16-bit conversion.
    std::wstring wide(length, L'\0');
    char* out = reinterpret_cast<char*>(wide.data());
    size_t outLeft = wide.size() * sizeof(wchar_t);
    if (CodeConvert(kConvLocaleToWide, &in, &inLeft, &out, &outLeft) == -1 || inLeft != 0)
        return kNarrowConvertFailed;
    // outLeft counts the unused bytes of the buffer, which was sized for one wide character per
    // input byte; the unused tail must go, or it would be written as zero characters.
    wide.resize(wide.size() - outLeft / sizeof(wchar_t));
    if (!AppendWideAsUTF16LE(m_scratch, wide.data(), wide.size()))
        return kNarrowConvertFailed;
    return kOk;
}

// A negative length means that the text ends at its zero character; length 0 and null add nothing
// and succeed.
int CXMLWriter::AppendWide(const wchar_t* text, int length)
{
    if (text == nullptr || length == 0)
        return kOk;
    const size_t count = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
    bool ok = Encoding() == kXMLWriterUTF8 ? AppendWideAsUTF8(m_scratch, text, count)
                                           : AppendWideAsUTF16LE(m_scratch, text, count);
    return ok ? kOk : kWideConvertFailed;
}

// Starts a document, and may be called again to start another on the same stream. The state is
// reset first and m_started is set only once the settings and the encoding are accepted, so after
// a failure the writer refuses elements and values. With noDeclaration set, the byte order mark is
// still written unless it is switched off as well.
int CXMLWriter::WriteDeclaration(const XMLWriterSettings* settings)
{
    m_started = m_inAttribute = m_startTagOpen = m_attributesPending = m_hasContent = false;
    m_scratch.clear();
    if (!m_streamOpened)
        return kDeclarationNoStream;
    int result = m_output->Clear();
    if (result != kOk)
        return Propagate(result, kDeclarationClearFailed);
    m_settings.reset(new (std::nothrow) XMLWriterSettings(settings != nullptr ? *settings : XMLWriterSettings()));
    if (!m_settings)
        return kOutOfMemory;
    if (m_settings->sortAttributes) {
        if (!m_attributes)
            m_attributes.reset(new (std::nothrow) std::vector<std::unique_ptr<XMLWriterAttribute>>());
        if (!m_attributes)
            return kOutOfMemory;
        m_attributes->clear();
    }
    const char* name;
    if (m_settings->encoding == kXMLWriterUTF16) {
        name = "UTF-16";
        if (!m_settings->noByteOrderMark)
            m_scratch.assign("\xFF\xFE", 2);
    } else if (m_settings->encoding == kXMLWriterUTF8) {
        name = "UTF-8";
        if (!m_settings->noByteOrderMark)
            m_scratch.assign("\xEF\xBB\xBF", 3);
    } else {
        return kNotSupported;
    }
    m_started = true;
    if (!m_settings->noDeclaration) {
        static constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"";
        AppendAscii(kHead, sizeof(kHead) - 1);
        AppendAscii(name, std::strlen(name));
        const char* tail = m_settings->fullEndTags ? "\"?>" : "\" standalone=\"no\"?>";
        AppendAscii(tail, std::strlen(tail));
    }
    result = WriteToStream(m_scratch.data(), m_scratch.size(), kDeclarationWriteFailed);
    m_scratch.clear();
    if (result != kOk)
        m_started = false;
    return result;
}

// Flushes and forgets the document, but leaves the stream open: the destructor closes it. The
// state is reset even when the flush fails, and a second call finds nothing started and returns
// kOk.
int CXMLWriter::Close()
{
    int result = kOk;
    if (m_started) {
        result = m_output->Flush();
        result = result == kOk ? kOk : Propagate(result, kCloseFlushFailed);
    }
    m_settings.reset();
    m_attributes.reset();
    m_inAttribute = m_startTagOpen = m_started = m_attributesPending = m_hasContent = false;
    return result;
}

void CXMLWriter::ClearAttributes()
{
    if (m_attributes)
        m_attributes->clear();
}

// Writes the collected records in the order of their names. The sort is stable, so records with
// equal names keep the order in which they were started. The records stay in place; CloseStartTag
// clears them once the tag is closed.
int CXMLWriter::FlushAttributes()
{
    if (!m_attributes)
        return kOk;
    std::stable_sort(m_attributes->begin(), m_attributes->end(),
                     [](const std::unique_ptr<XMLWriterAttribute>& a, const std::unique_ptr<XMLWriterAttribute>& b) {
                         return a->name.Compare(b->name.GetString()) < 0;
                     });
    for (const auto& record : *m_attributes) {
        if (record->length < 1)
            continue;
        const int result =
            WriteToStream(record->data.get(), static_cast<size_t>(record->length), kFlushAttributesFailed);
        if (result != kOk)
            return result;
    }
    return kOk;
}

// Ends the open start tag, with a slash before the bracket when empty is set. If no tag is open,
// nothing is written and only the attribute state is cleared, so callers need not check first.
// Sorted attributes have to be written before the bracket, and a failure there leaves the tag
// open.
int CXMLWriter::CloseStartTag(bool empty)
{
    const bool sorting = m_settings && m_settings->sortAttributes;
    if (m_startTagOpen) {
        if (sorting && m_attributesPending) {
            const int result = FlushAttributes();
            if (result != kOk)
                return result;
        }
        m_attributesPending = false;
        char closing[4];
        size_t n = 0;
        if (empty)
            closing[n++] = '/';
        closing[n++] = '>';
        // Straight to the stream: the attributes are no longer pending.
        const int result = EmitAscii(closing, n, kCloseTagWriteFailed);
        if (result != kOk)
            return result;
    }
    if (sorting)
        ClearAttributes();
    m_attributesPending = false;
    m_startTagOpen = false;
    return kOk;
}

// The name is converted into the same buffer as the brackets, so a name that cannot be converted
// leaves no half tag in the stream.
int CXMLWriter::WriteTag(const char* open, const wchar_t* name, const char* close, int location)
{
    m_scratch.clear();
    AppendAscii(open, std::strlen(open));
    int result = AppendWide(name, -1);
    AppendAscii(close, std::strlen(close));
    if (result == kOk)
        result = EmitScratch(location);
    m_scratch.clear();
    return result;
}

int CXMLWriter::StartElement(const wchar_t* name)
{
    if (!m_started || name == nullptr || *name == 0)
        return kStartElementRefused;
    int result = CloseStartTag(false);
    if (result != kOk)
        return result;
    result = WriteTag("<", name, "", kStartElementWriteFailed);
    if (result != kOk)
        return result;
    m_startTagOpen = true;
    // The new element has nothing in it yet. The parent's state needs no saving, because
    // EndElement sets the flag again for whatever encloses the element it ends.
    m_hasContent = false;
    return kOk;
}

// The short form is used only for an element without content when full end tags are off. For a
// holding an empty b, ending b writes the short close; the flag set below then makes the end of a
// write a full end tag. The name is not compared with the started one, so the caller must end
// elements in the right order.
int CXMLWriter::EndElement(const wchar_t* name)
{
    if (!m_started || name == nullptr || *name == 0)
        return kEndElementRefused;
    int result;
    if (m_hasContent || m_settings->fullEndTags) {
        result = CloseStartTag(false);
        if (result == kOk)
            result = WriteTag("</", name, ">", kEndElementWriteFailed);
    } else {
        result = CloseStartTag(true);
    }
    m_attributesPending = false;
    m_hasContent = true;
    return result;
}

// Every value passes through here first. Outside an attribute a value is element content, so the
// start tag must be closed before it; inside an attribute the tag stays open. The location passed
// in is the code returned when no document is started.
int CXMLWriter::BeginValue(int location)
{
    if (!m_started)
        return location;
    m_scratch.clear();
    return m_inAttribute ? kOk : CloseStartTag(false);
}

// Content is recorded only for values outside attributes; otherwise an element with nothing but
// attributes would lose its short form.
void CXMLWriter::EndValue()
{
    if (!m_inAttribute)
        m_hasContent = true;
}

int CXMLWriter::FinishValue(int result)
{
    if (result != kOk) {
        m_scratch.clear();
        return result;
    }
    result = EmitScratch(kValueWriteFailed);
    if (result == kOk)
        EndValue();
    return result;
}

// For text made of plain ASCII that needs no escaping, such as numbers and the words for booleans.
int CXMLWriter::WriteFormatted(const char* text, size_t length, int location)
{
    int result = BeginValue(kValueNotStarted);
    if (result != kOk)
        return result;
    result = EmitAscii(text, length, location);
    if (result == kOk)
        EndValue();
    return result;
}

// Copies plain runs whole and handles the characters between them one at a time: an entity where
// there is one, else a space in escape mode 0, or a backslash escape in the other modes. A zero
// character ends the text even if length reaches further. With rawText set, none of this applies
// and the text is only encoded.
int CXMLWriter::WriteTextW(const wchar_t* text, int length, int escapeMode)
{
    int result = BeginValue(kTextWNotStarted);
    if (result != kOk)
        return result;
    if (text == nullptr)
        text = L"";
    if (m_settings->rawText) {
        result = AppendWide(text, length);
    } else {
        const size_t end = length < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(length);
        size_t i = 0;
        while (result == kOk && i < end && text[i] != 0) {
            size_t run = i;
            while (run < end && text[run] != 0 && IsPlainWide(static_cast<uint32_t>(text[run]), escapeMode))
                ++run;
            if (run > i) {
                result = AppendWide(text + i, static_cast<int>(std::min<size_t>(run - i, INT32_MAX)));
                i = run;
                continue;
            }
            const uint32_t c = static_cast<uint32_t>(text[i++]);
            if (const char* entity = XmlEntityOf(c)) {
                AppendAscii(entity, std::strlen(entity));
            } else if (escapeMode == 0) {
                AppendAscii(" ", 1);
            } else if (c == '\\') {
                AppendAscii("\\\\", 2);
            } else {
                char escape[kBackslashEscapeMax];
                AppendAscii(escape, FormatBackslashEscape(c, escape));
            }
        }
    }
    return FinishValue(result);
}

int CXMLWriter::WriteTextA(const char* text, int length)
{
    int result = BeginValue(kTextANotStarted);
    if (result != kOk)
        return result;
    if (text == nullptr)
        text = "";
    size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (m_settings->rawText) {
        result = AppendNarrow(text, count);
    } else {
        const void* nul = std::memchr(text, 0, count);
        // An embedded zero ends the text when it is escaped; raw text keeps the full count.
        if (nul != nullptr)
            count = static_cast<size_t>(static_cast<const char*>(nul) - text);
        size_t i = 0;
        while (result == kOk && i < count) {
            size_t run = i;
            while (run < count && !IsMarkupByte(text[run]))
                ++run;
            if (run > i) {
                result = AppendNarrow(text + i, run - i);
                i = run;
                continue;
            }
            // No null test is needed: the run above stops only at one of the five markup
            // characters, and each has an entity in XML.
            const char* entity = XmlEntityOf(static_cast<unsigned char>(text[i++]));
            AppendAscii(entity, std::strlen(entity));
        }
    }
    return FinishValue(result);
}

int CXMLWriter::WriteString(const CWideString& text) { return WriteTextW(text.GetString(), text.GetLength(), 0); }

int CXMLWriter::WriteBool(int value)
{
    return value != 0 ? WriteFormatted("true", 4, kValueWriteFailed) : WriteFormatted("false", 5, kValueWriteFailed);
}

int CXMLWriter::WriteInt(int32_t value)
{
    char text[16];
    return WriteFormatted(text, FormatInt32(value, text, sizeof(text)), kValueWriteFailed);
}

int CXMLWriter::WriteLong(int32_t value) { return WriteInt(value); }

namespace {

// The real format of a value that is a whole number of 1/2^precision below
// 2^31 in size: such a value has at most precision decimals, so its text is
// exact and needs no rounding. Most lengths in documents (whole units,
// halves, quarters) are of this kind, and the general conversion costs
// several times more. 0 when the value is not of this kind (-0 included:
// it keeps its sign through the general conversion).
size_t FormatDyadicReal(double value, int precision, char* out, size_t size)
{
    // The range test also turns away NaN and the infinities, since its comparisons are false for
    // them. 24 bytes hold the longest result here: a sign, ten digits, the point and ten decimals
    // make 22.
    if (!(value > -2147483648.0 && value < 2147483648.0) || (value == 0 && std::signbit(value)) || size < 24)
        return 0;
    // ldexp only shifts the exponent, so the test for a whole number is exact. For 2.75 at
    // precision 3, scaled is 22; units splits into integer 2 and fraction 6; 6 times 125 is 750,
    // and trimming leaves "2.75". For 0.1 scaled is about 0.8, so the answer is 0.
    const double scaled = std::ldexp(value, precision);
    const double whole = std::trunc(scaled);
    if (whole != scaled)
        return 0;
    const bool negative = value < 0;
    const uint64_t units = static_cast<uint64_t>(negative ? -whole : whole);
    const uint64_t integer = units >> precision;
    uint64_t fraction = units & ((uint64_t{1} << precision) - 1);
    size_t length = 0;
    if (negative)
        out[length++] = '-';
    length += static_cast<size_t>(std::to_chars(out + length, out + size, integer).ptr - (out + length));
    if (fraction == 0)
        return length;
    // fraction / 2^p is fraction * 5^p / 10^p: p decimals, then trimmed.
    for (int i = 0; i < precision; ++i)
        fraction *= 5;
    char digits[16];
    // Filled from the right, so leading zeros of the decimals are kept: 1/16 at precision 4 gives
    // fraction 1, then 625, then the digits 0625.
    for (int i = precision - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    int last = precision;
    while (last > 0 && digits[last - 1] == '0')
        --last;
    out[length++] = '.';
    std::memcpy(out + length, digits, static_cast<size_t>(last));
    return length + static_cast<size_t>(last);
}

} // namespace

// Writes a value with at most precision decimals and no trailing zeros, without a terminating
// zero. Precision is wrapped into 0 to 10 here as well, because callers may pass their own.
// Returns 0 when the text does not fit.
size_t CXMLWriter::FormatReal(double value, int precision, char* out, size_t size)
{
    precision %= 11;
    if (precision < 0)
        precision += 11;
    if (const size_t length = FormatDyadicReal(value, precision, out, size); length != 0)
        return length;
    auto [end, error] = std::to_chars(out, out + size, value, std::chars_format::fixed, precision);
    if (error != std::errc())
        return 0;
    size_t length = static_cast<size_t>(end - out);
    // Zeros are trimmed only behind a decimal point; without this test 100 at precision 0 would
    // shrink to "1".
    if (std::memchr(out, '.', length) != nullptr) {
        while (length > 0 && out[length - 1] == '0')
            --length;
        if (length > 0 && out[length - 1] == '.')
            --length;
    }
    return length;
}

int CXMLWriter::WriteReal(double value)
{
    char text[kRealBufferSize];
    // Without a started document the precision does not matter, as WriteFormatted then refuses the
    // value.
    const int precision = m_started ? Precision() : 3;
    return WriteFormatted(text, FormatReal(value, precision, text, sizeof(text)), kValueWriteFailed);
}

namespace {

// Numbers in the real format separated by single spaces.
template <size_t N>
size_t JoinReals(const double (&values)[N], int precision, char* out)
{
    size_t length = 0;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0)
            out[length++] = ' ';
        // out must have kRealBufferSize characters per number. A double with ten decimals takes at
        // most 321, so the separating spaces fit into what each number leaves over.
        length += CXMLWriter::FormatReal(values[i], precision, out + length, kRealBufferSize);
    }
    return length;
}

} // namespace

int CXMLWriter::WritePoint(const double* point)
{
    if (point == nullptr)
        return kInvalidArgument;
    char text[2 * kRealBufferSize];
    const double values[2] = {point[0], point[1]};
    return WriteFormatted(text, JoinReals(values, m_started ? Precision() : 3, text), kValueWriteFailed);
}

int CXMLWriter::WriteMatrix(const CFloatMatrix* matrix)
{
    if (matrix == nullptr)
        return kInvalidArgument;
    // Two characters more than six numbers need, for the brackets.
    char text[6 * kRealBufferSize + 2];
    const double values[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f};
    text[0] = '[';
    size_t length = 1 + JoinReals(values, m_started ? Precision() : 3, text + 1);
    text[length++] = ']';
    return WriteFormatted(text, length, kValueWriteFailed);
}

int CXMLWriter::WriteRect(const CDoubleRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    char text[4 * kRealBufferSize];
    // The third and fourth numbers are width and height, not the far corner: left 10, top 20,
    // right 110, bottom 70 gives "10 20 100 50".
    const double values[4] = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    return WriteFormatted(text, JoinReals(values, m_started ? Precision() : 3, text), kValueWriteFailed);
}

namespace {

// "[<tag> n n n...]".
template <size_t N>
size_t JoinInts(const char* tag, const int32_t (&values)[N], char* out, size_t size)
{
    // The callers' 64 bytes are enough: the longest case, a two-letter tag and four numbers of 11
    // characters with their spaces and brackets, takes 52.
    size_t length = 0;
    out[length++] = '[';
    for (const char* p = tag; *p; ++p)
        out[length++] = *p;
    for (int32_t v : values) {
        out[length++] = ' ';
        length += FormatInt32(v, out + length, size - length);
    }
    out[length++] = ']';
    return length;
}

} // namespace

int CXMLWriter::WriteRGB(const uint32_t* color)
{
    if (color == nullptr)
        return kInvalidArgument;
    char text[64];
    // The top byte is ignored: 0x00FF8000 gives "[R 255 128 0]".
    const int32_t values[3] = {int32_t((*color >> 16) & 0xFF), int32_t((*color >> 8) & 0xFF), int32_t(*color & 0xFF)};
    return WriteFormatted(text, JoinInts("R", values, text, sizeof(text)), kValueWriteFailed);
}

int CXMLWriter::WriteRGBComponents(const int32_t* rgb)
{
    if (rgb == nullptr)
        return kInvalidArgument;
    char text[64];
    const int32_t values[3] = {rgb[0], rgb[1], rgb[2]};
    return WriteFormatted(text, JoinInts("R", values, text, sizeof(text)), kValueWriteFailed);
}

int CXMLWriter::WriteARGB(const int32_t* argb)
{
    if (argb == nullptr)
        return kInvalidArgument;
    char text[64];
    const int32_t values[4] = {argb[0], argb[1], argb[2], argb[3]};
    return WriteFormatted(text, JoinInts("AR", values, text, sizeof(text)), kValueWriteFailed);
}

// The bytes go out unescaped and unconverted, so they must already be in the document's encoding.
// Null counts as no bytes, and a negative length means up to the terminating zero.
int CXMLWriter::WriteRaw(const char* bytes, int length)
{
    int result = BeginValue(kRawNotStarted);
    if (result != kOk)
        return result;
    const size_t count = bytes == nullptr ? 0 : length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
    result = WriteToStream(bytes, count, kRawWriteFailed);
    // Raw bytes are the element's content: its end tag must follow them.
    if (result == kOk)
        EndValue();
    return result;
}

int CXMLWriter::WriteStream(IEosStream* source)
{
    if (source == nullptr)
        return kInvalidArgument;
    int result = BeginValue(kStreamNotStarted);
    if (result == kOk) {
        result = source->Open(kEosOpenRead);
        if (result != kOk) {
            result = Propagate(result, kStreamSourceOpenFailed);
        } else {
            result = CopyStream(m_output, source, nullptr, kEosSeekCurrent, kEosSeekBegin, 0, 0);
            result = result == kOk ? kOk : Propagate(result, kXMLWriterStreamCopyFailed);
        }
    }
    // The source is closed on every way out past the null check, even if the caller had opened it
    // or nothing was copied.
    if (source->IsOpen())
        source->Close();
    if (result == kOk)
        EndValue();
    return result;
}

// With sorting on, a new record is added before anything is emitted, since Emit writes into the
// last one. The value calls that follow find m_inAttribute set and leave the start tag open.
int CXMLWriter::StartAttribute(const wchar_t* name)
{
    if (!m_started || name == nullptr || *name == 0)
        return kStartAttributeRefused;
    m_inAttribute = true;
    m_attributesPending = true;
    if (m_settings->sortAttributes) {
        std::unique_ptr<XMLWriterAttribute> record(new (std::nothrow) XMLWriterAttribute());
        if (!record || !m_attributes)
            return kOutOfMemory;
        record->name = name;
        m_attributes->push_back(std::move(record));
    }
    m_scratch.clear();
    if (!m_settings->noAttributeSpace)
        AppendAscii(" ", 1);
    int result = AppendWide(name, -1);
    AppendAscii("=\"", 2);
    if (result == kOk)
        result = EmitScratch(kStartAttributeWriteFailed);
    m_scratch.clear();
    return result;
}

int CXMLWriter::EndAttribute()
{
    if (!m_started)
        return kEndAttributeNotStarted;
    m_scratch.clear();
    // m_attributesPending is still set, so with sorting on the closing quote joins the same
    // record; it stays set until the start tag is closed.
    const int result = EmitAscii("\"", 1, kEndAttributeWriteFailed);
    m_inAttribute = false;
    return result;
}
