// An image stream over an engine stream. The adapter does not own the
// engine stream; it opens it for reading when needed and closes it when it
// goes. A stream that cannot tell its size is read into memory once.
#pragma once

#include "Engine/Render/Image/ImageStream.h"

class IEosStream;

class CDrawStreamAdapter : public CImageStream {
public:
    explicit CDrawStreamAdapter(IEosStream* stream);

    bool Rewind() override;
    size_t Read(void* buffer, size_t size) override;

protected:
    ~CDrawStreamAdapter() override;

private:
    bool EnsureReadable();

    IEosStream* m_stream;
    IEosStream* m_caller;
    // The in-memory copy that stands in for the caller's stream, owned here.
    IEosStream* m_copy = nullptr;
};
