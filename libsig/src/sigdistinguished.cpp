/*
 * Turns a decoded distinguished name into the text form of RFC 4514, such as CN=A+O=B,C=DE.
 * GetRfc4514DN walks the relative names, their attributes and the type and value of an attribute
 * in stored order. AppendType shortens a type that the table knows, ValueText fetches the value
 * and Rfc4514escape protects its special characters. No state is kept between calls.
 */
#include "cvrnsig/sigdistinguished.h"

#include <cstring>
#include <string>

namespace SIG {

namespace {

struct TKnownOid {
    const char* oid;
    const char* shortName;
};

// The short names of RFC 4514 and five of X.520 (surname, serial number,
// title, owner, initials), looked up by exact dotted text.
constexpr TKnownOid s_known_oids_for_DN[] = {
    {"2.5.4.3", "CN"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "ST"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.6", "C"},
    {"2.5.4.9", "STREET"},
    {"0.9.2342.19200300.100.1.25", "DC"},
    {"0.9.2342.19200300.100.1.1", "UID"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "SERIALNUMBER"},
    {"2.5.4.12", "TITLE"},
    {"2.5.4.32", "OWNER"},
    {"2.5.4.43", "INITIALS"},
};

void AppendAscii(TUtf16& text, const char* ascii) {
    for (const char* p = ascii; *p != 0; ++p) text += static_cast<unsigned short>(*p);
}

// The short name of the dotted type, or the dotted type itself.
void AppendType(TUtf16& text, const TUtf16& dotted) {
    for (const TKnownOid& known : s_known_oids_for_DN) {
        const std::size_t length = std::strlen(known.oid);
        bool equal = dotted.size() == length;
        for (std::size_t i = 0; equal && i < length; ++i)
            equal = dotted[static_cast<unsigned long>(i)] == static_cast<unsigned short>(known.oid[i]);
        if (equal) {
            AppendAscii(text, known.shortName);
            return;
        }
    }
    text += dotted;
}

// A string value's whole text, zeros included, so that a zero reaches the
// escaping instead of ending the value; the text other values give.
TUtf16 ValueText(const CDataValue* value) {
    TUtf16 text;
    if (const auto* string = dynamic_cast<const CStringValue*>(value)) {
        string->GetWholeText(text);
    } else if (value != nullptr) {
        value->OnGetStringValue(text);
    }
    return text;
}

void AppendHexEscape(TUtf16& text, unsigned short unit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += static_cast<unsigned short>('\\');
    text += static_cast<unsigned short>(kDigits[(unit >> 4) & 15]);
    text += static_cast<unsigned short>(kDigits[unit & 15]);
}

}  // namespace

TUtf16 Rfc4514escape(const TUtf16& value) {
    static constexpr char kEscaped[] = "\\ \"#+,;<=>";
    TUtf16 text;
    text.EnsureCapacity(value.size() + 8);
    for (unsigned long i = 0; i < value.size(); ++i) {
        const unsigned short unit = value[i];
        // Zero has to be handled before strchr, which finds the terminator of kEscaped when asked
        // for zero. A carriage return becomes \0D.
        if (unit == 0 || unit == '\r' || unit == '\n') {
            AppendHexEscape(text, unit);
            continue;
        }
        // Without the 0x80 test the cast to char could turn a wider unit into a listed one: 0x012C
        // would become 0x2C, a comma.
        if (unit < 0x80 && std::strchr(kEscaped, static_cast<char>(unit)) != nullptr)
            text += static_cast<unsigned short>('\\');
        text += unit;
    }
    return text;
}

TUtf16 GetRfc4514DN(const ZAZ::CObjectPtr<CDataValue>& name, TUtf16 separator) {
    TUtf16 text;
    if (name == nullptr) return text;
    bool first = true;
    for (int r = 0; r < name->OnGetCount(); ++r) {
        const CDataValue* rdn = name->OnGetAt(r);
        bool firstInRdn = true;
        for (int a = 0; rdn != nullptr && a < rdn->OnGetCount(); ++a) {
            const CDataValue* attribute = rdn->OnGetAt(a);
            const CDataValue* type = attribute != nullptr ? attribute->OnGetAt(0) : nullptr;
            TUtf16 dotted;
            // An attribute without a readable type is skipped before first and firstInRdn change,
            // so it leaves no stray separator.
            if (type == nullptr || !type->OnGetStringValue(dotted)) continue;
            // The separator precedes the first attribute written for a later relative name; a plus
            // sign precedes its further attributes.
            if (!first) {
                if (firstInRdn) {
                    text += separator;
                } else {
                    text += static_cast<unsigned short>('+');
                }
            }
            AppendType(text, dotted);
            text += static_cast<unsigned short>('=');
            // A missing value gives empty text, so the attribute still appears, as CN= with
            // nothing after it.
            text += Rfc4514escape(ValueText(attribute->OnGetAt(1)));
            first = false;
            firstInRdn = false;
        }
    }
    return text;
}

}  // namespace SIG
