// Writes the application's help book "HowtoMake.velm" with the book
// builder of gen/books. The library installs it into Documents when the
// application's version is new.
//   orvia_help_book OUT.velm
#include <cstdio>

#include "tools/gen/books/VelmTwinPages.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvia_help_book OUT.velm\n");
        return 2;
    }
    const int result = WriteVelmHelpBook(argv[1]);
    if (result != 0) {
        std::fprintf(stderr, "orvia_help_book: the book was not written (code %d)\n", result);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
