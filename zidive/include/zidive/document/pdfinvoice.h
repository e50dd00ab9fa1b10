// Electronic invoices carried in PDF/A-3 documents: the kinds of invoice the
// hybrid-invoice standards define (ZUGFeRD 1.0, 2.0 and 2.1 with its
// XRechnung profile, Factur-X 1.0), the names, file names and XMP values each
// prescribes, and the recognition of an invoice XML's kind from its guideline
// identifier. The document attaches an invoice through
// CDocument::SetInvoiceXml.
#pragma once

#include <cstdint>

#include "radeze/bseerrorcontext.h"
#include "radeze/bsestring.h"

namespace XMP {
class CSchemaDescriptionPool;
}  // namespace XMP

namespace PDF {

class CEmbeddedFile;
class CXMPEnvironment;

// A set of invoice kinds, one bit per standard and profile; a value of
// several bits stands for any one of them.
using TInvoice = std::uint32_t;

// Root namespaces of the invoice XML: ZUGFeRD 1.0, and the UN/CEFACT Cross
// Industry Invoice (ZUGFeRD 2.x, Factur-X, XRechnung) with the namespace of
// its context elements.
extern const unsigned short* const szZf1p0RsmNs;
extern const unsigned short* const szFx1p0RsmNs;
extern const unsigned short* const szFx1p0RamNs;
// Element names of the ZUGFeRD 1.0 context.
extern const unsigned short* const szSPDC;
extern const unsigned short* const szGSDCP;
// Namespaces of the invoice XMP schemas.
extern const unsigned short* const szZf1p0XmpSchema;
extern const unsigned short* const szZf2p0XmpSchema;
extern const unsigned short* const szFx1p0XmpSchema;

// The kinds a key names: a single kind ("zf1bas" ... "zf21xr") or a group
// ("zf", "fx", "zf2min" ...); exact and case-sensitive, 0 for any other key.
TInvoice ParseInvoiceType(const char* key);
// The one kind a set leaves: Factur-X before ZUGFeRD 2.1 and XRechnung,
// those before ZUGFeRD 1.0 and 2.0; 0 when no kind or a choice within one
// family remains.
TInvoice disambiguateInvoiceType(TInvoice kinds);

// What each standard prescribes. Family values (file name, schema, prefix,
// schema pool, version, description) are given for any value with a bit of
// the family; the others only for a single kind. Null (or empty) otherwise.
const unsigned short* getInvoiceFilename(TInvoice kind);
const char* getInvoiceAFRelationship(TInvoice kind);
const unsigned short* getInvoiceLevelString(TInvoice kind);
const unsigned short* getInvoiceXmpSchemaString(TInvoice kind);
const unsigned short* getInvoiceXmpPrefix(TInvoice kind);
// The predefined pool of the environment; no reference for the caller.
XMP::CSchemaDescriptionPool* getInvoiceXmpSchemaDescription(TInvoice kind, CXMPEnvironment* environment);
// For XRechnung the version that profileId names ("major.minor"), else the
// family's.
ZAZ::CBasicString<unsigned short> getInvoiceVersion(TInvoice kind, const unsigned short* profileId);
const unsigned short* getInvoiceDescription(TInvoice kind);

// The kinds the invoice XML of file allows, read from its guideline
// identifier, which profileId receives; 0 for XML that is no recognisable
// invoice, or that declares entities. Parse errors go to context; what is
// not recognised is logged.
TInvoice getInvoiceType(CEmbeddedFile* file, CXMPEnvironment* environment, ZAZ::IErrorContext* context,
                        ZAZ::CBasicString<unsigned short>& profileId);

}  // namespace PDF
