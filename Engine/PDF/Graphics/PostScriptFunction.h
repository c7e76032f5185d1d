// PostScript calculator function (FunctionType 4): a program in the
// calculator language, parsed once into a flat array of entries and run on
// an operand stack for every evaluation.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/PDF/Graphics/Function.h"

class CDPKByteStream;

// Operator codes: 0-39 are the positions in the sorted table of operator
// names, then the conditionals and the return that ends a procedure.
constexpr int kDPKPSOperatorCount = 40;
constexpr int kDPKPSIf = 40;
constexpr int kDPKPSIfElse = 41;
constexpr int kDPKPSReturn = 42;

// The operator code of a name (0-39), -1 for any other word.
int DPKFindPSOperator(const char* name);

class CDPKPostScriptFunction final : public CDPKFunction {
public:
    // Entry kinds of the program.
    static constexpr int kEntryEmpty = 0;
    static constexpr int kEntryInteger = 1;
    static constexpr int kEntryReal = 2;
    static constexpr int kEntryOperator = 3;
    static constexpr int kEntryJump = 4;
    // The operand stack of one evaluation.
    static constexpr int kStackSize = 100;
    // Bounds a hostile program cannot pass: procedures nested in
    // conditionals, entries, and the bytes of one token.
    static constexpr int kMaxNesting = 64;
    static constexpr int kMaxEntries = 1 << 20;
    static constexpr int kMaxTokenLength = 1024;

    struct Entry {
        int32_t kind = kEntryEmpty;
        union {
            int32_t integer;
            double real;
            int32_t code;
            int32_t target;
        };
        Entry() : real(0) {}
    };

    CDPKPostScriptFunction() = default;

    // value is the function stream holding the program, dict its
    // dictionary; Range is required.
    bool Load(const CDPKValue& value, CDPKDict* dict);
    // Parses a program from data (reset first): true when it starts with
    // "{" and parses to its closing "}".
    bool LoadProgram(CDPKByteStream* data);

    CDPKFunction* Clone() const override;
    void Evaluate(const double* in, double* out) const override;
    bool IsValid() const override { return m_valid; }

    const std::vector<Entry>& GetProgram() const { return m_program; }

private:
    class CParser;

    std::vector<Entry> m_program;
    bool m_valid = false;
};
