// Streams across the C interface: a host's descriptor as a library stream
// (CCAPIStreamAdapter), and a library stream handed out as a descriptor
// (FillStreamDescriptor).
#pragma once

#include <string>
#include <utility>

#include "calvorin_gantrel_c.h"
#include "radeze/bsecapi.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsestream.h"

// A library byte stream over the callbacks of a host's descriptor, copied at
// construction. The host's release callback runs when the adapter goes, which
// is after its last duplicate: once, after the library's last use.
//
// While duplicates live, the adapter and each duplicate keep a position of
// their own and seek the host stream to it before every read and write,
// unless the family's last transfer or seek left the host stream there; when
// the last duplicate goes, the host stream is put back where the adapter
// stood. An adapter and its duplicates are used by one thread at a time.
//
// Seek, skip, reset, Read2 and Write report a failure to the adapter's error
// context plug (no target until the stream's owner plugs one in) and store it
// as the thread's last error (0x80300062 seek, 0x80300060 read, 0x80300061
// write); a success leaves the last error at success. A read or write callback
// answering more than was asked, or less than -1, has failed.
class CCAPIStreamAdapter : public ZAZ::CObject, public ZAZ::IBasicStream<unsigned char> {
public:
    // Seeks the host stream to 0 (a failure is reported). Without a
    // descriptor every callback is missing.
    explicit CCAPIStreamAdapter(const TQlxSys_StreamDescriptor* descriptor);
    CCAPIStreamAdapter(const CCAPIStreamAdapter&) = delete;
    CCAPIStreamAdapter& operator=(const CCAPIStreamAdapter&) = delete;
    // A primary adapter calls the host's release callback.
    ~CCAPIStreamAdapter() override;

    using ZAZ::IBasicStream<unsigned char>::IsValid;

    ZAZ::CErrorContextPlug* GetErrorContextPlug() const { return m_pErrorContextPlug; }

    // Valid with a read or a write callback.
    bool OnIsValid() const override;
    bool CanRead() const { return m_descriptor.read != nullptr; }
    bool CanWrite() const { return m_descriptor.write != nullptr; }
    // Whether a read or write callback of the host stream failed, through
    // this adapter or a duplicate of it; a reader that then fails reports
    // its own failure, which would hide the host's.
    bool HasTransferFailed() const { return m_bTransferFailed; }
    long long OnGetLength() const override;
    bool OnIsSeekable() const override { return m_descriptor.seek != nullptr; }
    bool OnReset() override;
    bool OnSkip(unsigned long count) override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override { return kPreferredBufferSize; }
    // Reports nothing; 0 for a failure.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    // -1 for a failure; a count of 0 succeeds at once.
    long OnRead2(unsigned char* buffer, unsigned long count) override;
    // 0 for a failure.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;
    // A new stream (no reference yet) over the same host stream; null without
    // a seek callback or when invalid.
    IBasicStream<unsigned char>* OnDuplicate() override;
    // A stream over a path descriptor is a file named by its path.
    bool OnIsFile() const override { return !m_fileName.empty(); }
    const char* OnGetFileName() const override { return m_fileName.empty() ? nullptr : m_fileName.c_str(); }

protected:
    // The block size the library's buffered readers and writers take.
    static constexpr unsigned long kPreferredBufferSize = 8192;

    // Marks the constructor of a duplicate, which is no copy.
    struct TDuplicateOf {};
    // A duplicate of primary: its callbacks and a plug into its plug.
    CCAPIStreamAdapter(CCAPIStreamAdapter& primary, TDuplicateOf);

    // The adapter that talks to the host stream (itself for a primary).
    virtual CCAPIStreamAdapter& GetPrimary() { return *this; }

private:
    friend class CCAPIStreamAdapterDup;

    bool HasOwnPosition() const { return m_nDuplicates != 0; }
    // Moves the host stream to this adapter's own position.
    bool SeekHostToOwnPosition();
    // After a transfer at the own position: the position moves on by count,
    // and the host stands there; a failure leaves the host position unknown.
    void AdvanceOwnPosition(long long count);
    // Calls the seek callback; only 1 is success.
    bool SeekHost(long long position);
    // The result of a read or write callback for size bytes, -1 for any
    // failure (a missing callback too), which is recorded.
    long long Transfer(long long result, unsigned long size);
    // Reports the failure of code and stores it as the thread's last error.
    void ReportFailure(TPDFErrorCode code) const;
    static void ReportSuccess();
    bool Succeeds(bool success, TPDFErrorCode failureCode) const;

    TQlxSys_StreamDescriptor m_descriptor = {};
    std::string m_fileName;
    ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> m_pErrorContextPlug;
    long long m_position = 0;
    // In a primary adapter the number of living duplicates, in a duplicate 1.
    int m_nDuplicates = 0;
    // In a primary adapter with duplicates, where the host stream stands if
    // the family knows it: a transfer at a member's own position then needs
    // no seek when the host already stands there, as in sequential reading.
    bool m_bHostPositionKnown = false;
    long long m_hostPosition = 0;
    // In a primary adapter: see HasTransferFailed.
    bool m_bTransferFailed = false;
};

// A duplicate of a primary adapter; it holds the primary while it lives.
class CCAPIStreamAdapterDup : public CCAPIStreamAdapter {
public:
    explicit CCAPIStreamAdapterDup(CCAPIStreamAdapter& primary);
    // Gives the host stream back to the primary when it is the last duplicate.
    ~CCAPIStreamAdapterDup() override;

protected:
    CCAPIStreamAdapter& GetPrimary() override { return *m_pPrimary; }

private:
    ZAZ::CObjectPtr<CCAPIStreamAdapter> m_pPrimary;
};

// A host stream handed to a call that keeps it: the call owns it from its
// start, so a call refused before it wraps the stream (a document not
// usable, an argument refused) still runs the descriptor's release
// callback, as the adapter it would have made does when it goes. A Java
// stream's global reference is given back so.
class CHandedDescriptor {
public:
    explicit CHandedDescriptor(const TQlxSys_StreamDescriptor* descriptor) : m_pDescriptor(descriptor) {}
    CHandedDescriptor(const CHandedDescriptor&) = delete;
    CHandedDescriptor& operator=(const CHandedDescriptor&) = delete;
    ~CHandedDescriptor() {
        if (m_pDescriptor != nullptr && m_pDescriptor->release != nullptr)
            m_pDescriptor->release(m_pDescriptor->handle);
    }

    // The adapter that takes the stream over (one without callbacks for a
    // null descriptor).
    CCAPIStreamAdapter* Wrap() { return new CCAPIStreamAdapter(std::exchange(m_pDescriptor, nullptr)); }

private:
    const TQlxSys_StreamDescriptor* m_pDescriptor;
};

// The path an open descriptor of QlxSys_PathStreamDescriptor_Create was
// opened by; empty for any other descriptor.
std::string PathOfDescriptor(const TQlxSys_StreamDescriptor& descriptor);

// Hands stream out through descriptor: a native stream object that holds the
// stream and is a child of parent (may be null) gets one reference for the
// descriptor, which QlxSys_StreamDescriptor_Release gives back. Length, tell,
// read and release are always set, seek only for a seekable stream, write only
// when writable. Once parent is closed the stream is gone: reads give -1, the
// length 0, and the descriptor can still be released.
void FillStreamDescriptor(TQlxSys_StreamDescriptor* descriptor, ZAZ::IBasicStream<unsigned char>* stream,
                          ZAZ::CAPIObject* parent, bool writable);
