// Distinguished names (the subject and issuer Names of certificates) as one
// line of text in the manner of RFC 4514, for showing names and for telling
// names apart by their texts.
//
// The relative distinguished names are written in the order the Name stores
// them (not reversed as RFC 4514 writes them), with the short names of the
// usual attribute types and the dotted identifier of any other type. Values
// are their texts, escaped: every space and "#" is escaped wherever it
// stands, so that equal texts mean equal values. Nothing here fails or
// touches the last error.
#pragma once

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace SIG {

using TUtf16 = ZAZ::CBasicString<unsigned short>;

// The text of a Name: the attributes joined by `separator` between
// relative distinguished names and by "+" within a multi-valued one. An
// attribute whose type gives no text is left out; a value without text
// (an OCTET STRING, a missing value) is written empty. A null name gives the
// empty text.
TUtf16 GetRfc4514DN(const ZAZ::CObjectPtr<CDataValue>& name, TUtf16 separator);

// One attribute value with the characters RFC 4514 treats as special
// escaped: a backslash before the backslash, space, '"', '#', '+', ',', ';',
// '<', '=' and '>'; NUL, carriage return and line feed as a backslash and
// two hexadecimal digits ("\00", "\0D", "\0A"). Every other unit is copied.
TUtf16 Rfc4514escape(const TUtf16& value);

}  // namespace SIG
