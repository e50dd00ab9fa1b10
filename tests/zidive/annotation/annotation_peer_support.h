// The annotations of PDF files read by the library beside pikepdf's reading
// (tests/data/annotation/annots.py), and every one stored again, saved as an
// update and as a rewrite, compared for qpdf's check, pikepdf and pdftoppm.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "pdfcopy/copier_support.h"
#include "python_server.h"
#include "tool_support.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/document/pdffilereference.h"

namespace PDF::AnnotationPeer {

namespace fs = std::filesystem;

inline const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "annotation" / "annots.py";

inline std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

inline std::string Numbers(const double* values, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) text += (index > 0 ? "," : "") + Number(values[index]);
    return text;
}

inline std::string Hex(const CString& bytes) {
    std::string text;
    char pair[3];
    for (int index = 0; index < bytes.GetLength(); ++index) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[index]);
        text += pair;
    }
    return text;
}

inline std::string Date(const CDate& date) {
    if (!date.IsValid()) return "-";
    // Room for six fields of any short value.
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", date.GetYear(), date.GetMonth(),
                  date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
    return text;
}

inline std::string States(CAnnotation& annotation) {
    std::string direct;
    for (int key = 0; key < kAnnotAPKeys; ++key)
        if (annotation.GetAppearance(static_cast<TAnnotAPKey>(key), nullptr) != nullptr)
            direct += aAnnotAPKeyStrs[key];
    if (!direct.empty()) return "direct:" + direct;
    std::vector<std::string> names;
    for (int position = annotation.GetAppearanceNamesBegin(); position != annotation.GetAppearanceNamesEnd();
         position = annotation.GetAppearanceNamesNext(position))
        names.emplace_back(annotation.GetAppearanceNamesValue(position));
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text.empty() ? "-" : text;
}

inline std::string Objnum(const PDF::CObject* object) {
    const int number = object != nullptr ? object->GetObjNumber() : 0;
    return number != 0 ? std::to_string(number) : "-";
}

inline std::string Utf16Hex(const ZAZ::CBasicString<unsigned short>& text) {
    std::string hex;
    char quad[5];
    for (const unsigned short* unit = text; unit != nullptr && *unit != 0; ++unit) {
        std::snprintf(quad, sizeof quad, "%04x", *unit);
        hex += quad;
    }
    return hex;
}

inline std::string FileName(const CObjectPtr& fileSpec) {
    ZAZ::CBasicString<unsigned short> name;
    if (fileSpec == nullptr || !CFileSpec(fileSpec).GetSystemIndependentFileName(name, nullptr)) return "-";
    return Utf16Hex(name);
}

// The entries of the markup models, as annots.py prints them.
inline std::string MarkupLine(CMarkupAnnotation& markup) {
    const char* intent = markup.GetIntent();
    const char* reply = markup.GetReplyTypeStr();
    CAnnotation* irt = markup.GetIrtAnnot();
    CPopupAnnotation* popup = markup.GetPopupAnnot();
    const CDate* created = markup.GetCreationDate();
    std::string text = " T=" + Hex(markup.GetTextLabel()) + " Subj=" + Hex(markup.GetSubject()) +
                       " RC=" + Hex(markup.GetRtString()) +
                       " CD=" + (created != nullptr ? Date(*created) : "-") +
                       " CA=" + Number(markup.GetOpacity()) + " IT=" + (intent != nullptr ? intent : "-") +
                       " RT=" + (reply != nullptr ? reply : "-") +
                       " IRT=" + Objnum(irt != nullptr ? irt->GetObject() : nullptr) +
                       " Popup=" + Objnum(popup != nullptr ? popup->GetObject() : nullptr);
    if (auto* note = dynamic_cast<CTextAnnotation*>(&markup))
        text += " Open=" + std::to_string(note->IsOpen()) +
                " Name=" + static_cast<const char*>(note->GetIconName()) + " State=" + Hex(note->GetState()) +
                " SM=" + Hex(note->GetStateModel());
    if (auto* attachment = dynamic_cast<CFileAttachmentAnnotation*>(&markup))
        text += " Name=" + std::string(static_cast<const char*>(attachment->GetIconName())) +
                " FS=" + FileName(attachment->GetAttachedFile());
    return text;
}

inline std::string PopupLine(CPopupAnnotation& popup) {
    CMarkupAnnotation* parent = popup.GetParent();
    return " Parent=" + Objnum(parent != nullptr ? parent->GetObject() : nullptr) +
           " Open=" + std::to_string(popup.IsOpen());
}

// One annotation as annots.py prints it.
inline std::string Line(CAnnotation& annotation) {
    const CRect rect = annotation.GetRect();
    const double corners[] = {rect.left, rect.bottom, rect.right, rect.top};
    const CColor& color = annotation.GetColor();
    const CBaseAnnotBorder& border = *annotation.GetBorder();
    const auto* style = dynamic_cast<const CAnnotBorderStyle*>(&border);
    const auto* array = dynamic_cast<const CAnnotBorder*>(&border);
    const double radii[] = {array != nullptr ? array->m_dHorizontalRadius : 0,
                            array != nullptr ? array->m_dVerticalRadius : 0};
    const char* state = annotation.GetAppearanceState();
    return std::string(annotation.GetSubtype()) + " code=" + std::to_string(annotation.GetType()) +
           " rect=" + Numbers(corners, 4) + " F=" + std::to_string(annotation.GetFlags()) +
           " NM=" + Hex(annotation.GetName()) + " Contents=" + Hex(annotation.GetContents()) +
           " SP=" + std::to_string(annotation.GetStructParent()) + " M=" + Date(annotation.GetDate()) +
           " C=" + (color ? Numbers(color.m_components, color.m_count) : "-") +
           " AS=" + (state != nullptr ? state : "-") + " states=" + States(annotation) +
           " border=" + Number(border.m_dWidth) + "/" + Numbers(border.m_aDashes, border.m_nDashes) + "/" +
           (style != nullptr ? g_aszPDFAnnotBorderStyle[style->m_eStyle] : "-") + "/" +
           (array != nullptr ? Numbers(radii, 2) : "-") +
           (annotation.IsMarkup()  ? MarkupLine(static_cast<CMarkupAnnotation&>(annotation))
            : annotation.IsPopup() ? PopupLine(static_cast<CPopupAnnotation&>(annotation))
                                   : "");
}

inline std::string OurListing(const std::string& bytes) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(Testing::Memory(bytes), CTextString(), false)) return "not opened";
    std::string listing;
    Testing::ForEachAnnotation(document, [&](int page, int index, CAnnotation& annotation) {
        listing += "p" + std::to_string(page) + " i" + std::to_string(index) + " " + Line(annotation) + "\n";
    });
    document.Close();
    return listing;
}

inline std::string Python(const std::string& arguments) {
    return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
}

// The same from the interpreter the test program keeps, for the loops over
// many files.
inline std::string SharedPython(const std::vector<std::string>& arguments) {
    return Testing::PythonFileOutput(kScript.string(), arguments);
}

inline void StoreEverything(CDocument& document) {
    Testing::ForEachAnnotation(document, [](int, int, CAnnotation& annotation) {
        annotation.SetModified(true);
        annotation.Store(nullptr);
    });
}

inline std::string SavedAsUpdate(const std::string& bytes) {
    Testing::CUpdatedDocument updated(bytes);
    if (!updated.opened) return std::string();
    StoreEverything(updated.document);
    return updated.Written();
}

inline std::string SavedAsRewrite(const std::string& bytes) {
    CDocumentCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!copier.Open(Testing::Memory(bytes), CTextString())) return std::string();
    StoreEverything(*copier.GetInputDocument());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (!copier.SaveAs(output.Get(), CTextString(), CTextString(), -1, 128, "", "")) return std::string();
    output->Reset();
    return Testing::ReadAll(output.Get());
}

inline bool HasPeers() {
    return Testing::SharedPythonHas("pikepdf") && Testing::Succeeds("qpdf --version") &&
           Testing::Succeeds("pdftoppm -v");
}

inline fs::path WorkFolder(const char* name) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// Compares the files that have annotations; gives the findings and counts
// the files and annotations compared.
inline std::string CompareFiles(const std::vector<fs::path>& files, const fs::path& folder, int& compared,
                                int& annotations) {
    std::string findings;
    compared = annotations = 0;
    for (const fs::path& file : files) {
        const std::string bytes = Testing::ReadFileBytes(file);
        const std::string ours = OurListing(bytes);
        if (ours == "not opened") continue;
        const std::string theirs = SharedPython({"list", file.string()});
        if (ours != theirs)
            findings += file.string() + " is read otherwise:\n" + ours + "pikepdf:\n" + theirs;
        if (ours.empty()) continue;
        ++compared;
        annotations += static_cast<int>(std::count(ours.begin(), ours.end(), '\n'));
        const struct {
            const char* kind;
            std::string bytes;
        } saved[] = {{"update", SavedAsUpdate(bytes)}, {"rewrite", SavedAsRewrite(bytes)}};
        for (const auto& [kind, written] : saved) {
            if (written.empty()) {
                findings += file.string() + ": no " + kind + "\n";
                continue;
            }
            const fs::path target = folder / (std::string(kind) + "-" + file.filename().string());
            Testing::SaveFile(target, std::vector<unsigned char>(written.begin(), written.end()));
            findings += SharedPython({"compare", file.string(), target.string()});
        }
    }
    return findings;
}

}  // namespace PDF::AnnotationPeer
