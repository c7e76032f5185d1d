// One subsetting run as a whole process, so the SubsetCjk pair compares
// like with like against a subsetting program: orvia_subset_probe <font>
// <UTF-8 text file> <output font>.
#include "Engine/Base/WideString.h"
#include "Engine/Render/Subset/TrueTypeSubsetter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: orvia_subset_probe <font> <text file> <output>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CWideString text;
    text.SetUTF8(utf8.c_str());
    std::vector<int> chars(text.GetString(), text.GetString() + text.GetLength());

    CWideString font, out;
    font.SetUTF8(argv[1]);
    out.SetUTF8(argv[3]);
    CTrueTypeSubsetter subsetter;
    if (subsetter.LoadFont(font.GetString()) != 0)
        return 1;
    subsetter.SetOutputPath(out.GetString());
    subsetter.AddCharacters(chars.data(), static_cast<int>(chars.size()));
    return subsetter.WriteSubset() == 0 ? 0 : 1;
}
