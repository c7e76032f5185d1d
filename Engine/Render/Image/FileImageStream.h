// An image stream over a file named by its narrow path.
#pragma once

#include "Engine/Render/Image/ImageStream.h"

#include <cstdio>
#include <string>

class CFileImageStream : public CImageStream {
public:
    explicit CFileImageStream(const char* path);

    bool IsValid() const { return m_file != nullptr; }
    bool Rewind() override;
    size_t Read(void* buffer, size_t size) override;
    const char* GetFileName() override { return m_path.c_str(); }

protected:
    ~CFileImageStream() override;

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
};
