// Every image of the image fixtures (tests/data/pdfdoc/images.py: every
// filter, predictors, CCITT, JBIG2 over shared globals, JPX, masks, Decode
// and Intent; tests/data/images: every colour family and img2pdf's PNG
// page) read through the adapter and held against peers: the getters
// against pikepdf's reading (image_readings.py), the PNG files extracted
// against pdfimages -png (image_pixels.py), DCT data against pdfimages -j;
// and the images recreated through the factories from their encoded data
// on a new page, which pdfimages lists as the source's, qpdf finds sound and
// pdftoppm draws as the source. Skipped without the tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdfdocimage_support.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using PDF::Testing::Memory;
using PDF::Testing::Output;
using Testing::Bytes;

// Mean difference of drawn pages within 1 % of the sample range.
constexpr double kMaxMeanDifference = 2.55;

// Shared by the three tests below, which skip as a whole when one of these tools is missing.
bool HasPeers() {
    return PDF::Testing::HasPython("pikepdf") && PDF::Testing::HasPython("PIL") &&
           PDF::Testing::Succeeds("pdfimages -v") && PDF::Testing::Succeeds("qpdf --version");
}

// The single quotes keep a path with spaces in one piece when the shell splits the command.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// What a script of tests/data/pdfdoc prints when run with arguments.
std::string RunScript(const std::string& name, const std::string& arguments) {
    return Output(std::string(PDF::Testing::kPython) + " " + Quoted(Testing::DataPath("pdfdoc/" + name)) +
                  " " + arguments);
}

// A folder of its own for the files of one test.
struct CFolder {
    // Removes what an earlier run with the same name and process id may have left, so stale files
    // can't enter a comparison.
    explicit CFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("cvrn-images-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Runs also when an ASSERT leaves the test early, so the files don't pile up.
    ~CFolder() { fs::remove_all(path); }
    fs::path path;
};

// The page's image XObjects by number of their name Im<i>.
struct CFixture {
    explicit CFixture(const std::string& relative) : bytes(Testing::DataFile(relative)) {
        document = Testing::OpenBytes(bytes);
        const ZAZ::CObjectPtr<CPage> page = document->GetPage(1);
        PDF::CResources* resources = page->GetResources(false);
        // Stops at the first name that is missing, so the images must be numbered from Im0 without
        // a gap: with Im0, Im1 and Im3 just two are found. The position in objects is therefore
        // the number in the name, which the tests rely on.
        for (int i = 0;; ++i) {
            const PDF::CObjectPtr object =
                resources->GetResource("XObject", ("Im" + std::to_string(i)).c_str());
            if (object == nullptr) break;
            objects.push_back(object);
        }
    }
    PDF::CImage Image(int index) const { return PDF::CImage(objects[index], document.Get()); }
    bool IsMask(int index) const { return Image(index).IsImageMask(); }
    ZAZ::CObjectPtr<CImage> Adapter(int index) const {
        PDF::CImage image = Image(index);
        return document->CreateImage(image, false, nullptr);
    }
    ZAZ::CObjectPtr<CImageMask> MaskAdapter(int index) const {
        PDF::CImage image = Image(index);
        return document->CreateImageMask(image, false, nullptr);
    }
    DOC::IImageBase* Base(int index) const {
        if (IsMask(index)) return MaskAdapter(index).Get();
        return Adapter(index).Get();
    }

    // Members are destroyed in reverse order: the objects first, then the document, then the bytes
    // it was opened from. Keep this order when adding fields.
    std::string bytes;
    ZAZ::CObjectPtr<CDocument> document;
    std::vector<PDF::CObjectPtr> objects;
};

// Tries one interface after another. A null compression fails each dynamic_cast and ends as
// "none", which is how an image without a filter is written.
std::string DescribeCompression(DOC::IImageCompression* compression) {
    std::ostringstream text;
    if (auto* jpeg = dynamic_cast<DOC::IJpegCompression*>(compression)) {
        text << "dct " << jpeg->GetTransform();
    } else if (auto* generic = dynamic_cast<DOC::IGenericDataCompression*>(compression)) {
        // A generic type other than eFlate is written as lzw. Flate data with predictor 15, 3
        // colours, 8 bits and 40 columns begin "flate 15 3 8 40", followed by the early change
        // value.
        text << (generic->GetType() == DOC::IGenericDataCompression::eFlate ? "flate " : "lzw ")
             << generic->GetPredictor() << " " << generic->GetColors() << " "
             << generic->GetBitsPerComponent() << " " << generic->GetColumns() << " "
             << generic->IsEarlyChange();
    } else if (auto* fax = dynamic_cast<DOC::ICcittFaxCompression*>(compression)) {
        text << "ccitt " << fax->GetK() << " " << fax->GetFlags() << " " << fax->GetColumns();
    } else if (auto* jbig2 = dynamic_cast<DOC::IJbig2Compression*>(compression)) {
        // Tells just whether there are globals, without looking at their content.
        text << "jbig2 " << (jbig2->GetGlobals() != nullptr ? "globals" : "-");
    } else if (dynamic_cast<DOC::IJpeg2000Compression*>(compression) != nullptr) {
        text << "jpx";
    } else {
        text << "none";
    }
    return text.str();
}

// As image_readings.py writes numbers.
std::string Short(double value) {
    // Twelve significant digits drop trailing zeros and hide the last bits of rounding: 1.0
    // becomes "1" and 0.1 + 0.2 becomes "0.3". The longest such text fits well within 32
    // characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// Joins the components with single spaces and none in front, so 0.5, 0, 1 become "0.5 0 1". A
// colour without components gives an empty text.
std::string Components(const DOC::CColor& color) {
    std::string text;
    for (int i = 0; i < color.GetCount(); ++i) text += (i > 0 ? " " : "") + Short(color.m_components[i]);
    return text;
}

std::string DescribeMask(DOC::IImage* image) {
    const DOC::CMask* mask = image->GetMask();
    if (mask == nullptr) return "-";
    switch (mask->GetKind()) {
        case DOC::CMask::eSoftMask: {
            DOC::CColor matte;
            // The matte is read only when GetMatte reports one. A soft mask without it is written
            // as "smask -".
            return "smask " + (image->GetMatte(matte) ? Components(matte) : std::string("-"));
        }
        case DOC::CMask::eStencil:
            return "stencil";
        case DOC::CMask::eColorKey: {
            std::string text = "keys";
            // Writes a minimum and maximum pair for each component: minima 10, 20 with maxima 12,
            // 25 become "keys 10 12 20 25". The loop counts the minima, so the maxima must be as
            // many.
            for (std::size_t i = 0; i < mask->GetMinima().size(); ++i)
                text +=
                    " " + std::to_string(mask->GetMinima()[i]) + " " + std::to_string(mask->GetMaxima()[i]);
            return text;
        }
    }
    // Reached only by a kind outside the three cases above.
    return "?";
}

// One line as image_readings.py prints it.
std::string Describe(const CFixture& fixture, int index) {
    const std::string name = "Im" + std::to_string(index);
    // Stencil masks get a shorter line, with size, inversion and compression, and go through the
    // mask adapter instead of the image adapter.
    if (fixture.IsMask(index)) {
        const auto mask = fixture.MaskAdapter(index);
        return name + " mask " + std::to_string(mask->GetWidth()) + " " + std::to_string(mask->GetHeight()) +
               " " + std::to_string(mask->IsInverted()) + " | " + DescribeCompression(mask->GetCompression());
    }
    const auto image = fixture.Adapter(index);
    DOC::CColor low, high;
    std::string decode = "-";
    // Interleaves the two colours into the order of a PDF Decode array: lows 0, 0, 0 and highs 1,
    // 1, 1 become "0 1 0 1 0 1". An image that reports no array keeps the "-".
    if (image->GetDecode(low, high)) {
        decode.clear();
        for (int i = 0; i < low.GetCount(); ++i)
            decode += (i > 0 ? " " : "") + Short(low.m_components[i]) + " " + Short(high.m_components[i]);
    }
    DOC::TRenderingIntent intent;
    // Indexed by the enum value, so the names must stand in the order of TRenderingIntent.
    const char* intents[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation", "Perceptual"};
    // The intent has no value until GetIntent returns true, and the conditional reads it in that
    // case alone.
    const std::string intentName = image->GetIntent(intent) ? intents[intent] : "-";
    return name + " image " + std::to_string(image->GetWidth()) + " " + std::to_string(image->GetHeight()) +
           " " + std::to_string(image->GetBitsPerComponent()) + " " +
           std::to_string(image->GetInterpolate()) + " | " + DescribeCompression(image->GetCompression()) +
           " | " + decode + " | " + intentName + " | " + DescribeMask(image.Get());
}

const char* const kFixtures[] = {"pdfdoc/images.pdf", "images/images.pdf", "images/png.pdf"};

// Builds the whole listing of a fixture before comparing, so a failure shows every differing line
// at once. The script must print its lines in the order of the image numbers.
TEST(AdapterImageFixtures, GettersAreWhatPikepdfReads) {
    if (!HasPeers()) GTEST_SKIP() << "pikepdf, PIL, pdfimages or qpdf is not installed";
    for (const char* relative : kFixtures) {
        const CFixture fixture(relative);
        // Without this check a fixture whose images were not found would be compared as an empty
        // listing.
        ASSERT_FALSE(fixture.objects.empty()) << relative;
        std::string ours;
        for (int i = 0; i < static_cast<int>(fixture.objects.size()); ++i)
            ours += Describe(fixture, i) + "\n";
        EXPECT_EQ(ours, RunScript("image_readings.py", Quoted(Testing::DataPath(relative)))) << relative;
    }
}

// What image_pixels.py finds where the two writers part: pdfimages turns
// CMYK, CIE-based, Separation and DeviceN samples into RGB by formulas of its
// own where the image layer converts through its colour engine and tint
// transforms, writes a one-bit palette image as its indices and the painted
// samples of a stencil mask without Decode as white; the image layer writes
// no PNG of 4-bit RGB samples.
const std::map<std::string, std::map<int, std::string> > kPixelDifferences = {
    {"pdfdoc/images.pdf", {{8, "39"}}},
    {"images/images.pdf",
     {{7, "21"},
      {8, "size (5, 13, 3) (5, 13)"},
      {12, "8"},
      {13, "125"},
      {14, "2"},
      {15, "7"},
      {17, "19"},
      {18, "245"},
      {22, "missing"},
      {25, "3"},
      {27, "255"}}},
};

TEST(AdapterImageFixtures, ExtractedFilesHoldThePixelsOfPdfimages) {
    if (!HasPeers()) GTEST_SKIP() << "pikepdf, PIL, pdfimages or qpdf is not installed";
    for (const char* relative : kFixtures) {
        const CFixture fixture(relative);
        // Made anew for each fixture and removed at the end of the round, so the PNG files of one
        // fixture don't mix with those of the next.
        const CFolder folder("extract");
        // A fixture without an entry, such as images/png.pdf, must match pdfimages in all its
        // images.
        const auto found = kPixelDifferences.find(relative);
        std::string expected;
        for (int i = 0; i < static_cast<int>(fixture.objects.size()); ++i) {
            const PDF::CByteStreamPtr png = new ZAZ::CMemoryStream();
            // The default expects equal pixels, and an entry in the table replaces it with the
            // exact text the script should print. Image 8 of pdfdoc/images.pdf thus expects "Im8
            // 39". A difference that shrinks fails as well, and then the table has to be brought
            // up to date.
            std::string difference = "0";
            if (found != kPixelDifferences.end() && found->second.count(i) != 0)
                difference = found->second.at(i);
            const bool written = fixture.Base(i)->ExtractImage(png.Get(), DOC::IImageBase::eImagePNG);
            // Extraction may fail just where the table says "missing", as for image 22 of
            // images/images.pdf. No file is written for it, and the script is expected to report
            // that gap in the same word.
            EXPECT_EQ(written, difference != "missing") << relative << " " << i;
            if (written)
                std::ofstream(folder.path / ("Im" + std::to_string(i) + ".png"), std::ios::binary)
                    << Bytes(png.Get());
            expected += "Im" + std::to_string(i) + " " + difference + "\n";
        }
        const std::string compared =
            RunScript("image_pixels.py", Quoted(Testing::DataPath(relative)) + " " + Quoted(folder.path));
        EXPECT_EQ(compared, expected) << relative;
    }
}

TEST(AdapterImageFixtures, DctDataExtractAsPdfimagesWritesThem) {
    if (!HasPeers()) GTEST_SKIP() << "pikepdf, PIL, pdfimages or qpdf is not installed";
    const CFixture fixture("pdfdoc/images.pdf");
    const CFolder folder("jpeg");
    const fs::path pdf = folder.path / "in.pdf";
    // The stream is a temporary, so the copy is complete on disk before pdfimages opens it.
    std::ofstream(pdf, std::ios::binary) << fixture.bytes;
    // With -j pdfimages writes DCT data out as .jpg files, named by the given prefix and a running
    // number.
    ASSERT_TRUE(PDF::Testing::Succeeds("pdfimages -j " + Quoted(pdf) + " " + Quoted(folder.path / "peer")));
    int compared = 0;
    for (int i = 0; i < static_cast<int>(fixture.objects.size()); ++i) {
        PDF::CImage image = fixture.Image(i);
        // The number is padded to three digits, so image 7 is peer-007.jpg and image 12 is
        // peer-012.jpg, which holds below 100 images. The pairing needs pdfimages to number the
        // images as the fixture does.
        const fs::path peer =
            folder.path / ("peer-" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".jpg");
        // Gray and RGB data: pdfimages writes CMYK data with an inverting
        // marker of its own.
        if (image.GetCompressionType() != PDF::eCompressionDCT ||
            image.GetColorSpace()->GetComponentsPerPixel() == 4)
            continue;
        const PDF::CByteStreamPtr out = new ZAZ::CMemoryStream();
        // The native form is compared byte for byte, so it has to be the encoded data themselves,
        // not samples encoded again.
        ASSERT_TRUE(fixture.Adapter(i)->ExtractImage(out.Get(), DOC::IImageBase::eImageNative));
        const std::vector<unsigned char> theirs = PDF::Testing::LoadFile(peer);
        EXPECT_EQ(Bytes(out.Get()), std::string(theirs.begin(), theirs.end())) << i;
        ++compared;
    }
    // Fixes how many images pass the filter above. If the loop skipped everything, the test would
    // otherwise succeed without comparing anything.
    EXPECT_EQ(compared, 2);
}

// ------------------------------------------------------------ recreation

// The images of a fixture made anew in a document through its factories from
// their encoded data, with their masks, decode arrays and intents.
class CRecreation {
public:
    // The page is added at once and stays open in m_page. Call Recreate for the images first and
    // PaintAndClose once at the end, since that gives up the page and closes the document.
    explicit CRecreation(const CFixture& fixture) : m_source(fixture) {
        m_page = m_target.document->AppendNewPage(ZAZ::CRect(0, 0, 300, 200));
    }

    ZAZ::CObjectPtr<DOC::IImageBase> Recreate(int index) {
        // The raw pointer serves to build a pointer of the base type. The temporary it comes from
        // lives until the returned pointer has been made.
        if (m_source.IsMask(index)) return RecreateMask(m_source.MaskAdapter(index).Get()).Get();
        return RecreateImage(m_source.Adapter(index).Get()).Get();
    }

    // Paints each image as images.py does.
    std::string PaintAndClose(const std::vector<ZAZ::CObjectPtr<DOC::IImageBase> >& images) {
        {
            // The block ends the generator's life before the page is finalized below.
            const auto generator = m_page->GetContentGenerator(nullptr);
            for (std::size_t i = 0; i < images.size(); ++i) {
                // Save and restore enclose each image, because its matrix would otherwise multiply
                // into those of the images after it.
                generator->Append(DOC::COperator(DOC::COperator::eSave));
                // Lays the images out six to a row, 40 units wide in cells of 50, from the top
                // left. Image 0 stands at (5, 155), and image 7 at column 1 of row 1, which is
                // (55, 105). The division i / 6 is meant to be whole. Four rows, or 24 images, fit
                // the page height of 200.
                generator->Append(DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(
                    40, 0, 0, 40, 5 + 50.0 * (i % 6), 155 - 50.0 * static_cast<double>(i / 6))));
                if (auto* mask = dynamic_cast<DOC::IImageMask*>(images[i].Get())) {
                    auto params = std::make_unique<DOC::CPaintImageMaskParams>(mask);
                    // A stencil mask carries no colour of its own, so the operator needs a paint,
                    // here in device gray with one component.
                    params->m_paint.m_pColorSpace = Device(DOC::IDeviceColorSpace::eGray);
                    params->m_paint.m_color.SetCount(1);
                    generator->Append(DOC::COperator(std::move(params)));
                } else {
                    generator->Append(DOC::COperator(std::make_unique<DOC::CPaintImageParams>(
                        dynamic_cast<DOC::IImage*>(images[i].Get()))));
                }
                generator->Append(DOC::COperator(DOC::COperator::eRestore));
            }
        }
        m_page->Finalize();
        // Lets go of the page before the document is closed.
        m_page = nullptr;
        return m_target.Close();
    }

private:
    // Creates each device space on first use and keeps it in the map. The reference into the map
    // makes the assignment store it, so later images of the same type share one space and the raw
    // pointer stays valid as long as the recreation lives.
    DOC::IColorSpace* Device(DOC::IDeviceColorSpace::TDeviceType type) {
        ZAZ::CObjectPtr<DOC::IDeviceColorSpace>& space = m_devices[type];
        if (space == nullptr) space = m_target.document->CreateDeviceColorSpace(type);
        return space.Get();
    }
    // Device spaces and palettes over them: what the fixtures recreated use.
    ZAZ::CObjectPtr<DOC::IColorSpace> CopyColorSpace(DOC::IColorSpace* space) {
        if (auto* device = dynamic_cast<DOC::IDeviceColorSpace*>(space))
            return Device(device->GetDeviceType());
        // A null space and a space of any other family both end here with an empty pointer, as
        // neither cast succeeds.
        auto* indexed = dynamic_cast<DOC::IIndexedColorSpace*>(space);
        if (indexed == nullptr) return ZAZ::CObjectPtr<DOC::IColorSpace>();
        // The base is copied first, by the same method, because the new indexed space is created
        // over it.
        const auto base = CopyColorSpace(indexed->GetBase());
        const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
        return m_target.document
            ->CreateIndexedColorSpace(ZAZ::CSlice<const unsigned char>(lookup.data(), lookup.size()),
                                      base.Get())
            .Get();
    }
    // Makes the same compression in the target document from the parameters of the source. Data
    // are handed on in encoded form, so a parameter lost here would make them decode wrongly. An
    // image without compression gets an empty pointer.
    ZAZ::CObjectPtr<DOC::IImageCompression> CopyCompression(DOC::IImageCompression* compression) {
        CDocument& d = *m_target.document;
        if (auto* jpeg = dynamic_cast<DOC::IJpegCompression*>(compression))
            return d.CreateJpegCompression(jpeg->GetTransform()).Get();
        if (auto* generic = dynamic_cast<DOC::IGenericDataCompression*>(compression))
            return d
                .CreateGenericDataCompression(generic->GetType(), generic->GetPredictor(),
                                              generic->GetColors(), generic->GetBitsPerComponent(),
                                              generic->GetColumns(), generic->IsEarlyChange())
                .Get();
        if (auto* fax = dynamic_cast<DOC::ICcittFaxCompression*>(compression))
            return d.CreateCcittFaxCompression(fax->GetK(), fax->GetFlags(), fax->GetColumns()).Get();
        if (auto* jbig2 = dynamic_cast<DOC::IJbig2Compression*>(compression)) {
            const auto globals = jbig2->GetGlobals();
            // Keyed by the bytes of the globals, so images with equal globals share one
            // compression object in the new document instead of each bringing a copy.
            auto& shared = m_jbig2[Bytes(globals.Get())];
            if (shared == nullptr) shared = d.CreateJbig2Compression(globals.Get());
            return shared.Get();
        }
        if (dynamic_cast<DOC::IJpeg2000Compression*>(compression) != nullptr)
            return d.CreateJpeg2000Compression().Get();
        return ZAZ::CObjectPtr<DOC::IImageCompression>();
    }
    // Also used for the stencil of an image, so a mask is made alike whether it stands alone or
    // belongs to another image.
    ZAZ::CObjectPtr<DOC::IImageMask> RecreateMask(DOC::IImageMask* mask) {
        const auto compression = CopyCompression(mask->GetCompression());
        return m_target.document->CreateImageMask(mask->GetWidth(), mask->GetHeight(), compression.Get(),
                                                  mask->GetStream(), nullptr, mask->IsInverted(), true,
                                                  false);
    }
    // Masks are made before the image, since the factory takes them as an argument. A soft mask is
    // an image itself and comes back through this method, which ends at an image that has no soft
    // mask.
    ZAZ::CObjectPtr<DOC::IImage> RecreateImage(DOC::IImage* image) {
        ZAZ::CObjectPtr<DOC::CMask> mask;
        DOC::CColor matte;
        // Remembers whether there is a matte, so that an image without one passes a null pointer
        // below instead of an empty colour.
        const bool matted = image->GetMatte(matte);
        if (const DOC::CMask* source = image->GetMask()) {
            switch (source->GetKind()) {
                case DOC::CMask::eSoftMask:
                    mask = new DOC::CMask(RecreateImage(source->GetSoftMask()).Get());
                    break;
                case DOC::CMask::eStencil:
                    mask = new DOC::CMask(RecreateMask(source->GetStencil()).Get());
                    break;
                case DOC::CMask::eColorKey:
                    // A colour key has no image behind it, so its ranges are all there is to copy.
                    mask = new DOC::CMask(source->GetMinima(), source->GetMaxima());
                    break;
            }
        }
        const auto space = CopyColorSpace(image->GetColorSpace());
        const auto compression = CopyCompression(image->GetCompression());
        const auto made = m_target.document->CreateImage(
            image->GetWidth(), image->GetHeight(), image->GetBitsPerComponent(), space.Get(),
            compression.Get(), image->GetStream(), nullptr, mask.Get(), matted ? &matte : nullptr, true);
        // Returns the null to the caller, whose assertion names the image, before the setters
        // below would dereference it.
        if (made == nullptr) return made;
        DOC::CColor low, high;
        // Decode and intent are set only where the source has them, so an image that left them out
        // doesn't gain an explicit value.
        if (image->GetDecode(low, high)) made->SetDecode(low, high);
        DOC::TRenderingIntent intent;
        if (image->GetIntent(intent)) made->SetIntent(intent);
        return made;
    }

    // Only a reference, so the fixture must outlive the recreation.
    const CFixture& m_source;
    // Declared ahead of the page and the two maps, which are therefore destroyed before the
    // document they belong to.
    Testing::CNewDocument m_target;
    ZAZ::CObjectPtr<DOC::IPage> m_page;
    std::map<int, ZAZ::CObjectPtr<DOC::IDeviceColorSpace> > m_devices;
    std::map<std::string, ZAZ::CObjectPtr<DOC::IJbig2Compression> > m_jbig2;
};

// The columns of pdfimages -list that describe an image: type, size, colour,
// components, bits, encoding and interpolation, one row per image or mask.
std::string ListedImages(const std::string& pdf) {
    const CFolder folder("list");
    const fs::path path = folder.path / "in.pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    std::istringstream listing(Output("pdfimages -list " + Quoted(path)));
    std::string rows, line;
    // Skips the two heading lines, the column titles and the rule beneath them.
    for (int skip = 0; skip < 2 && std::getline(listing, line); ++skip) {
    }
    while (std::getline(listing, line)) {
        std::istringstream fields(line);
        std::vector<std::string> columns{std::istream_iterator<std::string>(fields), {}};
        // Passes over lines that are too short to hold the columns read below, such as a blank
        // one.
        if (columns.size() < 10) continue;
        // Leaves out the page and image number in columns 0 and 1 and everything from column 10
        // on, such as object numbers, resolution and data size, which may differ between two files
        // with the same images. A row reads like "image 40x40 rgb 3 8 jpeg no".
        rows += columns[2] + " " + columns[3] + "x" + columns[4] + " " + columns[5] + " " + columns[6] + " " +
                columns[7] + " " + columns[8] + " " + columns[9] + "\n";
    }
    return rows;
}

// Averages over all channel values. Rasters with different amounts of data, or none, give 255, far
// above the limit of 2.55, and the loop never runs past the shorter one.
double MeanDifference(const PDF::Testing::CRaster& a, const PDF::Testing::CRaster& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 255;
    double total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) total += std::abs(a.rgb[i] - b.rgb[i]);
    return total / static_cast<double>(a.rgb.size());
}

// The fixture whose colour spaces the recreation copies (device spaces) and
// whose page it lays out as images.py does.
TEST(AdapterImageFixtures, RecreatedImagesAreListedAndDrawnAsTheirSources) {
    if (!HasPeers()) GTEST_SKIP() << "pikepdf, PIL, pdfimages or qpdf is not installed";
    for (const char* relative : {"pdfdoc/images.pdf"}) {
        const CFixture fixture(relative);
        CRecreation recreation(fixture);
        std::vector<ZAZ::CObjectPtr<DOC::IImageBase> > images;
        // Keeps the order of the image numbers, because the position in this vector decides the
        // cell on the page and both must match the source.
        for (int i = 0; i < static_cast<int>(fixture.objects.size()); ++i) {
            images.push_back(recreation.Recreate(i));
            // Ends the test at the first image that can't be made, before painting would use the
            // null pointer.
            ASSERT_NE(images.back(), nullptr) << relative << " " << i;
        }
        const std::string made = recreation.PaintAndClose(images);
        EXPECT_TRUE(PDF::Testing::QpdfAccepts(made)) << relative;
        // Compares the rows as one text, so the order of images and masks counts as well as their
        // properties.
        EXPECT_EQ(ListedImages(made), ListedImages(fixture.bytes)) << relative;
        const auto drawn = PDF::Testing::Render(PDF::Testing::TRenderer::ePoppler, made);
        const auto source = PDF::Testing::Render(PDF::Testing::TRenderer::ePoppler, fixture.bytes);
        // A missing rendering on either side ends the test here, as both are dereferenced next.
        ASSERT_TRUE(drawn && source) << relative;
        const double difference = MeanDifference(*drawn, *source);
        EXPECT_LE(difference, kMaxMeanDifference) << relative;
        // Puts the measured value into the test report, also when it lies within the limit.
        RecordProperty("meanDifference", std::to_string(difference));
    }
}

}  // namespace
}  // namespace PDFDOC
