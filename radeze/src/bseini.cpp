// INI files. Lines are parsed in the reader's own line buffer: names, keys
// and values are cut out by terminating them in place, so their length is
// bounded only by the line's.
#include "radeze/bseini.h"

#include <cstdlib>
#include <cstring>

#include "radeze/bsebuffer.h"
#include "radeze/bsecrtl.h"

namespace ZAZ {

namespace {

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Codes 1 to 32: space, tab and the other control characters.
bool IsBlank(unsigned short unit) {
    return unit >= 1 && unit <= 32;
}

unsigned short* SkipBlanks(unsigned short* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

// Terminates [begin, end) after dropping its trailing blanks.
void TerminateTrimmed(unsigned short* begin, unsigned short* end) {
    while (end > begin && end[-1] <= 32) --end;
    *end = 0;
}

unsigned short* Find(unsigned short* text, unsigned short unit) {
    while (*text != 0 && *text != unit) ++text;
    return *text == unit ? text : nullptr;
}

unsigned short* CopyUnits(const unsigned short* value, unsigned long count) {
    auto* copy = static_cast<unsigned short*>(AllocateOrThrow((count + 1) * sizeof(unsigned short)));
    if (count != 0) std::memcpy(copy, value, count * sizeof(unsigned short));
    copy[count] = 0;
    return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// CIniFile::CSection

CIniFile::CSection::~CSection() {
    const auto& entries = m_entries;
    for (int i = entries.GetBegin(); i != entries.GetEnd(); i = entries.GetNext(i))
        std::free(entries.GetValue(i));
}

bool CIniFile::CSection::GetBoolValue(const unsigned short* key, bool defaultValue) const {
    const unsigned short* value = IsValidPointer(this) ? (*this)[key] : nullptr;
    if (value == nullptr) return defaultValue;
    if (zaz_wcsicmp(value, Units(u"TRUE")) == 0) return true;
    if (zaz_wcsicmp(value, Units(u"FALSE")) == 0) return false;
    return defaultValue;
}

int CIniFile::CSection::GetIntValue(const unsigned short* key, int defaultValue) const {
    const unsigned short* value = IsValidPointer(this) ? (*this)[key] : nullptr;
    return value == nullptr ? defaultValue : static_cast<int>(zaz_wtol(value));
}

void CIniFile::CSection::AddEntry(const unsigned short* key, const unsigned short* value) {
    AddEntry(key, value, value == nullptr ? 0 : zaz_wcslen(value));
}

void CIniFile::CSection::AddEntry(const unsigned short* key, const unsigned short* value,
                                  unsigned long count) {
    Replace(key, CopyUnits(value, value == nullptr ? 0 : count));
}

void CIniFile::CSection::Replace(const unsigned short* key, unsigned short* value) {
    unsigned short* old = m_entries[key];
    try {
        m_entries.AddEntry(key, value);
    } catch (...) {
        std::free(value);
        throw;
    }
    std::free(old);
}

void CIniFile::CSection::Delete(const unsigned short* key) {
    std::free(m_entries.Delete(key));
}

// ---------------------------------------------------------------------------
// CIniFile

CObjectPtr<CIniFile> CIniFile::Create(IByteStream* stream, CTextStream::TEncoding encoding) {
    CObjectPtr<CIniFile> file(new CIniFile());
    file->Load(stream, encoding);
    return file;
}

bool CIniFile::Load(IByteStream* stream, CTextStream::TEncoding encoding) {
    if (!IsValidPointer(stream) || !stream->IsValid()) return true;
    const CObjectPtr<CTextInputStream> reader(
        new CTextInputStream(stream, encoding, false, 0, kNeutralBufferSize));
    if (!reader->IsValid()) return true;
    CObjectPtr<CSection> current;
    // Without a length limit only the end of the text ends a line without a
    // line end.
    do {
        ParseLine(reader->OnReadLine(), current);
    } while (reader->GetLineEnd() != CTextInputStream::eNoLineEnd);
    return true;
}

void CIniFile::ParseLine(unsigned short* line, CObjectPtr<CSection>& current) {
    unsigned short* text = SkipBlanks(line);
    if (*text == 0 || *text == ';') return;
    if (*text == '[') {
        unsigned short* close = Find(text + 1, ']');
        if (close == nullptr) return;
        *close = 0;
        current = new CSection();
        m_sections.AddEntry(text + 1, current.Get());
        return;
    }
    unsigned short* equals = Find(text, '=');
    if (equals == nullptr || !current) return;
    unsigned short* value = SkipBlanks(equals + 1);
    TerminateTrimmed(value, value + zaz_wcslen(value));
    if (*value == 0) return;
    TerminateTrimmed(text, equals);
    current->AddEntry(text, value);
}

bool CIniFile::Store(IByteStream* stream) const {
    const CObjectPtr<CTextOutputStream> writer(
        new CTextOutputStream(stream, CTextStream::eUTF8, true, CTextStream::eLF));
    if (!writer->IsValid()) return false;
    for (int i = m_sections.GetBegin(); i != m_sections.GetEnd(); i = m_sections.GetNext(i)) {
        writer->Print(Units(u"[%s]\n"), m_sections.GetKey(i));
        const auto& entries = m_sections.GetValue(i)->GetEntries();
        for (int j = entries.GetBegin(); j != entries.GetEnd(); j = entries.GetNext(j))
            writer->Print(Units(u"%s=%s\n"), entries.GetKey(j), entries.GetValue(j));
    }
    return true;
}

CIniFile::CSection* CIniFile::GetSection(const unsigned short* name) {
    return IsValidPointer(this) ? m_sections[name] : nullptr;
}

const CIniFile::CSection* CIniFile::GetSection(const unsigned short* name) const {
    return IsValidPointer(this) ? m_sections[name] : nullptr;
}

}  // namespace ZAZ
