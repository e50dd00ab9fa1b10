// The merge helper of the library's private index of stamps and fonts (see
// pdfsplmrgprivate.h): when documents carrying the index are merged, the
// output's index follows what each page range copied, and a stamp or font
// equal to one the output already indexes is written once.
#pragma once

#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF {

// Stateless: everything lives in the documents' private data and in the
// output file's associations, so the one instance serves every thread.
// Each operation does nothing unless the documents it reads index both
// stamps and fonts.
class CSplMrgStampMerger : public ISplMrgMergerHelper {
public:
    static CSplMrgStampMerger g_instance;

    // Every stamp and font of the input equal to the output's one of the
    // same name is associated with it, so that copies of the input's
    // resolve to the output's; a stamp's companion /M follows its XObject.
    // A font of the same name that differs is logged and copied on its own,
    // so that the input's stamps keep their glyphs.
    void AssociateDocuments(CSplMrgInputDocument* input, CSplMrgOutputDocument* output) override;
    // Indexes in the output the stamps and fonts of the input that have
    // copies, making the output's private data on first need. An indexed
    // name keeps its entry; a stamp name whose XObject the range copied to
    // another object than the one indexed loses its /X, and close drops it.
    // The range is not consulted: what the input file has copied so far
    // counts.
    void OnTeardownCopyPages(CSplMrgCopier* copier, int first, int last) override;
    // Drops the stamp entries without /X, then finishes /Stamps and /Fonts:
    // unlocked and written with what they reference.
    void CloseOutputDocument(CSplMrgOutputDocument* output) override;
};

}  // namespace PDF
