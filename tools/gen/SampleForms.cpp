// Writes the forms sample of `make run`: one page with a control of every
// kind, their values in the form data of the book's Forms part.
#include <cstdio>

#include "tools/gen/books/VelmFormsBook.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvia_sample_forms OUT.velm\n");
        return 2;
    }
    VelmBookSpec spec;
    spec.documents[0] = VelmFormsDoc();
    spec.documents[0].title = L"A Form of Every Kind";
    const int result = WriteVelmBook(spec, argv[1]);
    if (result != 0) {
        std::fprintf(stderr, "orvia_sample_forms: the book was not written (code %d)\n", result);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
