// Text pages for the reading kit's VELM selection and annotation tests:
// DejaVu Sans at 10 units with characters 4 units apart, so that character
// places are known. Object 101 holds "Hello, world" (y 20) and "second
// line" (y 40), object 102 "third" (y 60) and object 103 the one-character
// line "x" (y 80) and an empty line (y 100).
#pragma once

#include "support/kit/KitVelmBooks.h"

#include <string>

inline VelmBookPage KitVelmTextPage()
{
    VelmBookPage page;
    page.res = "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts>"
               "<Texts><Text ID='5' Font='3' Size='10'>"
               "<TextCode x='10' y='20' CharDistance='4'>Hello, world</TextCode>"
               "<TextCode x='10' y='40' CharDistance='4'>second line</TextCode></Text>"
               "<Text ID='6' Font='3' Size='10'><TextCode x='10' y='60' CharDistance='4'>third</TextCode></Text>"
               "<Text ID='7' Font='3' Size='10'><TextCode x='10' y='80' CharDistance='4'>x</TextCode>"
               "<TextCode x='10' y='100' CharDistance='4'></TextCode></Text></Texts>";
    page.content = "<Layer><PageBlock ID='90'><PageObject ID='101' BaseRef='5'/><PageObject ID='102' BaseRef='6'/>"
                   "<PageObject ID='103' BaseRef='7'/></PageBlock></Layer>";
    return page;
}

// A book of n such pages (148 x 210 units).
inline VelmBookSpec KitVelmTextBook(int pages)
{
    VelmBookSpec spec = KitVelmOutlineBook(pages, "");
    for (VelmBookPage& page : spec.documents[0].content.pages)
        page = KitVelmTextPage();
    return spec;
}
