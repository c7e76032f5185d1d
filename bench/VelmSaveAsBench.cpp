// Writing a whole VELM book anew, against rewriting a PDF of the same pages.
//
// VelmSaveAs: in process, the opened generated book (200 pages of English
// and Chinese paragraphs on two embedded fonts, the text book of the page
// benchmarks) saved as a new package file through the package editor,
// against libqpdf's QPDFWriter rewriting the opened PDF twin of the same
// pages (made through Cairo's PDF surface) into a new file. Each iteration
// opens its source afresh, so neither side reuses what it read before.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmTwinPages.h"

#ifdef ORVIA_HAVE_QPDF
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#endif

namespace ORVIA_UNITY_ID {

namespace {

struct SaveBook {
    ScratchFolder folder;
    std::string velm = folder.Join("book.velm");
    std::string pdf = folder.Join("book.pdf");
    std::string work = folder.Join("work");
    bool ok = false;
    SaveBook()
    {
        std::error_code error;
        ok = WriteVelmTextBook(velm, pdf, kVelmTextBookPages, kVelmTextSeed, VelmDenseTextShape()) == 0 &&
             std::filesystem::create_directories(work, error);
    }
};

const SaveBook& Book()
{
    static const SaveBook book;
    return book;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void VelmSaveAsOurs(benchmark::State& state)
{
    const SaveBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the generated book could not be made");
        return;
    }
    const std::wstring target = Wide(book.folder.Join("copy.velm"));
    for (auto _ : state) {
        CXEKVELMFile file(CWideString(L"/tmp/"), CWideString((Wide(book.work) + L"/").c_str()), CWideString());
        if (file.Open(Wide(book.velm).c_str(), 0) != 0) {
            state.SkipWithError("the book did not open");
            return;
        }
        CXEKVELMFileElement* editor = file.EnsureElement();
        int32_t version = 0;
        int32_t profile = 0;
        file.GetFormatVersion(&version, &profile);
        if (editor == nullptr || editor->SaveAs(target.c_str(), version, profile) != 0) {
            state.SkipWithError("the save-as failed");
            return;
        }
        file.Close();
    }
}
BENCHMARK(VelmSaveAsOurs)->Name("VelmSaveAs/ours")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_QPDF
void VelmSaveAsRef(benchmark::State& state)
{
    const SaveBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the generated book could not be made");
        return;
    }
    const std::string target = book.folder.Join("copy.pdf");
    for (auto _ : state) {
        try {
            QPDF pdf;
            pdf.processFile(book.pdf.c_str());
            QPDFWriter writer(pdf, target.c_str());
            writer.write();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}
BENCHMARK(VelmSaveAsRef)->Name("VelmSaveAs/ref")->Unit(benchmark::kMillisecond);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
