/*
 * Turns the fax code words into lookup tables that a decoder indexes with the next bits of input,
 * getting back a run or mode and the length of its code in one step. The constant arrays hold the
 * codes right-aligned. Builder spreads them over the white, black and mode tables through FillRuns
 * and Put. Tables() hands out the finished result, which is only read after that.
 */
#include "Engine/Filter/FaxTables.h"

namespace FaxTables {

const Code kWhiteTerminating[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4}, {0x13, 5}, {0x14, 5},
    {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6}, {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7},
    {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7}, {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8},
    {0x03, 8}, {0x1A, 8}, {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8}, {0x0B, 8}, {0x52, 8},
    {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8}, {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8},
    {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
};

const Code kBlackTerminating[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},
    {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
};

const Code kWhiteMakeUp[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8}, {0x65, 8}, {0x68, 8},
    {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
    {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9},
};

const Code kBlackMakeUp[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12}, {0x6C, 13}, {0x6D, 13},
    {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13}, {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13},
    {0x77, 13}, {0x52, 13}, {0x53, 13}, {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13},
};

const Code kExtendedMakeUp[13] = {
    {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
};

const Code kModeCodes[9] = {
    {0x1, 4},                     // pass
    {0x1, 3},                     // horizontal
    {0x1, 1},                     // vertical 0
    {0x3, 3}, {0x3, 6}, {0x3, 7}, // right 1, 2, 3
    {0x2, 3}, {0x2, 6}, {0x2, 7}, // left 1, 2, 3
};

namespace {

// Stores the entry at each index whose leading bits are the code, so whatever input follows the
// code does not affect the lookup. With Width 7, the code {0x3, 6} gives shift 1 and base 6 and
// fills indexes 6 and 7. A code longer than Width would make the shift negative, so Width must
// cover the longest code put in the table.
template <int Width, typename Entry>
void Put(Entry* table, Code code, Entry entry)
{
    int shift = Width - code.length;
    int base = code.bits << shift;
    for (int i = 0; i < (1 << shift); ++i)
        table[base + i] = entry;
}

template <int Width>
void FillRuns(RunEntry* table, const Code* terminating, const Code* makeUp)
{
    // Indexes that no code reaches keep length 0, which is how a reader of the table recognises an
    // invalid code.
    for (int i = 0; i < (1 << Width); ++i)
        table[i] = RunEntry{0, 0};
    for (int run = 0; run < 64; ++run)
        Put<Width>(table, terminating[run], RunEntry{int16_t(run), terminating[run].length});
    for (int i = 0; i < 27; ++i)
        Put<Width>(table, makeUp[i], RunEntry{int16_t((i + 1) * 64), makeUp[i].length});
    // The shared codes go into both colour tables. The last one stands for 1792 + 12 * 64 = 2560,
    // and at 12 bits the longest of them still fit the white table.
    for (int i = 0; i < 13; ++i)
        Put<Width>(table, kExtendedMakeUp[i], RunEntry{int16_t(1792 + i * 64), kExtendedMakeUp[i].length});
}

struct Builder {
    DecodeTables tables;
    Builder()
    {
        FillRuns<kWhiteBits>(tables.white, kWhiteTerminating, kWhiteMakeUp);
        FillRuns<kBlackBits>(tables.black, kBlackTerminating, kBlackMakeUp);
        // Indexes 0 and 1, which begin with six zero bits, match no mode code and stay kBadMode.
        for (auto& m : tables.mode)
            m = ModeEntry{kBadMode, 0};
        // The array index is stored as the mode, so kModeCodes must keep the order of the Mode
        // enum.
        for (int m = 0; m < 9; ++m)
            Put<kModeBits>(tables.mode, kModeCodes[m], ModeEntry{uint8_t(m), kModeCodes[m].length});
    }
};

} // namespace

const DecodeTables& Tables()
{
    static const Builder builder;
    return builder.tables;
}

} // namespace FaxTables
