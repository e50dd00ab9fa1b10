// Byte streams on operating-system files, their duplicates and temporary files.
//
// A CFileStream is a reference-counted stream on one descriptor, opened by
// path and access mode or wrapping an open descriptor; there is no close: the
// descriptor is closed when the last reference goes. Each read and write is
// exactly one system call (put a buffered stream on top). A regular file
// opened by path (not for appending) keeps a position of its own and
// transfers at it (pread, pwrite), so positioning it costs no call; other
// streams seek their descriptor, one call a seek.
// Opening, reading, writing and seeking replace the calling thread's last error
// (success or the failure) and report failures to the stream's error context;
// length, reset, skip and tell report nothing.
//
// Duplicates share the descriptor: while any exist, every member of the family
// keeps a position of its own and transfers at it (pread, pwrite), leaving the
// descriptor's position alone.
// A family belongs to one thread at a time.
//
// CTempFileStream is a read-write stream on a new file in the temporary folder
// (PDFTMPDIR, else TMP, else /tmp) named "qlc" plus six unique characters; the
// file is removed when the last stream using it goes.
#pragma once

#include <cstdint>

#include "radeze/bseerrorhandling.h"
#include "radeze/bsefile.h"
#include "radeze/bsefilter.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsetextstream.h"

namespace ZAZ {

class CFileStream : public CObject, public IBasicStream<unsigned char> {
public:
    //                   open flags               without a path
    enum TAccess : std::int32_t {
        eRead = 1,       // O_RDONLY                 standard input
        eWrite = 2,      // O_RDWR|O_CREAT|O_TRUNC   standard output
        eReadWrite = 3,  // O_RDWR                   not open
        eWriteLog = 4,   // O_RDWR|O_CREAT|O_TRUNC   standard error
        eAppend = 5,     // O_RDWR|O_CREAT|O_APPEND  not open
        eTemporary = 8,  // O_RDWR|O_CREAT|O_TRUNC   not open; removed at the end
    };

    // Files are created with the permissions 0664 less the umask. A folder is
    // refused (invalid, not reported) for every access but eRead. Other
    // access values open nothing.
    CFileStream(const char* path, TAccess access, IErrorContext* context);
    // Wraps `descriptor`, closed at the end unless it is 0, 1 or 2.
    CFileStream(int descriptor, TAccess access, bool seekable);
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;
    ~CFileStream() override;

    using IBasicStream<unsigned char>::IsValid;

    const CFile& GetFile() const { return m_file; }

    bool OnIsValid() const override { return m_descriptor != -1; }
    long long OnGetLength() const override;
    bool OnIsSeekable() const override { return m_bSeekable; }
    bool OnReset() override;
    bool OnSkip(unsigned long count) override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override { return kNeutralBufferSize; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    long OnRead2(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;
    bool OnIsFile() const override { return true; }
    const char* OnGetFileName() const override { return m_file.GetPath(); }
    // A new stream (no reference yet) on the same descriptor, starting at this
    // stream's current position.
    IByteStream* OnDuplicate() override;

protected:
    bool IsShared() const { return m_shareCount != 0; }
    // Transfers at m_logicalPosition (pread, pwrite) instead of the
    // descriptor's position.
    bool KeepsOwnPosition() const { return m_bOwnPosition || IsShared(); }
    bool OnDoSeek(long long position);

    CFile m_file;
    int m_descriptor = -1;
    TAccess m_access;
    bool m_bSeekable = false;
    // A regular file opened by path: nobody else uses the descriptor, so
    // positioning needs no system call.
    bool m_bOwnPosition = false;
    // Live duplicates sharing the descriptor; a duplicate's count never falls
    // to 0, so only the first stream of a family closes the descriptor.
    int m_shareCount = 0;
    long long m_logicalPosition = 0;
    IErrorContext* m_pContext = nullptr;

private:
    friend class CTempFileStream;
    friend class CDupFileStream;

    // Adopts the descriptor of a file just created under `path`.
    CFileStream(int descriptor, const char* path, TAccess access);

    void Open(const char* path);
    void OpenFailed(int code, const char* path);
    // Reports errno of a failed transfer or seek.
    void ReportFailure() const;
};

// A duplicate of a CFileStream; holds a reference to the first stream of its
// family and hands it back its plain position when the last duplicate goes.
class CDupFileStream : public CFileStream {
public:
    explicit CDupFileStream(CFileStream* parent);
    ~CDupFileStream() override;

    IByteStream* OnDuplicate() override;

private:
    CObjectPtr<CFileStream> m_parent;
};

// A read-write stream on a new temporary file; invalid when the file could not
// be made (logged as "Failed to create temporary file."). It is not a file to
// its users: OnIsFile is false and it has no name.
class CTempFileStream : public CDelegateFilter {
public:
    static constexpr int kNameSize = 400;

    CTempFileStream();

    bool OnIsFile() const override { return false; }
    const char* OnGetFileName() const override { return nullptr; }

private:
    char m_szName[kNameSize] = {};
};

// An error handler that prints into a log file, created or truncated, exactly
// as CStreamErrorHandler prints. When the file cannot be opened, the open
// failure is reported to the handler itself, which then prints nothing but
// still tracks codes. The file stream has no error context of its own, so a
// failing write cannot report back into the handler that is printing.
class CFileLogErrorHandler : public CStreamErrorHandler {
public:
    CFileLogErrorHandler(const char* path, CTextStream::TEncoding encoding);

private:
    CFileLogErrorHandler(const CObjectPtr<CFileStream>& file, CTextStream::TEncoding encoding);
};

// Creates a new empty file folder/prefix + six unique characters (folder null:
// the temporary folder) with the permissions 0600 and writes its path into
// buffer. False when the name does not fit or the file cannot be made.
bool get_temp_file_name(char* buffer, int size, const char* folder, const char* prefix);
// Writes the temporary folder into buffer; false (empty text) when it does not
// fit.
bool get_temp_path(char* buffer, int size);

}  // namespace ZAZ
