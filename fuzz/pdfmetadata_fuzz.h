// The metadata path that pdfmetadata_fuzzer feeds: the input opened as a PDF
// file for update, given a conformance the first byte picks, its metadata
// read, set with text cut from the input, harmonised, repaired and finished
// as the end of the document writes it; then the written file is opened
// again and its metadata read. Both times the Info entries are also walked
// by the document adapter's metadata extractor, and an entry cut from the
// input appended through its generator: a walk that gives more entries
// than the Info dictionary holds aborts, and so does anything the
// sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pdfdoc/pdfdocmetadata.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// The longest text cut from the input for a setter.
constexpr std::size_t kFuzzedMetadataUnits = 24;

// Every getter of the metadata, with buffers of the size asked for.
inline void ReadMetadata(CMetadata& metadata) {
    using TGetter = std::size_t (CMetadata::*)(unsigned short*, std::size_t) const;
    for (TGetter getter : {&CMetadata::GetTitle, &CMetadata::GetAuthor, &CMetadata::GetSubject,
                           &CMetadata::GetKeywords, &CMetadata::GetCreator, &CMetadata::GetProducer}) {
        std::vector<unsigned short> text((metadata.*getter)(nullptr, 0) + 1);
        (metadata.*getter)(text.data(), text.size());
    }
    CDate date;
    metadata.GetCreationDate(date);
    metadata.GetModDate(date);
    bool trapped = false;
    metadata.GetTrapped(trapped);
    metadata.GetAccessible();
    static const unsigned short kKey[] = {'T', 'i', 't', 'l', 'e', 0};
    metadata.GetInfoEntry(kKey, nullptr, 0);
}

// Units of the input from offset on, two bytes each, ending at a zero unit.
inline std::vector<unsigned short> TextAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    std::vector<unsigned short> text;
    for (std::size_t at = offset; at + 1 < size && text.size() < kFuzzedMetadataUnits; at += 2) {
        const auto unit = static_cast<unsigned short>(data[at] << 8 | data[at + 1]);
        if (unit == 0) break;
        text.push_back(unit);
    }
    text.push_back(0);
    return text;
}

inline int WalkInfoEntries(CMetadata& metadata) {
    const CObjectPtr info = metadata.GetInfo(false);
    const int most = info != nullptr ? info->GetSize() : 0;
    PDFDOC::CMetadataExtractor extractor(&metadata);
    int count = 0;
    while (extractor.GetNext().GetKind() == DOC::CMetadataEntryBase::eText)
        if (++count > most) std::abort();
    return count;
}

// The walk before and after an entry made of the input's texts is appended
// (refused, by a throw, when its key is empty).
inline void AppendInfoEntry(CMetadata& metadata, const std::uint8_t* data, std::size_t size) {
    WalkInfoEntries(metadata);
    const std::vector<unsigned short> key = TextAt(data, size, size / 4);
    const std::vector<unsigned short> value = TextAt(data, size, size / 5);
    PDFDOC::CMetadataGenerator generator(&metadata);
    try {
        generator.Append(DOC::CTempMetadataEntry(key.data(), value.data()));
    } catch (const ZAZ::CError*) {
    }
    WalkInfoEntries(metadata);
}

inline void ChangeMetadata(CMetadata& metadata, const std::uint8_t* data, std::size_t size) {
    const int option = size > 1 ? data[1] & 3 : 0;
    const std::vector<unsigned short> title = TextAt(data, size, size / 2);
    const std::vector<unsigned short> keywords = TextAt(data, size, size / 3);
    metadata.SetTitle(title.data(), option);
    metadata.SetKeywords(keywords.data(), option);
    metadata.SetAuthor(size % 2 != 0 ? title.data() : nullptr, option);
    const bool trapped = size % 3 == 0;
    metadata.SetTrapped(&trapped, option);
    static const unsigned short kCreationDate[] = {'C', 'r', 'e', 'a', 't', 'i', 'o',
                                                   'n', 'D', 'a', 't', 'e', 0};
    metadata.SetInfoEntry(kCreationDate, keywords.data());
    metadata.Harmonize();
    metadata.Repair();
    metadata.AddHistoryEvent(title.data(), nullptr);
}

inline int FuzzPDFMetadata(const std::uint8_t* data, std::size_t size) {
    static constexpr TPDFCompliance kCompliances[] = {ePDFUnknown, ePDF17,  ePDF20,  ePDFA1b,
                                                      ePDFA2b,     ePDFA2u, ePDFA3a, ePDFA1a};
    const CByteStreamPtr stream(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!document.Open(stream.Get(), CTextString(), true)) return 0;
        const TPDFCompliance compliance = size != 0 ? kCompliances[data[0] % std::size(kCompliances)] : 0;
        if (compliance != ePDFUnknown) document.SetCompliance(compliance);
        CMetadata& metadata = *document.GetMetadata();
        ReadMetadata(metadata);
        AppendInfoEntry(metadata, data, size);
        ChangeMetadata(metadata, data, size);
        document.SetModified(true);
        document.Close();
    }
    stream->Reset();
    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!reread.Open(stream.Get(), CTextString(), false)) return 0;
    ReadMetadata(*reread.GetMetadata());
    AppendInfoEntry(*reread.GetMetadata(), data, size);
    reread.GetMetadata()->GetXmpStream(false);
    return 0;
}

}  // namespace PDF::Fuzzing
