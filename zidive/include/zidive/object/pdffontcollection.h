// The fonts installed on the machine, which stand in for fonts that a document
// uses but does not embed.
#pragma once

namespace PDF {

// Empty until the installed font folders are scanned on use.
class CInstalledFontCollection {
public:
    CInstalledFontCollection() = default;
    CInstalledFontCollection(const CInstalledFontCollection&) = delete;
    CInstalledFontCollection& operator=(const CInstalledFontCollection&) = delete;
};

}  // namespace PDF
