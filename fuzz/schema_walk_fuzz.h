// The walk that schema_walk_fuzzer feeds, the schema's tests run and the
// comparison with pikepdf prints: a file's object graph from its catalog,
// asking the typed schema as the queued copier does. Each value is visited
// with a context; each dictionary entry and array element takes the context
// that the Get of the visiting context (cast to CTX::CDict or CTX::CArray)
// answers; a reference stores the context on top with the queued object.
// The visited set holds objects with their contexts: an object is walked
// once for each context it is reached with, so that one met first where
// nothing types it (a destination, say) is still typed where the schema
// knows it, and a caller sees every context an object was reached with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfcontext.h"

namespace PDF::Fuzzing {

// The contexts each numbered object was reached with (null: none), and how
// many direct values the walk visited.
struct CSchemaWalk {
    std::map<int, std::set<CTX::IContext*>> contexts;
    long long values = 0;
};

// The context of a dictionary entry or array element under context, as the
// copier asks: null unless context is of the value's shape.
inline CTX::IContext* ContextOfEntry(CTX::IContext* context, const char* key, CObject* value) {
    const auto* dictionary = dynamic_cast<const CTX::CDict*>(context);
    return dictionary != nullptr ? dictionary->Get(key, value) : nullptr;
}
inline CTX::IContext* ContextOfElement(CTX::IContext* context, int index, CObject* value) {
    const auto* array = dynamic_cast<const CTX::CArray*>(context);
    return array != nullptr ? array->Get(index, value) : nullptr;
}

inline CSchemaWalk WalkSchema(CFile& file) {
    CSchemaWalk walk;
    // Each item a value with the context it is visited with; the direct
    // values of one object go on the stack, references to the queue.
    std::vector<std::pair<CObjectPtr, CTX::IContext*>> stack;
    std::vector<std::pair<CObjectPtr, CTX::IContext*>> queue;
    const auto visit = [&](const CObjectPtr& value, CTX::IContext* context) {
        if (value == nullptr) return;
        if (value->IsReference()) {
            if (walk.contexts[value->GetObjNumber()].insert(context).second)
                queue.emplace_back(value, context);
        } else {
            stack.emplace_back(value, context);
        }
    };
    visit(file.GetRoot(), &CTX::CUnique<CTX::CCatalog>::m_instance);
    for (std::size_t next = 0; next < queue.size(); ++next) {
        stack.push_back(queue[next]);
        while (!stack.empty()) {
            auto [value, context] = std::move(stack.back());
            stack.pop_back();
            ++walk.values;
            // A queued object is seen through to its value.
            CObject* held = value.Get();
            if (held->IsDictionary()) {
                for (int p = held->GetBegin(); p != held->GetEnd(); p = held->GetNext(p)) {
                    const CObjectPtr entry = held->GetValue(p);
                    visit(entry, ContextOfEntry(context, held->GetKey(p), entry.Get()));
                }
            } else if (held->IsArray()) {
                for (int index = 0; index < held->GetSize(); ++index) {
                    const CObjectPtr element = held->GetAt(index);
                    visit(element, ContextOfElement(context, index, element.Get()));
                }
            }
        }
    }
    return walk;
}

inline int FuzzSchemaWalk(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false)) return 0;
    // An encrypted file keeps its object streams closed until the handler
    // opens, which most do with the empty password; the rest is walked all
    // the same.
    file.Authenticate(CTextString());
    WalkSchema(file);
    return 0;
}

}  // namespace PDF::Fuzzing
