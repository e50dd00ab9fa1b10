// The library's own data in a document's catalog: the page-piece entry of
// its maker (catalog /PieceInfo, key kPrivatePieceInfo), a data dictionary
// with /LastModified and /Private, whose /Stamps and /Fonts index the stamps
// the library placed and the fonts they draw with. What the index holds
// belongs to the stamp merger; these functions find and make its frame.
#pragma once

#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

// The maker's key in a page-piece dictionary.
inline constexpr const char* kPrivatePieceInfo = "Calvorin AG";

// Sets privateData, stamps and fonts to /Private of the catalog's private
// data and to its /Stamps and /Fonts, each null where a level is missing
// (and all three for a null document).
void GetPrivate(CDocument* document, CObjectPtr& privateData, CObjectPtr& stamps, CObjectPtr& fonts);

// Finds or makes every level of the private data in file's catalog and sets
// the three references: a missing /PieceInfo becomes a direct dictionary,
// the maker's entry a new numbered dictionary, /Private a direct one and
// /Stamps and /Fonts new numbered dictionaries, locked until their owner
// finishes them. Making /Stamps also sets /LastModified to the local time.
// An existing entry is never replaced: a /PieceInfo, maker's entry or
// /Private that is not a dictionary (a damaged file) is left as it is, with
// a log line, and all three references are null; a /Stamps or /Fonts that
// is no dictionary is left too, and its reference is null.
void CreatePrivate(CFile* file, CObjectPtr& privateData, CObjectPtr& stamps, CObjectPtr& fonts);

}  // namespace PDF
