// One file embedded in a PDF document: its data, names, dates, size,
// checksum, MIME type, its association with the document or a page, the
// fields of its collection item, and the key the document lists it under.
// Filled from a file specification (Load) or by the caller (Create or the
// setters), and written back as a file specification with an embedded file
// stream (Store).
#pragma once

#include "radeze/bseerrorcontext.h"
#include "radeze/bsestring.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfstring.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CEmbeddedFile : public CSemanticObject {
public:
    using CUTF16 = ZAZ::CBasicString<unsigned short>;

    // Modified, with the defaults: no stream, association -1, relationship
    // Unspecified, MIME type application/octet-stream.
    CEmbeddedFile() { SetModified(true); }
    ~CEmbeddedFile() override = default;

    // A new file over stream (empty for a missing or invalid stream). An
    // empty name takes the last component of the stream's file name; null
    // texts keep the defaults; without a valid date the modification date
    // is now, in local time. The context is not used.
    static ZAZ::CObjectPtr<CEmbeddedFile> Create(const CByteStreamPtr& stream, ZAZ::IErrorContext* context,
                                                 const unsigned short* name, int associate,
                                                 const unsigned short* relationship,
                                                 const unsigned short* mimeType,
                                                 const unsigned short* description, const CDate* modDate);
    // The same over the file or http: resource at path, opened with context;
    // without a date a local file gives its last write time.
    static ZAZ::CObjectPtr<CEmbeddedFile> Create(const char* path, ZAZ::IErrorContext* context,
                                                 const unsigned short* name, int associate,
                                                 const unsigned short* relationship,
                                                 const unsigned short* mimeType,
                                                 const unsigned short* description, const CDate* modDate);

    using CSemanticObject::Load;
    // Reads the file specification; document (required) gives the
    // association and whether an annotation holds the file specification. False
    // when it yields no file name, with the object bound and modified.
    virtual bool Load(PDF::CObject* fileSpecification, CDocument* document);
    // Writes the file specification when changed or never written, and the
    // stream through StoreEmbeddedFile; null without document on a first
    // store or when the file refuses a new object. No reference is added.
    PDF::CObject* Store(CDocument* document) override;
    // Writes the embedded file stream when its data changed or it was never
    // written (Flate-encoded); null as for Store.
    virtual PDF::CObject* StoreEmbeddedFile(CDocument* document);

    bool OnIsValid() const override { return true; }

    // Sets a field of the collection item; Desc, ModDate and CreationDate
    // set the file's own values instead. Other fields mark nothing.
    void AddCIField(const unsigned short* name, const CObjectPtr& value);

    IByteStream* GetStream() const { return m_pStream.Get(); }
    void SetStream(IByteStream* stream);
    const CUTF16& GetFileName() const { return m_fileName; }
    void SetFileName(const unsigned short* name);
    const CDate& GetModDate() const { return m_modDate; }
    void SetModDate(const CDate& date);
    const CDate& GetCreationDate() const { return m_creationDate; }
    void SetCreationDate(const CDate& date);
    const CString& GetCheckSum() const { return m_checkSum; }
    void SetCheckSum(const CString& checkSum);
    const CUTF16& GetDesc() const { return m_description; }
    void SetDesc(const unsigned short* description);
    // -1: not associated; 0: the document; n > 0: page n.
    int GetAssociate() const { return m_nAssociate; }
    void SetAssociate(int associate);
    const CName& GetAFRelationship() const { return m_relationship; }
    void SetAFRelationship(const char* relationship);
    const CName& GetMimeType() const { return m_mimeType; }
    void SetMimeType(const char* mimeType);
    // Empty until the document adds the file.
    const CString& GetIdentifier() const { return m_identifier; }
    void SetIdentifier(const CString& identifier);
    bool GetUsedInAnnot() const { return m_bUsedInAnnot; }
    void SetUsedInAnnot(bool used) { m_bUsedInAnnot = used; }
    // The file specification, empty before the first load or store.
    CObjectPtr GetObject() const { return CObjectPtr(CSemanticObject::GetObject()); }
    const CObjectPtr& GetCollectionItem() const { return m_pCollectionItem; }

private:
    void MarkChanged(bool data);
    void ReadParameters(const CObjectPtr& stream);
    // A new numbered object of the document's file; null without document.
    static CObjectPtr NewObject(CDocument* document, TObjStmCategory category);

    CByteStreamPtr m_pStream;
    CUTF16 m_fileName;
    CDate m_modDate;
    CDate m_creationDate;
    // Unsigned 64-bit sizes of the file's Params; -1 when there is none.
    long long m_nSize = -1;
    CString m_checkSum;
    CUTF16 m_description;
    int m_nAssociate = -1;
    CName m_relationship{"Unspecified"};
    CName m_mimeType{"application/octet-stream"};
    CObjectPtr m_pCollectionItem;
    CString m_identifier;
    CObjectPtr m_pStreamObject;
    bool m_bUsedInAnnot = false;
    bool m_bDataModified = true;
};

}  // namespace PDF
