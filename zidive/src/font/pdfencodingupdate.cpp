// Unicode values given by the caller for the codes of the document's fonts,
// added to the fonts' in-memory Unicode maps so that later extraction and
// text encoding use them.
#include <cstring>
#include <string>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bseini.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfnavigation.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {

namespace {

constexpr unsigned long kFontNameBytes = 256;
// Set in a font's flag word once its map was updated.
constexpr unsigned kEncodingUpdated = 0x400;

// The UTF-16 units of an entry's values, or no value when the entry is
// refused: a byte-order mark, or a value beyond U+10FFFF. Reading stops at
// a 0 (not appended) and after a value not followed by a space.
struct TValues {
    std::vector<unsigned short> units;
    unsigned long last = 0;  // the last value read, for the log
    bool refused = false;
};

TValues ReadValues(const unsigned short* text) {
    TValues values;
    for (;;) {
        const unsigned long value = static_cast<unsigned int>(parseInt(text));
        values.last = value;
        if (value == 0) break;
        if (value == 0xFEFF || value > 0x10FFFF) {
            values.refused = true;
            break;
        }
        if (value < 0x10000) {
            values.units.push_back(static_cast<unsigned short>(value));
        } else {
            values.units.push_back(static_cast<unsigned short>(0xD800 + ((value - 0x10000) >> 10)));
            values.units.push_back(static_cast<unsigned short>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        }
        if (*text != ' ') break;
    }
    return values;
}

// A one-unit value maps the code to it; any other sequence, a pair or a
// ligature, maps the code to the whole of it.
bool AddMapping(CToUnicode& map, int code, const TValues& values) {
    const std::vector<unsigned short>& units = values.units;
    if (units.size() == 1) {
        if (map.AddUnicode(code, units[0])) return true;
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to add mapping from cid {} to unicode {:#x} to ToUnicode cmap.", code,
                       units[0]);
        return false;
    }
    if (map.AddUnicodeRange(static_cast<unsigned short>(code), static_cast<unsigned short>(code),
                            units.data(), units.size()))
        return true;
    CVRN_LOG_ERROR(
        ZAZ::Logging::sz_Zidive,
        "Failed to add mapping from cid {} to unicodes sequence {:#x} {:#x} ... to ToUnicode cmap.", code,
        units.size() > 0 ? units[0] : 0, units.size() > 1 ? units[1] : 0);
    return false;
}

bool ApplySection(CFont& font, const ZAZ::CIniFile::CSection& section, const char* fontName) {
    const int count = font.GetCIDCount();
    CToUnicode* map = font.CreateToUnicode();
    if (map == nullptr) return false;
    bool applied = true;
    const auto& entries = section.GetEntries();
    for (int i = entries.GetBegin(); i != entries.GetEnd(); i = entries.GetNext(i)) {
        const unsigned short* key = entries.GetKey(i);
        const int code = parseInt(key);
        const TValues values = ReadValues(entries.GetValue(i));
        if (code < 0 || code >= count || values.refused) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid cid {:d} or unicode {:#x} for font {}.", code,
                           values.last, fontName);
            applied = false;
            continue;
        }
        applied = AddMapping(*map, code, values) && applied;
    }
    map->Invert();
    font.SetFlags(font.GetFlags() | kEncodingUpdated);
    return applied;
}

}  // namespace

bool CDocument::UpdateEncodings(ZAZ::IBasicStream<unsigned char>* ini) {
    if (!ZAZ::IsValidPointer(ini)) return false;
    const ZAZ::CObjectPtr<ZAZ::CIniFile> file = ZAZ::CIniFile::Create(ini, ZAZ::CTextStream::eDetect);
    if (file == nullptr) return false;
    bool applied = true;
    for (const std::unique_ptr<CTypedObject>& object : m_fontObjects.fonts) {
        CFont* font = dynamic_cast<CFont*>(object.get());
        if (font == nullptr || font->IsDescendant()) continue;
        // The dictionary's own name, subset tag and all: the font layer's
        // name drops the tag and names a Type 0 font after its descendant.
        char name[kFontNameBytes] = {};
        const char* baseFont = NameOf(Entry(*font, "BaseFont"));
        if (baseFont == nullptr) continue;
        std::strncpy(name, baseFont, sizeof name - 1);
        unsigned short wide[kFontNameBytes] = {};
        if (UTF8_to_UTF16(name, sizeof name, wide, kFontNameBytes) == 0) continue;
        const ZAZ::CIniFile::CSection* section = file->GetSection(wide);
        if (section != nullptr) applied = ApplySection(*font, *section, name) && applied;
    }
    return applied;
}

}  // namespace PDF
