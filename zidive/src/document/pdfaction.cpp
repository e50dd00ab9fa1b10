/*
 * Turns action dictionaries into typed action objects, builds new go-to, embedded go-to and URI
 * actions, and reads entries back. CAction::Create looks the "S" name up in a table of factories,
 * and the getters read m_pDictionary on each call. Script text goes through ScriptReader:
 * GetJavaScript hands its reader out, while GetURI looks for an address in the first line. Scripts
 * without a UTF-16 mark pass through CPdfDocDecodeReader and are encoded again as UTF-8 for the
 * text reader.
 */
#include "zidive/document/pdfaction.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

namespace {

// A script line is searched for its address up to this many units: the
// address is in a short call on the first line, and a script of one line
// of gigabytes must not be held whole to find it.
constexpr int kMaxScriptLineUnits = 1 << 16;
// Bytes decoded per read from the source.
constexpr unsigned long kPdfDocChunk = 4096;

// Gives the action classes one plain function signature that kActionTypes can hold, since the
// address of a constructor cannot be taken.
template <typename TAction>
CAction* Make(const CObjectPtr& dictionary) {
    return new TAction(dictionary);
}

struct TActionType {
    const char* name;
    CAction* (*make)(const CObjectPtr&);
};

// Names are compared exactly, case included. A new action class needs a row here before Create can
// return it.
constexpr TActionType kActionTypes[] = {
    {"GoTo", Make<CActionGoTo>},
    {"GoToR", Make<CActionGoToR>},
    {"GoToE", Make<CActionGoToE>},
    {"Launch", Make<CActionLaunch>},
    {"Thread", Make<CActionThread>},
    {"URI", Make<CActionURI>},
    {"Sound", Make<CActionSound>},
    {"Movie", Make<CActionMovie>},
    {"Hide", Make<CActionHide>},
    {"Named", Make<CActionNamed>},
    {"SubmitForm", Make<CActionSubmitForm>},
    {"ResetForm", Make<CActionResetForm>},
    {"ImportData", Make<CActionImportData>},
    {"JavaScript", Make<CActionJavaScript>},
};

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CObjectPtr NewAction(const char* type) {
    const CObjectPtr dictionary(new CDictionaryObject());
    dictionary->AddEntry("S", NewName(type));
    return dictionary;
}

// The embedded go-to action of target, shown at [0 /XYZ null null null].
CObjectPtr NewGoToE(const CObjectPtr& target) {
    const CObjectPtr action = NewAction("GoToE");
    const CObjectPtr destination(new CArrayObject());
    destination->Add(CObjectPtr(new CIntegerObject(0)));
    destination->Add(NewName("XYZ"));
    for (int i = 0; i < 3; ++i) destination->Add(CObjectPtr());  // left, top and zoom unchanged
    action->AddEntry("D", destination);
    // "C" makes the target a child, a file embedded in the current document; the callers then say
    // which one, by page and annotation or by name.
    target->AddEntry("R", NewName("C"));
    action->AddEntry("T", target);
    return action;
}

// The reader of bytes: the string's, or the stream's decoded data.
CByteStreamPtr ScriptBytes(const CObjectPtr& script) {
    if (script == nullptr) return nullptr;
    if (script->IsString()) {
        const CString& bytes = script->GetStringValue();
        return CByteStreamPtr(
            new ZAZ::CMemoryStream(bytes.GetData(), static_cast<unsigned long>(bytes.GetLength())));
    }
    return script->IsStream() ? script->GetDecodedStream() : nullptr;
}

// Picks the decoding from the first two bytes: FE FF or FF FE means UTF-16, and anything else, an
// empty or one-byte script included, is taken as PDFDocEncoding. Null when the script is neither a
// string nor a stream.
ZAZ::CObjectPtr<ZAZ::CTextInputStream> ScriptReader(const CObjectPtr& script, int maxLineLength) {
    const CByteStreamPtr bytes = ScriptBytes(script);
    if (bytes == nullptr) return nullptr;
    unsigned char mark[2] = {0, 0};
    const unsigned long got = bytes->Read(mark, 2);
    // Back to the start, so that the detecting reader meets the mark again and a script without
    // one keeps its first two characters.
    bytes->Reset();
    const bool utf16 =
        got == 2 && ((mark[0] == 0xFE && mark[1] == 0xFF) || (mark[0] == 0xFF && mark[1] == 0xFE));
    if (utf16)
        return ZAZ::CObjectPtr<ZAZ::CTextInputStream>(
            new ZAZ::CTextInputStream(bytes.Get(), ZAZ::CTextStream::eDetect, false, maxLineLength));
    // Bytes become characters and then UTF-8, the form the text reader is told to expect: the
    // PDFDocEncoding byte E9 reaches it as C3 A9.
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<wchar_t>> characters(
        new CPdfDocDecodeReader(bytes.Get(), nullptr));
    const CByteStreamPtr utf8(new ZAZ::CUtf8EncodeReader(characters.Get(), nullptr));
    return ZAZ::CObjectPtr<ZAZ::CTextInputStream>(
        new ZAZ::CTextInputStream(utf8.Get(), ZAZ::CTextStream::eUTF8, false, maxLineLength));
}

// The quoted argument of the first app.launchURL( call of line; empty when
// there is none or its quote does not close.
std::u16string LaunchedAddress(const unsigned short* line) {
    static constexpr char kCall[] = "app.launchURL(";
    const std::u16string text(reinterpret_cast<const char16_t*>(line));
    const std::u16string call(kCall, kCall + sizeof kCall - 1);
    const std::size_t at = text.find(call);
    if (at == std::u16string::npos || at + call.size() >= text.size()) return {};
    // The character after the parenthesis serves as the quote, single or double, and the same one
    // must close it. For app.launchURL("a/b") the quote is at 14, start is 15, end is 18 and a/b
    // is returned.
    const std::size_t start = at + call.size() + 1;
    const std::size_t end = text.find(text[at + call.size()], start);
    return end == std::u16string::npos ? std::u16string() : text.substr(start, end - start);
}

void AppendPercentEncoded(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// The address as bytes of 7-bit ASCII: other characters percent-encoded as
// UTF-8, a broken surrogate as U+FFFD.
std::string AsciiAddress(const unsigned short* uri) {
    std::string out;
    if (uri == nullptr) return out;
    const unsigned short* end = uri;
    while (*end != 0) ++end;
    for (const unsigned short* p = uri; p < end;) {
        int character = 0;
        p = ::UTF16_to_UTF32_char(&character, p, end);
        if (character >= 0 && character < 0x80) {
            // The percent sign is 7-bit too and passes unchanged, so an address that already holds
            // %20 does not turn into %2520.
            out += static_cast<char>(character);
            continue;
        }
        // Four bytes hold the longest UTF-8 sequence. U+00E9 comes out as %C3%A9, and a negative
        // result as %EF%BF%BD.
        unsigned char bytes[4];
        const unsigned char* last =
            ::UTF32_to_UTF8_char(bytes, bytes + 4, character < 0 ? 0xFFFD : character);
        for (const unsigned char* b = bytes; b < last; ++b) AppendPercentEncoded(out, *b);
    }
    return out;
}

// The character of a PDFDocEncoding byte. Tab and the line ends, which the
// glyph table leaves out, stand for themselves; a byte without a character
// gives U+FFFD.
wchar_t PdfDocCharacter(unsigned char byte) {
    if (byte == '\t' || byte == '\n' || byte == '\r') return byte;
    unsigned short unit = 0;
    const bool mapped = CEncoding::m_pdfdoc.GetUnicodes(byte, &unit, 1) == 1 && unit != 0;
    return mapped ? static_cast<wchar_t>(unit) : L'\xFFFD';
}

}  // namespace

// ------------------------------------------------------------------ actions

const char* CAction::GetType() const {
    return NameOf(Entry(m_pDictionary, "S"));
}

CObjectPtr CAction::GetDestination() const {
    return Entry(m_pDictionary, "D");
}

// Null without a document or a "D" entry; otherwise the document resolves the raw entry.
CObjectPtr CAction::GetDestination(const CDocument* document) const {
    const CObjectPtr destination = GetDestination();
    if (document == nullptr || destination == nullptr) return CObjectPtr();
    return document->GetDestination(destination).GetObject();
}

// A string in "URI" wins whatever the action type. Without one, a JavaScript action is searched
// for a launched address, and if that finds none the last line answers from whatever "URI" holds.
CTextString CAction::GetURI() const {
    const CObjectPtr uri = Entry(m_pDictionary, "URI");
    if (uri != nullptr && uri->IsString()) return CTextString(CString(uri->GetStringValue()));
    if (NameIs(Entry(m_pDictionary, "S"), "JavaScript")) {
        const ZAZ::CObjectPtr<ZAZ::CTextInputStream> reader =
            ScriptReader(Entry(m_pDictionary, "JS"), kMaxScriptLineUnits);
        if (reader != nullptr) {
            const std::u16string address = LaunchedAddress(reader->OnReadLine());
            if (!address.empty())
                return CTextString(reinterpret_cast<const unsigned short*>(address.c_str()));
        }
    }
    return CTextString(CString(StringOf(uri)));
}

// Null for a missing "S" or a type outside the table, so callers must check the result.
CAction* CAction::Create(const CObjectPtr& dictionary) {
    const char* type = NameOf(Entry(dictionary, "S"));
    if (type == nullptr) return nullptr;
    for (const TActionType& known : kActionTypes)
        if (std::strcmp(known.name, type) == 0) return known.make(dictionary);
    return nullptr;
}

CActionGoTo CActionGoTo::CreateNew(const CObjectPtr& destination) {
    const CObjectPtr action = NewAction("GoTo");
    action->AddEntry("D", destination);
    return CActionGoTo(action);
}

CObjectPtr CActionGoToR::GetFileSpecification() const {
    return Entry(m_pDictionary, "F");
}

CObjectPtr CActionLaunch::GetFileSpecification() const {
    return Entry(m_pDictionary, "F");
}

// Both numbers are stored as given; the PDF format counts the page and the annotation on it from
// 0.
CActionGoToE CActionGoToE::CreateNew(int page, int annotation) {
    const CObjectPtr target(new CDictionaryObject());
    const CObjectPtr action = NewGoToE(target);
    target->AddEntry("P", CObjectPtr(new CIntegerObject(page)));
    target->AddEntry("A", CObjectPtr(new CIntegerObject(annotation)));
    return CActionGoToE(action);
}

CActionGoToE CActionGoToE::CreateNew(const unsigned short* name) {
    const CObjectPtr target(new CDictionaryObject());
    const CObjectPtr action = NewGoToE(target);
    target->AddEntry("N", CObjectPtr(new CStringObject(CTextString(name))));
    return CActionGoToE(action);
}

// False means the entry is absent or not a boolean, and value is then left untouched: an unset
// flag stays distinct from one set to false.
bool CActionGoToE::GetNewWindow(bool& value) const {
    const CObjectPtr flag = Entry(m_pDictionary, "NewWindow");
    if (flag == nullptr || !flag->IsBoolean()) return false;
    value = flag->GetBooleanValue();
    return true;
}

void CActionGoToE::SetNewWindow(bool value) {
    if (m_pDictionary != nullptr) m_pDictionary->AddEntry("NewWindow", CObjectPtr(new CBooleanObject(value)));
}

// Puts the flag back to unset, which SetNewWindow(false) does not do.
void CActionGoToE::ClearNewWindow() {
    if (m_pDictionary != nullptr) m_pDictionary->DeleteEntry("NewWindow");
}

// A null uri gives an empty address. The string is built from bytes and a length, with nothing
// above 0x7F left in it by AsciiAddress.
CActionURI CActionURI::CreateNew(const unsigned short* uri) {
    const CObjectPtr action = NewAction("URI");
    const std::string address = AsciiAddress(uri);
    action->AddEntry("URI",
                     CObjectPtr(new CStringObject(reinterpret_cast<const unsigned char*>(address.data()),
                                                  static_cast<int>(address.size()))));
    return CActionURI(action);
}

ZAZ::CObjectPtr<ZAZ::CTextInputStream> CActionJavaScript::GetJavaScript() const {
    return ScriptReader(Entry(m_pDictionary, "JS"), 0);
}

// --------------------------------------------------------- PDFDocEncoding

unsigned long CPdfDocDecodeReader::OnRead(wchar_t* out, unsigned long count) {
    if (!HasSource()) return 0;
    unsigned char bytes[kPdfDocChunk];
    unsigned long delivered = 0;
    // Each byte gives one character, so count bounds both. A count of 10000 is read as 4096, 4096
    // and 1808 bytes.
    while (delivered < count) {
        const unsigned long wanted = std::min(count - delivered, kPdfDocChunk);
        const unsigned long got = m_source->Read(bytes, wanted);
        for (unsigned long i = 0; i < got; ++i) out[delivered++] = PdfDocCharacter(bytes[i]);
        // A short read is taken as the end of the source; what was decoded so far is still
        // delivered.
        if (got < wanted) break;
    }
    return delivered;
}

}  // namespace PDF
