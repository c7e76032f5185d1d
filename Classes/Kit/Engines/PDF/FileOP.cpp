/*
 * Wraps one stdio stream whose position is shared by Seek, Read and Write. The constructor opens
 * it for reading, and SetAccess swaps it for a read-write stream at the same position. Calls made
 * without a stream answer 0 instead of failing harder. The path reported by GetPath and the path
 * used to reopen are kept apart.
 */
#include "Classes/Kit/Engines/PDF/FileOP.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kFileOpReadWrite = 1;

} // namespace

COVKFileOP::COVKFileOP(const wchar_t* path, int flags)
{
    if (path == nullptr)
        return;
    const std::string systemPath = pf::ToUTF8(CMKDocEngineBuilder::WCharArrayToNSString(path));
    if (systemPath.empty())
        return;
    m_file = std::fopen(systemPath.c_str(), "rb");
    if (m_file == nullptr)
        return;
    m_open = true;
    m_flags = flags;
    m_path = path;
    m_systemPath = systemPath;
}

COVKFileOP::~COVKFileOP()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

int COVKFileOP::AddRef() { return ++m_refCount; }

int COVKFileOP::Release() { return --m_refCount; }

int64_t COVKFileOP::GetSize()
{
    if (m_file == nullptr)
        return 0;
    // The position is saved and put back after the jump to the end, so asking for the size does
    // not disturb a read in progress.
    const long at = std::ftell(m_file);
    if (at < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(m_file);
    std::fseek(m_file, at, SEEK_SET);
    return size < 0 ? 0 : size;
}

int32_t COVKFileOP::Seek(int32_t offset, int whence)
{
    if (m_file == nullptr)
        return 0;
    // An unknown origin becomes -1 and is turned away before the stream is moved.
    const int origin = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (origin < 0)
        return 0;
    std::fseek(m_file, offset, origin);
    const long at = std::ftell(m_file);
    // The interface speaks 32-bit positions; the engine refuses larger files.
    return at < 0 ? 0 : static_cast<int32_t>(std::min<long>(at, INT32_MAX));
}

int32_t COVKFileOP::Read(void* buffer, int32_t n)
{
    if (m_file == nullptr || buffer == nullptr || n <= 0)
        return 0;
    // Items of one byte make the result a byte count, so a read that meets the end of the file
    // answers the smaller number it got.
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(n), m_file));
}

int32_t COVKFileOP::Write(const void* bytes, int32_t n)
{
    if (m_file == nullptr || bytes == nullptr || n <= 0)
        return 0;
    // The block is written as one item, so the answer is n or 0 and a partial write counts as 0.
    return std::fwrite(bytes, static_cast<size_t>(n), 1, m_file) == 1 ? n : 0;
}

int COVKFileOP::SetAccess(int mode)
{
    if (mode == m_accessMode || mode != kFileOpReadWrite)
        return 1;
    // The position is taken before the stream closes, since a reopened stream starts at 0.
    const long at = m_file != nullptr ? std::ftell(m_file) : 0;
    if (m_file != nullptr)
        std::fclose(m_file);
    // The "r+b" mode keeps the file's contents and does not create a missing file.
    m_file = m_systemPath.empty() ? nullptr : std::fopen(m_systemPath.c_str(), "r+b");
    // The access mode is left as it was on failure, so a later call tries the reopening again,
    // then from position 0.
    if (m_file == nullptr)
        return 0;
    std::fseek(m_file, at < 0 ? 0 : at, SEEK_SET);
    m_accessMode = kFileOpReadWrite;
    return 1;
}

void COVKFileOP::GetPath(wchar_t* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    // One place is kept for the terminator: a size of 300 gives min(300, 260) - 1 = 259
    // characters, and a size of 1 gives none, just the terminator.
    const size_t room = static_cast<size_t>(std::min(size, kPathCapacity)) - 1;
    const size_t count = std::min(m_path.size(), room);
    std::copy_n(m_path.data(), count, buffer);
    buffer[count] = L'\0';
}

// Only the path that GetPath reports changes; the open stream and the path SetAccess reopens stay.
void COVKFileOP::SetPath(const wchar_t* path) { m_path = path != nullptr ? path : L""; }
