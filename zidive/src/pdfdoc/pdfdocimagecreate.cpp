// The adapter document's image factories: new images and stencil masks,
// inline or as image XObjects, from encoded data or samples, with their
// masks; and the object an image is written as when it serves as a soft
// mask.
#include <string>
#include <utility>

#include "content/pdfcontentgenerator.h"
#include "file/pdfindirect.h"
#include "pdfdoc/pdfdocdefinitions.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bsecrtl.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

using TStreamPtr = ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >;

// Encoded data below this many bytes are written inline unless the caller
// knows the image by name: an object and a resource name would cost more.
constexpr long long kMaxInlineData = 256;
// Room for one component's text.
constexpr int kNumberText = 64;

// The keys of an image dictionary, full or abbreviated.
struct CKeys {
    explicit CKeys(bool isInline)
        : width(isInline ? "W" : "Width"),
          height(isInline ? "H" : "Height"),
          bits(isInline ? "BPC" : "BitsPerComponent"),
          colorSpace(isInline ? "CS" : "ColorSpace"),
          imageMask(isInline ? "IM" : "ImageMask"),
          filter(isInline ? "F" : "Filter"),
          parms(isInline ? "DP" : "DecodeParms"),
          decode(isInline ? "D" : "Decode") {}

    const char *width, *height, *bits, *colorSpace, *imageMask, *filter, *parms, *decode;
};

PDF::CObjectPtr Integer(int value) {
    return PDF::CObjectPtr(new PDF::CIntegerObject(value));
}

bool IsGrayDevice(DOC::IColorSpace* colorSpace) {
    auto* device = dynamic_cast<DOC::IDeviceColorSpace*>(colorSpace);
    return device != nullptr && device->GetDeviceType() == DOC::IDeviceColorSpace::eGray;
}

// JBIG2 and JPEG 2000 data have no inline form.
bool HasInlineForm(const CImageCompression* compression) {
    return dynamic_cast<const CJbig2Compression*>(compression) == nullptr &&
           dynamic_cast<const CJpeg2000Compression*>(compression) == nullptr;
}

bool IsShort(ZAZ::IBasicStream<unsigned char>* encoded) {
    const long long length = encoded->GetLength();
    return length >= 0 && length < kMaxInlineData;
}

// Components as the base library writes numbers, joined by blanks; empty
// without matte.
std::string MatteKey(const DOC::CColor* matte) {
    std::string key;
    for (int i = 0; matte != nullptr && i < matte->GetCount(); ++i) {
        char text[kNumberText];
        if (i > 0) key += ' ';
        key += zaz_ftoa(text, sizeof text, 0, -1, matte->m_components[i]);
    }
    return key;
}

bool ImageMaskIs(const PDF::CObjectPtr& image, bool set) {
    const PDF::CObjectPtr entry = image->GetEntry("ImageMask");
    return (entry != nullptr && entry->GetBooleanValue()) == set;
}

// An image being made: its object, inline or in the file, and its data.
struct CNewImage {
    PDF::CObjectPtr object;
    bool isInline = false;
    CKeys keys{false};
    ZAZ::CObjectPtr<CImageCompression> compression;
    TStreamPtr data;
};

// Inline only what the content writer takes: a reader could end data that
// hold "EI" early, and entries without a direct form cannot stand in
// content. The entries are all written before this is asked.
bool StaysInline(CNewImage& image) {
    if (!image.isInline) return true;
    const bool takes =
        PDF::CContentGenerator::TakesInlineImage(image.object->GetValueObject(), image.data.Get());
    image.data->Reset();
    return takes;
}

PDF::CObjectPtr NewImageObject(PDF::CFile* file, bool isInline) {
    if (isInline) {
        const PDF::CObjectPtr object =
            new PDF::CIndirectObject(PDF::CIndirectObject::eSpecialInlineImage, file, 0);
        object->SetValueObject(PDF::CObjectPtr(new PDF::CDictionaryObject()));
        return object;
    }
    PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (object != nullptr) PDF::CImage(object).SetImage();
    return object;
}

// Given data are stored as they are; samples are encoded first, so that the
// adapter's stream is the data the file holds. An encoder that carries other
// parameters than the compression's (Flate and JBIG2 encode without
// predictor or globals) gets the compression of what it wrote.
bool WriteData(CNewImage& image, CResources& resources, ZAZ::IBasicStream<unsigned char>* encoded,
               ZAZ::IBasicStream<unsigned char>* samples) {
    const char* filter =
        image.compression != nullptr ? image.compression->GetFilter(image.isInline) : nullptr;
    if (filter != nullptr && *filter == 0) filter = nullptr;
    PDF::CObjectPtr parms =
        image.compression != nullptr ? image.compression->GetParameters() : PDF::CObjectPtr();
    image.data = encoded;
    if (encoded == nullptr) {
        const PDF::CObjectPtr proposed = parms;
        image.data = CImageBase::EncodeSamples(image.object, samples, filter, parms);
        if (image.data != nullptr && filter != nullptr && parms.Get() != proposed.Get()) {
            PDF::CImage written(image.object);
            TStreamPtr unused;
            image.compression =
                resources.CreateImageCompression(written, NewName(filter), parms, unused, nullptr);
        }
    }
    if (image.data == nullptr) return false;
    image.data->Reset();
    image.object->SetStreamObject(PDF::CObjectPtr(new PDF::CStreamObject(image.data.Get())));
    if (filter != nullptr) image.object->AddEntry(image.keys.filter, NewName(filter));
    if (parms != nullptr) image.object->AddEntry(image.keys.parms, parms);
    return true;
}

// The object with its size; false when the file makes no object.
bool StartImage(CNewImage& image, PDF::CFile* file, int width, int height,
                DOC::IImageCompression* compression, bool isInline) {
    image.isInline = isInline;
    image.keys = CKeys(isInline);
    image.compression = dynamic_cast<CImageCompression*>(compression);
    image.object = NewImageObject(file, isInline);
    if (image.object == nullptr) return false;
    image.object->AddEntry(image.keys.width, Integer(width));
    image.object->AddEntry(image.keys.height, Integer(height));
    return true;
}

void WriteColorKey(const PDF::CObjectPtr& object, const DOC::CMask& mask, DOC::IColorSpace* colorSpace) {
    const std::size_t count = static_cast<std::size_t>(colorSpace->GetComponentsPerPixel());
    if (mask.GetMinima().size() < count || mask.GetMaxima().size() < count) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Color key mask is invalid.");
        return;
    }
    const PDF::CObjectPtr ranges = new PDF::CArrayObject();
    for (std::size_t i = 0; i < count; ++i) {
        ranges->Add(Integer(mask.GetMinima()[i]));
        ranges->Add(Integer(mask.GetMaxima()[i]));
    }
    object->AddEntry("Mask", ranges);
}

// A numbered object without value, locked until a matte fills it.
PDF::CObjectPtr NewMattePlaceholder(PDF::CFile* file) {
    const PDF::CObjectPtr placeholder = file->CreateObject(0, 0, PDF::kNoObjectStream);
    if (placeholder != nullptr) placeholder->Lock();
    return placeholder;
}

void WriteMask(const PDF::CObjectPtr& object, DOC::CMask* mask, const DOC::CColor* matte,
               DOC::IColorSpace* colorSpace) {
    if (mask == nullptr) return;
    switch (mask->GetKind()) {
        case DOC::CMask::eStencil: {
            auto* stencil = dynamic_cast<CImageBase*>(mask->GetStencil());
            if (stencil == nullptr || stencil->IsInline()) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid Mask or SMask value");
                return;
            }
            if (!ImageMaskIs(stencil->GetObject(), true))
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ImageMask entry of image mask not sets.");
            object->AddEntry("Mask", stencil->GetObject());
            return;
        }
        case DOC::CMask::eSoftMask: {
            auto* softMask = dynamic_cast<CImage*>(mask->GetSoftMask());
            if (softMask == nullptr || softMask->IsInline()) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid Mask or SMask value");
                return;
            }
            const PDF::CObjectPtr written(softMask->AsSMask(matte));
            if (written == nullptr) return;
            if (ImageMaskIs(written, true))
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ImageMask entry of soft-mask image set.");
            object->AddEntry("SMask", written);
            return;
        }
        case DOC::CMask::eColorKey:
            return WriteColorKey(object, *mask, colorSpace);
    }
}

}  // namespace

CDocument::Ptr<DOC::IImage> CDocument::CreateImage(int width, int height, int bitsPerComponent,
                                                   DOC::IColorSpace* colorSpace,
                                                   DOC::IImageCompression* compression, TStream* encoded,
                                                   TStream* samples, DOC::CMask* mask,
                                                   const DOC::CColor* matte, bool named) {
    PDF::CColorSpace* space = OwnColorSpace(colorSpace);
    if (space == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Color space was not copied");
        return Ptr<DOC::IImage>();
    }
    const auto* own = dynamic_cast<CImageCompression*>(compression);
    bool isInline = encoded != nullptr && !named && HasInlineForm(own) && IsShort(encoded);
    for (;;) {
        CNewImage image;
        if (!StartImage(image, GetFile(), width, height, compression, isInline)) return Ptr<DOC::IImage>();
        image.object->AddEntry(image.keys.bits, Integer(bitsPerComponent));
        image.object->AddEntry(image.keys.colorSpace, DefinitionOf(space));
        if (!WriteData(image, *this, encoded, samples)) return Ptr<DOC::IImage>();
        WriteMask(image.object, mask, matte, colorSpace);
        if (!StaysInline(image)) {
            isInline = false;
            continue;
        }
        // The matte can be given after the image is written, when it serves
        // as a soft mask.
        if (!isInline && IsGrayDevice(colorSpace))
            image.object->AddEntry("Matte", NewMattePlaceholder(GetFile()));
        return new CImage(PDF::CImage(image.object, this), image.data.Get(), image.compression.Get(),
                          colorSpace, mask, isInline);
    }
}

CDocument::Ptr<DOC::IImageMask> CDocument::CreateImageMask(int width, int height,
                                                           DOC::IImageCompression* compression,
                                                           TStream* encoded, TStream* samples, bool inverted,
                                                           bool named, bool isInline) {
    const auto* own = dynamic_cast<CImageCompression*>(compression);
    bool inlined = encoded != nullptr && (isInline || (!named && IsShort(encoded))) && HasInlineForm(own);
    for (;;) {
        CNewImage image;
        if (!StartImage(image, GetFile(), width, height, compression, inlined)) return Ptr<DOC::IImageMask>();
        image.object->AddEntry(image.keys.imageMask, PDF::CObjectPtr(new PDF::CBooleanObject(true)));
        if (!WriteData(image, *this, encoded, samples)) return Ptr<DOC::IImageMask>();
        if (inverted) {
            const PDF::CObjectPtr decode = new PDF::CArrayObject();
            decode->Add(Integer(1));
            decode->Add(Integer(0));
            image.object->AddEntry(image.keys.decode, decode);
        }
        if (!StaysInline(image)) {
            inlined = false;
            continue;
        }
        return new CImageMask(PDF::CImage(image.object, this), image.data.Get(), image.compression.Get(),
                              inlined);
    }
}

// ------------------------------------------------------------ soft masks

PDF::CObject* CImage::AsSMask(const DOC::CColor* matte) {
    const std::string key = MatteKey(matte);
    if (const auto found = m_softMaskVariants.find(key); found != m_softMaskVariants.end())
        return found->second.Get();
    if (!m_softMaskVariants.empty()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "SMask image used with different matte colors");
        return nullptr;
    }
    const PDF::CObjectPtr& object = GetObject();
    if (object == nullptr) return nullptr;
    if (matte != nullptr) {
        WriteMatte(*matte);
    } else {
        const PDF::CObjectPtr entry = object->GetEntry("Matte");
        if (entry != nullptr && entry->IsArray()) object->DeleteEntry("Matte");
    }
    m_softMaskVariants.emplace(key, object);
    return object.Get();
}

void CImage::WriteMatte(const DOC::CColor& matte) {
    const PDF::CObjectPtr values = new PDF::CArrayObject();
    for (int i = 0; i < matte.GetCount(); ++i)
        values->Add(PDF::CObjectPtr(new PDF::CRealObject(matte.m_components[i])));
    const PDF::CObjectPtr placeholder = GetObject()->GetEntry("Matte");
    if (placeholder == nullptr || placeholder->GetType() != PDF::eIndirect) {
        GetObject()->AddEntry("Matte", values);
        return;
    }
    placeholder->SetValueObject(values);
    if (placeholder->IsLocked()) placeholder->Unlock();
    placeholder->Store(true);
}

}  // namespace PDFDOC
