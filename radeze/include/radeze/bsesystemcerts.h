// Trusted roots that the operating system hands over as DER certificates
// (the macOS keychain): one process-wide list, filled when the TLS module
// starts, put into the store of every TLS context made afterwards, and freed
// when the module ends.
//
// The list is written only by the module's start and end, which the library
// registry runs under its lock; contexts read it without a lock afterwards.
#pragma once

#include <span>
#include <vector>

#include "radeze/bsebuffer.h"

struct x509_st;
struct x509_store_st;

namespace ZAZ {

using TDerCertificate = std::vector<unsigned char>;

// The certificates, in the order the system listed them; the list owns them.
extern CBuffer<x509_st*, false, 1ul> g_systemCerts;

namespace detail {

// Appends the certificates among certificates that the engine reads and
// takes for a CA to the list, in order, and answers how many. Bytes the
// engine cannot read are skipped silently; a certificate that is no CA is
// skipped with an info line, since every certificate in a store is a trust
// anchor and a trusted leaf or intermediate would end any chain.
int AddSystemCertificates(std::span<const TDerCertificate> certificates);
// Adds each certificate of the list to store, in order; the store takes
// references of its own.
void InstallSystemCertificates(x509_store_st* store);
// Frees each certificate of the list and empties it.
void FreeSystemCertificates();

}  // namespace detail
}  // namespace ZAZ
