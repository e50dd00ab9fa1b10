// Starts the installed-font collection as a process's first lookup does: the
// default font folders, through their cache files in HOME's cache folder
// (read when they are there, else written), then one name asked.
#include "zidive/object/pdffontcollection.h"

int main() {
    PDF::CInstalledFontCollection fonts;
    fonts.Initialize();
    fonts.GetFont(reinterpret_cast<const unsigned short*>(u"DejaVuSans"));
    return 0;
}
