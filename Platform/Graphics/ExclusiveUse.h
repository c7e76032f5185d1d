// The text and drawing libraries' objects we hold (a Pango context, a Cairo
// surface) are not thread-safe: each may be used by one
// thread at a time. Under ThreadSanitizer every use is recorded as a write
// of the object by our own code, so two threads reaching one object without
// an order between them are reported in our frames; the libraries' own
// accesses the sanitizer does not see. Elsewhere the note costs nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_write1(void* address);
#endif

namespace pf {

inline void NoteExclusiveUse([[maybe_unused]] const void* object)
{
#if defined(__SANITIZE_THREAD__)
    if (object != nullptr) {
        __tsan_write1(const_cast<void*>(object));
    }
#endif
}

} // namespace pf
