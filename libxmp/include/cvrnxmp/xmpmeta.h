// The root of an XMP tree: the structure of the top-level properties of the
// resource a packet describes. It owns the tree's namespace pool (keys,
// namespaces, prefixes), makes every node of the tree, knows the predefined
// XMP namespaces and is the last XMP level of the error path: errors leave
// it with "XmpPath" and without "ChildPtr".
#pragma once

#include "cvrnxmp/rdfnamespace.h"
#include "cvrnxmp/xmparray.h"
#include "cvrnxmp/xmpliteral.h"
#include "cvrnxmp/xmpstructure.h"

namespace XML {
class CDocument;
class CElement;
}  // namespace XML

namespace XMP {

// Options of the RDF/XML writer (RDF::kRdfXml...) for ToXmlElement; packets
// are written with kXmlStylePacket.
using TXMLStyle = unsigned int;
inline constexpr TXMLStyle kXmlStylePacket = 0xCC;

enum TPredefinedSchema : int {
    eSchemaNone = -1,
    eSchemaDublinCore = 0,
    eSchemaXMPBasic = 1,
    eSchemaXMPBasicJobTicket = 2,
    eSchemaXMPMediaManagement = 3,
    eSchemaXMPPagedText = 4,
    eSchemaXMPRightsManagement = 5,
    eSchemaPDF = 6,
    eSchemaPDFAid = 7,
    eSchemaPDFUAid = 8,
    eSchemaEXIF = 9,
    eSchemaTIFF = 10,
    eSchemaPhotoshop = 11,
    eFSchemaDimensions = 12,
    eFSchemaThumbnail = 13,
    eFSchemaResourceEvent = 14,
    eFSchemaResourceRef = 15,
    eFSchemaVersion = 16,
    eFSchemaJob = 17,
    eQSchemaXMPIdentifier = 18,
};

extern const char szSchemaDublinCore[];
extern const char szSchemaXMPBasic[];
extern const char szSchemaXMPBasicJobTicket[];
extern const char szSchemaXMPMediaManagement[];
extern const char szSchemaXMPPagedText[];
extern const char szSchemaXMPRightsManagement[];
extern const char szSchemaPDF[];
extern const char szSchemaPDFAid[];
extern const char szSchemaPDFUAid[];
extern const char szSchemaEXIF[];
extern const char szSchemaTIFF[];
extern const char szSchemaPhotoshop[];
extern const char szFSchemaDimensions[];
extern const char szFSchemaThumbnail[];
extern const char szFSchemaResourceEvent[];
extern const char szFSchemaResourceRef[];
extern const char szFSchemaVersion[];
extern const char szFSchemaJob[];
extern const char szQSchemaXMPIdentifier[];

class CMeta : public CStructure {
public:
    // The namespace pool goes over uriPool (a private pool for none); the
    // root URI is uri imported into it, the empty URI for none. Errors leave
    // the tree to context.
    CMeta(XML::CUri* uri, XML::CUriPool* uriPool, ZAZ::IErrorContext* context);
    ~CMeta() override;

    bool OnIsValid() const override;
    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }

    // New nodes of this tree with the count 0.
    CLiteral* CreateLiteral(const unsigned short* text, const unsigned short* language);
    CLiteral* CreateLiteral(const ZAZ::CDate* date);
    CLiteral* CreateLiteral(int value);
    CLiteral* CreateLiteral(double value);
    CLiteral* CreateLiteral(bool value);
    CAlt* CreateAlt();
    CSeq* CreateSeq();
    CBag* CreateBag();
    CStructure* CreateStructure();

    // The interned namespace of a predefined schema, asked once per root;
    // none for eSchemaNone and values outside the table.
    XML::CUri* GetPredefinedSchema(TPredefinedSchema schema);

    // The prefix the namespace is written with; nothing for none.
    void SetPrefix(XML::CUri* ns, const unsigned short* prefix) { m_pNamespaces->SetPrefix(ns, prefix); }
    // None for a namespace without one (namespaces compare by identity).
    const unsigned short* GetPrefix(XML::CUri* ns) const { return m_pNamespaces->GetPrefix(ns); }

    XML::CUri* GetUri() const { return m_pUri; }
    // The imported URI, the empty URI for none.
    XML::CUri* SetUri(XML::CUri* uri);
    XML::CUriPool* GetUriPool() const { return m_pNamespaces->GetUriPool(); }
    RDF::CUriNamespacePool* GetNamespacePool() const { return m_pNamespaces; }

    // Drops the top-level properties of namespace ns (by identity); true.
    bool DeleteSchema(XML::CUri* ns);

    // The x:xmpmeta element of the tree, made in doc and not attached; none
    // when the tree cannot be written as RDF/XML.
    ZAZ::CObjectPtr<XML::CElement> ToXmlElement(XML::CDocument* doc, TXMLStyle style);

protected:
    void OnAddContextInfo(ZAZ::CContextError* error) override;

private:
    ZAZ::CObjectPtr<XML::CUri> m_pUri;
    ZAZ::CValueKeyPtrMap<int, XML::CUri*> m_predefined;
    ZAZ::CObjectPtr<RDF::CUriNamespacePool> m_pNamespaces;
};

}  // namespace XMP
