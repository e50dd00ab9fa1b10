// The C interface's handle classes, its start-up, version texts and handle
// identity. Every function the interface exports is listed in ../exports.txt
// (the families have sources of their own); everything else stays hidden.
#include "calvorin_gantrel_c.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <tuple>
#include <unordered_set>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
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

}  // namespace

// ---- Handle classes ----------------------------------------------------------

std::uint32_t Crc32(std::uint32_t crc, const void* bytes, std::size_t length) {
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), length));
}

namespace {

// The handle objects not destroyed yet.
struct CLiveHandles {
    std::mutex mutex;
    std::unordered_set<const void*> objects;
};

CLiveHandles& LiveHandles() {
    // Never destroyed: handles may go during static destruction.
    static CLiveHandles* const live = new CLiveHandles();
    return *live;
}

}  // namespace

CApiObject::CApiObject(CApiObject* parent) : ZAZ::CAPIObject(parent) {
    CLiveHandles& live = LiveHandles();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.objects.insert(this);
}

CApiObject::~CApiObject() {
    CLiveHandles& live = LiveHandles();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.objects.erase(this);
}

bool CApiObject::IsLive(const void* handle) {
    CLiveHandles& live = LiveHandles();
    const std::lock_guard<std::mutex> lock(live.mutex);
    return live.objects.count(handle) != 0;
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

bool TQlxPdf_Encryption::IsEqualTo(TQlxPdf_Encryption* other) {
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

bool TQlxPdf_PageCopyOptions::IsEqualTo(TQlxPdf_PageCopyOptions* other) {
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
    return Barrier([&]() -> void { s_initializer.Initialize(); });
}

QLX_EXPORT void Qlx_Uninitialize(void) {
    return Barrier([&]() -> void { s_initializer.Uninitialize(); });
}

QLX_EXPORT bool Qlx_Equals(void* handle, void* other) {
    return Barrier([&]() -> bool {
        // Values below 4096 are no objects, as everywhere in the interface.
        if (!ZAZ::IsValidPointer(handle) || !ZAZ::IsValidPointer(other)) return false;
        return AsApiObject(handle)->Equals(AsApiObject(other));
    });
}

QLX_EXPORT uint32_t Qlx_GetHashCode(void* handle) {
    return Barrier(
        [&]() -> uint32_t { return ZAZ::IsValidPointer(handle) ? AsApiObject(handle)->GetHashCode() : 0; });
}

QLX_EXPORT size_t Qlx_Sdk_GetVersionW(unsigned short* buffer, size_t size) {
    return Barrier(
        [&]() -> size_t { return CopyText(ZAZ::CLibrary::GetInstance()->GetVersion(), buffer, size); });
}

QLX_EXPORT size_t Qlx_Sdk_GetVersionA(char* buffer, size_t size) {
    return Barrier(
        [&]() -> size_t { return CopyText(ZAZ::CLibrary::GetInstance()->GetVersionA(), buffer, size); });
}

namespace {

// The producer text, null while the library has none.
const unsigned short* GetProducerText() {
    const unsigned short* producer = ZAZ::CLibrary::GetInstance()->GetProducer();
    return producer[0] == 0 ? nullptr : producer;
}

}  // namespace

QLX_EXPORT size_t Qlx_Sdk_GetProducerFullNameW(unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t { return CopyText(GetProducerText(), buffer, size); });
}

QLX_EXPORT size_t Qlx_Sdk_GetProducerFullNameA(char* buffer, size_t size) {
    return Barrier([&]() -> size_t { return WriteTextA(GetProducerText(), buffer, size); });
}
