// Copying one PDF document into another: the pages with everything they
// reference (boxes, resources and rotation they inherit carried onto each
// page), the catalog's entries with the outline, the article threads and the
// structure tree, and the document's metadata; or the whole copy written to
// a stream in one call (SaveAs).
//
// The copier is a template over the object copier it derives from; the
// derived copiers change its behaviour through the virtual operations below.
// It is built over the recursive CObjectCopier and over the queued
// CObjectCopierNonRec. A copier and its documents belong to one thread at a
// time; it takes no locks.
#pragma once

#include <string>
#include <unordered_set>

#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmpschema.h"
#include "radeze/bsecoll.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"
#include "zidive/pdfcopy/pdfqueuedcopier.h"

namespace PDF {

template <class TObjectCopier>
class CDocumentCopierT : public TObjectCopier {
public:
    // Reported when the input has no pages, and for a page range that
    // leaves the input (with the property "argument": "firstPage" or
    // "lastPage").
    static constexpr TPDFErrorCode kNoPages = 0x80410408;
    static constexpr TPDFErrorCode kInvalidArgument = 0x80300052;

    // With documents of its own, both reporting to context (not owned).
    explicit CDocumentCopierT(ZAZ::IErrorContext* context);
    // Between the caller's documents (not owned, never closed here); null
    // selects the copier's own. Errors go to the input's file.
    CDocumentCopierT(CDocument* input, CDocument* output);
    // The other's error context and object-stream choice, with documents of
    // its own and nothing else.
    CDocumentCopierT(const CDocumentCopierT& other);
    CDocumentCopierT& operator=(const CDocumentCopierT&) = delete;
    // Closes the copier's own documents; the caller's stay as they are.
    ~CDocumentCopierT() override;

    // Copies the pages first to last (from 1; a last page outside the input
    // is its last page) in order; false at the first that fails, the pages
    // before it copied.
    virtual bool CopyPages(int first, int last);
    // Closes the input document; the output is left as it is.
    virtual bool Close();
    // Copies one page to the end of the output's page tree. A page the
    // input's tree lists again, or holds directly in a Kids array, becomes a
    // page object of its own sharing what the page draws.
    virtual bool OnCopyPage(int page);
    // Copies the input catalog's entries but its Metadata, Type and Pages.
    virtual bool OnCopyCatalog();
    // Makes the output's metadata from the input's (or the packet given to
    // SetMetadata), without the input's modification date, producer and
    // PDF/A identification, with the entries of SetInfoEntry.
    virtual bool OnCopyDocumentMetadata();

    // The output object of a numbered input object, copied when new, kept
    // in object streams when the input kept it in one.
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override;

    // Closes, then opens the input document from stream.
    bool Open(IByteStream* stream, const CTextString& password);
    // Writes a copy of the whole input to stream: a new output document,
    // its metadata, every page and the catalog, then closed. Permissions -2
    // keep the input's encryption (its permissions, key length and methods;
    // never its passwords: those given here are used). The output document
    // is closed on every path.
    bool SaveAs(const CByteStreamPtr& stream, const CTextString& userPassword,
                const CTextString& ownerPassword, int permissions, int keyBits, const char* stringMethod,
                const char* streamMethod);
    // Checks the range and makes the output objects of its pages at once, so
    // that links to later pages of the range find them.
    bool PrepareCopyPages(int first, int last);
    bool CopyCatalog();
    bool CopyDocumentMetadata();
    // The whole-document copy takes outlines and names with the catalog.
    bool CopyOutline();
    bool CopyNamedDestinations();

    // Degrees added to every copied page's rotation.
    void SetRotate(int degrees) { m_nRotate = degrees; }
    void SetObjStmAggressive(bool aggressive) { m_pOutputDocument->SetObjStmMapping(aggressive); }
    // Whether SaveAs writes object streams (default true).
    void SetObjectStreams(bool objectStreams) { m_bObjectStreams = objectStreams; }
    // An XMP packet replacing the input's in the metadata copy; false, with
    // no packet kept, for a stream that is invalid, empty or no valid packet.
    bool SetMetadata(IByteStream* stream);
    bool SetMetadata(const char* path);
    void DeleteMetadata() { m_pOutputDocument->DeleteMetadata(); }
    // An Info entry applied after the metadata copy; false for a null key or
    // value.
    bool SetInfoEntry(const unsigned short* key, const unsigned short* value);
    // Null for a null key or one not set.
    const unsigned short* GetInfoEntry(const unsigned short* key) const;

    // For permissions -2: the input's standard security parameters, or -1
    // (no encryption) without them. Other permissions stay as they are.
    void CopyEncryptionParamsFromInput(int& permissions, int& keyBits, std::string& stringMethod,
                                       std::string& streamMethod) const;

    CFile* GetInputFile() const { return m_pInputDocument->GetFile(); }
    CFile* GetOutputFile() const { return m_pOutputDocument->GetFile(); }
    CDocument* GetInputDocument() const { return m_pInputDocument; }
    CDocument* GetOutputDocument() const { return m_pOutputDocument; }

protected:
    void OnEnterObject(const CObjectPtr& source, const CObjectPtr& target) override;
    // Binds the object copier to the current files once.
    void Bind();
    // The last page a range ends at: last inside the input, else its last.
    int EffectiveLast(int last) const;
    // The page's rotation plus the copier's, from 0 to 359.
    int Rotation(const CObjectPtr& page) const;
    void CopyPageEntries(const CObjectPtr& input, const CObjectPtr& output);
    // The copies of the catalog's structure tree and outline.
    CObjectPtr CopyStructTree(const CObjectPtr& root);
    CObjectPtr CopyOutlineTree(const CObjectPtr& outlines);

    ZAZ::CStringMap<unsigned short*> m_infoEntries;
    ZAZ::CObjectPtr<XMP::CPacket> m_pReplacementPacket;
    ZAZ::IErrorContext* m_pErrorContext;
    CDocument m_ownInput;
    CDocument m_ownOutput;
    CDocument* m_pInputDocument;
    CDocument* m_pOutputDocument;
    // Numbers of the input pages copied since the range was prepared.
    std::unordered_set<int> m_copiedPages;
    int m_nRotate = 0;
    bool m_bBound = false;
    bool m_bObjectStreams = true;
    ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> m_pSchemaPool;
};

// The queued copier answers references itself: queued, with their output
// objects filled when the queue is worked off.
template <>
CObjectPtr CDocumentCopierT<CObjectCopierNonRec>::OnIndirectObject(const CObjectPtr& value);
// So are the structure tree and what outline items name (actions, structure
// elements): the recursive copiers of those trees would nest as deep as
// they reach.
template <>
CObjectPtr CDocumentCopierT<CObjectCopierNonRec>::CopyStructTree(const CObjectPtr& root);
template <>
CObjectPtr CDocumentCopierT<CObjectCopierNonRec>::CopyOutlineTree(const CObjectPtr& outlines);

extern template class CDocumentCopierT<CObjectCopier>;
extern template class CDocumentCopierT<CObjectCopierNonRec>;
using CDocumentCopier = CDocumentCopierT<CObjectCopier>;

}  // namespace PDF
