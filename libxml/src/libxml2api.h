// libxml2, loaded by its soname on the first use of XML instead of linked:
// with ICU and liblzma, which it brings, its loading cost every process about
// 1.3 ms of processor time, while many hosts (a page copy among them) never
// read or write XML. The functions the wrappers call are looked up once per
// process into one table; the library then stays loaded until the process
// ends, and libxml2 that the host itself loaded is the same one.
#pragma once

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xinclude.h>
#include <libxml/xmlIO.h>

#include <cstddef>
#include <type_traits>

// The functions of libxml2 the wrappers call, by their own names.
#define CVRN_LIBXML2_FUNCTIONS(F)     \
    F(xmlAddChild)                    \
    F(xmlAddPrevSibling)              \
    F(xmlCheckVersion)                \
    F(xmlCtxtReadIO)                  \
    F(xmlDeregisterNodeDefault)       \
    F(xmlDocCopyNode)                 \
    F(xmlDocGetRootElement)           \
    F(xmlEncodeSpecialChars)          \
    F(xmlFirstElementChild)           \
    F(xmlFreeDoc)                     \
    F(xmlFreeNode)                    \
    F(xmlFreeNs)                      \
    F(xmlFreeParserCtxt)              \
    F(xmlFreeProp)                    \
    F(xmlGetDocEntity)                \
    F(xmlGetExternalEntityLoader)     \
    F(xmlGetLastChild)                \
    F(xmlGetLineNo)                   \
    F(xmlHasNsProp)                   \
    F(xmlHasProp)                     \
    F(xmlInitParser)                  \
    F(xmlIsBlankNode)                 \
    F(xmlLastElementChild)            \
    F(xmlNewCDataBlock)               \
    F(xmlNewChild)                    \
    F(xmlNewDoc)                      \
    F(xmlNewDocComment)               \
    F(xmlNewDocFragment)              \
    F(xmlNewDocNode)                  \
    F(xmlNewDocPI)                    \
    F(xmlNewDocText)                  \
    F(xmlNewNs)                       \
    F(xmlNewParserCtxt)               \
    F(xmlNextElementSibling)          \
    F(xmlNodeDumpOutput)              \
    F(xmlNodeGetBase)                 \
    F(xmlNodeGetContent)              \
    F(xmlNodeGetLang)                 \
    F(xmlNodeSetContent)              \
    F(xmlNodeSetLang)                 \
    F(xmlNodeSetName)                 \
    F(xmlOutputBufferClose)           \
    F(xmlOutputBufferCreateIO)        \
    F(xmlPreviousElementSibling)      \
    F(xmlReconciliateNs)              \
    F(xmlRemoveProp)                  \
    F(xmlReplaceNode)                 \
    F(xmlSAX2Characters)              \
    F(xmlSAX2GetColumnNumber)         \
    F(xmlSAX2GetLineNumber)           \
    F(xmlSAX2IgnorableWhitespace)     \
    F(xmlSAX2Reference)               \
    F(xmlSearchNs)                    \
    F(xmlSetExternalEntityLoader)     \
    F(xmlSetNs)                       \
    F(xmlSetNsProp)                   \
    F(xmlSetProp)                     \
    F(xmlStopParser)                  \
    F(xmlStrEqual)                    \
    F(xmlStrdup)                      \
    F(xmlThrDefDeregisterNodeDefault) \
    F(xmlUnlinkNode)                  \
    F(xmlUnsetProp)                   \
    F(xmlValidateNCName)              \
    F(xmlXIncludeProcessTreeFlags)

namespace XML {

// A global of libxml2 read at every use, since the host may set its own:
// built for threads, libxml2 keeps one per thread behind a function that
// answers its address.
template <class T, bool kPerThread>
struct CXmlGlobal {
    using TAddress = std::conditional_t<kPerThread, T* (*)(), T*>;
    T Get() const {
        if constexpr (kPerThread) {
            return *address();
        } else {
            return *address;
        }
    }
    TAddress address = nullptr;
};

#ifdef LIBXML_THREAD_ENABLED
constexpr bool kXmlThreadGlobals = true;
#else
constexpr bool kXmlThreadGlobals = false;
#endif
#if defined(LIBXML_THREAD_ENABLED) && defined(LIBXML_THREAD_ALLOC_ENABLED)
constexpr bool kXmlThreadAllocators = true;
#else
constexpr bool kXmlThreadAllocators = false;
#endif

struct CLibXml2 {
#define CVRN_LIBXML2_MEMBER(name) decltype(&::name) name = nullptr;
    CVRN_LIBXML2_FUNCTIONS(CVRN_LIBXML2_MEMBER)
#undef CVRN_LIBXML2_MEMBER
    CXmlGlobal<xmlFreeFunc, kXmlThreadAllocators> free;
    // xmlMallocFunc without its allocation-size attribute, which a template
    // argument cannot carry.
    CXmlGlobal<void* (*)(std::size_t), kXmlThreadAllocators> mallocAtomic;
    // This thread's hook called for every node freed.
    CXmlGlobal<xmlDeregisterNodeFunc, kXmlThreadGlobals> deregisterNodeDefaultValue;
};

// Loads libxml2 on the first call and answers whether it is loaded with every
// function and global the wrappers use; a failure is logged once and stays.
bool LoadLibXml2();
// The functions of the loaded libxml2; only once LoadLibXml2 answered true.
const CLibXml2& LibXml2();

}  // namespace XML
