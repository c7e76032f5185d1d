#include "Engine/PDF/Parser/ObjectParser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Security/CryptFilter.h"
#include "Engine/PDF/Security/ObjectKey.h"

namespace {

// What may follow a stream body: first the "endstream" line within the few
// bytes a wrong line end accounts for, else the text that starts the next
// object or section.
constexpr int kEndWindow = 11;
constexpr int kScanWindow = 128;
constexpr const char* kEndPatterns[] = {"\r\nendstream", "\nendstream", "\rendstream", "endstream"};
constexpr const char* kScanPatterns[] = {"stream", "trailer", "obj", "\r\nendstream", "\nendstream", "endstream"};

// Security handlers up to this version encrypt with RC4 and the object key;
// later ones through crypt filters.
constexpr double kObjectLastRc4Version = 2.1;

// Where pattern first starts within the first limit bytes of data (the
// pattern must lie wholly inside them); -1 when it does not.
int Find(const uint8_t* data, int limit, const char* pattern)
{
    const int n = int(std::strlen(pattern));
    for (int p = 0; p + n <= limit; ++p) {
        if (std::memcmp(data + p, pattern, size_t(n)) == 0)
            return p;
    }
    return -1;
}

bool IsMarker(const CDPKValue& token, int code) { return token.GetMarker() == code; }

// The tokens no dictionary holds: they end one whose ">>" is missing.
bool EndsUnclosedDict(const CDPKValue& token)
{
    return token.GetTag() == kDPKTagEndOfInput || IsMarker(token, kDPKMarkerEndObj) || IsMarker(token, kDPKMarkerObj) ||
           IsMarker(token, kDPKMarkerEndStream) || IsMarker(token, kDPKMarkerTrailer) ||
           IsMarker(token, kDPKMarkerXref) || IsMarker(token, kDPKMarkerStartXref);
}

} // namespace

CDPKObjectParser::CDPKObjectParser(CDPKParser* owner, CDPKLexer* lexer) : m_lexer(lexer), m_owner(owner)
{
    if (m_lexer != nullptr) {
        m_lexer->AddRef();
        m_lexer->NextToken(m_current);
        m_lexer->NextToken(m_next);
    } else {
        m_current.SetEndOfInput();
        m_next.SetEndOfInput();
    }
}

CDPKObjectParser* CDPKObjectParser::Create(CDPKParser* owner, CDPKLexer* lexer)
{
    return new (std::nothrow) CDPKObjectParser(owner, lexer);
}

void CDPKObjectParser::Destroy()
{
    m_current.Drop();
    m_next.Drop();
    if (m_lexer != nullptr) {
        m_lexer->Release();
        m_lexer = nullptr;
    }
}

void CDPKObjectParser::Advance()
{
    if (m_state == kAfterID) {
        m_state = kInImageData;
    } else {
        m_state = kNormal;
        // Image data follows "ID" only as an operator of a content stream,
        // never inside an array or a dictionary.
        if (m_open == 0 && m_next.IsKeyword("ID") && m_lexer != nullptr) {
            // The one white-space byte after "ID" belongs to the operator.
            m_lexer->SkipByte();
            m_state = kAfterID;
        }
    }
    m_current = std::move(m_next);
    if (m_state == kNormal && m_lexer != nullptr)
        m_lexer->NextToken(m_next);
    else if (m_state == kNormal)
        m_next.SetEndOfInput();
    else
        m_next.SetNull();
}

void CDPKObjectParser::ParseObject(CDPKValue& out, const uint8_t* key, int indirect, int number, int generation)
{
    if (m_state == kInImageData) {
        // The caller has read the image data and its "EI" from the lexer.
        if (m_lexer != nullptr) {
            m_lexer->NextToken(m_current);
            m_lexer->NextToken(m_next);
        }
        m_state = kNormal;
    }
    m_tooDeep = false;
    m_open = 0;
    CDPKValue value;
    const bool nextEnds = m_next.GetTag() == kDPKTagEndOfInput || IsMarker(m_next, kDPKMarkerEndObj) ||
                          IsMarker(m_next, kDPKMarkerObj) || IsMarker(m_next, kDPKMarkerStream) ||
                          IsMarker(m_next, kDPKMarkerEndStream) || IsMarker(m_next, kDPKMarkerTrailer) ||
                          IsMarker(m_next, kDPKMarkerXref) || IsMarker(m_next, kDPKMarkerStartXref);
    if (indirect != 0 && m_current.IsName() && !nextEnds)
        ParseBareDict(value, key, number, generation);
    else
        Parse(value, key, number, generation, 0);
    m_open = 0;
    if (m_tooDeep)
        value.SetErrorToken();
    if (indirect != 0)
        MakeValue(out, value, number, generation);
    else
        out = std::move(value);
}

void CDPKObjectParser::ParseBareDict(CDPKValue& out, const uint8_t* key, int number, int generation)
{
    // An object written as keys and values without "<<" and ">>" (some
    // writers drop them): the pairs up to "endobj" are its dictionary.
    CDPKDict::Create(out, m_owner, 0, number, generation);
    CDPKDict* dict = out.GetDict();
    CDPKValue value;
    // The next object's "obj", a "stream" or a section keyword ends it too:
    // a missing endobj must not pull what follows in.
    const auto ends = [this] {
        return m_current.GetTag() == kDPKTagEndOfInput || m_current.GetTag() == kDPKTagError ||
               IsMarker(m_current, kDPKMarkerEndObj) || IsMarker(m_current, kDPKMarkerObj) ||
               IsMarker(m_current, kDPKMarkerStream) || IsMarker(m_current, kDPKMarkerEndStream) ||
               IsMarker(m_current, kDPKMarkerTrailer) || IsMarker(m_current, kDPKMarkerXref) ||
               IsMarker(m_current, kDPKMarkerStartXref);
    };
    while (!ends()) {
        if (!m_current.IsName()) {
            Advance();
            continue;
        }
        const char* name = m_current.GetName();
        Advance();
        if (ends())
            break;
        Parse(value, key, number, generation, 1);
        if (m_tooDeep)
            return;
        if (dict != nullptr)
            dict->Set(name, value);
    }
    // A stream whose dictionary lost its brackets: its body is data, and is
    // never read as syntax. The parser has looked one token past the
    // keyword (a second "stream" when the body starts with one), so the body
    // is found from where the keyword ended.
    if (!IsMarker(m_current, kDPKMarkerStream) || dict == nullptr || m_lexer == nullptr)
        return;
    const int32_t keywordEnd = m_lexer->StreamKeywordEnd(IsMarker(m_next, kDPKMarkerStream) ? 1 : 0);
    const int32_t resume = m_lexer->Tell();
    if (keywordEnd < 0 || resume < 0)
        return;
    m_lexer->Seek(keywordEnd);
    CDPKValue stream;
    ParseStreamBody(stream, out, 0, number, generation);
    if (stream.IsNone()) {
        m_lexer->Seek(resume);
        return;
    }
    TakeStream(out, stream, key);
}

void CDPKObjectParser::Parse(CDPKValue& out, const uint8_t* key, int number, int generation, int depth)
{
    switch (m_current.GetTag()) {
    case kDPKTagMarker:
        if (IsMarker(m_current, kDPKMarkerArrayOpen) || IsMarker(m_current, kDPKMarkerDictOpen)) {
            if (depth >= kMaxDepth) {
                m_tooDeep = true;
                Advance();
                out.SetErrorToken();
                return;
            }
            if (IsMarker(m_current, kDPKMarkerArrayOpen))
                ParseArray(out, key, number, generation, depth + 1);
            else
                ParseDict(out, key, number, generation, depth + 1);
            return;
        }
        break;
    case kDPKTagStringObject:
        if (key != nullptr) {
            out = m_current;
            DecryptString(out, key, number, generation);
            Advance();
            return;
        }
        break;
    case kDPKTagInteger:
    case kDPKTagIntegerObject: {
        const int32_t n = m_current.GetInteger();
        Advance();
        if (m_current.IsInteger() && m_next.IsKeyword("R")) {
            CDPKRef::Create(out, n, m_current.GetInteger());
            Advance();
            Advance();
        } else {
            out.SetInteger(n);
        }
        return;
    }
    default:
        break;
    }
    out = m_current;
    Advance();
}

void CDPKObjectParser::ParseArray(CDPKValue& out, const uint8_t* key, int number, int generation, int depth)
{
    ++m_open;
    Advance();
    CDPKArray::Create(out, m_owner, 0, number, generation);
    CDPKArray* array = out.GetArray();
    const size_t first = m_elements.size();
    CDPKValue element;
    for (;;) {
        if (IsMarker(m_current, kDPKMarkerArrayClose)) {
            --m_open;
            Advance();
            break;
        }
        if (m_current.GetTag() == kDPKTagEndOfInput) {
            --m_open;
            break;
        }
        Parse(element, key, number, generation, depth);
        if (m_tooDeep) {
            m_elements.resize(first);
            return;
        }
        if (array == nullptr)
            continue;
        try {
            m_elements.push_back(std::move(element));
        } catch (const std::bad_alloc&) {
            // Out of memory: the element is lost, as a failed Append loses it.
        }
    }
    if (array != nullptr)
        array->AppendMoved(m_elements.data() + first, m_elements.size() - first);
    m_elements.resize(first);
}

void CDPKObjectParser::ParseDict(CDPKValue& out, const uint8_t* key, int number, int generation, int depth)
{
    ++m_open;
    Advance();
    CDPKDict::Create(out, m_owner, 0, number, generation);
    CDPKDict* dict = out.GetDict();
    CDPKValue value;
    for (;;) {
        if (IsMarker(m_current, kDPKMarkerDictClose))
            break;
        // A dictionary that lost its ">>" ends where its object or the data
        // end, never taking in the keys of the objects, table or trailer
        // that follow; the token that ended it is left for the caller.
        if (EndsUnclosedDict(m_current)) {
            --m_open;
            if (dict != nullptr)
                dict->SetUnclosed();
            return;
        }
        if (!m_current.IsName()) {
            // Junk where a key belongs is skipped token by token.
            Advance();
            continue;
        }
        const char* name = m_current.GetName();
        Advance();
        if (EndsUnclosedDict(m_current))
            continue;
        if (m_current.GetTag() == kDPKTagError)
            break;
        Parse(value, key, number, generation, depth);
        if (m_tooDeep)
            return;
        if (dict != nullptr)
            dict->Set(name, value);
    }
    --m_open;
    if (!IsMarker(m_next, kDPKMarkerStream)) {
        Advance();
        return;
    }
    CDPKValue stream;
    ParseStreamBody(stream, out, 0, number, generation);
    if (stream.IsNone()) {
        out.SetErrorToken();
        return;
    }
    TakeStream(out, stream, key);
}

void CDPKObjectParser::TakeStream(CDPKValue& out, CDPKValue& stream, const uint8_t* key)
{
    if (stream.GetTag() == kDPKTagStreamObject) {
        auto* body = static_cast<CDPKStream*>(stream.GetObject());
        if (key != nullptr && m_owner != nullptr && m_owner->GetSecurityVersion() < kObjectLastRc4Version)
            body->SetKey(key, m_owner->GetKeyLength());
        // Tokens go on after the body ("endstream" as a rule), so that the
        // data are never read as syntax, even of a stream inside an array.
        m_lexer->Seek(int32_t(std::min<int64_t>(int64_t(body->GetDataOffset()) + body->GetDataLength(), INT32_MAX)));
        m_state = kNormal;
        m_lexer->NextToken(m_current);
        m_lexer->NextToken(m_next);
    }
    out = std::move(stream);
}

void CDPKObjectParser::DecryptString(CDPKValue& string, const uint8_t* key, int number, int generation)
{
    CDPKString* s = string.GetString();
    if (m_owner == nullptr || s == nullptr)
        return;
    if (m_owner->GetSecurityVersion() <= kObjectLastRc4Version) {
        CDPKRc4Cipher rc4;
        if (rc4.Init(key, number, generation, m_owner->GetKeyLength()))
            rc4.Crypt(s->GetBytes(), s->GetBuffer(), s->GetLength());
        return;
    }
    // A document without a filter for strings (StrF Identity) keeps them as
    // they are.
    CDPKCryptFilter* filter = m_owner->FindCryptFilter(m_owner->GetStrFName());
    if (filter == nullptr)
        return;
    int32_t length = s->GetLength();
    filter->SetObject(number, generation);
    // A failed decryption leaves no text: the bytes would be noise.
    if (!filter->Decrypt(s->GetBytes(), s->GetBuffer(), length) || length < 0)
        length = 0;
    s->Shrink(length < s->GetLength() ? length : s->GetLength());
    delete filter;
}

int32_t CDPKObjectParser::CheckStreamLength(int32_t start, int32_t length)
{
    if (m_lexer == nullptr)
        return length;
    if (length < 0)
        length = 0;
    if (int64_t(start) + length > INT32_MAX)
        length = INT32_MAX - start;
    m_lexer->Seek(start + length);
    uint8_t data[kScanWindow];
    int32_t k = 0;
    m_lexer->Read(data, kScanWindow, &k);
    int64_t extra = 0;
    if (k > 0) {
        int found = -1;
        const int endLimit = k < kEndWindow ? k : kEndWindow;
        for (const char* pattern : kEndPatterns) {
            if ((found = Find(data, endLimit, pattern)) >= 0)
                break;
        }
        if (found < 0) {
            for (const char* pattern : kScanPatterns) {
                const int p = Find(data, k, pattern);
                if (p >= 0 && (found < 0 || p < found))
                    found = p;
            }
        }
        if (found > 0)
            extra = found;
        if (found < 0) {
            // Nothing near where the Length ends: the Length is much too
            // short, and the body ends at the endstream after it.
            const int32_t end = FindEndstream(int32_t(std::min<int64_t>(int64_t(start) + length, INT32_MAX)));
            if (end >= 0) {
                m_lexer->Seek(start);
                return end - start;
            }
        }
    }
    m_lexer->Seek(start);
    return int32_t(int64_t(length) + extra);
}

int32_t CDPKObjectParser::FindEndstream(int32_t start)
{
    // Read in pieces that overlap by the keyword's length less one, so a
    // keyword across two pieces is found; the end of the data, or a body
    // longer than any a writer leaves without its length, ends the search
    // (each broken stream of a hostile file costs at most that much).
    constexpr int kPiece = 4096;
    constexpr int kKeyword = 9; // "endstream"
    constexpr int64_t kMaxScan = int64_t(64) << 20;
    uint8_t piece[kPiece];
    int64_t at = start;
    for (;;) {
        if (at > INT32_MAX || at - start > kMaxScan)
            return -1;
        m_lexer->Seek(int32_t(at));
        int32_t got = 0;
        m_lexer->Read(piece, kPiece, &got);
        if (got < kKeyword)
            return -1;
        const int p = Find(piece, got, "endstream");
        if (p >= 0) {
            // The line end before the keyword is not data.
            int64_t end = at + p;
            if (p >= 1 && piece[p - 1] == '\n')
                --end;
            if (end > start && p >= 2 && piece[p - 2] == '\r' && piece[p - 1] == '\n')
                --end;
            else if (p >= 1 && piece[p - 1] == '\r')
                --end;
            return int32_t(std::max<int64_t>(end, start));
        }
        if (got < kPiece)
            return -1;
        at += kPiece - (kKeyword - 1);
    }
}

void CDPKObjectParser::ParseStreamBody(CDPKValue& out, const CDPKValue& dictionary, int indirect, int number,
                                       int generation)
{
    out.SetNone();
    const CDPKDict* dict = dictionary.GetDict();
    if (m_lexer == nullptr || dict == nullptr)
        return;
    m_lexer->SkipLine();
    const int32_t start = m_lexer->Tell();
    CDPKValue length;
    dict->Get(length, DPKNames::Length);
    if (start < 0)
        return;
    dictionary.MakeDirect();
    // Without a usable Length the body runs to its endstream keyword; with
    // none either, to the end of the data.
    int32_t checked = 0;
    if (length.IsInteger() && length.GetInteger() >= 0) {
        checked = CheckStreamLength(start, length.GetInteger());
    } else {
        checked = FindEndstream(start);
        if (checked < 0)
            checked = INT32_MAX - start;
        else
            checked -= start;
        m_lexer->Seek(start);
        length.SetInteger(-1);
    }
    // The body lies in the file the lexer reads; start is an offset in it.
    CDPKFileStream* source = CDPKFileStream::GetRootWindow(m_lexer->GetBaseStream());
    if (source == nullptr)
        return;
    // No body runs past the end of the file: a hostile Length would have a
    // save copy gigabytes the file never held.
    const int64_t held = int64_t(source->GetLength()) - start;
    if (checked > held)
        checked = int32_t(held > 0 ? held : 0);
    // The dictionary states the length the body is read with, so that a save
    // writes a Length that matches the bytes it copies.
    if (checked != length.GetInteger()) {
        CDPKValue corrected;
        corrected.SetInteger(checked);
        dictionary.GetDict()->Set(DPKNames::Length, corrected);
    }
    CDPKStream::CreateFromParser(out, m_owner, uint8_t(indirect != 0 ? 1 : 0), number, generation, dictionary, source,
                                 start, checked);
}

void CDPKObjectParser::MakeValue(CDPKValue& out, const CDPKValue& value, int number, int generation)
{
    if (CDPKObject* object = value.GetObject()) {
        object->SetIdentity(1, number, generation);
        out = value;
        return;
    }
    // The inline kinds are read before out is written: out may be value.
    switch (value.GetTag()) {
    case kDPKTagInteger:
        CDPKInteger::Create(out, number, generation, value.GetInteger());
        break;
    case kDPKTagReal:
        CDPKReal::Create(out, number, generation, value.GetReal());
        break;
    case kDPKTagBool:
        CDPKBool::Create(out, number, generation, value.GetBool());
        break;
    case kDPKTagName:
        CDPKNameObject::Create(out, number, generation, value.GetName());
        break;
    case kDPKTagRef: {
        int targetNumber = 0;
        int targetGeneration = 0;
        value.GetRef(targetNumber, targetGeneration);
        CDPKRef::CreateIndirect(out, number, generation, targetNumber, targetGeneration);
        break;
    }
    default:
        out = value;
        break;
    }
}
