// Writes the built-in CMYK profile as a C initializer list: the Neugebauer
// profile of the built-in table, ICC version 4.3, with a fixed creation date.
#include <lcms2.h>

#include <cstdio>
#include <vector>

#include "docneugebauer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.inc>\n", argv[0]);
        return 2;
    }
    cmsHPROFILE profile =
        DOC::detail::CreateNeugebauerProfile(DOC::CCMS::g_builtInTable, "CMYK built-in profile");
    cmsUInt32Number size = 0;
    if (profile == nullptr || !cmsSaveProfileToMem(profile, nullptr, &size)) return 1;
    std::vector<unsigned char> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return 1;
    cmsCloseProfile(profile);
    // 2012-05-26 15:45:18, big-endian 16-bit numbers at header byte 24.
    const unsigned short date[] = {2012, 5, 26, 15, 45, 18};
    for (int i = 0; i < 6; ++i) {
        bytes[24 + 2 * i] = static_cast<unsigned char>(date[i] >> 8);
        bytes[25 + 2 * i] = static_cast<unsigned char>(date[i] & 0xFF);
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// The built-in CMYK profile, written by tools/make_builtin_cmyk.cpp.\n");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::fprintf(out, "0x%02x,%s", bytes[i], i % 16 == 15 || i + 1 == bytes.size() ? "\n" : " ");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
