// A PDF file: the owner of its cross-reference table and of the objects read
// from or written to it, and the error context of those objects.
//
// Reading and writing objects need the parser and the writer, which the file
// does not have yet: until then LoadObject and StoreObject fail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "radeze/bsecommon.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"
#include "zidive/pdfcompliance.h"
#include "zidive/pdfevents.h"
#include "zidive/pdfobject.h"
#include "zidive/pdfxref.h"

namespace PDF {

class CIndirectObject;

class CFile : public ZAZ::CBasicErrorContext, public ZAZ::CEventCaller<CFileEventListener> {
public:
    // The code of the conformance key (exact, case-sensitive); 0 for none.
    static TPDFCompliance ConvertCompliance(const char* key);
    static TPDFCompliance ConvertCompliance(const unsigned short* key);
    // The key of a conformance code; "unk" for a code outside the table.
    static void ConvertCompliance(TPDFCompliance code, std::string& key);
    static void ConvertCompliance(TPDFCompliance code, ZAZ::CBasicString<unsigned short>& key);

    // Errors go to context (not owned, may be null).
    explicit CFile(ZAZ::IErrorContext* context);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Leaves every file it is associated with.
    ~CFile() override;

    // Attaches the stream read from; with update, the stream becomes the
    // output and an independent duplicate of it the input. False, changing
    // nothing, for a stream that is absent or not valid; false with no input
    // when the duplicate is not valid.
    bool SetStream(IByteStream* stream, bool update);
    // The input stream is present and valid.
    bool IsOpen() const { return ZAZ::IsValidPointer(m_inputStream.Get()) && m_inputStream->IsValid(); }
    IByteStream* GetInputStream() const { return m_inputStream; }

    // Position of the header in the input; every file position is relative
    // to it.
    long long GetHeaderOffset() const { return m_nHeaderOffset; }
    void SetHeaderOffset(long long offset) { m_nHeaderOffset = offset; }
    // The version of the header.
    const ZAZ::CMajorMinorVersion& GetVersion() const { return m_version; }
    void SetVersion(const ZAZ::CMajorMinorVersion& version) { m_version = version; }
    // Whether the line after the header is a comment of four bytes from 0x80.
    bool IsBinaryHeader() const { return m_bBinaryHeader; }
    void SetBinaryHeader(bool binary) { m_bBinaryHeader = binary; }
    // For each revision read, the input position just after its "%%EOF" line.
    std::vector<long long>& GetRevisionEnds() { return m_revisionEnds; }

    // Loads the value of one of this file's numbered objects, telling the
    // listeners first.
    bool LoadObject(const CObjectPtr& object);
    // Writes a numbered object now and records its new position.
    virtual bool StoreObject(const CObjectPtr& object, bool withReferences);

    // The numbered object of the table, created on first use.
    CObjectPtr GetObject(int number, int generation) { return m_xrefTable.GetEntry(number, generation); }
    // The object (number, generation) when the table has it; otherwise, or
    // for number 0, a new dirty object with the next free number for number 0.
    CObjectPtr CreateObject(int number, int generation, TObjStmCategory category);
    CXRefTable& GetXRefTable() { return m_xrefTable; }

    const CCompliance* GetValidateCompliance() const { return &m_validateCompliance; }
    void SetValidateCompliance(TPDFCompliance code, bool strict);
    bool IsStrictValidation() const { return m_bStrictValidation; }

    // The name used in messages; null when none was set.
    void SetFileName(const char* name);
    const char* GetFileName() const { return m_fileName.empty() ? nullptr : m_fileName.c_str(); }
    // The stream written to; present only for a file that may be written.
    IByteStream* GetOutputStream() const { return m_outputStream; }

    // Object associations, called on the output file: which output object
    // each object of an input file was copied to.
    bool AddInputFile(CFile* input);
    void RemoveInputFile(CFile* input);
    // -1 for a file that is not registered.
    int GetInputFileNo(CFile* input) const;
    void SetAssociation(CFile* input, int inputNumber, int outputNumber);
    void RemoveAssociation(CFile* input, int inputNumber);
    void RemoveAssociation(CFile* input, const CObjectPtr& inputObject);
    CObjectPtr GetOutputObject(CFile* input, int inputNumber);
    // The associated output object, or a new one associated with inputNumber
    // (created tells which).
    CObjectPtr CreateOutputObject(CFile* input, int inputNumber, bool& created, TObjStmCategory category);
    // Called on the input file.
    bool AddOutputFile(CFile* output);
    void RemoveOutputFile(CFile* output);

protected:
    // Adds "File" with the file name.
    void OnAddContextInfo(ZAZ::CContextError* error) override;
    // Parses the object from the file or its object stream and puts value and
    // stream object in place.
    virtual bool ParseObject(CIndirectObject& object);
    // Leaves every input and output file.
    void DissolveAssociations();

    CByteStreamPtr m_inputStream;
    CByteStreamPtr m_outputStream;

private:
    struct CInputFile {
        CFile* pFile;  // null for a free slot
        CObjectMap map;
        int nNumber;
    };

    CInputFile* FindInput(CFile* input);
    const CInputFile* FindInput(CFile* input) const;
    // The map of input, logging why there is none.
    CObjectMap* InputMap(CFile* input);

    long long m_nHeaderOffset = 0;
    CXRefTable m_xrefTable;
    std::vector<long long> m_revisionEnds;
    bool m_bBinaryHeader = true;
    ZAZ::CMajorMinorVersion m_version{1, 4};
    CCompliance m_validateCompliance;
    bool m_bStrictValidation = false;
    std::vector<CInputFile> m_inputFiles;
    std::vector<CFile*> m_outputFiles;
    int m_nNextInputFileNo = 0;
    std::string m_fileName;
};

}  // namespace PDF
