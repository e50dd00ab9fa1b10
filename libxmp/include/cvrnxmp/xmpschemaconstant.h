// The predefined sets of XMP schema descriptions, written into code: the XMP
// schemas of the editions 2004-01 and 2005-06, the PDF/A-1, -2 and -3 and the
// PDF/UA-1 identification schemas, the invoice extension schemas, and the
// library's own OCR and producer-control schemas.
//
// Each builder interns every namespace URI of its set in uriPool and returns
// a new pool that nobody references yet: over parent when one is given, else
// a root pool over uriPool. override goes unchanged to the pool. Every call
// makes new description objects. Memory exhaustion throws the library's
// out-of-memory error and leaves no pool.
#pragma once

#include "cvrnxmp/xmpschema.h"

namespace XMP {

CSchemaDescriptionPool* CreateSchemas_XMP_2004_01(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override);
CSchemaDescriptionPool* CreateSchemas_XMP_2005_06(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override);
CSchemaDescriptionPool* CreateSchemas_PDFA_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                             bool override);
CSchemaDescriptionPool* CreateSchemas_PDFA_2(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                             bool override);
CSchemaDescriptionPool* CreateSchemas_PDFA_3(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                             bool override);
CSchemaDescriptionPool* CreateSchemas_ZUGFeRD_RC(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                 bool override);
CSchemaDescriptionPool* CreateSchemas_ZUGFeRD_1p0(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override);
CSchemaDescriptionPool* CreateSchemas_ZUGFeRD_2p0(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override);
CSchemaDescriptionPool* CreateSchemas_FacturX_1p0(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override);
CSchemaDescriptionPool* CreateSchemas_OCR_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                            bool override);
CSchemaDescriptionPool* CreateSchemas_PDFUA_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                              bool override);
CSchemaDescriptionPool* CreateSchemas_PRN_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                            bool override);

// The namespace of the library's OCR schema, which the metadata repair also
// looks for.
extern const unsigned short* const sz_OcrNamespace;

}  // namespace XMP
