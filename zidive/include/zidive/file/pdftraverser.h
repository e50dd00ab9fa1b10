// Walking graphs of PDF values with one handler per kind of value, and the two
// walks built on it: copying a graph into another file and computing digests
// of numbered objects.
//
// Every handler takes the value and returns the result of its step: the value
// itself, a replacement or a copy. Subclasses override single handlers (to
// skip keys, rename resources, follow only some references).
//
// The default walk enters each numbered object once in the life of the
// traverser, however many paths lead to it, so shared graphs are walked in
// linear time; an object locked by someone else (being visited, copied or
// written further up) is not entered, which also breaks cycles. Numbered
// objects nested more than kMaxNesting deep (a long chain of Next links) are
// entered after the object at the top of the walk instead of inside it, so
// that the walk's stack stays bounded.
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "zidive/object/pdfobject.h"

namespace ZAZ {
class CHashFunction;
}

namespace PDF {

class CObjectTraverser {
public:
    // Numbered objects entered inside each other before further ones wait for
    // the top of the walk: real graphs nest a handful deep through their
    // dictionaries, while a chain of thousands of links would exhaust a
    // thread's stack.
    static constexpr int kMaxNesting = 128;

    CObjectTraverser() = default;
    CObjectTraverser(const CObjectTraverser&) = delete;
    CObjectTraverser& operator=(const CObjectTraverser&) = delete;
    virtual ~CObjectTraverser() = default;

    // Starts a walk at value (and is called for every value on the way).
    virtual CObjectPtr OnTraverse(const CObjectPtr& value);
    virtual CObjectPtr OnNullObject(const CObjectPtr& value);
    virtual CObjectPtr OnBooleanObject(const CObjectPtr& value);
    virtual CObjectPtr OnIntegerObject(const CObjectPtr& value);
    virtual CObjectPtr OnRealObject(const CObjectPtr& value);
    virtual CObjectPtr OnStringObject(const CObjectPtr& value);
    virtual CObjectPtr OnNameObject(const CObjectPtr& value);
    virtual CObjectPtr OnDictionaryObject(const CObjectPtr& value);
    virtual CObjectPtr OnArrayObject(const CObjectPtr& value);
    virtual CObjectPtr OnStreamObject(const CObjectPtr& value);
    virtual CObjectPtr OnIndirectObject(const CObjectPtr& value);
    virtual CObjectPtr OnArrayElement(int index, const CObjectPtr& value);
    virtual CObjectPtr OnDictionaryElement(const char* key, const CObjectPtr& value);

protected:
    // Runs OnEnterObject(source, target) now, or, nested too deep, once the
    // numbered object at the top of the walk is done.
    void EnterObject(const CObjectPtr& source, const CObjectPtr& target);
    // The default walk's step into a numbered object: its value and its
    // stream, with the object locked.
    virtual void OnEnterObject(const CObjectPtr& source, const CObjectPtr& target);

private:
    void Enter(const CObjectPtr& source, const CObjectPtr& target);

    // Objects entered so far; each is held by its file's table, which
    // outlives the walk.
    std::unordered_set<const CObject*> m_entered;
    std::vector<std::pair<CObjectPtr, CObjectPtr>> m_waiting;
    int m_nNesting = 0;
};

// Copies a graph from one file into another. Each numbered object of the
// input is copied once per output file: the output file maps input numbers to
// output objects, and an object is mapped before its value is copied, so
// references back into it and further paths to it yield the mapped object.
// Containers are copied; scalars and stream values are shared with the input.
// Each source object is unloaded once copied (a changed one keeps its value).
class CObjectCopier : public CObjectTraverser {
public:
    // Registers the files with each other when both are given. category is
    // the object stream of the copies; kNoObjectStream keeps each source's.
    CObjectCopier(CFile* input, CFile* output, TObjStmCategory category);
    void Init(CFile* input, CFile* output);

    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override;
    CObjectPtr OnArrayObject(const CObjectPtr& value) override;
    // The output file's object for value (empty when it gives none), filled
    // and stored when it is new.
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override;

protected:
    void OnEnterObject(const CObjectPtr& source, const CObjectPtr& target) override;

    // Each newly filled output object is stored at once.
    bool m_bStore = true;
    CFile* m_pInput;
    CFile* m_pOutput;
    TObjStmCategory m_category;
};

// Computes a 32-bit digest of each numbered object's content, in records of
// the caller's table, so that identical objects of two files can be found.
// Dictionaries are digested in key order without their "Name" entry; a
// reference contributes the referenced object's digest, not its content.
class CObjectDigestComputer : public CObjectTraverser {
public:
    // A record of the caller's table.
    struct CDigestEntry {
        int nKey;        // the caller's (compare_object orders by it)
        int nObjNumber;  // whose digest the record holds; -1 until computed
        unsigned nDigest;
    };
    // A dictionary entry as the dictionary step collects it.
    struct CKeyEntry {
        int nPosition;
        const char* szKey;
    };

    CObjectDigestComputer() = default;

    CObjectPtr OnNullObject(const CObjectPtr& value) override;
    CObjectPtr OnBooleanObject(const CObjectPtr& value) override;
    CObjectPtr OnIntegerObject(const CObjectPtr& value) override;
    CObjectPtr OnRealObject(const CObjectPtr& value) override;
    CObjectPtr OnStringObject(const CObjectPtr& value) override;
    CObjectPtr OnNameObject(const CObjectPtr& value) override;
    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override;
    CObjectPtr OnArrayObject(const CObjectPtr& value) override;
    CObjectPtr OnStreamObject(const CObjectPtr& value) override;
    // Computes the object's digest when its record has none yet; inside a
    // digest feeds the referenced object's digest. Objects it refers to that
    // have no digest yet are digested first, from a list of pending objects
    // rather than inside each other, so that a chain of any length keeps the
    // stack flat.
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override;
    // The record of an object number, or null when it is not digested.
    virtual CDigestEntry* GetEntry(int objectNumber) = 0;

    // For qsort and bsearch. Over records: computed ones first, by digest
    // as unsigned numbers.
    static int compare_digest(const void* a, const void* b);
    // The same over pointers to records.
    static int compare_digestp(const void* a, const void* b);
    // Over pointers to records: by their keys.
    static int compare_object(const void* a, const void* b);
    // Over CKeyEntry: byte order of the keys.
    static int compare_key(const void* a, const void* b);

protected:
    // Feeds bytes to the current hash function, when there is one.
    void Feed(const void* data, std::size_t length);
    void Feed(const char* tag);
    void FeedNumber(int value);

    // Not owned; null while no digest is being computed.
    ZAZ::CHashFunction* m_pHash = nullptr;

private:
    struct CPendingDigest;

    void ComputeDigests(const CObjectPtr& object, CDigestEntry* entry);
    void Start(std::vector<CPendingDigest>& pending, const CObjectPtr& object, CDigestEntry* entry);
    void Finish(CPendingDigest& digest);

    // While an object's references are being collected: where they go.
    std::vector<CObjectPtr>* m_pReferences = nullptr;
};

}  // namespace PDF
