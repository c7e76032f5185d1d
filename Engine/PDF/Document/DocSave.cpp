// The incremental save of a document: the queued objects appended to the
// file, then a cross-reference section (a table, or a stream when the
// file's last section is one), a trailer and "startxref". The bytes already
// in the file are never rewritten. Every write is checked: a save that
// could not write everything answers 0, and the engine's own file is cut
// back to its old length so it stays the file it was. Offsets count from
// the "%PDF-" header, as the reader counts them, so a file with bytes
// before its header reads back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Charset.h"
#include "Engine/Base/MD5.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/StreamData.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Parser/StdFileStream.h"

namespace {

constexpr int kSaveFromCurrent = 1;
constexpr int kSaveFromEnd = 2;
constexpr int kFreeHeadGeneration = 65535;
constexpr int kMaxGeneration = 65535;
constexpr char kUntitled[] = "Untitled.pdf";
// Cross-reference stream rows: type, 4-byte offset or next free number,
// 2-byte generation.
constexpr int kRowBytes = 7;

// The file object a save writes through: every call goes on to the real
// one, and a write that does not take all its bytes is remembered. Loading
// an object while the save writes (a trailer entry resolved, a stream's
// data copied) moves the shared file's position into the old bytes, so the
// output keeps its own position and puts the file back there before every
// write.
class CCheckedOutput final : public IDPKCBFileOP {
public:
    explicit CCheckedOutput(IDPKCBFileOP* file) : m_file(file) {}

    int AddRef() override { return m_file->AddRef(); }
    int Release() override { return m_file->Release(); }
    int64_t GetSize() override { return m_file->GetSize(); }
    int32_t Seek(int32_t offset, int whence) override
    {
        const int64_t base = whence == 0 ? 0 : whence == kSaveFromCurrent ? m_at : m_file->GetSize();
        if (base + offset >= 0)
            m_at = base + offset;
        m_file->Seek(static_cast<int32_t>(m_at), 0);
        return static_cast<int32_t>(m_at);
    }
    int32_t Read(void* buffer, int32_t n) override { return m_file->Read(buffer, n); }
    int32_t Write(const void* bytes, int32_t n) override
    {
        m_file->Seek(static_cast<int32_t>(m_at), 0);
        return Check(m_file->Write(bytes, n), n);
    }
    void Close() override {}
    int SetAccess(int mode) override { return m_file->SetAccess(mode); }
    void BeginStreamData() override { m_file->BeginStreamData(); }
    int32_t WriteStreamData(const void* bytes, int32_t n) override
    {
        m_file->Seek(static_cast<int32_t>(m_at), 0);
        return Check(m_file->WriteStreamData(bytes, n), n);
    }
    void EndStreamData() override { m_file->EndStreamData(); }
    void GetPath(wchar_t* buffer, int size) override { m_file->GetPath(buffer, size); }
    void SetPath(const wchar_t* path) override { m_file->SetPath(path); }

    void Put(const std::string& text)
    {
        if (!text.empty())
            Write(text.data(), static_cast<int32_t>(text.size()));
    }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

private:
    int32_t Check(int32_t written, int32_t wanted)
    {
        if (written > 0)
            m_at += written;
        if (wanted > 0 && written != wanted)
            m_failed = true;
        return written;
    }

    IDPKCBFileOP* m_file;
    int64_t m_at = 0;
    bool m_failed = false;
};

int ObjectNumberOf(const CDPKValue& value)
{
    const CDPKObject* object = value.GetObject();
    return object != nullptr ? object->GetObjNum() : -1;
}

int GenerationOf(const CDPKValue& value)
{
    const CDPKObject* object = value.GetObject();
    return object != nullptr ? object->GetGenNum() : 0;
}

// The generation a freed number gets, held within five digits.
int FreedGeneration(int generation) { return std::min(generation + 1, kMaxGeneration); }

std::string Printed(const char* format, long long a, long long b = 0)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, a, b);
    return n > 0 ? std::string(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1))) : std::string();
}

} // namespace

int CDPKDoc::CompareObjectNumbers(const CDPKNewObject& a, const CDPKNewObject& b)
{
    const CDPKObject* x = a.value.GetObject();
    const CDPKObject* y = b.value.GetObject();
    const int left = x != nullptr ? x->GetObjNum() : -1;
    const int right = y != nullptr ? y->GetObjNum() : -1;
    return left < right ? -1 : left > right ? 1 : 0;
}

void CDPKDoc::AllocObjectNumber(const CDPKValue& value)
{
    if (CDPKObject* object = value.GetObject(); object != nullptr)
        object->SetIdentity(1, m_nextObjectNumber, 0);
    ++m_nextObjectNumber;
}

void CDPKDoc::QueueObject(std::unique_ptr<CDPKNewObject> record)
{
    if (record != nullptr)
        m_queue.push_back(std::move(record));
}

int CDPKDoc::SaveAnnotations(int flag)
{
    if (flag == 0 || !m_opened || m_parser == nullptr || m_fileOp == nullptr)
        return 0;
    // The writer does not encrypt: an encrypted file would get plain text.
    if (const CDPKDict* trailer = m_parser->GetTrailer().GetDict(); trailer != nullptr) {
        CDPKValue encrypt;
        trailer->GetRaw(encrypt, DPKNames::Encrypt);
        if (!encrypt.IsNone() && !encrypt.IsNull())
            return 0;
    }
    if (m_parser->IsEncryptPresent())
        return 0;
    if (m_fileOp->SetAccess(1) == 0)
        return 0;
    const int pages = GetPageCount();
    if (pages < 1)
        return 0;
    for (int i = 0; i < pages; ++i) {
        if (CDPKPage* page = m_catalog->PageAt(i); page != nullptr)
            page->QueueChanges();
    }
    const int written = WriteUpdate();
    if (written != 0) {
        // What was queued is in the file now: without this every later save
        // would append each change again, new objects under new numbers. A
        // failed save keeps the states, and the next save queues it all
        // again.
        for (int i = 0; i < pages; ++i) {
            CDPKPage* page = m_catalog->PageAt(i);
            if (page == nullptr)
                continue;
            if (CDPKAnnotList* list = page->AnnotList(); list != nullptr)
                list->MarkSaved();
            if (page->GetChangeState() == kDPKChangeChanged || page->GetChangeState() == kDPKChangeNew)
                page->SetChangeState(kDPKChangeNone);
        }
    }
    return written;
}

int CDPKDoc::WriteUpdate()
{
    if (m_queue.empty())
        return 1;
    // Only numbered objects can stand in a cross-reference section; of two
    // records for one number the later one holds.
    std::stable_sort(m_queue.begin(), m_queue.end(),
                     [](const auto& a, const auto& b) { return CompareObjectNumbers(*a, *b) < 0; });
    std::vector<std::unique_ptr<CDPKNewObject>> records;
    for (auto& record : m_queue) {
        const CDPKObject* object = record->value.GetObject();
        if (object == nullptr || !object->IsIndirect() || object->GetObjNum() <= 0)
            continue;
        if (!records.empty() && ObjectNumberOf(records.back()->value) == object->GetObjNum())
            records.back() = std::move(record);
        else
            records.push_back(std::move(record));
    }
    m_queue.clear();
    if (records.empty())
        return 1;

    auto* ownFile = m_ownsFileOp ? static_cast<CDPKStdFileStream*>(m_fileOp) : nullptr;
    const int64_t oldSize = m_fileOp->GetSize();
    CCheckedOutput out(m_fileOp);
    out.Seek(0, kSaveFromEnd);
    out.Put("\n");
    int firstFreed = 0;
    int* previousLink = &firstFreed;
    for (auto& record : records) {
        if (record->changeKind == CDPKNewObject::kFreed) {
            *previousLink = ObjectNumberOf(record->value);
            record->link = 0;
            previousLink = &record->link;
            continue;
        }
        record->link = out.Seek(0, kSaveFromCurrent) - m_headerOffset;
        if (record->value.Write(&out) == CDPKObject::kWriteRefused)
            out.Fail();
    }
    const int32_t xrefOffset =
        m_xrefIsStream ? WriteXrefStream(&out, records) : WriteXrefTable(&out, records, firstFreed);
    if (ownFile != nullptr && !ownFile->Flush())
        out.Fail();
    if (out.Failed()) {
        // Back to the file it was: what was appended is cut off where the
        // file object can do it.
        if (ownFile != nullptr)
            ownFile->Truncate(oldSize);
        return 0;
    }
    m_previousXref = xrefOffset;
    return 1;
}

void CDPKDoc::WriteXrefEntry(IDPKCBFileOP* output, int offset, int generation, bool inUse)
{
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010d %05d %c\r\n", offset, generation, inUse ? 'n' : 'f');
    output->Write(entry, 20);
}

void CDPKDoc::CopyTrailerEntries(CDPKDict& dictionary)
{
    const CDPKDict* trailer = m_parser->GetTrailer().GetDict();
    for (const char* key : {DPKNames::Root, DPKNames::Encrypt, DPKNames::Info}) {
        if (trailer == nullptr)
            break;
        CDPKValue resolved;
        trailer->Get(resolved, key);
        if (!resolved.IsDict())
            continue;
        CDPKValue raw;
        trailer->GetRaw(raw, key);
        dictionary.Set(key, raw);
    }
    CDPKValue previousId;
    if (trailer != nullptr)
        trailer->Get(previousId, DPKNames::ID);
    CDPKValue id;
    BuildFileIDArray(previousId, id);
    dictionary.Set(DPKNames::ID, id);
}

namespace {

void PutText(IDPKCBFileOP* output, const std::string& text)
{
    if (!text.empty())
        output->Write(text.data(), static_cast<int32_t>(text.size()));
}

// The runs of consecutive object numbers: (first index, length) pairs.
std::vector<std::pair<size_t, size_t>> Runs(const std::vector<int>& numbers, size_t from)
{
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = from; i < numbers.size();) {
        size_t j = i + 1;
        while (j < numbers.size() && numbers[j] == numbers[j - 1] + 1)
            ++j;
        runs.emplace_back(i, j - i);
        i = j;
    }
    return runs;
}

} // namespace

int32_t CDPKDoc::WriteXrefTable(IDPKCBFileOP* output, const std::vector<std::unique_ptr<CDPKNewObject>>& records,
                                int firstFreed)
{
    std::vector<int> numbers;
    for (const auto& record : records)
        numbers.push_back(ObjectNumberOf(record->value));
    const auto entry = [&](const CDPKNewObject& record) {
        const bool freed = record.changeKind == CDPKNewObject::kFreed;
        const int generation = GenerationOf(record.value);
        WriteXrefEntry(output, record.link, freed ? FreedGeneration(generation) : generation, !freed);
    };
    // The first subsection starts at object 0 and takes the run that
    // continues it.
    size_t firstRun = 0;
    if (numbers.front() == 1) {
        firstRun = 1;
        while (firstRun < numbers.size() && numbers[firstRun] == numbers[firstRun - 1] + 1)
            ++firstRun;
    }
    const int32_t xrefOffset = output->Seek(0, kSaveFromCurrent) - m_headerOffset + 1;
    PutText(output, Printed("\nxref\n0 %lld\n", static_cast<long long>(firstRun + 1)));
    WriteXrefEntry(output, firstFreed, kFreeHeadGeneration, false);
    for (size_t i = 0; i < firstRun; ++i)
        entry(*records[i]);
    for (const auto& [first, length] : Runs(numbers, firstRun)) {
        PutText(output, Printed("%lld %lld\n", numbers[first], static_cast<long long>(length)));
        for (size_t i = first; i < first + length; ++i)
            entry(*records[i]);
    }
    PutText(output, "trailer\n");
    CDPKValue trailer;
    CDPKDict::Create(trailer, m_parser, 0, 0, 0);
    if (CDPKDict* dict = trailer.GetDict(); dict != nullptr) {
        CDPKValue value;
        value.SetInteger(m_nextObjectNumber);
        dict->Set(DPKNames::Size, value);
        if (m_previousXref > 0) {
            value.SetInteger(m_previousXref);
            dict->Set(DPKNames::Prev, value);
        }
        CopyTrailerEntries(*dict);
    }
    trailer.Write(output);
    PutText(output, Printed("\nstartxref\n%lld\n%%%%EOF", xrefOffset));
    return xrefOffset;
}

int32_t CDPKDoc::WriteXrefStream(IDPKCBFileOP* output, const std::vector<std::unique_ptr<CDPKNewObject>>& records)
{
    const int number = m_nextObjectNumber++;
    const int32_t streamOffset = output->Seek(0, kSaveFromCurrent) - m_headerOffset;
    std::vector<int> numbers;
    std::vector<uint8_t> rows;
    rows.reserve(static_cast<size_t>(kRowBytes) * (records.size() + 1));
    const auto row = [&rows](int type, int field2, int field3) {
        rows.push_back(static_cast<uint8_t>(type));
        AppendBE(rows, static_cast<uint32_t>(field2), 4);
        AppendBE(rows, static_cast<uint16_t>(field3), 2);
    };
    for (const auto& record : records) {
        numbers.push_back(ObjectNumberOf(record->value));
        if (record->changeKind == CDPKNewObject::kFreed)
            row(0, record->link, FreedGeneration(GenerationOf(record->value)));
        else
            row(1, record->link, GenerationOf(record->value));
    }
    // The stream lists itself: its number is the highest.
    numbers.push_back(number);
    row(1, streamOffset, 0);

    CDPKValue dictValue;
    CDPKDict::Create(dictValue, m_parser, 0, 0, 0);
    CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return 0;
    CDPKValue value;
    value.SetName(DPKNames::XRef);
    dict->Set(DPKNames::Type, value);
    value.SetInteger(m_nextObjectNumber);
    dict->Set(DPKNames::Size, value);
    if (m_previousXref > 0) {
        value.SetInteger(m_previousXref);
        dict->Set(DPKNames::Prev, value);
    }
    CDPKValue index;
    CDPKArray::Create(index, m_parser, 0, 0, 0);
    for (const auto& [first, length] : Runs(numbers, 0)) {
        value.SetInteger(numbers[first]);
        index.GetArray()->Append(value);
        value.SetInteger(static_cast<int32_t>(length));
        index.GetArray()->Append(value);
    }
    dict->Set(DPKNames::Index, index);
    CDPKValue widths;
    CDPKArray::Create(widths, m_parser, 0, 0, 0);
    for (int width : {1, 4, 2}) {
        value.SetInteger(width);
        widths.GetArray()->Append(value);
    }
    dict->Set(DPKNames::W, widths);
    value.SetInteger(static_cast<int32_t>(rows.size()));
    dict->Set(DPKNames::Length, value);
    value.SetName(DPKNames::FlateDecode);
    dict->Set(DPKNames::Filter, value);
    CopyTrailerEntries(*dict);

    CDPKStreamData* holder = CDPKStreamData::Create();
    if (holder == nullptr ||
        !holder->SetDataAndDict(m_parser, rows.data(), static_cast<int32_t>(rows.size()), dictValue)) {
        delete holder;
        return 0;
    }
    CDPKValue stream;
    CDPKStream::CreateInMemory(stream, m_parser, 1, number, 0, holder);
    stream.Write(output);
    PutText(output, Printed("\nstartxref\n%lld\n%%%%EOF", streamOffset));
    return streamOffset;
}

void CDPKDoc::ComputeFileID(uint8_t digest[16])
{
    std::string text = std::to_string(static_cast<long long>(std::time(nullptr)));
    wchar_t path[kPathBufferLength] = {};
    if (m_fileOp != nullptr)
        m_fileOp->GetPath(path, kPathBufferLength);
    std::unique_ptr<char[]> narrow(path[0] != 0 ? WideToNarrowPath(path, kCodePageLocale) : nullptr);
    text += narrow != nullptr ? narrow.get() : kUntitled;
    text += std::to_string(static_cast<long long>(m_fileOp != nullptr ? m_fileOp->GetSize() : 0));
    const CDPKDict* trailer = m_parser != nullptr ? m_parser->GetTrailer().GetDict() : nullptr;
    CDPKValue info;
    if (trailer != nullptr)
        trailer->Get(info, DPKNames::Info);
    if (const CDPKDict* dict = info.GetDict(); dict != nullptr) {
        for (int i = 0; i < dict->GetCount(); ++i) {
            CDPKValue value;
            dict->GetAt(value, i);
            if (value.IsName()) {
                text += value.GetName();
            } else if (const CDPKString* s = value.GetString(); s != nullptr && s->GetBytes() != nullptr) {
                text.append(reinterpret_cast<const char*>(s->GetBytes()), static_cast<size_t>(s->GetLength()));
            }
        }
    }
    MD5Digest(text.data(), static_cast<int64_t>(text.size()), digest);
}

void CDPKDoc::BuildFileIDArray(const CDPKValue& previous, CDPKValue& out)
{
    uint8_t digest[16];
    ComputeFileID(digest);
    CDPKValue fresh;
    CDPKString::Create(fresh, m_parser, 0, 0, 0, digest, sizeof digest);
    if (CDPKString* s = fresh.GetString(); s != nullptr)
        s->SetHex(true);
    CDPKValue first = fresh;
    if (const CDPKArray* ids = previous.GetArray(); ids != nullptr) {
        CDPKValue kept;
        ids->GetAt(kept, 0);
        if (const CDPKString* s = kept.GetString(); s != nullptr) {
            CDPKString::Create(first, m_parser, 0, 0, 0, s->GetBytes(), s->GetLength());
            if (CDPKString* copy = first.GetString(); copy != nullptr)
                copy->SetHex(true);
        }
    }
    CDPKArray::Create(out, m_parser, 0, 0, 0);
    if (CDPKArray* array = out.GetArray(); array != nullptr) {
        array->Append(first);
        array->Append(fresh);
    }
}
