// An interpreter of PostScript programs, in practice Type 1 font programs,
// only as far as needed to collect their dictionaries as PDF values.
//
// Parse reads the program's tokens with the scanner, turns literal values
// into PDF objects (arrays and procedures both become arrays), keeps an
// operand stack and a dictionary stack, implements the definition, dictionary
// and stack operators itself and hands every other operator to OnOperator of a
// subclass. Procedures are stored, never executed. A few rules recover the
// font dictionary and the Private dictionary of the usual Type 1 layouts.
//
// The program comes from untrusted files, so the interpretation is bounded:
// nested values end at kMaxNesting levels, the arrays that "array" creates
// hold no more entries in all than the program has bytes, the stacks are
// fixed arrays (a value pushed onto a full stack is dropped, popping an empty
// one gives an empty value), and a container is never stored inside itself,
// so no reference cycle forms. What is refused is logged. A parser holds its
// scanner of about 64 KiB: allocate it on the heap.
#pragma once

#include <cstdint>

#include "zidive/fontfile/psscanner.h"
#include "zidive/object/pdfobject.h"

namespace PS {

class CParser {
public:
    // Collection values nested deeper end there, as if the data ended.
    static constexpr int kMaxNesting = 64;
    static constexpr int kMaxOperands = 50;
    static constexpr int kMaxDictionaries = 20;

    explicit CParser(ZAZ::IByteStream* stream);
    virtual ~CParser();
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // Releases the current dictionary and both stacks; the font and Private
    // dictionaries stay. An override releases its own state and calls this.
    virtual void Clear();
    // Called for every executable name that is no keyword and every keyword
    // this class does not implement; true when it handled the operator. It
    // may use the stacks, the current dictionary and the scanner's stream.
    virtual bool OnOperator(CScanner::TToken token, const char* name) = 0;

    // Interprets the whole program from the start of the stream; an operator
    // neither this class nor OnOperator knows is skipped with the operands
    // pushed since the operator before it, and the first such is logged.
    // Reads the program to its end or its closefile, and ends with Clear.
    void Parse();

    // The value that starts at the current token, leaving the scanner on the
    // token after it; empty for null, at the end of the data and beyond
    // kMaxNesting. The flag tells nested readers they are inside a procedure.
    PDF::CObjectPtr ParseObject(bool inProcedure);
    PDF::CObjectPtr ParseArray(bool inProcedure);
    PDF::CObjectPtr ParseProcedure(bool inProcedure);
    PDF::CObjectPtr ParseDictionary(bool inProcedure);

    void Push(const PDF::CObjectPtr& value);
    PDF::CObjectPtr Pop();
    void PushDictionary(const PDF::CObjectPtr& dictionary);
    PDF::CObjectPtr PopDictionary();
    // Positions the scanner's stream; false when it cannot be positioned.
    bool Seek(long long position);

    // Store a value as "def" and "put" do, unless that would put a container
    // inside itself (directly or through the values it holds): then nothing
    // is stored and the refusal is logged. A dictionary takes the value under
    // key; an array at index, when that lies inside it. False when nothing
    // was stored.
    bool StoreEntry(const PDF::CObjectPtr& dictionary, const char* key, const PDF::CObjectPtr& value);
    bool StoreElement(const PDF::CObjectPtr& array, int index, const PDF::CObjectPtr& value);

protected:
    CScanner m_scanner;
    std::int32_t m_nDictionaries = 0;
    std::int32_t m_nOperands = 0;
    // The target of "def"; it is not itself on the dictionary stack.
    PDF::CObjectPtr m_pCurrentDict;
    PDF::CObjectPtr m_aDictionaries[kMaxDictionaries];
    // An empty entry is the PostScript null, also what "mark" pushes.
    PDF::CObjectPtr m_aOperands[kMaxOperands];
    // The dictionaries current when /FontName and /BlueValues were first met.
    PDF::CObjectPtr m_pFontDict;
    PDF::CObjectPtr m_pPrivateDict;

private:
    // Rewinds the program, renews the run's budgets and reads the first token.
    void StartRun();
    bool IsValueToken() const;
    // Pushes the value at the current token, after the rules for its name.
    void PushValue();
    // Runs a keyword this class implements; false for any other.
    bool RunKeyword(CScanner::TToken token);
    void Begin();
    void Duplicate();
    void Exchange();
    void ApplyNameRules(const char* name);
    void SkipToCurrentFile();
    void SkipSystemDictionary();
    void Define();
    void NewArray();
    void Index();
    void Get();
    void Put();
    void Known();
    void Where();
    void ConvertToName();
    void ClearToMark();
    void Discard(int count);
    void SkipOperator();
    // Whether container may take value: false, logged, when value holds
    // container or the run's budgets for stored containers are spent.
    bool MayHold(const PDF::CObjectPtr& container, const PDF::CObjectPtr& value);
    // The array, procedure or dictionary at the current token, or empty when
    // it lies too deep.
    PDF::CObjectPtr ParseCollection(bool inProcedure);
    PDF::CObjectPtr ParseElements(CScanner::TToken closing, bool inProcedure);

    // What "array" and stores of containers may still use in this run.
    long long m_nArrayBudget = 0;
    long long m_nContainmentVisits = 0;
    long long m_nStoredContainers = 0;
    int m_nNesting = 0;
    bool m_bNestingLogged = false;
    bool m_bIndexTwoUsed = false;
    bool m_bUnknownOperatorLogged = false;
    // The operand count the last operator left: what is pushed above it are
    // the next operator's operands.
    std::int32_t m_nOperandsAfterOperator = 0;
};

}  // namespace PS
