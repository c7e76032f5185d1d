/*
 * Walks a ZIP archive from front to back with libarchive, adding up the unpacked bytes of its
 * members and keeping none of them.
 */
#include "ZipReference.h"

#include <archive.h>
#include <archive_entry.h>

#include <vector>

int64_t ReadZipWithLibarchive(const std::string& path)
{
    constexpr size_t kPiece = 65536;
    std::vector<unsigned char> buffer(kPiece);
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, path.c_str(), kPiece) != ARCHIVE_OK) {
        archive_read_free(a);
        return -1;
    }
    int64_t total = 0;
    bool failed = false;
    archive_entry* e = nullptr;
    // Testing failed first stops the walk after a data error. A status other than ARCHIVE_OK, the
    // normal end included, also ends it.
    while (!failed && archive_read_next_header(a, &e) == ARCHIVE_OK) {
        for (;;) {
            const la_ssize_t got = archive_read_data(a, buffer.data(), kPiece);
            // Zero ends only this member, while a negative count ends the whole walk.
            failed = got < 0;
            if (got <= 0)
                break;
            total += got;
        }
    }
    archive_read_free(a);
    return failed ? -2 : total;
}
