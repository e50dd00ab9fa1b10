// Exported functions of the C interface and its handle classes. Every function
// exported here is listed in ../exports.txt; everything else stays hidden.
#include "calvorin_gantrel_c.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "gtldocument.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"

namespace {

constexpr CWideLiteral kVersion("1.11.0.0");
constexpr CWideLiteral kProductName("PDF Gantrel SDK");

// Sets the library's identity on the first Qlx_Initialize.
class CInitializer : public ZAZ::CCAPIInitializer {
protected:
    void OnInitialize() override {
        ZAZ::CLibrary* library = ZAZ::CLibrary::GetInstance();
        library->SetVersion(kVersion.units);
        library->SetProductName(kProductName.units);
    }
};

CInitializer s_initializer;

std::uint32_t HashSetting(std::uint32_t crc, std::int32_t value) {
    return Crc32(crc, &value, sizeof value);
}

std::uint32_t HashText(std::uint32_t crc, const ZAZ::CBasicString<unsigned short>& text) {
    return Crc32(crc, static_cast<const unsigned short*>(text), text.size() * sizeof(unsigned short));
}

CAPIError* Failure(TQlx_ErrorCode code) {
    return new CAPIError(code);
}

// Stores a failure of code (with text, when given) as the thread's last
// error and gives the function's failure value.
template <class R>
R FailWith(TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    ZAZ::CLastErrorSetter lastError;
    lastError = new CAPIError(code, text);
    return R();
}

// The answer of the functions on a page or document whose parts are not
// built yet: code 2 for an unusable handle, else 1.
template <class R, class H>
R NotBuiltYet(H* handle) {
    return FailWith<R>(IsUsableHandle(handle) ? QLX_ERROR_NOT_SUPPORTED : QLX_ERROR_ILLEGAL_STATE);
}

}  // namespace

// ---- Handle classes ----------------------------------------------------------

std::uint32_t Crc32(std::uint32_t crc, const void* bytes, std::size_t length) {
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), length));
}

std::uint32_t CApiObject::GetHashCode() const {
    const CApiObject* self = this;
    return Crc32(0, &self, sizeof self);
}

TQlxPdf_Document::TQlxPdf_Document() : m_pErrorContextPlug(new ZAZ::CErrorContextPlug(&m_errorHandler)) {}

TQlxPdf_Encryption::TQlxPdf_Encryption(const unsigned short* userPassword,
                                       const unsigned short* ownerPassword, TQlxPdf_Permission permissions)
    : m_permissions(permissions), m_ownerPassword(ownerPassword), m_userPassword(userPassword) {}

std::uint32_t TQlxPdf_Encryption::GetHashCode() const {
    return HashText(HashText(HashSetting(0, m_permissions), m_ownerPassword), m_userPassword);
}

bool TQlxPdf_Encryption::Equals(TQlxPdf_Encryption* other) {
    return m_permissions == other->m_permissions && m_ownerPassword == other->m_ownerPassword &&
           m_userPassword == other->m_userPassword;
}

std::uint32_t TQlxPdf_PageCopyOptions::GetHashCode() const {
    std::uint32_t crc = 0;
    for (std::int32_t setting :
         {m_links, m_formFields, m_signedSignatures, m_unsignedSignatures, m_annotations,
          std::int32_t{m_copyOutlineItems}, std::int32_t{m_copyAssociatedFiles},
          std::int32_t{m_copyLogicalStructure}, m_formFieldConflictResolution, m_namedDestinations,
          std::int32_t{m_optimizeResources}, std::int32_t{m_doNotCopyContent}})
        crc = HashSetting(crc, setting);
    return crc;
}

bool TQlxPdf_PageCopyOptions::Equals(TQlxPdf_PageCopyOptions* other) {
    const auto settings = [](const TQlxPdf_PageCopyOptions& o) {
        return std::tie(o.m_links, o.m_formFields, o.m_signedSignatures, o.m_unsignedSignatures,
                        o.m_annotations, o.m_copyOutlineItems, o.m_copyAssociatedFiles,
                        o.m_copyLogicalStructure, o.m_formFieldConflictResolution, o.m_namedDestinations,
                        o.m_optimizeResources, o.m_doNotCopyContent);
    };
    return settings(*this) == settings(*other);
}

// ---- Start-up, version texts and handle identity ----------------------------

QLX_EXPORT void Qlx_Initialize(void) {
    s_initializer.Initialize();
}

QLX_EXPORT void Qlx_Uninitialize(void) {
    s_initializer.Uninitialize();
}

QLX_EXPORT bool Qlx_Equals(void* handle, void* other) {
    // Values below 4096 are no objects, as everywhere in the interface.
    if (!ZAZ::IsValidPointer(handle) || !ZAZ::IsValidPointer(other)) return false;
    return AsApiObject(handle)->Equals(AsApiObject(other));
}

QLX_EXPORT uint32_t Qlx_GetHashCode(void* handle) {
    return ZAZ::IsValidPointer(handle) ? AsApiObject(handle)->GetHashCode() : 0;
}

QLX_EXPORT size_t Qlx_Sdk_GetVersionW(unsigned short* buffer, size_t size) {
    return CopyText(ZAZ::CLibrary::GetInstance()->GetVersion(), buffer, size);
}

QLX_EXPORT size_t Qlx_Sdk_GetVersionA(char* buffer, size_t size) {
    return CopyText(ZAZ::CLibrary::GetInstance()->GetVersionA(), buffer, size);
}

namespace {

// The producer text, null while the library has none.
const unsigned short* GetProducerText() {
    const unsigned short* producer = ZAZ::CLibrary::GetInstance()->GetProducer();
    return producer[0] == 0 ? nullptr : producer;
}

}  // namespace

QLX_EXPORT size_t Qlx_Sdk_GetProducerFullNameW(unsigned short* buffer, size_t size) {
    return CopyText(GetProducerText(), buffer, size);
}

QLX_EXPORT size_t Qlx_Sdk_GetProducerFullNameA(char* buffer, size_t size) {
    return WriteTextA(GetProducerText(), buffer, size);
}

// ---- Encryption parameters ---------------------------------------------------

namespace {

using TPasswordField = ZAZ::CBasicString<unsigned short> TQlxPdf_Encryption::*;

size_t GetPasswordW(TQlxPdf_Encryption* encryption, TPasswordField field, unsigned short* buffer,
                    size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return 0;
    }
    return WriteTextW(encryption->*field, buffer, size);
}

size_t GetPasswordA(TQlxPdf_Encryption* encryption, TPasswordField field, char* buffer, size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return 0;
    }
    return WriteTextA(encryption->*field, buffer, size);
}

bool SetPassword(TQlxPdf_Encryption* encryption, TPasswordField field, const unsigned short* password) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    encryption->*field = password;
    return true;
}

}  // namespace

QLX_EXPORT TQlxPdf_Encryption* QlxPdf_Encryption_NewW(const unsigned short* userPassword,
                                                      const unsigned short* ownerPassword,
                                                      TQlxPdf_Permission permissions) {
    ZAZ::CLastErrorSetter lastError;
    auto* encryption = new TQlxPdf_Encryption(userPassword, ownerPassword, permissions);
    encryption->OnAddRef();
    return encryption;
}

QLX_EXPORT TQlxPdf_Encryption* QlxPdf_Encryption_NewA(const char* userPassword, const char* ownerPassword,
                                                      TQlxPdf_Permission permissions) {
    return QlxPdf_Encryption_NewW(CWideArgument(userPassword), CWideArgument(ownerPassword), permissions);
}

QLX_EXPORT size_t QlxPdf_Encryption_GetUserPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                                     size_t size) {
    return GetPasswordW(encryption, &TQlxPdf_Encryption::m_userPassword, buffer, size);
}

QLX_EXPORT size_t QlxPdf_Encryption_GetUserPasswordA(TQlxPdf_Encryption* encryption, char* buffer,
                                                     size_t size) {
    return GetPasswordA(encryption, &TQlxPdf_Encryption::m_userPassword, buffer, size);
}

QLX_EXPORT bool QlxPdf_Encryption_SetUserPasswordW(TQlxPdf_Encryption* encryption,
                                                   const unsigned short* password) {
    return SetPassword(encryption, &TQlxPdf_Encryption::m_userPassword, password);
}

QLX_EXPORT bool QlxPdf_Encryption_SetUserPasswordA(TQlxPdf_Encryption* encryption, const char* password) {
    return QlxPdf_Encryption_SetUserPasswordW(encryption, CWideArgument(password));
}

QLX_EXPORT size_t QlxPdf_Encryption_GetOwnerPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                                      size_t size) {
    return GetPasswordW(encryption, &TQlxPdf_Encryption::m_ownerPassword, buffer, size);
}

QLX_EXPORT size_t QlxPdf_Encryption_GetOwnerPasswordA(TQlxPdf_Encryption* encryption, char* buffer,
                                                      size_t size) {
    return GetPasswordA(encryption, &TQlxPdf_Encryption::m_ownerPassword, buffer, size);
}

QLX_EXPORT bool QlxPdf_Encryption_SetOwnerPasswordW(TQlxPdf_Encryption* encryption,
                                                    const unsigned short* password) {
    return SetPassword(encryption, &TQlxPdf_Encryption::m_ownerPassword, password);
}

QLX_EXPORT bool QlxPdf_Encryption_SetOwnerPasswordA(TQlxPdf_Encryption* encryption, const char* password) {
    return QlxPdf_Encryption_SetOwnerPasswordW(encryption, CWideArgument(password));
}

QLX_EXPORT TQlxPdf_Permission QlxPdf_Encryption_GetPermissions(TQlxPdf_Encryption* encryption) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return 0;
    }
    return encryption->m_permissions;
}

QLX_EXPORT bool QlxPdf_Encryption_SetPermissions(TQlxPdf_Encryption* encryption,
                                                 TQlxPdf_Permission permissions) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    encryption->m_permissions = permissions;
    return true;
}

// ---- Affine transforms -------------------------------------------------------

namespace {

// The value of pi the rotation and skew angles are converted with.
constexpr double kPi = 3.141592653589793;
// A skew angle whose distance above 90 degrees plus a multiple of 180 is
// below this many radians would make the skew tangent explode.
constexpr double kSkewPoleTolerance = 0.001;

bool IsFiniteTranslation(double value) {
    return !std::isnan(value) && std::fabs(value) <= std::numeric_limits<double>::max();
}

bool AffineTransformIsValid(const TQlxGeomReal_AffineTransform* t) {
    return t != nullptr && std::fabs(t->a * t->d - t->b * t->c) > ZAZ::s_dEpsilon &&
           IsFiniteTranslation(t->e) && IsFiniteTranslation(t->f);
}

ZAZ::CTransformMatrix ToMatrix(const TQlxGeomReal_AffineTransform& t) {
    return {t.a, t.b, t.c, t.d, t.e, t.f};
}

void Store(const ZAZ::CTransformMatrix& m, TQlxGeomReal_AffineTransform* t) {
    *t = {m.a, m.b, m.c, m.d, m.e, m.f};
}

TQlxGeomReal_Point Apply(const TQlxGeomReal_AffineTransform& t, double x, double y) {
    return {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f};
}

bool IsSkewPole(double degrees) {
    const double remainder = std::fmod(kPi / 2 + degrees / 180 * kPi, kPi);
    return (remainder < 0 ? remainder + kPi : remainder) < kSkewPoleTolerance;
}

// Runs the operation on the caller's transform when it is valid (code 2
// otherwise).
template <class F>
bool Compose(TQlxGeomReal_AffineTransform* transform, F&& operation) {
    ZAZ::CLastErrorSetter lastError;
    if (!AffineTransformIsValid(transform)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    ZAZ::CTransformMatrix matrix = ToMatrix(*transform);
    operation(matrix);
    Store(matrix, transform);
    return true;
}

// Maps in to out through a valid transform; code 2 for an invalid transform,
// 3 for a missing structure.
template <class In, class Out, class F>
bool Map(const TQlxGeomReal_AffineTransform* transform, const In* in, Out* out, F&& map) {
    ZAZ::CLastErrorSetter lastError;
    if (!AffineTransformIsValid(transform)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (in == nullptr || out == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    *out = map(*transform, *in);
    return true;
}

}  // namespace

QLX_EXPORT bool QlxGeomReal_AffineTransform_Translate(TQlxGeomReal_AffineTransform* transform, double tx,
                                                      double ty) {
    return Compose(transform, [&](ZAZ::CTransformMatrix& m) { m.Translate(tx, ty); });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_Scale(TQlxGeomReal_AffineTransform* transform, double sx,
                                                  double sy) {
    return Compose(transform, [&](ZAZ::CTransformMatrix& m) { m.Scale(sx, sy); });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_Rotate(TQlxGeomReal_AffineTransform* transform,
                                                   const TQlxGeomReal_Point* center, double angle) {
    return Compose(transform, [&](ZAZ::CTransformMatrix& m) {
        if (center != nullptr) m.Translate(center->x, center->y);
        m.Rotate(angle / 180 * kPi);
        if (center != nullptr) m.Translate(-center->x, -center->y);
    });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_Skew(TQlxGeomReal_AffineTransform* transform, double alpha,
                                                 double beta) {
    if (AffineTransformIsValid(transform) && (IsSkewPole(alpha) || IsSkewPole(beta))) {
        ZAZ::CLastErrorSetter lastError;
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    return Compose(transform, [&](ZAZ::CTransformMatrix& m) { m.Skew(alpha / 180 * kPi, beta / 180 * kPi); });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_Concatenate(TQlxGeomReal_AffineTransform* transform,
                                                        const TQlxGeomReal_AffineTransform* other) {
    if (AffineTransformIsValid(transform) && !AffineTransformIsValid(other)) {
        ZAZ::CLastErrorSetter lastError;
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    return Compose(transform, [&](ZAZ::CTransformMatrix& m) { m.Concatenate(ToMatrix(*other)); });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_Invert(TQlxGeomReal_AffineTransform* transform) {
    // A valid transform's determinant passes the inversion's own threshold.
    return Compose(transform, [](ZAZ::CTransformMatrix& m) { m.Invert(); });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_TransformPoint(const TQlxGeomReal_AffineTransform* transform,
                                                           const TQlxGeomReal_Point* in,
                                                           TQlxGeomReal_Point* out) {
    return Map(transform, in, out, [](const TQlxGeomReal_AffineTransform& t, const TQlxGeomReal_Point& p) {
        return Apply(t, p.x, p.y);
    });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_GetIdentity(TQlxGeomReal_AffineTransform* transform) {
    ZAZ::CLastErrorSetter lastError;
    if (transform == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    *transform = {1, 0, 0, 1, 0, 0};
    return true;
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_TransformRectangle(const TQlxGeomReal_AffineTransform* transform,
                                                               const TQlxGeomReal_Rectangle* in,
                                                               TQlxGeomReal_Quadrilateral* out) {
    return Map(transform, in, out,
               [](const TQlxGeomReal_AffineTransform& t, const TQlxGeomReal_Rectangle& r) {
                   return TQlxGeomReal_Quadrilateral{Apply(t, r.left, r.bottom), Apply(t, r.right, r.bottom),
                                                     Apply(t, r.right, r.top), Apply(t, r.left, r.top)};
               });
}

QLX_EXPORT bool QlxGeomReal_AffineTransform_TransformQuadrilateral(
    const TQlxGeomReal_AffineTransform* transform, const TQlxGeomReal_Quadrilateral* in,
    TQlxGeomReal_Quadrilateral* out) {
    return Map(transform, in, out,
               [](const TQlxGeomReal_AffineTransform& t, const TQlxGeomReal_Quadrilateral& q) {
                   return TQlxGeomReal_Quadrilateral{Apply(t, q.p1.x, q.p1.y), Apply(t, q.p2.x, q.p2.y),
                                                     Apply(t, q.p3.x, q.p3.y), Apply(t, q.p4.x, q.p4.y)};
               });
}

// ---- Quadrilateral lists -----------------------------------------------------

namespace {

ZAZ::CQuadPoints MakeQuadPoints(const TQlxGeomReal_Quadrilateral& q) {
    return {{q.p1.x, q.p1.y}, {q.p2.x, q.p2.y}, {q.p3.x, q.p3.y}, {q.p4.x, q.p4.y}};
}

TQlxGeomReal_Quadrilateral MakeQuadrilateral(const ZAZ::CQuadPoints& q) {
    return {{q.p1.x, q.p1.y}, {q.p2.x, q.p2.y}, {q.p3.x, q.p3.y}, {q.p4.x, q.p4.y}};
}

bool IsIndexOf(const TQlxGeomReal_QuadrilateralList& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.m_quadrilaterals.size();
}

// Runs the operation on a usable list (code 2 otherwise) at a given index
// (code 3 outside the list) with a given structure (code 3 when null).
template <class Q, class F>
bool AtIndex(TQlxGeomReal_QuadrilateralList* list, int index, Q* quadrilateral, F&& operation) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (!IsIndexOf(*list, index) || quadrilateral == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    operation(list->m_quadrilaterals[static_cast<std::size_t>(index)], *quadrilateral);
    return true;
}

}  // namespace

QLX_EXPORT TQlxGeomReal_QuadrilateralList* QlxGeomReal_QuadrilateralList_New(void) {
    ZAZ::CLastErrorSetter lastError;
    auto* list = new TQlxGeomReal_QuadrilateralList();
    list->OnAddRef();
    return list;
}

QLX_EXPORT int QlxGeomReal_QuadrilateralList_GetCount(TQlxGeomReal_QuadrilateralList* list) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return -1;
    }
    return static_cast<int>(list->m_quadrilaterals.size());
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Get(TQlxGeomReal_QuadrilateralList* list, int index,
                                                  TQlxGeomReal_Quadrilateral* quadrilateral) {
    return AtIndex(list, index, quadrilateral,
                   [](const ZAZ::CQuadPoints& stored, TQlxGeomReal_Quadrilateral& out) {
                       out = MakeQuadrilateral(stored);
                   });
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Set(TQlxGeomReal_QuadrilateralList* list, int index,
                                                  const TQlxGeomReal_Quadrilateral* quadrilateral) {
    return AtIndex(
        list, index, quadrilateral,
        [](ZAZ::CQuadPoints& stored, const TQlxGeomReal_Quadrilateral& in) { stored = MakeQuadPoints(in); });
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Add(TQlxGeomReal_QuadrilateralList* list,
                                                  const TQlxGeomReal_Quadrilateral* quadrilateral) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (quadrilateral == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    try {
        list->m_quadrilaterals.push_back(MakeQuadPoints(*quadrilateral));
    } catch (const std::bad_alloc&) {
        lastError = Failure(QLX_ERROR_GENERIC);
        return false;
    }
    return true;
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Remove(TQlxGeomReal_QuadrilateralList* list, int index) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (!IsIndexOf(*list, index)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    list->m_quadrilaterals.erase(list->m_quadrilaterals.begin() + index);
    return true;
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Clear(TQlxGeomReal_QuadrilateralList* list) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    std::vector<ZAZ::CQuadPoints>().swap(list->m_quadrilaterals);
    return true;
}

// ---- Document handles ----------------------------------------------------------

TQlxPdf_Document::~TQlxPdf_Document() {
    if (m_pInputDocument == nullptr && m_pOutputDocument == nullptr) return;
    DoCloseChildren();
    DoClose();
}

bool TQlxPdf_Document::OnIsValid() const {
    return (m_pInputDocument != nullptr && m_pInputDocument->IsOpen()) ||
           (m_pOutputDocument != nullptr && m_pOutputDocument->IsOpen());
}

PDF::CDocument* TQlxPdf_Document::GetDocument() const {
    if (m_pInputDocument != nullptr) return m_pInputDocument.get();
    return m_pOutputDocument.get();
}

void TQlxPdf_Document::SetInputDocument(std::unique_ptr<PDF::GTL::CInputDocument> document) {
    m_pInputDocument = std::move(document);
}

void TQlxPdf_Document::SetOutputDocument(std::unique_ptr<PDF::GTL::COutputDocument> document) {
    m_pOutputDocument = std::move(document);
}

void TQlxPdf_Document::GuardStream(ZAZ::CErrorContextPlug* streamPlug) {
    m_pStreamGuard = std::make_unique<ZAZ::CErrorContextPlugGuard>(streamPlug, m_pErrorContextPlug.Get());
}

template <class D>
bool TQlxPdf_Document::CloseDocument(std::unique_ptr<D>& document) {
    if (document == nullptr) return true;
    const bool closed = document->Close();
    // Releasing the document releases the host's stream.
    document.reset();
    return closed;
}

bool TQlxPdf_Document::DoClose() {
    m_pSignatureFields = nullptr;
    if (m_pInputDocument == nullptr && m_pOutputDocument == nullptr) return false;
    bool closed = CloseDocument(m_pInputDocument);
    closed = CloseDocument(m_pOutputDocument) && closed;
    ZAZ::IError::s_lastError.Replace(closed ? nullptr : new CAPIError(QLX_ERROR_IO));
    m_pStreamGuard = nullptr;
    return closed;
}

bool TQlxPdf_Page::OnIsValid() const {
    return m_pPage != nullptr && m_pDocument != nullptr && IsUsableHandle(m_pDocument);
}

bool TQlxPdf_Page::DoClose() {
    if (m_pPage != nullptr && m_pPage->IsOpen())
        CVRN_LOG_ERROR(ZAZ::Logging::sz_CApi, "Closing page that has not been serialized yet.");
    m_pPage = nullptr;
    m_pDocument = nullptr;
    return true;
}

std::uint32_t TQlxPdf_Page::GetHashCode() const {
    const PDF::CObject* page = m_pPage != nullptr ? m_pPage->GetCorePage().Get() : nullptr;
    return Crc32(0, &page, sizeof page);
}

bool TQlxPdf_Page::Equals(TQlxPdf_Page* other) {
    return m_pPage != nullptr && other->m_pPage != nullptr &&
           m_pPage->GetCorePage().Get() == other->m_pPage->GetCorePage().Get();
}

// ---- Opening documents -----------------------------------------------------------

namespace {

constexpr CWideLiteral kPdfStreamInvalid("The PDF stream is not valid.");
constexpr CWideLiteral kUnrenderedXfa("The PDF contains unrendered XFA fields.");
constexpr CWideLiteral kCollection("PDF Collections are not supported.");
constexpr CWideLiteral kConformanceUnsupported("The document's conformance level is not supported.");

bool IsStreamFailure(TPDFErrorCode code) {
    return code >= 0x80300060 && code <= 0x80300062;  // read, write, seek
}

// The interface's failure for an open that failed with core code last.
CAPIError* OpenFailure(TPDFErrorCode last) {
    if (IsStreamFailure(last)) return Failure(QLX_ERROR_IO);
    switch (last) {
        case 0x80410101:  // the file could not be opened
        case 0x80410104:  // no header
        case 0x8041010E:  // no usable trailer
        case 0x8041010F:  // no root object
            return Failure(QLX_ERROR_CORRUPT);
        case 0x80410112:
            return Failure(QLX_ERROR_PASSWORD);
        case 0x80410118:  // a security handler the library lacks
        case 0x80410119:  // an encryption algorithm it lacks
            return Failure(QLX_ERROR_NOT_SUPPORTED);
        case 0x80410117:
            return new CAPIError(QLX_ERROR_UNSUPPORTED_FEATURE, kUnrenderedXfa.units);
        case 0x83410546:  // an invalid conformance was asked for
            return Failure(QLX_ERROR_CONFORMANCE);
        default:
            return Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
    }
}

// The conformance of a document: its claim, else its file's version. Files
// name versions that no conformance code has (1.8, 2.1) and are read all
// the same: a later 1.x reads as 1.7, every 2.x as 2.0. A header without a
// readable version was already taken for 1.4, or the catalog's version.
TPDFCompliance GetConformance(PDF::CDocument& document) {
    const TPDFCompliance claimed = document.GetCompliance().GetCode();
    if (claimed != PDF::ePDFUnknown || document.GetFile() == nullptr) return claimed;
    const ZAZ::CMajorMinorVersion version = document.GetFile()->GetVersion();
    if (version.m_nMajor == 1 && version.m_nMinor > 7) return PDF::ePDF17;
    if (version.m_nMajor == 2) return PDF::ePDF20;
    return PDF::CCompliance(version).GetCode();
}

TQlxPdf_Document* OpenDocument(CCAPIStreamAdapter& pdf, const PDF::CTextString& password) {
    ZAZ::CLastErrorSetter lastError;
    if (!pdf.IsValid()) {
        lastError = new CAPIError(QLX_ERROR_IO, kPdfStreamInvalid.units);
        return nullptr;
    }
    // A PDF file is read from its end and at the offsets it names: a stream
    // that cannot seek fails as a stream, not as a file that is no PDF.
    if (!pdf.IsSeekable()) {
        lastError = Failure(QLX_ERROR_IO);
        return nullptr;
    }
    const ZAZ::CObjectPtr<TQlxPdf_Document> document(new TQlxPdf_Document());
    document->SetInputDocument(std::make_unique<PDF::GTL::CInputDocument>(document->GetErrorContextPlug()));
    document->GuardStream(pdf.GetErrorContextPlug());
    PDF::GTL::CInputDocument& input = *document->GetInputDocument();
    if (!input.Open(&pdf, password)) {
        // The host's stream failing is a read error, whatever the reader
        // reported after it.
        lastError = pdf.HasTransferFailed() ? Failure(QLX_ERROR_IO)
                                            : OpenFailure(document->GetErrorHandler().GetLastCode());
        return nullptr;
    }
    if (input.IsCollection()) {
        lastError = new CAPIError(QLX_ERROR_UNSUPPORTED_FEATURE, kCollection.units);
        return nullptr;
    }
    if (GetConformance(input) == PDF::ePDFUnknown) {
        lastError = new CAPIError(QLX_ERROR_CONFORMANCE, kConformanceUnsupported.units);
        return nullptr;
    }
    document->OnAddRef();
    return document.Get();
}

TQlxPdf_Document* OpenDescriptor(const TQlxSys_StreamDescriptor* stream, const PDF::CTextString& password) {
    if (stream == nullptr) return FailWith<TQlxPdf_Document*>(QLX_ERROR_ILLEGAL_ARGUMENT);
    const ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(new CCAPIStreamAdapter(stream));
    return OpenDocument(*adapter, password);
}

// Annotation files are not merged into documents yet: both descriptors are
// checked, then the operation is refused.
TQlxPdf_Document* OpenWithFdf(const TQlxSys_StreamDescriptor* stream, const TQlxSys_StreamDescriptor* fdf) {
    return FailWith<TQlxPdf_Document*>(stream == nullptr || fdf == nullptr ? QLX_ERROR_ILLEGAL_ARGUMENT
                                                                           : QLX_ERROR_NOT_SUPPORTED);
}

}  // namespace

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenW(const TQlxSys_StreamDescriptor* stream,
                                                   const unsigned short* password) {
    return OpenDescriptor(stream, PDF::CTextString(password));
}

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenA(const TQlxSys_StreamDescriptor* stream,
                                                   const char* password) {
    return OpenDescriptor(stream, password != nullptr ? PDF::CTextString(password) : PDF::CTextString());
}

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenWithFdfW(const TQlxSys_StreamDescriptor* stream,
                                                          const TQlxSys_StreamDescriptor* fdfStream,
                                                          const unsigned short*) {
    return OpenWithFdf(stream, fdfStream);
}

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenWithFdfA(const TQlxSys_StreamDescriptor* stream,
                                                          const TQlxSys_StreamDescriptor* fdfStream,
                                                          const char*) {
    return OpenWithFdf(stream, fdfStream);
}

QLX_EXPORT TQlxPdf_Conformance QlxPdf_Document_GetConformance(TQlxPdf_Document* document) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(document)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return 0;
    }
    return static_cast<TQlxPdf_Conformance>(GetConformance(*document->GetDocument()));
}

// ---- Creating documents ----------------------------------------------------------

namespace {

constexpr CWideLiteral kPdfaEncrypted("PDF/A files must not be encrypted.");
constexpr CWideLiteral kUnicodePasswords(
    "The conformance level must be greater than or equal to PDF 1.7 when Unicode passwords are used.");

// What the file is encrypted with: nothing without passwords and with all
// permissions (-1).
struct TEncryptionSettings {
    PDF::CTextString userPassword;
    PDF::CTextString ownerPassword;
    TQlxPdf_Permission permissions = -1;
    const char* cryptFilter = nullptr;
};

// The crypt filter follows the version: AES-256 from 1.7 on, AES-128 for
// 1.6, 128-bit RC4 before.
const char* CryptFilterFor(TPDFCompliance conformance) {
    if (conformance >= PDF::ePDF17) return "AESV3";
    if (conformance >= PDF::ePDF16) return "AESV2";
    return "V2";
}

// The settings of an encryption request for the conformance, which an
// encryption without conformance raises to PDF 1.7. Null with the failure
// stored in lastError when the request cannot be met.
std::optional<TEncryptionSettings> EncryptionFor(const TQlxPdf_Encryption& encryption,
                                                 TPDFCompliance& conformance,
                                                 ZAZ::CLastErrorSetter& lastError) {
    TEncryptionSettings settings{
        PDF::CTextString(static_cast<const unsigned short*>(encryption.m_userPassword)),
        PDF::CTextString(static_cast<const unsigned short*>(encryption.m_ownerPassword)),
        encryption.m_permissions};
    if (conformance == PDF::ePDFUnknown) conformance = PDF::ePDF17;
    if (conformance < PDF::ePDF17 &&
        (settings.userPassword.IsUnicode() || settings.ownerPassword.IsUnicode())) {
        lastError = new CAPIError(QLX_ERROR_CONFORMANCE, kUnicodePasswords.units);
        return std::nullopt;
    }
    settings.cryptFilter = CryptFilterFor(conformance);
    return settings;
}

// Whether code is none (0) or one of the conformance codes the header lists;
// the file layer would take any other for PDF 1.4.
bool IsListedConformance(TPDFCompliance code) {
    constexpr TPDFCompliance kListed[] = {
        PDF::ePDFUnknown, PDF::ePDF10,  PDF::ePDF11,  PDF::ePDF12,  PDF::ePDF13,  PDF::ePDF14,
        PDF::ePDF15,      PDF::ePDF16,  PDF::ePDF17,  PDF::ePDF20,  PDF::ePDFA1b, PDF::ePDFA1a,
        PDF::ePDFA2b,     PDF::ePDFA2u, PDF::ePDFA2a, PDF::ePDFA3b, PDF::ePDFA3u, PDF::ePDFA3a};
    return std::find(std::begin(kListed), std::end(kListed), code) != std::end(kListed);
}

// The interface's code for a failure to create the file, from the last core
// code.
TQlx_ErrorCode CreateFailure(TPDFErrorCode last) {
    return IsStreamFailure(last) || last == 0x80410102 ? QLX_ERROR_IO : QLX_ERROR_ILLEGAL_ARGUMENT;
}

TQlxPdf_Document* CreateDocument(CCAPIStreamAdapter& output, TPDFCompliance conformance,
                                 const TQlxPdf_Encryption* encryption) {
    ZAZ::CLastErrorSetter lastError;
    // The file layer writes, then reads back what it has written (objects
    // are dropped from memory once stored) through a duplicate of the
    // stream, so a stream it cannot write, read or seek fails at once rather
    // than when the document is closed.
    if (!output.IsValid() || !output.CanRead() || !output.CanWrite() || !output.IsSeekable()) {
        lastError = Failure(QLX_ERROR_IO);
        return nullptr;
    }
    if (!IsListedConformance(conformance)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    if (encryption != nullptr && !IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    if (PDF::CCompliance(conformance).IsPDFA() && encryption != nullptr) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPdfaEncrypted.units);
        return nullptr;
    }
    TEncryptionSettings settings;
    if (encryption != nullptr) {
        std::optional<TEncryptionSettings> requested = EncryptionFor(*encryption, conformance, lastError);
        if (!requested) return nullptr;
        settings = std::move(*requested);
    }
    const ZAZ::CObjectPtr<TQlxPdf_Document> document(new TQlxPdf_Document());
    document->SetOutputDocument(std::make_unique<PDF::GTL::COutputDocument>(document->GetErrorContextPlug()));
    document->GuardStream(output.GetErrorContextPlug());
    PDF::GTL::COutputDocument& created = *document->GetOutputDocument();
    if (!created.Create(PDF::CByteStreamPtr(&output), settings.userPassword, settings.ownerPassword,
                        settings.permissions, 128, settings.cryptFilter, settings.cryptFilter, PDF::CString(),
                        true)) {
        lastError = Failure(CreateFailure(document->GetErrorHandler().GetLastCode()));
        return nullptr;
    }
    created.SetCompliance(conformance);
    // 128-bit RC4 keys came with PDF 1.4.
    if (settings.cryptFilter != nullptr && conformance < PDF::ePDF14) created.SetMinimalVersion(1, 4);
    document->OnAddRef();
    return document.Get();
}

}  // namespace

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_Create(const TQlxSys_StreamDescriptor* stream,
                                                    const TQlxPdf_Conformance* conformance,
                                                    TQlxPdf_Encryption* encryption) {
    if (stream == nullptr) return FailWith<TQlxPdf_Document*>(QLX_ERROR_ILLEGAL_ARGUMENT);
    const ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(new CCAPIStreamAdapter(stream));
    return CreateDocument(*adapter, conformance != nullptr ? static_cast<TPDFCompliance>(*conformance) : 0,
                          ZAZ::IsValidPointer(encryption) ? encryption : nullptr);
}

// Annotations are not kept apart in annotation files yet: both descriptors
// are checked, then the operation is refused.
QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_CreateWithFdf(const TQlxSys_StreamDescriptor* stream,
                                                           const TQlxSys_StreamDescriptor* fdfStream,
                                                           const TQlxPdf_Conformance*, TQlxPdf_Encryption*) {
    return OpenWithFdf(stream, fdfStream);
}

// ---- Page lists --------------------------------------------------------------------

namespace {

constexpr CWideLiteral kNotInputList("The list's document is not an input document.");
constexpr CWideLiteral kPageOfOtherDocument("The page object belongs to a different document.");
constexpr CWideLiteral kPageAdded("The page has already been added.");

// A range of a document's pages; valid while the range fits the document.
struct TPageSubList : TQlxPdf_PageList {
    TPageSubList(TQlxPdf_Document* document, int first, int count)
        : TQlxPdf_PageList(document), m_first(first), m_count(count) {}

    bool OnIsValid() const override {
        if (!TQlxPdf_PageList::OnIsValid()) return false;
        const long long pages = m_pDocument->GetDocument()->GetPageCount();
        return m_first >= 0 && m_first < pages && m_count >= 0 &&
               m_first + static_cast<long long>(m_count) <= pages;
    }
    TQlxPdf_PageList* CreateSubList(int first, int count) override {
        return new TPageSubList(m_pDocument, m_first + first, count);
    }
    int GetCount() override { return m_count; }
    ZAZ::CObjectPtr<PDF::GTL::CPage> GetPage(int index) override {
        if (index < 0 || index >= m_count) return nullptr;
        return TQlxPdf_PageList::GetPage(m_first + index);
    }

    const int m_first;
    const int m_count;
};

}  // namespace

TQlxPdf_PageList* TQlxPdf_PageList::CreateSubList(int first, int count) {
    return new TPageSubList(m_pDocument, first, count);
}

int TQlxPdf_PageList::GetCount() {
    return m_pDocument->GetDocument()->GetPageCount();
}

ZAZ::CObjectPtr<PDF::GTL::CPage> TQlxPdf_PageList::GetPage(int index) {
    PDF::CDocument& document = *m_pDocument->GetDocument();
    if (index < 0 || index >= document.GetPageCount()) return nullptr;
    const PDF::CPage page = document.GetPage(index + 1);
    if (page.Get() == nullptr) return nullptr;
    return ZAZ::CObjectPtr<PDF::GTL::CPage>(new PDF::GTL::CPage(document, page));
}

QLX_EXPORT TQlxPdf_PageList* QlxPdf_Document_GetPages(TQlxPdf_Document* document) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(document)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    auto* list = new TQlxPdf_PageList(document);
    list->OnAddRef();
    return list;
}

QLX_EXPORT int QlxPdf_PageList_GetCount(TQlxPdf_PageList* list) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return -1;
    }
    return list->GetCount();
}

QLX_EXPORT TQlxPdf_Page* QlxPdf_PageList_Get(TQlxPdf_PageList* list, int index) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    list->m_pDocument->CleanupChildren(false);
    ZAZ::CObjectPtr<PDF::GTL::CPage> page = list->GetPage(index);
    if (page == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    auto* handle = new TQlxPdf_Page(list->m_pDocument);
    handle->m_pPage = std::move(page);
    handle->OnAddRef();
    return handle;
}

QLX_EXPORT TQlxPdf_PageList* QlxPdf_PageList_GetRange(TQlxPdf_PageList* list, int index, int count) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    if (list->m_pDocument->GetInputDocument() == nullptr) {
        lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, kNotInputList.units);
        return nullptr;
    }
    if (count < 0) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    if (count == 0) index = 0;
    const long long pages = list->GetCount();
    if (count != 0 && (index < 0 || index >= pages || index + static_cast<long long>(count) > pages)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    TQlxPdf_PageList* range = list->CreateSubList(index, count);
    range->OnAddRef();
    return range;
}

QLX_EXPORT bool QlxPdf_PageList_Add(TQlxPdf_PageList* list, TQlxPdf_Page* page) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    PDF::GTL::COutputDocument* output = list->m_pDocument->GetOutputDocument();
    if (output == nullptr) {
        lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        return false;
    }
    if (!IsUsableHandle(page)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    if (page->m_pDocument != list->m_pDocument) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPageOfOtherDocument.units);
        return false;
    }
    list->m_pDocument->CleanupChildren(false);
    if (!page->m_pPage->IsOpen()) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPageAdded.units);
        return false;
    }
    output->AppendPage(*page->m_pPage);
    return true;
}

QLX_EXPORT bool QlxPdf_PageList_AddRange(TQlxPdf_PageList*, TQlxPdf_PageList*) {
    return FailWith<bool>(QLX_ERROR_NOT_SUPPORTED);
}

QLX_EXPORT TQlxPdf_PageList* QlxPdf_PageList_Copy(TQlxPdf_Document*, TQlxPdf_PageList*,
                                                  TQlxPdf_PageCopyOptions*) {
    return FailWith<TQlxPdf_PageList*>(QLX_ERROR_NOT_SUPPORTED);
}

// ---- Pages ---------------------------------------------------------------------------

namespace {

// The page sizes a PDF reader must support, in units of a page without a
// user unit: a created page has none.
constexpr double kMinPageSize = 3;
constexpr double kMaxPageSize = 14400;

// False for NaN as well.
bool IsPageSize(double length) {
    return length >= kMinPageSize && length <= kMaxPageSize;
}

}  // namespace

QLX_EXPORT TQlxPdf_Page* QlxPdf_Page_Create(TQlxPdf_Document* document, const TQlxGeomReal_Size* size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(document) || size == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    PDF::GTL::COutputDocument* output = document->GetOutputDocument();
    if (output == nullptr) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
        return nullptr;
    }
    if (!IsPageSize(size->width) || !IsPageSize(size->height)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    auto* handle = new TQlxPdf_Page(document);
    // Without a page the handle is returned all the same; it is invalid.
    handle->m_pPage = output->CreatePage(PDF::CRect(0, 0, size->width, size->height));
    handle->OnAddRef();
    return handle;
}

QLX_EXPORT TQlxPdf_Page* QlxPdf_Page_Copy(TQlxPdf_Document*, TQlxPdf_Page*, TQlxPdf_PageCopyOptions*) {
    return FailWith<TQlxPdf_Page*>(QLX_ERROR_NOT_SUPPORTED);
}

namespace {

TQlxGeomReal_Rectangle ToRectangle(const PDF::CRect& rect) {
    return {rect.left, rect.bottom, rect.right, rect.top};
}

// Reads from a usable page into a given structure: code 2 for an unusable
// page, 3 without structure; what read answers otherwise (false with code 0
// for a value the page does not have).
template <class Out, class Read>
bool ReadPage(TQlxPdf_Page* page, Out* out, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(page)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (out == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    return read(*page->m_pPage, *out);
}

// A box of the page, written only when the page has it.
template <class Read>
bool GetBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* rectangle, Read&& read) {
    return ReadPage(page, rectangle, [&read](const PDF::GTL::CPage& p, TQlxGeomReal_Rectangle& out) {
        PDF::CRect box;
        if (!read(p, box)) return false;
        out = ToRectangle(box);
        return true;
    });
}

// Changes a page that is still open in an output document: code 2 for an
// unusable page, 1 for a read-only document, 3 for a missing argument or a
// page already appended.
template <class Change>
bool ChangePage(TQlxPdf_Page* page, bool hasArgument, Change&& change) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(page)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (page->m_pDocument->GetOutputDocument() == nullptr) {
        lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        return false;
    }
    if (!hasArgument || !page->m_pPage->IsOpen()) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    change(*page->m_pPage);
    return true;
}

}  // namespace

QLX_EXPORT bool QlxPdf_Page_GetSize(TQlxPdf_Page* page, TQlxGeomReal_Size* size) {
    return ReadPage(page, size, [](const PDF::GTL::CPage& p, TQlxGeomReal_Size& out) {
        PDF::CRect crop;
        p.GetCropBox(crop);
        out = {crop.right - crop.left, crop.top - crop.bottom};
        return true;
    });
}

QLX_EXPORT bool QlxPdf_Page_GetMediaBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) {
        p.GetMediaBox(r);
        return true;
    });
}

QLX_EXPORT bool QlxPdf_Page_GetBleedBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) { return p.GetBleedBox(r); });
}

QLX_EXPORT bool QlxPdf_Page_GetTrimBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) { return p.GetTrimBox(r); });
}

QLX_EXPORT bool QlxPdf_Page_GetArtBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) { return p.GetArtBox(r); });
}

QLX_EXPORT bool QlxPdf_Page_UpdateSize(TQlxPdf_Page* page, const TQlxGeomReal_Rectangle* box) {
    return ChangePage(page, box != nullptr, [box](PDF::GTL::CPage& p) {
        PDF::CRect crop;
        crop = ZAZ::CRect(box->left, box->bottom, box->right, box->top);
        p.SetCropBox(crop);
    });
}

QLX_EXPORT bool QlxPdf_Page_Rotate(TQlxPdf_Page* page, TQlxPdf_Rotation rotation) {
    return ChangePage(page, rotation % 90 == 0, [rotation](PDF::GTL::CPage& p) { p.Rotate(rotation); });
}

QLX_EXPORT TQlxPdf_Rotation QlxPdf_Page_GetRotation(TQlxPdf_Page* page) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(page)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return 0;
    }
    const int rotate = page->m_pPage->GetRotate();
    return rotate == 90 || rotate == 180 || rotate == 270 ? rotate : 0;
}

QLX_EXPORT TQlxPdfContent_Content* QlxPdf_Page_GetContent(TQlxPdf_Page* page) {
    return NotBuiltYet<TQlxPdfContent_Content*>(page);
}

QLX_EXPORT TQlxPdfAnnots_AnnotationList* QlxPdf_Page_GetAnnotations(TQlxPdf_Page* page) {
    return NotBuiltYet<TQlxPdfAnnots_AnnotationList*>(page);
}

QLX_EXPORT TQlxPdfNav_LinkList* QlxPdf_Page_GetLinks(TQlxPdf_Page* page) {
    return NotBuiltYet<TQlxPdfNav_LinkList*>(page);
}

QLX_EXPORT TQlxPdfForms_WidgetList* QlxPdf_Page_GetWidgets(TQlxPdf_Page* page) {
    return NotBuiltYet<TQlxPdfForms_WidgetList*>(page);
}

// ---- Document parts of later subsystems ------------------------------------------------

QLX_EXPORT TQlxPdfForms_FieldNodeMap* QlxPdf_Document_GetFormFields(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdfForms_FieldNodeMap*>(document);
}

QLX_EXPORT TQlxPdfForms_SignatureFieldList* QlxPdf_Document_GetSignatureFields(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdfForms_SignatureFieldList*>(document);
}

QLX_EXPORT TQlxPdfNav_OutlineItemList* QlxPdf_Document_GetOutline(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdfNav_OutlineItemList*>(document);
}

QLX_EXPORT TQlxPdfNav_Destination* QlxPdf_Document_GetOpenDestination(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdfNav_Destination*>(document);
}

QLX_EXPORT bool QlxPdf_Document_SetOpenDestination(TQlxPdf_Document* document, TQlxPdfNav_Destination*) {
    return NotBuiltYet<bool>(document);
}

QLX_EXPORT TQlxPdfNav_ViewerSettings* QlxPdf_Document_GetViewerSettings(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdfNav_ViewerSettings*>(document);
}

QLX_EXPORT bool QlxPdf_Document_SetViewerSettings(TQlxPdf_Document* document, TQlxPdfNav_ViewerSettings*) {
    return NotBuiltYet<bool>(document);
}

QLX_EXPORT TQlxPdf_FileReferenceList* QlxPdf_Document_GetPlainEmbeddedFiles(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdf_FileReferenceList*>(document);
}

QLX_EXPORT TQlxPdf_FileReferenceList* QlxPdf_Document_GetAssociatedFiles(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdf_FileReferenceList*>(document);
}

QLX_EXPORT TQlxPdf_FileReferenceList* QlxPdf_Document_GetAllEmbeddedFiles(TQlxPdf_Document* document) {
    return NotBuiltYet<TQlxPdf_FileReferenceList*>(document);
}
