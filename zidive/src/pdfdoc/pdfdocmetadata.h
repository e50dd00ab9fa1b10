// The metadata entries of a document as the format-neutral model reads and
// writes them: the entries of the Info dictionary of its PDF::CMetadata,
// which keeps that dictionary and the XMP packet in step. A page has no
// metadata: both work without one then, the extractor ending at once and the
// generator refusing every entry.
//
// Both hold the metadata with a reference; one thread at a time.
#pragma once

#include "cvrndoc/doccontent.h"
#include "radeze/bseerrorhandling.h"
#include "zidive/document/pdfxmp.h"

namespace PDFDOC {

class CMetadataExtractor : public ZAZ::CObject, public DOC::IExtractor<DOC::CMetadataEntry> {
public:
    // Over metadata (may be null); the context is not kept.
    explicit CMetadataExtractor(PDF::CMetadata* metadata, ZAZ::IErrorContext* context = nullptr);

    bool OnIsValid() const override { return true; }
    void Reset() override;
    // The next entry of the Info dictionary, in its order: the key, and the
    // value as text (empty for a value that is no string, such as the name
    // of Trapped). The empty entry at the end, and at once without metadata
    // or Info dictionary. The dictionary is looked at anew at each call, so
    // that one made after the extractor is read from its start.
    DOC::CMetadataEntry GetNext() override;

private:
    ZAZ::CObjectPtr<PDF::CMetadata> m_pMetadata;
    int m_position = 0;
};

class CMetadataGenerator : public ZAZ::CObject, public DOC::IGenerator<DOC::CMetadataEntry> {
public:
    // Into metadata (may be null).
    explicit CMetadataGenerator(PDF::CMetadata* metadata) : m_pMetadata(metadata) {}

    bool OnIsValid() const override { return true; }
    // Writes the entry's text under its key, replacing an entry of that
    // key, through the metadata: the standard entries also into the XMP
    // packet when the document keeps one, the Info dictionary made when
    // missing. A date or Trapped value that the metadata cannot read is
    // written into the Info dictionary as text. An entry of another kind or
    // without key throws ZAZ::CError 0x8030FFFF ("invalid metadata entry
    // type"), and so does every entry without metadata ("cannot add
    // metadata"), both logged. The entry's strings are freed in every case.
    void Append(DOC::CTempMetadataEntry entry) override;

private:
    ZAZ::CObjectPtr<PDF::CMetadata> m_pMetadata;
};

}  // namespace PDFDOC
