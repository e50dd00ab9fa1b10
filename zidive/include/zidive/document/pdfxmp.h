// The XMP side of a PDF document: the environment every XMP packet of one
// document is read and checked in, and the document's metadata, which keeps
// the Info dictionary and the XMP packet of the Metadata stream in step.
//
// Objects of this header are used by one thread at a time, the thread of
// their document, and take no lock.
#pragma once

#include <cstddef>

#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmpschema.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CDocument;

// The error context between a document's XMP and the document's file. It
// remembers whether a warning or error passed (the valid flag) and, when
// strict, reports the deprecated-packet-attribute finding as forbidden.
class CXMPErrorContext : public ZAZ::CBasicErrorContext {
public:
    static constexpr TPDFErrorCode kDeprecatedAttribute = 0x0A094009;
    static constexpr TPDFErrorCode kForbiddenAttribute = 0x0A09C009;

    CXMPErrorContext(ZAZ::IErrorContext* parent, bool strict)
        : CBasicErrorContext(parent), m_bStrict(strict) {}

    bool IsStrict() const { return m_bStrict; }
    void SetStrict(bool strict) { m_bStrict = strict; }
    // True until a warning or an error passes; set again by the caller.
    bool IsValid() const { return m_bValid; }
    void SetValid(bool valid) { m_bValid = valid; }

protected:
    void OnReportError(ZAZ::CContextError* error) override;
    void OnAddContextInfo(ZAZ::CContextError*) override {}

private:
    bool m_bStrict;
    bool m_bValid = true;
};

// Per document: the URI pool all its XMP trees intern their URIs in, the
// error context their findings pass, the predefined schema pools (each built
// on first request, then kept) and a pool of the document's own.
class CXMPEnvironment : public ZAZ::CObject {
public:
    enum TSchemas : int {
        eXMP_2004_01 = 0,
        eXMP_2005_06 = 1,
        ePDFA_1 = 2,  // over eXMP_2004_01
        ePDFA_2 = 3,  // over eXMP_2005_06
        ePDFA_3 = 4,  // over eXMP_2005_06
        eZUGFeRD_RC = 5,
        eZUGFeRD_1p0 = 6,
        eZUGFeRD_2p0 = 7,
        eFacturX_1p0 = 8,
        eOCR_1 = 9,
        ePDFUA_1 = 10,
        ePRN_1 = 11,
    };
    static constexpr int kSchemaSets = 12;

    // Over uriPool (a new pool for none); findings go on to parent.
    CXMPEnvironment(XML::CUriPool* uriPool, ZAZ::IErrorContext* parent);
    ~CXMPEnvironment() override;

    bool OnIsValid() const override { return true; }

    // The same pool on every call; null for a value outside TSchemas. No
    // reference for the caller.
    XMP::CSchemaDescriptionPool* GetXMPSchemas(int which);
    void SetDocumentSchemas(XMP::CSchemaDescriptionPool* pool) { m_pDocumentSchemas = pool; }
    XMP::CSchemaDescriptionPool* GetDocumentSchemas() const { return m_pDocumentSchemas.Get(); }

    CXMPErrorContext* GetContext() { return &m_context; }
    XML::CUriPool* GetUriPool() const { return m_pUriPool.Get(); }

    // One packet read from the stream on this environment; empty when the
    // text is no XML. Whether content was dropped is not told: callers that
    // need to know run XMP::CXmlParser themselves.
    ZAZ::CObjectPtr<XMP::CPacket> ParsePacket(ZAZ::IBasicStream<unsigned char>* stream,
                                              ZAZ::CByteEncoding encoding, XMP::TConformance conformance,
                                              bool strict, XML::CUri* baseUri);
    // A new empty packet on this environment; the caller takes the first
    // reference.
    XMP::CPacket* CreatePacket();

private:
    // Declared first, released last: pools and trees hold URIs of it.
    ZAZ::CObjectPtr<XML::CUriPool> m_pUriPool;
    CXMPErrorContext m_context;
    ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> m_pools[kSchemaSets];
    ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> m_pDocumentSchemas;
};

// Helpers of the metadata: the keyword splitter and the checks of Info
// entries and PDF/A identification values against the XMP, each reporting
// its findings to the helper's context.
class CXMPHelper {
public:
    // How an entry's XMP property holds its value.
    enum TType : int {
        eText = 0,     // a text literal
        eLangAlt = 1,  // the "x-default" item of a language alternative
        eDate = 2,     // a date literal
        eSeq = 3,      // the first item of a Seq
    };

    explicit CXMPHelper(ZAZ::IErrorContext* context) : m_pContext(context) {}

    // Appends the keywords of text to bag as text literals: separated by TAB,
    // LF, CR, comma, semicolon or two blanks; a double quote at a keyword's
    // start quotes it up to the next one. Always true.
    static bool ParseKeywords(const unsigned short* text, XMP::CBag& bag);

    // Whether the Info entry infoKey agrees with ns:property of meta (true
    // when info has no such string entry).
    bool CompareToInfo(CObject* info, const char* infoKey, XMP::CMeta* meta, XML::CUri* ns,
                       const unsigned short* property, TType form, bool firstOnly, bool required,
                       bool strictDates);
    bool CheckPart(const unsigned short* value, const unsigned short* requiredValue);
    // allowedValues ends with a null entry.
    bool CheckConformance(const unsigned short* value, const unsigned short* const* allowedValues);
    bool CheckAmendment(const unsigned short* value);
    bool CheckCorrigendum(const unsigned short* value);

private:
    void Report(TPDFErrorCode code, XMP::CMeta* meta, XML::CUri* ns, const unsigned short* property,
                const char* infoKey);
    void ReportValue(TPDFErrorCode code, const char16_t* property, const unsigned short* value,
                     const unsigned short* required);

    ZAZ::IErrorContext* m_pContext;
};

// One event to be recorded in xmpMM:History when the metadata is finished.
class CXMPHistoryEvent : public ZAZ::CObject {
public:
    CXMPHistoryEvent(const unsigned short* action, const unsigned short* parameters)
        : m_action(action), m_parameters(parameters) {}
    bool OnIsValid() const override { return true; }
    const ZAZ::CBasicString<unsigned short>& GetAction() const { return m_action; }
    const ZAZ::CBasicString<unsigned short>& GetParameters() const { return m_parameters; }

private:
    ZAZ::CBasicString<unsigned short> m_action;
    ZAZ::CBasicString<unsigned short> m_parameters;
};

// The metadata of a document (Info dictionary and XMP packet) or of a page
// or other object with a Metadata stream (XMP only). Entries are read from
// the XMP first and the Info dictionary second, and written into both as the
// document's conformance and version allow; harmonising copies what only the
// Info dictionary holds into the XMP and rewrites the Info entries from it.
//
// Text getters answer the number of 16-bit units including the terminator:
// a null buffer asks for it, a buffer smaller than that gets nothing and 0.
class CMetadata : public ZAZ::CObject {
public:
    // Bits of every setter's option.
    enum TSetOption : int {
        eSetDefault = 0,
        eCreateXmp = 1,   // make the packet when missing
        eCreateInfo = 2,  // make the Info dictionary when missing, and write
                          // the Info entry of a PDF 2.x document too
    };

    static constexpr TPDFErrorCode kInvalidXmp = 0x0341853F;
    static constexpr TPDFErrorCode kRemovedValue = 0x0A09C8C1;

    // With a packet already read (or none).
    CMetadata(CDocument* document, PDF::CObject* info, XMP::CPacket* packet);
    // The packet is read from xmp at once.
    CMetadata(CDocument* document, PDF::CObject* info, ZAZ::IBasicStream<unsigned char>* xmp);
    // The packet is read from the decoded Metadata stream object, which is
    // kept to be written again; info may be null (page metadata).
    CMetadata(CDocument* document, PDF::CObject* info, PDF::CObject* metadataObject);
    ~CMetadata() override;

    bool OnIsValid() const override { return true; }

    // Drops the cached packet bytes and marks the metadata changed.
    void SetDirty();
    // Reading or repairing the XMP dropped or could not keep information.
    bool HadInformationLoss() const { return m_bInformationLoss; }

    // The Info dictionary; with create, a missing one is made (a numbered
    // object kept out of object streams) and filled from the XMP.
    CObjectPtr GetInfo(bool create);
    // The packet, no reference for the caller; with create, a missing one is
    // made and filled from the Info dictionary.
    XMP::CPacket* GetXmp(bool create);
    // Replaces the packet and harmonises; true.
    bool SetXmp(XMP::CPacket* packet);
    // Replaces the packet by the one read from stream; false, changing
    // nothing, for a stream that is missing, empty or no valid packet.
    bool SetXmp(ZAZ::IBasicStream<unsigned char>* stream);
    // The packet bytes, serialized when changed (position left at the end);
    // no reference for the caller. Null without packet.
    ZAZ::IBasicStream<unsigned char>* GetXmpStream(bool create);
    // The Metadata stream object holding the packet, written again (plain,
    // Type /Metadata, Subtype /XML) only when the metadata changed; empty
    // when there is no packet.
    CObjectPtr StoreXmp(bool create);

    std::size_t GetTitle(unsigned short* buffer, std::size_t size) const;
    std::size_t GetAuthor(unsigned short* buffer, std::size_t size) const;
    std::size_t GetSubject(unsigned short* buffer, std::size_t size) const;
    std::size_t GetKeywords(unsigned short* buffer, std::size_t size) const;
    std::size_t GetCreator(unsigned short* buffer, std::size_t size) const;
    std::size_t GetProducer(unsigned short* buffer, std::size_t size) const;
    bool GetCreationDate(CDate& date) const;
    bool GetModDate(CDate& date) const;
    bool GetTrapped(bool& value) const;
    // Any Info entry by key, the Info dictionary only.
    std::size_t GetInfoEntry(const unsigned short* key, unsigned short* buffer, std::size_t size) const;
    // Whether the XMP declares PDF/UA-1.
    bool GetAccessible() const;

    // A null value removes the entry.
    void SetTitle(const unsigned short* text, int option);
    void SetAuthor(const unsigned short* text, int option);
    void SetSubject(const unsigned short* text, int option);
    void SetKeywords(const unsigned short* text, int option);
    void SetCreator(const unsigned short* text, int option);
    void SetProducer(const unsigned short* text, int option);
    void SetCreationDate(const CDate* date, int option);
    void SetModDate(const CDate* date, int option);
    void SetTrapped(const bool* value, int option);
    void SetAccessible(bool accessible, int option);
    // The standard entries through their setters (dates as PDF date
    // strings, Trapped as "True", "False" or "Unknown"), others into the Info
    // dictionary only. False for a date or Trapped value that does not read.
    bool SetInfoEntry(const unsigned short* key, const unsigned short* value);

    // Brings Info and XMP in step, the XMP winning; true.
    bool Harmonize();
    bool Harmonize(const char* infoKey, XML::CUri* ns, const unsigned short* property,
                   CXMPHelper::TType form);

    // Before the document is written: the format, version and PDF/A
    // identification into the XMP; then the modification date, producer,
    // metadata date, instance identifier and history. Both true.
    bool UpdatePdfProperties();
    bool Finalize();
    // Rebuilds the XMP against the schemas of the document's conformance; a
    // PDF/A packet that does not validate afterwards is dropped. True.
    bool Repair();
    void AddHistoryEvent(const unsigned short* action, const unsigned short* parameters);
    void AddHistoryPostEvent(const unsigned short* action, const unsigned short* parameters);

    // One of the information entries, with its XMP properties.
    struct CEntry;

private:
    void Parse();
    XMP::CMeta* Root() const;
    CXMPEnvironment* Environment() const;
    CFile* File() const;
    CCompliance Compliance() const;

    std::size_t GetText(const CEntry& entry, unsigned short* buffer, std::size_t size) const;
    bool GetDate(const CEntry& entry, CDate& date) const;
    // The first of the entry's properties the packet has; none when none.
    XMP::CNode* FindProperty(const CEntry& entry) const;
    // The Info entry the getters may fall back to.
    CObjectPtr InfoFallback(const char* key) const;
    void SetText(const CEntry& entry, const unsigned short* text, int option);
    void SetDate(const CEntry& entry, const CDate* date, int option);
    // The XMP the text entries and dates are written into.
    XMP::CMeta* XmpForEntries(int option);
    // Writes or removes the Info entry of a text or date setter.
    void SetInfoValue(const char* key, const CObjectPtr& value, int option, bool keepInPdf2);
    void RemoveOlder(XMP::CMeta& root, const CEntry& entry);
    ZAZ::CObjectPtr<XMP::CNode> InfoValueAsXmp(XMP::CMeta& root, const CObjectPtr& value,
                                               CXMPHelper::TType form);
    // The Info text of XMP property P; empty when P gives none.
    ZAZ::CBasicString<unsigned short> InfoTextOf(XMP::CNode* property, CXMPHelper::TType form);
    void RecordHistory(XMP::CMeta& root, ZAZ::CDate& date, const unsigned short* producer);
    void AddPdfUaAndOcrSchemas(XMP::CMeta& root, ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool>& pool,
                               XMP::CSchemaDescriptionPool* base);
    void ValidatePdfA(XMP::CSchemaDescriptionPool* base);

    CDocument* m_pDocument;  // not referenced: the document owns the metadata
    CObjectPtr m_pInfo;
    ZAZ::CObjectPtr<XMP::CPacket> m_pPacket;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> m_pXmpStream;
    CObjectPtr m_pMetadataObject;
    bool m_bChanged = false;
    ZAZ::CObjectArray<CXMPHistoryEvent*> m_aHistory;
    ZAZ::CObjectArray<CXMPHistoryEvent*> m_aPostHistory;
    bool m_bInformationLoss = false;
};

}  // namespace PDF
