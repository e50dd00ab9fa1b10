#include "calvorin_gantrel_text.h"

#include "radeze/bsecharset.h"

namespace {

void WriteEmpty(char* buffer, std::size_t size) {
    if (buffer != nullptr && size > 0) buffer[0] = 0;
}

}  // namespace

std::size_t WriteTextA(const unsigned short* text, char* buffer, std::size_t size) {
    if (text == nullptr) {
        WriteEmpty(buffer, size);
        return 0;
    }
    if (buffer == nullptr) {
        const unsigned long needed = zaz_w2a(nullptr, 0, text);
        return needed == 0 ? 1 : needed;
    }
    const unsigned long written = zaz_w2a(buffer, static_cast<unsigned long>(size), text);
    // zaz_w2a answers 0 only for text the locale cannot encode (or an empty
    // buffer, where 0 is the size filled).
    return written == 0 && size > 0 ? 1 : written;
}
