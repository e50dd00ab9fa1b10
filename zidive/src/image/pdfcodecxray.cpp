// The X-ray test of the codecs: an 8-bit gray page (or an RGB page whose
// pixels are all gray) whose histogram, normalised and stretched, lies close
// enough to the mean histogram of X-ray images.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "zidive/image/pdfcodec.h"

namespace PDF {

namespace {

// The mean of every bin of the normalised, stretched histograms of a set
// of nineteen X-ray images, in nineteenths of a pixel count. Bins below 10
// and bin 255 are not compared.
constexpr int kMeanNineteenths[256] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    2648, 2828, 2936, 3040, 3140, 3236,
    3328, 3417, 3501, 3582, 3659, 3734, 3805, 3873, 3938, 4001, 4062, 4120, 4177, 4232, 4286, 4339,
    4391, 4442, 4493, 4544, 4594, 4645, 4697, 4748, 4800, 4853, 4907, 4961, 5015, 5071, 5127, 5184,
    5241, 5299, 5357, 5415, 5474, 5532, 5591, 5649, 5707, 5765, 5822, 5878, 5934, 5989, 6044, 6097,
    6150, 6202, 6252, 6301, 6348, 6394, 6438, 6481, 6523, 6564, 6603, 6643, 6682, 6722, 6762, 6802,
    6844, 6887, 6932, 6979, 7027, 7078, 7131, 7186, 7243, 7301, 7361, 7422, 7484, 7546, 7607, 7668,
    7727, 7785, 7839, 7890, 7937, 7979, 8016, 8047, 8071, 8089, 8100, 8104, 8091, 8054, 7995, 7919,
    7831, 7735, 7636, 7540, 7451, 7371, 7303, 7246, 7200, 7162, 7131, 7103, 7075, 7044, 7008, 6966,
    6916, 6862, 6807, 6751, 6694, 6636, 6577, 6517, 6456, 6395, 6332, 6269, 6205, 6141, 6076, 6010,
    5943, 5877, 5809, 5742, 5674, 5605, 5537, 5468, 5399, 5330, 5260, 5191, 5121, 5052, 4982, 4913,
    4844, 4775, 4706, 4637, 4569, 4501, 4433, 4365, 4298, 4232, 4165, 4099, 4034, 3969, 3904, 3840,
    3777, 3714, 3651, 3590, 3528, 3468, 3408, 3348, 3290, 3231, 3174, 3117, 3061, 3005, 2951, 2896,
    2843, 2790, 2738, 2687, 2636, 2586, 2537, 2489, 2441, 2394, 2348, 2303, 2258, 2214, 2171, 2129,
    2088, 2047, 2007, 1969, 1931, 1894, 1858, 1822, 1788, 1755, 1723, 1691, 1661, 1632, 1604, 1577,
    1551, 1526, 1502, 1480, 1459, 1438, 1420, 1402, 1386, 1371, 1357, 1345, 1334, 1324, 1316, 1309,
    1304, 1300, 1298, 1297, 1301, 1312, 1331, 1361, 1403, 1460, 1529, 1606, 1686, 1757, 1814, 0,
};

// Being constexpr, it lets m_aMean be initialised at compile time, so the table does not depend on
// the order in which static objects are constructed. Bin 10, for example, becomes 2648 / 19, about
// 139.4.
constexpr std::array<double, 256> MeansOf(const int (&nineteenths)[256]) {
    std::array<double, 256> means{};
    for (std::size_t i = 0; i < means.size(); ++i) means[i] = nineteenths[i] / 19.0;
    return means;
}

// The histograms are normalised to this many pixels.
constexpr int kNormalisedPixels = 65536;
// A page scoring below this is an X-ray image.
constexpr double kXRayScoreLimit = 25000;
// Two samples of a gray pixel stored as RGB differ by this much at most.
constexpr int kGrayTolerance = 3;

// All three pairs are compared because two small differences can add up: 10, 13, 16 passes the
// first two tests, but its outer samples differ by 6, so the pixel counts as coloured.
bool IsGray(const unsigned char* pixel) {
    return std::abs(pixel[0] - pixel[1]) <= kGrayTolerance &&
           std::abs(pixel[1] - pixel[2]) <= kGrayTolerance && std::abs(pixel[0] - pixel[2]) <= kGrayTolerance;
}

// The bins as parts of kNormalisedPixels, rounded so that they add up to it.
void Normalise(std::array<int, 256>& bins, double pixels) {
    // The pixel count must be above 0, since it ends up as a divisor; IsXRayAccordingToHistogram
    // turns empty pages away before they get here.
    const double perPart = pixels / kNormalisedPixels;
    double sum = 0;
    int previous = 0;
    for (int i = 0; i < 255; ++i) {
        sum += bins[i];
        // Rounding the running sum, not each bin, keeps the errors from piling up. Three pixels in
        // bins 0, 1 and 2 give running values 21845, 43691 and 65536, so the bins become 21845,
        // 21846 and 21845.
        const int rounded = static_cast<int>(sum / perPart + 0.5);
        bins[i] = rounded - previous;
        previous = rounded;
    }
    // The last bin takes what is left, which makes the total exact; it is 0 when no pixel has the
    // value 255.
    bins[255] = kNormalisedPixels - previous;
}

// Spreads the bins from the lowest to the highest one in use over all 256,
// handing each source bin out in parts of 1/f.
void Stretch(std::array<int, 256>& bins) {
    // A bin that Normalise rounded to 0 counts as unused, so a few stray pixels on a large page
    // may not widen the range.
    const auto used = [&](int i) { return bins[i] != 0; };
    int lo = 0;
    while (lo < 256 && !used(lo)) ++lo;
    int hi = 255;
    while (hi > lo && !used(hi)) --hi;
    // Also keeps the division below from a zero range, which a page of one single gray value would
    // give.
    if (lo == 256 || hi - lo <= 2) return;
    const double f = 255.0 / (hi - lo);
    // Only a range that already covers all 256 bins gets here with f at 1. Above 1, a target bin
    // meets at most one border between source bins, so advancing k once per step is enough.
    if (f <= 1) return;
    const auto source = [&](int k) { return lo + k < 256 ? bins[lo + k] : 0; };
    // A separate array, because source() still reads the old bins while the new ones are written.
    std::array<int, 256> stretched{};
    int k = 1;
    int value = bins[lo];
    int handedOut = 0;
    for (int j = 1; j <= 256; ++j) {
        // Source bin k - 1, counted from lo, covers the targets up to k * f. With f = 2.5 and
        // source bins of 100 and 50, targets 1 and 2 get 40 each; target 3 crosses the border at
        // 2.5 and gets the remaining 20 plus 10 from the next bin.
        if (j > k * f) {
            const int rest = static_cast<int>((j - k * f) / f * source(k) + 0.5);
            // Taking the remainder instead of another rounded part makes the shares of the
            // finished source bin add up to its value exactly.
            stretched[j - 1] = value - handedOut + rest;
            value = source(k);
            handedOut = rest;
            ++k;
        } else {
            const int part = static_cast<int>(value / f + 0.5);
            stretched[j - 1] = part;
            handedOut += part;
        }
    }
    bins = stretched;
}

}  // namespace

const std::array<double, 256> CCodec::m_aMean = MeansOf(kMeanNineteenths);

// The relative standard deviation of every bin over the same images.
const std::array<double, 256> CCodec::m_aRelStandDev = {
    0.0,      0.0,      0.0,      0.0,      0.0,      0.0,      0.0,      0.0,      0.0,      0.0,
    0.692021, 0.692955, 0.692895, 0.692715, 0.692418, 0.692005, 0.691476, 0.690835, 0.690082, 0.689219,
    0.688247, 0.687168, 0.685984, 0.684695, 0.683304, 0.681812, 0.680221, 0.678531, 0.676745, 0.674865,
    0.672890, 0.670825, 0.668668, 0.666423, 0.664091, 0.661673, 0.659171, 0.656586, 0.653920, 0.651174,
    0.648350, 0.645450, 0.642475, 0.639426, 0.636305, 0.633113, 0.629853, 0.626525, 0.623131, 0.619673,
    0.616152, 0.612570, 0.608928, 0.605228, 0.601471, 0.597659, 0.593793, 0.589874, 0.585906, 0.581888,
    0.577822, 0.573711, 0.569555, 0.565356, 0.561115, 0.556102, 0.549664, 0.541916, 0.532976, 0.522959,
    0.511982, 0.500162, 0.487615, 0.474458, 0.460807, 0.446779, 0.432490, 0.418056, 0.403595, 0.389223,
    0.375055, 0.361209, 0.347802, 0.334949, 0.322767, 0.311373, 0.300883, 0.291414, 0.283082, 0.276004,
    0.270296, 0.266074, 0.263456, 0.262557, 0.264570, 0.270208, 0.278866, 0.289941, 0.302827, 0.316921,
    0.331620, 0.346319, 0.360413, 0.373299, 0.384374, 0.393032, 0.398670, 0.400683, 0.400345, 0.399377,
    0.397844, 0.395813, 0.393351, 0.390523, 0.387397, 0.384038, 0.380513, 0.376888, 0.373231, 0.369606,
    0.366081, 0.362722, 0.359596, 0.356768, 0.354306, 0.352275, 0.350742, 0.349774, 0.349436, 0.349455,
    0.349513, 0.349611, 0.349751, 0.349934, 0.350162, 0.350435, 0.350756, 0.351124, 0.351543, 0.352013,
    0.352536, 0.353112, 0.353744, 0.354432, 0.355179, 0.355984, 0.356851, 0.357780, 0.358772, 0.359829,
    0.360952, 0.362142, 0.363402, 0.364732, 0.366133, 0.367607, 0.369156, 0.370781, 0.372482, 0.374262,
    0.376122, 0.378062, 0.380086, 0.382193, 0.384385, 0.386664, 0.389031, 0.391488, 0.394035, 0.396673,
    0.399406, 0.402233, 0.405156, 0.408177, 0.411296, 0.414516, 0.417837, 0.421261, 0.424790, 0.428424,
    0.432165, 0.436014, 0.439973, 0.444043, 0.448226, 0.452522, 0.456934, 0.461462, 0.466108, 0.470873,
    0.475759, 0.480766, 0.485897, 0.491153, 0.496535, 0.502044, 0.507682, 0.513450, 0.519349, 0.525381,
    0.531548, 0.537850, 0.544289, 0.550866, 0.557583, 0.564441, 0.571441, 0.578585, 0.585874, 0.593310,
    0.600893, 0.608626, 0.616509, 0.624544, 0.632732, 0.641074, 0.649573, 0.658229, 0.667044, 0.676019,
    0.685155, 0.694454, 0.703917, 0.713545, 0.723341, 0.733304, 0.743438, 0.753742, 0.764218, 0.774868,
    0.785693, 0.796695, 0.807874, 0.819232, 0.830771, 0.842491, 0.854395, 0.866483, 0.878757, 0.891219,
    0.903869, 0.916709, 0.929740, 0.942964, 0.995042, 1.099963, 1.220723, 1.320316, 1.361737, 1.352981,
    1.329898, 1.297264, 1.259854, 1.222443, 1.189809, 0.0,
};

// Fills m_histogram from the whole page, decoding it row by row, and leaves it normalised and
// stretched for the score.
void CCodec::MakeHistogram() {
    m_histogram.fill(0);
    const bool gray = m_componentsPerPixel == 1;
    const unsigned long long width = static_cast<unsigned long long>(std::max(m_width, 0));
    // For RGB only the first sample of a pixel is counted. It can stand for the pixel because
    // IsXRayGrayPage has checked with HasOnlyGrayPixels first.
    const unsigned long long stride = gray ? 1 : 3;
    std::vector<unsigned char> row(std::max<unsigned long long>(m_rowSize, width * stride));
    for (int y = 0; y < m_height; ++y) {
        if (IsOpen()) Decode(y, row.data());
        // Every row adds exactly width counts, whatever Decode returns, so the bins add up to the
        // pixel count that Normalise divides by.
        for (unsigned long long x = 0; x < width; ++x) ++m_histogram[row[x * stride]];
    }
    Normalise(m_histogram, static_cast<double>(width) * m_height);
    Stretch(m_histogram);
    // While this flag is set the bins are reused without decoding, so it has to be cleared before
    // another page is tested.
    m_histogramReady = true;
}

// Scores the distance of the page's histogram from the mean one; lower means more like an X-ray
// image.
bool CCodec::IsXRayAccordingToHistogram() {
    // A page without pixels has no histogram to compare.
    if (m_width <= 0 || m_height <= 0) return false;
    if (!m_histogramReady) MakeHistogram();
    const std::array<int, 256>& bins = m_histogram;
    // Pure black and pure white speak for an X-ray image: 2000 parts in bin 0 lower the score by
    // 50000, twice the limit. Parts in bins 2 to 9 raise it by 5 each, and bin 1 has no effect.
    double score = -25.0 * bins[0] - 20.0 * bins[255];
    for (int i = 2; i < 10; ++i) score += 5.0 * bins[i];
    // The loop must stay within bins 10 to 254, as the deviations outside are 0 and would be
    // divided by. A bin 10 holding 200 adds |139.4 - 200| / 0.692, about 88.
    for (int i = 10; i < 255; ++i) score += std::fabs(m_aMean[i] - bins[i]) / m_aRelStandDev[i];
    return score < kXRayScoreLimit;
}

// Expects three 8-bit samples per pixel, which the caller has to ensure. The first coloured pixel
// ends the search, so only gray pages are decoded to the end.
bool CCodec::HasOnlyGrayPixels() {
    std::vector<unsigned char> row(std::max<unsigned long long>(m_rowSize, 3ull * std::max(m_width, 0)));
    for (int y = 0; y < m_height; ++y) {
        // A row that cannot be decoded makes the page count as not gray, and so as no X-ray image.
        if (!Decode(y, row.data())) return false;
        for (int x = 0; x < m_width; ++x)
            if (!IsGray(&row[3ull * x])) return false;
    }
    return true;
}

bool CCodec::IsXRayGrayPage() {
    if (m_bitsPerComponent != 8) return false;
    // The gray test has to come first, since the histogram would ignore the second and third
    // samples. Decoding starts again at row 0 if the histogram is not ready yet.
    if (m_componentsPerPixel == 3) return HasOnlyGrayPixels() && IsXRayAccordingToHistogram();
    return m_componentsPerPixel == 1 && IsXRayAccordingToHistogram();
}

}  // namespace PDF
