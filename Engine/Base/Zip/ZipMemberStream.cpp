#include "Engine/Base/Zip/ZipMemberStream.h"

#include <libdeflate.h>

#include <stdexcept>

#include "Engine/Base/EngineResult.h"

using namespace EngineResult;

CZipMemberStream::CZipMemberStream(IEosStream** inner, uint32_t expectedCrc) : m_expectedCrc(expectedCrc)
{
    m_inner = TakeInnerStream(inner);
    if (m_inner == nullptr)
        throw std::invalid_argument("member stream without an inner stream");
}

CZipMemberStream::~CZipMemberStream() { ReleaseStream(&m_inner); }

int CZipMemberStream::Open(int mode)
{
    // Every opening reads the member from its start again.
    m_crc = 0;
    m_covered = 0;
    m_end = -1;
    m_failure = kOk;
    m_checked = false;
    return m_inner->Open(mode);
}

int CZipMemberStream::Close() { return m_inner->Close(); }

bool CZipMemberStream::IsOpen() { return m_inner->IsOpen(); }

int CZipMemberStream::Clear() { return m_inner->Clear(); }

int CZipMemberStream::SeekToBegin() { return m_inner->SeekToBegin(); }

void CZipMemberStream::Discard()
{
    IEosStream* inner = m_inner;
    m_inner = nullptr;
    if (inner != nullptr)
        inner->Discard();
    delete this;
}

int64_t CZipMemberStream::GetSize() { return m_inner->GetSize(); }

bool CZipMemberStream::IsEOF() { return m_inner->IsEOF(); }

int CZipMemberStream::GetType() { return m_inner->GetType(); }

// Through Read, so that the byte counts towards the checksum.
int CZipMemberStream::ReadByte(int* byte)
{
    if (byte == nullptr)
        return kInvalidArgument;
    unsigned char value = 0;
    int64_t got = 0;
    const int result = Read(&value, 1, &got);
    *byte = got == 1 ? value : -1;
    return result;
}

int CZipMemberStream::PeekByte(int* byte) { return m_inner->PeekByte(byte); }

void CZipMemberStream::Account(int64_t at, const unsigned char* bytes, int64_t count)
{
    if (at < 0 || at > m_covered || at + count <= m_covered)
        return;
    const int64_t known = m_covered - at;
    // Every byte of every member read passes here: zlib's table-driven CRC
    // took about four instructions a byte; libdeflate's folds 64 bytes at a
    // time with carry-less multiplication.
    m_crc = libdeflate_crc32(m_crc, bytes + known, static_cast<size_t>(count - known));
    m_covered = at + count;
}

int CZipMemberStream::Read(void* buffer, int64_t count, int64_t* read)
{
    const int64_t at = m_inner->Tell();
    int64_t got = 0;
    const int result = m_inner->Read(buffer, count, &got);
    if (read != nullptr)
        *read = got;
    if (result != kOk)
        return result;
    if (got > 0)
        Account(at, static_cast<const unsigned char*>(buffer), got);
    const bool atEnd = m_inner->IsEOF();
    if (atEnd && m_end < 0)
        m_end = m_inner->Tell();
    // The checksum is complete once every byte up to the end was read: the
    // read that completes it has the verdict, and so has every read that
    // reaches the end after it.
    if (m_end < 0 || m_covered < m_end)
        return kOk;
    if (!m_checked) {
        m_checked = true;
        if (m_crc != m_expectedCrc)
            m_failure = kStreamDecodeFailed;
        return m_failure;
    }
    return atEnd ? m_failure : kOk;
}

int CZipMemberStream::WriteByte(int byte) { return m_inner->WriteByte(byte); }

int CZipMemberStream::Write(const void* data, int64_t length) { return m_inner->Write(data, length); }

int CZipMemberStream::Flush() { return m_inner->Flush(); }

int64_t CZipMemberStream::Tell() { return m_inner->Tell(); }

int CZipMemberStream::Seek(int64_t offset, int origin) { return m_inner->Seek(offset, origin); }

int CZipMemberStream::SetSize(int64_t size) { return m_inner->SetSize(size); }

bool CZipMemberStream::IsRandomAccess() { return m_inner->IsRandomAccess(); }

int CZipMemberStream::SkipByte() { return m_inner->SkipByte(); }

IEosStream* CZipMemberStream::Clone()
{
    return CloneOverInner(m_inner, [this](IEosStream** inner) { return new CZipMemberStream(inner, m_expectedCrc); });
}

int CZipMemberStream::GetAccess() { return m_inner->GetAccess(); }

int CZipMemberStream::SetAccess(int access) { return m_inner->SetAccess(access); }

bool CZipMemberStream::IsValidAccess(int access) { return m_inner->IsValidAccess(access); }
