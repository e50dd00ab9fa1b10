// The merge that fdf_fuzzer feeds and the regression test replays: the input
// opened as an FDF file, its annotations merged into a small PDF of two
// pages (one with a named note, its popup and a link, one without Annots),
// the merged copy saved into memory and opened again, its pages' Annots
// read. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/fdffile/fdfmerger.h"

namespace PDF::Fuzzing {

// A PDF of numbered objects 1, 2, ... with its cross-reference table.
inline std::string FdfTargetPdf() {
    static const char* const kBodies[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R 7 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 90 >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /NM (note-1) /Popup 6 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [20 20 90 90] /Parent 5 0 R >>",
        "<< /Type /Annot /Subtype /Link /Rect [100 100 150 120] >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < std::size(kBodies); ++index) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(index + 1) + " 0 obj\n" + kBodies[index] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The exchange file merged into the target PDF, saved into memory, and the
// copy opened again with its pages' Annots read.
inline int MergeAndReopen(FDF::CFile* file) {
    static const std::string pdf = FdfTargetPdf();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    {
        ZAZ::CObjectArray<FDF::CFile*> files;
        files.Add(file);
        FDF::CMerger merger(static_cast<ZAZ::IErrorContext*>(nullptr), files);
        const CByteStreamPtr source(
            new ZAZ::CMemoryStream(pdf.data(), static_cast<unsigned long>(pdf.size())));
        FDF::CMerger::TObjectNumberMap map;
        if (!merger.Open(source, CTextString()) || !merger.SaveAs(output.Get(), &map)) return 0;
    }
    output->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!copy.Open(output.Get(), CTextString(), false)) return 0;
    for (int page = 1; page <= copy.GetPageCount(); ++page) {
        const CObjectPtr annots = copy.GetPageTree()->GetPage(page)->GetEntry("Annots");
        for (int index = 0; annots != nullptr && index < annots->GetSize(); ++index)
            annots->GetAt(index)->GetEntry("Subtype");
    }
    return 0;
}

inline int FuzzFdf(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const ZAZ::CObjectPtr<FDF::CFile> file = FDF::CFile::OpenFdf(input, nullptr, false);
    return file != nullptr ? MergeAndReopen(file.Get()) : 0;
}

}  // namespace PDF::Fuzzing
