/*
 * Feeds short PostScript calculator programs to the function factory and checks which it accepts,
 * what they compute and how they are stored. Program wraps the source text in a type 4 function
 * stream and returns null when the factory refuses it; Outputs evaluates the function and returns
 * its values. Results are compared exactly, so the expected numbers are ones a double holds
 * without rounding. The last test looks at the flat entry array that a program turns into.
 */
#include "Engine/PDF/Graphics/PostScriptFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace N = DPKNames;

// A calculator function of `inputs` inputs over [-1000, 1000] and `outputs`
// outputs clamped to [-1e12, 1e12], unless range is given.
std::unique_ptr<CDPKFunction> Program(const std::string& program, int inputs = 0, int outputs = 1,
                                      std::vector<double> range = {})
{
    std::vector<double> domain;
    for (int i = 0; i < inputs; ++i) {
        domain.push_back(-1000);
        domain.push_back(1000);
    }
    // A range passed by the caller wins, and outputs is then ignored, since the range pairs set
    // the output count. The default limits are wide enough for 32-bit edge values such as
    // 2147483648 to pass unclamped.
    if (range.empty()) {
        for (int i = 0; i < outputs; ++i) {
            range.push_back(-1e12);
            range.push_back(1e12);
        }
    }
    CDPKValue dict =
        PdfDictOf({{N::FunctionType, PdfInteger(4)}, {N::Domain, PdfNumbers(domain)}, {N::Range, PdfNumbers(range)}});
    return std::unique_ptr<CDPKFunction>(CDPKFunction::Create(PdfStreamOf(dict, program)));
}

// Runs f once and returns as many values as it has outputs. Evaluate gets bare pointers without
// lengths, so f may have at most eight inputs and eight outputs. Slots start at -99, so an output
// left unwritten shows up as a mismatch.
std::vector<double> Outputs(const CDPKFunction& f, std::vector<double> inputs = {})
{
    inputs.resize(8, 0);
    std::vector<double> out(8, -99);
    f.Evaluate(inputs.data(), out.data());
    out.resize(size_t(f.GetOutputCount()));
    return out;
}

TEST(PostScriptFunctionTest, OperatorTableIsSortedAndComplete)
{
    // A name's position here is the code the lookup must return, so the list has to keep the
    // table's sorted order: add gives 1 and xor gives 39.
    const char* names[] = {"abs",   "add", "and",  "atan",  "bitshift", "ceiling", "copy",  "cos",  "cvi",      "cvr",
                           "div",   "dup", "eq",   "exch",  "exp",      "false",   "floor", "ge",   "gt",       "idiv",
                           "index", "le",  "ln",   "log",   "lt",       "mod",     "mul",   "ne",   "neg",      "not",
                           "or",    "pop", "roll", "round", "sin",      "sqrt",    "sub",   "true", "truncate", "xor"};
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(DPKFindPSOperator(names[i]), i) << names[i];
    for (const char* word : {"if", "ifelse", "", "a", "zzz", "Add", "abss", "xo", "{"})
        EXPECT_EQ(DPKFindPSOperator(word), -1) << word;
}

TEST(PostScriptFunctionTest, Programs)
{
    PdfStreamAccessScope access;
    // The sizes of the two vectors become the function's input and output counts. Inputs are on
    // the stack before the program starts, and outputs are listed from the bottom up, so the last
    // is the top of the stack. For example, 3 4 5 3 1 roll takes 3 and 1 as operands and moves the
    // top of three entries to the bottom, giving 5 3 4; a shift of 4 gives the same, since 4 mod 3
    // is 1.
    const struct {
        const char* program;
        std::vector<double> inputs;
        // Integers and reals behave differently: 2147483647 1 add wraps to -2147483648, while
        // adding 1.0 gives the real 2147483648. Angles are in degrees, and atan gives no negative
        // angle, so -1 0 atan is 270.
        std::vector<double> outputs;
    } cases[] = {
        {"{ 2 3 add }", {}, {5}},
        {"{ pop 1.5 }", {7}, {1.5}},
        {"{ }", {3.25}, {3.25}},
        {"{ 1 2 gt { 7 } { 9 } ifelse }", {}, {9}},
        {"{ 2 1 gt { 7 } { 9 } ifelse }", {}, {7}},
        {"{ 1 { 7 } if }", {}, {1}}, // 1 is no boolean: nothing runs
        {"{ true { 7 } if }", {}, {7}},
        {"{ false { 7 } if 8 }", {}, {8}},
        {"{ 3 { 7 } { 9 } ifelse }", {}, {9}}, // no boolean: the else branch, 3 stays
        {"{ 1 -1 bitshift }", {}, {0}},
        {"{ 8 -2 bitshift }", {}, {2}},
        {"{ 1 31 bitshift }", {}, {-2147483648.0}},
        {"{ -1 -28 bitshift }", {}, {15}}, // zeros shifted in
        {"{ 1 32 bitshift }", {}, {0}},
        {"{ 0.5 round }", {}, {1}},
        {"{ -0.5 round }", {}, {-1}},
        {"{ 2.5 truncate -2.5 truncate add }", {}, {0}},
        {"{ -1.5 ceiling 1.5 floor add }", {}, {0}},
        {"{ 90 sin }", {}, {1}},
        {"{ 180 cos }", {}, {-1}},
        {"{ 1 -1 atan }", {}, {135}},
        {"{ -1 0 atan }", {}, {270}},
        {"{ 0 0 atan }", {}, {0}},
        {"{ 2 10 exp }", {}, {1024}},
        {"{ 100 log 1 ln add }", {}, {2}},
        {"{ 16 sqrt }", {}, {4}},
        {"{ 7 2 div }", {}, {3.5}},
        {"{ 7 2 idiv -7 2 idiv }", {}, {3, -3}},
        {"{ 7 2 mod -7 2 mod }", {}, {1, -1}},
        {"{ 7 0 idiv 7 0 mod }", {}, {0, 0}},
        {"{ -2147483648 -1 idiv -2147483648 -1 mod }", {}, {-2147483648.0, 0}},
        {"{ 7 2.5 idiv }", {}, {0}},                  // idiv takes integers only: 2.5 stays
        {"{ 7.0 2.0 mod -7 2.0 idiv }", {}, {1, -3}}, // whole reals count as integers
        {"{ 2147483647 1 add }", {}, {-2147483648.0}},
        {"{ 2147483647 1.0 add }", {}, {2147483648.0}},
        {"{ -2147483648 abs -2147483648 neg }", {}, {-2147483648.0, -2147483648.0}},
        {"{ -3 abs 2.5 neg }", {}, {3, -2.5}},
        {"{ 3.7 cvi -3.7 cvi }", {}, {3, -3}},
        {"{ 3 4 5 3 1 roll }", {}, {5, 3, 4}},
        {"{ 3 4 5 3 -1 roll }", {}, {4, 5, 3}},
        {"{ 3 4 5 3 4 roll }", {}, {5, 3, 4}},
        {"{ 3 4 5 3 0 roll }", {}, {3, 4, 5}},
        {"{ 3 4 0 index }", {}, {3, 4, 4}},
        {"{ 3 4 1 index }", {}, {3, 4, 3}},
        {"{ 3 4 2 copy }", {}, {3, 4, 3, 4}},
        {"{ 3 4 exch }", {}, {4, 3}},
        {"{ 3 dup }", {}, {3, 3}},
        {"{ 1 2 eq 2 2 eq 2 2.0 eq }", {}, {0, 0, 0}}, // booleans are no outputs: 0
        {"{ 1 2 lt { 5 } if 2 2.0 eq { 6 } if 2 2 ne { 7 } if }", {}, {0, 5, 6}},
        {"{ true false and { 1 } { 2 } ifelse true false or { 3 } { 4 } ifelse }", {}, {2, 3}},
        {"{ 12 10 and 12 10 or 12 10 xor }", {}, {8, 14, 6}},
        {"{ 5 not true not { 1 } { 2 } ifelse }", {}, {-6, 2}},
        {"{ 1 2 1.5 ge { 1 } { 0 } ifelse }", {}, {1, 1}},
        {"{ 1-2 }", {}, {1}}, // the longest leading integer
        {"{ 1.5.5 -.5 }", {}, {1.5, -0.5}},
        {"{ 3 cvr 2 div }", {}, {1.5}},
        {"{ 1 2 { 3 } if }", {}, {1, 2}}, // 2 is no boolean
        {"{ 1 true { true { 5 } { 6 } ifelse } if }", {}, {1, 5}},
    };
    for (const auto& c : cases) {
        auto f = Program(c.program, int(c.inputs.size()), int(c.outputs.size()));
        ASSERT_NE(f, nullptr) << c.program;
        EXPECT_EQ(Outputs(*f, c.inputs), c.outputs) << c.program;
    }
}

TEST(PostScriptFunctionTest, OutputsAreClampedToRange)
{
    PdfStreamAccessScope access;
    auto f = Program("{ 2 3 add }", 0, 1, {0, 10});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Outputs(*f), std::vector<double>{5});
    auto high = Program("{ 20 -20 }", 0, 2, {0, 10, 0, 10});
    EXPECT_EQ(Outputs(*high), (std::vector<double>{10, 0}));
    // The empty program returns its input, clamped.
    auto identity = Program("{ }", 1, 1, {0, 1});
    EXPECT_EQ(Outputs(*identity, {3}), std::vector<double>{1});
    EXPECT_EQ(Outputs(*identity, {0.25}), std::vector<double>{0.25});
}

TEST(PostScriptFunctionTest, StackLimitsAndUnderflow)
{
    PdfStreamAccessScope access;
    // Fewer entries than outputs: the missing ones are 0; a boolean top
    // gives 0 and stays.
    auto few = Program("{ 4 }", 0, 3);
    EXPECT_EQ(Outputs(*few), (std::vector<double>{0, 0, 4}));
    auto boolean = Program("{ 4 true }", 0, 2);
    // Outputs are filled from the last to the first. The boolean is not popped, so both outputs
    // meet it and become 0, and the 4 beneath is not reached.
    EXPECT_EQ(Outputs(*boolean), (std::vector<double>{0, 0}));
    // Operators on an empty stack take 0.
    auto empty = Program("{ add sqrt neg }", 0, 1);
    EXPECT_EQ(Outputs(*empty), std::vector<double>{-0.0});
    // copy, index and roll with too few entries do nothing but take their
    // operands; exch and dup on too few do nothing; pop on none neither.
    auto shortCopy = Program("{ 1 2 5 copy 7 3 index exch pop pop pop pop }", 0, 1);
    // copy drops its 5 and leaves 1 2. Pushing 7 gives 1 2 7, where 3 index would need a fourth
    // entry and only loses its operand. exch gives 1 7 2, three pops empty the stack and the
    // fourth finds nothing, so the output is 0.
    EXPECT_EQ(Outputs(*shortCopy), std::vector<double>{0});
    // Only the middle roll acts: 5 exceeds the three entries and -1 is no usable count, so those
    // two just lose their operands, while 2 -1 roll turns 1 2 3 into 1 3 2.
    auto roll = Program("{ 1 2 3 5 1 roll 2 -1 roll -1 0 roll }", 0, 3);
    EXPECT_EQ(Outputs(*roll), (std::vector<double>{1, 3, 2}));
    // The stack holds 100 entries; further pushes are dropped.
    std::string deep = "{";
    // Pushes 0 to 149: the first hundred fill the stack with 0 to 99, so 99 stays on top.
    for (int i = 0; i < 150; ++i)
        deep += " " + std::to_string(i);
    deep += " }";
    auto full = Program(deep, 0, 1);
    EXPECT_EQ(Outputs(*full), std::vector<double>{99});
}

TEST(PostScriptFunctionTest, MalformedPrograms)
{
    PdfStreamAccessScope access;
    // Balanced and well formed apart from its depth, so its refusal below comes from the nesting
    // limit and not from the syntax.
    std::string nested = "{ ";
    for (int i = 0; i < 70; ++i)
        nested += "true { ";
    for (int i = 0; i < 70; ++i)
        nested += "} if ";
    nested += "1 }";
    // The same shape with 60 levels must pass, which places the limit between the two. The 1 sits
    // in the innermost procedure, so it reaches the output only when all 60 conditionals run their
    // bodies.
    std::string fine = "{ ";
    for (int i = 0; i < 60; ++i)
        fine += "true { ";
    fine += "1 ";
    for (int i = 0; i < 60; ++i)
        fine += "} if ";
    fine += "}";
    EXPECT_NE(Program(fine), nullptr);
    EXPECT_EQ(Outputs(*Program(fine)), std::vector<double>{1});
    for (const std::string& program :
         std::vector<std::string>{"2 3 add }",                            // no opening brace
                                  "{ 2 3 foo }",                          // unknown word
                                  "{ 2 3 add",                            // ends inside
                                  "",                                     //
                                  "{ true { 1 } }",                       // a procedure without if
                                  "{ true { 1 } { 2 } if }",              // if after two procedures
                                  "{ true { 1 } ifelse }",                // ifelse after one
                                  "{ true { 1 } { 2 } }",                 // nothing after two
                                  "{ if }",                               // a bare conditional word
                                  "{ /add }",                             // a stray delimiter
                                  "{ 1e30 }",                             // the number 1, then the word e30
                                  "{ 1 " + std::string(2000, '2') + " }", // a token too long
                                  nested}) {
        EXPECT_EQ(Program(program), nullptr) << program.substr(0, 40);
    }
    // Whatever follows the closing brace is ignored.
    auto trailing = Program("{ 5 } garbage", 0, 1);
    ASSERT_NE(trailing, nullptr);
    EXPECT_EQ(Outputs(*trailing), std::vector<double>{5});
    // White space of every kind separates tokens.
    auto spaces = Program("{\t2\r\n3\f\vadd}", 0, 1);
    ASSERT_NE(spaces, nullptr);
    EXPECT_EQ(Outputs(*spaces), std::vector<double>{5});
}

TEST(PostScriptFunctionTest, RangeAndStreamAreRequired)
{
    PdfStreamAccessScope access;
    const CDPKValue noRange = PdfDictOf({{N::FunctionType, PdfInteger(4)}, {N::Domain, PdfNumbers({0, 1})}});
    EXPECT_EQ(CDPKFunction::Create(PdfStreamOf(noRange, "{ }")), nullptr);
    const CDPKValue dict =
        PdfDictOf({{N::FunctionType, PdfInteger(4)}, {N::Domain, PdfNumbers({0, 1})}, {N::Range, PdfNumbers({0, 1})}});
    EXPECT_EQ(CDPKFunction::Create(dict), nullptr);
    std::unique_ptr<CDPKFunction> f(CDPKFunction::Create(PdfStreamOf(dict, "{ 0.5 mul }")));
    ASSERT_NE(f, nullptr);
    std::unique_ptr<CDPKFunction> copy(f->Clone());
    // The original goes before the clone is used, so the clone must not depend on anything the
    // original owned.
    f.reset();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Outputs(*copy, {0.5}), std::vector<double>{0.25});
}

TEST(PostScriptFunctionTest, ProgramLayout)
{
    PdfStreamAccessScope access;
    auto f = Program("{ 1 { 2 } { 3 } ifelse true { 4 } if }");
    ASSERT_NE(f, nullptr);
    const auto& program = static_cast<const CDPKPostScriptFunction&>(*f).GetProgram();
    using E = CDPKPostScriptFunction;
    // 0: 1; 1-3: ifelse, else at 6, after at 8; 4: 2; 5: return; 6: 3;
    // 7: return; 8: true; 9-11: if, -, after at 14; 12: 4; 13: return;
    // 14: return.
    ASSERT_EQ(program.size(), 15u);
    // A conditional takes three entries, its operator and two slots, followed by its bodies, each
    // closed by a return. The first body needs no stored position because it starts straight after
    // the slots, at 4. Entry 2 holds the start of the else body and entry 3 the place to go on
    // from.
    EXPECT_EQ(program[1].kind, E::kEntryOperator);
    EXPECT_EQ(program[1].code, kDPKPSIfElse);
    EXPECT_EQ(program[2].kind, E::kEntryJump);
    EXPECT_EQ(program[2].target, 6);
    EXPECT_EQ(program[3].target, 8);
    EXPECT_EQ(program[5].code, kDPKPSReturn);
    EXPECT_EQ(program[9].code, kDPKPSIf);
    // if has no else body but keeps the unused slot, so the place to go on from is two entries
    // behind the operator in both forms: 3 for the ifelse at 1, 11 for the if at 9.
    EXPECT_EQ(program[10].kind, E::kEntryEmpty);
    EXPECT_EQ(program[11].target, 14);
    EXPECT_EQ(program[14].code, kDPKPSReturn);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
