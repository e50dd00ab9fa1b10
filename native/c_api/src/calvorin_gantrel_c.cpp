// Exported functions of the C interface and its handle classes. Every function
// exported here is listed in ../exports.txt; everything else stays hidden.
#include "calvorin_gantrel_c.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bselibrary.h"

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

bool TQlxPdf_Document::OnIsValid() const {
    // The input and output documents join with the assembly layer.
    return false;
}

bool TQlxPdf_Document::DoClose() {
    m_pSignatureFields = nullptr;
    return false;
}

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
