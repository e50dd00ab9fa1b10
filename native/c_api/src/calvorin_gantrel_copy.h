// The copy-flags word of a page copy and its checks against the target.
#pragma once

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_handles.h"

// The word of options; a null options pointer gives the default settings'
// word without page content.
unsigned CreateCopyOptions(const TQlxPdf_PageCopyOptions* options);
// The same for a page copied into a group, where null options give the
// default settings' word with the page's content: a group without content
// would be empty.
unsigned CreateGroupCopyOptions(const TQlxPdf_PageCopyOptions* options);

// Checks a copy under word from source into target before anything is
// copied: null when the copy may go ahead (the target then takes the
// structure kind and version the copy needs), else the error to report,
// with nothing changed.
CAPIError* AdmitCopy(unsigned word, PDF::GTL::COutputDocument& target, PDF::GTL::CInputDocument& source);
