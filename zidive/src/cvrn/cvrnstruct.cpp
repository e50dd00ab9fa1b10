// Structure elements, the structure tree root and the accessibility
// declaration of the helper layer.
#include "zidive/cvrn/cvrnstruct.h"

#include <unordered_map>

#include "content/pdfcontentextractor.h"
#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmpschema.h"
#include "object/pdfvalueaccess.h"
#include "zidive/cvrn/cvrnstring.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/file/pdffile.h"

namespace cvrn {

namespace {

// Structure elements are numbered objects outside object streams.
constexpr PDF::TObjStmCategory kElementCategory = PDF::kNoObjectStream;

// A missing key and a reference that resolves to nothing look the same to callers: both give an
// empty option.
Option<RcRawObject> Resolved(const RcRawDictionary& dictionary, StdKey key) {
    return dictionary.find(key).and_then([](const RcRawObject& entry) { return derefRecursive(entry); });
}

// A value that is present but not a name also gives nothing, which lets tryFrom use this as its
// test for an element.
Option<std::string> NameOf(const RcRawDictionary& dictionary, StdKey key) {
    return Resolved(dictionary, key).and_then([](const RcRawObject& value) {
        return tyd::Serializer<tyd::Name>::fromObject(value);
    });
}

// The elements among the kids: K holds one kid or an array of them, and
// files mix elements with marked-content identifiers and references to
// content and objects in one array; those others are left to their own
// readers.
std::vector<StructElem> ElementsOf(const RcRawDictionary& parent, PDF::CDocument& document) {
    std::vector<StructElem> elements;
    // The entry is taken unresolved here because both readers below follow references themselves,
    // for the single kid as well as for the array.
    const Option<RcRawObject> kids = parent.find(StdKey::K);
    if (!kids) return elements;
    const auto take = [&](const RcRawObject& kid) {
        const Option<RcRawDictionary> dictionary = kid.asDictionaryThrough();
        if (!dictionary) return;
        // Only a dictionary whose S is a name passes. Integers fail the dictionary test above, and
        // marked-content or object references, which carry no S, fail here.
        if (Option<StructElem> element = StructElem::tryFrom(*dictionary, document))
            elements.push_back(std::move(*element));
    };
    const Option<RcRawArray> array = kids->asArrayThrough();
    if (!array) {
        take(*kids);
        return elements;
    }
    for (int index = 0; index < array->size(); ++index)
        if (const Option<RcRawObject> kid = array->at(index)) take(*kid);
    return elements;
}

// Appends child to the kids of parent, which become an array when they
// held a single kid.
void AddChildImpl(RcRawDictionary parent, const StructElem& child) {
    // Starting with an empty array lets a first child take the same path as later ones. The parent
    // is a handle passed by value; inserting through the copy changes the dictionary the caller
    // holds.
    if (!parent.contains(StdKey::K)) parent.insert(StdKey::K, RcRawArray());
    const Option<RcRawObject> kids = Resolved(parent, StdKey::K);
    if (!kids) return;
    // An existing array grows in place, also when K reaches it through a reference, so the K entry
    // itself need not be written again.
    if (Option<RcRawArray> array = parent.find(StdKey::K)->asArrayThrough()) {
        array->push(child.dictionary());
        return;
    }
    // A single kid keeps its place ahead of the new one: K 3 becomes an array of 3 and the child.
    RcRawArray array;
    array.push(*kids);
    array.push(child.dictionary());
    parent.insert(StdKey::K, array);
}

// Whether the kids of element hold mcid as an integer or as a marked-content
// reference.
bool HoldsIdentifier(const RcRawDictionary& element, int mcid) {
    const Option<RcRawObject> kids = Resolved(element, StdKey::K);
    if (!kids) return false;
    // Looks at one kid only and does not descend, so an identifier held by a child element does
    // not count for its parent. With mcid 7, both the integer 7 and a dictionary whose MCID is 7
    // match.
    const auto holds = [mcid](const RcRawObject& kid) {
        const Option<RcRawObject> value = derefRecursive(kid);
        if (!value) return false;
        if (const Option<RcRawInt> number = value->asInt()) return number->value() == mcid;
        const Option<RcRawDictionary> reference = value->asDictionary();
        const Option<RcRawObject> marked = reference ? reference->find("MCID") : std::nullopt;
        const Option<RcRawObject> resolved = marked ? derefRecursive(*marked) : std::nullopt;
        return resolved && resolved->isInt() && resolved->asInt()->value() == mcid;
    };
    if (const Option<RcRawArray> array = kids->asArray()) {
        for (int i = 0; i < array->size(); ++i)
            if (holds(*array->at(i))) return true;
        return false;
    }
    return holds(*kids);
}

// Takes an option so that the result of an array lookup can be passed straight in; an empty one, a
// non-dictionary and a dictionary without a tag all give nothing.
Option<StructElem> ElementAt(const Option<RcRawObject>& object, PDF::CDocument& document) {
    if (!object) return std::nullopt;
    const Option<RcRawDictionary> dictionary = object->asDictionaryThrough();
    return dictionary ? StructElem::tryFrom(*dictionary, document) : std::nullopt;
}

// A marked-content sequence that an element's kids name: its identifier in
// the content of a page, or of a form when a marked-content reference names
// one (a form with structure parents of its own numbers its sequences apart
// from the page's).
struct TSequence {
    // Set for every sequence, even one in a form, because reading the form's content still needs
    // the page's crop box and possibly its resources.
    PDF::CObjectPtr page;
    // Null when the identifier belongs to the page's own content.
    PDF::CObjectPtr form;
    int mcid;
    // The page or form whose content holds the sequence.
    const PDF::CObject* source() const { return form != nullptr ? form.Get() : page.Get(); }
};

// The counterpart of Resolved for keys given as text.
Option<RcRawObject> EntryOf(const RcRawDictionary& dictionary, std::string_view key) {
    return dictionary.find(key).and_then([](const RcRawObject& entry) { return derefRecursive(entry); });
}

// The kid, one of the element's, and the page of the nearest element that
// names one.
struct TKid {
    RcRawObject kid;
    // Kept as found, possibly still a reference, and resolved only when a sequence is built. Empty
    // while no element on the way down has named a page.
    Option<RcRawObject> page;
};

// Pushes the kids of element, first kid on top.
void PushKids(const RcRawDictionary& element, const Option<RcRawObject>& inherited,
              std::vector<TKid>& pending) {
    const Option<RcRawObject> own = element.find(StdKey::Pg);
    // The element's own page wins over the inherited one and is handed on to its kids in turn.
    const Option<RcRawObject>& page = own ? own : inherited;
    const Option<RcRawObject> kids = Resolved(element, StdKey::K);
    if (!kids) return;
    const Option<RcRawArray> array = kids->asArray();
    if (!array) {
        pending.push_back({*kids, page});
        return;
    }
    // The stack is popped from the back, so pushing in reverse gives the kids in order: for [a b
    // c] the pushes are c, b, a and a comes out first. If b is an element, its kids land above c
    // and are therefore finished before c.
    for (int i = array->size() - 1; i >= 0; --i) pending.push_back({*array->at(i), page});
}

// The sequence a marked-content reference names, or nothing for object
// references and anything else.
Option<TSequence> ReferencedSequence(const RcRawDictionary& reference, const Option<RcRawObject>& inherited) {
    // Object references have no integer MCID and drop out here.
    const Option<RcRawObject> mcid = EntryOf(reference, "MCID");
    if (!mcid || !mcid->isInt()) return std::nullopt;
    const Option<RcRawObject> own = EntryOf(reference, "Pg");
    // A page named by the reference itself overrides the one inherited from the elements above.
    // Without either the identifier has no content to refer to, so the reference is dropped.
    const Option<RcRawObject> page = own ? own : inherited.and_then(derefRecursive);
    if (!page || !page->isDictionary()) return std::nullopt;
    // The stream itself, not its dictionary's view.
    PDF::CObjectPtr form = PDF::Entry(reference.ptr(), "Stm");
    // An Stm entry that is not a stream counts as absent, and the identifier is then taken as one
    // of the page's.
    if (form != nullptr && !form->IsStream()) form = nullptr;
    return TSequence{page->ptr(), form, mcid->asInt()->value()};
}

// The sequences below element in the order of its kids, the sequences of a
// child element in its place; an element met again (shared or looping
// kids) adds nothing. The walk keeps its own stack.
std::vector<TSequence> SequencesOf(const RcRawDictionary& element) {
    std::vector<TSequence> sequences;
    const Option<RcRawObject> self = derefRecursive(element);
    // Seeded with the starting element, so that a kid pointing back to it is not walked a second
    // time. Identity is the resolved object's address, which is why the element is dereferenced
    // first.
    std::unordered_set<const PDF::CObject*> visited = {self ? self->ptr().Get() : nullptr};
    std::vector<TKid> pending;
    PushKids(element, std::nullopt, pending);
    while (!pending.empty()) {
        // The entry is moved out before the pop destroys it. It also has to be a separate object
        // because PushKids appends to the same vector, which may reallocate while next.page is
        // still being read.
        const TKid next = std::move(pending.back());
        pending.pop_back();
        const Option<RcRawObject> value = derefRecursive(next.kid);
        if (!value) continue;
        if (const Option<RcRawInt> mcid = value->asInt()) {
            const Option<RcRawObject> page = next.page.and_then(derefRecursive);
            // An integer kid always refers to page content, hence the null form. With no usable
            // page it is skipped.
            if (page && page->isDictionary()) sequences.push_back({page->ptr(), nullptr, mcid->value()});
            continue;
        }
        const Option<RcRawDictionary> dictionary = value->asDictionary();
        if (!dictionary) continue;
        // The tag decides the reading: without S the dictionary can only count as a marked-content
        // reference, with S it is a child element whose kids are walked.
        if (!NameOf(*dictionary, StdKey::S)) {
            if (Option<TSequence> sequence = ReferencedSequence(*dictionary, next.page))
                sequences.push_back(std::move(*sequence));
        } else if (visited.insert(dictionary->ptr().Get()).second) {
            // The child gets the page in force here as its inherited page, to use if it names none
            // itself.
            PushKids(*dictionary, next.page, pending);
        }
    }
    return sequences;
}

// The page extractor leaves out forms that number their sequences apart
// (they have structure parents of their own): their text belongs to the
// marked-content references that name the form, not to the page's
// identifiers.
class CElementTextExtractor : public PDF::CContentExtractor {
public:
    using CContentExtractor::CContentExtractor;

    void OnInvokeFormXObject(const char* name) override {
        const PDF::CObjectPtr form =
            m_pContext != nullptr ? m_pContext->m_resources.GetXObject(m_pDocument, name) : PDF::CObjectPtr();
        // A form without an integer StructParents falls through to the base class, so its text is
        // still extracted along with the page's.
        if (form != nullptr && PDF::IsInteger(PDF::Entry(form, "StructParents"))) return;
        CContentExtractor::OnInvokeFormXObject(name);
    }
};

using TextsByIdentifier = std::unordered_map<int, std::vector<std::string>>;

// The texts of the runs that sequence's content shows, by identifier.
TextsByIdentifier ExtractTexts(PDF::CDocument& document, const TSequence& sequence, int mode) {
    // Stays empty when the content cannot be read, so callers see a source without text and not an
    // error.
    TextsByIdentifier texts;
    PDF::CPage page(sequence.page);
    const PDF::CByteStreamPtr content =
        sequence.form != nullptr ? sequence.form->GetDecodedStream() : page.GetContent();
    if (content == nullptr || !content->IsValid()) return texts;
    // A form that brings no resources of its own is read with the page's.
    const PDF::CObjectPtr formResources =
        sequence.form != nullptr ? PDF::Entry(sequence.form, "Resources") : PDF::CObjectPtr();
    PDF::CRect box;
    page.GetCropBox(box);
    CElementTextExtractor extractor(&document, content.Get(), box, 0);
    PDF::CExtractorContext context(&document, formResources != nullptr ? formResources : page.GetResources(),
                                   page);
    extractor.m_pContext = &context;
    extractor.m_iFlags = mode;
    extractor.SetExtractAnnotations(false);
    extractor.m_bExpandLigatures = true;
    extractor.m_bMapSymbolPUA = true;
    extractor.Reset(true);
    while (const PDF::CText* run = extractor.GetNextText(false)) {
        // Runs outside any marked-content sequence have no identifier to be filed under, and empty
        // runs would only add empty strings.
        if (!run->m_bHasMCID || run->m_nLength == 0) continue;
        const std::u16string units(reinterpret_cast<const char16_t*>(run->m_pText.get()),
                                   static_cast<std::size_t>(run->m_nLength));
        // Runs stay separate and in the order the extractor delivers them: if sequence 0 shows
        // "Hel" and then "lo", its entry is those two strings, not one joined word.
        texts[run->m_iMCID].push_back(string::wideToUtf8(units));
    }
    // The context is declared after the extractor and so is destroyed before it. Clearing the
    // pointer keeps the extractor from holding a dead address while its own destructor runs.
    extractor.m_pContext = nullptr;
    return texts;
}

}  // namespace

// ---- Elements

Result<StructElem> StructElem::create(PDF::CDocument& document) {
    // The new element has a Type but no S yet. Until setTag has run, getTag has no value to
    // return, and tryFrom, and with it getChildren, does not recognise the element.
    PDF::CFile* file = document.GetFile();
    const PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, kElementCategory) : PDF::CObjectPtr();
    if (object == nullptr) return fail(kStructureError, "Unable to create StructElem");
    object->AddEntry("Type", new PDF::CNameObject("StructElem"));
    const Option<RcRawDictionary> dictionary = RcRawObject(object).asDictionaryThrough();
    if (!dictionary) return fail(kStructureError, "Unable to create StructElem");
    return StructElem(*dictionary, document);
}

// S alone makes an element; Type is not consulted, so a dictionary without Type is accepted too.
Option<StructElem> StructElem::tryFrom(const RcRawDictionary& dictionary, PDF::CDocument& document) {
    if (!NameOf(dictionary, StdKey::S)) return std::nullopt;
    return StructElem(dictionary, document);
}

void StructElem::setTag(std::string_view tag) {
    m_dictionary.insert(StdKey::S, RcRawName(std::string(tag)));
}

// Relies on S being a name, which tryFrom has checked; an element fresh from create needs setTag
// first.
std::string StructElem::getTag() const {
    return NameOf(m_dictionary, StdKey::S).value();
}

Option<std::string> StructElem::getType() const {
    return NameOf(m_dictionary, StdKey::Type);
}

void StructElem::setText(StdKey key, std::string_view text) {
    m_dictionary.insert(key, tyd::Serializer<std::string>::toObject(std::string(text)));
}

// A missing entry and one that is not a string both give nothing.
Option<std::string> StructElem::getText(StdKey key) const {
    return Resolved(m_dictionary, key).and_then([](const RcRawObject& value) {
        return tyd::Serializer<std::string>::fromObject(value);
    });
}

void StructElem::setPage(const PDF::CPage& page) {
    m_dictionary.insert(StdKey::Pg, RcRawObject(page));
}

// Reports only the page this element names itself. Pages inherited from parent elements, which
// extractText takes into account on its way down, are not looked up here.
Option<PDF::CPage> StructElem::getPage() const {
    const Option<RcRawObject> page = m_dictionary.find(StdKey::Pg);
    if (!page || !page->asDictionaryThrough()) return std::nullopt;
    return PDF::CPage(page->ptr());
}

// Replaces whatever kids the element had, so it belongs before addChild, not after it. A later
// addChild turns the integer into an array that keeps it in first place.
void StructElem::setMarkedContentId(int mcid) {
    m_dictionary.insert(StdKey::K, RcRawInt(mcid));
}

// Gives the first plain integer among the kids: [5 6] gives 5, and a dictionary ahead of them is
// passed over. Marked-content references are not opened, so an element that has only those gives
// nothing.
Option<int> StructElem::getMarkedContentId() const {
    const auto kids = Resolved(m_dictionary, StdKey::K).and_then([](const RcRawObject& value) {
        return tyd::Serializer<OneOf<int, RcRawArray>>::fromObject(value);
    });
    if (!kids) return std::nullopt;
    if (kids->index() == 0) return std::get<0>(*kids);
    const RcRawArray& array = std::get<1>(*kids);
    for (int i = 0; i < array.size(); ++i)
        if (const Option<RcRawInt> number = array.at(i)->asInt()) return number->value();
    return std::nullopt;
}

// The result is 1 for an integer or any array, whatever the array contains, and 0 for a single
// dictionary or no kids.
int StructElem::getContentType() const {
    const Option<RcRawObject> kids = Resolved(m_dictionary, StdKey::K);
    return kids && (kids->isInt() || kids->isArray()) ? 1 : 0;
}

Option<RcRawObject> StructElem::getAttribute(std::string_view key) const {
    return AttributesProperty::read(m_dictionary).and_then([key](const RcRawDictionary& attributes) {
        return attributes.find(key);
    });
}

void StructElem::setAttribute(std::string_view key, const RcRawObject& value) {
    getOrCreateAttributeDict().insert(key, value);
}

// The new dictionary is attached to the element before it is returned. Callers then insert through
// the returned handle and rely on it naming the same dictionary.
RcRawDictionary StructElem::getOrCreateAttributeDict() {
    if (Option<RcRawDictionary> attributes = AttributesProperty::read(m_dictionary)) return *attributes;
    RcRawDictionary attributes;
    m_dictionary.insert(StdKey::A, attributes);
    return attributes;
}

void StructElem::setBoundingBox(const Rectangle<double>& box) {
    using Number = OneOf<int, double>;
    // Fixes the order as left, bottom, right, top, and stores reals even for whole numbers.
    const tyd::FourNumbers numbers = {
        Number(std::in_place_index<1>, box.left), Number(std::in_place_index<1>, box.bottom),
        Number(std::in_place_index<1>, box.right), Number(std::in_place_index<1>, box.top)};
    // The box is written on the element and again among its attributes. Both must change together,
    // because getBoundingBox prefers the element's copy and would otherwise go on giving the old
    // box.
    BoundingBoxProperty::write(m_dictionary, numbers);
    RcRawDictionary attributes = getOrCreateAttributeDict();
    BoundingBoxProperty::write(attributes, numbers);
}

Option<Rectangle<double>> StructElem::getBoundingBox() const {
    // The attributes are consulted only when the element itself has no readable box.
    if (Option<Rectangle<double>> own = BoundingBoxProperty::read(m_dictionary)) return own;
    return AttributesProperty::read(m_dictionary).and_then([](const RcRawDictionary& attributes) {
        return BoundingBoxProperty::read(attributes);
    });
}

// A tree root is the parent of the top elements, so the result can be of either type; monostate
// stands for no P or one that fits neither.
StructElem::Parent StructElem::getParent() const {
    const Option<RcRawObject> parent = m_dictionary.find(StdKey::P);
    const Option<RcRawDictionary> dictionary = parent ? parent->asDictionaryThrough() : std::nullopt;
    if (!dictionary) return std::monostate();
    // The element test runs first, so a dictionary with a tag counts as an element whatever its
    // Type says.
    if (Option<StructElem> element = tryFrom(*dictionary, *m_document)) return *element;
    if (Option<StructTreeRoot> root = StructTreeRoot::tryFrom(*dictionary, *m_document)) return *root;
    return std::monostate();
}

std::vector<StructElem> StructElem::getChildren() const {
    return ElementsOf(m_dictionary, *m_document);
}

Option<RcRawArray> StructElem::getChildrenAsMCIDArray() const {
    const Option<RcRawObject> kids = m_dictionary.find(StdKey::K);
    if (!kids) {
        RcRawArray array;
        // Although the method is const, missing kids are created and stored, so identifiers the
        // caller pushes into the returned array reach the element. Copying the handle gives a
        // non-const one to the same dictionary.
        RcRawDictionary(m_dictionary).insert(StdKey::K, array);
        return array;
    }
    // A reference to anything but an array gives nothing: the single kid is
    // not turned into an array behind its reference.
    const Option<RcRawArray> array = kids->asArrayThrough();
    if (!array) return std::nullopt;
    // The first entry speaks for the whole array: [0 1] and an empty array are returned, while one
    // that starts with a dictionary gives nothing even if integers follow.
    if (array->size() == 0 || array->at(0)->isInt()) return array;
    return std::nullopt;
}

// The link is kept in both directions, P in the child and K in the parent; getParent reads the one
// and getChildren the other.
void StructElem::addChild(const StructElem& child) {
    RcRawDictionary(child.m_dictionary).insert(StdKey::P, m_dictionary);
    AddChildImpl(m_dictionary, child);
}

Option<std::vector<std::string>> StructElem::extractText(int mode) const {
    const std::vector<TSequence> sequences = SequencesOf(m_dictionary);
    // Nothing means the element names no sequences at all; an empty vector means it names some but
    // they show no text.
    if (sequences.empty()) return std::nullopt;
    // Each page or form is read once, however many sequences it holds.
    std::unordered_map<const PDF::CObject*, TextsByIdentifier> read;
    std::vector<std::string> texts;
    for (const TSequence& sequence : sequences) {
        // The raw pointers used as keys stay valid because the sequences vector holds the pages
        // and forms for the whole loop. Only a newly added key triggers the extraction; later
        // sequences of the same source reuse its map.
        auto [at, added] = read.try_emplace(sequence.source());
        if (added) at->second = ExtractTexts(*m_document, sequence, mode);
        // Texts follow the order of the kids, not of the content: for kids [2 0] the texts of
        // sequence 2 come first, even if the page shows 0 earlier.
        const auto found = at->second.find(sequence.mcid);
        if (found != at->second.end()) texts.insert(texts.end(), found->second.begin(), found->second.end());
    }
    return texts;
}

// ---- Role mapping

std::string StructElemResolver::getTag() const {
    std::string tag = m_element.getTag();
    if (!m_roleMap) return tag;
    // Remembers the tags passed so that a circular map ends. With A mapped to B and B to A,
    // starting from A gives B, since going back to A fails to insert.
    std::unordered_set<std::string> met = {tag};
    for (int step = 0; step < kMaxRoleMapChain; ++step) {
        // The element's own tag is looked up even when it is predefined, so a role map can
        // redirect it. From the first mapping on, a predefined tag ends the chain.
        if (step > 0 && names::predefinedTags.count(tag) != 0) break;
        const Option<RcRawObject> mapped = m_roleMap->find(tag);
        const Option<RcRawName> name = mapped ? mapped->asName() : std::nullopt;
        // A tag without a mapping ends the chain as well, and the last tag reached is the result,
        // predefined or not.
        if (!name || !met.insert(name->value()).second) break;
        tag = name->value();
    }
    return tag;
}

// ---- The root

Result<StructTreeRoot> StructTreeRoot::create(PDF::CDocument& document) {
    document.SetStructureTreeType(PDF::eStructElemTreeCreated);
    const PDF::CObjectPtr root = document.CreateStructTreeRoot();
    const Option<RcRawDictionary> dictionary = RcRawObject(root).asDictionaryThrough();
    if (!dictionary) return fail(kStructureError, "Unable to create StructTreeRoot");
    return StructTreeRoot(*dictionary, document);
}

// Each failure has its own message: no entry, an entry that is not a dictionary, and a dictionary
// whose Type is wrong or missing.
Result<StructTreeRoot> StructTreeRoot::read(PDF::CDocument& document) {
    const PDF::CObjectPtr entry = document.GetStructTreeRoot();
    if (entry == nullptr) return fail(kStructureError, "StructTreeRoot not found");
    const Option<RcRawDictionary> dictionary = RcRawObject(entry).asDictionaryThrough();
    if (!dictionary) return fail(kStructureError, "StructTreeRoot is not a dictionary");
    Option<StructTreeRoot> root = tryFrom(*dictionary, document);
    if (!root) return fail(kStructureError, "Invalid StructTreeRoot");
    return *root;
}

Option<StructTreeRoot> StructTreeRoot::tryFrom(const RcRawDictionary& dictionary, PDF::CDocument& document) {
    // An empty option compares unequal to the text, so a missing Type is refused too. Unlike
    // elements, the root is recognised by its Type.
    if (NameOf(dictionary, StdKey::Type) != "StructTreeRoot") return std::nullopt;
    return StructTreeRoot(dictionary, document);
}

void StructTreeRoot::addChild(const StructElem& child) {
    // The same two-way link as between elements, with the root as the parent.
    RcRawDictionary(child.dictionary()).insert(StdKey::P, m_dictionary);
    AddChildImpl(m_dictionary, child);
}

std::vector<StructElem> StructTreeRoot::getChildren() const {
    return ElementsOf(m_dictionary, *m_document);
}

Option<RcRawDictionary> StructTreeRoot::getRoleMap() const {
    return RoleMapProperty::read(m_dictionary);
}

// Works like getOrCreateAttributeDict: a new map is attached to the root first, so entries added
// through the returned handle take effect.
RcRawDictionary StructTreeRoot::getOrCreateRoleMap() {
    if (Option<RcRawDictionary> roleMap = getRoleMap()) return *roleMap;
    RcRawDictionary roleMap;
    m_dictionary.insert(StdKey::RoleMap, roleMap);
    return roleMap;
}

// Goes from the page's StructParents number through the parent tree to the elements of that page,
// which spares a walk over the whole structure tree.
Option<StructElem> StructTreeRoot::find(const PDF::CPage& page, int mcid) const {
    const Option<RcRawDictionary> pageDictionary = RcRawObject(page).asDictionaryThrough();
    const Option<RcRawObject> key =
        pageDictionary ? pageDictionary->find("StructParents").and_then([](const RcRawObject& entry) {
            return derefRecursive(entry);
        })
                       : std::nullopt;
    const Option<RcRawObject> tree = Resolved(m_dictionary, StdKey::ParentTree);
    if (!key || !key->isInt() || !tree || !tree->isDictionary()) return std::nullopt;
    int found = 0;
    const int wanted = key->asInt()->value();
    const PDF::CObjectPtr value = PDF::CNumberTree(tree->ptr()).Lookup(wanted, found);
    // The lookup reports which key it found, and only the page's own number counts; an entry under
    // another key would belong to different content.
    if (value == nullptr || found != wanted) return std::nullopt;
    const Option<RcRawObject> entry = derefRecursive(RcRawObject(value));
    if (!entry) return std::nullopt;
    const Option<RcRawArray> elements = entry->asArray();
    if (!elements) {
        Option<StructElem> element = ElementAt(entry, *m_document);
        // The entry is a single element here and not a list indexed by identifier, so the
        // element's kids have to confirm the identifier.
        return element && HoldsIdentifier(element->dictionary(), mcid) ? element : std::nullopt;
    }
    // The array is indexed by identifier, so mcid 2 is the third entry. An element found there is
    // returned without looking at its kids.
    if (Option<StructElem> element = ElementAt(elements->at(mcid), *m_document)) return element;
    // Reached when the slot for mcid holds no element. Every entry is then tried, and since its
    // position proves nothing, its kids must hold the identifier.
    for (int i = 0; i < elements->size(); ++i) {
        Option<StructElem> element = ElementAt(elements->at(i), *m_document);
        if (element && HoldsIdentifier(element->dictionary(), mcid)) return element;
    }
    return std::nullopt;
}

// ---- Accessibility

namespace {

// Declares the PDF/UA identification schema among the packet's PDF/A
// extension schemas, so that PDF/A validation accepts pdfuaid:part; a packet
// that declares it already (a document saved before) keeps its one entry.
void declarePdfUaSchema(PDF::CDocument& document, XMP::CPacket* packet) {
    // A null packet is allowed and ends the work here, so the caller can pass on what GetXmp
    // returns unchecked.
    XMP::CMeta* root = packet != nullptr ? packet->GetMetadata() : nullptr;
    PDF::CXMPEnvironment* environment = document.GetXMPEnvironment();
    if (root == nullptr || environment == nullptr) return;
    // This pool is a scratch list: it is filled from the packet's own declarations just to see
    // whether the schema is among them.
    const ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> declared(
        new XMP::CSchemaDescriptionPool(environment->GetUriPool(), false));
    XMP::CSchemaParser parser;
    parser.ExtractSchemas(*root, declared.Get());
    if (declared->GetSchemaDescription(root->GetPredefinedSchema(XMP::eSchemaPDFUAid)) != nullptr) return;
    if (XMP::CSchemaDescriptionPool* schemas = environment->GetXMPSchemas(PDF::CXMPEnvironment::ePDFUA_1))
        XMP::CSchemaXMPGenerator::GenerateXMP(schemas->GetCurrentSchemaMap(), root);
}

}  // namespace

// The document's mark is set even when there is no metadata object, in which case
// isDeclaredAsAccessible still answers false because it wants both.
void declareAsAccessible(PDF::CDocument& document, bool accessible) {
    document.SetMarked(accessible);
    PDF::CMetadata* metadata = document.GetMetadata();
    if (metadata == nullptr) return;
    metadata->SetAccessible(accessible, PDF::CMetadata::eCreateXmp);
    // Runs after SetAccessible, which is asked to create the packet the schema is added to.
    // Withdrawing the declaration does not touch the schema entry.
    if (accessible) declarePdfUaSchema(document, metadata->GetXmp(false));
}

bool isDeclaredAsAccessible(PDF::CDocument& document) {
    const PDF::CMetadata* metadata = document.GetMetadata();
    return document.IsMarked() && metadata != nullptr && metadata->GetAccessible();
}

}  // namespace cvrn
