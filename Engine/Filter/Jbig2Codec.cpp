/*
 * Decodes an embedded JBIG2 stream with jbig2dec and hands out its page as inverted bytes.
 * SetInput only stores the connection; SetParameters reads the whole input and decodes the page at
 * once; Decode then copies it out piece by piece. The library's contexts, page and memory budget
 * live in State, and Release gives the library objects back after the last byte, before a new
 * set-up and on destruction.
 */
#include "Engine/Filter/Jbig2Codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <jbig2.h>
}

#include "Engine/Base/EngineLog.h"
#include "Engine/Filter/CodecLimits.h"
#include "Engine/Filter/CodecSource.h"

namespace {

// The decoder's messages (a "FATAL ERROR" of a damaged segment included)
// go to the engine's log: the stream's failure is its status code.
void DecoderMessage(void*, const char* message, Jbig2Severity severity, uint32_t)
{
    // The null test matters because the message is appended to a std::string below.
    if (severity == JBIG2_SEVERITY_DEBUG || message == nullptr)
        return;
    EngineLog(EEngineLogLevel::kInfo, std::string("jbig2: ") + message);
}

// jbig2dec allocates what the segment headers ask for; this allocator keeps
// a hostile stream from taking more than the library budget.
struct BoundedAllocator {
    // Must stay the first member: Of casts the library's pointer to base back to the whole object.
    Jbig2Allocator base;
    size_t used = 0;

    static BoundedAllocator* Of(Jbig2Allocator* a) { return reinterpret_cast<BoundedAllocator*>(a); }

    static void* Alloc(Jbig2Allocator* a, size_t size)
    {
        BoundedAllocator* self = Of(a);
        // Written as a subtraction because used + size could wrap; used never exceeds the budget,
        // so the difference cannot.
        if (size > CodecLimits::kMaxJbig2Memory - self->used)
            return nullptr;
        // The size is kept in front of the block for Free and Realloc. The header takes a full
        // max_align_t so that the returned pointer stays aligned for any type: if that is 16
        // bytes, a request for 100 allocates 116.
        auto* block = static_cast<size_t*>(std::malloc(size + sizeof(max_align_t)));
        if (!block)
            return nullptr;
        *block = size;
        self->used += size;
        return reinterpret_cast<char*>(block) + sizeof(max_align_t);
    }
    static void Free(Jbig2Allocator* a, void* p)
    {
        if (!p)
            return;
        auto* block = reinterpret_cast<size_t*>(static_cast<char*>(p) - sizeof(max_align_t));
        Of(a)->used -= *block;
        std::free(block);
    }
    static void* Realloc(Jbig2Allocator* a, void* p, size_t size)
    {
        if (!p)
            return Alloc(a, size);
        // Old and new blocks count against the budget together until the copy is done, so growing
        // from 100 to 150 needs 150 unused bytes. On failure the old block stays valid, as realloc
        // callers expect.
        auto* block = reinterpret_cast<size_t*>(static_cast<char*>(p) - sizeof(max_align_t));
        size_t old = *block;
        void* fresh = Alloc(a, size);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, p, std::min(old, size));
        Free(a, p);
        return fresh;
    }

    BoundedAllocator() { base = Jbig2Allocator{Alloc, Free, Realloc}; }
};

} // namespace

// The state is defined only here, so its file-local allocator cannot differ
// between translation units; compiled in a batch with other files, this file
// is no longer the main file and GCC would warn all the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
#endif
// The contexts keep the address of allocator.base, so a State must stay in place and outlive them.
struct JBig2De::State {
    CodecReadProc readProc = nullptr;
    intptr_t context = -1;
    BoundedAllocator allocator;
    Jbig2Ctx* ctx = nullptr;
    Jbig2GlobalCtx* globals = nullptr;
    Jbig2Image* page = nullptr;
    size_t position = 0;
    bool finished = false;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

JBig2De::JBig2De() : m_state(new State) {}

JBig2De::~JBig2De() { Release(); }

// The page goes back through its context, and the context is freed before the globals it refers
// to. Cleared pointers make repeated calls harmless.
void JBig2De::Release()
{
    State* s = m_state.get();
    if (s->page && s->ctx)
        jbig2_release_page(s->ctx, s->page);
    s->page = nullptr;
    if (s->ctx)
        jbig2_ctx_free(s->ctx);
    s->ctx = nullptr;
    if (s->globals)
        jbig2_global_ctx_free(s->globals);
    s->globals = nullptr;
}

int JBig2De::SetInput(intptr_t context, CodecReadProc readProc)
{
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(readProc)))
        return 0;
    m_state->context = context;
    m_state->readProc = readProc;
    return 1;
}

int JBig2De::SetParameters(const void* params)
{
    State* s = m_state.get();
    if (!s->readProc)
        return -1;
    Release();
    s->position = 0;
    s->finished = false;

    const unsigned char* globalsData = nullptr;
    int globalsLength = 0;
    if (params) {
        // The record is an int length followed directly by that many bytes of global segments;
        // with a 4-byte int and length 20, these are bytes 4 to 23. It is copied out because
        // params may be unaligned.
        std::memcpy(&globalsLength, params, sizeof(int));
        if (globalsLength < 0)
            return -1;
        globalsData = static_cast<const unsigned char*>(params) + sizeof(int);
    }

    std::vector<unsigned char> input;
    ReadWholeCodecInput(s->context, s->readProc, CodecLimits::kMaxWholeInput, input);

    Jbig2Allocator* allocator = &s->allocator.base;
    s->ctx = jbig2_ctx_new(allocator, JBIG2_OPTIONS_EMBEDDED, nullptr, DecoderMessage, nullptr);
    // Without a context there is no page, and Decode will report an empty end of data.
    if (!s->ctx)
        return 0;
    if (globalsData && globalsLength > 0) {
        jbig2_data_in(s->ctx, globalsData, size_t(globalsLength));
        // This turns the context itself into the global one, so the old pointer must not be freed
        // separately and is replaced by a new context for the page data.
        s->globals = jbig2_make_global_ctx(s->ctx);
        s->ctx = jbig2_ctx_new(allocator, JBIG2_OPTIONS_EMBEDDED, s->globals, DecoderMessage, nullptr);
        if (!s->ctx)
            return 0;
    }
    if (!input.empty())
        jbig2_data_in(s->ctx, input.data(), input.size());
    // An embedded stream may lack an end-of-page segment, and jbig2_page_out returns only pages
    // marked complete.
    jbig2_complete_page(s->ctx);
    s->page = jbig2_page_out(s->ctx);
    return 0;
}

// Returns 1 while bytes remain and 0 with the last ones. A 12-byte page read with a count of 8
// gives 8 bytes and 1, then 4 bytes and 0.
int JBig2De::Decode(unsigned char* buffer, unsigned int& count)
{
    State* s = m_state.get();
    // A missing page or a null buffer ends decoding for good, until SetParameters runs again.
    if (s->finished || !s->page || buffer == nullptr) {
        count = 0;
        if (!s->finished) {
            s->finished = true;
            Release();
        }
        return 0;
    }
    const size_t total = size_t(s->page->stride) * s->page->height;
    size_t n = std::min<size_t>(count, total - s->position);
    const uint8_t* src = s->page->data + s->position;
    // JBIG2 stores black as 1; the complement gives 0 for black. Padding bits at the row ends are
    // inverted too.
    for (size_t i = 0; i < n; ++i)
        buffer[i] = uint8_t(~src[i]);
    s->position += n;
    count = unsigned(n);
    if (s->position < total)
        return 1;
    s->finished = true;
    Release();
    return 0;
}
