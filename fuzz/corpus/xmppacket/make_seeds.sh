#!/bin/sh
# Makes the seeds of xmppacket_fuzzer from the packet fixtures of the tests:
# each packet read tolerantly with its encoding detected (first byte 0) and
# strictly (first byte 1), and a UTF-16LE copy with byte-order mark and a
# UTF-32BE copy without, both made by iconv (Debian package libc-bin).
set -e
cd "$(dirname "$0")"
data=../../../tests/data
for packet in "$data"/rdf/packets/*.xmp "$data"/xml/tree/gs-pdfa2.xmp "$data"/xml/tree/hand-written.xmp; do
  name=$(basename "$packet" .xmp)
  { printf '\000'; cat "$packet"; } > "$name-0"
  { printf '\001'; cat "$packet"; } > "$name-1"
done
{ printf '\000\377\376'; iconv -f UTF-8 -t UTF-16LE "$data"/rdf/packets/source-rich.xmp; } > source-rich-utf16le
{ printf '\000'; iconv -f UTF-8 -t UTF-32BE "$data"/rdf/packets/exiftool-tags.xmp; } > exiftool-tags-utf32be
# The PDF/A packets validated with the PDF/A options (upper bits 7), tolerantly,
# and with every option strictly (upper bits 15).
for packet in "$data"/cvrnxmp/pdfa/lo-pdfa2.xmp "$data"/cvrnxmp/pdfa/pdfx-pdfa2.xmp; do
  name=$(basename "$packet" .xmp)
  { printf '\160'; cat "$packet"; } > "$name-options"
  { printf '\361'; cat "$packet"; } > "$name-strict"
done
# An extension schema with a structure type, required fields, validateAs and
# a deprecated property, and values using them.
{ printf '\160'; cat <<'XMP'
<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>
<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''
 xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/' xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'
 xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#' xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#'
 xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#' xmlns:c='http://ns.calvorin.com/ns/pdfa/schema/custom#'
 xmlns:ex='http://example.com/ns/ex/' xmlns:pt='http://example.com/ns/pt/'>
<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>
<pdfaSchema:schema>Example</pdfaSchema:schema><pdfaSchema:namespaceURI>http://example.com/ns/ex/</pdfaSchema:namespaceURI>
<pdfaSchema:prefix rdf:parseType='Resource'><rdf:value>ex</rdf:value><c:required>True</c:required></pdfaSchema:prefix>
<pdfaSchema:property><rdf:Seq>
<rdf:li rdf:parseType='Resource'><pdfaProperty:name>spot</pdfaProperty:name><pdfaProperty:valueType>bag Spot</pdfaProperty:valueType>
<pdfaProperty:category>internal</pdfaProperty:category><pdfaProperty:description>d</pdfaProperty:description></rdf:li>
<rdf:li rdf:parseType='Resource'><pdfaProperty:name>count</pdfaProperty:name>
<pdfaProperty:valueType rdf:parseType='Resource'><rdf:value>Text</rdf:value><c:validateAs>Integer</c:validateAs></pdfaProperty:valueType>
<pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>d</pdfaProperty:description></rdf:li>
<rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><pdfaProperty:name>old</pdfaProperty:name>
<pdfaProperty:valueType>Integer</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category>
<pdfaProperty:description>d</pdfaProperty:description></rdf:value><c:useInstead rdf:parseType='Resource'>
<c:schemaURI>http://example.com/ns/ex/</c:schemaURI><c:name>count</c:name><c:required>False</c:required></c:useInstead></rdf:li>
</rdf:Seq></pdfaSchema:property><pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource'>
<pdfaType:type>Spot</pdfaType:type><pdfaType:namespaceURI>http://example.com/ns/pt/</pdfaType:namespaceURI>
<pdfaType:prefix>pt</pdfaType:prefix><pdfaType:description>d</pdfaType:description><pdfaType:field><rdf:Seq>
<rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><pdfaField:name>x</pdfaField:name>
<pdfaField:valueType>Real</pdfaField:valueType><pdfaField:description>d</pdfaField:description></rdf:value>
<c:required>True</c:required></rdf:li><rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'>
<pdfaField:name>y</pdfaField:name><pdfaField:valueType>closed choice of Real</pdfaField:valueType>
<pdfaField:description>d</pdfaField:description></rdf:value><c:required>TrueIfStrict</c:required></rdf:li>
</rdf:Seq></pdfaType:field></rdf:li></rdf:Seq></pdfaSchema:valueType></rdf:li></rdf:Bag></pdfaExtension:schemas>
<ex:spot><rdf:Bag><rdf:li rdf:parseType='Resource'><pt:x>1.5</pt:x><pt:y> 2</pt:y></rdf:li></rdf:Bag></ex:spot>
<ex:count>7</ex:count><ex:old>x</ex:old></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>
XMP
} > extension-custom
# Values the repair mends or drops: an extension schema whose prefix and
# replacement name are markup, a deprecated property, values of the wrong
# form, a language alternative with its default entry last, a bad date and
# a property no schema describes; repaired with the flags for PDF/A
# documents (top bit clear) and for other documents (top bit set).
for first in '\000' '\200'; do
{ printf "$first"; cat <<'XMP'
<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>
<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''
 xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/' xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'
 xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#' xmlns:c='http://ns.calvorin.com/ns/pdfa/schema/custom#'
 xmlns:h='http://example.com/ns/h/' xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'
 xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:u='http://example.com/ns/undescribed/'>
<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>
<pdfaSchema:schema>Hostile</pdfaSchema:schema><pdfaSchema:namespaceURI>http://example.com/ns/h/</pdfaSchema:namespaceURI>
<pdfaSchema:prefix>p x="1"&gt;&lt;evil/&gt;&lt;q</pdfaSchema:prefix>
<pdfaSchema:property><rdf:Seq>
<rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><pdfaProperty:name>old</pdfaProperty:name>
<pdfaProperty:valueType>Integer</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category>
<pdfaProperty:description>d</pdfaProperty:description></rdf:value><c:useInstead rdf:parseType='Resource'>
<c:schemaURI>http://example.com/ns/h/</c:schemaURI><c:name>a&gt;&lt;evil/&gt;&lt;b</c:name><c:required>False</c:required></c:useInstead></rdf:li>
<rdf:li rdf:parseType='Resource'><pdfaProperty:name>tags</pdfaProperty:name><pdfaProperty:valueType>bag Text</pdfaProperty:valueType>
<pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>d</pdfaProperty:description></rdf:li>
</rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>
<h:old> +42 </h:old><h:tags>a</h:tags><pdf:Title>T</pdf:Title><dc:title><rdf:Alt><rdf:li xml:lang='de'>D</rdf:li>
<rdf:li>T</rdf:li><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>
<dc:creator><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></dc:creator><xmp:CreateDate>20261217</xmp:CreateDate>
<xmp:ModifyDate>2026-13-45</xmp:ModifyDate><u:any>1</u:any></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>
XMP
} > "repair-$(printf "$first" | od -An -tu1 | tr -d ' ')"
done
