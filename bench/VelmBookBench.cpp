// Opening a protected VELM book.
//
// VelmPasswordCheck: the user password of a 1.2 book checked by the password
// security (owner entry first, then the user entry over the rights bytes, the
// content key unwrapped), against the same steps written directly with
// OpenSSL EVP: the key from MD5 of the password and salt block, SHA-256 and
// Base64 of each entry, the user copy of the content key deciphered with
// AES-128-CTR, and the content key's two MD5 digests (the digests and the
// cipher fetched from OpenSSL once, as ours fetches them; the stored entries
// narrowed and the wrapped key Base64-decoded once, as the security keeps
// them with the document).
//
// VelmOpenInfo: `orvia info BOOK --password u` on a protected book of the
// builder, against `pdfinfo -upw u` on a PDF of the same metadata made with
// Cairo's PDF surface and encrypted by `qpdf --encrypt u o 128
// --use-aes=y`; whole processes, timed by the wall clock.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

VelmBookSpec ProtectedSpec()
{
    VelmBookSpec spec;
    VelmBookDoc& doc = spec.documents[0];
    doc.title = L"A Walk by the River";
    doc.author = L"Orvia Reader";
    doc.subject = L"Benchmark";
    doc.keywords = L"river, evening";
    doc.creator = L"orvia bench";
    doc.creationDate = L"2026-01-01";
    doc.modDate = L"2026-01-02";
    doc.protect = true;
    doc.ownerPassword = L"o";
    doc.userPassword = L"u";
    return spec;
}

struct Files {
    std::string velm;
    std::string pdf;
    bool ok = false;
    ~Files()
    {
        if (!velm.empty())
            std::remove(velm.c_str());
        if (!pdf.empty())
            std::remove(pdf.c_str());
    }
};

const Files& TheFiles()
{
    static const std::unique_ptr<Files> files = [] {
        auto made = std::make_unique<Files>();
        const std::string stem = "/tmp/orvia-velm-bench-" + std::to_string(getpid());
        made->velm = stem + ".velm";
        made->pdf = stem + ".pdf";
        if (WriteVelmBook(ProtectedSpec(), made->velm) != 0)
            return made;
        const std::string plain = stem + "-plain.pdf";
        cairo_surface_t* surface = cairo_pdf_surface_create(plain.c_str(), 595, 842);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "A Walk by the River");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, "Orvia Reader");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, "Benchmark");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, "river, evening");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "orvia bench");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, "2026-01-02T00:00:00");
        cairo_t* cr = cairo_create(surface);
        cairo_move_to(cr, 72, 72);
        cairo_show_text(cr, "A Walk by the River");
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        const int encrypted = RunProcess({"qpdf", "--encrypt", "u", "o", "128", "--use-aes=y", "--", plain, made->pdf});
        std::remove(plain.c_str());
        made->ok = encrypted == 0;
        return made;
    }();
    return *files;
}

// ---- VelmPasswordCheck

struct Opened {
    std::unique_ptr<CXEKVELMFile> file;
    CXEKLocalSecurity* security = nullptr;
};

Opened OpenBook(const std::string& path)
{
    Opened opened;
    opened.file = std::make_unique<CXEKVELMFile>(CWideString(L"/tmp/"), CWideString(L"/tmp/"), CWideString());
    const std::wstring wide(path.begin(), path.end());
    if (opened.file->Open(wide.c_str(), 0) != 0)
        return opened;
    CXEKSecurityPart* part = opened.file->GetPackageRoot()->GetSecurityPart(0);
    opened.security = part != nullptr ? part->localSecurity : nullptr;
    return opened;
}

void VelmPasswordCheckOurs(benchmark::State& state)
{
    const Files& files = TheFiles();
    Opened opened = OpenBook(files.velm);
    if (opened.security == nullptr) {
        state.SkipWithError("cannot open the book");
        return;
    }
    const CWideString password(L"u");
    for (auto _ : state) {
        if (opened.security->CheckPassword(password) != 10) {
            state.SkipWithError("the user password was refused");
            return;
        }
    }
}

std::string Narrow(const CWideString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out.push_back(static_cast<char>(text.GetString()[i]));
    return out;
}

void Digest(const EVP_MD* md, const unsigned char* data, size_t length, unsigned char* out)
{
    EVP_Digest(data, length, out, nullptr, md, nullptr);
}

// MD5 and SHA-256 fetched from OpenSSL once, as ours fetches them:
// EVP_md5() and EVP_sha256() would make it fetch again on every digest.
struct FetchedDigests {
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);

    FetchedDigests() = default;
    FetchedDigests(const FetchedDigests&) = delete;
    FetchedDigests& operator=(const FetchedDigests&) = delete;
    ~FetchedDigests()
    {
        EVP_MD_free(md5);
        EVP_MD_free(sha256);
    }
};

// Base64 of SHA-256 over the pieces.
std::string Entry(const EVP_MD* sha256, const unsigned char* key, size_t keyLength,
                  const std::vector<unsigned char>& extra)
{
    std::vector<unsigned char> joined(key, key + keyLength);
    joined.insert(joined.end(), extra.begin(), extra.end());
    unsigned char digest[32];
    Digest(sha256, joined.data(), joined.size(), digest);
    char text[64];
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text), digest, 32);
    return std::string(text, size_t(n));
}

void VelmPasswordCheckRef(benchmark::State& state)
{
    const Files& files = TheFiles();
    Opened opened = OpenBook(files.velm);
    if (opened.security == nullptr) {
        state.SkipWithError("cannot open the book");
        return;
    }
    // What the book holds, taken once.
    const CXEKLocalSecurity& security = *opened.security;
    unsigned char salt[16];
    for (int i = 0; i < 16; ++i)
        salt[i] = static_cast<unsigned char>(HexDigitValue(security.documentID.GetString()[2 * i]) * 16 +
                                             HexDigitValue(security.documentID.GetString()[2 * i + 1]));
    const std::string admin = Narrow(security.adminPassword);
    const std::string user = Narrow(security.userPassword);
    const std::string eck = Narrow(security.eck);
    const std::vector<unsigned char> rights = security.rightsObjectBytes;
    const unsigned char iv[16] = {};
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    const FetchedDigests md;
    if (aes == nullptr || md.md5 == nullptr || md.sha256 == nullptr) {
        EVP_CIPHER_free(aes);
        state.SkipWithError("OpenSSL lacks AES-128-CTR, MD5 or SHA-256");
        return;
    }
    // The user copy of the content key decoded once, as the password
    // security keeps the wrapped key it parsed with the document.
    const size_t bar = eck.find('|');
    if (bar == std::string::npos) {
        EVP_CIPHER_free(aes);
        state.SkipWithError("the wrapped key has no user copy");
        return;
    }
    const std::string userCopy = eck.substr(bar + 1);
    unsigned char wrapped[64];
    if (userCopy.size() > 80) {
        EVP_CIPHER_free(aes);
        state.SkipWithError("the wrapped key is too long");
        return;
    }
    int wrappedLength = EVP_DecodeBlock(wrapped, reinterpret_cast<const unsigned char*>(userCopy.data()),
                                        static_cast<int>(userCopy.size()));
    for (size_t i = userCopy.size(); i > 0 && userCopy[i - 1] == '='; --i)
        --wrappedLength;
    const std::vector<unsigned char> none;
    for (auto _ : state) {
        const unsigned char password[2] = {'u', 0};
        unsigned char block[64];
        std::memcpy(block, password, 2);
        for (size_t at = 2; at < 64; at += 16)
            std::memcpy(block + at, salt, std::min<size_t>(16, 64 - at));
        unsigned char key[16];
        Digest(md.md5, block, 64, key);
        if (Entry(md.sha256, key, 16, none) == admin) {
            state.SkipWithError("the owner entry matched");
            return;
        }
        if (Entry(md.sha256, key, 16, rights) != user) {
            state.SkipWithError("the user entry did not match");
            return;
        }
        unsigned char inner[64];
        int n = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        const bool ok = EVP_DecryptInit_ex2(ctx, aes, key, iv, nullptr) == 1 &&
                        EVP_DecryptUpdate(ctx, inner, &n, wrapped, wrappedLength) == 1;
        EVP_CIPHER_CTX_free(ctx);
        std::vector<unsigned char> binding(admin.begin(), admin.end());
        binding.insert(binding.end(), user.begin(), user.end());
        binding.insert(binding.end(), rights.begin(), rights.end());
        unsigned char joined[48];
        Digest(md.md5, binding.data(), binding.size(), joined);
        std::memcpy(joined + 16, inner, size_t(n));
        unsigned char content[16];
        Digest(md.md5, joined, 16 + size_t(n), content);
        benchmark::DoNotOptimize(content);
        if (!ok) {
            state.SkipWithError("unwrapping failed");
            return;
        }
    }
    EVP_CIPHER_free(aes);
}

// ---- VelmOpenInfo

void VelmOpenInfoOurs(benchmark::State& state)
{
    const Files& files = TheFiles();
    const std::vector<std::string> command = {BesideBenchmark("../tools/orvia"), "info", files.velm, "--password", "u"};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError("orvia info failed");
            return;
        }
    }
}

void VelmOpenInfoRef(benchmark::State& state)
{
    const Files& files = TheFiles();
    if (!files.ok) {
        state.SkipWithError("qpdf or Cairo could not make the PDF");
        return;
    }
    const std::vector<std::string> command = {"pdfinfo", "-upw", "u", files.pdf};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError("pdfinfo failed or is missing");
            return;
        }
    }
}

} // namespace

BENCHMARK(VelmPasswordCheckOurs)->Name("VelmPasswordCheck/ours");
BENCHMARK(VelmPasswordCheckRef)->Name("VelmPasswordCheck/ref");
BENCHMARK(VelmOpenInfoOurs)->Name("VelmOpenInfo/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmOpenInfoRef)->Name("VelmOpenInfo/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ORVIA_UNITY_ID
