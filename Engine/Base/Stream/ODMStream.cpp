/*
 * Encrypts and decrypts an inner stream in 16-byte groups, each with a counter computed from the
 * IV and the group's number, so decoding can start at any group. For reading, DecodeBlock decrypts
 * one block in its own buffer, and after the first block DecodeDirect can decrypt in the caller's
 * buffer instead. For writing, EncodeBlock holds back bytes that do not fill a group until more
 * arrive or the final call comes. PrepareIv has to run before Crypt on both sides, and ResetCodec
 * drops the IV and buffers so that the next use starts over.
 */
#include "Engine/Base/Stream/ODMStream.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>

#include <openssl/crypto.h>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/EngineResult.h"

using namespace EngineResult;

namespace {

constexpr int kODMFile = EngineResult::LocationFile::kODMStream;
constexpr int kIvSeekFailed = Location(kODMFile, 10);
constexpr int kIvRewindFailed = Location(kODMFile, 11);
constexpr int kIvReadFailed = Location(kODMFile, 12);
constexpr int kIvShort = Location(kODMFile, 13);
constexpr int kIvRandomFailed = Location(kODMFile, 14);
constexpr int kIvWriteFailed = Location(kODMFile, 15);
constexpr int kDecodeIvFailed = Location(kODMFile, 20);
constexpr int kDecodeSeekFailed = Location(kODMFile, 21);
constexpr int kDecodeReadFailed = Location(kODMFile, 22);
constexpr int kEncodeClearFailed = Location(kODMFile, 30);
constexpr int kEncodeFlushFailed = Location(kODMFile, 31);
constexpr int kEncodeIvFailed = Location(kODMFile, 32);
constexpr int kEncodeWriteFailed = Location(kODMFile, 33);
constexpr int kEncodePosition = Location(kODMFile, 34);

constexpr const wchar_t* kMethod = L"AES-128-CTR";
constexpr int64_t kODMBlock = CEosStreamDecorator::kBlockSize;
// The AES block size: one counter value covers 16 bytes, so offsets are divided by this to get the
// group number.
constexpr int kGroup = 16;
constexpr int64_t kDirectStep = kODMBlock;

} // namespace

CEosODMStream::CEosODMStream(IEosStream** inner, const unsigned char* key, int keyLength, const wchar_t* method,
                             bool ivInStream)
    : CEosStreamDecorator(inner), m_ivInStream(ivInStream)
{
    if (method == nullptr || key == nullptr || keyLength <= 0)
        throw std::invalid_argument("CEosODMStream -- Cannot init stream - Arguments invalid!");
    if (std::wcscmp(method, kMethod) != 0)
        throw std::invalid_argument("CEosODMStream -- Cannot init stream - Data error!");
    // A shorter key is padded with zeros; only the first 16 bytes count.
    std::memcpy(m_key, key, static_cast<size_t>(keyLength < kKeySize ? keyLength : kKeySize));
    m_method = method;
    // The key is set once here; later calls only change the counter.
    if (m_method.IsEmpty() || !m_cipher.SetKey(m_key, kKeySize))
        throw std::runtime_error("CEosODMStream -- Cannot init stream - Memory error!");
    ResetCodec();
}

CEosODMStream::~CEosODMStream()
{
    // Runs while this class's overrides, IV and held-back bytes still exist. In the base
    // destructor, virtual calls would no longer reach them.
    Close();
    ResetCodec();
    // Unlike a plain memset before the end of an object's life, this clearing is not optimized
    // away.
    OPENSSL_cleanse(m_key, sizeof m_key);
}

int CEosODMStream::GetType() { return kEosStreamODM; }

bool CEosODMStream::KeepsDecodedData() { return false; }

bool CEosODMStream::EncodesWholeStream() { return false; }

IEosStream* CEosODMStream::Clone()
{
    if (GetType() != kEosStreamODM)
        return nullptr;
    // The stored key is already padded to 16 bytes, so passing the full size gives the clone the
    // same key. The clone reads through its own inner stream.
    return CloneOverInner(m_inner, [this](IEosStream** inner) {
        return new CEosODMStream(inner, m_key, kKeySize, kMethod, m_ivInStream);
    });
}

int CEosODMStream::Open(int mode)
{
    const int result = CEosStreamDecorator::Open(mode);
    // Mode 0 succeeds but leaves the stream closed, so the status alone does not show that there
    // is something to rewind or clear.
    if (result != kOk || !IsOpen())
        return result;
    // Whatever these report shows up again at the first read or write.
    if (IsReader())
        (void)SeekToBegin();
    else
        (void)Clear();
    return kOk;
}

// Known before anything is decrypted: the ciphertext is as long as the plaintext.
int64_t CEosODMStream::GetSize()
{
    if (!IsOpen())
        return -1;
    if (IsWriter())
        return m_total;
    const int64_t size = m_inner->GetSize();
    if (size < 0)
        return -1;
    // An inner stream of 116 bytes that starts with its IV holds 100 bytes of data. One of 10
    // bytes cannot even hold the IV and gives -1.
    const int64_t plain = m_ivInStream ? size - kIvSize : size;
    return plain < 0 ? -1 : plain;
}

void CEosODMStream::ResetCodec()
{
    delete[] m_input;
    // DecodeBlock takes a null m_input as the sign that its next block is the first.
    m_input = nullptr;
    delete[] m_pendingBlock;
    m_pendingBlock = nullptr;
    m_pendingFree = 0;
    delete[] m_iv;
    m_iv = nullptr;
    // The next IV may differ, so the cipher must not go on with the old key stream.
    m_keyStreamGroup = -1;
    CEosStreamDecorator::ResetCodec();
}

void CEosODMStream::CounterFor(uint64_t group, unsigned char* counter) const
{
    // The IV is a 128-bit big-endian number; the sum wraps modulo 2^128.
    std::memcpy(counter, m_iv, kIvSize);
    // Adds the group number from the last byte upward. If the IV ends in 0x05 0xFF, group 1 turns
    // the last byte into 0x00 and carries 1, which makes the byte before it 0x06; the loop then
    // stops.
    uint64_t carry = group;
    for (int i = kIvSize - 1; i >= 0 && carry != 0; --i) {
        const uint64_t sum = uint64_t(counter[i]) + (carry & 0xFF);
        counter[i] = static_cast<unsigned char>(sum);
        carry = (carry >> 8) + (sum >> 8);
    }
}

bool CEosODMStream::Crypt(int64_t group, unsigned char* data, int64_t length)
{
    // Pieces that follow each other go on with the key stream where the last
    // one left it; anything else sets the counter afresh.
    const int64_t stoodAt = m_keyStreamGroup;
    // Cleared before the cipher runs, so after a failure the next call computes its counter anew
    // instead of relying on an unknown place.
    m_keyStreamGroup = -1;
    if (stoodAt != group) {
        unsigned char counter[kIvSize];
        CounterFor(static_cast<uint64_t>(group), counter);
        if (!m_cipher.Start(counter))
            return false;
    }
    // Input and output are the same bytes. After 64 bytes from group 2 the key stream stands at
    // group 6, and a piece starting there needs no new counter; after 70 bytes the mark stays -1.
    if (!m_cipher.Continue(data, data, length))
        return false;
    // Within a group the key stream stands at no group boundary.
    if (length % kGroup == 0)
        m_keyStreamGroup = group + length / kGroup;
    return true;
}

int CEosODMStream::PrepareIv()
{
    if (m_iv != nullptr) {
        // After a rewind the inner stream stands on the IV, which must be skipped or it would be
        // decrypted as data.
        if (IsReader() && m_ivInStream && m_inner->Tell() < kIvSize) {
            if (m_inner->Seek(kIvSize, kEosSeekBegin) != kOk)
                return kIvSeekFailed;
        }
        return kOk;
    }
    // The array starts zeroed, and without the IV-in-stream flag it is used that way.
    m_iv = new (std::nothrow) unsigned char[kIvSize]();
    if (m_iv == nullptr)
        return kOutOfMemory;
    if (!m_ivInStream)
        return kOk;

    int result = kOk;
    if (IsReader()) {
        int64_t got = 0;
        if (m_inner->SeekToBegin() != kOk)
            result = kIvRewindFailed;
        else if (m_inner->Read(m_iv, kIvSize, &got) != kOk)
            result = kIvReadFailed;
        else if (got != kIvSize)
            result = kIvShort;
    } else {
        unsigned char* random = nullptr;
        if (CryptoRandomBytes(&random, kIvSize, nullptr, 0) != CryptoResult::kOk)
            result = kIvRandomFailed;
        else
            std::memcpy(m_iv, random, kIvSize);
        // The pointer starts as null and free accepts null, so this also holds when no buffer was
        // handed out.
        std::free(random);
        // The IV goes out ahead of any ciphertext; EncryptAndWrite counts on its 16 bytes when it
        // turns the inner position into a group number.
        if (result == kOk && m_inner->SeekToBegin() != kOk)
            result = kIvRewindFailed;
        if (result == kOk && m_inner->Write(m_iv, kIvSize) != kOk)
            result = kIvWriteFailed;
    }
    // A non-null m_iv means ready to use, so a partly filled one must not survive a failure.
    if (result != kOk) {
        delete[] m_iv;
        m_iv = nullptr;
    }
    return result;
}

int CEosODMStream::DecodeBlock()
{
    if (m_inputExhausted)
        return kOk;
    // Cleared before anything can fail, so an error leaves no old block to serve from.
    m_blockStart = m_current = m_validEnd = m_capacityEnd = nullptr;
    int result = PrepareIv();
    if (result != kOk)
        return Propagate(result, kDecodeIvFailed);

    // Noted before the allocation, which makes m_input non-null.
    const bool first = m_input == nullptr;
    if (first) {
        // Every byte served is read over first: the block is not cleared.
        m_input = new (std::nothrow) unsigned char[kODMBlock];
        if (m_input == nullptr)
            return kOutOfMemory;
    }
    // At position 70005 the offset is 5 and the boundary 70000, which is group 4375. The inner
    // stream steps back 5 bytes so that decryption starts where that group's counter applies.
    const int64_t offsetInGroup = m_position % kGroup;
    const int64_t boundary = m_position - offsetInGroup;
    if (offsetInGroup != 0 && m_inner->Seek(-offsetInGroup, kEosSeekCurrent) != kOk)
        return kDecodeSeekFailed;
    int64_t got = 0;
    if (m_inner->Read(m_input, kODMBlock, &got) != kOk || got < 0 || got > kODMBlock)
        return kDecodeReadFailed;
    if (got > 0 && !Crypt(boundary / kGroup, m_input, got))
        return kStreamDecodeFailed;
    if (got == 0 || m_inner->IsEOF()) {
        m_inputExhausted = true;
        m_singleBlock = first;
    }
    if (got > 0) {
        m_blockStart = m_input;
        m_validEnd = m_capacityEnd = m_input + got;
        // Skips the bytes before the wanted position. If fewer bytes came than the offset, the
        // current pointer stops at the end and the block serves nothing.
        m_current = m_blockStart + (offsetInGroup < got ? offsetInGroup : got);
    }
    // A high-water mark: decoding an earlier block again does not lower it.
    if (boundary + got > m_total)
        m_total = boundary + got;
    return kOk;
}

// Direct reading does no seeking, so the old block must be used up and the inner stream must stand
// at the matching ciphertext byte. With the IV in the stream, position 65536 belongs to inner
// position 65552.
bool CEosODMStream::CanReadDirect()
{
    // The first block goes the regular way: it reads the IV and tells a part
    // that fits one block (which a rewind then serves again) from a longer one.
    return IsReader() && m_iv != nullptr && m_input != nullptr && !m_inputExhausted && m_position % kGroup == 0 &&
           (m_current == nullptr || m_current == m_validEnd) &&
           m_inner->Tell() == m_position + (m_ivInStream ? kIvSize : 0);
}

int CEosODMStream::DecodeDirect(unsigned char* out, int64_t capacity, int64_t* produced)
{
    *produced = 0;
    if (!CanReadDirect())
        return kNotSupported;
    // Rounded down to whole groups: a capacity of 100 gives 96, and one below 16 produces nothing.
    const int64_t count = capacity / kGroup * kGroup;
    // Steps of a block: each piece is decrypted while it is still in the
    // processor's cache, and the cipher runs long enough between calls.
    bool atEnd = false;
    while (*produced < count && !atEnd) {
        const int64_t want = count - *produced < kDirectStep ? count - *produced : kDirectStep;
        int64_t piece = 0;
        if (m_inner->Read(out + *produced, want, &piece) != kOk || piece < 0 || piece > want)
            return kDecodeReadFailed;
        // The position member does not move here, so the group comes from it plus what is already
        // produced. Full pieces are whole groups, which keeps the division exact.
        if (piece > 0 && !Crypt((m_position + *produced) / kGroup, out + *produced, piece))
            return kStreamDecodeFailed;
        *produced += piece;
        // A short piece counts as the end; it may stop inside a group, where no further piece
        // could start.
        atEnd = piece < want;
    }
    // The served bytes lie past the old block: it is no longer current.
    m_blockStart = m_current = m_validEnd = m_capacityEnd = nullptr;
    m_total += *produced;
    if (atEnd || m_inner->IsEOF())
        m_inputExhausted = true;
    return kOk;
}

int CEosODMStream::EncryptAndWrite(unsigned char* data, int64_t length)
{
    if (length <= 0)
        return kOk;
    // The group follows from where the bytes will land: inner position 48 with an IV in front is
    // data position 32, group 2. After a short last group the position is off a boundary, and
    // another write is refused.
    const int64_t position = m_inner->Tell() - (m_ivInStream ? kIvSize : 0);
    if (position < 0 || position % kGroup != 0)
        return kEncodePosition;
    if (!Crypt(position / kGroup, data, length))
        return kStreamEncodeFailed;
    return Propagate(m_inner->Write(data, length), kEncodeWriteFailed);
}

int CEosODMStream::EncodeBlock(bool final)
{
    if (!m_pending)
        return kOk;
    // With nothing to encode, the inner stream is emptied and no IV is written, so empty content
    // takes 0 bytes instead of 16.
    if (m_total == 0 || m_blockStart == nullptr) {
        if (m_inner->Clear() != kOk)
            return kEncodeClearFailed;
        return m_inner->Flush() != kOk ? kEncodeFlushFailed : kOk;
    }
    int result = PrepareIv();
    if (result != kOk)
        return Propagate(result, kEncodeIvFailed);
    if (m_pendingBlock == nullptr) {
        m_pendingBlock = new (std::nothrow) unsigned char[kGroup]();
        if (m_pendingBlock == nullptr)
            return kOutOfMemory;
        // Counts the free bytes at the end of the pending group: 16 means none are held, 0 means
        // it is full.
        m_pendingFree = kGroup;
    }

    // The block's bytes are encrypted in place: the block is emptied after.
    unsigned char* data = m_blockStart;
    int64_t length = m_validEnd - m_blockStart;
    // With 6 bytes held and 100 arriving, 10 complete the group, which goes out first to keep the
    // order. If this is not the final call, 80 of the other 90 follow and 10 are held back.
    if (m_pendingFree < kGroup) {
        const int64_t take = length < m_pendingFree ? length : m_pendingFree;
        std::memcpy(m_pendingBlock + (kGroup - m_pendingFree), data, static_cast<size_t>(take));
        m_pendingFree -= static_cast<int>(take);
        data += take;
        length -= take;
        if (m_pendingFree > 0 && !final) {
            m_current = m_validEnd = m_blockStart;
            return kOk;
        }
        // The last group of the part may be short: only its own bytes go out.
        result = EncryptAndWrite(m_pendingBlock, kGroup - m_pendingFree);
        // Emptied before the status is checked, so bytes already run through the cipher are not
        // encrypted a second time.
        std::memset(m_pendingBlock, 0, kGroup);
        m_pendingFree = kGroup;
        if (result != kOk)
            return result;
    }
    if (!final) {
        // The tail is held back because the next write has to begin on a group boundary.
        const int64_t keep = length % kGroup;
        std::memcpy(m_pendingBlock, data + length - keep, static_cast<size_t>(keep));
        m_pendingFree = kGroup - static_cast<int>(keep);
        length -= keep;
    }
    // On the final call the length need not be a multiple of 16; counter mode needs no padding.
    result = EncryptAndWrite(data, length);
    if (result != kOk)
        return result;
    // Cleared only after the last bytes were written; later calls then return at once.
    if (final)
        m_pending = false;
    m_current = m_validEnd = m_blockStart;
    return kOk;
}
