/*
 * Brings books into a folder, either copied from a single file or unpacked from a zip or rar
 * archive, without replacing a file already there. Both ways write to a temporary file in the
 * target folder first and then hand it to PlaceWithoutReplacing, which gives it a free name or
 * removes it. Unpack walks the archive's entries, filters them by type, name and the caller's
 * test, and lets UnpackEntry stream each remaining one under the size limits. The libarchive
 * function table and the limits are shared by the whole process; the table is filled once, the
 * limits are guarded by a mutex.
 */
#include "Classes/BookManager/ArchiveBooks.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// libarchive brings libxml2, ICU, nettle and five compression libraries
// with it: mapping and relocating them cost every library process about
// 8 ms at start, and only an archive import needs them. The functions are
// looked up when the first archive is opened.
constexpr const char* kArchiveObject = "libarchive.so.13";

// This one list makes both the table's members and their lookups. A libarchive function used below
// must stand here, or CArchiveLibrary has no member of that name.
#define ORVIA_ARCHIVE_FUNCTIONS(X)                                                                                     \
    X(archive_entry_filetype)                                                                                          \
    X(archive_entry_hardlink)                                                                                          \
    X(archive_entry_is_encrypted)                                                                                      \
    X(archive_entry_pathname)                                                                                          \
    X(archive_entry_pathname_utf8)                                                                                     \
    X(archive_entry_pathname_w)                                                                                        \
    X(archive_read_data_block)                                                                                         \
    X(archive_read_free)                                                                                               \
    X(archive_read_new)                                                                                                \
    X(archive_read_next_header)                                                                                        \
    X(archive_read_open_filename)                                                                                      \
    X(archive_read_support_format_rar)                                                                                 \
    X(archive_read_support_format_rar5)                                                                                \
    X(archive_read_support_format_zip)

// The functions the import calls, each typed as libarchive declares it.
struct CArchiveLibrary {
#define ORVIA_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
    ORVIA_ARCHIVE_FUNCTIONS(ORVIA_ARCHIVE_MEMBER)
#undef ORVIA_ARCHIVE_MEMBER
    bool loaded = false;
};

// All or nothing: a single missing function returns a fresh table with loaded still false, so
// callers need to test only loaded and not each pointer.
CArchiveLibrary LoadArchiveLibrary()
{
    CArchiveLibrary library;
    // The handle stays open for the life of the process.
    void* handle = ::dlopen(kArchiveObject, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        pf::Log(pf::ELogLevel::kError,
                std::string("cannot load ") + kArchiveObject + ": " + (why != nullptr ? why : "not found"));
        return library;
    }
#define ORVIA_ARCHIVE_RESOLVE(name)                                                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, #name));                                   \
    if (library.name == nullptr) {                                                                                     \
        pf::Log(pf::ELogLevel::kError, std::string("cannot load ") + kArchiveObject + ": " #name " is missing");       \
        return CArchiveLibrary();                                                                                      \
    }
    ORVIA_ARCHIVE_FUNCTIONS(ORVIA_ARCHIVE_RESOLVE)
#undef ORVIA_ARCHIVE_RESOLVE
    library.loaded = true;
    return library;
}

// The table, filled by the first call from any thread; loaded is false when
// the library cannot be had (the import then fails as for a bad archive).
const CArchiveLibrary& Archive()
{
    static const CArchiveLibrary library = LoadArchiveLibrary();
    return library;
}

// Numbered names tried before giving up on a crowded folder.
constexpr int kMostNumbers = 100000;
// Serves both as CopyInto's buffer size and as the block size libarchive reads the archive file
// with.
constexpr size_t kReadBlock = 64 * 1024;

// The mutex and the value are function-local statics, made on first use, so they are ready even
// for a call during another file's static initialization.
std::mutex& LimitsGuard()
{
    static std::mutex guard;
    return guard;
}

CArchiveLimits& LimitsValue()
{
    static CArchiveLimits limits;
    return limits;
}

// libarchive hands names over in the thread's locale and drops a Unicode
// name the plain C locale cannot show: this thread reads in UTF-8 for the
// while, leaving the process's locale alone.
class CUtf8ThreadLocale {
public:
    // When the locale cannot be made, the object does nothing: the thread keeps its locale and the
    // destructor has nothing to restore.
    CUtf8ThreadLocale() : m_utf8(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)))
    {
        if (m_utf8)
            m_old = ::uselocale(m_utf8);
    }
    ~CUtf8ThreadLocale()
    {
        if (m_utf8) {
            ::uselocale(m_old);
            ::freelocale(m_utf8);
        }
    }
    // A copy would restore the old locale and free the new one a second time.
    CUtf8ThreadLocale(const CUtf8ThreadLocale&) = delete;
    CUtf8ThreadLocale& operator=(const CUtf8ThreadLocale&) = delete;

private:
    locale_t m_utf8;
    locale_t m_old = locale_t(0);
};

struct CArchiveCloser {
    // Runs only for a reader that archive_read_new returned, which Unpack calls after checking
    // loaded, so the function pointer is set.
    void operator()(archive* a) const { Archive().archive_read_free(a); }
};

// A temporary file in folder, its descriptor open for writing.
int MakeTemporary(const std::string& folder, std::string& path)
{
    // The temporary file lies in the target folder itself, so that the later rename or hard link
    // stays within one file system.
    std::string pattern = folder + "/.orvia-import-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        path = pattern;
    return fd;
}

// A write may take only part of the data, so the loop moves on by the count taken: of 65536 bytes
// with 40000 written, 25536 remain for the next round. A signal's interruption is retried, and a
// count of 0 is a failure, since going on could loop forever.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// After kWritten and kSkipped the archive is read on with the next entry; kStop ends the reading
// of the whole archive.
enum class EEntryEnd { kWritten, kSkipped, kStop };

// Unpack compares the reason with this text to decide on a closing report line, so both places
// must use the constant.
constexpr const char* kDamagedMember = "damaged member";
constexpr const char* kDamagedArchive = "damaged archive, the rest not read";

// Streams the current entry into a temporary file and places it; what the
// archive's reading should do next, and why the entry did not come out.
EEntryEnd UnpackEntry(archive* a, const std::string& folder, const std::string& name, const CArchiveLimits& limits,
                      uint64_t& total, std::vector<std::string>& placed, std::string& why)
{
    std::string temp;
    const int fd = MakeTemporary(folder, temp);
    if (fd < 0) {
        why = std::string("cannot be written: ") + std::strerror(errno);
        return EEntryEnd::kStop;
    }
    // Counts this entry's bytes, while total runs on across entries and includes the blocks of
    // those skipped halfway.
    uint64_t size = 0;
    EEntryEnd end = EEntryEnd::kWritten;
    for (;;) {
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        const int status = Archive().archive_read_data_block(a, &block, &length, &offset);
        if (status == ARCHIVE_EOF)
            break;
        // After a fatal status libarchive can do nothing more with this reader, so the archive
        // ends here. The other bad statuses below cost only the entry.
        if (status == ARCHIVE_FATAL) {
            why = kDamagedMember;
            end = EEntryEnd::kStop;
            break;
        }
        // Sparse blocks would leave holes of zeros: a book has none.
        if (status != ARCHIVE_OK || offset < 0 || uint64_t(offset) != size) {
            why = kDamagedMember;
            end = EEntryEnd::kSkipped;
            break;
        }
        size += length;
        total += length;
        // Both limits are checked before the block is written, so the temporary file never
        // outgrows them; a size exactly at the limit passes. The total comes first because it ends
        // the archive, where an oversized entry is only skipped.
        if (total > limits.totalBytes) {
            why = "the archive unpacks to more than " + std::to_string(limits.totalBytes) + " bytes, the rest not read";
            end = EEntryEnd::kStop;
            break;
        }
        if (size > limits.entryBytes) {
            why = "larger than " + std::to_string(limits.entryBytes) + " bytes";
            end = EEntryEnd::kSkipped;
            break;
        }
        if (!WriteAll(fd, static_cast<const char*>(block), length)) {
            why = std::string("cannot be written: ") + std::strerror(errno);
            end = EEntryEnd::kSkipped;
            break;
        }
    }
    // Some file systems report a failed write only on closing. The descriptor is closed in every
    // case, but an earlier failure keeps its own reason.
    if (::close(fd) != 0 && end == EEntryEnd::kWritten) {
        why = std::string("cannot be written: ") + std::strerror(errno);
        end = EEntryEnd::kSkipped;
    }
    if (end == EEntryEnd::kWritten && size < CArchiveBooks::kSmallestBook) {
        why = "not a book (" + std::to_string(CArchiveBooks::kSmallestBook - 1) + " bytes or fewer)";
        end = EEntryEnd::kSkipped;
    }
    if (end != EEntryEnd::kWritten) {
        ::unlink(temp.c_str());
        return end;
    }
    const std::string given = CArchiveBooks::PlaceWithoutReplacing(temp, folder, name);
    // The temporary file needs no removal here: PlaceWithoutReplacing has already done it on
    // failure.
    if (given.empty()) {
        why = "no free name in " + folder;
        return EEntryEnd::kSkipped;
    }
    // Records the bare name actually given, which may be a numbered one, not a full path.
    placed.push_back(given);
    return EEntryEnd::kWritten;
}

// A name fit for a report line: control characters shown as '?'.
std::string PrintableName(const std::u16string& name)
{
    std::u16string shown = name;
    for (char16_t& c : shown)
        if (c < 0x20 || c == 0x7F)
            c = u'?';
    return pf::ToUTF8(shown);
}

// The entry's name as the archive stores it: the bytes when libarchive
// hands them over unconverted, else its UTF-8 form.
std::string RawEntryName(archive_entry* entry)
{
    // The converted form is taken only if it is strictly valid UTF-8. Otherwise the raw bytes go
    // back to the caller, where DecodeName can still try GB18030.
    if (const char* utf8 = Archive().archive_entry_pathname_utf8(entry))
        if (pf::FromUTF8Strict(utf8))
            return utf8;
    if (const char* raw = Archive().archive_entry_pathname(entry))
        return raw;
    // A name the archive declares Unicode that the process's locale cannot
    // show: libarchive still holds it as wide text.
    if (const wchar_t* wide = Archive().archive_entry_pathname_w(entry))
        return pf::ToUTF8(pf::FromWide(wide));
    return {};
}

} // namespace

CArchiveLimits CArchiveBooks::Limits()
{
    // The limits are copied out under the lock, so a caller never sees them half changed.
    const std::lock_guard<std::mutex> hold(LimitsGuard());
    return LimitsValue();
}

void CArchiveBooks::SetLimits(const CArchiveLimits& limits)
{
    const std::lock_guard<std::mutex> hold(LimitsGuard());
    LimitsValue() = limits;
}

std::u16string CArchiveBooks::DecodeName(const std::string& raw)
{
    // Strict UTF-8 has to come first: GB18030 text seldom passes as valid UTF-8, while UTF-8 bytes
    // often decode as GB18030 into wrong characters. Bytes that fit neither give an empty name,
    // which Unpack reports as "?".
    if (auto utf8 = pf::FromUTF8Strict(raw))
        return *utf8;
    if (auto gb = pf::Decode(raw.data(), raw.size(), pf::kEncodingGB18030))
        return *gb;
    return {};
}

// Only the part after the last slash is kept, so "x/../a.epub" gives "a.epub" and no entry can
// name a place outside the folder. An empty result means refused, as for "dir/", "..", or a
// control character, which includes the NUL that would cut a C path short.
std::u16string CArchiveBooks::SafeLeafName(const std::u16string& name)
{
    const size_t slash = name.find_last_of(u'/');
    std::u16string leaf = slash == std::u16string::npos ? name : name.substr(slash + 1);
    if (leaf.empty() || leaf == u"." || leaf == u"..")
        return {};
    for (char16_t c : leaf)
        if (c < 0x20 || c == 0x7F)
            return {};
    return leaf;
}

// The number goes before the last dot: "a.epub" with 2 becomes "a 2.epub", "a.tar.gz" becomes
// "a.tar 2.gz", and "README" without a dot becomes "README 2".
std::string CArchiveBooks::NumberedName(const std::string& name, int n)
{
    const size_t dot = name.find_last_of('.');
    const std::string number = " " + std::to_string(n);
    if (dot == std::string::npos)
        return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

// Tries the plain name, then " 2", " 3" and so on, and leaves it to the kernel to refuse a taken
// name. A separate existence check would leave a gap in which another import could take it. The
// temporary file is gone afterwards either way; an empty result means it was not placed.
std::string CArchiveBooks::PlaceWithoutReplacing(const std::string& temp, const std::string& folder,
                                                 const std::string& name)
{
    // A plain rename would replace a file of that name: the rename that
    // refuses to, else (a file system without it) a hard link, which fails
    // on an existing name, and the temporary name's removal.
    bool noReplace = true;
    for (int n = 1; n <= kMostNumbers; ++n) {
        const std::string candidate = n == 1 ? name : NumberedName(name, n);
        const std::string target = folder + "/" + candidate;
        if (noReplace) {
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
                return candidate;
            if (errno == EINVAL || errno == ENOSYS) {
                noReplace = false;
                // Cancels the loop's increment, so the same name is tried again with the hard
                // link. Without it, the plain name would be passed over although it may be free.
                --n;
                continue;
            }
        } else if (::link(temp.c_str(), target.c_str()) == 0) {
            ::unlink(temp.c_str());
            return candidate;
        }
        // Only a taken name is worth another number; a full disk or a missing folder would fail
        // for each of them.
        if (errno != EEXIST)
            break;
    }
    ::unlink(temp.c_str());
    return {};
}

// Returns the name given in the folder, or an empty string with error filled in. The source file
// is only read and stays where it is.
std::string CArchiveBooks::CopyInto(const std::string& file, const std::string& folder, const std::string& name,
                                    std::string& error)
{
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = file + ": " + std::strerror(errno);
        return {};
    }
    std::string temp;
    const int out = MakeTemporary(folder, temp);
    if (out < 0) {
        error = folder + ": " + std::strerror(errno);
        ::close(in);
        return {};
    }
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kReadBlock);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        // A failed read and a failed write share this branch, as both leave their cause in errno.
        // It must be read before the closing calls below can change it.
        if (n < 0 || !WriteAll(out, buffer.get(), size_t(n))) {
            error = std::strerror(errno);
            ok = false;
            break;
        }
    }
    ::close(in);
    // A close that fails may mean data not stored, so the copy is then dropped; an error noted
    // earlier is kept.
    if (::close(out) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    const std::string given = PlaceWithoutReplacing(temp, folder, name);
    if (given.empty())
        error = folder + "/" + name + ": no free name";
    return given;
}

// False means that the archive could not be opened at all. Once it is open the result is true,
// even if nothing was placed or damage ended the reading, and the details stand in skipped. An
// entry there with an empty name speaks of the archive as a whole. The keep test sees the bare
// leaf name, without folders.
bool CArchiveBooks::Unpack(const std::string& path, const std::string& folder,
                           const std::function<bool(const std::u16string&)>& keep, std::vector<std::string>& placed,
                           std::vector<CArchiveSkip>* skipped)
{
    const auto skip = [skipped](std::string name, std::string reason) {
        if (skipped)
            skipped->push_back({std::move(name), std::move(reason)});
    };
    // Declared before the reader, so it is destroyed after it: libarchive works in the UTF-8
    // locale until the archive is freed.
    const CUtf8ThreadLocale utf8;
    if (!Archive().loaded)
        return false;
    std::unique_ptr<archive, CArchiveCloser> a(Archive().archive_read_new());
    if (!a)
        return false;
    Archive().archive_read_support_format_zip(a.get());
    Archive().archive_read_support_format_rar(a.get());
    Archive().archive_read_support_format_rar5(a.get());
    if (Archive().archive_read_open_filename(a.get(), path.c_str(), kReadBlock) != ARCHIVE_OK)
        return false;
    // Taken once, so a SetLimits during the import does not change the rules halfway through.
    const CArchiveLimits limits = Limits();
    uint64_t total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        // Also passes over whatever data of the previous entry was left unread, which is why the
        // skipping branches below can simply continue.
        const int status = Archive().archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status == ARCHIVE_FATAL) {
            skip({}, kDamagedArchive);
            break;
        }
        if (status == ARCHIVE_RETRY)
            continue;
        // Links, devices and folders are not books, and go unmentioned.
        if (Archive().archive_entry_filetype(entry) != AE_IFREG || Archive().archive_entry_hardlink(entry))
            continue;
        const std::u16string name = DecodeName(RawEntryName(entry));
        const std::u16string leaf = SafeLeafName(name);
        if (leaf.empty()) {
            skip(name.empty() ? "?" : PrintableName(name), "unsafe name");
            continue;
        }
        if (!keep(leaf)) {
            skip(pf::ToUTF8(leaf), "not a book");
            continue;
        }
        // Asked before the data is read, so an encrypted member is reported as such and not as
        // damaged.
        if (Archive().archive_entry_is_encrypted(entry)) {
            skip(pf::ToUTF8(leaf), "encrypted");
            continue;
        }
        std::string why;
        const EEntryEnd end = UnpackEntry(a.get(), folder, pf::ToUTF8(leaf), limits, total, placed, why);
        if (end != EEntryEnd::kWritten)
            skip(pf::ToUTF8(leaf), why);
        if (end == EEntryEnd::kStop) {
            // A fatal member gets two lines, its own and one for the unread rest. The other
            // stopping reasons add no second line.
            if (why == kDamagedMember)
                skip({}, kDamagedArchive);
            break;
        }
    }
    return true;
}

#undef ORVIA_ARCHIVE_FUNCTIONS
