// The deflate decorator of the stream library reading hostile compressed
// data. First byte: bit 0 raw deflate data (no zlib header and trailer); then
// the stream script; the rest is the compressed data, held by a memory
// stream. zlib's own inflation of the same bytes is the reference.
#include <cstring>
#include <vector>

#include <zlib.h>

#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/StreamDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kReferenceCap = size_t(8) << 20;

StreamDrive::Reference Inflate(const uint8_t* data, size_t size, bool raw)
{
    StreamDrive::Reference ref;
    z_stream z{};
    if (inflateInit2(&z, raw ? -MAX_WBITS : MAX_WBITS) != Z_OK)
        return ref;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    std::vector<uint8_t> piece(65536);
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = piece.data();
        z.avail_out = uInt(piece.size());
        r = inflate(&z, Z_NO_FLUSH);
        ref.bytes.insert(ref.bytes.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
        if (ref.bytes.size() >= kReferenceCap) {
            ref.capped = true;
            break;
        }
        if (r == Z_BUF_ERROR)
            break;
    }
    ref.complete = r == Z_STREAM_END;
    inflateEnd(&z);
    return ref;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    bool raw = in.Byte() & 1;
    std::vector<uint8_t> script = StreamDrive::ReadScript(in);
    std::vector<uint8_t> packed(in.Rest(), in.Rest() + in.Left());
    StreamDrive::Reference reference = Inflate(packed.data(), packed.size(), raw);

    uint8_t none = 0;
    IEosStream* inner = CEosMemoryStream::Create(packed.empty() ? &none : packed.data(), int64_t(packed.size()),
                                                 int64_t(packed.size()));
    FUZZ_CHECK(inner != nullptr);
    EosDeflateStreamParam param{inner, uint8_t(raw ? 1 : 0)};
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, kEosStreamDeflate, &param, kEosOpenRead) != 0)
        return 0;
    StreamDrive::Run(stream, script, reference);
    ReleaseStream(&stream);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
