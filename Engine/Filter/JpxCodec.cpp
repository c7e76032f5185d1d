/*
 * Collects a complete JPEG 2000 stream in memory, decodes it with OpenJPEG and serves the result
 * as interleaved 8-bit samples. SetInput does the heavy work: it gathers the input, then
 * State::Decode runs the library over a MemoryStream and PrepareLayout builds the lookup tables.
 * CJpxDe::Decode copies out of the finished image and resumes at State::next, so it needs a
 * successful SetInput first. ReadByte and PeekByte walk the stored input with a position of their
 * own and do not disturb the samples.
 */
#include "Engine/Filter/JpxCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <openjpeg.h>

#include "Engine/Base/EngineLog.h"
#include "Engine/Filter/CodecLimits.h"
#include "Engine/Filter/CodecSource.h"

namespace {

// The decoder's own words about a stream: a damaged one fails with its
// status code, so even its errors are information for the log.
void ErrorMessage(const char* msg, void*) { EngineLog(EEngineLogLevel::kInfo, std::string("openjpeg error: ") + msg); }
void WarningMessage(const char* msg, void*)
{
    EngineLog(EEngineLogLevel::kInfo, std::string("openjpeg warning: ") + msg);
}
void InfoMessage(const char* msg, void*) { EngineLog(EEngineLogLevel::kInfo, std::string("openjpeg info: ") + msg); }

// Cursor over bytes it does not own. The callbacks below keep position between 0 and size, so size
// - position cannot wrap.
struct MemoryStream {
    const unsigned char* data;
    size_t size;
    size_t position;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    // OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the stream, so an exhausted buffer must not
    // answer 0.
    if (m->position >= m->size)
        return OPJ_SIZE_T(-1);
    size_t k = std::min<size_t>(n, m->size - m->position);
    std::memcpy(buffer, m->data + m->position, k);
    m->position += k;
    return k;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    // Moves are clamped to the buffer and the distance really moved is returned: at position 10, a
    // skip of -30 goes back to 0 and returns -10.
    if (n < 0) {
        size_t back = std::min<size_t>(size_t(-n), m->position);
        m->position -= back;
        return -OPJ_OFF_T(back);
    }
    size_t k = std::min<size_t>(size_t(n), m->size - m->position);
    m->position += k;
    return OPJ_OFF_T(k);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    // Seeking to exactly size is allowed; the next read then reports the end.
    if (n < 0 || uint64_t(n) > m->size)
        return OPJ_FALSE;
    m->position = size_t(n);
    return OPJ_TRUE;
}

} // namespace

struct CJpxDe::State {
    CodecReadProc readProc = nullptr;
    intptr_t context = -1;
    std::vector<unsigned char> input;
    size_t inputPosition = 0;
    opj_image_t* image = nullptr;
    bool decoded = false;
    // Each component is read through its own size: column and row of the
    // component sample under every pixel of the image grid.
    std::vector<std::vector<uint32_t>> columnOf;
    std::vector<std::vector<uint32_t>> rowOf;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t next = 0; // next sample, counted over the whole image
    uint64_t total = 0;

    // Drops the image and the tables but keeps input, so the stored bytes stay readable after a
    // failed decode. The pointer is nulled so that a second call does not destroy the image twice.
    void Free()
    {
        if (image)
            opj_image_destroy(image);
        image = nullptr;
        decoded = false;
        columnOf.clear();
        rowOf.clear();
        next = total = 0;
    }
    bool Decode();
    bool PrepareLayout();
};

bool CJpxDe::State::Decode()
{
    if (input.size() < 2 || input[1] == 0xFF)
        return false;
    // A JP2 file opens with a box length whose first byte is 0, while a raw codestream opens with
    // FF 4F.
    OPJ_CODEC_FORMAT format = input[0] == 0 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K;
    opj_codec_t* codec = opj_create_decompress(format);
    if (!codec)
        return false;
    opj_set_error_handler(codec, ErrorMessage, nullptr);
    opj_set_warning_handler(codec, WarningMessage, nullptr);
    opj_set_info_handler(codec, InfoMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    bool ok = opj_setup_decoder(codec, &parameters) != 0;

    // This lives on the stack and the stream gets no free function for it, so the stream has to be
    // destroyed before the function returns.
    MemoryStream memory{input.data(), input.size(), 0};
    opj_stream_t* stream = ok ? opj_stream_create(0x10000, OPJ_TRUE) : nullptr;
    if (stream) {
        opj_stream_set_user_data(stream, &memory, nullptr);
        opj_stream_set_user_data_length(stream, memory.size);
        opj_stream_set_read_function(stream, StreamRead);
        opj_stream_set_skip_function(stream, StreamSkip);
        opj_stream_set_seek_function(stream, StreamSeek);
        // The header gives the component sizes before any samples are decoded, which lets the
        // limits be checked first. The image goes straight into the member, so Free releases it if
        // a later step fails.
        ok = opj_read_header(stream, codec, &image) != 0 && image != nullptr;
        if (ok) {
            // Refuse images whose samples or layout tables would not fit the
            // memory budget before anything is allocated for them.
            uint64_t samples = 0;
            for (OPJ_UINT32 c = 0; c < image->numcomps; ++c)
                samples += uint64_t(image->comps[c].w) * image->comps[c].h;
            // The tables hold one column list and one row list per component, sized by component
            // 0: three components at 1000 x 800 need 3 * 1800 = 5400 entries.
            ok = image->numcomps > 0 && samples <= CodecLimits::kMaxJpxSamples &&
                 uint64_t(image->numcomps) * (uint64_t(image->comps[0].w) + image->comps[0].h) <=
                     CodecLimits::kMaxJpxLayoutEntries;
            if (ok) {
                opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
                ok = info != nullptr && uint64_t(info->tw) * info->th <= CodecLimits::kMaxJpxTiles;
                opj_destroy_cstr_info(&info);
            }
        }
        ok = ok && opj_decode(codec, stream, image) != 0 && opj_end_decompress(codec, stream) != 0;
        opj_stream_destroy(stream);
    } else {
        ok = false;
    }
    opj_destroy_codec(codec);
    if (!ok || !PrepareLayout()) {
        Free();
        return false;
    }
    decoded = true;
    return true;
}

// Takes component 0 as the pixel grid and maps the other components onto it. On false the tables
// may be half built; Decode then calls Free.
bool CJpxDe::State::PrepareLayout()
{
    if (!image || image->numcomps == 0)
        return false;
    const opj_image_comp_t& first = image->comps[0];
    width = first.w;
    height = first.h;
    if (width == 0 || height == 0)
        return false;
    try {
        columnOf.assign(image->numcomps, {});
        rowOf.assign(image->numcomps, {});
        for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
            const opj_image_comp_t& comp = image->comps[c];
            // Refusing precision 0 keeps the shift by prec - 1 in CJpxDe::Decode from going
            // negative.
            if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31)
                return false;
            columnOf[c].resize(width);
            rowOf[c].resize(height);
            // Scaling rounds down, so the result stays below comp.w. With width 5 and comp.w 3,
            // columns 0 to 4 read samples 0, 0, 1, 1, 2.
            for (uint32_t x = 0; x < width; ++x)
                columnOf[c][x] = uint32_t(uint64_t(x) * comp.w / width);
            for (uint32_t y = 0; y < height; ++y)
                rowOf[c][y] = uint32_t(uint64_t(y) * comp.h / height);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    total = uint64_t(width) * height * image->numcomps;
    next = 0;
    return true;
}

CJpxDe::CJpxDe() : m_state(new State) {}

CJpxDe::~CJpxDe() { m_state->Free(); }

int CJpxDe::SetInput(intptr_t context, CodecReadProc readProc)
{
    // A bad connection returns before Free, so an image decoded earlier stays available.
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(readProc)))
        return 0;
    State* s = m_state.get();
    s->Free();
    s->context = context;
    s->readProc = readProc;
    s->input.clear();
    s->inputPosition = 0;
    if (!ReadWholeCodecInput(context, readProc, CodecLimits::kMaxWholeInput, s->input))
        return 0;
    return s->Decode() ? 1 : 0;
}

int CJpxDe::SetParameters(const void*) { return 0; }

int CJpxDe::Decode(unsigned char* buffer, unsigned int& count)
{
    State* s = m_state.get();
    if (!s->decoded || buffer == nullptr) {
        count = 0;
        return -1;
    }
    const uint32_t comps = s->image->numcomps;
    uint64_t n = std::min<uint64_t>(count, s->total - s->next);
    // Rebuilds the place from the running sample number: with 3 components and width 4, next = 17
    // is pixel 5, component 2, at x = 1, y = 1.
    uint64_t pixel = s->next / comps;
    uint32_t c = uint32_t(s->next % comps);
    uint32_t x = uint32_t(pixel % s->width);
    uint32_t y = uint32_t(pixel / s->width);
    for (uint64_t i = 0; i < n; ++i) {
        const opj_image_comp_t& comp = s->image->comps[c];
        int64_t v = comp.data[size_t(s->rowOf[c][y]) * comp.w + s->columnOf[c][x]];
        // Signed samples are shifted to an unsigned range: at 8 bits, -128 becomes 0 and 127
        // becomes 255.
        if (comp.sgnd)
            v += int64_t(1) << (comp.prec - 1);
        // Deeper samples keep their top 8 bits, so 4095 at 12 bits gives 255. Shallower ones are
        // not stretched: a 1-bit sample goes out as 0 or 1.
        buffer[i] = comp.prec <= 8 ? uint8_t(v) : uint8_t(v >> (comp.prec - 8));
        if (++c == comps) {
            c = 0;
            if (++x == s->width) {
                x = 0;
                ++y;
            }
        }
    }
    s->next += n;
    count = unsigned(n);
    // Once every sample has gone out the image is finished.
    return s->next < s->total ? 1 : 0;
}

int CJpxDe::ReadByte()
{
    State* s = m_state.get();
    return s->inputPosition < s->input.size() ? s->input[s->inputPosition++] : -1;
}

int CJpxDe::PeekByte() const
{
    const State* s = m_state.get();
    return s->inputPosition < s->input.size() ? s->input[s->inputPosition] : -1;
}
