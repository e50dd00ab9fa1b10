// A creating document that makes fonts from font files, and what it wrote
// read back by number.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "probe_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"

namespace PDF::Testing::CreatorFonts {

inline const std::string kCreatorFonts = CVRN_TEST_DATA_DIR + "/creatorfonts/";

// Values as text: integers, reals with up to three decimals, names with
// their slash, literal strings in parentheses, arrays in brackets;
// dictionaries and references as "<<>>" and "R".
inline std::string Text(const CObjectPtr& value) {
    if (value == nullptr) return "null";
    if (value->IsInteger()) return std::to_string(value->GetIntegerValue());
    if (value->IsReal()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value->GetRealValue());
        return text;
    }
    if (value->IsName()) return std::string("/") + value->GetName();
    if (value->IsString()) {
        return "(" + std::string(value->GetStringValue().ToStringView()) + ")";
    }
    if (value->IsArray()) {
        std::string text = "[";
        for (int i = 0; i < value->GetSize(); ++i) text += (i > 0 ? " " : "") + Text(value->GetAt(i));
        return text + "]";
    }
    return value->IsDictionary() ? "<<>>" : "?";
}

inline std::string Decoded(const CObjectPtr& stream) {
    const CByteStreamPtr data = stream != nullptr ? stream->GetDecodedStream() : nullptr;
    return data != nullptr && data->Reset() ? ReadAll(data.Get()) : std::string();
}

struct CCreatorFonts {
    CCreatorFonts() {
        created =
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false);
    }

    CFont* Font(const std::string& bytes, const char* encoding, bool subset, bool embed,
                const unsigned short* face = nullptr) {
        return creator.CreateEmbeddedFont(Memory(bytes).Get(), face, encoding, subset, embed);
    }
    CFont* FontFile(const std::string& name, const char* encoding, bool subset, bool embed) {
        return Font(FileBytes(kCreatorFonts + name), encoding, subset, embed);
    }
    int Reported(TPDFErrorCode code) const {
        return static_cast<int>(std::count(errors.m_codes.begin(), errors.m_codes.end(), code));
    }

    // Closes the creator and opens what it wrote.
    CDocument& Reread() {
        creator.Close();
        output->Reset();
        written = ReadAll(output.Get());
        EXPECT_TRUE(reread.Open(Memory(written), CTextString(), false));
        return reread;
    }
    CObjectPtr Object(int number) { return reread.GetFile()->GetObject(number, 0); }
    // An entry of the numbered object, references followed.
    CObjectPtr Entry(int number, const char* key) {
        const CObjectPtr object = Object(number);
        return object != nullptr ? object->GetEntry(key) : CObjectPtr();
    }

    CRecordingHandler errors;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output{new ZAZ::CMemoryStream};
    CCreator creator{&errors};
    CDocument reread{static_cast<ZAZ::IErrorContext*>(nullptr)};
    std::string written;
    bool created = false;
};

// A creator whose fonts keep the space glyph when asked, as the assembly
// layer's documents do.
class CKeepingCreator : public CCreator {
public:
    using CCreator::CCreator;
    void KeepSpace(bool keep) { m_bKeepSpaceGlyph = keep; }
};

inline int Number(CFont* font) {
    return font != nullptr ? static_cast<const CObjectPtr&>(*font)->GetObjNumber() : 0;
}

}  // namespace PDF::Testing::CreatorFonts
