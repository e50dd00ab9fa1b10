// Recording implementations of the format-neutral document interfaces for
// the copier's tests: resources that a source container identifies by a
// name of the test's choice (none when empty), contents built anew at each
// extraction, a target container that records each factory call and can
// refuse any of them, and pages and documents that keep what they are given.
//
// Resources point at their container without a reference: the test keeps
// the containers for as long as their resources live.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cvrndoc/docdriver.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bsememorystream.h"

namespace DOC::Testing {

// The doubles are made with a bare new and handed to a Ptr. Code here also wraps raw pointers in a
// second Ptr while another one still holds the object, as AppendNewPage does with a page kept in
// m_pages, which works because the count belongs to the object and not to the pointer.
template <class T>
using Ptr = ZAZ::CObjectPtr<T>;

// Widens byte by byte, with no decoding: a two-byte UTF-8 character becomes two units. Narrow
// undoes it exactly for texts without a zero byte.
inline ZAZ::CBasicString<unsigned short> Utf16(const std::string& text) {
    ZAZ::CBasicString<unsigned short> units;
    // The inner cast stops sign extension where char is signed: the byte 0xE9 becomes 0x00E9,
    // where a direct cast would give 0xFFE9.
    for (const char c : text) units += static_cast<unsigned short>(static_cast<unsigned char>(c));
    return units;
}

// Reads up to the terminating zero and gives an empty string for a null pointer. Each unit is cut
// to its low byte, so 0x0141 comes out as 0x41; meant for texts that Utf16 could have made.
inline std::string Narrow(const unsigned short* units) {
    std::string text;
    for (; units != nullptr && *units != 0; ++units) text += static_cast<char>(*units);
    return text;
}

// Keeps the feature named by each error reported to it (its code in hex for
// errors without one), in order.
class CReports : public ZAZ::IErrorContext {
public:
    // Takes over the error: what is wanted from it is copied into m_features first, and then it is
    // deleted, so the caller must not touch it afterwards.
    void OnReportError(ZAZ::CContextError* error) override {
        const ZAZ::CErrorProperty* feature = error->GetProperties().Find("feature");
        // Eight hex digits and the terminator need 9 of the 16 characters; 0x8030FFFF is kept as
        // "8030FFFF".
        char code[16];
        std::snprintf(code, sizeof code, "%08X", error->GetErrorCode());
        // Narrow copies the text into a string of its own, which is why the entry outlives the
        // error deleted on the next line.
        m_features.push_back(feature != nullptr ? Narrow(feature->GetString()) : code);
        delete error;
    }
    // Codes reported without an error object are kept in decimal, unlike the hex of OnReportError,
    // so a test must compare against the matching form. The arguments are dropped.
    void OnReport(TPDFErrorCode code, va_list) override { m_features.push_back(std::to_string(code)); }
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

    // Both report paths append here, so the position of an entry gives its place among all
    // reports.
    std::vector<std::string> m_features;
};

// What every double keeps: the name its source container identifies it by
// and how often it was finalised.
class CDouble : public ZAZ::CObject {
public:
    // Compared with nothing here; CContainerDouble::GetResourceId reads it, and an empty one makes
    // the resource anonymous even in a container that has an id.
    std::string m_id;
    // A count and not a flag, so that a test can tell an object finalised twice from one finalised
    // once.
    int m_nFinalized = 0;
};

// Joins an interface with the bookkeeping of CDouble. The container is handed plain IResource
// pointers and gets back to m_id by a dynamic_cast across to CDouble, so a resource double that
// doesn't derive from this template has no id there.
template <class I>
class TDouble : public I, public CDouble {
public:
    // Counts and seals nothing: contents can still be appended afterwards, and a test that cares
    // about order must check it itself. CType3Double replaces this and has to repeat the
    // increment.
    void Finalize() override { ++m_nFinalized; }
    bool OnIsValid() const override { return true; }
};

// Hands out its items once, moving each out.
template <class T>
class CListExtractor : public IExtractor<T>, public ZAZ::CObject {
public:
    // Taken by value: an owner passing its member list, such as m_spots, hands over a copy, so
    // moving items out here leaves the owner's list whole. A temporary is moved in without
    // copying.
    explicit CListExtractor(std::vector<T> items) : m_items(std::move(items)) {}
    bool OnIsValid() const override { return true; }
    // Rewinds the position without restoring anything: items handed out before have already been
    // moved from, so a second pass needs a new extractor.
    void Reset() override { m_next = 0; }
    // Past the end it gives a default T, which for a Ptr is null, and m_next stays put. With two
    // items the third and every later call give T(). A default value inside the list looks the
    // same as the end to a reader that stops there.
    T GetNext() override { return m_next < m_items.size() ? std::move(m_items[m_next++]) : T(); }

private:
    std::vector<T> m_items;
    std::size_t m_next = 0;
};

// Appends what it is given to a list of its owner's.
template <class T>
class CListGenerator : public IGenerator<T>, public ZAZ::CObject {
public:
    // Binds to the owner's list and takes no reference to the owner, so the owner must stay alive
    // for as long as something may still append.
    explicit CListGenerator(std::vector<T>& items) : m_items(items) {}
    bool OnIsValid() const override { return true; }
    // The item arrives in the form TGeneratorItem names for T and is moved into the list, so the
    // list owns what it keeps.
    void Append(typename TGeneratorItem<T>::type item) override { m_items.push_back(std::move(item)); }

private:
    std::vector<T>& m_items;
};

// Keeps the key of each metadata entry appended.
class CMetadataGenerator : public IGenerator<CMetadataEntry>, public ZAZ::CObject {
public:
    explicit CMetadataGenerator(std::vector<std::string>& keys) : m_keys(keys) {}
    bool OnIsValid() const override { return true; }
    // The value is dropped; a test sees which keys arrived and in what order, with repeated keys
    // repeated.
    void Append(CTempMetadataEntry entry) override { m_keys.push_back(Narrow(entry.GetKey())); }

private:
    std::vector<std::string>& m_keys;
};

// An object with content: m_build makes its operators at each extraction
// (none: no extractor), and its generator keeps what is appended.
template <class I>
class TContentDouble : public TDouble<I> {
public:
    // No double lists its resources up front, so a reader meets them through the operators of the
    // content.
    Ptr<IExtractor<Ptr<IResource> > > GetResourceExtractor(ZAZ::IErrorContext*) override { return nullptr; }
    Ptr<IExtractor<COperator> > GetContentExtractor(ZAZ::IErrorContext*) override {
        // Counted before m_build is looked at, so requests that end in null count too. A test can
        // use this to show that shared content was read once and not once per use.
        ++m_nExtractions;
        if (!m_build) return nullptr;
        // Each call runs m_build again, so an extractor can move its operators out without leaving
        // the next extraction short. Whatever m_build captures must live as long as this double.
        return new CListExtractor<COperator>(m_build());
    }
    Ptr<IResourceContainer> GetResourceContainer() override { return m_pContainer; }
    Ptr<IGenerator<COperator> > GetContentGenerator(ZAZ::IErrorContext*) override {
        // A null generator lets a test play a target that accepts the object but refuses its
        // content.
        if (!m_bGenerates) return nullptr;
        return new CListGenerator<COperator>(m_appended);
    }

    // Set by the test for a source object. What is appended to m_appended isn't fed back into it,
    // so a made object has nothing to extract unless a test sets this as well.
    std::function<std::vector<COperator>()> m_build;
    // Null until set: the container's factories for groups, tilings and glyph procedures put
    // themselves here, and CDocumentDouble::AddPage passes on its own container. Objects a test
    // builds by hand need it set by hand.
    IResourceContainer* m_pContainer = nullptr;
    bool m_bGenerates = true;
    std::vector<COperator> m_appended;
    int m_nExtractions = 0;
};

// ------------------------------------------------------------- colour spaces

class CDeviceDouble : public TDouble<IDeviceColorSpace> {
public:
    explicit CDeviceDouble(TDeviceType type) : m_eType(type) {}
    // Four for CMYK, one for gray and three for whatever other type the double was given.
    int GetComponentsPerPixel() override { return m_eType == eCMYK ? 4 : m_eType == eGray ? 1 : 3; }
    TDeviceType GetDeviceType() override { return m_eType; }

    TDeviceType m_eType;
};

// A pixel is a single index, so there is one component whatever the base space has.
class CIndexedDouble : public TDouble<IIndexedColorSpace> {
public:
    int GetComponentsPerPixel() override { return 1; }
    IColorSpace* GetBase() const override { return m_pBase; }
    // A view into m_lookup and not a copy: it holds until the vector is changed or the double
    // goes.
    ZAZ::CSlice<unsigned char> GetLookup() override { return {m_lookup.data(), m_lookup.size()}; }

    Ptr<IColorSpace> m_pBase;
    std::vector<unsigned char> m_lookup;
};

// One component, the tint. The alternate space and the tint transform are handed out as raw
// pointers, while the Ptr members here keep them alive.
class CSeparationDouble : public TDouble<ISeparationColorSpace> {
public:
    int GetComponentsPerPixel() override { return 1; }
    IColorSpace* GetAlternate() const override { return m_pAlternate; }
    IFunction* GetTintTransform() const override { return m_pTint; }
    void GetName(std::string& name) const override { name = m_name; }

    std::string m_name;
    Ptr<IColorSpace> m_pAlternate;
    Ptr<IFunction> m_pTint;
};

class CNChannelDouble : public TDouble<INChannelColorSpace> {
public:
    // Follows the colorant list: three names make a space of three components. Process colorants
    // aren't added on top.
    int GetComponentsPerPixel() override { return static_cast<int>(m_colorants.size()); }
    IColorSpace* GetAlternate() const override { return m_pAlternate; }
    IFunction* GetTintTransform() const override { return m_pTint; }
    // The index is checked by at(), which throws std::out_of_range for a bad one. The pointer
    // leads into the stored string, so it is valid until that string changes.
    const char* GetColorantName(int index) const override { return m_colorants.at(index).c_str(); }
    Ptr<TSpotColorantExtractor> GetSpotColorantExtractor() override {
        // Works on a copy of the list, so the spot colorants can be extracted again later.
        return new CListExtractor<Ptr<ISeparationColorSpace> >(m_spots);
    }
    IColorSpace* GetProcessColorSpace() const override { return m_pProcess; }
    const char* GetProcessColorantName(int index) const override {
        return m_processColorants.at(index).c_str();
    }
    // CreateNChannelColorSpace has no parameter for spot colorants, so a made space starts without
    // them and gets them one by one through this call, in order of arrival.
    void AddSpotColorant(ISeparationColorSpace* separation) override { m_spots.push_back(separation); }

    std::vector<std::string> m_colorants;
    Ptr<IColorSpace> m_pAlternate;
    Ptr<IFunction> m_pTint;
    Ptr<IColorSpace> m_pProcess;
    std::vector<std::string> m_processColorants;
    std::vector<Ptr<ISeparationColorSpace> > m_spots;
};

// ---------------------------------------------------------------- functions

// Fills what its getters are asked for from two vectors, as the adapters do.
inline int Fill(const std::vector<double>& values, ZAZ::CSlice<double> out) {
    // Stops at the shorter of the two: a short slice gets the first values, and entries of a long
    // slice beyond the values stay as the caller left them.
    for (std::size_t i = 0; i < out.size() && i < values.size(); ++i) out[i] = values[i];
    // The full number of values, whatever the slice could take. With three values, an empty slice
    // gets nothing written and the result 3, so a caller can ask for the size first, allocate, and
    // ask again.
    return static_cast<int>(values.size());
}

// A function of one input over the domain 0 to 1, with as many outputs as m_c0 has entries.
class CExponentialDouble : public TDouble<IExponentialFunction> {
public:
    int GetDomain(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) override {
        Fill({1}, maxima);
        // The count returned is that of the minima, here 1 for the single input.
        return Fill({0}, minima);
    }
    int GetRange(ZAZ::CSlice<double> minima, ZAZ::CSlice<double>) override {
        // One zero minimum for each output, so the result also tells the number of outputs: 3 for
        // an m_c0 of three entries.
        return Fill(std::vector<double>(m_c0.size()), minima);
    }
    int GetCoefficients(ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1) override {
        // Only the size of m_c0 is returned, so a test that sets the coefficients must give m_c1
        // the same length.
        Fill(m_c1, c1);
        return Fill(m_c0, c0);
    }
    double GetExponent() override { return m_dExponent; }

    // With these defaults and exponent 1 the function is the identity: c0 + x^1 * (c1 - c0) gives
    // 0.25 for x = 0.25.
    std::vector<double> m_c0{0}, m_c1{1};
    double m_dExponent = 1;
};

// Joins part functions over the domain 0 to 1. The factory's domain, range and encode arrays
// aren't kept, so a test compares the functions and bounds.
class CStitchingDouble : public TDouble<IStitchingFunction> {
public:
    int GetDomain(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) override {
        Fill({1}, maxima);
        return Fill({0}, minima);
    }
    // Zero entries stand for a function that states no range.
    int GetRange(ZAZ::CSlice<double>, ZAZ::CSlice<double>) override { return 0; }
    void GetFunctions(ZAZ::CObjectArray<IFunction*>& functions) override {
        // Adds to the caller's array without clearing it, in order. The array gets raw pointers,
        // and m_functions keeps the functions alive.
        for (IFunction* function : m_functions) functions.Add(function);
    }
    // Stitching takes one bound fewer than functions, as with {0.5} for two. Nothing here checks
    // that, so the test has to set both to match.
    int GetBounds(ZAZ::CSlice<double> bounds) override { return Fill(m_bounds, bounds); }
    int GetEncode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double>) override {
        // One entry for each part function, so the count returned equals the number of functions.
        return Fill(std::vector<double>(m_functions.size()), minima);
    }

    std::vector<Ptr<IFunction> > m_functions;
    std::vector<double> m_bounds;
};

// -------------------------------------------------- groups, masks, patterns

class CGroupDouble : public TContentDouble<ITransparencyGroup> {
public:
    void GetBoundingBox(ZAZ::CRect& box) const override { box = m_box; }
    // A default matrix, also for a made group: CreateTransparencyGroup is given one and doesn't
    // keep it.
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
    TOption GetOptions() const override { return m_eOptions; }
    IColorSpace* GetColorSpace() override { return m_pColorSpace; }

    // A source group has this box unless the test changes it; the factory overwrites it with the
    // box it was asked for.
    ZAZ::CRect m_box{0, 0, 10, 10};
    TOption m_eOptions = TOption(0);
    Ptr<IColorSpace> m_pColorSpace;
};

class CSoftMaskDouble : public TDouble<ISoftMask> {
public:
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
    // A raw pointer to what m_pGroup holds; a made mask returns the very group the factory was
    // given, so a test can compare addresses.
    ITransparencyGroup* GetGroup() override { return m_pGroup; }
    TSubtype GetSubtype() const override { return m_eSubtype; }
    // No transfer function in either role: the one passed to CreateSoftMask isn't kept.
    IFunction* GetTransferFunction() override { return nullptr; }
    // Without a backdrop the result is false and the caller's colour is left untouched, which
    // keeps "none" apart from a backdrop that happens to be black.
    bool GetBackdropColor(CColor& backdrop) const override {
        if (!m_backdrop) return false;
        backdrop = *m_backdrop;
        return true;
    }
    // CreateSoftMask takes no backdrop, so a made mask has one only if this was called after its
    // creation.
    void SetBackdropColor(const CColor& backdrop) override { m_backdrop = backdrop; }

    Ptr<ITransparencyGroup> m_pGroup;
    TSubtype m_eSubtype = eAlpha;
    std::optional<CColor> m_backdrop;
};

// A tiling whose geometry is fixed: the factory's arguments are dropped and the getters answer the
// same for every instance. What differs between two of them is content, container and id.
class CTilingDouble : public TContentDouble<ITilingPattern> {
public:
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
    bool IsColored() const override { return true; }
    TType GetTilingType() override { return eConstantSpacing; }
    void GetBoundingBox(ZAZ::CRect& box) const override { box = ZAZ::CRect(0, 0, 5, 5); }
    void GetStepSize(ZAZ::CSize& step) const override { step = ZAZ::CSize(5, 5); }
};

// An axial gradient; one that throws does so when its colour space is read,
// as an adapter over a damaged object would.
class CGradientDouble : public TDouble<IGradientShading> {
public:
    Ptr<IColorSpace> GetColorSpace() override {
        // Thrown before anything is returned, with the same code as CImageDouble and
        // CCharProcDouble use, so the expected report reads alike for all three. The other getters
        // go on working.
        if (m_bThrows) throw ZAZ::CError(0x8030FFFF);
        return m_pColorSpace;
    }
    // As with the box below, false means the shading states none, and the output argument isn't
    // written.
    bool GetBackground(CColor& background) override {
        if (!m_background) return false;
        background = *m_background;
        return true;
    }
    bool GetBoundingBox(ZAZ::CRect& box) override {
        if (!m_box) return false;
        box = *m_box;
        return true;
    }
    bool GetAntiAlias() override { return m_bAntiAlias; }
    // Background, box and anti-aliasing aren't among the parameters of CreateGradientShading; a
    // made gradient has them only when these setters were called.
    void SetBackground(const CColor& background) override { m_background = background; }
    void SetBoundingBox(const ZAZ::CRect& box) override { m_box = box; }
    void SetAntiAlias(bool antiAlias) override { m_bAntiAlias = antiAlias; }
    // Axial also when the factory was asked for another type; the points, domain and extend flags
    // are likewise fixed here.
    TType GetType() override { return eAxial; }
    IFunction* GetFunction() override { return m_pFunction; }
    void GetCoordinates(ZAZ::CPoint& start, ZAZ::CPoint& end) override {
        start = ZAZ::CPoint(0, 0);
        end = ZAZ::CPoint(10, 0);
    }
    void GetDomain(double& start, double& end) override {
        start = 0;
        end = 1;
    }
    void GetExtend(bool& start, bool& end) override { start = end = true; }
    // An axial gradient runs between two points and has no radii, so both are zero.
    void GetRadii(double& start, double& end) override { start = end = 0; }

    bool m_bThrows = false;
    Ptr<IColorSpace> m_pColorSpace;
    Ptr<IFunction> m_pFunction;
    std::optional<CColor> m_background;
    std::optional<ZAZ::CRect> m_box;
    bool m_bAntiAlias = false;
};

class CPathDouble : public TDouble<IPath> {
public:
    // Null when m_bExtracts is off, for a path that can't be read.
    Ptr<IExtractor<ZAZ::CVertex> > GetVertexExtractor(ZAZ::IErrorContext*) override {
        if (!m_bExtracts) return nullptr;
        // A copy, because the vertex added next must not enter m_vertices: extracting twice would
        // otherwise give one more vertex the second time.
        std::vector<ZAZ::CVertex> vertices = m_vertices;
        // Ends the list after the kept vertices, so a path holding three is extracted as four.
        vertices.push_back(ZAZ::CVertex{0, 0, 4});
        return new CListExtractor<ZAZ::CVertex>(std::move(vertices));
    }
    Ptr<IGenerator<ZAZ::CVertex> > GetVertexGenerator(ZAZ::IErrorContext*) override {
        // Appends straight to m_vertices, so what a made path received can be checked there and
        // can be extracted again.
        return new CListGenerator<ZAZ::CVertex>(m_vertices);
    }

    std::vector<ZAZ::CVertex> m_vertices;
    bool m_bExtracts = true;
};

// ------------------------------------------------------------------ images

class CFlateDouble : public TDouble<IGenericDataCompression> {
public:
    // Fixed parameters that fit the image doubles: 3 colours of 8 bits over 4 columns make 12
    // bytes a row, and 4 is also the width TImageBaseDouble reports. CreateGenericDataCompression
    // gives this object whatever it was asked for.
    TType GetType() const override { return eFlate; }
    TPredictor GetPredictor() const override { return ePngUp; }
    int GetColors() const override { return 3; }
    int GetBitsPerComponent() const override { return 8; }
    int GetColumns() const override { return 4; }
    bool IsEarlyChange() const override { return false; }
};

// What images and image masks share: size, compression and the two streams.
template <class I>
class TImageBaseDouble : public TDouble<I> {
public:
    // Size, interpolation and resolution are constants, also for images the factory makes, since
    // those arguments aren't stored.
    int GetWidth() const override { return 4; }
    int GetHeight() const override { return 2; }
    bool GetInterpolate() const override { return true; }
    IImageCompression* GetCompression() override { return m_pCompression; }
    double GetResolution(const ZAZ::CTransformMatrix&) const override { return 72; }
    ZAZ::IBasicStream<unsigned char>* GetSamples() override { return m_pSamples; }
    ZAZ::IBasicStream<unsigned char>* GetStream() override { return m_pStream; }
    // Refuses each request, so a caller has to go on with the streams.
    bool ExtractImage(ZAZ::IBasicStream<unsigned char>*, IImageBase::TImageType) override { return false; }

    Ptr<IImageCompression> m_pCompression;
    // A source image starts with two separate empty streams, which can be told apart by address.
    // In a made image the factory replaces both with the pointers it was given, so a test can see
    // whether a stream was passed on or swapped.
    Ptr<ZAZ::IBasicStream<unsigned char> > m_pSamples = new ZAZ::CMemoryStream();
    Ptr<ZAZ::IBasicStream<unsigned char> > m_pStream = new ZAZ::CMemoryStream();
};

// A source image reports what its optionals hold; a made one keeps what the
// factory and the setters gave it.
class CImageDouble : public TImageBaseDouble<IImage> {
public:
    IColorSpace* GetColorSpace() override {
        // Checked at each read of the colour space, which makes the image fail after it has been
        // recognised as one.
        if (m_bThrows) throw ZAZ::CError(0x8030FFFF);
        return m_pColorSpace;
    }
    int GetBitsPerComponent() const override { return 8; }
    CMask* GetMask() const override { return m_pMask; }
    bool GetMatte(CColor& matte) const override { return Get(m_matte, matte); }
    // Only the minima are kept and given back, by SetDecode as well; a test that needs the maxima
    // has to extend both.
    bool GetDecode(CColor& minima, CColor&) const override { return Get(m_decode, minima); }
    void SetDecode(const CColor& minima, const CColor&) override { m_decode = minima; }
    bool GetIntent(TRenderingIntent& intent) override { return Get(m_intent, intent); }
    void SetIntent(TRenderingIntent intent) override { m_intent = intent; }
    bool SetSamples(const unsigned char*, unsigned long) override { return false; }
    bool Redact(int, int, int, int, std::vector<unsigned char>&) override { return false; }

    // Colour space, mask, matte and m_bNamed of a made image come from CreateImage; decode and
    // intent arrive through their setters afterwards.
    Ptr<IColorSpace> m_pColorSpace;
    Ptr<CMask> m_pMask;
    std::optional<CColor> m_matte;
    std::optional<CColor> m_decode;
    std::optional<TRenderingIntent> m_intent;
    bool m_bNamed = false;
    bool m_bThrows = false;

private:
    // Shared by the optional getters: an empty optional gives false and leaves the caller's value
    // as it was.
    template <class T>
    static bool Get(const std::optional<T>& kept, T& value) {
        if (!kept) return false;
        value = *kept;
        return true;
    }
};

// Has no colour space, mask or matte; of its own it keeps the two flags that CreateImageMask
// passes in. The interpolate argument isn't kept.
class CImageMaskDouble : public TImageBaseDouble<IImageMask> {
public:
    bool IsInverted() const override { return m_bInverted; }
    bool IsInline() const override { return m_bInline; }

    bool m_bInverted = false;
    bool m_bInline = false;
};

// -------------------------------------------------------------------- fonts

class CToUnicodeMapDouble : public TDouble<IToUnicode> {
public:
    // A map that names itself gives a new view of itself at each call, as
    // the PDF adapter does over a UseCMap entry leading back to the stream.
    Ptr<IToUnicode> GetBase() override {
        // Counted at this object alone: a view made below starts its own count at zero.
        ++m_nBaseReads;
        if (m_bNamesItself) {
            // The view has a new address and no id, so a walker can recognise the loop neither by
            // pointer nor by name and must limit the number of steps. Each view does the same in
            // turn, so null never comes.
            auto* view = new CToUnicodeMapDouble();
            view->m_bNamesItself = true;
            return view;
        }
        return m_pBase;
    }
    Ptr<ZAZ::IBasicStream<unsigned char> > GetCMap() override { return m_pCMap; }

    // The bases below this map, counted down its chain.
    int Depth() const {
        // Follows m_pBase and not GetBase, so it adds nothing to m_nBaseReads and ends even for a
        // map that names itself, whose m_pBase is normally null. For a map over two others, the
        // last without a base, the result is 2.
        int depth = 0;
        for (auto* map = dynamic_cast<const CToUnicodeMapDouble*>(m_pBase.Get()); map != nullptr;
             map = dynamic_cast<const CToUnicodeMapDouble*>(map->m_pBase.Get()))
            ++depth;
        return depth;
    }

    Ptr<IToUnicode> m_pBase;
    // An empty stream of the map's own. CreateToUnicode doesn't store the one it is given, so a
    // made map shows this one.
    Ptr<ZAZ::IBasicStream<unsigned char> > m_pCMap = new ZAZ::CMemoryStream();
    bool m_bNamesItself = false;
    int m_nBaseReads = 0;
};

// Keeps nothing but the type, which is what the factory is asked with.
class CPredefinedDouble : public TDouble<IPredefinedSimpleEncoding> {
public:
    explicit CPredefinedDouble(TType type) : m_eType(type) {}
    TType GetType() const override { return m_eType; }

    TType m_eType;
};

class CDifferenceEncodingDouble : public TDouble<IDifferenceEncoding> {
public:
    Ptr<IPredefinedSimpleEncoding> GetBase() override { return m_pBase; }
    // Writes a single entry and leaves the others alone, so the caller must pass at least 66
    // pointers, already set to null where no difference is meant.
    void GetDifferences(const char** names) override { names[65] = "alpha"; }

    Ptr<IPredefinedSimpleEncoding> m_pBase;
};

// Name and ordering are constants; a made encoding shows them whatever the factory was passed, so
// it can't prove that they were carried over.
class CStandardCmapEncodingDouble : public TDouble<IStandardCmapEncoding> {
public:
    void GetName(std::string& name) override { name = "Identity-H"; }
    void GetCidSystemInfo(CCidSystemInfo& info) override { info.m_ordering = "Identity"; }
};

// A glyph procedure; one that fails throws when its name is read.
class CCharProcDouble : public TContentDouble<ICharProc> {
public:
    void GetName(std::string& name) const override {
        // Fails before the name is known. A test can put one such procedure between good ones and
        // see whether the rest still arrive.
        if (m_bThrows) throw ZAZ::CError(0x8030FFFF);
        name = m_name;
    }
    bool IsColored() const override { return false; }
    // Width, box and the colour flag are constants and aren't taken from the factory; name,
    // container and content tell procedures apart.
    double GetWidth() const override { return 500; }
    void GetBoundingBox(ZAZ::CRect& box) const override { box = ZAZ::CRect(0, 0, 1, 1); }

    std::string m_name;
    bool m_bThrows = false;
};

// The font parts every kind has.
template <class I>
class TFontDouble : public TDouble<I> {
public:
    // The same short name for every font double; fonts are told apart by m_id or by address.
    void GetName(ZAZ::CBasicString<unsigned short>& name) const override { name = Utf16("F"); }
    // Leaves the metrics as the caller made them, as the width getter below does.
    void GetMetrics(CFontMetrics&) override {}
    void GetGlyphWidths(CGlyphMetrics<double>&) override {}
    Ptr<IToUnicode> GetToUnicode() override { return m_pToUnicode; }
    bool IsEmbedded() const override { return true; }

    // May stay null, for a font without a map to Unicode.
    Ptr<IToUnicode> m_pToUnicode;
};

// A font of no kind the copier knows.
class CUnknownFontDouble : public TFontDouble<IFont> {};

// A made Type 3 font notes how many calls its container had seen when it
// was finalised.
class CType3Double : public TFontDouble<IType3Font> {
public:
    int GetType() const override { return 0; }
    Ptr<ISimpleEncoding> GetEncoding() override { return m_pEncoding; }
    bool GetBoundingBox(ZAZ::CRect& box) const override {
        box = ZAZ::CRect(0, 0, 10, 10);
        return true;
    }
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
    // Keeps a reference and the order of arrival; the same procedure added twice is listed twice.
    void AddCharProc(ICharProc* charProc) override { m_procedures.push_back(charProc); }
    Ptr<IExtractor<Ptr<ICharProc> > > GetCharProcExtractor(ZAZ::IErrorContext*) override {
        // Extracts from a copy, so a font used by several texts can be read repeatedly.
        return new CListExtractor<Ptr<ICharProc> >(m_procedures);
    }
    // Replaces the counting version in TDouble, hence the increment of its own. If finalised
    // again, the later number of calls overwrites the earlier one.
    void Finalize() override {
        ++m_nFinalized;
        // A size of 4 here means that calls 0 to 3 came before: a CreateCharProc at index 3 was
        // made in time, one at index 4 too late. Source fonts have no list and skip this.
        if (m_pCalls != nullptr) m_nCallsAtFinalize = m_pCalls->size();
    }

    Ptr<ISimpleEncoding> m_pEncoding;
    std::vector<Ptr<ICharProc> > m_procedures;
    // Points into the container that made the font, so that container must still exist when the
    // font is finalised.
    const std::vector<std::string>* m_pCalls = nullptr;
    std::size_t m_nCallsAtFinalize = 0;
};

// A CID-keyed font over a program of m_eFormat; its CID-to-glyph map has
// m_map's entries, or none (-1) when m_bHasMap is false. m_nMapReads counts
// the questions for it.
class CCidKeyedFontDouble : public TFontDouble<ICidKeyedStreamFont> {
public:
    Ptr<ZAZ::IBasicStream<unsigned char> > GetFontFile() override { return m_pProgram; }
    TFormat GetFontFileFormat() const override { return m_eFormat; }
    Ptr<ICmapEncoding> GetEncoding() override { return m_pEncoding; }
    void GetVerticalGlyphMetrics(CGlyphMetrics<CVerticalGlyphMetric>&) override {}
    void GetCidSystemInfo(CCidSystemInfo& info) override { info.m_ordering = "Identity"; }
    int GetCidToGidMap(ZAZ::CSlice<unsigned short> glyphs) override {
        // Counted first, so questions answered with -1 are included, as are those that only ask
        // for the size.
        ++m_nMapReads;
        // Minus one keeps "no map" apart from a map that is there but empty, which gives 0.
        if (!m_bHasMap) return -1;
        for (std::size_t i = 0; i < glyphs.size() && i < m_map.size(); ++i) glyphs[i] = m_map[i];
        // The full size, even if the slice was shorter, so a call with an empty slice learns how
        // much to allocate. For a map of 5 and a slice of 2, two entries are written and the
        // result is 5.
        return static_cast<int>(m_map.size());
    }

    // Stays the font's own empty stream in a made font too, as CreateCidFont doesn't store the
    // program it is given.
    Ptr<ZAZ::IBasicStream<unsigned char> > m_pProgram = new ZAZ::CMemoryStream();
    TFormat m_eFormat = eTrueType;
    Ptr<ICmapEncoding> m_pEncoding;
    bool m_bHasMap = true;
    std::vector<unsigned short> m_map;
    int m_nMapReads = 0;
};

// ------------------------------------------------------------ the container

// A resource container: as a source it identifies the doubles by their m_id
// (none without an id of its own); as a target it makes doubles, recording
// the name of each factory called, and gives null for those in m_refused.
class CContainerDouble : public ZAZ::CObject, public IResourceContainer {
public:
    // An empty id is allowed and turns off identification for all resources of this container.
    explicit CContainerDouble(std::string id) : m_id(std::move(id)) {}
    bool OnIsValid() const override { return true; }

    void GetContainerId(TString& id) const override { id = Utf16(m_id); }
    bool GetResourceId(const IResource* resource, TString& id) override {
        // A cross cast from the interface to the bookkeeping base; it gives null for a null
        // resource and for resources that aren't doubles.
        const auto* known = dynamic_cast<const CDouble*>(resource);
        // Both the container and the resource need an id. On failure the caller's id isn't
        // written, so it must go by the result.
        if (m_id.empty() || known == nullptr || known->m_id.empty()) return false;
        id = Utf16(known->m_id);
        return true;
    }

    // The pattern of the factories that make something: build the double, store the arguments
    // worth checking, and pass it to Record last, which decides whether the caller gets it.
    // Arguments left unnamed here can't be checked on the result.
    Ptr<ISoftMask> CreateSoftMask(const ZAZ::CTransformMatrix&, ITransparencyGroup* group,
                                  ISoftMask::TSubtype subtype, IFunction*) override {
        auto* made = new CSoftMaskDouble();
        made->m_pGroup = group;
        made->m_eSubtype = subtype;
        return Record("CreateSoftMask", made);
    }
    Ptr<IDeviceColorSpace> CreateDeviceColorSpace(IDeviceColorSpace::TDeviceType type) override {
        return Record("CreateDeviceColorSpace", new CDeviceDouble(type));
    }
    Ptr<IICCBasedColorSpace> CreateICCBasedColorSpace(TStream*, IColorSpace*) override {
        return Unused("CreateICCBasedColorSpace");
    }
    Ptr<ICalGrayColorSpace> CreateCalGrayColorSpace(const CColor&, const CColor&, const CColor&) override {
        return Unused("CreateCalGrayColorSpace");
    }
    Ptr<ICalRGBColorSpace> CreateCalRGBColorSpace(ZAZ::CSlice<double>, const CColor&, const CColor&,
                                                  const CColor&) override {
        return Unused("CreateCalRGBColorSpace");
    }
    Ptr<ILabColorSpace> CreateLabColorSpace(const CColor&, const CColor&,
                                            ZAZ::CSlice<const double>) override {
        return Unused("CreateLabColorSpace");
    }
    Ptr<IIndexedColorSpace> CreateIndexedColorSpace(ZAZ::CSlice<const unsigned char> lookup,
                                                    IColorSpace* base) override {
        auto* made = new CIndexedDouble();
        // The double takes a reference of its own, so the base lives on even if the caller lets go
        // of it.
        made->m_pBase = base;
        // Copied, since the slice need not outlast the call.
        made->m_lookup.assign(lookup.begin(), lookup.end());
        return Record("CreateIndexedColorSpace", made);
    }
    Ptr<ISeparationColorSpace> CreateSeparationColorSpace(const char* colorant, IColorSpace* alternate,
                                                          IFunction* tintTransform) override {
        auto* made = new CSeparationDouble();
        // Copied into a string, so the name must not be null.
        made->m_name = colorant;
        made->m_pAlternate = alternate;
        made->m_pTint = tintTransform;
        return Record("CreateSeparationColorSpace", made);
    }
    Ptr<INChannelColorSpace> CreateNChannelColorSpace(
        ZAZ::CSlice<const char* const> colorants, IColorSpace* alternate, IFunction* tintTransform,
        IColorSpace* processColorSpace, ZAZ::CSlice<const char* const> processColorants) override {
        auto* made = new CNChannelDouble();
        // Each name is copied from its C string, so none may be null; an empty list of process
        // colorants leaves that member empty.
        made->m_colorants.assign(colorants.begin(), colorants.end());
        made->m_pAlternate = alternate;
        made->m_pTint = tintTransform;
        made->m_pProcess = processColorSpace;
        made->m_processColorants.assign(processColorants.begin(), processColorants.end());
        return Record("CreateNChannelColorSpace", made);
    }
    Ptr<IPath> CreatePath() override { return Record("CreatePath", new CPathDouble()); }
    // Width, height and bit depth are dropped, so a made image still reports 4 by 2 at 8 bits.
    Ptr<IImage> CreateImage(int, int, int, IColorSpace* colorSpace, IImageCompression* compression,
                            TStream* encoded, TStream* samples, CMask* mask, const CColor* matte,
                            bool named) override {
        auto* made = new CImageDouble();
        made->m_pColorSpace = colorSpace;
        made->m_pCompression = compression;
        // Overwrites the default stream also when null is passed, so a made image without encoded
        // data really shows none.
        made->m_pStream = encoded;
        made->m_pSamples = samples;
        made->m_pMask = mask;
        // The colour is copied out of the caller's variable; a null pointer leaves the optional
        // empty, and GetMatte then gives false.
        if (matte != nullptr) made->m_matte = *matte;
        made->m_bNamed = named;
        return Record("CreateImage", made);
    }
    Ptr<IImageMask> CreateImageMask(int, int, IImageCompression* compression, TStream* encoded,
                                    TStream* samples, bool inverted, bool, bool isInline) override {
        auto* made = new CImageMaskDouble();
        made->m_pCompression = compression;
        made->m_pStream = encoded;
        made->m_pSamples = samples;
        made->m_bInverted = inverted;
        made->m_bInline = isInline;
        return Record("CreateImageMask", made);
    }
    Ptr<IJpegCompression> CreateJpegCompression(IJpegCompression::TTransform) override {
        return Unused("CreateJpegCompression");
    }
    Ptr<IGenericDataCompression> CreateGenericDataCompression(IGenericDataCompression::TType,
                                                              IGenericDataCompression::TPredictor, int, int,
                                                              int, bool) override {
        // The arguments are ignored; a test can check that a compression was made, but not its
        // parameters.
        return Record("CreateGenericDataCompression", new CFlateDouble());
    }
    Ptr<ICcittFaxCompression> CreateCcittFaxCompression(int, ICcittFaxCompression::TFlag, int) override {
        return Unused("CreateCcittFaxCompression");
    }
    Ptr<IJbig2Compression> CreateJbig2Compression(TStream*) override {
        return Unused("CreateJbig2Compression");
    }
    Ptr<IJpeg2000Compression> CreateJpeg2000Compression() override {
        return Unused("CreateJpeg2000Compression");
    }
    Ptr<ITransparencyGroup> CreateTransparencyGroup(const ZAZ::CRect& boundingBox,
                                                    const ZAZ::CTransformMatrix&, IColorSpace* colorSpace,
                                                    ITransparencyGroup::TOption options) override {
        auto* made = new CGroupDouble();
        made->m_box = boundingBox;
        made->m_pColorSpace = colorSpace;
        made->m_eOptions = options;
        // Content written into the group needs resources of its own, and whoever writes it finds
        // the target through GetResourceContainer. Unset, that would give null.
        made->m_pContainer = this;
        return Record("CreateTransparencyGroup", made);
    }
    Ptr<ITilingPattern> CreateTilingPattern(bool, ITilingPattern::TType, const ZAZ::CRect&,
                                            const ZAZ::CTransformMatrix&, const ZAZ::CSize&) override {
        auto* made = new CTilingDouble();
        made->m_pContainer = this;
        return Record("CreateTilingPattern", made);
    }
    Ptr<IShadingPattern> CreateShadingPattern(IShading*, const ZAZ::CTransformMatrix&) override {
        return Unused("CreateShadingPattern");
    }
    Ptr<IMeshShading> CreateMeshShading(IMeshShading::TMeshType, IColorSpace*, int, int, int, int,
                                        TStream*) override {
        return Unused("CreateMeshShading");
    }
    Ptr<IFunctionBasedShading> CreateFunctionBasedShading(IColorSpace*, const ZAZ::CRect&,
                                                          const ZAZ::CTransformMatrix&, IFunction*) override {
        return Unused("CreateFunctionBasedShading");
    }
    Ptr<IGradientShading> CreateGradientShading(IGradientShading::TType, IColorSpace* colorSpace,
                                                IFunction* function, const ZAZ::CPoint&, const ZAZ::CPoint&,
                                                double, double, double, double, bool, bool) override {
        // Points, radii, domain and extend flags aren't kept, and m_bThrows stays off, so a made
        // gradient can be read without failing.
        auto* made = new CGradientDouble();
        made->m_pColorSpace = colorSpace;
        made->m_pFunction = function;
        return Record("CreateGradientShading", made);
    }
    Ptr<ISimpleFont> CreateSimpleFont(const unsigned short*, const CFontMetrics&, ISimpleEncoding*,
                                      IToUnicode*, IStreamFont::TFormat, TStream*,
                                      const CGlyphMetrics<double>&, bool) override {
        return Unused("CreateSimpleFont");
    }
    Ptr<ICidKeyedFont> CreateCidFont(const unsigned short*, const CFontMetrics&, ICmapEncoding* encoding,
                                     IToUnicode* toUnicode, IStreamFont::TFormat format, TStream*,
                                     const CGlyphMetrics<double>&, const CGlyphMetrics<CVerticalGlyphMetric>&,
                                     CCidSystemInfo&, ZAZ::CSlice<const unsigned short> cidToGid,
                                     bool) override {
        auto* made = new CCidKeyedFontDouble();
        made->m_pEncoding = encoding;
        made->m_pToUnicode = toUnicode;
        made->m_eFormat = format;
        // A missing map arrives as an empty slice and leaves m_map empty, while m_bHasMap stays
        // true: GetCidToGidMap of a made font then gives 0 and not -1.
        made->m_map.assign(cidToGid.begin(), cidToGid.end());
        return Record("CreateCidFont", made);
    }
    Ptr<IType3Font> CreateType3Font(const unsigned short*, const CFontMetrics&, ISimpleEncoding* encoding,
                                    IToUnicode* toUnicode, const CGlyphMetrics<double>&, const ZAZ::CRect&,
                                    const ZAZ::CTransformMatrix&) override {
        auto* made = new CType3Double();
        made->m_pEncoding = encoding;
        made->m_pToUnicode = toUnicode;
        // Lets the font note the length of this log when it is finalised, which shows whether its
        // glyph procedures were created before or after.
        made->m_pCalls = &m_calls;
        return Record("CreateType3Font", made);
    }
    Ptr<ICharProc> CreateCharProc(const char* glyphName, bool, double, const ZAZ::CRect&) override {
        auto* made = new CCharProcDouble();
        made->m_name = glyphName;
        // Glyph procedures have content too, so they need the container for the resources it uses.
        made->m_pContainer = this;
        return Record("CreateCharProc", made);
    }
    Ptr<IToUnicode> CreateToUnicode(TStream*, IToUnicode* base) override {
        auto* made = new CToUnicodeMapDouble();
        // Keeps the base, so a chain of maps rebuilt through this call can be measured with Depth.
        // The stream isn't kept.
        made->m_pBase = base;
        return Record("CreateToUnicode", made);
    }
    Ptr<IPredefinedSimpleEncoding> CreatePredefinedSimpleEncoding(
        IPredefinedSimpleEncoding::TType type) override {
        return Record("CreatePredefinedSimpleEncoding", new CPredefinedDouble(type));
    }
    Ptr<IDifferenceEncoding> CreateDifferenceEncoding(const char* const*,
                                                      IPredefinedSimpleEncoding* base) override {
        auto* made = new CDifferenceEncodingDouble();
        // The names are dropped and the made encoding gives its fixed difference; only the base
        // tells whether the right encoding was passed on.
        made->m_pBase = base;
        return Record("CreateDifferenceEncoding", made);
    }
    Ptr<IStandardCmapEncoding> CreateStandardCmapEncoding(const char*, const CCidSystemInfo&) override {
        return Record("CreateStandardCmapEncoding", new CStandardCmapEncodingDouble());
    }
    Ptr<ICustomCmapEncoding> CreateEmbeddedCMapEncoding(const char*, TStream*, ICmapEncoding*, TWritingMode,
                                                        const CCidSystemInfo&) override {
        return Unused("CreateEmbeddedCMapEncoding");
    }
    Ptr<ISampledFunction> CreateSampledFunction(ZAZ::CSlice<double>, ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                ZAZ::CSlice<double>, ZAZ::CSlice<int>, int,
                                                ISampledFunction::TInterpolationOrder, ZAZ::CSlice<double>,
                                                ZAZ::CSlice<double>, ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                TStream*) override {
        return Unused("CreateSampledFunction");
    }
    Ptr<IExponentialFunction> CreateExponentialFunction(ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                        ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                        ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1,
                                                        double exponent) override {
        auto* made = new CExponentialDouble();
        // The coefficients are copied, replacing the defaults entirely: empty slices leave a
        // function with no outputs.
        made->m_c0.assign(c0.begin(), c0.end());
        made->m_c1.assign(c1.begin(), c1.end());
        made->m_dExponent = exponent;
        return Record("CreateExponentialFunction", made);
    }
    Ptr<IStitchingFunction> CreateStitchingFunction(ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                    ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                    const ZAZ::CObjectArray<IFunction*>& functions,
                                                    ZAZ::CSlice<double> bounds, ZAZ::CSlice<double>,
                                                    ZAZ::CSlice<double>) override {
        auto* made = new CStitchingDouble();
        // Order matters, since the bounds refer to the functions by position. Each one gets a
        // reference here, so the array can go after the call.
        for (int i = 0; i < functions.size(); ++i) made->m_functions.push_back(functions[i]);
        made->m_bounds.assign(bounds.begin(), bounds.end());
        return Record("CreateStitchingFunction", made);
    }
    Ptr<IPostScriptFunction> CreatePostScriptFunction(ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                      ZAZ::CSlice<double>, ZAZ::CSlice<double>,
                                                      TStream*) override {
        return Unused("CreatePostScriptFunction");
    }
    Ptr<IArrayFunction> CreateArrayFunction(const ZAZ::CObjectArray<IFunction*>&) override {
        return Unused("CreateArrayFunction");
    }
    // Goes into the same log as the factories, so a test can check that it comes once and after
    // the last of them.
    void Finalize() override { m_calls.push_back("Finalize"); }

    // How often the factory named call was called.
    int Count(const std::string& call) const {
        // Counts refused calls as well, because Record logs before it refuses. Names are compared
        // exactly, and "Finalize" can be counted too.
        return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
    }

    std::string m_id;
    std::vector<std::string> m_calls;
    // Holds factory names spelled as in the log, such as "CreatePath"; a misspelt one refuses
    // nothing and gives no sign of it. Filled by the test before the call it is to affect.
    std::set<std::string> m_refused;

private:
    template <class D>
    Ptr<D> Record(const char* call, D* made) {
        // Taken into a Ptr before the refusal is checked, so a refused double is released on
        // return instead of being leaked.
        const Ptr<D> held = made;
        // Logged ahead of the check, so a test can see that a refused factory was tried, and how
        // often.
        m_calls.push_back(call);
        if (m_refused.count(call) != 0) return nullptr;
        return held;
    }
    // The factories no test reaches answer nothing.
    std::nullptr_t Unused(const char* call) {
        // Logged all the same, so an unexpected call shows up in m_calls. The nullptr_t converts
        // to whatever Ptr the factory returns, which lets one helper serve them all.
        m_calls.push_back(call);
        return nullptr;
    }
};

// ---------------------------------------------------- pages and documents

class CPageDouble : public TContentDouble<IPage> {
public:
    void GetMediaBox(ZAZ::CRect& box) const override { box = m_media; }
    // The optional boxes answer false when unset and leave the argument alone, so a page without a
    // crop box can be told from one whose crop box equals its media box.
    bool GetCropBox(ZAZ::CRect& box) const override { return Get(m_crop, box); }
    bool GetTrimBox(ZAZ::CRect& box) const override { return Get(m_trim, box); }
    bool GetBleedBox(ZAZ::CRect& box) const override { return Get(m_bleed, box); }
    bool GetArtBox(ZAZ::CRect& box) const override { return Get(m_art, box); }
    int GetRotate() const override { return m_nRotate; }
    // Pages carry no metadata in either direction; the document double does.
    Ptr<IExtractor<CMetadataEntry> > GetMetadataExtractor(ZAZ::IErrorContext*) override { return nullptr; }
    void SetMediaBox(const ZAZ::CRect& box) override { m_media = box; }
    void SetCropBox(const ZAZ::CRect& box) override { m_crop = box; }
    void SetTrimBox(const ZAZ::CRect& box) override { m_trim = box; }
    void SetBleedBox(const ZAZ::CRect& box) override { m_bleed = box; }
    void SetArtBox(const ZAZ::CRect& box) override { m_art = box; }
    void SetRotate(int degrees) override { m_nRotate = degrees; }
    Ptr<IGenerator<CMetadataEntry> > GetMetadataGenerator(ZAZ::IErrorContext*) override { return nullptr; }

    ZAZ::CRect m_media;
    // Empty until set, by the test on a source page or through the setters on a made one. A box
    // that a copier sets although the source had none is therefore visible.
    std::optional<ZAZ::CRect> m_crop, m_trim, m_bleed, m_art;
    int m_nRotate = 0;

private:
    static bool Get(const std::optional<ZAZ::CRect>& kept, ZAZ::CRect& box) {
        if (!kept) return false;
        box = *kept;
        return true;
    }
};

// A document of pages over one container; AppendNewPage gives null for the
// first m_nRefusedPages requests, and pages without content generator
// unless m_bGeneratesContent.
class CDocumentDouble : public TDouble<IDocument> {
public:
    // The container isn't referenced and must outlive the document; it is handed on to each page
    // added.
    explicit CDocumentDouble(IResourceContainer* container) : m_pContainer(container) {}

    Ptr<IExtractor<Ptr<IPage> > > GetPageExtractor(ZAZ::IErrorContext*) override {
        // Copied into a list of interface pointers, both for the type the extractor needs and so
        // that m_pages stays filled after the pages are moved out.
        return new CListExtractor<Ptr<IPage> >(std::vector<Ptr<IPage> >(m_pages.begin(), m_pages.end()));
    }
    Ptr<IExtractor<CMetadataEntry> > GetMetadataExtractor(ZAZ::IErrorContext*) override {
        std::vector<CMetadataEntry> entries;
        // A list of pairs and not a map, so entries come out in the order the test gave, repeated
        // keys included.
        for (const auto& [key, value] : m_metadata) entries.emplace_back(Utf16(key), Utf16(value));
        return new CListExtractor<CMetadataEntry>(std::move(entries));
    }
    Ptr<IPage> AppendNewPage(const ZAZ::CRect& mediaBox) override {
        // Counts down at each request: with 2 set, the first and second requests give null, the
        // third gives a page, and m_pages holds that one alone.
        if (m_nRefusedPages > 0) {
            --m_nRefusedPages;
            return nullptr;
        }
        CPageDouble* page = AddPage(mediaBox);
        // Copied when the page is made, so changing the document's flag later doesn't affect
        // existing pages. Pages a test adds through AddPage keep their own default and do
        // generate.
        page->m_bGenerates = m_bGeneratesContent;
        return page;
    }
    Ptr<IGenerator<CMetadataEntry> > GetMetadataGenerator(ZAZ::IErrorContext*) override {
        // Null plays a document that takes no metadata; m_appendedMetadata then stays empty.
        if (!m_bGeneratesMetadata) return nullptr;
        return new CMetadataGenerator(m_appendedMetadata);
    }

    // Used both by tests building a source and by AppendNewPage, and never refuses. The raw
    // pointer stays good while the document holds the page, even when m_pages grows, since the
    // list moves pointers and not pages.
    CPageDouble* AddPage(const ZAZ::CRect& mediaBox) {
        m_pages.push_back(new CPageDouble());
        m_pages.back()->m_media = mediaBox;
        m_pages.back()->m_pContainer = m_pContainer;
        return m_pages.back();
    }

    IResourceContainer* m_pContainer;
    // Kept by the concrete type, so tests can reach the fields of a page without casting.
    std::vector<Ptr<CPageDouble> > m_pages;
    std::vector<std::pair<std::string, std::string> > m_metadata;
    std::vector<std::string> m_appendedMetadata;
    bool m_bGeneratesMetadata = true;
    bool m_bGeneratesContent = true;
    int m_nRefusedPages = 0;
};

// Documents over one container; AppendNewDocument gives null for the first
// m_nRefusedDocuments requests.
class CBatchDouble : public IBatch, public ZAZ::CObject {
public:
    explicit CBatchDouble(IResourceContainer* container) : m_pContainer(container) {}
    bool OnIsValid() const override { return true; }

    Ptr<IExtractor<Ptr<IDocument> > > GetDocumentExtractor(ZAZ::IErrorContext*) override {
        // The same conversion as for pages: a new list of interface pointers, while m_documents
        // keeps its own.
        return new CListExtractor<Ptr<IDocument> >(
            std::vector<Ptr<IDocument> >(m_documents.begin(), m_documents.end()));
    }
    Ptr<IDocument> AppendNewDocument() override {
        // Works like the page refusals: with 1 set, the first request gives null and the second a
        // document.
        if (m_nRefusedDocuments > 0) {
            --m_nRefusedDocuments;
            return nullptr;
        }
        // All documents made here share the one container, so resources used by several of them
        // can be compared and counted in a single place. The flags of a new document have their
        // defaults; to make it refuse pages, a test has to reach it through m_documents.
        m_documents.push_back(new CDocumentDouble(m_pContainer));
        return m_documents.back();
    }

    IResourceContainer* m_pContainer;
    std::vector<Ptr<CDocumentDouble> > m_documents;
    int m_nRefusedDocuments = 0;
};

// ---------------------------------------------------------------- operators

inline COperator PathOperator(IPath* path, IColorSpace* fill, IPattern* fillPattern = nullptr) {
    // The parameters are filled while this function still owns them and then moved into the
    // operator. Path, colour space and pattern come as raw pointers, so the test should hold its
    // own Ptr to them.
    auto params = std::make_unique<CPaintPathParams>(path);
    params->m_fill.m_paint.m_pColorSpace = fill;
    params->m_fill.m_paint.m_pPattern = fillPattern;
    return COperator(std::move(params));
}

// Wraps the group without touching it. Used inside the m_build of another group or of a page, it
// nests one content in the other.
inline COperator GroupOperator(ITransparencyGroup* group) {
    return COperator(std::make_unique<CPaintGroupParams>(group));
}

// For an image drawn as such; nothing besides the image is set.
inline COperator ImageOperator(IImage* image) {
    return COperator(std::make_unique<CPaintImageParams>(image));
}

// Paints the shading directly, as opposed to using one through the pattern argument of
// PathOperator.
inline COperator ShadingOperator(IShading* shading) {
    return COperator(std::make_unique<CPaintShadingParams>(shading));
}

// One fragment per fill colour space, each in font.
inline COperator TextOperator(IFont* font, const std::vector<IColorSpace*>& fills) {
    // An empty list of fills makes a text without fragments, whose font then appears nowhere in
    // the operator.
    auto params = std::make_unique<CPaintTextParams>(false);
    for (IColorSpace* fill : fills) {
        // All fragments share the one font at size 12, so two fills name the same font twice in
        // one operator, which suits a test of whether it is copied once.
        params->m_fragments.push_back(std::make_unique<CTextFragmentParams>(font, 12));
        // Set on the fragment just added; a null entry gives a fragment without a fill colour
        // space.
        params->m_fragments.back()->m_fill.m_paint.m_pColorSpace = fill;
    }
    return COperator(std::move(params));
}

}  // namespace DOC::Testing
