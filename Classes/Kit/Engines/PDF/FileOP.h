// The kit's file object for the PDF engine: a book's file held open through
// stdio while the book is read, with the engine's file-callback interface
// over it. The engine class makes one over the book's path at open and
// deletes it at close.
//
// The path is kept whole in dynamic storage: a path of any length stays the
// path it was, and a character beyond the basic plane is converted as the
// character it is, so the file opened is always the file named.
#pragma once

#include "Engine/PDF/PDFEngine.h"

#include <cstdint>
#include <cstdio>
#include <string>

class COVKFileOP : public IDPKCBFileOP {
public:
    // How many wide characters GetPath writes at most, the terminator
    // included, when the caller's buffer is larger.
    static constexpr int kPathCapacity = 260;

    // Opens the file for reading; when that fails the object stays closed
    // with an empty path. flags is kept, unused.
    COVKFileOP(const wchar_t* path, int flags);
    ~COVKFileOP() override;
    COVKFileOP(const COVKFileOP&) = delete;
    COVKFileOP& operator=(const COVKFileOP&) = delete;

    // Counted, but the object never deletes itself: its owner does.
    int AddRef() override;
    int Release() override;
    // 0 without a file.
    int64_t GetSize() override;
    // The new position; 0 without a file or for an origin other than 0, 1, 2.
    int32_t Seek(int32_t offset, int whence) override;
    int32_t Read(void* buffer, int32_t n) override;
    int32_t Write(const void* bytes, int32_t n) override;
    void Close() override {}
    // 1 makes a read-only file writable (reopened, its position kept); 0
    // when it cannot be reopened, and the object has no file after that.
    // Any other mode, or the mode it has, answers 1 and changes nothing.
    int SetAccess(int mode) override;
    void BeginStreamData() override {}
    int32_t WriteStreamData(const void* bytes, int32_t n) override { return Write(bytes, n); }
    void EndStreamData() override {}
    // At most size - 1 characters (and never more than kPathCapacity - 1)
    // and the terminator.
    void GetPath(wchar_t* buffer, int size) override;
    void SetPath(const wchar_t* path) override;

    int IsOpen() const { return m_open ? 1 : 0; }
    int AccessMode() const { return m_accessMode; }
    int RefCount() const { return m_refCount; }
    int Flags() const { return m_flags; }

private:
    std::wstring m_path;
    // The path as the file system takes it, to reopen the file.
    std::string m_systemPath;
    bool m_open = false;
    int m_refCount = 0;
    int m_accessMode = 0;
    FILE* m_file = nullptr;
    int m_flags = 0;
};
