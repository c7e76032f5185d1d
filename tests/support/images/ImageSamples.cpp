/*
 * Makes image samples in memory and reads JPEGs back for comparison. Pattern computes interleaved
 * pixels in the layout MakeJpeg takes, and DecodeJpeg goes straight to libjpeg, so its rows do not
 * depend on the engine's decoder. MakeJpx hands OpenJPEG three callbacks that share one Sink,
 * which lets the codec write, skip and seek as in a file while the bytes gather in a vector.
 */
#include "support/images/ImageSamples.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <openjpeg.h>

#include "Engine/Render/Image/JPEGImageEncoder.h"

namespace ImageSamples {

// Each component has its own slope, so swapped channels show up: at x=2, y=1 the three values are
// 12, 16 and 20. The mask wraps larger sums to a byte.
Bytes Pattern(int width, int height, int components)
{
    Bytes out(size_t(width) * height * components);
    size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                out[i++] = uint8_t((x * (c + 1) * 3 + y * (3 - c) * 2 + ((x * y) >> 6)) & 0xFF);
    return out;
}

Bytes MakeJpeg(const Bytes& pixels, int width, int height, int components, int quality, bool progressive)
{
    unsigned char* data = nullptr;
    size_t size = 0;
    if (!EncodeJPEG(pixels.data(), width, height, components, quality, progressive, &data, &size))
        return {};
    // The encoder's buffer is copied before it is freed, so the caller owns only the vector.
    Bytes out(data, data + size);
    std::free(data);
    return out;
}

Bytes DecodeJpeg(const Bytes& jpeg)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output size is known only after jpeg_start_decompress; a row 5 pixels wide with 3
    // components takes 15 bytes.
    size_t row = size_t(cinfo.output_width) * cinfo.output_components;
    Bytes out(row * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // libjpeg advances output_scanline itself, so it serves as both the index of the next row
        // and the loop's end test.
        JSAMPROW p = out.data() + row * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

namespace {

// The position is kept apart from the size because a JP2 writer goes back to fill in box lengths.
struct Sink {
    Bytes bytes;
    size_t position = 0;
};

// Overwrites what lies under the position and grows only past the end: with 10 bytes held,
// position 8 and n 4, bytes 8 and 9 are replaced and the size becomes 12.
OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* out = static_cast<Sink*>(user);
    if (out->bytes.size() < out->position + n)
        out->bytes.resize(out->position + n);
    std::memcpy(out->bytes.data() + out->position, buffer, n);
    out->position += n;
    return n;
}
OPJ_OFF_T Skip(OPJ_OFF_T n, void* user)
{
    auto* out = static_cast<Sink*>(user);
    // Skipping past the end leaves a gap, which the resize fills with zeros.
    out->position += size_t(n);
    if (out->bytes.size() < out->position)
        out->bytes.resize(out->position);
    return n;
}
OPJ_BOOL Seek(OPJ_OFF_T n, void* user)
{
    auto* out = static_cast<Sink*>(user);
    // The offset is absolute, counted from the start of the sink.
    out->position = size_t(n);
    if (out->bytes.size() < out->position)
        out->bytes.resize(out->position);
    return OPJ_TRUE;
}

} // namespace

// Needs at least one component, and each one's samples must fit its width times height, since they
// are copied straight into the planes OpenJPEG allocated.
Bytes MakeJpx(const std::vector<JpxComponent>& components, bool jp2)
{
    std::vector<opj_image_cmptparm_t> parms(components.size());
    for (size_t c = 0; c < components.size(); ++c) {
        std::memset(&parms[c], 0, sizeof(parms[c]));
        parms[c].w = OPJ_UINT32(components[c].width);
        parms[c].h = OPJ_UINT32(components[c].height);
        parms[c].dx = OPJ_UINT32(components[c].dx);
        parms[c].dy = OPJ_UINT32(components[c].dy);
        parms[c].prec = OPJ_UINT32(components[c].precision);
        parms[c].sgnd = components[c].isSigned ? 1 : 0;
    }
    OPJ_COLOR_SPACE space = components.size() >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    opj_image_t* image = opj_image_create(OPJ_UINT32(components.size()), parms.data(), space);
    image->x0 = image->y0 = 0;
    // The grid extent comes from the first component: 8 samples wide with dx 2 covers 16 grid
    // columns.
    image->x1 = OPJ_UINT32(components[0].width * components[0].dx);
    image->y1 = OPJ_UINT32(components[0].height * components[0].dy);
    for (size_t c = 0; c < components.size(); ++c)
        std::memcpy(image->comps[c].data, components[c].samples.data(), components[c].samples.size() * 4);

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0; // lossless
    params.cp_disto_alloc = 1;
    params.numresolution = 2;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &params, image);
    Sink sink;
    opj_stream_t* stream = opj_stream_create(0x10000, OPJ_FALSE);
    // No free function is given, because the sink is a local that outlives the stream.
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, Write);
    opj_stream_set_skip_function(stream, Skip);
    opj_stream_set_seek_function(stream, Seek);
    // The steps stop at the first failure, but the teardown below runs either way.
    bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // A failed encode may have left partial output, so it is dropped and the caller sees an empty
    // result.
    if (!ok)
        sink.bytes.clear();
    return sink.bytes;
}

} // namespace ImageSamples
