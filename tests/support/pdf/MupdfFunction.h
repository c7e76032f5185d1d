// MuPDF's evaluator of PDF functions, run on the same function value as the
// engine: the reference of the function tests and of the PdfFunctionEval
// benchmark. Only MuPDF's public API is called. Built where MuPDF's
// development files are installed (ORVIA_HAVE_MUPDF).
#pragma once

#include <string>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"

// A PDF file opened by MuPDF's own parser, for comparing functions read from
// the same file by both.
class CMupdfFile {
public:
    explicit CMupdfFile(const std::string& path);
    ~CMupdfFile();
    CMupdfFile(const CMupdfFile&) = delete;
    CMupdfFile& operator=(const CMupdfFile&) = delete;

    // False when MuPDF could not open the file.
    bool Ok() const;

private:
    friend class CMupdfFunction;
    struct State;
    State* m_state;
};

class CMupdfFunction {
public:
    // Writes function (a dictionary, a stream read through the installed
    // stream access, or a name) into a MuPDF document and loads it as a
    // function of inputs inputs and outputs outputs.
    CMupdfFunction(const CDPKValue& function, int inputs, int outputs);
    // The function MuPDF finds in file by starting at indirect object number
    // and following path: dictionary keys, and "#i" for element i of an
    // array (references resolved on the way).
    CMupdfFunction(CMupdfFile& file, int number, const std::vector<std::string>& path, int inputs, int outputs);
    ~CMupdfFunction();
    CMupdfFunction(const CMupdfFunction&) = delete;
    CMupdfFunction& operator=(const CMupdfFunction&) = delete;

    // False when MuPDF refused the function.
    bool Ok() const;
    // in holds the inputs, out receives the outputs.
    void Evaluate(const float* in, float* out) const;

private:
    struct State;
    State* m_state;
};
