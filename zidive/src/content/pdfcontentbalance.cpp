// The balance of saves and restores in a page's content, and its repair.
#include <cstring>
#include <string>

#include "content/pdfpagechecks.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

CContentqQChecker::CContentqQChecker(CDocument* document, IByteStream* stream, const CRect& box, int rotate)
    : CContentParser(document, stream, box, rotate) {
    // A broken page is to be balanced, not reported again each time.
    m_pParent = nullptr;
}

void CContentqQChecker::OnSave() {
    ++m_nOpenSaves;
    CContentParser::OnSave();
}

void CContentqQChecker::OnRestore() {
    if (AtTopLevel()) {
        ++m_nUnbalancedRestores;
    } else {
        --m_nOpenSaves;
    }
    CContentParser::OnRestore();
}

void CContentqQChecker::OnCTM(const CTransformMatrix&) {
    NoteStateChange();
}

void CContentqQChecker::NoteColorSpace(const char* name) {
    if (name == nullptr || std::strcmp(name, "DeviceGray") != 0) NoteStateChange();
}

void CContentqQChecker::OnStrokeColorSpace(const char* name) {
    CContentParser::OnStrokeColorSpace(name);
    NoteColorSpace(name);
}

void CContentqQChecker::OnFillColorSpace(const char* name) {
    CContentParser::OnFillColorSpace(name);
    NoteColorSpace(name);
}

// Black in DeviceGray is the colour content starts with.
void CContentqQChecker::NoteColor(const CColor& color, const char* pattern) {
    if (pattern != nullptr || color.m_count != 1 || color.m_components[0] != 0) NoteStateChange();
}

void CContentqQChecker::OnStrokeColor(const CColor& color, const char* pattern) {
    NoteColor(color, pattern);
}

void CContentqQChecker::OnFillColor(const CColor& color, const char* pattern) {
    NoteColor(color, pattern);
}

namespace {

// A new stored stream in the file holding count times text.
CObjectPtr RepeatedStream(CFile* file, const char* text, long long count) {
    if (file == nullptr) return CObjectPtr();
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> data(new ZAZ::CMemoryStream(0, 8192));
    const auto length = static_cast<unsigned long>(std::strlen(text));
    for (long long i = 0; i < count; ++i) data->Write(reinterpret_cast<const unsigned char*>(text), length);
    data->Reset();
    CObjectPtr stream = file->CreateObject(0, 0, kNoObjectStream);
    if (stream == nullptr || !stream->Encode(data.Get(), nullptr, CObjectPtr())) return CObjectPtr();
    stream->Store(true);
    return stream;
}

// The page's Contents as a direct array of its own: a numbered array may be
// shared by other pages, which must keep their balance, so its elements are
// copied (but for the array itself, which adds no content).
CObjectPtr OwnContentsArray(CPage& page) {
    const CObjectPtr contents = page.GetContents();
    const CObjectPtr parts = new CArrayObject();
    if (contents != nullptr && contents->IsArray()) {
        for (int index = 0; index < contents->GetSize(); ++index) {
            const CObjectPtr element = contents->GetAt(index);
            if (element.Get() != contents.Get()) parts->Add(element);
        }
    } else if (contents != nullptr && contents->IsStream()) {
        parts->Add(contents);
    }
    return parts;
}

}  // namespace

bool CDocument::SanitizeContent(CPage& page, bool& changesState) {
    changesState = false;
    const CByteStreamPtr content = page.GetContent();
    if (content == nullptr) return true;
    CContentqQChecker checker(this, content.Get(), CRect(), 0);
    CParserContext context(this, page.GetAttribute("Resources"));
    checker.m_bIgnoreOptionalContent = true;
    checker.ParseContent(&context, false);
    changesState = checker.ChangesState();
    const long long restores = checker.UnbalancedRestores(), saves = checker.OpenSaves();
    // Counts of content read only in part would unbalance it another way.
    if (checker.BudgetSpent()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Content running more than {} operators is not balanced.",
                       CContentParser::kMaxOperatorsPerPage);
        return false;
    }
    if (restores == 0 && saves == 0) return true;
    // No bound of its own: each restore without a save and each open save
    // takes at least two bytes of the content ("Q" or "q" and a delimiter),
    // so the repair streams are at most about the size of the content read.
    const CObjectPtr front = restores > 0 ? RepeatedStream(GetFile(), "q\n", restores) : CObjectPtr();
    const CObjectPtr back = saves > 0 ? RepeatedStream(GetFile(), "Q\n", saves) : CObjectPtr();
    if ((restores > 0 && front == nullptr) || (saves > 0 && back == nullptr)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "The streams balancing a page's content could not be made.");
        return false;
    }
    const CObjectPtr parts = OwnContentsArray(page);
    if (front != nullptr) {
        parts->Insert(0);
        parts->SetAt(0, front);
    }
    if (back != nullptr) parts->Add(back);
    page->AddEntry("Contents", parts);
    page->SetDirty(true);
    // Taken again, the page reads its new content.
    const CObjectPtr object = page;
    page = object;
    return true;
}

}  // namespace PDF
