// Writes the generated VELM books of the page benchmarks and the page check
// with their PDF twins: 20 pages of vector art, 20 pages of shapes over a
// background template and 50 pages of text; with --text-book only the
// 200-page book of the page text benchmarks.
#include <cstdio>
#include <string>

#include "tools/gen/books/VelmTwinPages.h"

int main(int argc, char** argv)
{
    const bool textBook = argc == 3 && std::string(argv[2]) == "--text-book";
    if (argc != 2 && !textBook) {
        std::fprintf(stderr, "usage: orvia_velm_twins OUTDIR [--text-book]\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    if (textBook) {
        const int written = WriteVelmTextBook(dir + "textbook.velm", dir + "textbook.pdf", kVelmTextBookPages,
                                              kVelmTextSeed, VelmDenseTextShape());
        if (written != 0)
            std::fprintf(stderr, "orvia_velm_twins: the text book was not written (code %d)\n", written);
        return written != 0 ? 1 : 0;
    }
    int result = WriteVelmVectorBook(dir + "vector.velm", dir + "vector.pdf", kVelmVectorPages, kVelmVectorSeed);
    if (result != 0) {
        std::fprintf(stderr, "orvia_velm_twins: the vector book was not written (code %d)\n", result);
        return 1;
    }
    result = WriteVelmShapeBook(dir + "shapes.velm", dir + "shapes.pdf", kVelmShapePages, kVelmShapeSeed);
    if (result != 0) {
        std::fprintf(stderr, "orvia_velm_twins: the shape book was not written (code %d)\n", result);
        return 1;
    }
    result = WriteVelmTextBook(dir + "text.velm", dir + "text.pdf", kVelmTextPages, kVelmTextSeed);
    if (result != 0) {
        std::fprintf(stderr, "orvia_velm_twins: the text book was not written (code %d)\n", result);
        return 1;
    }
    return 0;
}
