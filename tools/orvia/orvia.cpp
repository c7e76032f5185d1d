// orvia: the command-line front end of the Orvia Reader engine. It stands in
// for the application's entry point on a headless machine: open a book,
// render pages, print its facts, contents and text, search it.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/orvia/FrontEnd.h"
#include "tools/orvia/ResourceFolder.h"
#include "tools/orvia/SiblingProgram.h"

#ifndef ORVIA_RESOURCE_DIR
#define ORVIA_RESOURCE_DIR ""
#endif

int main(int argc, char** argv)
{
    // A command that walks a book's pages makes and drops each page's
    // working memory (a PDF page's text runs, page buffers). By default the
    // C library hands the heap's top back to the kernel after every page and
    // the next page faults it in again: cplusplus.pdf's text took 70,000
    // page faults instead of 5,300. The heap keeps 4 MiB beyond its top, as
    // the programs behind orvia are told by their tunables; tunables the
    // user set are left alone.
    if (std::getenv("GLIBC_TUNABLES") == nullptr)
        mallopt(M_TOP_PAD, 4 << 20);
    FrontEndSetup setup;
    const char* variable = std::getenv("ORVIA_RESOURCE_DIR");
    if (variable != nullptr && *variable == 0) {
        variable = nullptr;
    }
    FindResourceRoot(variable, BinaryFolder(argc > 0 ? argv[0] : nullptr), ORVIA_RESOURCE_DIR, setup.resourceRoot,
                     setup.resourceError);
    setup.tempFolder = TemporaryFolder(std::getenv("TMPDIR"));
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    SetSiblingProgramsReplaceProcess(true);
    return RunOrvia(args, setup, stdout, stderr);
}
