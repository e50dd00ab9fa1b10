// The handle objects behind the C interface's opaque handle types.
//
// Every handle class derives from CApiObject alone (directly or through one
// of the single bases below), so a handle's address is that of its
// CApiObject: the exports that take any handle (void*) rely on it.
// A handle class that compares by value overrides Equals(CApiObject*) with
// EqualsAs and gives the comparison itself as IsEqualTo; every other handle
// is equal only to itself.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "radeze/bsecapi.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsegraphics.h"
#include "radeze/bsestring.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/gtl/gtldocument.h"

class CApiObject : public ZAZ::CAPIObject {
public:
    // Joins parent's children when parent is given; the object counts among
    // the live handles until it is destroyed.
    explicit CApiObject(CApiObject* parent = nullptr);
    ~CApiObject() override;

    // Whether the value designates a handle object not destroyed yet. The
    // close exports test it before they convert the value: a host may close
    // a handle again after its first close gave back the last reference.
    static bool IsLive(const void* handle);

    // The CRC-32 of the 8 bytes of this object's address.
    virtual std::uint32_t GetHashCode() const;
    // Identity, unless the class compares by value.
    virtual bool Equals(CApiObject* other) { return other == this; }

    // Set when a close export gave back the caller's reference: a second
    // close of the handle (through another reference) is refused.
    bool m_bClosedByCaller = false;

protected:
    // The equality of a class Self that compares by value: other is equal to
    // self when it is a Self too (of whatever class below Self) and its
    // IsEqualTo(self) holds. The comparison is not virtual, so that the
    // vtable of every handle class, and of every base while it is being
    // constructed, carries no slot per compared type.
    template <class Self>
    static bool EqualsAs(Self* self, CApiObject* other) {
        Self* same = dynamic_cast<Self*>(other);
        return same != nullptr && same->IsEqualTo(self);
    }
};

// A handle value as the object it designates; any value, checked or not.
inline CApiObject* AsApiObject(void* handle) {
    return static_cast<CApiObject*>(handle);
}

// Whether an export may use the handle: a value of at least 4096 that
// designates an object of the handle's type (a host may pass a handle of
// another type in its place), still valid. The value is tested before it is
// converted, so that a value below 4096 is never treated as an object.
template <class T>
bool IsUsableHandle(T* handle) {
    if (!ZAZ::IsValidPointer(static_cast<const void*>(handle))) return false;
    const CApiObject* object = AsApiObject(const_cast<void*>(static_cast<const void*>(handle)));
    return dynamic_cast<const T*>(object) != nullptr && object->OnIsValid();
}

// zlib's CRC-32 of bytes, continued from crc (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const void* bytes, std::size_t length);

// The error handler of a document handle, whose last code a step can clear
// to tell whether it recorded one of its own.
namespace PDF::GTL {
class CParentTreeTracker;
}  // namespace PDF::GTL

class CDocumentErrorHandler : public ZAZ::CAPIErrorHandler {
public:
    void ResetLastCode() { m_lastCode = 0; }
};

// A document opened or created through the interface: the root of every
// handle obtained from it. It holds either an input document (opened, read
// only) or an output document (created, written when it closes), which
// report their failures to its error handler through its plug.
struct TQlxPdf_Document : CApiObject {
    TQlxPdf_Document();
    // A document still open is closed (an output document written) with its
    // children first; the close's outcome becomes the thread's last error.
    ~TQlxPdf_Document() override;

    // Open while its input or output document is.
    bool OnIsValid() const override;
    // Closes and releases the documents (writing an output document) and
    // stores the outcome as the thread's last error: code 4 when a document
    // failed to close. False then, or when there was nothing to close.
    bool DoClose() override;

    CDocumentErrorHandler& GetErrorHandler() { return m_errorHandler; }
    ZAZ::CErrorContextPlug* GetErrorContextPlug() { return m_pErrorContextPlug; }
    // The document that lookups use: the input document, else the output
    // document; null once closed.
    PDFDOC::CDocument* GetDocument() const;
    PDF::GTL::CInputDocument* GetInputDocument() const { return m_pInputDocument; }
    PDF::GTL::COutputDocument* GetOutputDocument() const { return m_pOutputDocument; }

    // The FDF file that receives the annotations of the output document's
    // pages; null for a document created without one.
    const ZAZ::CObjectPtr<FDF::CFdfFile>& GetFdfFile() const { return m_pFdfFile; }

    // Sets the document the handle holds.
    void SetInputDocument(PDF::GTL::CInputDocument* document) { m_pInputDocument = document; }
    void SetOutputDocument(PDF::GTL::COutputDocument* document) { m_pOutputDocument = document; }
    void SetFdfFile(FDF::CFdfFile* fdf);
    // Plugs the failures of the host stream into the document's handler for
    // as long as the handle is open.
    void GuardStream(ZAZ::CErrorContextPlug* streamPlug);
    // The tracker of the structure elements tagged on the document's pages,
    // made on first request.
    PDF::GTL::CParentTreeTracker& GetParentTreeTracker();
    // Where the signature-field list is kept once the first request made it;
    // closing the document empties it.
    ZAZ::CObjectPtr<CApiObject>& GetSignatureFieldsSlot() { return m_pSignatureFields; }

private:
    // Closes one document; whether that succeeded.
    template <class D>
    static bool CloseDocument(ZAZ::CObjectPtr<D>& document);
    // Ends the FDF file's separation and closes it; whether that succeeded.
    bool CloseFdfFile();

    // Before the documents, which report to it until they are gone.
    CDocumentErrorHandler m_errorHandler;
    ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> m_pErrorContextPlug;
    ZAZ::CObjectPtr<PDF::GTL::CInputDocument> m_pInputDocument;
    ZAZ::CObjectPtr<PDF::GTL::COutputDocument> m_pOutputDocument;
    ZAZ::CObjectPtr<FDF::CFdfFile> m_pFdfFile;
    std::unique_ptr<ZAZ::CErrorContextPlugGuard> m_pStreamGuard;
    // Made by the first request for the signature fields, then handed out again.
    ZAZ::CObjectPtr<CApiObject> m_pSignatureFields;
    std::shared_ptr<PDF::GTL::CParentTreeTracker> m_pParentTreeTracker;
};

// A handle whose parent is a document handle.
struct CDocumentChild : CApiObject {
    explicit CDocumentChild(TQlxPdf_Document* document) : CApiObject(document), m_pDocument(document) {}

    // Whether the parent is still open.
    bool IsDocumentOpen() const { return m_pDocument != nullptr && IsUsableHandle(m_pDocument); }

    // The parent, not referenced: the document closes its children before
    // it goes, which clears this.
    TQlxPdf_Document* m_pDocument;
};

// How a document child tests its parent: as a host's handle (the type
// included), or only whether it is open, for handles used a call per run
// of text, whose parent pointer the document clears when it closes them.
enum class TParentTest { eHandle, eOpen };

// A child of a document handle over objects of the model, held in the
// members of Self that the tuple Self::kHeld points to (pointers or object
// pointers): valid while it holds the first and its document is open;
// closing lets go of them in their order, then of the document.
template <class Self, TParentTest kTest = TParentTest::eHandle, class Base = CDocumentChild>
struct TModelChild : Base {
    using Base::Base;

    bool OnIsValid() const override {
        if (self().*std::get<0>(Self::kHeld) == nullptr) return false;
        if constexpr (kTest == TParentTest::eOpen)
            return this->m_pDocument != nullptr && this->m_pDocument->OnIsValid();
        else
            return this->IsDocumentOpen();
    }
    bool DoClose() override {
        std::apply([this](auto... held) { ((self().*held = nullptr), ...); }, Self::kHeld);
        this->m_pDocument = nullptr;
        return true;
    }

    // The first object held, or null.
    const void* GetModelAddress() const { return AddressOf(self().*std::get<0>(Self::kHeld)); }

private:
    const Self& self() const { return static_cast<const Self&>(*this); }
    Self& self() { return static_cast<Self&>(*this); }
    template <class T>
    static const void* AddressOf(T* object) {
        return object;
    }
    template <class T>
    static const void* AddressOf(const ZAZ::CObjectPtr<T>& object) {
        return object.Get();
    }
};

// Whether two handles that hold no object (closed ones) are equal.
enum class TEmptyEquality { eEqual, eDiffer };

// A document child whose handles over one object are equal and hash alike
// (of the object's address), whatever their classes below Self.
template <class Self, TEmptyEquality kEmpty = TEmptyEquality::eEqual,
          TParentTest kTest = TParentTest::eHandle, class Base = CDocumentChild>
struct TComparedModelChild : TModelChild<Self, kTest, Base> {
    using TModelChild<Self, kTest, Base>::TModelChild;

    std::uint32_t GetHashCode() const override {
        const void* object = this->GetModelAddress();
        return Crc32(0, &object, sizeof object);
    }
    bool Equals(CApiObject* other) override { return CApiObject::EqualsAs(static_cast<Self*>(this), other); }
    bool IsEqualTo(Self* other) {
        const void* object = this->GetModelAddress();
        if constexpr (kEmpty == TEmptyEquality::eDiffer)
            if (object == nullptr) return false;
        return object == other->GetModelAddress();
    }
};

// A page of a document: its page of the assembly layer, a child of the
// document handle.
struct TQlxPdf_Page : TModelChild<TQlxPdf_Page> {
    using TModelChild::TModelChild;

    // A page still open for content is logged, since what it was given is
    // lost unless it was appended.
    bool DoClose() override;
    // Pages over one page object are equal.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdf_Page* other);

    ZAZ::CObjectPtr<PDF::GTL::CPage> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdf_Page::m_pPage};
};

// The pages of a document's page tree, a live view of it; a child of the
// document handle. A range of it is a TPageSubList.
struct TQlxPdf_PageList : CDocumentChild {
    using CDocumentChild::CDocumentChild;

    // Valid while the document is open.
    bool OnIsValid() const override { return IsDocumentOpen(); }
    // Lets go of the document.
    bool DoClose() override {
        m_pDocument = nullptr;
        return true;
    }

    // A new range of this list (one reference for the caller).
    virtual TQlxPdf_PageList* CreateSubList(int first, int count);
    virtual int GetCount();
    // The page at index as a new page of the assembly layer; null outside
    // the list.
    virtual ZAZ::CObjectPtr<PDF::GTL::CPage> GetPage(int index);
    // The list's pages copied into target's output document under the
    // copy-flags word, as a new copied-page list (one reference for the
    // caller); null when the copy fails or the list cannot be copied.
    virtual TQlxPdf_PageList* CreateCopy(TQlxPdf_Document* target, unsigned word);
    // Appends the list's pages to its document; false when the list holds
    // no pages waiting to be appended.
    virtual bool AddPagesToDocument() { return false; }

protected:
    // The index of the list's first page in its document.
    virtual int GetFirst() const { return 0; }
};

// Passwords and permissions for encrypting a document to be created; a value
// holder that belongs to no document.
struct TQlxPdf_Encryption : CApiObject {
    // Null passwords are empty ones.
    TQlxPdf_Encryption(const unsigned short* userPassword, const unsigned short* ownerPassword,
                       TQlxPdf_Permission permissions);

    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
    // CRC-32 over the flags, then the owner's and the user's password units.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdf_Encryption* other);

    TQlxPdf_Permission m_permissions;
    ZAZ::CBasicString<unsigned short> m_ownerPassword;
    ZAZ::CBasicString<unsigned short> m_userPassword;
};

// The settings of a page copy; a value holder that belongs to no document.
struct TQlxPdf_PageCopyOptions : CApiObject {
    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
    // CRC-32 over the twelve settings in field order, each as 4 bytes.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdf_PageCopyOptions* other);

    // The defaults: copy everything, remove signed signatures, merge
    // conflicting fields, share identical resources.
    std::int32_t m_links = 1;
    std::int32_t m_formFields = 1;
    std::int32_t m_signedSignatures = 3;
    std::int32_t m_unsignedSignatures = 1;
    std::int32_t m_annotations = 1;
    bool m_copyOutlineItems = true;
    bool m_copyAssociatedFiles = true;
    bool m_copyLogicalStructure = true;
    std::int32_t m_formFieldConflictResolution = 1;
    std::int32_t m_namedDestinations = 1;
    bool m_optimizeResources = true;
    bool m_doNotCopyContent = false;
};

// A growable list of quadrilaterals that belongs to no document.
struct TQlxGeomReal_QuadrilateralList : CApiObject {
    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }

    std::vector<ZAZ::CQuadPoints> m_quadrilaterals;
};
