// The PostScript calculator of calculator functions: the program text read
// once into a flat array of code items, and run on an operand stack for each
// evaluation.
//
// A procedure item is followed directly by its body (nested procedures
// inline), so skipping a procedure means skipping its body length. Reading
// stops at the first name that is no operator or malformed number ("Error
// token"); what was read so far is the program. Running follows the
// calculator operators with 32-bit integers that wrap, reals and booleans;
// errors are logged and end the running procedure, or leave a defined stack
// and let it go on. Everything a hostile program could make grow is bounded
// by the constants below.
#pragma once

#include <vector>

#include "radeze/bsebufferedstream.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CCalculator {
public:
    // The operand stack of the calculator language.
    static constexpr int kStackSize = 200;
    // Procedures inside procedures, both as written and as run by if and
    // ifelse: real programs nest a few levels; a procedure that runs copies
    // of itself must stop.
    static constexpr int kMaxNesting = 100;
    // Code items of a program: real programs hold tens to hundreds.
    static constexpr int kMaxCodeItems = 65536;
    // Items run by one evaluation: a program runs each of its items once
    // unless it duplicates procedures to run them again, which no real one
    // does, so a program cannot multiply its own length.
    static constexpr int kMaxSteps = kMaxCodeItems;

    enum TKind : int { eBoolean = 0, eInteger = 1, eReal = 2, eOperator = 3, eProcedure = 4 };

    // A code item or stack entry.
    struct COperand {
        TKind kind;
        union {
            bool boolean;
            int integer;
            double real;
            int opcode;
            struct {
                int first;   // index of the first item of the body
                int length;  // items of the body
            } procedure;
        };
    };

    // Reads the program from stream (null or invalid: an empty program).
    explicit CCalculator(IByteStream* stream);
    virtual ~CCalculator() = default;
    CCalculator(const CCalculator&) = delete;
    CCalculator& operator=(const CCalculator&) = delete;

    // Runs the program on the inputs (pushed as reals) and pops the top
    // operands into the outputs from the last one down; outputs without an
    // operand (or with a procedure) are not written. False, without writing,
    // when the program stopped on an error at its outer levels.
    bool Calculate(const double* in, int inputs, double* out, int outputs);
    // Runs the body of procedure at nesting depth; false when an error
    // stopped it.
    bool ExecuteProcedure(const COperand& procedure, int depth);

    // The code: item 0 is the outermost procedure that holds the program.
    const std::vector<COperand>& GetCode() const { return m_code; }

private:
    // Token kinds beyond the opcodes 0 to 41.
    enum TToken : int {
        eTokenBegin = 42,
        eTokenEnd = 43,
        eTokenError = 44,
        eTokenInteger = 45,
        eTokenReal = 46,
        eTokenNone = 48,
        eTokenEndOfProgram = 49,
    };

    int Peek();
    void Take() { m_nPeeked = kNothingPeeked; }
    void GetNextToken();
    void ReadNumber();
    void ReadName();
    void ParseProcedure(int nesting);
    COperand& AddCode(TKind kind);

    bool Push(const COperand& operand);
    bool Execute(int opcode, int depth);
    bool ExecuteArithmetic(int opcode);
    bool ExecuteStackOperator(int opcode);
    bool ExecuteConditional(int opcode, int depth);
    COperand& Top(int below = 0) { return m_stack[m_nStack - 1 - below]; }

    static constexpr int kNothingPeeked = -2;

    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_pStream;
    int m_nPeeked = kNothingPeeked;
    char m_szName[10] = {};
    int m_iValue = 0;
    double m_dValue = 0.0;
    int m_iToken = eTokenNone;
    COperand m_stack[kStackSize];
    int m_nStack = 0;
    int m_nSteps = 0;
    std::vector<COperand> m_code;
};

}  // namespace PDF
