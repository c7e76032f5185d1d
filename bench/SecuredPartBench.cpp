// SecuredPartRead: a package of 200 parts of 256 KiB of XML-like text, each
// deflated and enciphered (AES-128-CTR) under the key the security part gives
// it (three segments that name their parts, the content key for the rest),
// with the matching "Sec.xml". Ours opens the package, reads the security
// part and reads every part whole through GetPartKey and LoadPartFileData
// (segment keys derived once, then kept). The reference reads the same
// stored bytes from the same file with pread and undoes the filters in the
// package's order, OpenSSL EVP then zlib, under the same keys.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Security/SecurityPart.h"

namespace ORVIA_UNITY_ID {

namespace {

// One pass reads 200 * 262,144 = 52,428,800 plain bytes (50 MiB), the figure both sides report per
// iteration.
constexpr int kParts = 200;
constexpr size_t kPartSize = 256 * 1024;
// A stored part starts with its 16-byte IV, and the enciphered bytes follow. The reference splits
// the buffer at this point.
constexpr size_t kIvSize = 16;
constexpr int kSegments = 3;
// Used twice: as the width the package is created with and as the size of the length field in a
// block's head. The reference's offsets hold only while the two agree.
constexpr int kOffsetWidth = 4;
const wchar_t kSecPath[] = L"/Doc_0/Sec.xml";
const unsigned char kContentKey[16] = {0x3a, 0x51, 0x07, 0xc4, 0x9e, 0x22, 0x6b, 0xf0,
                                       0x18, 0xd5, 0x7c, 0x43, 0xa9, 0x0e, 0xb6, 0x61};

// What the reference needs to read a part without the package code. The offset and length stay 0
// until TheBook reopens the saved file. The key is a copy, so it outlives the key record it came
// from.
struct StoredPart {
    std::wstring name;
    int64_t offset = 0;
    int64_t length = 0;
    std::vector<unsigned char> key;
};

struct Book {
    std::string path;
    std::vector<StoredPart> parts;
    bool ok = false;
    // The path is set before the first step that can fail, so a half-written book is removed too.
    ~Book()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

// Adds whole TextObjects until the size is reached, then cuts to exactly kPartSize. The cut can
// fall inside an element, so the text need not be well-formed; the benchmarks check its size, not
// its markup. The generator is passed by reference and moves on, so successive parts get different
// text.
std::string PartText(std::mt19937& gen)
{
    static const char* const words[] = {"the",   "reader", "turned", "a",      "page",   "of",       "her",
                                        "book",  "and",    "light",  "fell",   "across", "river",    "evening",
                                        "quiet", "story",  "again",  "window", "Text",   "Boundary"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Page><Content><Layer>";
    while (text.size() < kPartSize) {
        text += "<TextObject ID=\"" + std::to_string(gen() % 100000) + "\"><TextCode>";
        for (int w = 0; w < 8; ++w) {
            // The 20 must stay equal to the number of entries in words.
            text += words[gen() % 20];
            text += ' ';
        }
        text += "</TextCode></TextObject>";
    }
    text.resize(kPartSize);
    return text;
}

// Gives nullptr on failure. The callers put the result in a unique_ptr, which deletes it.
CVPKPackage* NewPackage()
{
    const VPKPackageParams params{L"/tmp", L"/tmp/", 0, 0, 0};
    CVPKPackage* package = nullptr;
    return CreatePackage(1, &params, &package) == 0 ? package : nullptr;
}

// The security part of the bench book, granted its content key: parts with
// index i % 4 == k (k 1-3) belong to segment k.
void Protect(CXEKSecurityPart& security, const std::vector<std::wstring>& names)
{
    security.id = 1;
    security.SetDigestMethodByCode(2);
    security.SetEncryptMethodByCode(4);
    security.localSecurity = new CXEKLocalSecurity();
    security.localSecurity->pwdMethod = L"Standard";
    security.localSecurity->ckEncryptMethod = L"Standard";
    security.localSecurity->SetContentKey(kContentKey, 16);
    // A password security is written with its rights, empty here.
    security.localSecurity->rightsObject = new CXEKRightsObject();
    security.AdoptChildren();
    for (int k = 1; k <= kSegments; ++k) {
        // AddSegment hands back the id under which the segment's parts are then added.
        int32_t id = 0;
        security.AddSegment(uint32_t(k), uint32_t(k), &id);
        // For k = 1 this takes parts 1, 5, 9 up to 197, which is 50 parts. Parts 0, 4, 8 and so on
        // are named by no segment, so a quarter of the book goes under the content key.
        for (size_t i = size_t(k); i < names.size(); i += 4)
            security.AddComponent(id, CWideString(names[i].c_str()));
    }
}

// Built on the first call and shared by both benchmarks, outside their timed loops. A failure at
// any step returns the book with ok still false. It is kept like that and not tried again, so both
// benchmarks then skip.
const Book& TheBook()
{
    static const std::unique_ptr<Book> book = [] {
        auto made = std::make_unique<Book>();
        // The process id keeps two runs at the same time from writing over each other's book.
        made->path = "/tmp/orvia-secured-bench-" + std::to_string(getpid()) + ".velm";
        std::vector<std::wstring> names;
        for (int i = 0; i < kParts; ++i)
            names.push_back(L"/Doc_0/Pages/Page_" + std::to_wstring(i) + L"/Content.xml");
        std::unique_ptr<CVPKPackage> package(NewPackage());
        // Widening char by char is enough here because the path is plain ASCII.
        const std::wstring wide(made->path.begin(), made->path.end());
        if (package == nullptr || package->Create(CWideString(wide.c_str()), 16, 0x102, kOffsetWidth, 0) != 0)
            return made;
        CXEKDocContext context(L"/tmp");
        if (context.SetPackage(package.get()) != 0)
            return made;
        context.SetFormat(0x102, 16);
        CXEKSecurityPart security(&context, CWideString(kSecPath), CWideString(), 1, 0);
        Protect(security, names);
        // A fixed seed gives the same texts on each run, so results can be compared between runs.
        std::mt19937 gen(45);
        for (const std::wstring& name : names) {
            CXEKPartKey key;
            const std::string text = PartText(gen);
            // An empty key counts as a failure; otherwise a part stored without the cipher could
            // slip into the measurement.
            if (security.GetPartKeyRecord(0, name.c_str(), 0, &key) != 0 || key.IsEmpty() ||
                context.WritePartFromBuffer(name.c_str(), text.data(), int64_t(text.size()), key,
                                            kXEKFilterDeflate) != 0)
                return made;
            made->parts.push_back(StoredPart{name, 0, 0, std::vector<unsigned char>(key.keyBytes,
                                                                                    key.keyBytes + key.keyLength)});
        }
        // The security part goes into the package through the context, so it is saved before the
        // package itself is written out.
        if (security.Save(1, 0x102) != 0 || package->Save(false, false) != 0)
            return made;
        // Where the saved file holds each part, as a reader finds it.
        std::unique_ptr<CVPKPackage> saved(NewPackage());
        if (saved == nullptr || saved->OpenPath(CWideString(wide.c_str()), true) != 0)
            return made;
        // The offset moves past the block's head while the length stays as reported. With two
        // filter codes the head is 1 + 4 + 2 + 1 = 8 bytes, so a block at 1,000 has its IV at
        // 1,008.
        for (StoredPart& part : made->parts) {
            VPKPartInfo info;
            const CWideString name(part.name.c_str());
            if (saved->GetPartLocation(name, &part.offset, &part.length) != 0 ||
                saved->GetPartInfo(&info, name, 0) != 0)
                return made;
            // The block's head: checksum byte, length, filter codes, end code.
            part.offset += 1 + kOffsetWidth + info.ecs.GetCount() + 1;
        }
        made->ok = true;
        return made;
    }();
    return *book;
}

void SecuredPartRead_ours(benchmark::State& state)
{
    const Book& book = TheBook();
    if (!book.ok) {
        state.SkipWithError("cannot write the book");
        return;
    }
    const std::wstring wide(book.path.begin(), book.path.end());
    for (auto _ : state) {
        // Package, context and security part are made anew in each iteration, so opening, parsing
        // and deriving the segment keys are part of the time. They are destroyed in reverse order,
        // which lets the context and the security part go before the package they use.
        std::unique_ptr<CVPKPackage> package(NewPackage());
        CXEKDocContext context(L"/tmp");
        if (package == nullptr || package->OpenPath(CWideString(wide.c_str()), true) != 0 ||
            context.SetPackage(package.get()) != 0) {
            state.SkipWithError("cannot open the book");
            return;
        }
        context.SetFormat(0x102, 16);
        CXEKSecurityPart security(&context, CWideString(), CWideString(), 0, 0);
        if (security.Load(kSecPath) != 0 || security.localSecurity == nullptr) {
            state.SkipWithError("cannot read the security part");
            return;
        }
        // As a right password leaves it.
        security.localSecurity->SetContentKey(kContentKey, 16);
        for (const StoredPart& part : book.parts) {
            CXEKPartKey key;
            XEKFileData data;
            if (security.GetPartKeyRecord(0, part.name.c_str(), 0, &key) != 0 ||
                LoadPartFileData(&context, part.name.c_str(), key, &data) != 0 || data.size != kPartSize) {
                state.SkipWithError("a part did not read");
                return;
            }
            benchmark::DoNotOptimize(data.data);
            // Released before the next part is read, so the pass doesn't hold all 50 MiB at once.
            data.Release();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kParts * int64_t(kPartSize));
}

void SecuredPartRead_ref(benchmark::State& state)
{
    const Book& book = TheBook();
    if (!book.ok) {
        state.SkipWithError("cannot write the book");
        return;
    }
    // Fetched once outside the timing. A failed fetch is noticed through ok inside the loop.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    std::vector<unsigned char> stored;
    std::vector<unsigned char> plain(kPartSize + 1);
    for (auto _ : state) {
        const int fd = open(book.path.c_str(), O_RDONLY);
        bool ok = fd >= 0 && cipher != nullptr;
        for (const StoredPart& part : book.parts) {
            if (!ok)
                break;
            // The buffer is reused between parts and allocates again only when a part is larger
            // than its capacity.
            stored.resize(size_t(part.length));
            ok = pread(fd, stored.data(), stored.size(), part.offset) == part.length && stored.size() > kIvSize;
            // The cipher filter (IV first), then the deflate filter.
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            int n = 0;
            // Meaningful only when the size test above passed. The steps that use it are behind
            // ok, which is false for a short read.
            const int body = int(stored.size() - kIvSize);
            // CTR is a stream mode: output is as long as input, so the bytes are deciphered in
            // place and no final call for padding is needed.
            ok = ok && EVP_DecryptInit_ex2(ctx, cipher, part.key.data(), stored.data(), nullptr) == 1 &&
                 EVP_DecryptUpdate(ctx, stored.data() + kIvSize, &n, stored.data() + kIvSize, body) == 1 &&
                 n == body;
            EVP_CIPHER_CTX_free(ctx);
            // Goes in as the room in plain and comes back as the inflated size, so it is set again
            // for each part.
            uLongf length = uLongf(plain.size());
            ok = ok && uncompress(plain.data(), &length, stored.data() + kIvSize, uLong(body)) == Z_OK &&
                 length == kPartSize;
            benchmark::DoNotOptimize(plain.data());
        }
        if (fd >= 0)
            close(fd);
        // Leaves the loop instead of returning, so that the cipher is still freed below.
        if (!ok) {
            state.SkipWithError("a part did not read");
            break;
        }
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(int64_t(state.iterations()) * kParts * int64_t(kPartSize));
}

BENCHMARK(SecuredPartRead_ours)->Name("SecuredPartRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SecuredPartRead_ref)->Name("SecuredPartRead/ref")->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
