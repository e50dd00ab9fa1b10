// The writing side of a file: the generator over its output, the object
// streams collecting small objects, and the end of each revision (pending
// object streams, the cross-reference section and the trailer). The file owns
// its writer, which reads and updates the file's table, trailer values and
// identifiers.
#pragma once

#include <array>
#include <memory>
#include <set>

#include "zidive/file/pdffile.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CGenerator;
class CObjectStream;

class CFileWriter {
public:
    explicit CFileWriter(CFile& file);
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;
    ~CFileWriter();

    // A new file: the header goes before its first object, and it has no
    // revisions to separate.
    void BeginNewFile();
    // An opened file: its header is written; with update, the first object
    // written starts a new revision after a separator.
    void BeginOpenedFile(bool update);
    // Where the objects of the next revision begin, relative to the header:
    // the end of an opened file.
    void SetRevisionStart(long long position) { m_nRevisionStart = position; }
    // Writes the header of a new file now rather than before its first
    // object; false when the output fails.
    bool WriteHeader();
    // Drops the generator when the file closes.
    void End();
    // The file dropped its object streams.
    void ForgetPendingObjectStreams();
    bool IsHeaderWritten() const { return m_bHeaderWritten; }
    long long GetSavedBytes() const { return m_nSavedBytes; }
    void AddSavedBytes(long long count) { m_nSavedBytes += count; }

    // What CFile's functions of the same names do.
    bool StoreObject(const CObjectPtr& object, bool withReferences);
    bool Flush();
    bool FlushObjectStream(TObjStmCategory category);
    bool UpdateByteRange(const CObjectPtr& byteRange);
    bool UpdateSignature(const CObjectPtr& contents);
    bool UpdateHeaderVersion(const ZAZ::CMajorMinorVersion& was, const ZAZ::CMajorMinorVersion& version);

private:
    CGenerator& Generator();
    // The header of a new file, or the separator before a new revision of an
    // updated one, when not yet written.
    void BeginRevision();
    bool DoStoreObject(const CObjectPtr& object, bool withReferences);
    // Writes one object directly or into an object stream; one that fails
    // is kept among the unwritten.
    bool WriteObject(const CObjectPtr& object);
    bool TryWriteObject(const CObjectPtr& object);
    // Stores once more each object whose writing failed and that is still
    // unwritten: a revision must not end as complete without it.
    bool StoreUnwritten();
    // False, reported, for an object that would have to be encrypted
    // without a key.
    bool MayWrite(const CObjectPtr& object);
    // Whether object may go into an object stream.
    bool IsCompressible(const CObjectPtr& object);
    // Whether a direct value holds a signature placeholder.
    static bool HoldsPlaceholder(const CObjectPtr& value);
    // The pending object stream of category, started when there is none.
    CObjectStream* PendingObjectStream(TObjStmCategory category);
    // Flushes the generator's buffered output; the parser then reads what
    // was written from position changedFrom on.
    bool FlushOutput(long long changedFrom);
    bool FlushPendingObjectStreams();
    // A rebuild may have found objects before the header, which no position
    // counted from the header reaches: they are written anew, to be listed
    // by the complete section (one that does not load is listed as free).
    void RenewObjectsBeforeHeader();
    CObjectPtr BuildTrailer(long long previous);
    // The end of an FDF file: its trailer naming the root, with no
    // cross-reference data.
    bool FinishFdf();
    void CarryTrailerEntries(const CObjectPtr& trailer);
    // Whether the section of the revision is written as a stream.
    bool ChooseXRefStream(long long position);
    // Whether the table holds objects of object streams.
    bool HasCompressedEntries();
    // Writes the cross-reference section at position and the trailer;
    // complete, every entry of the table (as for a new file) in a form that
    // can state them all.
    bool GenerateSection(const CObjectPtr& trailer, long long position, long long revisionStart,
                         bool complete);

    CFile& m_file;
    std::unique_ptr<CGenerator> m_pGenerator;
    // The object stream collecting objects of each category, or null.
    std::array<CObjectStream*, kNoObjectStream> m_pendingObjectStreams{};
    // A flush is storing the revision's objects: object streams begun now
    // are locked like those collecting before.
    bool m_bStoringRevision = false;
    // The numbers of the objects whose writing failed since the last flush.
    std::set<int> m_unwritten;
    bool m_bHeaderWritten = false;
    bool m_bRevisionSeparatorWritten = false;
    long long m_nSavedBytes = 0;
    // Where the objects of the revision being written begin, relative to the
    // header like every object position: the end of an opened file, 0 for a
    // new one.
    long long m_nRevisionStart = 0;
};

}  // namespace PDF
