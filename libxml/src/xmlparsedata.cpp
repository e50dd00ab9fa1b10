#include "cvrnxml/xmlparsedata.h"

#include "radeze/bsecrtl.h"
#include "radeze/bsedate.h"

namespace XML {

namespace {

const unsigned short kIntegerFormat[] = {'%', 'd', 0};
const unsigned short kDecimalFormat[] = {'%', 'l', 'f', 0};
const unsigned short kHexFormat[] = {'%', 'x', 0};

// text begins with word (ASCII, any case).
bool BeginsWith(const unsigned short* text, const char* word) {
    for (; *word != 0; ++text, ++word) {
        const unsigned short unit = *text >= 'A' && *text <= 'Z' ? *text + ('a' - 'A') : *text;
        if (unit != static_cast<unsigned char>(*word)) return false;
    }
    return true;
}

template <class T>
std::size_t ParseArray(const unsigned short* text, T* values, std::size_t count,
                       const unsigned short* format) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    std::size_t items = 0;
    while (items < count) {
        zaz_swscanf(text, format, &values[items]);
        ++items;
        const unsigned short* space = zaz_wcschr(text, ' ');
        if (space == nullptr) break;
        for (text = space; *text == ' ';) ++text;
    }
    return items;
}

}  // namespace

bool ParseInteger(const unsigned short* text, int* value) {
    return text != nullptr && zaz_swscanf(text, kIntegerFormat, value) == 1;
}

bool ParseDecimal(const unsigned short* text, double* value) {
    return text != nullptr && zaz_swscanf(text, kDecimalFormat, value) == 1;
}

bool ParseHex(const unsigned short* text, unsigned int* value) {
    return text != nullptr && zaz_swscanf(text, kHexFormat, value) == 1;
}

bool ParseBoolean(const unsigned short* text, bool* value) {
    if (text == nullptr) return false;
    if (text[0] == '1' || BeginsWith(text, "true") || BeginsWith(text, "yes")) {
        *value = true;
        return true;
    }
    if (text[0] == '0' || BeginsWith(text, "false") || BeginsWith(text, "no")) {
        *value = false;
        return true;
    }
    return false;
}

bool ParseEnum(const unsigned short* text, int* value, const unsigned short* const* names, std::size_t count,
               const int* values) {
    if (text == nullptr || names == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] != nullptr && zaz_wcscmp(text, names[i]) == 0) {
            *value = values != nullptr ? values[i] : static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool ParseDate(const unsigned short* text, ZAZ::CDate* date) {
    return text != nullptr && date->Set(text, ZAZ::CDate::eISO8601);
}

std::size_t ParseIntegerArray(const unsigned short* text, int* values, std::size_t count) {
    return ParseArray(text, values, count, kIntegerFormat);
}

std::size_t ParseDecimalArray(const unsigned short* text, double* values, std::size_t count) {
    return ParseArray(text, values, count, kDecimalFormat);
}

}  // namespace XML
