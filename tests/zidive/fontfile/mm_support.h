// Multiple-master Type 1 fonts for the instance tests, made from a plain
// test font whose multiple-master data are filled in by hand.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "pfb_support.h"
#include "zidive/fontfile/pfb.h"

namespace PFB::Testing {

// Makes the font a multiple-master font of two axes whose four masters sit
// at the corners of the unit square, master m at ((m & 1), (m >> 1)), with
// the identity as the design map.
inline void MakeCorners(CPFB& font) {
    font.m_nAxes = 2;
    font.m_nMasters = 4;
    font.m_aMasters = new CPFB[4];
    font.m_aWeightVector = static_cast<double*>(std::calloc(4, sizeof(double)));
    font.m_aBlendDesignPositions = static_cast<double*>(std::calloc(8, sizeof(double)));
    font.m_aBlendDesignMap = static_cast<double*>(std::calloc(8, sizeof(double)));
    for (int m = 0; m < 4; ++m) {
        font.m_aBlendDesignPositions[2 * m] = m & 1;
        font.m_aBlendDesignPositions[2 * m + 1] = m >> 1;
    }
    const double identity[] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::copy(std::begin(identity), std::end(identity), font.m_aBlendDesignMap);
}

// A font named name over the corners, DesignVector (0, 0): A blends its
// advance over the width axis (500 to 700) and the length of its line over
// the weight axis (100 to 200); O switches its hints and draws a flex; acute
// and the accented Aacute have side bearings of their own. The masters'
// italic angles, underline positions and second blue values step with them.
inline CPFB& CornerFont(CPFB& font, const char* name = "ABC") {
    CFontProgram program;
    program.name = name;
    program.subrs = {CharString("3 0 callothersubr pop pop setcurrentpoint return"),
                     CharString("0 1 callothersubr return"), CharString("0 2 callothersubr return"),
                     CharString("return"), CharString("0 60 hstem return")};
    program.glyphs = {
        {".notdef", CharString("0 500 hsbw endchar")},
        {"A", CharString("10 500 0 0 0 0 200 200 8 15 callothersubr pop pop hsbw 0 50 hstem 0 0 rmoveto "
                         "100 100 0 100 4 14 callothersubr pop 0 rlineto endchar")},
        {"O", CharString("0 600 hsbw 0 50 hstem 4 1 3 callothersubr pop callsubr 0 0 rmoveto 1 callsubr "
                         "250 10 rmoveto 2 callsubr -150 0 rmoveto 2 callsubr 100 10 rmoveto 2 callsubr "
                         "50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr 100 -10 rmoveto 2 callsubr "
                         "100 -10 rmoveto 2 callsubr 50 500 0 0 callsubr endchar")},
        {"acute", CharString("30 300 hsbw 10 20 vstem 50 500 rmoveto 60 0 rlineto endchar")},
        {"Aacute", CharString("10 500 hsbw 30 150 200 65 194 seac")},
    };
    EXPECT_TRUE(ReadFont(font, program.Pfb()));
    MakeCorners(font);
    for (int m = 0; m < 4; ++m) {
        font.m_aMasters[m].m_dItalicAngle = -2.0 * m;
        font.m_aMasters[m].m_dUnderlinePosition = -100 - 10.0 * m;
        font.m_aMasters[m].m_aBlueValues[1] = 10.0 * m;
    }
    font.m_nBlueValues = 2;
    return font;
}

}  // namespace PFB::Testing
