#include "zidive/pdfcopy/pdfsplmrgdest.h"

#include <cmath>
#include <deque>
#include <string_view>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/document/pdfnavigation.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF {

namespace {

// The type names of a destination, by the codes MakeDestination takes.
constexpr const char* kTypeNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

bool IsRotated(int rotation) {
    const int degrees = NormalizedRotation(rotation);
    return degrees == 90 || degrees == 270;
}

// Element index of an array that may be missing.
CObjectPtr At(const CObjectPtr& array, int index) {
    return array.GetProxy()[index];
}

CObjectPtr Real(double value) {
    return CObjectPtr(new CRealObject(value));
}

CObjectPtr RealOrNull(bool present, double value) {
    return present ? Real(value) : CObjectPtr();
}

double Clamp(double value, double low, double high) {
    return value < low ? low : (value > high ? high : value);
}

CObjectPtr StringObject(std::string_view bytes) {
    return CObjectPtr(new CStringObject(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size())));
}

std::string Bytes(const CString& text) {
    return std::string(text.ToStringView());
}

CString ToCString(std::string_view bytes) {
    CString text;
    text.Copy(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return text;
}

bool IsNumbered(const CObjectPtr& value) {
    return value != nullptr && value->IsReference() && value->GetObjNumber() > 0;
}

int NumberOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetObjNumber() : 0;
}

// Unlocks an output object; the last unlock writes it to the output file
// and drops its value.
void ReleaseObject(CObjectPtr& object) {
    if (object == nullptr) return;
    object->Unlock();
    if (!object->IsLocked()) {
        object->Store(true);
        object->Unload();
    }
    object = nullptr;
}

// The view of a destination being transformed: its elements read as
// coordinates (0 for null) and the point mapping of the placement.
class CDestView {
public:
    CDestView(const CObjectPtr& destination, const CTransformMatrix& matrix, const CRect& crop)
        : m_pDestination(destination), m_matrix(matrix), m_crop(crop) {}

    bool Present(int index) const { return At(m_pDestination, index) != nullptr; }
    double Coordinate(int index) const {
        const CObjectPtr element = At(m_pDestination, index);
        return element != nullptr ? element->GetRealValue() : 0.0;
    }

    // The point moved into the crop box, then mapped; under the identity
    // coordinates pass unchanged and are not clamped.
    CPoint Map(double x, double y) const {
        CPoint point(x, y);
        if (m_matrix.IsIdentity()) return point;
        point.x = Clamp(x, m_crop.left, m_crop.right);
        point.y = Clamp(y, m_crop.bottom, m_crop.top);
        m_matrix.Transform(point);
        return point;
    }
    // The rectangle's sides moved into the crop box, then the bounding box
    // of its mapped corners.
    ZAZ::CRect MapRect(double left, double bottom, double right, double top) const {
        ZAZ::CRect rect(left, bottom, right, top);
        if (m_matrix.IsIdentity()) return rect;
        rect = ZAZ::CRect(Clamp(left, m_crop.left, m_crop.right), Clamp(bottom, m_crop.bottom, m_crop.top),
                          Clamp(right, m_crop.left, m_crop.right), Clamp(top, m_crop.bottom, m_crop.top));
        m_matrix.ZAZ::CTransformMatrix::Transform(rect);
        return rect;
    }
    // A zoom of 0 (keep the current one) stays 0; any other scales with the
    // placement, by the length of the image of (1, 0).
    double Zoom(double zoom) const { return zoom == 0 ? zoom : zoom * std::hypot(m_matrix.a, m_matrix.b); }

private:
    const CObjectPtr& m_pDestination;
    const CTransformMatrix& m_matrix;
    const CRect& m_crop;
};

CObjectPtr NewDestination(const CObjectPtr& page, const char* type) {
    const CObjectPtr result(new CArrayObject());
    result->Add(page);
    result->Add(CObjectPtr(new CNameObject(type)));
    return result;
}

}  // namespace

int NormalizedRotation(int degrees) {
    const int turned = degrees % 360;
    const int positive = turned < 0 ? turned + 360 : turned;
    return positive % 90 == 0 ? positive : 0;
}

// ---- Output destinations -------------------------------------------------------

CObjectPtr COutputDest::OnCopyDest(const CObjectPtr& destination) const {
    const CObjectPtr copy(new CArrayObject());
    const int size = IsArray(destination) ? destination->GetSize() : 0;
    copy->SetSize(size);
    if (size > 1) copy->SetAt(1, CObjectPtr(new CNameObject(NameOf(destination->GetAt(1)))));
    for (int index = 2; index < size; ++index) {
        const CObjectPtr element = destination->GetAt(index);
        if (element != nullptr) copy->SetAt(index, Real(element->GetRealValue()));
    }
    return copy;
}

// Under a rotated placement the axes change places: a horizontal view line
// becomes a vertical one, so FitH comes out as FitV and the reverse, and the
// left and top of XYZ keep or lose their null on the axis they now lie on.
// The bounding-box variants FitBH and FitBV come out as FitH and FitV; no
// value is rounded.
CObjectPtr COutputDest::OnTransformDest(const CObjectPtr& destination, const CObjectPtr& page,
                                        const CTransformMatrix& matrix, int rotation,
                                        const CRect& crop) const {
    const CDestView view(destination, matrix, crop);
    const bool rotated = IsRotated(rotation);
    const char* typeName = NameOf(At(destination, 1));
    const std::string_view type = typeName != nullptr ? typeName : "Fit";
    if (type == "XYZ") {
        const CObjectPtr result = NewDestination(page, "XYZ");
        const CPoint point = view.Map(view.Coordinate(2), view.Coordinate(3));
        result->Add(RealOrNull(view.Present(rotated ? 3 : 2), point.x));
        result->Add(RealOrNull(view.Present(rotated ? 2 : 3), point.y));
        result->Add(RealOrNull(view.Present(4), view.Zoom(view.Coordinate(4))));
        return result;
    }
    if (type == "FitH" || type == "FitBH") {
        const CPoint point = view.Map(0, view.Coordinate(2));
        const CObjectPtr result = NewDestination(page, rotated ? "FitV" : "FitH");
        result->Add(RealOrNull(view.Present(2), rotated ? point.x : point.y));
        return result;
    }
    if (type == "FitV" || type == "FitBV") {
        const CPoint point = view.Map(view.Coordinate(2), 0);
        const CObjectPtr result = NewDestination(page, rotated ? "FitH" : "FitV");
        result->Add(RealOrNull(view.Present(2), rotated ? point.y : point.x));
        return result;
    }
    if (type == "FitR") {
        const CObjectPtr result = NewDestination(page, "FitR");
        const ZAZ::CRect rect =
            view.MapRect(view.Coordinate(2), view.Coordinate(3), view.Coordinate(4), view.Coordinate(5));
        for (const double side : {rect.left, rect.bottom, rect.right, rect.top}) result->Add(Real(side));
        return result;
    }
    return NewDestination(page, type == "FitB" ? "FitB" : "Fit");
}

CExplicitOutputDest::CExplicitOutputDest(CSplMrgOutputDocument* output, const CObjectPtr& holder,
                                         const char* key, const CObjectPtr& destination)
    : COutputDest(output), m_pHolder(holder), m_key(key != nullptr ? key : "") {
    if (m_pHolder != nullptr) m_pHolder->Lock();
    if (IsArray(destination)) m_pDestination = OnCopyDest(destination);
}

void CExplicitOutputDest::SetPage(const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                                  const CRect& crop) {
    if (m_pHolder == nullptr) return;
    m_pHolder->AddEntry(m_key.c_str(), OnTransformDest(m_pDestination, Target(page), matrix, rotation, crop));
    ReleaseObject(m_pHolder);
}

void CExplicitOutputDest::SetName(const CObjectPtr& name) {
    if (m_pHolder == nullptr) return;
    m_pHolder->AddEntry(m_key.c_str(), name);
    ReleaseObject(m_pHolder);
}

void CExplicitOutputDest::RemoveDestination() {
    ReleaseObject(m_pHolder);
}

CGoToOutputDest::CGoToOutputDest(CSplMrgOutputDocument* output, const CObjectPtr& holder, const char* key,
                                 const CObjectPtr& destination)
    : COutputDest(output), m_pHolder(holder), m_key(key != nullptr ? key : "") {
    if (m_pHolder != nullptr) m_pHolder->Lock();
    m_pAction = Entry(m_pHolder, m_key.c_str());
    if (IsNumbered(m_pAction)) m_pAction->Lock();
    if (IsArray(destination)) m_pDestination = OnCopyDest(destination);
}

void CGoToOutputDest::SetPage(const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                              const CRect& crop) {
    if (m_pHolder == nullptr) return;
    if (m_pAction != nullptr)
        m_pAction->AddEntry("D", OnTransformDest(m_pDestination, Target(page), matrix, rotation, crop));
    Finish();
}

void CGoToOutputDest::SetName(const CObjectPtr& name) {
    if (m_pHolder == nullptr) return;
    if (m_pAction != nullptr) m_pAction->AddEntry("D", name);
    Finish();
}

void CGoToOutputDest::RemoveDestination() {
    if (m_pHolder == nullptr) return;
    m_pHolder->DeleteEntry(m_key.c_str());
    Finish();
}

void CGoToOutputDest::Finish() {
    if (IsNumbered(m_pAction)) ReleaseObject(m_pAction);
    ReleaseObject(m_pHolder);
}

CNamedOutputDest::CNamedOutputDest(CSplMrgOutputDocument* output, int inputFileNo, const CString& name,
                                   const CObjectPtr& destination)
    : COutputDest(output),
      m_nInputFileNo(inputFileNo),
      m_name(name),
      m_pDestination(OnCopyDest(destination)) {}

void CNamedOutputDest::SetPage(const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                               const CRect& crop) {
    const CObjectPtr result = OnTransformDest(m_pDestination, page, matrix, rotation, crop);
    CDestinationManger& manager = m_pOutput->GetDestinationManager();
    CString name;
    if (!manager.TakeFreeName(m_name, page, name)) return;
    m_pOutput->GetDestsTree().AddEntry(name, result.Get());
    manager.SetNamedDestinationName(m_nInputFileNo, m_name, CObjectPtr(new CStringObject(name)));
}

// ---- The destination manager ---------------------------------------------------

template <class TKey>
void CDestinationManger::FinishPending(TTable<TKey>& table, int inputFileNo, const TKey& key,
                                       const CPageTransform& transform) {
    const auto slot = table.find(inputFileNo);
    if (slot == table.end()) return;
    const auto list = slot->second.find(key);
    if (list == slot->second.end()) return;
    const TPendingList pending = std::move(list->second);
    slot->second.erase(list);
    for (const auto& destination : pending)
        destination->SetPage(transform.pPage, transform.matrix, transform.nRotation, transform.crop);
}

void CDestinationManger::SetPageTransform(int inputFileNo, int inputKey, int outputKey,
                                          const CObjectPtr& page, const CTransformMatrix& matrix,
                                          int rotation, const CRect& crop) {
    const CPageTransform transform{page, matrix, crop, rotation};
    FinishPending(m_inDests, inputFileNo, inputKey, transform);
    FinishPending(m_outDests, inputFileNo, outputKey, transform);
    SetPageTransform(outputKey, page, matrix, rotation, crop);
}

void CDestinationManger::SetPageTransform(int outputKey, const CObjectPtr& page,
                                          const CTransformMatrix& matrix, int rotation, const CRect& crop) {
    m_pageTransforms[outputKey] = CPageTransform{page, matrix, crop, rotation};
}

CObjectPtr CDestinationManger::GetPageTransform(int outputKey, CTransformMatrix& matrix, int& rotation,
                                                CRect& crop) const {
    const auto found = m_pageTransforms.find(outputKey);
    if (found == m_pageTransforms.end()) return CObjectPtr();
    matrix = found->second.matrix;
    rotation = found->second.nRotation;
    crop = found->second.crop;
    return found->second.pPage;
}

CDestinationManger::TPendingList& CDestinationManger::CreateInDestArray(int inputFileNo, int inputKey) {
    return m_inDests[inputFileNo][inputKey];
}

CDestinationManger::TPendingList& CDestinationManger::CreateOutDestArray(int inputFileNo, int outputKey) {
    return m_outDests[inputFileNo][outputKey];
}

CDestinationManger::TPendingList& CDestinationManger::CreateNamedDestArray(int inputFileNo,
                                                                           const CString& name) {
    return m_namedDests[inputFileNo][Bytes(name)];
}

namespace {

bool IsNamedReference(const CObjectPtr& value) {
    return value != nullptr && (value->IsString() || value->IsName());
}

// The bytes of a reference by name: the string's, or the name's text.
std::string ReferenceName(const CObjectPtr& reference) {
    if (reference->IsString()) return Bytes(reference->GetStringValue());
    const char* name = reference->GetName();
    return name != nullptr ? name : "";
}

}  // namespace

// Without copying named destinations, a reference by name that the input
// defines becomes the explicit destination it stands for.
void CDestinationManger::CopyItem(const CObjectPtr& inputHolder, const CObjectPtr& outputHolder,
                                  const char* key, IDestinationCopier* copier) {
    const CObjectPtr value = Entry(inputHolder, key);
    const bool action = IsDictionary(value);
    CObjectPtr d = action ? Entry(value, "D") : value;
    CObjectPtr resolved;
    if (IsNamedReference(d)) {
        resolved = copier->GetDestinationInput()->GetDestination(d).GetObject();
        if (!copier->KeepsNamedDestinations() && resolved != nullptr) d = resolved;
    }
    ZAZ::CObjectPtr<COutputDest> destination;
    if (action) {
        outputHolder->AddEntry(key, copier->CopyGoToAction(value));
        destination = new CGoToOutputDest(m_pOutput, outputHolder, key, d);
    } else {
        destination = new CExplicitOutputDest(m_pOutput, outputHolder, key, d);
    }
    if (IsNamedReference(d))
        PlaceNamed(destination, d, resolved, copier);
    else
        Place(destination, d, copier);
    // The destination and the action are copied anew for the next range.
    if (IsNumbered(d)) copier->CopyAnewPerRange(d->GetObjNumber());
    if (value.Get() != d.Get() && IsNumbered(value)) copier->CopyAnewPerRange(value->GetObjNumber());
}

// Only a direct number is an index: asking a numbered page whether it is one
// would load it for every destination into it. The index is taken in 64 bits
// so that the largest cannot wrap.
CObjectPtr DestinationPage(CDocument* input, const CObjectPtr& destination) {
    CObjectPtr page = At(destination, 0);
    if (page == nullptr || page->IsReference() || !IsInteger(page)) return page;
    const long long index = page->Tell();
    const bool inside = input->GetPageTree() != nullptr && index >= 0 && index < input->GetPageCount();
    return inside ? input->GetPageTree()->GetPage(static_cast<int>(index + 1)) : CObjectPtr();
}

namespace {

// A structure element, which a structure destination names in place of a
// page: of type StructElem, or without a type and with a structure type and
// parent.
bool IsStructureElement(const CObjectPtr& value) {
    if (!IsDictionary(value)) return false;
    const CObjectPtr type = value->GetEntry("Type");
    if (type != nullptr) return NameIs(type, "StructElem");
    return NameOf(value->GetEntry("S")) != nullptr && value->GetEntry("P") != nullptr;
}

// Kids looked at in search of an element's page: a structure tree that
// names no page within this many is taken to name none, so that a hostile
// tree cannot make every destination walk all of it.
constexpr std::size_t kMaxKidsSearchedForPage = 4096;

// The page of a structure element: its own Pg, else the first that its
// kids name, searched breadth first (a marked-content or object reference,
// an element below it). Null when none is found.
CObjectPtr ElementPage(const CObjectPtr& element) {
    if (const CObjectPtr own = element->GetEntry("Pg"); own != nullptr) return own;
    std::deque<CObjectPtr> waiting{element->GetEntry("K")};
    for (std::size_t searched = 0; !waiting.empty() && searched < kMaxKidsSearchedForPage; ++searched) {
        const CObjectPtr kid = waiting.front();
        waiting.pop_front();
        if (IsArray(kid)) {
            for (int index = 0; index < kid->GetSize(); ++index) waiting.push_back(kid->GetAt(index));
        } else if (IsDictionary(kid)) {
            if (const CObjectPtr page = kid->GetEntry("Pg"); page != nullptr) return page;
            waiting.push_back(kid->GetEntry("K"));
        }
    }
    return CObjectPtr();
}

}  // namespace

// A page index outside the input's pages, like any page that is no numbered
// object, removes the destination. A structure destination names the copy
// of its element, which the structure copy may make later than the link's,
// in the space of the element's page; without the structure copied, it
// names that page.
void CDestinationManger::Place(const ZAZ::CObjectPtr<COutputDest>& destination, const CObjectPtr& d,
                               IDestinationCopier* copier) {
    if (!IsArray(d)) {
        destination->RemoveDestination();
        return;
    }
    const CObjectPtr page = DestinationPage(copier->GetDestinationInput(), d);
    if (!IsStructureElement(page)) {
        PlaceOnInputPage(destination, page, copier);
        return;
    }
    if (!copier->CopiesLogicalStructure()) {
        PlaceOnInputPage(destination, ElementPage(page), copier);
        return;
    }
    if (!IsNumbered(page)) {
        destination->RemoveDestination();
        return;
    }
    const CObjectPtr copy = copier->GetOutputCopy(page->GetObjNumber());
    if (copy == nullptr) {
        m_elementDests[copier->GetDestinationInputNo()][page->GetObjNumber()].push_back(destination);
        return;
    }
    destination->SetStructureElement(copy);
    PlaceOnInputPage(destination, ElementPage(page), copier);
}

void CDestinationManger::SetStructureElementCopy(const CObjectPtr& inElement, const CObjectPtr& outElement,
                                                 IDestinationCopier* copier) {
    if (m_elementDests.empty() || inElement == nullptr || outElement == nullptr) return;
    const auto slot = m_elementDests.find(copier->GetDestinationInputNo());
    if (slot == m_elementDests.end()) return;
    const auto list = slot->second.find(inElement->GetObjNumber());
    if (list == slot->second.end()) return;
    const TPendingList pending = std::move(list->second);
    slot->second.erase(list);
    const CObjectPtr page = ElementPage(inElement);
    for (const auto& destination : pending) {
        destination->SetStructureElement(outElement);
        PlaceOnInputPage(destination, page, copier);
    }
}

void CDestinationManger::PlaceOnInputPage(const ZAZ::CObjectPtr<COutputDest>& destination,
                                          const CObjectPtr& page, IDestinationCopier* copier) {
    if (!IsNumbered(page)) {
        destination->RemoveDestination();
        return;
    }
    const int fileNo = copier->GetDestinationInputNo();
    const CObjectPtr output = copier->GetOutputCopy(page->GetObjNumber());
    if (output == nullptr) {
        CreateInDestArray(fileNo, page->GetObjNumber()).push_back(destination);
        return;
    }
    PlaceOnOutputPage(destination, fileNo, output->GetObjNumber());
}

void CDestinationManger::PlaceOnOutputPage(const ZAZ::CObjectPtr<COutputDest>& destination, int inputFileNo,
                                           int outputKey) {
    CTransformMatrix matrix;
    int rotation = 0;
    CRect crop;
    if (const CObjectPtr target = GetPageTransform(outputKey, matrix, rotation, crop))
        destination->SetPage(target, matrix, rotation, crop);
    else
        CreateOutDestArray(inputFileNo, outputKey).push_back(destination);
}

// A reference the input does not define is kept as a string with its name.
// One whose named destination already entered the output for the same page
// takes that entry's name; the rest wait for the output name of the input's
// named destination. An integer page is not resolved here.
void CDestinationManger::PlaceNamed(const ZAZ::CObjectPtr<COutputDest>& destination,
                                    const CObjectPtr& reference, const CObjectPtr& resolved,
                                    IDestinationCopier* copier) {
    const std::string name = ReferenceName(reference);
    if (resolved == nullptr) {
        destination->SetName(StringObject(name));
        return;
    }
    const CObjectPtr page = resolved->GetAt(0);
    const CObjectPtr output = IsNumbered(page) ? copier->GetOutputCopy(page->GetObjNumber()) : CObjectPtr();
    CTransformMatrix matrix;
    int rotation = 0;
    CRect crop;
    const CObjectPtr target =
        output != nullptr ? GetPageTransform(output->GetObjNumber(), matrix, rotation, crop) : CObjectPtr();
    if (const std::string* given = target != nullptr ? FindGivenName(name, target) : nullptr) {
        destination->SetName(StringObject(*given));
        return;
    }
    CreateNamedDestArray(copier->GetDestinationInputNo(), ToCString(name)).push_back(destination);
}

const std::string* CDestinationManger::FindGivenName(const std::string& base, const CObjectPtr& page) const {
    const auto variants = m_nameVariants.find(base);
    if (variants == m_nameVariants.end()) return nullptr;
    const auto given = variants->second.byPage.find(NumberOf(page));
    return given != variants->second.byPage.end() ? &given->second : nullptr;
}

// The search goes on after the last variant given to this name, since a
// name once in the tree stays there: merging many inputs that define the
// same name costs one probe per variant instead of one per earlier variant.
bool CDestinationManger::TakeFreeName(const CString& name, const CObjectPtr& page, CString& freeName) {
    const std::string base = Bytes(name);
    CNameVariants& variants = m_nameVariants[base];
    const COutputNameTree& tree = m_pOutput->GetDestsTree();
    for (; variants.nNext < kMaxNameVariants; ++variants.nNext) {
        const std::string candidate =
            variants.nNext == 0 ? base : base + ".R" + std::to_string(variants.nNext);
        freeName = ToCString(candidate);
        if (tree[freeName] != nullptr) continue;
        variants.byPage.emplace(NumberOf(page), candidate);
        ++variants.nNext;
        return true;
    }
    return false;
}

void CDestinationManger::CopyNamedDest(const CString& name, const CObjectPtr& destination,
                                       const CObjectPtr& outputPage, IDestinationCopier* copier) {
    const ZAZ::CObjectPtr<COutputDest> named(
        new CNamedOutputDest(m_pOutput, copier->GetDestinationInputNo(), name, destination));
    PlaceOnOutputPage(named, copier->GetDestinationInputNo(), outputPage->GetObjNumber());
}

void CDestinationManger::SetNamedDestinationName(int inputFileNo, const CString& name,
                                                 const CObjectPtr& outputName) {
    const auto slot = m_namedDests.find(inputFileNo);
    if (slot == m_namedDests.end()) return;
    const auto list = slot->second.find(Bytes(name));
    if (list == slot->second.end()) return;
    const TPendingList pending = std::move(list->second);
    slot->second.erase(list);
    for (const auto& destination : pending) destination->SetName(outputName);
}

namespace {

template <class TLists>
void RemoveAll(TLists& lists) {
    for (auto& [key, pending] : lists)
        for (const auto& destination : pending) destination->RemoveDestination();
}

template <class TLists>
void NameAll(TLists& lists) {
    for (auto& [name, pending] : lists)
        for (const auto& destination : pending) destination->SetName(StringObject(name));
}

// Takes the slot of inputFileNo out of table, so that what its lists
// finish cannot reach them.
template <class TTableType>
auto TakeSlot(TTableType& table, int inputFileNo) {
    typename TTableType::mapped_type lists;
    if (const auto slot = table.find(inputFileNo); slot != table.end()) {
        lists = std::move(slot->second);
        table.erase(slot);
    }
    return lists;
}

}  // namespace

// Page transforms are kept: they are keyed by output objects.
void CDestinationManger::CloseInputFile(int inputFileNo) {
    auto in = TakeSlot(m_inDests, inputFileNo);
    RemoveAll(in);
    auto out = TakeSlot(m_outDests, inputFileNo);
    RemoveAll(out);
    auto elements = TakeSlot(m_elementDests, inputFileNo);
    RemoveAll(elements);
    auto named = TakeSlot(m_namedDests, inputFileNo);
    NameAll(named);
}

void CDestinationManger::Close() {
    m_pageTransforms.clear();
    for (auto* table : {&m_inDests, &m_outDests, &m_elementDests}) {
        auto slots = std::move(*table);
        table->clear();
        for (auto& [fileNo, lists] : slots) RemoveAll(lists);
    }
    auto named = std::move(m_namedDests);
    m_namedDests.clear();
    for (auto& [fileNo, lists] : named) NameAll(lists);
    m_nameVariants.clear();
}

// ---- New destinations of the output ---------------------------------------------

namespace {

// The extra turn that makes ConvertPoint, which adds it to the page's stored
// rotation, use the normalised one. The sum cannot overflow: it is the
// stored value cut to a multiple of 360 toward zero plus at most 359, and
// never beyond the stored value on the positive side.
int RotationCorrection(int stored) {
    return NormalizedRotation(stored) - stored % 360;
}

}  // namespace

// The coordinates are given in the page as shown: the origin is the lower
// left corner of the crop box after the page's rotation. FitH and FitV carry
// one coordinate, which on a page turned by 90 or 270 degrees lies on the
// other axis of user space.
CObjectPtr CSplMrgOutputDocument::MakeDestination(int pageNo, double left, double bottom, double right,
                                                  double top, double zoom, int type) {
    if (type < 0 || type > 7) return CObjectPtr();
    const CObjectPtr pageObject = GetPageTree() != nullptr ? GetPageTree()->GetPage(pageNo) : CObjectPtr();
    if (pageObject == nullptr) return CObjectPtr();
    const CPage page(pageObject);
    CRect crop;
    page.GetCropBox(crop);
    const int rotation = NormalizedRotation(page.GetRotate());
    const int correction = RotationCorrection(page.GetRotate());
    const bool upright = rotation == 0 || rotation == 180;
    const CObjectPtr result = NewDestination(pageObject, kTypeNames[type]);
    const auto toUser = [&](double x, double y) {
        CVector user;
        page.ConvertPoint(CVector(x, y), user, true, nullptr, correction);
        return user;
    };
    const double width = crop.right - crop.left;
    const double height = crop.top - crop.bottom;
    switch (type) {
        case 0: {
            const CVector point = toUser(left, top);
            for (const double value : {point.x, point.y, zoom}) result->Add(Real(value));
            break;
        }
        case 2:
        case 6: {
            const CVector point = toUser(upright ? width : height, top);
            result->Add(Real(upright ? point.y : point.x));
            break;
        }
        case 3:
        case 7: {
            const CVector point = toUser(left, upright ? height : width);
            result->Add(Real(upright ? point.x : point.y));
            break;
        }
        case 4: {
            CRect user;
            page.ConvertRect(CRect(left, bottom, right, top), user, true, nullptr, correction);
            for (const double side : {user.left, user.bottom, user.right, user.top}) result->Add(Real(side));
            break;
        }
        default:
            break;
    }
    return result;
}

bool CSplMrgOutputDocument::SetOpenAction(int pageNo, double left, double bottom, double right, double top,
                                          double zoom, int type) {
    const CObjectPtr destination = MakeDestination(pageNo, left, bottom, right, top, zoom, type);
    if (destination == nullptr) return false;
    if (const CObjectPtr catalog = GetCatalog()) catalog->AddEntry("OpenAction", destination);
    return true;
}

}  // namespace PDF
