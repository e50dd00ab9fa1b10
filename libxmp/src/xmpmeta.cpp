/*
 * Builds the root of a metadata tree, which makes the tree's nodes and holds the namespace pool
 * its URIs come from. Schemas named by TPredefinedSchema are looked up in kPredefined, made in the
 * pool at the first request and cached in m_predefined. The root points to itself as m_pRoot and
 * has an outside context as its parent, so errors from nodes below leave the tree through it.
 */
#include "cvrnxmp/xmpmeta.h"

#include <iterator>

#include "radeze/bseerror.h"

namespace XMP {

const char szSchemaDublinCore[] = "http://purl.org/dc/elements/1.1/";
const char szSchemaXMPBasic[] = "http://ns.adobe.com/xap/1.0/";
const char szSchemaXMPBasicJobTicket[] = "http://ns.adobe.com/xap/1.0/bj/";
const char szSchemaXMPMediaManagement[] = "http://ns.adobe.com/xap/1.0/mm/";
const char szSchemaXMPPagedText[] = "http://ns.adobe.com/xap/1.0/t/pg/";
const char szSchemaXMPRightsManagement[] = "http://ns.adobe.com/xap/1.0/rights/";
const char szSchemaPDF[] = "http://ns.adobe.com/pdf/1.3/";
const char szSchemaPDFAid[] = "http://www.aiim.org/pdfa/ns/id/";
const char szSchemaPDFUAid[] = "http://www.aiim.org/pdfua/ns/id/";
const char szSchemaEXIF[] = "http://ns.adobe.com/exif/1.0/";
const char szSchemaTIFF[] = "http://ns.adobe.com/tiff/1.0/";
const char szSchemaPhotoshop[] = "http://ns.adobe.com/photoshop/1.0/";
const char szFSchemaDimensions[] = "http://ns.adobe.com/xap/1.0/sType/Dimensions#";
const char szFSchemaThumbnail[] = "http://ns.adobe.com/xap/1.0/g/img/";
const char szFSchemaResourceEvent[] = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
const char szFSchemaResourceRef[] = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#";
const char szFSchemaVersion[] = "http://ns.adobe.com/xap/1.0/sType/Version#";
const char szFSchemaJob[] = "http://ns.adobe.com/xap/1.0/sType/Job#";
const char szQSchemaXMPIdentifier[] = "http://ns.adobe.com/xmp/Identifier/qual/1.0/";

namespace {

// In the order of TPredefinedSchema.
const char* const kPredefined[] = {
    szSchemaDublinCore,
    szSchemaXMPBasic,
    szSchemaXMPBasicJobTicket,
    szSchemaXMPMediaManagement,
    szSchemaXMPPagedText,
    szSchemaXMPRightsManagement,
    szSchemaPDF,
    szSchemaPDFAid,
    szSchemaPDFUAid,
    szSchemaEXIF,
    szSchemaTIFF,
    szSchemaPhotoshop,
    szFSchemaDimensions,
    szFSchemaThumbnail,
    szFSchemaResourceEvent,
    szFSchemaResourceRef,
    szFSchemaVersion,
    szFSchemaJob,
    szQSchemaXMPIdentifier,
};

// The ASCII constant widened to 16-bit units.
ZAZ::CBasicString<unsigned short> Widen(const char* text) {
    ZAZ::CBasicString<unsigned short> wide;
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (; *text != 0; ++text) wide += static_cast<unsigned short>(static_cast<unsigned char>(*text));
    return wide;
}

}  // namespace

CMeta::CMeta(XML::CUri* uri, XML::CUriPool* uriPool, ZAZ::IErrorContext* context) : CStructure(nullptr) {
    // The base was built with a null root, since this object is its own root.
    m_pRoot = this;
    SetParentContext(context);
    // SetUri imports into this pool, so the pool has to exist first.
    m_pNamespaces = new RDF::CUriNamespacePool(uriPool);
    SetUri(uri);
}

CMeta::~CMeta() {
    m_pNamespaces = nullptr;
    m_predefined.Clear();
    m_pUri = nullptr;
}

bool CMeta::OnIsValid() const {
    return CStructure::OnIsValid() && m_pNamespaces != nullptr && m_pUri != nullptr;
}

// The Create methods take no reference and do not place the object in the tree: the caller has to
// hold it or set it somewhere.
CLiteral* CMeta::CreateLiteral(const unsigned short* text, const unsigned short* language) {
    return new CLiteral(this, text, language);
}

CLiteral* CMeta::CreateLiteral(const ZAZ::CDate* date) {
    return new CLiteral(this, date);
}

CLiteral* CMeta::CreateLiteral(int value) {
    return new CLiteral(this, value);
}

CLiteral* CMeta::CreateLiteral(double value) {
    return new CLiteral(this, value);
}

CLiteral* CMeta::CreateLiteral(bool value) {
    return new CLiteral(this, value);
}

CAlt* CMeta::CreateAlt() {
    return new CAlt(this);
}

CSeq* CMeta::CreateSeq() {
    return new CSeq(this);
}

CBag* CMeta::CreateBag() {
    return new CBag(this);
}

CStructure* CMeta::CreateStructure() {
    return new CStructure(this);
}

XML::CUri* CMeta::GetPredefinedSchema(TPredefinedSchema schema) {
    if (XML::CUri* cached = m_predefined[schema]) return cached;
    // The table has 19 entries, so 0 to 18 are valid. Other values are not added to the cache and
    // end here with null.
    if (schema < 0 || schema >= static_cast<int>(std::size(kPredefined))) return nullptr;
    XML::CUri* uri = m_pNamespaces->UriRefFromString(Widen(kPredefined[schema]));
    m_predefined.AddEntry(schema, uri);
    return uri;
}

XML::CUri* CMeta::SetUri(XML::CUri* uri) {
    static const unsigned short kEmpty[] = {0};
    // OnIsValid asks for a URI, so null or a failed import is replaced by one made from an empty
    // text.
    XML::CUri* imported = uri != nullptr ? m_pNamespaces->Import(uri) : nullptr;
    m_pUri = imported != nullptr ? imported : m_pNamespaces->UriRefFromString(kEmpty);
    return m_pUri;
}

bool CMeta::DeleteSchema(XML::CUri* ns) {
    // Schemas are compared by address, so ns has to be the very object the properties refer to;
    // equal text is not enough.
    for (int i = GetPropertyBegin(); i != GetPropertyEnd(); i = GetPropertyNext(i))
        if (GetSchema(i) == ns) _RemoveProperty(GetPropertyKey(i));
    return true;
}

void CMeta::OnAddContextInfo(ZAZ::CContextError* error) {
    CStructure::OnAddContextInfo(error);
    // The child entries serve the way up through the tree. They are removed last, after the base
    // has set its own, so no node address goes out with the error.
    ForgetChild(error);
}

}  // namespace XMP
