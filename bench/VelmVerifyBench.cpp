// VelmVerify: checking an RSA-2048 signature over a generated 200-page book
// (text and path units, two fonts), signed once through the engine and
// saved, then VerifySignature of the opened document: the parts the
// signature covers listed, each part's stored bytes read from the package
// and digested with SHA-256, the digests and the time stamp digested again,
// the signature checked with the public key. Against the same work written
// directly with the system calls and OpenSSL over the same file: pread of
// each part's stored bytes (where CVPKPackage::GetPartLocation puts its
// block, past the block's head, for a part written once; the digest covers
// the bytes as stored, so nothing is inflated), SHA-256 of each part,
// SHA-256 of the time stamp and those digests, and EVP_PKEY_verify of the
// signature. The digest is fetched from OpenSSL once, as ours fetches it. The open document keeps its pages, as a reader that shows them
// does; the reference is handed its part list and offsets, found once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/Security/SignatureEntry.h"
#include "support/common/RsaKeyBlocks.h"
#include "support/velm/VelmTextPage.h"
#include "support/velm/VpkBlockData.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPages = 200;

struct OpenBook {
    std::unique_ptr<CXEKVELMFile> file;
    CXEKDoc* doc = nullptr;

    bool Open(const std::string& path)
    {
        file = std::make_unique<CXEKVELMFile>(CWideString(L"/tmp/"), CWideString(L"/tmp/"), CWideString());
        const std::wstring wide(path.begin(), path.end());
        IXEKDoc* opened = nullptr;
        if (file->Open(wide.c_str(), 0) != 0 || file->OpenDocument(&opened, 0, nullptr) != 0 || opened == nullptr)
            return false;
        doc = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject));
        return doc != nullptr;
    }
    ~OpenBook()
    {
        if (file != nullptr) {
            if (doc != nullptr)
                file->CloseDocument(doc);
            file->Close();
        }
    }
};

// The book signed once, with the public key and the signature's ID.
struct SignedBook {
    std::string path;
    RsaKeyBlocks key;
    int32_t id = 0;
    bool ok = false;
    ~SignedBook()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

bool Sign(SignedBook& book)
{
    OpenBook open;
    if (!open.Open(book.path))
        return false;
    static const uint8_t certificate[] = {'c', 'e', 'r', 't'};
    XEKSignParams signer;
    signer.digestMethod = 3;
    signer.signatureMethod = 7;
    signer.keyFormat = kXEKKeyFormatRsaBlock;
    signer.key = book.key.privateBlock.data();
    signer.keyLength = static_cast<int32_t>(book.key.privateBlock.size());
    signer.certificateType = 1;
    signer.certificate = certificate;
    signer.certificateLength = sizeof certificate;
    int saved = 0;
    if (open.doc->EnsureElement()->Sign(1, &signer, &saved, nullptr) != 0)
        return false;
    // Signing saves the document itself; the signature then stands in the
    // security part, else still in its edit copy.
    CXEKSecurityPart* security = open.doc->GetContext()->GetSecurityPart();
    CXEKSecurityPart* editable = security != nullptr ? security->GetEditCopy() : nullptr;
    CXEKSecurityPart* holder = editable != nullptr ? editable : security;
    if (holder == nullptr || holder->signature == nullptr || holder->signature->empty())
        return false;
    book.id = holder->signature->front()->id;
    if (saved != 0)
        return true;
    if (editable == nullptr)
        return false;
    // What the document save writes for a signature: the security part with
    // its signature part, and the root part with the new revision.
    CVPKPackage* package = open.file->GetPackage();
    return editable->Save(1, kXEKFormat12) == 0 &&
           open.file->GetPackageRoot()->EnsureElement()->SavePart(package, 0, kXEKFormat12, 16) == 0 &&
           package->Save(true, false) == 0;
}

const SignedBook& TheBook()
{
    static const std::unique_ptr<SignedBook> book = [] {
        auto made = std::make_unique<SignedBook>();
        made->path = "/tmp/orvia-velm-verify-bench-" + std::to_string(getpid()) + ".velm";
        VelmBookSpec spec;
        for (int p = 0; p < kPages; ++p)
            spec.documents[0].content.pages.push_back(VelmTextPage(p));
        made->key = MakeRsaKeyBlocks(2048);
        made->ok = !made->key.privateBlock.empty() && WriteVelmBook(spec, made->path) == 0 && Sign(*made);
        return made;
    }();
    return *book;
}

// The document open with every page in its cache.
bool OpenWithPages(OpenBook& open, const SignedBook& book)
{
    if (!open.Open(book.path) || open.doc->SetPageCacheSize(kPages + 1) != 0)
        return false;
    for (uint32_t p = 1; p <= open.doc->GetPageCountValue(); ++p) {
        IXEKPage* page = open.doc->GetPage(p);
        if (page == nullptr)
            return false;
        open.doc->ReleasePage(page);
    }
    return true;
}

void VelmVerifyOurs(benchmark::State& state)
{
    const SignedBook& book = TheBook();
    OpenBook open;
    if (!book.ok || !OpenWithPages(open, book)) {
        state.SkipWithError("cannot make or open the signed book");
        return;
    }
    XEKVerifyParams checker;
    checker.keyFormat = kXEKKeyFormatRsaBlock;
    checker.key = book.key.publicBlock.data();
    checker.keyLength = static_cast<int32_t>(book.key.publicBlock.size());
    for (auto _ : state) {
        if (open.doc->VerifySignature(1, &checker, book.id, nullptr) != 0) {
            state.SkipWithError("the signature did not verify");
            return;
        }
    }
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

std::unique_ptr<EVP_PKEY, PkeyFree> PublicKey(const RsaKeyBlocks& key)
{
    // Modulus and exponent as the public block holds them.
    const std::vector<uint8_t>& block = key.publicBlock;
    auto word = [&](size_t at) {
        return uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16 |
               uint32_t(block[at + 3]) << 24;
    };
    const uint32_t n = word(4);
    const uint32_t e = word(8);
    BIGNUM* modulus = BN_bin2bn(block.data() + 20, static_cast<int>(n), nullptr);
    BIGNUM* exponent = BN_bin2bn(block.data() + 20 + n, static_cast<int>(e), nullptr);
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, modulus);
    OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, exponent);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* made = nullptr;
    EVP_PKEY_fromdata_init(ctx);
    EVP_PKEY_fromdata(ctx, &made, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    BN_free(modulus);
    BN_free(exponent);
    return std::unique_ptr<EVP_PKEY, PkeyFree>(made);
}

struct Place {
    int64_t offset = 0;
    int64_t length = 0;
};

std::vector<uint8_t> WholeFile(int fd)
{
    std::vector<uint8_t> bytes;
    uint8_t piece[65536];
    for (int64_t at = 0;;) {
        const ssize_t got = pread(fd, piece, sizeof piece, at);
        if (got <= 0)
            return bytes;
        bytes.insert(bytes.end(), piece, piece + got);
        at += got;
    }
}

// Where the bytes the digest takes for a part stand in the file. A part
// written once has one block, where GetPartLocation puts it. The saves of
// signing append a newer block of the document's root part, and the digest
// takes the newest while GetPartLocation gives the oldest: that block is
// looked for in the file by its bytes, read once here through the package.
bool FindPlace(int fd, const std::vector<uint8_t>& whole, CVPKPackage& package, const CWideString& path,
               Place& place)
{
    std::vector<uint8_t> stored;
    if (package.ReadStoredBlock(path, stored) != 0 || stored.empty())
        return false;
    const auto length = static_cast<int64_t>(stored.size());
    int64_t offset = 0;
    int64_t oldest = 0;
    if (package.GetPartLocation(path, &offset, &oldest) == 0 && oldest == length &&
        (offset = VpkBlockDataOffset(fd, offset, oldest)) >= 0 && offset + length <= int64_t(whole.size()) &&
        std::equal(stored.begin(), stored.end(), whole.begin() + offset)) {
        place = {offset, length};
        return true;
    }
    const auto found = std::find_end(whole.begin(), whole.end(), stored.begin(), stored.end());
    if (found == whole.end())
        return false;
    place = {found - whole.begin(), length};
    return true;
}

void VelmVerifyRef(benchmark::State& state)
{
    const SignedBook& book = TheBook();
    OpenBook open;
    if (!book.ok || !OpenWithPages(open, book)) {
        state.SkipWithError("cannot make or open the signed book");
        return;
    }
    // Found once: the parts in digest order with their places in the file,
    // the time stamp and the signature bytes.
    std::vector<CWideString> paths;
    open.doc->CollectPartPaths(paths);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    const int fd = ::open(book.path.c_str(), O_RDONLY);
    const std::vector<uint8_t> whole = fd >= 0 ? WholeFile(fd) : std::vector<uint8_t>();
    std::vector<Place> places;
    for (const CWideString& path : paths) {
        Place place;
        if (whole.empty() || !FindPlace(fd, whole, *open.file->GetPackage(), path, place)) {
            state.SkipWithError("a part has no place in the file");
            if (fd >= 0)
                ::close(fd);
            return;
        }
        places.push_back(place);
    }
    const CXEKSignatureEntry* entry = open.doc->GetContext()->GetSecurityPart()->FindSignature(book.id);
    const std::string stamp(entry->timeStamp.GetMultiByte(1));
    const char* text = entry->data->signatureValue.GetMultiByte(1);
    unsigned char* decoded = nullptr;
    int signatureLength = 0;
    CBase64Codec().Decode(text, static_cast<int>(std::char_traits<char>::length(text)), &decoded, &signatureLength);
    const std::vector<unsigned char> signature(decoded, decoded + signatureLength);
    delete[] decoded;
    const auto key = PublicKey(book.key);
    if (key == nullptr) {
        state.SkipWithError("cannot set up the reference");
        ::close(fd);
        return;
    }
    // The digest fetched once, as ours does: EVP_sha256() would make
    // OpenSSL fetch the implementation again on every digest.
    const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> fetched(EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                                  &EVP_MD_free);
    const EVP_MD* sha256 = fetched.get();
    if (sha256 == nullptr) {
        state.SkipWithError("OpenSSL has no SHA-256");
        ::close(fd);
        return;
    }
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> all;
    for (auto _ : state) {
        all.assign(stamp.begin(), stamp.end());
        for (const Place& place : places) {
            bytes.resize(static_cast<size_t>(place.length));
            if (pread(fd, bytes.data(), bytes.size(), place.offset) != place.length) {
                state.SkipWithError("short read");
                break;
            }
            unsigned char digest[32];
            EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, sha256, nullptr);
            all.insert(all.end(), digest, digest + 32);
        }
        unsigned char digest[32];
        EVP_Digest(all.data(), all.size(), digest, nullptr, sha256, nullptr);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr);
        const bool valid = ctx != nullptr && EVP_PKEY_verify_init(ctx) == 1 &&
                           EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                           EVP_PKEY_verify(ctx, signature.data(), signature.size(), digest, sizeof digest) == 1;
        EVP_PKEY_CTX_free(ctx);
        if (!valid) {
            state.SkipWithError("the signature did not verify");
            break;
        }
    }
    ::close(fd);
}

} // namespace

BENCHMARK(VelmVerifyOurs)->Name("VelmVerify/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VelmVerifyRef)->Name("VelmVerify/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
