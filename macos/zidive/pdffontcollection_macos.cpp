// The macOS body of the default font folders: the system's and the
// machine's font folders only.
#include "zidive/object/pdffontcollection.h"

namespace PDF {

void CInstalledFontCollection::AddDefaultDirectories() {
    for (const std::string& folder : ListDefaultDirectories(kMacFontFolders))
        AddFontDirectory(folder.c_str());
}

}  // namespace PDF
