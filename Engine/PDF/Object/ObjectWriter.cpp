// Writing PDF values in PDF syntax, as a save appends them to the document
// file. The bytes are fixed: separators, CR line ends, number formats, name
// and string escapes and the indirect-object frame are what stored files and
// their cross-reference offsets are made from. Every writer returns the
// number of bytes it handed to the output, whatever the output did with
// them; callers add the counts up to know the offsets.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "Engine/PDF/Object/Delimiters.h"
#include "Engine/PDF/Object/FileCallbacks.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/PdfValue.h"

namespace {

constexpr int kWriterFromCurrent = 1;

// Small pieces are gathered on the stack and handed to the output in one
// Write when the buffer fills or the writer is done.
class CWriteBuffer {
public:
    explicit CWriteBuffer(IDPKCBFileOP* output) : m_output(output) {}
    CWriteBuffer(const CWriteBuffer&) = delete;
    CWriteBuffer& operator=(const CWriteBuffer&) = delete;
    ~CWriteBuffer() { Flush(); }

    void Put(const void* bytes, size_t n)
    {
        const auto* p = static_cast<const char*>(bytes);
        while (n > 0) {
            if (m_used == sizeof m_buffer)
                Flush();
            size_t piece = sizeof m_buffer - m_used;
            if (piece > n)
                piece = n;
            std::memcpy(m_buffer + m_used, p, piece);
            m_used += piece;
            p += piece;
            n -= piece;
        }
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(char c)
    {
        if (m_used == sizeof m_buffer)
            Flush();
        m_buffer[m_used++] = c;
    }
    // printf into the buffer (pieces of this writer are short).
    template <typename... Args>
    void Format(const char* format, Args... args)
    {
        char text[64];
        const int n = std::snprintf(text, sizeof text, format, args...);
        if (n > 0)
            Put(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
    }
    // Hands what is gathered to the output; nested writers write directly,
    // so the buffer is flushed before them to keep the order.
    void Flush()
    {
        if (m_used > 0 && m_output != nullptr)
            m_output->Write(m_buffer, int32_t(m_used));
        m_count += int(m_used);
        m_used = 0;
    }
    // Bytes handed over so far plus those still gathered.
    int Count() const { return m_count + int(m_used); }
    void Add(int written) { m_count += written; }

private:
    IDPKCBFileOP* m_output;
    char m_buffer[256];
    size_t m_used = 0;
    int m_count = 0;
};

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Bytes that cannot stand as they are inside a name: white space and other
// controls, bytes outside printable ASCII, and the delimiters (and #, which
// starts an escape).
bool NeedsEscape(uint8_t c) { return c <= 0x20 || c >= 0x7F || c == '#' || DPKIsDelimiter(c); }

// "/", the name's bytes with escapes, and one space. Names of any length are
// written whole: a value that wrote nothing would leave its dictionary key
// to pair with the next key.
void PutName(CWriteBuffer& out, const char* name)
{
    out.Put('/');
    for (const auto* p = reinterpret_cast<const uint8_t*>(name != nullptr ? name : ""); *p != 0; ++p) {
        if (NeedsEscape(*p)) {
            const char escape[3] = {'#', kLowerHex[*p >> 4], kLowerHex[*p & 15]};
            out.Put(escape, 3);
        } else {
            out.Put(char(*p));
        }
    }
    out.Put(' ');
}

// Reals of heap objects: three decimals without trailing zeros. A nonzero
// value that three decimals would turn into 0 is written with two digits
// past its first significant one instead, so it stays nonzero.
void PutReal(CWriteBuffer& out, double value)
{
    // NaN and the infinities have no PDF form; 0 keeps the object readable.
    if (!std::isfinite(value)) {
        out.Put("0 ");
        return;
    }
    int decimals = 3;
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && magnitude < 0.0005) {
        // At most 15 decimals: what lies below that is written as 0.
        decimals = 2 - int(std::floor(std::log10(magnitude)));
        if (decimals > 15)
            decimals = 15;
    }
    // The largest doubles have 309 digits before the point.
    // to_chars rounds exactly as "%.*f" does, without printf's cost: a save
    // of drawn annotations writes tens of thousands of reals.
    char text[352];
    const std::to_chars_result done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    int n = done.ec == std::errc() ? int(done.ptr - text) : 0;
    if (n <= 0) {
        text[0] = '0';
        n = 1;
    }
    if (std::memchr(text, '.', size_t(n)) != nullptr) {
        while (n > 0 && text[n - 1] == '0')
            --n;
        if (n > 0 && text[n - 1] == '.')
            --n;
    }
    // Whole digits read back as an integer, which saturates at 32 bits: a
    // whole value beyond that keeps its point so it reads back as itself.
    const bool keepsPoint = magnitude > 2147483647.0 && std::memchr(text, '.', size_t(n)) == nullptr;
    if (keepsPoint)
        text[n++] = '.';
    out.Put(text, size_t(n));
    out.Put(' ');
}

} // namespace

int CDPKValue::WriteName(IDPKCBFileOP* output, const char* name)
{
    CWriteBuffer out(output);
    PutName(out, name);
    return out.Count();
}

int CDPKValue::WriteRef(IDPKCBFileOP* output, int number, int generation)
{
    CWriteBuffer out(output);
    out.Format("%d %d R ", number, generation);
    return out.Count();
}

int CDPKValue::Write(IDPKCBFileOP* output) const
{
    CWriteBuffer out(output);
    switch (m_tag) {
    case kDPKTagNull:
        out.Put("null ");
        break;
    case kDPKTagInteger:
        out.Format("%d ", m_payload.word);
        break;
    case kDPKTagReal:
        // Single precision, six decimals; NaN, the infinities and what
        // single precision cannot hold have no PDF form and are written as 0.
        if (std::isfinite(float(m_payload.real)))
            out.Format("%3f ", double(float(m_payload.real)));
        else
            out.Put("0 ");
        break;
    case kDPKTagBool:
        out.Put(m_payload.boolean != 0 ? "true " : "false ");
        break;
    case kDPKTagName:
        PutName(out, m_payload.name);
        break;
    case kDPKTagRef:
        out.Format("%d %d R ", int(m_payload.ref.number), int(m_payload.ref.generation));
        break;
    case kDPKTagKeyword:
        if (m_payload.keyword[0] != 0) {
            out.Put(m_payload.keyword);
            out.Put(' ');
        }
        break;
    default:
        if (IsHeap() && m_payload.object != nullptr)
            return m_payload.object->WriteIndirect(output);
        break;
    }
    return out.Count();
}

bool CDPKObject::IsWriteRefused() const
{
    return m_owner != nullptr && m_owner->RefusesObjectWrites();
}

int CDPKObject::WriteIndirect(IDPKCBFileOP* output)
{
    if (m_indirect != 0 && IsWriteRefused())
        return kWriteRefused;
    CWriteBuffer out(output);
    if (m_indirect != 0) {
        // The frame starts where the output stands.
        if (output != nullptr)
            output->Seek(0, kWriterFromCurrent);
        out.Format("%d %d obj\r", m_number, m_generation);
        out.Flush();
    }
    out.Add(Write(output));
    if (m_indirect != 0)
        out.Put("endobj\r");
    return out.Count();
}

int CDPKInteger::Write(IDPKCBFileOP* output)
{
    CWriteBuffer out(output);
    out.Format(IsIndirect() ? "%d\r" : "%d ", m_value);
    return out.Count();
}

int CDPKReal::Write(IDPKCBFileOP* output)
{
    CWriteBuffer out(output);
    PutReal(out, m_value);
    return out.Count();
}

int CDPKBool::Write(IDPKCBFileOP* output)
{
    CWriteBuffer out(output);
    out.Put(m_value != 0 ? "true " : "false ");
    return out.Count();
}

int CDPKNameObject::Write(IDPKCBFileOP* output)
{
    CWriteBuffer out(output);
    PutName(out, m_name);
    return out.Count();
}

int CDPKRef::Write(IDPKCBFileOP* output)
{
    CWriteBuffer out(output);
    out.Format("%d %d R ", m_targetNumber, m_targetGeneration);
    return out.Count();
}

int CDPKString::Write(IDPKCBFileOP* output)
{
    CWriteBuffer out(output);
    const uint8_t* bytes = m_bytes;
    const int length = bytes != nullptr ? m_length : 0;
    if (m_hex != 0) {
        out.Put('<');
        for (int i = 0; i < length; ++i) {
            const char pair[2] = {kUpperHex[bytes[i] >> 4], kUpperHex[bytes[i] & 15]};
            out.Put(pair, 2);
        }
        out.Put('>');
        return out.Count();
    }
    // UTF-16 text keeps its bytes as they are; other text escapes what is
    // not printable ASCII.
    const bool utf16 = length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    out.Put('(');
    for (int i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        char escape[4] = {'\\', 0, 0, 0};
        switch (c) {
        case '\b':
            escape[1] = 'b';
            break;
        case '\t':
            escape[1] = 't';
            break;
        case '\n':
            escape[1] = 'n';
            break;
        case '\f':
            escape[1] = 'f';
            break;
        case '\r':
            escape[1] = 'r';
            break;
        case '(':
        case ')':
        case '\\':
            escape[1] = char(c);
            break;
        default:
            if ((c >= 32 && c <= 126) || utf16) {
                out.Put(char(c));
                continue;
            }
            escape[1] = char('0' + (c >> 6));
            escape[2] = char('0' + ((c >> 3) & 7));
            escape[3] = char('0' + (c & 7));
            out.Put(escape, 4);
            continue;
        }
        out.Put(escape, 2);
    }
    out.Put(')');
    return out.Count();
}

int CDPKArray::Write(IDPKCBFileOP* output)
{
    CWriteBuffer out(output);
    out.Put("[ ");
    for (const CDPKValue& element : m_elements) {
        const CDPKObject* object = element.GetObject();
        if (object != nullptr && object->IsIndirect()) {
            out.Format("%d %d R ", object->GetObjNum(), object->GetGenNum());
            continue;
        }
        out.Flush();
        out.Add(element.Write(output));
    }
    out.Put("] ");
    return out.Count();
}

namespace {

// Name texts in byte order; the empty built-in name and a pool copy of the
// empty text compare equal by text, so their handles decide between them.
bool KeyTextLess(const char* a, const char* b)
{
    const int order = std::strcmp(a, b);
    return order != 0 ? order < 0 : std::less<const char*>()(a, b);
}

} // namespace

int CDPKDict::Write(IDPKCBFileOP* output)
{
    // The entries are ordered by handle, and a pool name's handle is wherever
    // the allocator put its copy, so that order hangs on what ran before in
    // the process. The file gets the keys in text order instead: the same
    // dictionary always writes the same bytes. Built-in handles ascend in
    // text order already, so most dictionaries are walked as they stand.
    const EntryMap::value_type* small[32];
    std::vector<const EntryMap::value_type*> large;
    const EntryMap::value_type** ordered = nullptr;
    bool inTextOrder = true;
    const char* previous = nullptr;
    for (const auto& entry : m_entries) {
        if (previous != nullptr && !KeyTextLess(previous, entry.first)) {
            inTextOrder = false;
            break;
        }
        previous = entry.first;
    }
    if (!inTextOrder) {
        if (m_entries.size() <= std::size(small)) {
            ordered = small;
        } else {
            large.resize(m_entries.size());
            ordered = large.data();
        }
        size_t n = 0;
        for (const auto& entry : m_entries)
            ordered[n++] = &entry;
        std::sort(ordered, ordered + n, [](const auto* a, const auto* b) { return KeyTextLess(a->first, b->first); });
    }
    CWriteBuffer out(output);
    bool opened = false;
    auto next = m_entries.begin();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const auto& [key, value] = ordered != nullptr ? *ordered[i] : *next++;
        // A value that writes nothing (none, markers, end of input, error
        // tokens, an empty keyword) leaves its key out too, or the key would
        // take the next key as its value.
        const int tag = value.GetTag();
        if (tag == kDPKTagNone || tag == kDPKTagEndOfInput || tag == kDPKTagMarker || tag == kDPKTagError)
            continue;
        if (tag == kDPKTagKeyword && value.GetKeyword()[0] == 0)
            continue;
        const CDPKObject* object = value.GetObject();
        if (object != nullptr && object->GetType() == kDPKTagMarker)
            continue;
        if (!opened) {
            out.Put("<<");
            opened = true;
        }
        PutName(out, key);
        if (object != nullptr && object->IsIndirect()) {
            out.Format("%d %d R", object->GetObjNum(), object->GetGenNum());
            continue;
        }
        out.Flush();
        out.Add(value.Write(output));
    }
    // With nothing written inside, the dictionary reads back as the empty
    // one it is written as.
    out.Put(opened ? "\r>>\r" : "<<>>");
    return out.Count();
}
