// PdfLexTokens: 64 MiB of PDF syntax tokenised to the end by the lexer,
// against MuPDF's pdf_lex on the same bytes. The syntax is the R reference
// manual of the corpus written out uncompressed by qpdf (--qdf, no object
// streams), repeated, with the bodies of binary streams (fonts, images) left
// out: an unbalanced "(" in font data would make the rest of the buffer one
// string, and no reader tokenises such data. Without the corpus or qpdf,
// generated page content and object text of the same kinds stand in.
//
// Ours reads a stream-sized window over the file through the engine's stdio
// file object; MuPDF reads the bytes from memory, its fastest source.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchPdfEngine.h"
#include "BenchFile.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/StdFileStream.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kSyntaxBytes = 64u << 20;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string CorpusManual()
{
    const char* dir = std::getenv("ORVIA_CORPUS_DIR");
    const char* home = std::getenv("HOME");
    std::string base = dir != nullptr && *dir != '\0'
                           ? std::string(dir)
                           : std::string(home != nullptr ? home : "") + "/.cache/orvia-corpus";
    return base + "/docs/fullrefman.pdf";
}

// Stream bodies that hold bytes no text has (controls other than white
// space, bytes from 128) are cut out; "stream" and "endstream" stay.
std::vector<uint8_t> WithoutBinaryStreams(const std::vector<uint8_t>& pdf)
{
    const std::string text(pdf.begin(), pdf.end());
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (;;) {
        size_t body = text.find("stream\n", at);
        if (body == std::string::npos)
            break;
        body += 7;
        size_t end = text.find("endstream", body);
        if (end == std::string::npos)
            break;
        out.append(text, at, body - at);
        bool binary = false;
        for (size_t i = body; i < end && !binary; ++i) {
            const auto c = uint8_t(text[i]);
            binary = c >= 128 || (c < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f');
        }
        if (!binary)
            out.append(text, body, end - body);
        out += "\n";
        at = end;
    }
    out.append(text, at, std::string::npos);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// The manual uncompressed, or empty when the corpus or qpdf is missing.
std::vector<uint8_t> UncompressedManual(const std::string& scratch)
{
    const std::string manual = CorpusManual();
    if (access(manual.c_str(), R_OK) != 0)
        return {};
    const std::string command =
        "qpdf --qdf --object-streams=disable '" + manual + "' '" + scratch + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // qpdf exits 3 for warnings; the file is written all the same.
    if (status == -1 || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
        return {};
    std::vector<uint8_t> bytes = ReadFile(scratch);
    std::remove(scratch.c_str());
    return WithoutBinaryStreams(bytes);
}

// Page content and object text of the kinds a document holds.
std::vector<uint8_t> GeneratedSyntax()
{
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i) {
        text += std::to_string(i + 1) +
                " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                "/Resources << /Font << /F1 5 0 R >> >> /Contents " +
                std::to_string(i + 1000) + " 0 R >>\nendobj\n";
        text += "BT /F1 9.9626 Tf 72.0 " + std::to_string(700 - i % 600) +
                ".5 Td [(Hello)-333(W)83(orld)] TJ "
                "0 -11.955 Td (A line of text \\(with escapes\\)) Tj ET q 0.4 0 0 0.4 71.731 "
                "123.45 cm 0 0 1 rg 1 0 0 RG 0.398 w [] 0 d 10 20 m 30.5 40.25 l S Q\n"
                "<48656C6C6F> Tj % a comment\n";
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The syntax, 64 MiB of it, and the file it is read from.
std::vector<uint8_t> SyntaxBytes()
{
    std::vector<uint8_t> piece = UncompressedManual("/tmp/orvia-pdf-lex-bench-" + std::to_string(getpid()) + ".qdf");
    if (piece.empty())
        piece = GeneratedSyntax();
    std::vector<uint8_t> bytes;
    bytes.reserve(kSyntaxBytes);
    while (bytes.size() < kSyntaxBytes) {
        size_t n = kSyntaxBytes - bytes.size() < piece.size() ? kSyntaxBytes - bytes.size() : piece.size();
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + long(n));
    }
    return bytes;
}

struct SyntaxFile {
    SyntaxFile() : bytes(SyntaxBytes()), file("pdf-lex", bytes) { BenchStartPdfEngine(); }
    ~SyntaxFile() { DPKDestroy(); }
    std::vector<uint8_t> bytes;
    BenchFile file;
};

const SyntaxFile& Syntax()
{
    static const SyntaxFile file;
    return file;
}

void PdfLexTokensOurs(benchmark::State& state)
{
    const SyntaxFile& syntax = Syntax();
    if (!syntax.file.ok) {
        state.SkipWithError("cannot write the syntax file");
        return;
    }
    CDPKStdFileStream file(syntax.file.wide.c_str());
    CDPKFileStream* whole = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), CDPKValue::Null(),
                                                   nullptr, CDPKFileStream::kSmallCapacity);
    whole->AddRef();
    int64_t tokens = 0;
    for (auto _ : state) {
        CDPKByteStream* window = whole->OpenWindow(0, int32_t(file.GetSize()), CDPKValue::Null());
        CDPKNamePool* pool = new CDPKNamePool;
        pool->AddRef();
        CDPKLexer* lexer = CDPKLexer::Create(window, pool);
        lexer->AddRef();
        CDPKValue token;
        int64_t count = 0;
        for (;;) {
            lexer->NextToken(token);
            if (token.GetTag() == kDPKTagEndOfInput)
                break;
            ++count;
        }
        token.Drop();
        lexer->Release();
        pool->Release();
        tokens = count;
        benchmark::DoNotOptimize(tokens);
    }
    whole->Release();
    state.counters["tokens"] = double(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(syntax.bytes.size()));
}

#ifdef ORVIA_HAVE_MUPDF
// Tokens of the bytes by pdf_lex; -1 when MuPDF throws. The locals that live
// across fz_try are volatile: it returns through longjmp.
int64_t MuPdfTokens(fz_context* ctx, const std::vector<uint8_t>& bytes)
{
    fz_stream* volatile stream = nullptr;
    volatile int64_t count = 0;
    volatile bool failed = false;
    // A large buffer is the structure with its extension after it.
    pdf_lexbuf_large large;
    pdf_lexbuf& buffer = large.base;
    pdf_lexbuf_init(ctx, &buffer, PDF_LEXBUF_LARGE);
    fz_try(ctx)
    {
        stream = fz_open_memory(ctx, bytes.data(), bytes.size());
        int64_t n = 0;
        while (pdf_lex(ctx, stream, &buffer) != PDF_TOK_EOF)
            ++n;
        count = n;
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
        pdf_lexbuf_fin(ctx, &buffer);
    }
    fz_catch(ctx) { failed = true; }
    return failed ? -1 : count;
}

void PdfLexTokensRef(benchmark::State& state)
{
    const SyntaxFile& syntax = Syntax();
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (ctx == nullptr) {
        state.SkipWithError("no MuPDF context");
        return;
    }
    // Binary stream data makes it warn about bad hex strings without end.
    fz_set_warning_callback(ctx, nullptr, nullptr);
    int64_t tokens = 0;
    for (auto _ : state) {
        tokens = MuPdfTokens(ctx, syntax.bytes);
        benchmark::DoNotOptimize(tokens);
    }
    fz_drop_context(ctx);
    if (tokens < 0)
        state.SkipWithError("pdf_lex failed");
    state.counters["tokens"] = double(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(syntax.bytes.size()));
}
BENCHMARK(PdfLexTokensRef)->Name("PdfLexTokens/ref")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(PdfLexTokensOurs)->Name("PdfLexTokens/ours")->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
