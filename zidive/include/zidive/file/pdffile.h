// A PDF file: the owner of its cross-reference table and of the objects read
// from or written to it, and the error context of those objects.
//
// Open reads the frame of an existing file (header, the chain of
// cross-reference sections, trailer values); objects are parsed only when
// first needed, directly from their position or out of an object stream, of
// which the decoded data of the ten most recently used is kept.
//
// Create starts a new file on a stream; Open with update appends a new
// revision to an existing one. Objects are written as they are stored, small
// ones collected into object streams when the file uses them; Flush writes
// what is pending, the cross-reference section and the trailer, ending a
// revision.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "radeze/bsecommon.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/file/pdfobjectrecovery.h"
#include "zidive/file/pdfxref.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CIndirectObject;
class CFileWriter;
class CObjectStream;
class CParser;
class CSecurityHandler;
class CTextString;

// Makes both identifiers 16 random bytes when either is shorter than that.
void CreateIDsIfEmpty(std::pair<CString, CString>& identifiers);

class CFile : public ZAZ::CBasicErrorContext,
              public ZAZ::CEventCaller<CFileEventListener>,
              public IObjectRecovery {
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
    // Where the header stood before a rebuild, which counts positions from
    // the input's first byte: what the file writes after it counts from the
    // header, as the file's readers do. 0 without a rebuild.
    long long GetRebuiltHeaderOffset() const { return m_nRebuiltHeaderOffset; }
    // Stream lengths given by reference as the parser settled them, by
    // object number: a chain of streams each taking its Length from the next
    // would otherwise be parsed down the chain again at every load. Valid for
    // the data after the "stream" keyword at position (file positions).
    struct CStreamLength {
        long long nPosition;
        long long nLength;
        // The Length given was wrong; the length is where the data end.
        bool bCorrected;
    };
    std::optional<CStreamLength> FindStreamLength(int number, long long position) const;
    void KeepStreamLength(int number, const CStreamLength& length) { m_streamLengths[number] = length; }
    // The version of the header.
    const ZAZ::CMajorMinorVersion& GetVersion() const { return m_version; }
    // The version as read from the header, unchecked.
    void SetHeaderVersion(const ZAZ::CMajorMinorVersion& version) { m_version = version; }
    // Sets the version of a file being written; false, changing nothing, for
    // a version that is no PDF version. Raising the version once the header
    // is written names the new one in the catalog instead.
    bool SetVersion(const ZAZ::CMajorMinorVersion& version);
    // Whether the line after the header is a comment of four bytes from 0x80.
    bool IsBinaryHeader() const { return m_bBinaryHeader; }
    void SetBinaryHeader(bool binary) { m_bBinaryHeader = binary; }
    // For each revision read, the input position just after its "%%EOF" line.
    std::vector<long long>& GetRevisionEnds() { return m_revisionEnds; }

    // Opens an existing file: header, cross-reference sections from the
    // newest revision back, trailer values. With update, new revisions will be
    // appended to stream. A file that cannot be read is closed again.
    virtual bool Open(IByteStream* stream, bool update);
    // Prepares a new, empty file written to stream. The first identifier is
    // id, or random when id is empty; the second is always random. With
    // objectStreams, small objects go into object streams from version 1.5
    // on.
    virtual bool Create(IByteStream* stream, const CString& id, bool objectStreams);
    // Flushes what was written, then releases the streams, the parser, the
    // trailer values and the object streams, leaving the file ready for
    // another Open or Create. False for a file without input, or when the
    // flush failed.
    virtual bool Close();
    // FDF files share the syntax of PDF files. Their header reads "%FDF-",
    // and their objects are found by scanning the whole file, as FDF files
    // usually come without cross-reference data; the last trailer found
    // must name a root that loads. Failures are reported as Open reports
    // them, and the file is closed again.
    bool OpenFdf(IByteStream* stream, bool update);
    // A new FDF file on stream, its header (version 1.2 and the binary
    // comment) written at once. It is written without cross-reference data,
    // as ISO 32000-1 (12.7.8) allows for FDF: the objects, then a trailer
    // naming the root alone, only when an object was written. Never
    // encrypted, no object streams.
    bool CreateFdf(IByteStream* stream);
    bool IsFdf() const { return m_bFdf; }
    // Encrypts what is written from now on with handler (owned); its
    // Encrypt dictionary is written at once, unencrypted. Refused for an
    // opened file, whose revisions are already written.
    bool Secure(CSecurityHandler* handler);
    // Whether Open completed.
    bool IsOpened() const { return m_bOpened; }
    // Opens the security handler of an encrypted file with password; true at
    // once for a file that is not encrypted.
    bool Authenticate(const CTextString& password);
    bool IsEncrypted() const { return m_encrypt != nullptr; }
    CSecurityHandler* GetHandler() const { return m_pHandler.get(); }
    // Whether the numbered object (number below 1: a trailer or a section
    // read at a position) is stored in clear although the file is
    // encrypted: its strings and stream data alike. type is its dictionary's
    // Type. So are the Encrypt dictionary, cross-reference streams, and the
    // metadata stream when the handler leaves metadata in clear; readers and
    // the writer both ask here.
    bool IsStoredInClear(int number, const CObjectPtr& type) const;
    // The same for a numbered object whose value is at hand.
    bool IsStoredInClear(const CObjectPtr& object) const;

    // 0 none yet, 1 table, 2 stream, 3 table with an additional stream.
    enum TXRefKind : int { eXRefNone = 0, eXRefTable = 1, eXRefStream = 2, eXRefHybrid = 3 };
    TXRefKind GetXRefKind() const { return m_xrefKind; }
    bool IsUsingObjectStreams() const { return m_bUseObjectStreams; }
    // The position given after the last "startxref".
    long long GetStartXRef() const { return m_nStartXRef; }
    // The newest trailer read (a dictionary or a cross-reference stream) and
    // the values of its entries, each from the newest trailer that has it.
    const CObjectPtr& GetTrailer() const { return m_trailer; }
    const CObjectPtr& GetRoot() const { return m_root; }
    const CObjectPtr& GetInfo() const { return m_info; }
    // The catalog and the Info dictionary that the next trailer names.
    void SetRoot(const CObjectPtr& root) { m_root = root; }
    void SetInfo(const CObjectPtr& info) { m_info = info; }
    const CObjectPtr& GetEncrypt() const { return m_encrypt; }
    // The first object of a linearized file; null for another file.
    const CObjectPtr& GetLinearizationObject() const { return m_linearization; }

    // The end of revision index (oldest first); null outside the revisions.
    const long long* GetRevision(int index) const;
    // The bytes of the file as they were after revision index; null outside
    // the revisions.
    CByteStreamPtr GetRevisionData(int index);

    // The identifiers: the first, and a digest of both. Those of a new
    // file without security handler are made random first when either is
    // shorter than 16 bytes; those of an opened file are never replaced
    // (one that has none and is not encrypted gets them with its first
    // update).
    const CString& GetDocumentID();
    std::uint64_t GetID();
    // The two strings of the trailer's ID, as read.
    const std::pair<CString, CString>& GetIdentifiers() const { return m_ids; }

    // Drops the values of every object and object stream read so far: they
    // are read again on their next use (after a password was accepted, this
    // time decrypted).
    void UnloadAll();

    // Scans the whole file for object headers and trailers. Without keep the
    // table is rebuilt from what is found; with keep it stays as it is and
    // the positions that differ from it are kept aside, taken over one by one
    // by RecoverObject. With needTrailer the last trailer found becomes the
    // file's and must name a catalog that loads. Object streams and
    // cross-reference streams found count too: the objects of the former are
    // indexed, the dictionaries of the latter are trailers.
    bool RecoverXRefTable(bool keep, bool needTrailer);
    // Moves the correction the scan found for number into the table (running
    // the scan first when it has not run since opening); false when there is
    // none.
    bool RecoverObject(int number) override;

    // Loads the value of one of this file's numbered objects, telling the
    // listeners first.
    bool LoadObject(const CObjectPtr& object);
    // Writes a dirty numbered object now, or hands it to an object stream;
    // withReferences first writes the dirty objects its value refers to.
    // Clean and locked objects are left alone.
    virtual bool StoreObject(const CObjectPtr& object, bool withReferences);
    // Writes the pending object streams, the cross-reference section and the
    // trailer of the current revision; true at once when nothing was written
    // or changed since the last flush. A new file's objects must have been
    // stored before (those changed after a flush are stored again here); an
    // updated file's dirty objects are stored here.
    bool Flush();
    // Writes the pending object stream of category now; true when there is
    // none.
    bool FlushObjectStream(TObjStmCategory category);
    // Fill in the byte range and the contents of a signature whose
    // placeholders were written; false when the values do not fit.
    bool UpdateByteRange(const CObjectPtr& byteRange);
    bool UpdateSignature(const CObjectPtr& contents);
    // Something was written since the last flush.
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }
    // Bytes that object streams saved against a cross-reference table and
    // objects written one by one.
    long long GetSavedBytes() const;
    void AddSavedBytes(long long count);

    // Sets the file's security handler aside for its life (nothing written
    // meanwhile is encrypted) and puts it back at its end.
    class CHandlerSetAside {
    public:
        explicit CHandlerSetAside(CFile* file);
        CHandlerSetAside(const CHandlerSetAside&) = delete;
        CHandlerSetAside& operator=(const CHandlerSetAside&) = delete;
        ~CHandlerSetAside();

    private:
        CFile* m_pFile;
        std::unique_ptr<CSecurityHandler> m_pHandler;
    };

    // The numbered object of the table, created on first use.
    CObjectPtr GetObject(int number, int generation) { return m_xrefTable.GetEntry(number, generation); }
    // The object (number, generation) when the table has it; otherwise, or
    // for number 0, a new dirty object with the next free number for number 0.
    CObjectPtr CreateObject(int number, int generation, TObjStmCategory category);
    CXRefTable& GetXRefTable() { return m_xrefTable; }
    // The object reached from start (the catalog when start is null) along
    // path: "/Key" selects a dictionary entry, "[n]" an array element. Null
    // for a malformed path or a step that leads nowhere.
    CObjectPtr GetObject(const CObjectPtr& start, const char* path);
    // Every object stream of the file, ordered by number, including those
    // that no object was loaded from yet.
    const std::vector<std::unique_ptr<CObjectStream>>& GetObjectStreams();

    const CCompliance* GetValidateCompliance() const { return &m_validateCompliance; }
    void SetValidateCompliance(TPDFCompliance code, bool strict);
    bool IsStrictValidation() const { return m_bStrictValidation; }

    // The name used in messages: the one set, else the input stream's; null
    // when there is neither.
    void SetFileName(const char* name);
    const char* GetFileName() const;
    // The stream written to; present only for a file that may be written.
    IByteStream* GetOutputStream() const { return m_outputStream; }

    // Object associations, called on the output file: which output object
    // each object of an input file was copied to.
    bool AddInputFile(CFile* input);
    void RemoveInputFile(CFile* input);
    // Forgets every input file with its associations.
    void RemoveInputFiles();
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
    long long m_nRebuiltHeaderOffset = 0;
    // A cross-reference section of the chain of revisions: a stream, or the
    // position of a table.
    struct CSection {
        CObjectPtr stream;
        long long nPosition;
    };

    void ReportCode(TPDFErrorCode code, int objectNumber = 0);

    // Attaches the stream, makes the parser and reads the header (of an FDF
    // file with fdf); reports and closes when either fails.
    bool BeginReading(IByteStream* stream, bool update, bool fdf);
    // Empties the table and the trailer values for a file being opened.
    void ForgetTable();
    // Keeps the first object as the linearization dictionary when it is one
    // and its length is the file's.
    void CheckLinearization();
    // Walks the trailers from the newest revision back; false when the walk
    // stopped early.
    bool ReadTrailerChain(std::vector<CSection>& sections);
    // Whether trailer may stand in the chain.
    bool IsTrailerAccepted(const CObjectPtr& trailer);
    // The position of the trailer's Prev, -1 without one; false for a Prev
    // that is no direct number.
    static bool PreviousPosition(const CObjectPtr& trailer, long long& position);
    void TakeTrailer(const CObjectPtr& trailer, bool first);
    void AddSection(const CObjectPtr& trailer, long long position, std::vector<CSection>& sections);
    // Loads the sections, oldest first; false when one failed (someLoaded
    // tells whether any loaded before).
    bool LoadSections(const std::vector<CSection>& sections, bool& someLoaded);
    // Strict checks of the stream section index.
    void CheckStreamSection(const CObjectPtr& stream, const std::vector<CSection>& sections,
                            std::size_t index);
    // The number of the object whose header is at position; 0 for none.
    int ObjectNumberAt(long long position);
    // Drops in-use entries without position; decides on and runs the repair.
    bool RepairIfNeeded(bool repairNeeded, bool someLoaded);
    // Removes in-use entries that name no position (objects only referred
    // to), then unloads what may hold them.
    void DropEntriesWithoutPosition();
    // Unloads every object of the table (those that are clean and unlocked).
    void UnloadObjects();
    bool IsRootLoadable();
    bool IsRootLoadableAfterAuthentication();
    // Reverses the revision ends into file order, without the first-page
    // section of a linearized file.
    void FinishRevisions();
    // Raises the version to the catalog's Version.
    void ApplyCatalogVersion();
    // Tells handlers that take every message about an unknown version or one
    // below the validated conformance's.
    void CheckVersion();

    // The loaded object stream numbered number, created on first use; null
    // when the table has no such stream.
    CObjectStream* FindObjectStream(int number);
    // A new object stream over object, which no stream of the file holds.
    CObjectStream* AddObjectStream(const CObjectPtr& object);
    long long CountObjectStreams() const { return static_cast<long long>(m_objectStreams.size()); }
    // Moves stream to the front of the decoded-data cache.
    void KeepDecoded(CObjectStream* stream);
    void DropObjectStreams();
    bool LoadCompressed(CIndirectObject& object, int streamNumber);
    // The index of object number in stream: the table's, or where the
    // stream's header numbers it when the two disagree (reported).
    int IndexInStream(CObjectStream& stream, int number);

    // The number and generation of a new object: the next number after the
    // table's, or within the numbers a reader takes an unused one, then a
    // deleted one with its next generation; {0, 0} when none is left.
    std::pair<int, int> NewObjectNumber();
    // Whether the identifiers may still be made random.
    bool MayReplaceIdentifiers() const { return !m_bOpened && m_pHandler == nullptr; }
    // Gives an opened file without identifiers random ones; false when the
    // system has no random bytes.
    bool DrawMissingIdentifiers();

    // What the repair scan met besides object headers, in file order: a
    // trailer dictionary, an object stream, a cross-reference stream or an
    // object whose Type is Catalog.
    struct CRepairFinding {
        enum TKind { eTrailer, eObjectStream, eXRefStream, eCatalog } kind;
        CObjectPtr trailer;
        int nNumber;
        int nGeneration;
        long long nOffset;
    };
    class CRepairScan;

    // An entry of the sections read, kept through a rebuild of the table.
    struct CSectionEntry {
        int nNumber;
        CXRefTable::TEntryKind kind;
        long long nFirst;
        int nSecond;
    };
    // The entries the sections listed (free ones only when listed so).
    std::vector<CSectionEntry> SectionEntries();
    // Puts the sections' entries over what the rebuilding scan found, the
    // positions of the former header offset made absolute.
    void KeepSectionEntries(const std::vector<CSectionEntry>& entries, long long headerOffset);
    // Records the object header (number, generation) found at offset.
    void RecoverObjectHeader(int number, int generation, long long offset, bool keep);
    // Whether the table's object (number, generation) is where the table
    // says, though a header of it was found at another offset.
    bool IsEntryStanding(int number, int generation, long long offset);
    // Whether "number generation obj" stands at position.
    bool IsObjectHeaderAt(int number, int generation, long long position);
    // Indexes the objects of the object stream found; the objects found
    // directly keep their place.
    void RecoverObjectStream(const CRepairFinding& found, bool keep);
    // The trailer a finding stands for; null when it is none.
    CObjectPtr RecoveredTrailer(const CRepairFinding& found);
    void TakeRecoveredTrailer(const CObjectPtr& trailer);
    // The rebuilt table's object for a reference value; other values as
    // they are.
    CObjectPtr FromRebuiltTable(const CObjectPtr& value);
    // Moves the correction of a numbered object known only by reference.
    void TakeCorrection(const CObjectPtr& value);
    // Makes the last catalog the scan found the Root, when the trailers'
    // Root gives none.
    void TakeFoundCatalog(const std::vector<CRepairFinding>& findings);
    // Reports and answers false unless the Root is usable after a repair.
    bool CheckRecoveredRoot();
    void NotifyRecovered();

    CXRefTable m_xrefTable;
    // Corrections found by a scan that kept the table.
    CXRefTable m_repairTable;
    TXRefKind m_xrefKind = eXRefNone;
    long long m_nStartXRef = 0;
    bool m_bUseObjectStreams = false;
    // In the order they were met, found by their numbers through the index:
    // streams are met in the order a file's objects refer to each other, and
    // keeping them ordered by number moved long runs of them for each one
    // met. They are put in order of their numbers only when listed.
    std::vector<std::unique_ptr<CObjectStream>> m_objectStreams;
    std::unordered_map<int, CObjectStream*> m_objectStreamIndex;
    bool m_bObjectStreamsInOrder = true;
    // Decoded object streams kept, oldest first, with the decoded bytes each
    // read. Beyond the budget the oldest are unloaded: it holds the objects
    // of several hundred typical streams, so that files interleaving their
    // streams decode each once.
    static constexpr long long kDecodedObjectStreamBytes = 16LL << 20;
    std::deque<std::pair<CObjectStream*, long long>> m_decodedObjectStreams;
    long long m_nDecodedObjectStreamBytes = 0;
    // The object stream an object was loaded from last; the others keep only
    // their data.
    CObjectStream* m_pLastReadObjectStream = nullptr;
    CObjectPtr m_trailer, m_root, m_encrypt, m_info;
    std::pair<CString, CString> m_ids;
    CObjectPtr m_linearization;
    long long m_nLinearizedLength = 0;
    std::unique_ptr<CParser> m_pParser;
    // Loading one object may load others first (an indirect stream Length,
    // the object stream holding it), each a level deeper on the stack: a
    // hostile chain of them nests as deep as it is long. Sound files nest a
    // few levels; deeper loads, and loads of a number already loading, fail.
    static constexpr std::size_t kMaxLoadDepth = 64;
    std::vector<int> m_loadingObjects;
    std::unordered_map<int, CStreamLength> m_streamLengths;
    // Where NewObjectNumber looks for an unused number within the limit, and
    // for a deleted one.
    int m_nUnusedNumberFrom = 1;
    int m_nReusedNumberFrom = 1;
    bool m_bOpened = false;
    bool m_bRepairScanDone = false;
    // The table was rebuilt by the repair scan since the file was opened and
    // no section has stated it yet: the file's own sections are wrong or
    // missing, so the next section lists every object and names none of them.
    bool m_bTableRebuilt = false;
    bool m_bModified = false;
    std::unique_ptr<CSecurityHandler> m_pHandler;
    // The generator, pending object streams and revision state of writing.
    std::unique_ptr<CFileWriter> m_pWriter;
    std::vector<long long> m_revisionEnds;
    bool m_bBinaryHeader = true;
    bool m_bFdf = false;
    ZAZ::CMajorMinorVersion m_version{1, 4};
    CCompliance m_validateCompliance;
    bool m_bStrictValidation = false;
    std::vector<CInputFile> m_inputFiles;
    std::vector<CFile*> m_outputFiles;
    int m_nNextInputFileNo = 0;
    std::string m_fileName;

    friend class CFileWriter;
};

}  // namespace PDF
