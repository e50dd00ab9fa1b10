// The creating document's transparency groups, soft masks and images from
// image files. Declared with the creator, whose layer sits below the images,
// and defined here.
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilterinvert.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The buffer image-mask files are probed and read through.
constexpr unsigned long kMaskReadBufferSize = 8192;

CImage NoImage() {
    return CImage(CObjectPtr());
}

// A new numbered stream for an image file to be read into; empty without
// file.
CObjectPtr NewImageStream(CFile* file) {
    return file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
}

// A stencil mask standing for softMask, whose alpha is dithered to one bit:
// mostly opaque pixels are painted.
bool MakeStencilMask(CDocument* document, CImage& softMask) {
    ZAZ::IBasicStream<unsigned char>* alpha = softMask.GetSamples();
    if (alpha == nullptr) return false;
    CColorConversionParameters parameters;
    parameters.m_pColorSpace = document->CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    parameters.m_bitsPerComponent = 8;
    parameters.m_width = softMask.GetWidth();
    parameters.m_height = softMask.GetHeight();
    // Inverted, opaque becomes 0: the stencil's painted value.
    const CByteStreamPtr inverted(new ZAZ::CInvertDecodeFilter(alpha));
    const CByteStreamPtr bitonal(
        new CConvertToBitonalFilter(inverted.Get(), &parameters, ePDFDitherFloydSteinberg));
    // Read now, while the soft mask's own samples are still there to read.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stencil(new ZAZ::CMemoryStream());
    if (!stencil->Copy(bitonal.Get()) || !stencil->Reset()) return false;
    softMask.SetImageMask(true);
    softMask.SetBitsPerComponent(1);
    return softMask.SetSamples(stencil.Get(), nullptr, CObjectPtr());
}

}  // namespace

CObjectPtr CCreator::CreateTransparencyGroup(CColorSpace* colorSpace, bool isolated, bool knockout) {
    if (colorSpace == nullptr) return CObjectPtr();
    const CObjectPtr group(new CDictionaryObject());
    group->AddEntry("Type", CObjectPtr(new CNameObject("Group")));
    group->AddEntry("S", CObjectPtr(new CNameObject("Transparency")));
    group->AddEntry("CS", Definition(colorSpace));
    group->AddEntry("I", CObjectPtr(new CBooleanObject(isolated)));
    group->AddEntry("K", CObjectPtr(new CBooleanObject(knockout)));
    return group;
}

CObjectPtr CCreator::CreateSoftMask(bool alpha, const CObjectPtr& group) {
    const CObjectPtr mask(new CDictionaryObject());
    mask->AddEntry("Type", CObjectPtr(new CNameObject("Mask")));
    mask->AddEntry("S", CObjectPtr(new CNameObject(alpha ? "Alpha" : "Luminosity")));
    mask->AddEntry("G", group);
    return mask;
}

CImage CCreator::CreateImage(IByteStream* file) {
    const CObjectPtr object = NewImageStream(GetFile());
    if (object == nullptr) return NoImage();
    CImage image(object, this);
    if (!image.Read(file)) return NoImage();
    const CCompliance& compliance = GetCompliance();
    if (!compliance.IsPDFA()) return image;
    const CObjectPtr colorSpace = object->GetEntry("ColorSpace");
    const CObjectPtr converted = ConvertColorSpace(colorSpace);
    if (converted != nullptr && converted.Get() != colorSpace.Get()) image.SetColorSpace(converted);
    // PDF/A-1 has no soft masks.
    const CObjectPtr softMaskObject = object->GetEntry("SMask");
    if (compliance.GetPart() == 1 && softMaskObject != nullptr) {
        CImage softMask(softMaskObject, this);
        if (!MakeStencilMask(this, softMask)) return NoImage();
        object->DeleteEntry("SMask");
        object->AddEntry("Mask", softMaskObject);
    }
    return image;
}

CImage CCreator::CreateImageMask(IByteStream* file) {
    const CObjectPtr object = NewImageStream(GetFile());
    if (object == nullptr || !ZAZ::IsValidPointer(file)) return NoImage();
    CImage image(object, this);
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(
        new ZAZ::CBufferedInputStream(CByteStreamPtr(file), false, kMaskReadBufferSize));
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec(GetFile(), input.Get());
    if (!codec || !codec->Open(input.Get())) return NoImage();
    const bool bilevel = codec->SetPage(1) && codec->GetComponentsPerPixel() == 1 &&
                         codec->GetBitsPerComponent() == 1 && codec->GetMask() == nullptr &&
                         codec->GetSMask() == nullptr && codec->GetColorSpace() == eColorGray;
    const bool read = bilevel && image.Read(codec.get());
    codec->Close();
    if (!read) return NoImage();
    image.SetImageMask(true);
    return image;
}

}  // namespace PDF
