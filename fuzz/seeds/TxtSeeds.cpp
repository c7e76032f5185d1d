// Seeds of the TXT renderer target: short books in each encoding the reader
// tells apart, with the line ends, blank lines and long paragraphs that make
// pages break.
#include "fuzz/seeds/SeedFolder.h"

#include <string>

void TxtRenderSeeds(SeedFolder& seeds)
{
    seeds.Add("english", Text("Chapter One\n\nIt was a bright cold day in April, and the clocks were striking "
                              "thirteen.\r\nA second paragraph\twith a tab.\n"));
    seeds.Add("chinese-utf8", Text("\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\n\n"
                                   "\xE5\xA4\xA9\xE5\x9C\xB0\xE7\x8E\x84\xE9\xBB\x84\xEF\xBC\x8C"
                                   "\xE5\xAE\x87\xE5\xAE\x99\xE6\xB4\xAA\xE8\x8D\x92\xE3\x80\x82 mixed English words\n"));
    seeds.Add("bom", Text("\xEF\xBB\xBF" "BOM first line\nsecond line\n"));
    // GBK: "zhong wen" twice, then ASCII.
    seeds.Add("gbk", Text("\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4 gbk text\r\n\r\n\xB5\xDA\xB6\xFE\xD0\xD0\n"));
    std::string longLine;
    for (int i = 0; i < 300; ++i)
        longLine += "word" + std::to_string(i) + (i % 9 == 8 ? "\xE4\xB8\xAD " : " ");
    seeds.Add("long-paragraph", Text(longLine));
    seeds.Add("blank-lines", Text(std::string(40, '\n') + "end"));
}
