// The document that creates new content: it completes what it held back
// (a collection dictionary, and the fonts whose completion waits for the
// end of the document) before the document is ended and written.
#pragma once

#include "zidive/document/pdfdocument.h"

namespace PDF {

class CCreator : public CDocument {
public:
    explicit CCreator(ZAZ::IErrorContext* context) : CDocument(context) {}
    // A creator still open runs its own close, so that what it held back is
    // written; what could not be finished is logged and reported to the file.
    ~CCreator() override;

    // Writes what the creator held back; false when something could not be
    // stored.
    bool FinalizeDocument();
    // Each runs FinalizeDocument, then the document's own; both always run,
    // and the result is true only when both succeed.
    bool Flush() override;
    bool Close() override;

    // Makes file, added first when it was not, the initial document (D) of
    // the catalog's Collection. False without Collection, and when the
    // collection has one already.
    bool SetInitialDocument(const ZAZ::CObjectPtr<CEmbeddedFile>& file);
};

}  // namespace PDF
