// The ISO extensions a document declares in its catalog's Extensions
// dictionary, under "ISO_": one developer-extensions dictionary, or an array
// of them ordered by base version and extension level.
#pragma once

#include "radeze/bsecommon.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CDocument;

// The extensions declared by catalogue number; other values are ignored.
enum TPdfStandardExtensions : int {
    eExtension45874 = 45874,  // base version 2.0, level 32001
    eExtension45875 = 45875,  // base version 2.0, level 32002
};

class CStandardExtensions {
public:
    // document (not owned) gives the catalog and the file new objects go to.
    explicit CStandardExtensions(CDocument* document) : m_pDocument(document) {}

    // The catalog's Extensions value; empty without it or without catalog.
    CObjectPtr GetExtensions() const;
    // Whether declaration has a BaseVersion name reading "major.minor" equal
    // to version, and ExtensionLevel level; a declaration without
    // ExtensionLevel matches only level -1.
    static bool IsEqual(const CObjectPtr& declaration, const ZAZ::CMajorMinorVersion& version, int level);
    // Whether "ISO_" holds such a declaration, alone or in its array.
    bool ExistsIsoExtension(const ZAZ::CMajorMinorVersion& version, int level) const;

    // Declares a known extension; other values do nothing.
    void AddIsoExtension(TPdfStandardExtensions extension);
    // Declares an extension unless one of that version and level is
    // declared, making the catalog's Extensions dictionary when it has none.
    // Nothing happens without catalog.
    void AddIsoExtension(int number, const ZAZ::CMajorMinorVersion& version, int level,
                         const CTextString& revision);

    // Writes a numbered Extensions dictionary now, with what it refers to; a
    // direct one goes with the catalog. False when the file cannot write it.
    bool Store();

private:
    // Sets declaration under "ISO_", keeping the order of the declarations;
    // true when only a numbered "ISO_" array changed, which is written now.
    static bool Insert(const CObjectPtr& extensions, const CObjectPtr& declaration);
    // The Extensions dictionary, made as a new numbered object first when
    // the catalog has none; empty when there is no catalog.
    CObjectPtr MakeExtensions(const CObjectPtr& catalog) const;

    CDocument* m_pDocument;
};

}  // namespace PDF
