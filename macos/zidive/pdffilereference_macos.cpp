// The macOS body of naming a file specification: native names are stored
// under the Mac platform, with the ':' of the classic path form as '/'.
#include "zidive/document/pdffilereference.h"

namespace PDF {

bool CFileSpec::SetFileName(const unsigned short* name, const char* platform) {
    return SetFileName(name, platform, kMacFileSpecPlatform);
}

}  // namespace PDF
