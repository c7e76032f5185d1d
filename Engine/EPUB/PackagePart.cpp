/*
 * Gives the package file readers their shared tools: the stack of element states, the matching of
 * UTF-8 names against wide keywords, and the way from an archive entry to a parse. ReadPackagePart
 * opens the entry through a CEPKMemberSource, which prefers the whole bytes in memory and falls
 * back to the archive's stream, then runs the reader and cleans up. The source must stay alive
 * until the stream is closed.
 */
#include "Engine/EPUB/PackagePart.h"

#include <cstring>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Vocabulary.h"

// The document state can be popped like any other: on a fresh stack the first call answers 0 and
// empties it, and the second stops the reading and answers -1.
int CEPKPackagePart::PopState()
{
    if (m_states.empty()) {
        Stop();
        return -1;
    }
    const int ended = m_states.back();
    m_states.pop_back();
    return ended;
}

// The loop ends at the shorter text, so both must be at their end to match: "item" against
// "itemref" is false. The unsigned cast keeps bytes from 0x80 up from turning into negative
// values.
bool CEPKPackagePart::Utf8Is(const char* text, const wchar_t* keyword)
{
    size_t i = 0;
    for (; text[i] != 0 && keyword[i] != 0; ++i) {
        if (static_cast<unsigned char>(text[i]) != static_cast<uint32_t>(keyword[i]))
            return false;
    }
    return text[i] == 0 && keyword[i] == 0;
}

bool CEPKPackagePart::Utf8IsNoCase(const char* text, const wchar_t* keyword)
{
    size_t i = 0;
    for (; text[i] != 0 && keyword[i] != 0; ++i) {
        if (EPKFoldAscii(static_cast<unsigned char>(text[i])) != EPKFoldAscii(keyword[i]))
            return false;
    }
    return text[i] == 0 && keyword[i] == 0;
}

// A text shorter than the keyword fails at its own terminating zero, so nothing behind it is read.
// An empty keyword matches every text.
bool CEPKPackagePart::Utf8StartsWith(const char* text, const wchar_t* keyword)
{
    for (; *keyword != 0; ++text, ++keyword) {
        if (static_cast<unsigned char>(*text) != static_cast<uint32_t>(*keyword))
            return false;
    }
    return true;
}

bool CEPKPackagePart::Utf8EndsWithName(const char* name, const wchar_t* keyword)
{
    const size_t nameLength = std::strlen(name);
    const size_t keywordLength = std::wcslen(keyword);
    if (nameLength < keywordLength)
        return false;
    const size_t start = nameLength - keywordLength;
    // "opf:package" has 11 characters and "package" 7, so start is 4 and name[3] is the ':'
    // wanted; "mypackage" has 'y' there and fails.
    return Utf8Is(name + start, keyword) && (start == 0 || name[start - 1] == ':');
}

bool CEPKPackagePart::Utf8StripPrefix(const char* name, std::string_view prefix, const char** local)
{
    *local = name;
    // name[prefix.size()] is read only after the whole prefix matched, so it is at most the name's
    // terminating zero. With prefix "opf", "opf:item" leaves "item", while "opfitem" is refused.
    if (prefix.empty() || std::strncmp(name, prefix.data(), prefix.size()) != 0 || name[prefix.size()] != ':')
        return false;
    *local = name + prefix.size() + 1;
    return true;
}

// The array alternates names and values up to a null; a null array or a name without a value ends
// the search.
const char* CEPKPackagePart::Utf8Attribute(const char** attributes, const wchar_t* name)
{
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        if (Utf8Is(attributes[i], name))
            return attributes[i + 1];
    }
    return nullptr;
}

const wchar_t* CEPKPackagePart::Widen(const char* text, size_t length)
{
    WidenUTF8Into(m_wide, text, length, 0);
    return m_wide.data();
}

void CEPKPackagePart::AssignUtf8(CWideString& out, const char* text)
{
    // The reader hands valid UTF-8: a non-empty text that comes out empty
    // ran out of memory.
    out.SetUTF8(text);
    if (out.IsEmpty() && text != nullptr && *text != 0)
        throw std::bad_alloc();
}

CEPKMemberSource::CEPKMemberSource() = default;

CEPKMemberSource::~CEPKMemberSource() { Release(); }

void CEPKMemberSource::Release()
{
    // The memory stream views the bytes: it goes first.
    m_memory.reset();
    if (m_archive != nullptr && m_bytes != nullptr)
        m_archive->GiveBackWhole(std::move(m_bytes));
    m_bytes.reset();
    m_archive = nullptr;
    m_length = 0;
}

IEosStream* CEPKMemberSource::Open(CZipArchive* archive, const wchar_t* path)
{
    // A source can be opened again, but the memory stream and bytes of the earlier call end here.
    Release();
    if (archive == nullptr || path == nullptr)
        return nullptr;
    m_archive = archive;
    int64_t length = 0;
    if (archive->ReadWhole(path, m_bytes, length) == EngineResult::kOk) {
        m_memory.reset(CEosMemoryStream::Create(m_bytes.get(), length, length));
        m_length = static_cast<size_t>(length);
        // m_memory alone marks a whole read: if the stream could not be made, m_bytes may be
        // filled, yet IsWhole() is false and Whole() is empty.
        if (m_memory)
            return m_memory.get();
    }
    IEosStream* stream = nullptr;
    if (archive->ReadEntry(path, &stream, 0) != EngineResult::kOk)
        return nullptr;
    return stream;
}

int ReadPackagePart(CZipArchive* archive, const wchar_t* path, CEPKXmlPart* reader, bool optional)
{
    if (archive == nullptr || path == nullptr || *path == 0 || reader == nullptr)
        return EPKResult::kPartArguments;
    // A missing optional entry answers 0 without the reader being called; one that is present but
    // unreadable still gives kPartRead.
    if (optional && !archive->HasEntry(path))
        return EngineResult::kOk;
    CEPKMemberSource source;
    IEosStream* stream = source.Open(archive, path);
    if (stream == nullptr)
        return EPKResult::kPartRead;
    // The bytes at hand go to the event reader in one piece, as a chapter's
    // do. A part stops once it has what it reads (the container after its
    // rootfiles, the NCX after its navMap), and what follows the stop is not
    // looked at, however long it is.
    const std::span<const unsigned char> whole = source.Whole();
    const int parsed = source.IsWhole() ? reader->Parse(stream, whole, false) : reader->Parse(stream);
    // Runs whatever the parse answered, and while source still holds the stream's bytes.
    stream->Close();
    archive->DiscardExtracted(path);
    // The reader's own code is not passed on; every failure becomes kPartParse.
    return parsed == EngineResult::kOk ? EngineResult::kOk : EPKResult::kPartParse;
}

bool ReadWholeEntry(CZipArchive* archive, const wchar_t* path, std::unique_ptr<unsigned char[]>& bytes, int64_t& length)
{
    // Cleared before the argument check, so a refused call leaves null and 0, not an earlier
    // entry's bytes.
    bytes.reset();
    length = 0;
    if (archive == nullptr || path == nullptr || *path == 0)
        return false;
    return archive->ReadWhole(path, bytes, length) == EngineResult::kOk;
}
