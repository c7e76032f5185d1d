/*
 * Each maker wraps the same plain bytes in another kind of stream, and the table at the end pairs
 * the maker with what its kind can do. Storage the stream merely points at goes into the
 * StreamKeep, so that has to live longer than the stream; makers that need none ignore it.
 */
#include "support/bytes/StreamKinds.h"

#include <string>

#include "Engine/Base/Stream/DeflateStream.h"
#include "Engine/Base/Stream/FileStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/ReadOnlySubStream.h"

namespace {

IEosStream* MakeFile(StreamKeep* keep, const Bytes& content)
{
    keep->folder = std::make_unique<ScratchFolder>();
    keep->folder->WriteFile("content", std::string(content.begin(), content.end()));
    return new CEosFileStream(keep->folder->WideJoin("content").c_str(), false);
}

IEosStream* MakeMemory(StreamKeep* keep, const Bytes& content)
{
    keep->buffer = content;
    // Resized before data() is taken, as growing may move the buffer. Ten bytes of content give
    // the stream a 64-byte buffer and a size of 10.
    keep->buffer.resize(content.size() + 54);
    return new CEosMemoryStream(keep->buffer.data(), static_cast<int64_t>(keep->buffer.size()),
                                static_cast<int64_t>(content.size()));
}

IEosStream* MakeGrowableKind(StreamKeep*, const Bytes& content)
{
    IEosStream* s = MakeGrowable(content, kEosOpenRead);
    s->Close();
    return s;
}

IEosStream* MakeWindow(StreamKeep*, const Bytes& content)
{
    Bytes around(5, 'x');
    for (unsigned char c : content)
        around.push_back(c);
    // Foreign bytes on both sides make a window that is off by one show an 'x' or a 'y'.
    around.resize(around.size() + 7, 'y');
    IEosStream* inner = MakeGrowable(around, kEosOpenRead);
    return new CEosReadOnlySubStream(&inner, 5, static_cast<int64_t>(content.size()));
}

IEosStream* MakeDeflate(StreamKeep*, const Bytes& content)
{
    // zlib does the packing, so the engine's decoder is not tested against its own encoder.
    IEosStream* inner = MakeGrowable(ZlibDeflate(content, false), kEosOpenRead);
    return new CEosDeflateStream(&inner, false);
}

IEosStream* MakeRawDeflate(StreamKeep*, const Bytes& content)
{
    IEosStream* inner = MakeGrowable(ZlibDeflate(content, true), kEosOpenRead);
    return new CEosDeflateStream(&inner, true);
}

} // namespace

const StreamKind kStreamKinds[6] = {
    {"File", kEosStreamFile, true, true, true, true, MakeFile},
    {"Memory", kEosStreamMemory, true, true, true, true, MakeMemory},
    {"Growable", kEosStreamDynamicMemory, true, true, true, true, MakeGrowableKind},
    {"Window", kEosStreamSubStream, true, true, false, false, MakeWindow},
    {"Deflate", kEosStreamDeflate, false, false, true, false, MakeDeflate},
    {"RawDeflate", kEosStreamDeflate, false, false, true, false, MakeRawDeflate},
};
