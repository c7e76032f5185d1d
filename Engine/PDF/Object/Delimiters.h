// The delimiter characters of PDF syntax, which end a token wherever they
// stand; one table for the lexers and the name writer.
#pragma once

inline bool DPKIsDelimiter(int c)
{
    switch (c) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}
