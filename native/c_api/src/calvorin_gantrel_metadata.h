// The metadata handles of the C interface: the document information and XMP
// of a document or page, and the string map over the custom entries of the
// information dictionary. Both share the document's PDF::CMetadata, so that
// changes through a handle are changes of the document's metadata.
#pragma once

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/document/pdfxmp.h"

// What the metadata handles have in common: the metadata and the document
// handle it was obtained from or made for, which is the parent.
struct CMetadataHandle : TModelChild<CMetadataHandle> {
    CMetadataHandle(TQlxPdf_Document* document, PDF::CMetadata* metadata)
        : TModelChild(document), m_pMetadata(metadata) {}

    // Changes need a document being created.
    bool IsWritable() const { return m_pDocument->GetOutputDocument() != nullptr; }

    ZAZ::CObjectPtr<PDF::CMetadata> m_pMetadata;
    static constexpr std::tuple kHeld{&CMetadataHandle::m_pMetadata};
};

struct TQlxPdf_Metadata : CMetadataHandle {
    using CMetadataHandle::CMetadataHandle;
};

// A view of the information dictionary of the metadata, without entries of
// its own: every call asks the metadata for the dictionary anew.
struct TQlx_StringMap : CMetadataHandle {
    using CMetadataHandle::CMetadataHandle;
};
