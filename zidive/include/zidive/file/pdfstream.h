// Stream values: the bytes of a PDF stream, held beside its dictionary.
//
// A stream in a file is a numbered object whose value is the stream
// dictionary and whose stream object is one of the values below, which supply
// the bytes. They are of kind eStream and answer every dictionary, array and
// scalar operation with the defaults of CObject (the dictionary is not part of
// them; Length in particular is neither kept nor checked here). They differ
// in where the bytes come from:
// - CStreamObject: a byte stream held in memory or elsewhere, already encoded
//   by the filters its dictionary names;
// - CEmbeddedStreamObject: a range of the bytes of the file that holds the
//   numbered object, decrypted as it is read when the file is encrypted;
// - CFileStreamObject: a file of the file system, named by path;
// - CEncodedStreamObject: unencoded data that is encoded with a given filter
//   while the stream is written.
//
// Decoding stored bytes is the numbered object's business (with the filter
// factory); only the encoded stream answers GetDecodedStream itself, with its
// source data. A writer copies GetSourceStream into GetSinkFilter(target)
// when there is a sink filter, else straight into the target.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "zidive/object/pdfobject.h"

namespace PDF {

class CSecurityHandler;

class CStreamObject : public CObject {
public:
    // Takes a reference on stream; a pointer below 4096 is kept as empty.
    explicit CStreamObject(IByteStream* stream);

    TObjectType OnGetType() const override { return eStream; }
    bool OnIsStream() override { return true; }
    // The held stream at its current position, without a reference for the
    // caller.
    IByteStream* OnGetStream() override { return m_stream.Get(); }

private:
    CByteStreamPtr m_stream;
};

class CEmbeddedStreamObject : public CObject {
public:
    // Records the file, object number and generation of object (none for an
    // empty pointer) and the range; keeps no reference to object. With
    // foundWithin the range was read in the file (its end followed by the
    // keyword that closes it), so that its windows need not be cut to the
    // file's length. kept, when not empty, are the range's bytes as the file
    // holds them (length of them), copied: windows read them instead of the
    // file.
    CEmbeddedStreamObject(const CObjectPtr& object, long long offset, long long length,
                          bool foundWithin = false, std::span<const unsigned char> kept = {});

    TObjectType OnGetType() const override { return eStream; }
    bool OnIsStream() override { return true; }
    // A new window (reference count 0, the caller takes it over) on the
    // file's bytes of the range, positioned at its start, decrypted once the
    // file's password was accepted; null without a file or without the
    // file's byte stream.
    IByteStream* OnGetStream() override;
    // The file the data are read from (not owned); null without one.
    CFile* GetDataFile() const { return m_file; }
    // The range of the data in the file.
    long long GetDataOffset() const { return m_offset; }
    long long GetDataLength() const { return m_length; }

private:
    // Whether the object's data are not encrypted although the file is.
    bool IsStoredInClear() const;
    // A new window on input's bytes of the range.
    IByteStream* NewFileWindow(IByteStream* input) const;

    CFile* m_file;
    // The identity whose key decrypts the data.
    int m_objNumber;
    int m_genNumber;
    long long m_offset;
    long long m_length;
    bool m_bFoundWithin;
    std::vector<unsigned char> m_kept;
};

class CFileStreamObject : public CObject {
public:
    // Copies path; context (not owned) receives the errors of opening it.
    CFileStreamObject(const char* path, ZAZ::IErrorContext* context);

    TObjectType OnGetType() const override { return eStream; }
    bool OnIsStream() override { return true; }
    // A new file stream on the path, opened for reading (reference count 0,
    // the caller takes it over); a path that does not open gives an invalid
    // stream and a report to the context.
    IByteStream* OnGetStream() override;

private:
    std::string m_path;
    ZAZ::IErrorContext* m_context;
};

class CEncodedStreamObject : public CObject {
public:
    // Takes references on data and owner, the object whose dictionary
    // describes the stream. Sets the owner's "Filter" (or "F" for an
    // abbreviated filter name) to filter and, when parameters are given, its
    // "DecodeParms" (or "DP") to them.
    CEncodedStreamObject(IByteStream* data, const char* filter, const CObjectPtr& owner,
                         const CObjectPtr& parameters);

    TObjectType OnGetType() const override { return eStream; }
    bool OnIsStream() override { return true; }
    // No bytes are stored until the stream is written.
    IByteStream* OnGetStream() override { return nullptr; }
    IByteStream* OnGetSourceStream() override { return m_source.Get(); }
    // The encode filter of the owner's filter entry over target; empty when
    // the owner names no filter. A filter the factory cannot build is reported
    // to the owner's file as unknown and removed from the owner with its
    // parameters, so that the data is written unencoded and the dictionary
    // claims no filter.
    CByteStreamPtr OnGetSinkFilter(IByteStream* target) override;
    CByteStreamPtr OnGetDecodedStream() override { return m_source; }

private:
    const char* FilterKey() const { return m_abbreviated ? "F" : "Filter"; }
    const char* ParametersKey() const { return m_abbreviated ? "DP" : "DecodeParms"; }

    CByteStreamPtr m_source;
    CObjectPtr m_owner;
    bool m_abbreviated;
};

}  // namespace PDF
