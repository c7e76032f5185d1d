/*
 * Decodes a JPEG image into a plain stream of row bytes, with libjpeg drawing its input from the
 * read callback through a source manager of its own. SetInput stores the callback, SetParameters
 * finds the image, reads its header and starts decompression, and Decode then hands out bytes in
 * requests of any size. All three share State, which also keeps the part of a row that did not fit
 * the last request. A libjpeg error jumps out of the library to the setjmp in SetParameters or
 * Decode, which destroys the decompressor and returns -1.
 */
#include "Engine/Filter/DctCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Engine/Filter/CodecLimits.h"
#include "Engine/Filter/CodecSource.h"

struct CDctFilter::State {
    struct ErrorManager {
        // Has to stay the first member: libjpeg holds a pointer to pub, and Owner and ErrorExit
        // cast that pointer back to the whole ErrorManager.
        jpeg_error_mgr pub;
        jmp_buf jump;
        State* owner;
    };

    jpeg_decompress_struct cinfo;
    ErrorManager error;
    jpeg_source_mgr source;
    unsigned char buffer[4096];
    unsigned int fillSize = 4096;
    CodecReadProc readProc = nullptr;
    intptr_t context = -1;
    bool sourceEnded = false;
    // created means there is a libjpeg object to destroy; usable means Decode may call into it.
    bool created = false;
    bool usable = false;
    JSAMPARRAY row = nullptr;
    size_t rowLength = 0;
    // Bytes rowPosition up to rowFill of row are decoded but not handed out yet.
    size_t rowFill = 0;
    size_t rowPosition = 0;

    // May be called repeatedly, as created guards the libjpeg call. The row comes from libjpeg's
    // image pool and is freed with the decompressor, so only the pointer is cleared. The callback
    // and context survive.
    void Destroy()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
        created = false;
        usable = false;
        row = nullptr;
        rowFill = rowPosition = 0;
    }
};

namespace {

using State = CDctFilter::State;

State* Owner(j_decompress_ptr cinfo) { return reinterpret_cast<State::ErrorManager*>(cinfo->err)->owner; }

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Refills from the start of the buffer, so whatever stood there must have been used up. Once the
// source has ended the callback is not called again.
boolean FillInput(j_decompress_ptr cinfo)
{
    State* s = Owner(cinfo);
    unsigned int delivered = 0;
    if (!s->sourceEnded) {
        int more = s->readProc(s->context, s->buffer, s->fillSize, &delivered);
        delivered = std::min(delivered, s->fillSize);
        if (more == 0 || delivered == 0)
            s->sourceEnded = delivered == 0 || more == 0;
    }
    if (delivered == 0) {
        // No data: libjpeg suspends, so decoding stops where the input ends.
        s->source.next_input_byte = s->buffer;
        s->source.bytes_in_buffer = 0;
        return FALSE;
    }
    s->source.next_input_byte = s->buffer;
    s->source.bytes_in_buffer = delivered;
    return TRUE;
}

// Bytes of junk looked through for the start-of-image marker.
constexpr size_t kMostJunkBeforeImage = size_t(1) << 20;

// Other writers' junk before the start-of-image marker (FF D8) is skipped:
// the source is left at the marker. False when there is none to be found
// in reach.
bool SkipToImageStart(State* s)
{
    size_t looked = 0;
    bool lastWasFF = false;
    while (looked < kMostJunkBeforeImage) {
        if (s->source.bytes_in_buffer == 0 && !FillInput(&s->cinfo))
            return false;
        const JOCTET* bytes = s->source.next_input_byte;
        const size_t n = s->source.bytes_in_buffer;
        // The marker can be split over two refills: FF as the last byte of one, D8 as the first of
        // the next. With a fill size of 1 it always is.
        if (lastWasFF && bytes[0] == 0xD8) {
            // The marker's first byte came with the last refill: it goes
            // back in front of this one (the refill fills the buffer from its
            // start), when there is room.
            if (bytes != s->buffer || n >= sizeof(s->buffer))
                return false;
            std::memmove(s->buffer + 1, s->buffer, n);
            s->buffer[0] = 0xFF;
            s->source.next_input_byte = s->buffer;
            s->source.bytes_in_buffer = n + 1;
            return true;
        }
        for (size_t i = 1; i < n; ++i) {
            if (bytes[i - 1] == 0xFF && bytes[i] == 0xD8) {
                // Steps back onto the FF: for 00 FF D8 E0 the match is at i = 2, so reading
                // resumes at index 1 with 3 bytes left.
                s->source.next_input_byte = bytes + i - 1;
                s->source.bytes_in_buffer = n - (i - 1);
                return true;
            }
        }
        lastWasFF = bytes[n - 1] == 0xFF;
        looked += n;
        s->source.bytes_in_buffer = 0;
    }
    return false;
}

// libjpeg calls this to pass over data it does not need, which may reach beyond the buffer.
// Skipping 5000 bytes with 4096 standing drops those, refills and takes the other 904 from the new
// piece.
void SkipInput(j_decompress_ptr cinfo, long count)
{
    State* s = Owner(cinfo);
    if (count <= 0)
        return;
    size_t n = size_t(count);
    while (n > s->source.bytes_in_buffer) {
        n -= s->source.bytes_in_buffer;
        s->source.bytes_in_buffer = 0;
        if (!FillInput(cinfo))
            return; // input exhausted: nothing left to skip into
    }
    s->source.next_input_byte += n;
    s->source.bytes_in_buffer -= n;
}

// libjpeg requires that error_exit does not return. The jump target must belong to a function that
// is still running, which is why SetParameters and Decode each call setjmp before their first
// libjpeg call that can fail.
void ErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<State::ErrorManager*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    error->owner->usable = false;
    longjmp(error->jump, 1);
}

} // namespace

CDctFilter::CDctFilter(unsigned int fillSize) : m_state(new State)
{
    // At least 1, so that each read asks for something, and at most the buffer's size, so that a
    // refill cannot run past it.
    m_state->fillSize = std::clamp(fillSize, 1u, unsigned(sizeof(m_state->buffer)));
}

// State has no destructor of its own, so libjpeg's memory must be released here, before m_state
// goes.
CDctFilter::~CDctFilter() { m_state->Destroy(); }

// Only stores the connection. SetParameters must follow, as it empties the buffer and starts a new
// decompressor on the new input.
int CDctFilter::SetInput(intptr_t context, CodecReadProc readProc)
{
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(readProc)))
        return 0;
    m_state->context = context;
    m_state->readProc = readProc;
    m_state->sourceEnded = false;
    return 1;
}

int CDctFilter::SetParameters(const void*)
{
    State* s = m_state.get();
    if (!s->readProc)
        return -1;
    s->Destroy();
    // The error manager and the jump target are in place before jpeg_create_decompress, because
    // creating can already report an error.
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = ErrorExit;
    s->error.owner = s;
    if (setjmp(s->error.jump)) {
        s->Destroy();
        return -1;
    }
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    // The limit and the source are set after creation, since jpeg_create_decompress makes the
    // memory manager and clears the other fields of cinfo.
    s->cinfo.mem->max_memory_to_use = long(CodecLimits::kMaxLibraryMemory);
    s->source.init_source = InitSource;
    s->source.fill_input_buffer = FillInput;
    s->source.skip_input_data = SkipInput;
    s->source.resync_to_restart = jpeg_resync_to_restart;
    s->source.term_source = TermSource;
    s->source.next_input_byte = s->buffer;
    s->source.bytes_in_buffer = 0;
    s->cinfo.src = &s->source;
    s->usable = true;
    // When FillInput has no more data, the header call does not return JPEG_HEADER_OK and the
    // start call returns FALSE, so input that ends this early is a failure.
    if (!SkipToImageStart(s) || jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK ||
        !jpeg_start_decompress(&s->cinfo)) {
        s->Destroy();
        return -1;
    }
    // One row in bytes: 100 pixels of 3 components give 300. This is also the result of a
    // successful call.
    s->rowLength = size_t(s->cinfo.output_width) * size_t(s->cinfo.output_components);
    s->row = (*s->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_IMAGE,
                                           JDIMENSION(s->rowLength), 1);
    s->rowFill = s->rowPosition = 0;
    return CodecCountResult(s->rowLength);
}

// Whole rows are decoded straight into the caller's buffer; only a row that does not fit goes
// through s->row. With rows of 300 bytes and room for 1000, three rows fill 900 bytes, a fourth is
// decoded into s->row, 100 of its bytes are copied and the other 200 open the next call.
int CDctFilter::Decode(unsigned char* buffer, unsigned int& count)
{
    State* s = m_state.get();
    if (!s->usable) {
        count = 0;
        return -1;
    }
    if (count == 0 || buffer == nullptr) {
        count = 0;
        return 0;
    }
    const size_t room = count;
    // Set anew on each call, as the target left by an earlier call belongs to a function that has
    // returned.
    if (setjmp(s->error.jump)) {
        s->Destroy();
        count = 0;
        return -1;
    }
    jpeg_decompress_struct* cinfo = &s->cinfo;
    size_t placed = 0;
    while (placed < room) {
        if (s->rowPosition < s->rowFill) {
            size_t n = std::min(room - placed, s->rowFill - s->rowPosition);
            std::memcpy(buffer + placed, s->row[0] + s->rowPosition, n);
            s->rowPosition += n;
            placed += n;
            continue;
        }
        if (cinfo->output_scanline >= cinfo->output_height)
            break;
        size_t wholeRows = (room - placed) / s->rowLength;
        if (wholeRows == 0) {
            if (jpeg_read_scanlines(cinfo, s->row, 1) == 0)
                break;
            s->rowFill = s->rowLength;
            s->rowPosition = 0;
            continue;
        }
        JSAMPROW rows[16];
        // Limited by the room, by the 16 row pointers and by the rows left in the image. libjpeg
        // may deliver fewer than asked, so placed advances by got, not by want.
        size_t want = std::min<size_t>({wholeRows, 16, size_t(cinfo->output_height - cinfo->output_scanline)});
        for (size_t i = 0; i < want; ++i)
            rows[i] = buffer + placed + i * s->rowLength;
        JDIMENSION got = jpeg_read_scanlines(cinfo, rows, JDIMENSION(want));
        if (got == 0)
            break; // the input ended: the rows so far are the image
        placed += size_t(got) * s->rowLength;
    }
    // After the last row nothing is placed, and both count and the result are 0.
    count = unsigned(placed);
    return CodecCountResult(placed);
}
