// A plain page for whole-book tests and benchmarks: two text units in two
// fonts and a filled path, placed in one page block.
#pragma once

#include <string>

#include "tools/gen/books/VelmBook.h"

// Page n (0-based); its unit IDs (10 * (n + 1) and the nine after) are
// apart from every other page's.
inline VelmBookPage VelmTextPage(int n)
{
    const int base = 10 * (n + 1);
    auto id = [base](int k) { return std::to_string(base + k); };
    VelmBookPage page;
    page.res = "<Fonts><Font ID='" + id(0) + "' FontName='Serif'/><Font ID='" + id(1) +
               "' FontName='Sans'/></Fonts><Texts><Text ID='" + id(2) + "' Font='" + id(0) +
               "' Size='10'><TextCode x='10' y='20'>Page " + std::to_string(n + 1) + "</TextCode></Text><Text ID='" +
               id(3) + "' Font='" + id(1) + "' Size='8'><TextCode x='10' y='40'>more words</TextCode></Text></Texts>"
               "<Paths><Path ID='" + id(4) + "' Fill='true'><Rect>0 0 5 5</Rect></Path></Paths>";
    page.content = "<Layer><PageBlock ID='" + id(5) + "'><PageObject ID='" + id(6) + "' BaseRef='" + id(2) +
                   "'/><PageObject ID='" + id(7) + "' BaseRef='" + id(3) + "'/><PageObject ID='" + id(8) +
                   "' BaseRef='" + id(4) + "'/></PageBlock></Layer>";
    return page;
}
