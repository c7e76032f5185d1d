/*
 * Hands a callback two streams that write to memory and returns its status with both texts.
 */
#include "CapturedRun.h" // the support library does not see its own include path

#include <cstdlib>

CapturedRun CaptureRun(const std::function<int(std::FILE* out, std::FILE* err)>& run)
{
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    CapturedRun captured;
    captured.status = run(out, err);
    // Closing flushes the stream and settles its pointer and size, so the copies come after it;
    // the buffers outlive it and need free.
    std::fclose(out);
    std::fclose(err);
    captured.out.assign(outText, outSize);
    captured.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return captured;
}
