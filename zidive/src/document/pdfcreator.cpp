#include "zidive/document/pdfcreator.h"

#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kWriteFailed = 0x80300061;

}  // namespace

// The document's destructor would end the document without what the creator
// holds back, leaving references to objects that are never written.
CCreator::~CCreator() {
    if (!IsOpen()) return;
    const bool finalized = FinalizeDocument();
    const bool closed = CDocument::Close();
    if (finalized && closed) return;
    if (!finalized)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "A document destroyed without being closed: what it held back could not be written.");
    if (!closed)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "A document destroyed without being closed: its file could not be written.");
    ZAZ::IErrorContext::ReportError(GetFile(), new CError(kWriteFailed, 0));
}

// A collection dictionary is held back (locked) while its schema may still
// grow. Fonts made from font files are not built yet, so none wait for
// completion here.
bool CCreator::FinalizeDocument() {
    const CObjectPtr catalog = GetCatalog();
    const CObjectPtr collection = catalog != nullptr ? catalog->GetEntry("Collection") : CObjectPtr();
    if (collection == nullptr || !collection->IsLocked()) return true;
    collection->Unlock();
    return collection->Store(true);
}

bool CCreator::Flush() {
    const bool finalized = FinalizeDocument();
    const bool flushed = CDocument::Flush();
    return finalized && flushed;
}

bool CCreator::Close() {
    const bool finalized = FinalizeDocument();
    const bool closed = CDocument::Close();
    return finalized && closed;
}

}  // namespace PDF
