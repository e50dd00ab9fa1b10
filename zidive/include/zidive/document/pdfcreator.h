// The document that creates new content: it completes what it held back
// (a collection dictionary, and the fonts whose completion waits for the
// end of the document) before the document is ended and written.
#pragma once

#include "zidive/document/pdfdocument.h"

namespace PDF {

class CCreator : public CDocument {
public:
    // How a viewer first shows a collection's files; other values are the
    // viewer's default details view.
    enum TCollectionView : int {
        eCollectionDetails = 0,
        eCollectionTile = 1,
        eCollectionNavigatorDetails = 2,
        eCollectionNavigatorTile = 3,
    };
    // What a schema field shows; values above 8 are collection-item text.
    enum TCollSchemaType : int {
        eSchemaText = 0,
        eSchemaDate = 1,
        eSchemaNumber = 2,
        eSchemaFileName = 3,
        eSchemaDescription = 4,
        eSchemaModDate = 5,
        eSchemaCreationDate = 6,
        eSchemaSize = 7,
        eSchemaCompressedSize = 8,
    };
    // A field's part in the sort order; values other than 0 and 1 descend.
    enum TCollSchemaSort : int { eSortNone = 0, eSortAscending = 1, eSortDescending = 2 };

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

    // Makes the document a portable collection shown in view, with
    // PageMode UseAttachments and the conformance set to compliance. A
    // document without pages gets a cover page, empty (a single space as
    // content) without coverText. Empty, with the collection left in the
    // catalog and no cover added, when the cover text cannot be laid out.
    // A document that is a collection already only gets PageMode again and
    // answers its collection; one that has pages logs an error and gets no
    // cover.
    CObjectPtr CreateCollection(TPDFCompliance compliance, TCollectionView view,
                                const unsigned short* coverText);
    // Adds (or replaces) the schema field name, ordered after the fields
    // added before it, and with a sort other than eSortNone appends it to
    // the sort keys. False without collection or name.
    bool AddSchemaField(const unsigned short* name, TCollSchemaType type, TCollSchemaSort sort, bool visible);

private:
    // Appends an empty cover page; false when the cover text cannot be laid
    // out.
    bool AddCollectionCover(const unsigned short* coverText);

    // The order ("O") the next schema field takes.
    int m_nSchemaFieldCount = 0;
};

}  // namespace PDF
