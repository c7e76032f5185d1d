// CDPKObjectParser: builds PDF values from the lexer's tokens. MakeValue is
// the step that turns a parsed body into the indirect object "n g obj"
// introduced.
#pragma once

class CDPKValue;

class CDPKObjectParser {
public:
    // out = value made indirect object number/generation:
    // - a heap value's object itself gets indirect flag 1 and the numbers
    //   (every handle to it sees them); out is a copy of the handle;
    // - an inline integer, real, boolean, name or reference becomes a new
    //   object carrying the numbers (a real is indirect unless number is -1);
    // - anything else (none, null, keyword, marker, end of input, error
    //   token) is copied unchanged and carries no number.
    // out may be value itself.
    static void MakeValue(CDPKValue& out, const CDPKValue& value, int number, int generation);
};
