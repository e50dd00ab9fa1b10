/*
 * Walks graphs of PDF objects and builds two jobs on that walk: copying objects into another file,
 * and reducing each indirect object to a 32-bit digest. OnTraverse picks a handler by type; array
 * and dictionary handlers call back into it for their contents, so a job replaces just the
 * handlers it cares about. Indirect objects are where cycles and deep chains arise. The copier
 * relies on the output file to say whether an object is new and on a nesting limit with a waiting
 * list. The digest computer keeps its own stack of pending objects and marks their records before
 * following references.
 */
#include "zidive/file/pdftraverser.h"

#include <cstdlib>
#include <cstring>

#include "file/pdfgenerator.h"
#include "radeze/bsehashcrc32.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// ------------------------------------------------------------ default walk

CObjectPtr CObjectTraverser::OnTraverse(const CObjectPtr& value) {
    // A null pointer is dispatched like a null object, so OnNullObject may receive nullptr and
    // must not dereference it.
    switch (value != nullptr ? value->GetType() : eNull) {
        case eNull:
            return OnNullObject(value);
        case eBoolean:
            return OnBooleanObject(value);
        case eInteger:
            return OnIntegerObject(value);
        case eReal:
            return OnRealObject(value);
        case eString:
            return OnStringObject(value);
        case eName:
            return OnNameObject(value);
        case eArray:
            return OnArrayObject(value);
        case eDictionary:
            return OnDictionaryObject(value);
        case eStream:
            return OnStreamObject(value);
        case eIndirect:
            return OnIndirectObject(value);
    }
    return value;
}

CObjectPtr CObjectTraverser::OnNullObject(const CObjectPtr& value) {
    return value;
}

CObjectPtr CObjectTraverser::OnBooleanObject(const CObjectPtr& value) {
    return value;
}

CObjectPtr CObjectTraverser::OnIntegerObject(const CObjectPtr& value) {
    return value;
}

CObjectPtr CObjectTraverser::OnRealObject(const CObjectPtr& value) {
    return value;
}

CObjectPtr CObjectTraverser::OnStringObject(const CObjectPtr& value) {
    return value;
}

CObjectPtr CObjectTraverser::OnNameObject(const CObjectPtr& value) {
    return value;
}

CObjectPtr CObjectTraverser::OnStreamObject(const CObjectPtr& value) {
    return value;
}

CObjectPtr CObjectTraverser::OnArrayObject(const CObjectPtr& value) {
    // The size is read once and the handlers' results are dropped: this walk visits elements but
    // replaces none.
    const int size = value->GetSize();
    for (int index = 0; index < size; ++index) OnArrayElement(index, value->GetAt(index));
    return value;
}

CObjectPtr CObjectTraverser::OnDictionaryObject(const CObjectPtr& value) {
    const int end = value->GetEnd();
    for (int position = value->GetBegin(); position != end; position = value->GetNext(position))
        OnDictionaryElement(value->GetKey(position), value->GetValue(position));
    return value;
}

CObjectPtr CObjectTraverser::OnArrayElement(int, const CObjectPtr& value) {
    return OnTraverse(value);
}

CObjectPtr CObjectTraverser::OnDictionaryElement(const char*, const CObjectPtr& value) {
    return OnTraverse(value);
}

CObjectPtr CObjectTraverser::OnIndirectObject(const CObjectPtr& value) {
    // The insertion comes before the walk, so a reference back to this object finds it in
    // m_entered and the walk of a cycle ends. A locked object is skipped without being recorded,
    // because the lock is tested first; a later reference can still enter it.
    if (value == nullptr || value->IsLocked() || !m_entered.insert(value.Get()).second) return value;
    EnterObject(value, value);
    return value;
}

// Bounds the call stack on long reference chains. With a limit of 3 and a chain of five objects, 1
// to 3 are entered inside each other and 4 is queued; once 1 is finished, 4 is entered from the
// loop and 5 inside it.
void CObjectTraverser::EnterObject(const CObjectPtr& source, const CObjectPtr& target) {
    if (m_nNesting >= kMaxNesting) {
        m_waiting.emplace_back(source, target);
        return;
    }
    Enter(source, target);
    // Only the outermost call empties the list. Calls nested in the loop's own Enter see a count
    // above zero and return here, so the loop does not recurse; what they queue is picked up by
    // its next round.
    if (m_nNesting != 0) return;
    while (!m_waiting.empty()) {
        // Taken out of the list before entering, since Enter may append to m_waiting and move its
        // elements. The pair also keeps both objects referenced meanwhile.
        const std::pair<CObjectPtr, CObjectPtr> next = std::move(m_waiting.back());
        m_waiting.pop_back();
        Enter(next.first, next.second);
    }
}

void CObjectTraverser::Enter(const CObjectPtr& source, const CObjectPtr& target) {
    ++m_nNesting;
    OnEnterObject(source, target);
    --m_nNesting;
}

void CObjectTraverser::OnEnterObject(const CObjectPtr& source, const CObjectPtr&) {
    // The lock spans both walks, so OnIndirectObject turns away references that lead back here.
    source->Lock();
    OnTraverse(source->GetValueObject());
    OnTraverse(source->GetStreamObject());
    source->Unlock();
}

// ----------------------------------------------------------------- copying

CObjectCopier::CObjectCopier(CFile* input, CFile* output, TObjStmCategory category) : m_category(category) {
    Init(input, output);
}

void CObjectCopier::Init(CFile* input, CFile* output) {
    m_pInput = input;
    m_pOutput = output;
    // Without both files nothing is registered; with no output file, OnIndirectObject then yields
    // null for each reference.
    if (input == nullptr || output == nullptr) return;
    output->AddInputFile(input);
    input->AddOutputFile(output);
}

// Only containers are rebuilt. Scalars and streams come back from the default handlers as the
// source's own objects, and those pointers are passed to the copy.
CObjectPtr CObjectCopier::OnArrayObject(const CObjectPtr& value) {
    CObjectPtr copy = new CArrayObject();
    const int size = value->GetSize();
    // Sized up front so that each element keeps its index, including those whose copy is null.
    copy->SetSize(size);
    for (int index = 0; index < size; ++index) copy->SetAt(index, OnArrayElement(index, value->GetAt(index)));
    return copy;
}

CObjectPtr CObjectCopier::OnDictionaryObject(const CObjectPtr& value) {
    CObjectPtr copy = new CDictionaryObject();
    // The end is read again after each entry: a handler may add to the source.
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        copy->AddEntry(key, OnDictionaryElement(key, value->GetValue(position)));
    }
    return copy;
}

// Maps a source object to its counterpart in the output file. The contents are entered only when
// that counterpart was just created, so a second reference, or one from inside a cycle, gets the
// existing object. The result may still be empty if EnterObject queued it, so callers may refer to
// it but not rely on its contents.
CObjectPtr CObjectCopier::OnIndirectObject(const CObjectPtr& value) {
    if (m_pOutput == nullptr || value == nullptr) return CObjectPtr();
    // kNoObjectStream on the copier means that each object keeps its source's category; another
    // value overrides the category for all of them.
    const TObjStmCategory category = m_category == kNoObjectStream ? value->GetObjStmCategory() : m_category;
    bool created = false;
    CObjectPtr output =
        m_pOutput->CreateOutputObject(value->GetFile(), value->GetObjNumber(), created, category);
    if (output != nullptr && created && !output->IsLocked()) EnterObject(value, output);
    return output;
}

void CObjectCopier::OnEnterObject(const CObjectPtr& source, const CObjectPtr& output) {
    output->Lock();
    output->SetValueObject(OnTraverse(source->GetValueObject()));
    output->SetStreamObject(OnTraverse(source->GetStreamObject()));
    output->Unlock();
    // Comes after the value and the stream are both set and the lock is released.
    if (m_bStore) output->Store(true);
    // The copy holds what the graph still needs of the source: a clean source
    // is loaded again when it is next read, so a large graph is not kept
    // twice while it is copied.
    source->Unload();
}

// ----------------------------------------------------------------- digests

void CObjectDigestComputer::Feed(const void* data, std::size_t length) {
    // With no hash function set, the same handlers run without feeding anything, which Start uses
    // to collect references.
    if (m_pHash != nullptr && length != 0) m_pHash->ContinueHash(data, length);
}

void CObjectDigestComputer::Feed(const char* tag) {
    Feed(tag, std::strlen(tag));
}

void CObjectDigestComputer::FeedNumber(int value) {
    const auto bits = static_cast<unsigned>(value);
    // Lowest byte first whatever the host's byte order: 258 is fed as 02 01 00 00.
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 24)};
    Feed(bytes, sizeof bytes);
}

CObjectPtr CObjectDigestComputer::OnNullObject(const CObjectPtr& value) {
    Feed("null");
    return value;
}

CObjectPtr CObjectDigestComputer::OnBooleanObject(const CObjectPtr& value) {
    Feed("bool");
    FeedNumber(value->GetBooleanValue() ? -1 : 0);
    return value;
}

CObjectPtr CObjectDigestComputer::OnIntegerObject(const CObjectPtr& value) {
    char text[100];
    // Integers and reals share this tag, so the two digest alike when their texts are equal.
    Feed("num");
    Feed(CGenerator::ltoa(value->GetIntegerValue(), text, sizeof text, false));
    return value;
}

CObjectPtr CObjectDigestComputer::OnRealObject(const CObjectPtr& value) {
    char text[100];
    Feed("num");
    Feed(CGenerator::ftoa(value->GetRealValue(), text, sizeof text));
    return value;
}

CObjectPtr CObjectDigestComputer::OnStringObject(const CObjectPtr& value) {
    Feed("string");
    const CString& bytes = value->GetStringValue();
    Feed(bytes.GetData(), static_cast<std::size_t>(bytes.GetLength()));
    return value;
}

CObjectPtr CObjectDigestComputer::OnNameObject(const CObjectPtr& value) {
    Feed("name");
    if (const char* name = value->GetName()) Feed(name);
    return value;
}

CObjectPtr CObjectDigestComputer::OnArrayObject(const CObjectPtr& value) {
    const int size = value->GetSize();
    Feed("array");
    // The count goes ahead of the elements, so nested arrays that hold the same elements grouped
    // differently feed different bytes.
    FeedNumber(size);
    for (int index = 0; index < size; ++index) OnTraverse(value->GetAt(index));
    return value;
}

CObjectPtr CObjectDigestComputer::OnDictionaryObject(const CObjectPtr& value) {
    // Key order and the entry "Name" (a resource's own name) do not count.
    std::vector<CKeyEntry> entries;
    const int end = value->GetEnd();
    for (int position = value->GetBegin(); position != end; position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        if (key != nullptr && std::strcmp(key, "Name") != 0) entries.push_back({position, key});
    }
    // Sorting makes the feed independent of storage order: B=1, A=2 and Name=X feed a count of 2,
    // then A with 2, then B with 1. An empty vector may have a null data pointer, hence the guard.
    if (!entries.empty()) std::qsort(entries.data(), entries.size(), sizeof(CKeyEntry), compare_key);
    Feed("dict");
    FeedNumber(static_cast<int>(entries.size()));
    for (const CKeyEntry& entry : entries) {
        Feed("entry");
        Feed(entry.szKey);
        OnTraverse(value->GetValue(entry.nPosition));
    }
    return value;
}

CObjectPtr CObjectDigestComputer::OnStreamObject(const CObjectPtr& value) {
    Feed("stream");
    if (m_pHash != nullptr) {
        const CByteStreamPtr data = value->GetStream();
        // The data are hashed from their start; if the stream is absent or cannot be reset, just
        // the two tags are fed.
        if (data != nullptr && data->Reset())
            m_pHash->ContinueHash(data.Get(), ZAZ::CHashFunction::kWholeStream);
    }
    Feed("endstream");
    return value;
}

// An object whose digest is under way: its loaded value is held until its
// digest is computed, after those of the objects it refers to.
struct CObjectDigestComputer::CPendingDigest {
    CObjectPtr object;
    // Held while further records are looked up, so the records must not move until this digest is
    // finished.
    CDigestEntry* entry;
    CObjectPtr value;
    CObjectPtr stream;
    // Every reference of the value in the order the digest feeds them.
    std::vector<CObjectPtr> references;
    // Index of the next reference to look at; once it equals the size of references, the digest
    // can be computed.
    std::size_t nNext = 0;
};

CObjectPtr CObjectDigestComputer::OnIndirectObject(const CObjectPtr& value) {
    // While Start collects, a reference is only noted, not followed, which keeps that walk within
    // one object.
    if (m_pReferences != nullptr) {
        m_pReferences->push_back(value);
        return value;
    }
    CDigestEntry* entry = GetEntry(value != nullptr ? value->GetObjNumber() : 0);
    if (entry == nullptr) return value;
    // An object number of -1 marks a record whose digest has not been started.
    if (entry->nObjNumber == -1) ComputeDigests(value, entry);
    if (m_pHash != nullptr) {
        Feed("obj");
        // The referenced object's digest is fed, not its number, so equal structures can match
        // although their objects are numbered differently.
        FeedNumber(static_cast<int>(entry->nDigest));
    }
    return value;
}

// Depth first, as digesting each reference where it is fed would: an object
// is started (its record marked, so that references back into it feed the
// record as it stands) when the walk of its referrer reaches it, and its
// digest is computed once every object it starts in turn has one.
void CObjectDigestComputer::ComputeDigests(const CObjectPtr& object, CDigestEntry* entry) {
    // Set aside because Start must walk without a hash and Finish installs its own; the caller's
    // hash continues afterwards where it stopped.
    ZAZ::CHashFunction* const outer = std::exchange(m_pHash, nullptr);
    // An explicit stack, so the length of a reference chain does not use up the call stack. For A
    // and B referring to each other, A is started, then B; B finds A marked and finishes first
    // with A's record as it stands, then A finishes with B's digest.
    std::vector<CPendingDigest> pending;
    Start(pending, object, entry);
    while (!pending.empty()) {
        CPendingDigest& top = pending.back();
        if (top.nNext == top.references.size()) {
            Finish(top);
            pending.pop_back();
            continue;
        }
        // A copy, because Start appends to pending and may move its elements; top must not be used
        // after that call.
        const CObjectPtr reference = top.references[top.nNext++];
        CDigestEntry* referenced = GetEntry(reference != nullptr ? reference->GetObjNumber() : 0);
        if (referenced != nullptr && referenced->nObjNumber == -1) Start(pending, reference, referenced);
    }
    m_pHash = outer;
}

void CObjectDigestComputer::Start(std::vector<CPendingDigest>& pending, const CObjectPtr& object,
                                  CDigestEntry* entry) {
    // Marked before the references are examined, so that an object referring to itself is not
    // started twice.
    entry->nObjNumber = object->GetObjNumber();
    CPendingDigest& digest = pending.emplace_back();
    digest.object = object;
    digest.entry = entry;
    digest.value = object->GetValueObject();
    if (object->IsStream()) digest.stream = object->GetStreamObject();
    // The same walk as the digest's, without a hash function: it feeds
    // nothing and reads no stream data.
    m_pReferences = &digest.references;
    OnTraverse(digest.value);
    if (object->IsStream()) OnTraverse(digest.stream);
    m_pReferences = nullptr;
}

// CRC-32: the digest only narrows the objects that are compared in full
// (see COutputDigests::GetSameObject), so it needs no cryptographic
// strength, and a cryptographic hash here cost a small copy's process
// half of its time in loading and starting the crypto library.
void CObjectDigestComputer::Finish(CPendingDigest& digest) {
    ZAZ::CHashCRC32 crc;
    crc.BeginHash();
    m_pHash = &crc;
    OnTraverse(digest.value);
    if (digest.object->IsStream()) OnTraverse(digest.stream);
    // Cleared again so that the next Start collects references without feeding this local hash.
    m_pHash = nullptr;
    unsigned char bytes[4] = {};
    crc.EndHash(bytes);
    // Assembled lowest byte first on every host: 78 56 34 12 becomes 0x12345678.
    digest.entry->nDigest = static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8 |
                            static_cast<unsigned>(bytes[2]) << 16 | static_cast<unsigned>(bytes[3]) << 24;
    // Let go of the value first, so that the object can drop it.
    digest.value = nullptr;
    digest.stream = nullptr;
    digest.object->Unload();
}

// Puts records without a digest last and treats them as equal to each other; the rest ascend by
// digest. Unsigned values are compared directly, since 1 minus 0xFFFFFFFF would wrap to 2 and look
// greater.
int CObjectDigestComputer::compare_digest(const void* a, const void* b) {
    const auto& first = *static_cast<const CDigestEntry*>(a);
    const auto& second = *static_cast<const CDigestEntry*>(b);
    const bool firstPending = first.nObjNumber == -1, secondPending = second.nObjNumber == -1;
    if (firstPending || secondPending)
        return static_cast<int>(firstPending) - static_cast<int>(secondPending);
    return first.nDigest < second.nDigest ? -1 : first.nDigest > second.nDigest ? 1 : 0;
}

// For arrays of pointers to records: sorting reorders the pointers and leaves the records in
// place.
int CObjectDigestComputer::compare_digestp(const void* a, const void* b) {
    return compare_digest(*static_cast<const CDigestEntry* const*>(a),
                          *static_cast<const CDigestEntry* const*>(b));
}

int CObjectDigestComputer::compare_object(const void* a, const void* b) {
    const int first = (*static_cast<const CDigestEntry* const*>(a))->nKey;
    const int second = (*static_cast<const CDigestEntry* const*>(b))->nKey;
    // Without the subtraction's overflow for keys of opposite signs.
    return first < second ? -1 : first > second ? 1 : 0;
}

// Compares bytes, regardless of locale. Neither key may be null, which OnDictionaryObject ensures
// by leaving such entries out.
int CObjectDigestComputer::compare_key(const void* a, const void* b) {
    return std::strcmp(static_cast<const CKeyEntry*>(a)->szKey, static_cast<const CKeyEntry*>(b)->szKey);
}

}  // namespace PDF
