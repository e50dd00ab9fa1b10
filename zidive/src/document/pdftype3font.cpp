// Type 3 fonts built glyph by glyph. Everything lives in the font dictionary:
// each glyph added reads the encoding and widths back from it and writes
// them again, so fonts made by other tools can be extended too.
#include <algorithm>
#include <array>
#include <cstdint>

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

constexpr int kCodes = 256;

using TCodeTable = std::array<CObjectPtr, kCodes>;

bool IsCode(long long code) {
    return code >= 0 && code < kCodes;
}

// FirstChar and LastChar as read, held within a span where their sum with an
// index and their difference cannot overflow: beyond it no entry can reach
// a code anyway.
long long ReadCodeEntry(const CObjectPtr& entry, long long missing) {
    constexpr long long kBound = 1LL << 40;
    return entry != nullptr ? std::clamp(entry->Tell(), -kBound, kBound) : missing;
}

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

// The names of a Differences array by code: an integer sets the running
// code, a name is entered there (then the code goes up), a name at a code
// outside 0 to 255 is dropped without advancing, whatever the order of the
// runs.
TCodeTable ReadDifferences(const CObjectPtr& differences) {
    TCodeTable names;
    long long code = 0;
    for (int index = 0; index < differences->GetSize(); ++index) {
        const CObjectPtr element = differences.GetProxy()[index];
        if (IsInteger(element)) {
            code = element->Tell();
        } else if (element != nullptr && element->IsName() && IsCode(code)) {
            names[code++] = element;
        }
    }
    return names;
}

// Each run of consecutive named codes, in ascending order, as its first code
// followed by its names.
void WriteDifferences(const CObjectPtr& differences, const TCodeTable& names) {
    differences->SetSize(0);
    for (int code = 0; code < kCodes; ++code) {
        if (names[code] == nullptr) continue;
        if (code == 0 || names[code - 1] == nullptr) differences->Add(CIntegerObject::Shared(code));
        differences->Add(names[code]);
    }
}

}  // namespace

CObjectPtr CCreator::CreateType3Font(const unsigned short* name, const CRect& bbox,
                                     const CTransformMatrix& matrix) {
    CFile* file = GetFile();
    const CObjectPtr font =
        file != nullptr ? file->CreateObject(0, 0, GetObjStmCategory(eObjStmResource)) : CObjectPtr();
    if (font == nullptr) return CObjectPtr();
    font->AddEntry("Type", NewName("Font"));
    font->AddEntry("Subtype", NewName("Type3"));
    font->AddEntry("BaseFont", CObjectPtr(new CNameObject(name)));
    font->AddEntry("FontBBox", static_cast<CObjectPtr>(bbox));
    font->AddEntry("FontMatrix", static_cast<CObjectPtr>(matrix));
    font->AddEntry("CharProcs", CObjectPtr(new CDictionaryObject()));
    const CObjectPtr encoding(new CDictionaryObject());
    encoding->AddEntry("Type", NewName("Encoding"));
    encoding->AddEntry("Differences", CObjectPtr(new CArrayObject()));
    font->AddEntry("Encoding", encoding);
    font->AddEntry("FirstChar", CIntegerObject::Shared(0));
    font->AddEntry("LastChar", CIntegerObject::Shared(kCodes - 1));
    font->AddEntry("Widths", CObjectPtr(new CArrayObject()));
    return font;
}

// The whole glyph name is used: names cut to a fixed length would let two
// long names with a common beginning replace each other's procedure.
void CCreator::AddType3Glyph(const CObjectPtr& font, int code, const unsigned short* glyphName,
                             const CObjectPtr& charProc, double width) {
    if (font == nullptr || !IsCode(code)) return;
    const CObjectPtr name(new CNameObject(glyphName));
    const CObjectPtr procedures = Entry(font, "CharProcs");
    if (IsDictionary(procedures)) procedures->AddEntry(name->GetName(), charProc);

    const CObjectPtr differences = Entry(Entry(font, "Encoding"), "Differences");
    if (IsArray(differences)) {
        TCodeTable names = ReadDifferences(differences);
        names[code] = name;
        WriteDifferences(differences, names);
    }

    const CObjectPtr widths = Entry(font, "Widths");
    if (!IsArray(widths)) return;
    const long long firstChar = ReadCodeEntry(Entry(font, "FirstChar"), 0);
    const long long lastChar = ReadCodeEntry(Entry(font, "LastChar"), kCodes - 1);
    // Codes the entries give outside 0 to 255 have no place in the table.
    TCodeTable table;
    for (int k = 0; k < widths->GetSize() && firstChar + k <= lastChar; ++k)
        if (IsCode(firstChar + k)) table[firstChar + k] = widths.GetProxy()[k];
    table[code] = CObjectPtr(new CRealObject(width));

    const int first =
        static_cast<int>(std::min<long long>(code, std::clamp<long long>(firstChar, 0, kCodes - 1)));
    const int last =
        static_cast<int>(std::max<long long>(code, std::clamp<long long>(lastChar, 0, kCodes - 1)));
    const CObjectPtr zero(new CRealObject(0));
    widths->SetSize(last - first + 1);
    for (int c = first; c <= last; ++c) widths->SetAt(c - first, table[c] != nullptr ? table[c] : zero);
    font->AddEntry("FirstChar", CIntegerObject::Shared(first));
    font->AddEntry("LastChar", CIntegerObject::Shared(last));
}

}  // namespace PDF
