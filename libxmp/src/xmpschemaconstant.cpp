/*
 * Builds pools of XMP schema descriptions from constant tables, a new pool for each call of a
 * CreateSchemas function. Such a function picks a table of schemas and a variant mask and passes
 * them to BuildSet, which creates the pool and lets a CSetBuilder walk the table. For each schema
 * row kept, the builder interns the namespace URI, adds the properties, then the types with their
 * fields, and last hands the filled schema to the pool. Rows refer to types by name in plain text,
 * so a property and the type it uses may stand in different schemas.
 */
#include "cvrnxmp/xmpschemaconstant.h"

#include <span>

namespace XMP {

namespace {

// The tables use char16_t so that u"" literals can fill them, while the library calls take
// unsigned short. The pointer is reinterpreted and nothing is copied, so the result lives as long
// as the literal. Null stays null, which the optional columns rely on. A reinterpret_cast is not
// allowed in a constant expression, so the cast is made while a set is built and not inside the
// constexpr tables.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

constexpr auto kInt = IPropertyDescription::eInternal;
constexpr auto kExt = IPropertyDescription::eExternal;
// A third value for the required column beside 0 and 1. It goes on to CreateField as it is, so
// turning the column into a bool would make it equal to 1 and lose the difference.
constexpr TBool kStrict = 2;

// Rows belong to one or both variants of a table: the XMP editions 2004-01
// (A) and 2005-06 (B), or the PDF/A-1 (A) and PDF/A-2 and -3 (B) sets.
enum TVariants : unsigned { kA = 1, kB = 2, kAB = 3 };

// Rows are written by position, so the order of the members is part of the table format: a new
// member belongs at the end, with a default. To set a late column the earlier ones must be spelled
// out, as in the Label row, where nullptr, nullptr, 0 fill useInstead, description and required
// before kB.
struct SProperty {
    const char16_t* name;
    const char16_t* type;
    IPropertyDescription::TCategory category;
    // The part before the colon is a schema prefix looked up in the table being built, not a
    // namespace. Null means there is no replacement.
    const char16_t* useInstead = nullptr;  // "prefix:name" of the replacement
    const char16_t* description = nullptr;
    TBool required = 0;
    // A bit mask, not an edition number: a row is kept when it shares a bit with the variant being
    // built. A property that differs between the variants has two rows of the same name, one kA
    // and one kB.
    unsigned variants = kAB;
};

// Unlike a property, a field has no category and no replacement, so the fourth column here is
// required and the fifth is variants. Rows can't be moved between property and field tables
// without reordering them.
struct SField {
    const char16_t* name;
    const char16_t* type;
    const char16_t* description = nullptr;
    TBool required = 0;
    unsigned variants = kAB;
};

// Selects the branch in CSetBuilder::AddType and thereby which members of SType are read: builtin
// for eBuiltin, name for eSimple, and the rest of the descriptive members for eStruct.
enum class TTypeKind { eBuiltin, eSimple, eStruct };

// A named type of a schema. A structure without namespace of its own takes
// the schema's.
struct SType {
    TTypeKind kind;
    CBuiltinTypeDescription::TType builtin = CBuiltinTypeDescription::eNone;
    const char16_t* name = nullptr;
    const char16_t* namespaceUri = nullptr;
    const char16_t* prefix = nullptr;
    // A view of a field table, not a copy. The tables are constants at namespace scope, so the
    // view stays valid for the whole run.
    std::span<const SField> fields = {};
    const char16_t* description = nullptr;
    bool prefixRequired = false;
    unsigned variants = kAB;
};

// Ties the property and type tables of one namespace together. The mask in variants is tested
// before any row of the schema is looked at, so a kB schema may leave its own rows at kAB and
// still stay out of an A set.
struct SSchema {
    const char16_t* name;
    const char16_t* namespaceUri;
    const char16_t* prefix;
    // Properties come before types here and are also added in that order.
    std::span<const SProperty> properties;
    std::span<const SType> types = {};
    bool prefixRequired = false;
    // Passed along with each property of the schema, including those without a replacement. The
    // TIFF row of kXmpSchemas is the one that sets it to false.
    bool useInsteadRequired = true;
    unsigned variants = kAB;
};

// The enum value alone identifies the type, so name, namespace and prefix stay null. AddType must
// not read them for this kind.
constexpr SType Builtin(CBuiltinTypeDescription::TType type, unsigned variants = kAB) {
    return {TTypeKind::eBuiltin, type, nullptr, nullptr, nullptr, {}, nullptr, false, variants};
}

// The remaining members take their defaults, so a simple type belongs to both variants.
constexpr SType Simple(const char16_t* name) {
    return {TTypeKind::eSimple, CBuiltinTypeDescription::eNone, name};
}

// For structures without a description whose prefix is not marked as required. The variants
// argument comes last, after the fields, although two further members lie between them in SType;
// the nulls and false below fill that gap.
constexpr SType Struct(const char16_t* name, const char16_t* namespaceUri, const char16_t* prefix,
                       std::span<const SField> fields, unsigned variants = kAB) {
    return {TTypeKind::eStruct,
            CBuiltinTypeDescription::eNone,
            name,
            namespaceUri,
            prefix,
            fields,
            nullptr,
            false,
            variants};
}

// Used where a description or prefixRequired is needed. It has no variants argument, so these
// structures belong to both variants, and a difference between variants has to be made in their
// field rows.
constexpr SType DescribedStruct(const char16_t* name, const char16_t* description,
                                const char16_t* namespaceUri, const char16_t* prefix,
                                std::span<const SField> fields, bool prefixRequired = false) {
    return {
        TTypeKind::eStruct, CBuiltinTypeDescription::eNone, name, namespaceUri, prefix, fields, description,
        prefixRequired};
}

// ------------------------------------------------------------- XMP schemas

constexpr const char16_t* kDcNs = u"http://purl.org/dc/elements/1.1/";
// Namespace URIs identify schemas by their exact text, so the closing slash or hash sign is part
// of the name and must not be trimmed.
constexpr const char16_t* kXmpNs = u"http://ns.adobe.com/xap/1.0/";
// Used in both kXmpSchemas and kPdfaSchemas, so the media management properties of the two tables
// land under the same URI.
constexpr const char16_t* kXmpMMNs = u"http://ns.adobe.com/xap/1.0/mm/";
// Used for the Dynamic Media schema and for the structures in kXmpDMTypes, which share its
// namespace instead of having one each.
constexpr const char16_t* kXmpDMNs = u"http://ns.adobe.com/xmp/1.0/DynamicMedia/";
constexpr const char16_t* kExifNs = u"http://ns.adobe.com/exif/1.0/";

// The second column is a small type notation that goes unchanged to CreateAdHocType. A leading
// bag, seq or alt makes an unordered, ordered or alternative array, and "lang alt" means
// alternatives by language. The name after it refers to a type, such as ProperName or Locale,
// whose Builtin row stands in kXmpTypes and not in a table of this schema.
constexpr SProperty kDcProperties[] = {
    {u"contributor", u"bag ProperName", kExt},
    {u"coverage", u"Text", kExt},
    {u"creator", u"seq ProperName", kExt},
    {u"date", u"seq Date", kExt},
    {u"description", u"lang alt", kExt},
    {u"format", u"MIMEType", kInt},
    {u"identifier", u"Text", kExt},
    {u"language", u"bag Locale", kInt},
    {u"publisher", u"bag ProperName", kInt},
    {u"relation", u"bag Text", kExt},
    {u"rights", u"lang alt", kExt},
    {u"source", u"Text", kExt},
    {u"subject", u"bag Text", kExt},
    {u"title", u"lang alt", kExt},
    {u"type", u"bag open choice of Text", kExt},
};

// Label and Rating exist in the 2005-06 set alone. Author, Description and Title are kept in both
// sets but point to their Dublin Core replacements, so they remain known properties instead of
// vanishing from the schema.
constexpr SProperty kXmpProperties[] = {
    {u"Advisory", u"bag XPath", kExt},
    {u"BaseURL", u"URL", kInt},
    {u"CreateDate", u"Date", kExt},
    {u"CreatorTool", u"AgentName", kInt},
    {u"Identifier", u"bag Text", kExt},
    {u"Label", u"Text", kExt, nullptr, nullptr, 0, kB},
    {u"MetadataDate", u"Date", kInt},
    {u"ModifyDate", u"Date", kInt},
    {u"Nickname", u"Text", kExt},
    {u"Rating", u"closed choice of Integer", kExt, nullptr, nullptr, 0, kB},
    {u"Thumbnails", u"alt Thumbnail", kInt},
    {u"Author", u"ProperName", kExt, u"dc:creator"},
    {u"Description", u"alt Text", kExt, u"dc:description"},
    {u"Title", u"alt Text", kExt, u"dc:title"},
};

// Holds the components of several colour models side by side. The required column stays 0 in these
// rows, so a colorant that gives just cyan, magenta, yellow and black lacks nothing marked as
// required.
constexpr SField kColorantFields[] = {
    {u"swatchName", u"Text"},
    {u"mode", u"closed choice of Text"},
    {u"type", u"closed choice of Text"},
    {u"cyan", u"Real"},
    {u"magenta", u"Real"},
    {u"yellow", u"Real"},
    {u"black", u"Real"},
    {u"red", u"Integer"},
    {u"green", u"Integer"},
    {u"blue", u"Integer"},
    {u"L", u"Real"},
    {u"A", u"Integer"},
    {u"B", u"Integer"},
};

// Also named by paged-text, Dynamic Media and barcode rows, so a change here reaches beyond the
// XMP Basic schema.
constexpr SField kDimensionsFields[] = {
    {u"w", u"Real"},
    {u"h", u"Real"},
    {u"unit", u"open choice of Text"},
};

constexpr SField kFontFields[] = {
    {u"fontName", u"Text"},      {u"fontFamily", u"Text"},
    {u"fontFace", u"Text"},      {u"fontType", u"open choice of Text"},
    {u"versionString", u"Text"}, {u"composite", u"Boolean"},
    {u"fontFileName", u"Text"},  {u"childFontFiles", u"seq Text"},
};

constexpr SField kThumbnailFields[] = {
    {u"height", u"Integer"},
    {u"width", u"Integer"},
    {u"format", u"closed choice of Text"},
    {u"image", u"Text"},
};

// Holds common types that other schemas of the table use by name, not just those of XMP Basic.
// Colorant and Font are kB because the rows that use them are left out of the 2004-01 set too:
// Fonts and Colorants in kXmpTPgProperties, and the whole Dynamic Media schema. Widening such a
// row to kAB means widening its type as well.
constexpr SType kXmpTypes[] = {
    Builtin(CBuiltinTypeDescription::eBoolean),
    Struct(u"Colorant", u"http://ns.adobe.com/xap/1.0/g/", u"xapG", kColorantFields, kB),
    Builtin(CBuiltinTypeDescription::eDate),
    Struct(u"Dimensions", u"http://ns.adobe.com/xap/1.0/sType/Dimensions#", u"stDim", kDimensionsFields),
    Struct(u"Font", u"http://ns.adobe.com/xap/1.0/sType/Font#", u"stFnt", kFontFields, kB),
    Builtin(CBuiltinTypeDescription::eInteger),
    Builtin(CBuiltinTypeDescription::eLocale),
    Builtin(CBuiltinTypeDescription::eReal),
    Builtin(CBuiltinTypeDescription::eMIMEType),
    Builtin(CBuiltinTypeDescription::eProperName),
    Builtin(CBuiltinTypeDescription::eText),
    Struct(u"Thumbnail", u"http://ns.adobe.com/xap/1.0/g/img/", u"xapGImg", kThumbnailFields),
    Builtin(CBuiltinTypeDescription::eURI),
    Builtin(CBuiltinTypeDescription::eURL),
    Builtin(CBuiltinTypeDescription::eXPath),
};

constexpr SProperty kXmpRightsProperties[] = {
    {u"Certificate", u"URL", kExt},      {u"Marked", u"Boolean", kExt},
    {u"Owner", u"bag ProperName", kExt}, {u"UsageTerms", u"lang alt", kExt},
    {u"WebStatement", u"URL", kExt},     {u"Copyright", u"lang alt", kExt, u"dc:rights"},
};

// InstanceID is kB, so the 2004-01 set has no such property. The PDF/A-1 set adds it through
// kPdfa1MediaManagementProperties under the same namespace URI.
constexpr SProperty kXmpMMProperties[] = {
    {u"DerivedFrom", u"ResourceRef", kInt},
    {u"DocumentID", u"Text", kInt},
    {u"History", u"seq ResourceEvent", kInt},
    {u"InstanceID", u"Text", kInt, nullptr, nullptr, 0, kB},
    {u"ManagedFrom", u"ResourceRef", kInt},
    {u"Manager", u"AgentName", kInt},
    {u"ManageTo", u"URI", kInt},
    {u"ManageUI", u"URI", kInt},
    {u"ManagerVariant", u"Text", kInt},
    {u"RenditionClass", u"RenditionClass", kInt},
    {u"RenditionParams", u"Text", kInt},
    {u"VersionID", u"Text", kInt},
    {u"Versions", u"seq Version", kInt},
    {u"LastURL", u"URL", kInt},
    {u"RenditionOf", u"ResourceRef", kInt},
    {u"SaveID", u"Integer", kInt},
};

// Describes one entry of the History sequence and is also nested in Version through its event
// field.
constexpr SField kResourceEventFields[] = {
    {u"action", u"open choice of Text"}, {u"instanceID", u"Text"}, {u"parameters", u"Text"},
    {u"softwareAgent", u"AgentName"},    {u"when", u"Date"},
};

constexpr SField kResourceRefFields[] = {
    {u"instanceID", u"Text"},      {u"documentID", u"Text"},
    {u"versionID", u"Text"},       {u"renditionClass", u"RenditionClass"},
    {u"renditionParams", u"Text"}, {u"manager", u"AgentName"},
    {u"managerVariant", u"Text"},  {u"manageTo", u"URI"},
    {u"manageUI", u"URI"},
};

// The event field is itself a structure, ResourceEvent, so a version entry nests two levels deep.
constexpr SField kVersionFields[] = {
    {u"comments", u"Text"},       {u"event", u"ResourceEvent"}, {u"modifyDate", u"Date"},
    {u"modifier", u"ProperName"}, {u"version", u"Text"},
};

// AgentName and RenditionClass are simple types defined here but used elsewhere too: AgentName is
// the type of CreatorTool in the XMP Basic schema, Producer in the PDF schema and Software in the
// TIFF schema. Renaming it means changing the text in those tables, since no compile-time check
// ties the names together.
constexpr SType kXmpMMTypes[] = {
    Simple(u"AgentName"),
    Simple(u"RenditionClass"),
    Struct(u"ResourceEvent", u"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", u"stEvt",
           kResourceEventFields),
    Struct(u"ResourceRef", u"http://ns.adobe.com/xap/1.0/sType/ResourceRef#", u"stRef", kResourceRefFields),
    Struct(u"Version", u"http://ns.adobe.com/xap/1.0/sType/Version#", u"stVer", kVersionFields),
};

// JobRef is a bag of Job structures, so one document can refer to several jobs at once.
constexpr SProperty kXmpBJProperties[] = {
    {u"JobRef", u"bag Job", kExt},
};

constexpr SField kJobFields[] = {
    {u"name", u"Text"},
    {u"id", u"Text"},
    {u"url", u"URL"},
};

constexpr SType kXmpBJTypes[] = {
    Struct(u"Job", u"http://ns.adobe.com/xap/1.0/sType/Job#", u"stJob", kJobFields),
};

// The A set keeps MaxPageSize and NPages; the other three rows are kB. This schema has no type
// table: Dimensions, Font and Colorant come from kXmpTypes.
constexpr SProperty kXmpTPgProperties[] = {
    {u"MaxPageSize", u"Dimensions", kInt},
    {u"NPages", u"Integer", kInt},
    {u"Fonts", u"bag Font", kInt, nullptr, nullptr, 0, kB},
    {u"Colorants", u"seq Colorant", kInt, nullptr, nullptr, 0, kB},
    {u"PlateNames", u"seq Text", kInt, nullptr, nullptr, 0, kB},
};

// The rows stay at kAB because the schema row in kXmpSchemas already limits the whole table to kB.
// Type names keep the exact case of kXmpDMTypes, where timeScaleStretch starts with a small letter
// and Timecode with a capital. Rational comes from kExifTypes and Colorant from kXmpTypes.
constexpr SProperty kXmpDMProperties[] = {
    {u"projectRef", u"ProjectLink", kInt},
    {u"videoFrameRate", u"open choice of Text", kInt},
    {u"videoFrameSize", u"Dimensions", kInt},
    {u"videoPixelAspectRatio", u"Rational", kInt},
    {u"videoPixelDepth", u"closed choice of Text", kInt},
    {u"videoColorSpace", u"closed choice of Text", kInt},
    {u"videoAlphaMode", u"closed choice of Text", kExt},
    {u"videoAlphaPremultipleColor", u"Colorant", kExt},
    {u"videoAlphaUnityIsTransparent", u"Boolean", kInt},
    {u"videoCompressor", u"Text", kInt},
    {u"videoFieldOrder", u"closed choice of Text", kInt},
    {u"pullDown", u"closed choice of Text", kInt},
    {u"audioSampleRate", u"Integer", kInt},
    {u"audioSampleType", u"closed choice of Text", kInt},
    {u"audioChannelType", u"closed choice of Text", kInt},
    {u"audioCompressor", u"Text", kInt},
    {u"speakerPlacement", u"Text", kExt},
    {u"fileDataRate", u"Rational", kInt},
    {u"tapeName", u"Text", kExt},
    {u"altTapeName", u"Text", kExt},
    {u"startTimecode", u"Timecode", kInt},
    {u"altTimecode", u"Timecode", kExt},
    {u"duration", u"Time", kInt},
    {u"scene", u"Text", kExt},
    {u"shotName", u"Text", kExt},
    {u"shotDate", u"Date", kExt},
    {u"shotLocation", u"Text", kExt},
    {u"logComment", u"Text", kExt},
    {u"markers", u"seq Marker", kInt},
    {u"contributedMedia", u"bag Media", kInt},
    {u"absPeakAudioFilePath", u"URI", kInt},
    {u"relativePeakAudioFilePath", u"URI", kInt},
    {u"videoModDate", u"Date", kInt},
    {u"audioModDate", u"Date", kInt},
    {u"metadataModDate", u"Date", kInt},
    {u"artist", u"Text", kExt},
    {u"album", u"Text", kExt},
    {u"trackNumber", u"Integer", kExt},
    {u"genre", u"Text", kExt},
    {u"copyright", u"Text", kExt},
    {u"releaseDate", u"Date", kExt},
    {u"composer", u"Text", kExt},
    {u"engineer", u"Text", kExt},
    {u"tempo", u"Real", kInt},
    {u"instrument", u"Text", kExt},
    {u"introTime", u"Time", kInt},
    {u"outCue", u"Time", kInt},
    {u"relativeTimestamp", u"Time", kInt},
    {u"loop", u"Boolean", kInt},
    {u"numberOfBeats", u"Real", kInt},
    {u"key", u"closed choice of Text", kInt},
    {u"stretchMode", u"closed choice of Text", kInt},
    {u"timeScaleParams", u"timeScaleStretch", kInt},
    {u"resampleParams", u"resampleStretch", kInt},
    {u"beatSpliceParams", u"beatSpliceStretch", kInt},
    {u"timeSignature", u"closed choice of Text", kInt},
    {u"scaleType", u"closed choice of Text", kInt},
};

constexpr SField kBeatSpliceStretchFields[] = {
    {u"useFileBeatsMarker", u"Boolean"},
    {u"riseInDecibel", u"Real"},
    {u"riseInTimeDuration", u"Time"},
};

// The duration and startTime fields are Time structures, a value with a scale, and not plain
// numbers.
constexpr SField kMarkerFields[] = {
    {u"startTime", u"Time"},
    {u"duration", u"Time"},
    {u"comment", u"Text"},
    {u"name", u"Text"},
    {u"location", u"URI"},
    {u"target", u"Text"},
    {u"type", u"closed choice of Text"},
};

constexpr SField kMediaFields[] = {
    {u"path", u"URI"},      {u"track", u"Text"},      {u"startTime", u"Time"},
    {u"duration", u"Time"}, {u"managed", u"Boolean"}, {u"webStatement", u"URI"},
};

constexpr SField kProjectLinkFields[] = {
    {u"type", u"closed choice of Text"},
    {u"path", u"URI"},
};

constexpr SField kResampleStretchFields[] = {
    {u"quality", u"closed choice of Text"},
};

// A time is an integer count together with a rational scale, so neither field gives a duration by
// itself.
constexpr SField kTimeFields[] = {
    {u"value", u"Integer"},
    {u"scale", u"open choice of Rational"},
};

constexpr SField kTimecodeFields[] = {
    {u"timeValue", u"Text"},
    {u"timeFormat", u"closed choice of Text"},
};

constexpr SField kTimeScaleStretchFields[] = {
    {u"quality", u"closed choice of Text"},
    {u"frameSize", u"Real"},
    {u"frameOverlappingPercentage", u"Real"},
};

// The order of the rows does not follow their use: beatSpliceStretch has a field of type Time,
// which is created five rows later. Type names therefore reach CreateAdHocType before the type
// they name has been created.
constexpr SType kXmpDMTypes[] = {
    Struct(u"beatSpliceStretch", kXmpDMNs, u"xmpDM", kBeatSpliceStretchFields),
    Struct(u"Marker", kXmpDMNs, u"xmpDM", kMarkerFields),
    Struct(u"Media", kXmpDMNs, u"xmpDM", kMediaFields),
    Struct(u"ProjectLink", kXmpDMNs, u"xmpDM", kProjectLinkFields),
    Struct(u"resampleStretch", kXmpDMNs, u"xmpDM", kResampleStretchFields),
    Struct(u"Time", kXmpDMNs, u"xmpDM", kTimeFields),
    Struct(u"Timecode", kXmpDMNs, u"xmpDM", kTimecodeFields),
    Struct(u"timeScaleStretch", kXmpDMNs, u"xmpDM", kTimeScaleStretchFields),
};

// Rows with a replacement keep the type of the property being replaced, not that of its successor.
// Title is plain Text here while dc:title is a lang alt, and Author is a single ProperName while
// dc:creator is a sequence, so moving a value over may also mean changing its form.
constexpr SProperty kPdfProperties[] = {
    {u"Keywords", u"Text", kExt},
    {u"PDFVersion", u"Text", kInt},
    {u"Producer", u"AgentName", kInt},
    {u"Author", u"ProperName", kExt, u"dc:creator"},
    {u"BaseURL", u"URL", kInt, u"xmp:BaseURL"},
    {u"CreationDate", u"Date", kExt, u"xmp:CreateDate"},
    {u"Creator", u"AgentName", kInt, u"xmp:CreatorTool"},
    {u"ModDate", u"Date", kInt, u"xmp:ModifyDate"},
    {u"Subject", u"Text", kExt, u"dc:description"},
    {u"Title", u"Text", kExt, u"dc:title"},
};

// SupplementalCategories is Text in the A set and a bag of Text in the B set. The masks of the two
// rows do not overlap, so a build with kA or kB gets exactly one of them. Passing kAB for this
// table would create the property twice.
constexpr SProperty kPhotoshopProperties[] = {
    {u"AuthorsPosition", u"Text", kExt},
    {u"CaptionWriter", u"ProperName", kExt},
    {u"Category", u"Text", kExt},
    {u"City", u"Text", kExt},
    {u"Country", u"Text", kExt},
    {u"Credit", u"Text", kExt},
    {u"DateCreated", u"Date", kExt},
    {u"Headline", u"Text", kExt},
    {u"Instructions", u"Text", kExt},
    {u"Source", u"Text", kExt},
    {u"State", u"Text", kExt},
    {u"SupplementalCategories", u"Text", kExt, nullptr, nullptr, 0, kA},
    {u"SupplementalCategories", u"bag Text", kExt, nullptr, nullptr, 0, kB},
    {u"TransmissionReference", u"Text", kExt},
    {u"Urgency", u"Integer", kExt},
    {u"Author", u"ProperName", kExt, u"dc:creator"},
    {u"Copyright", u"lang alt", kExt, u"dc:rights"},
    {u"Title", u"Text", kExt, u"dc:title"},
};

// As with Dynamic Media, the limit to the 2005-06 set is in the schema row, so these rows need no
// variants column. The type Point, used by ToneCurve, is declared in kCrsTypes and is absent from
// the A set together with the schema.
constexpr SProperty kCrsProperties[] = {
    {u"AutoBrightness", u"Boolean", kExt},
    {u"AutoContrast", u"Boolean", kExt},
    {u"AutoExposure", u"Boolean", kExt},
    {u"AutoShadows", u"Boolean", kExt},
    {u"BlueHue", u"Integer", kExt},
    {u"BlueSaturation", u"Integer", kExt},
    {u"Brightness", u"Integer", kExt},
    {u"CameraProfile", u"Text", kExt},
    {u"ChromaticAberrationB", u"Integer", kExt},
    {u"ChromaticAberrationR", u"Integer", kExt},
    {u"ColorNoiseReduction", u"Integer", kExt},
    {u"Contrast", u"Integer", kExt},
    {u"CropTop", u"Real", kExt},
    {u"CropLeft", u"Real", kExt},
    {u"CropBottom", u"Real", kExt},
    {u"CropRight", u"Real", kExt},
    {u"CropAngle", u"Real", kExt},
    {u"CropWidth", u"Real", kExt},
    {u"CropHeight", u"Real", kExt},
    {u"CropUnits", u"closed choice of Integer", kExt},
    {u"Exposure", u"Real", kExt},
    {u"GreenHue", u"Integer", kExt},
    {u"GreenSaturation", u"Integer", kExt},
    {u"HasCrop", u"Boolean", kExt},
    {u"HasSettings", u"Boolean", kExt},
    {u"LuminanceSmoothing", u"Integer", kExt},
    {u"RawFileName", u"Text", kInt},
    {u"RedHue", u"Integer", kExt},
    {u"RedSaturation", u"Integer", kExt},
    {u"Saturation", u"Integer", kExt},
    {u"Shadows", u"Integer", kExt},
    {u"ShadowTint", u"Integer", kExt},
    {u"Sharpness", u"Integer", kExt},
    {u"Temperature", u"Integer", kExt},
    {u"Tint", u"Integer", kExt},
    {u"ToneCurve", u"seq Point", kExt},
    {u"ToneCurveName", u"open choice of Text", kInt},
    {u"Version", u"Text", kInt},
    {u"VignetteAmount", u"Integer", kExt},
    {u"VignetteMidpoint", u"Integer", kExt},
    {u"WhiteBalance", u"closed choice of Text", kExt},
};

constexpr SType kCrsTypes[] = {
    Builtin(CBuiltinTypeDescription::ePoint),
};

// Shared texts for the types that recur in the EXIF and TIFF tables. They hold the same notation
// as the literals beside them, and CreateAdHocType receives them in the same way.
constexpr const char16_t* kRational = u"Rational";
constexpr const char16_t* kIntChoice = u"closed choice of Integer";
constexpr const char16_t* kTextChoice = u"closed choice of Text";

// A property and its type may have the same name, as Flash and CFAPattern do: one goes through
// CreateProperty, the other through CreateStructType. OECF and SpatialFrequencyResponse share one
// structure whose name, OECF/SFR, contains the slash. MakerNote is limited to the A set.
constexpr SProperty kExifProperties[] = {
    {u"ExifVersion", kTextChoice, kInt},
    {u"FlashpixVersion", kTextChoice, kInt},
    {u"ColorSpace", kIntChoice, kInt},
    {u"ComponentsConfiguration", u"closed choice of seq Integer", kInt},
    {u"CompressedBitsPerPixel", kRational, kInt},
    {u"PixelXDimension", u"Integer", kInt},
    {u"PixelYDimension", u"Integer", kInt},
    {u"MakerNote", u"Text", kInt, nullptr, nullptr, 0, kA},
    {u"UserComment", u"lang alt", kInt},
    {u"RelatedSoundFile", u"Text", kInt},
    {u"DateTimeOriginal", u"Date", kInt},
    {u"DateTimeDigitized", u"Date", kInt},
    {u"ExposureTime", kRational, kInt},
    {u"FNumber", kRational, kInt},
    {u"ExposureProgram", kIntChoice, kInt},
    {u"SpectralSensitivity", u"Text", kInt},
    {u"ISOSpeedRatings", u"seq Integer", kInt},
    {u"OECF", u"OECF/SFR", kInt},
    {u"ShutterSpeedValue", kRational, kInt},
    {u"ApertureValue", kRational, kInt},
    {u"BrightnessValue", kRational, kInt},
    {u"ExposureBiasValue", kRational, kInt},
    {u"MaxApertureValue", kRational, kInt},
    {u"SubjectDistance", kRational, kInt},
    {u"MeteringMode", kIntChoice, kInt},
    {u"LightSource", kIntChoice, kInt},
    {u"Flash", u"Flash", kInt},
    {u"FocalLength", kRational, kInt},
    {u"SubjectArea", u"seq Integer", kInt},
    {u"FlashEnergy", kRational, kInt},
    {u"SpatialFrequencyResponse", u"OECF/SFR", kInt},
    {u"FocalPlaneXResolution", kRational, kInt},
    {u"FocalPlaneYResolution", kRational, kInt},
    {u"FocalPlaneResolutionUnit", kIntChoice, kInt},
    {u"SubjectLocation", u"seq Integer", kInt},
    {u"ExposureIndex", kRational, kInt},
    {u"SensingMethod", kIntChoice, kInt},
    {u"FileSource", kIntChoice, kInt},
    {u"SceneType", kIntChoice, kInt},
    {u"CFAPattern", u"CFAPattern", kInt},
    {u"CustomRendered", kIntChoice, kInt},
    {u"ExposureMode", kIntChoice, kInt},
    {u"WhiteBalance", kIntChoice, kInt},
    {u"DigitalZoomRatio", kRational, kInt},
    {u"FocalLengthIn35mmFilm", u"Integer", kInt},
    {u"SceneCaptureType", kIntChoice, kInt},
    {u"GainControl", kIntChoice, kInt},
    {u"Contrast", kIntChoice, kInt},
    {u"Saturation", kIntChoice, kInt},
    {u"Sharpness", kIntChoice, kInt},
    {u"DeviceSettingDescription", u"DeviceSettings", kInt},
    {u"SubjectDistanceRange", kIntChoice, kInt},
    {u"ImageUniqueID", u"Text", kInt},
    {u"GPSVersionID", u"Text", kInt},
    {u"GPSLatitude", u"GPSCoordinate", kInt},
    {u"GPSLongitude", u"GPSCoordinate", kInt},
    {u"GPSAltitudeRef", kIntChoice, kInt},
    {u"GPSAltitude", kRational, kInt},
    {u"GPSTimeStamp", u"Date", kInt},
    {u"GPSSatellites", u"Text", kInt},
    {u"GPSStatus", kTextChoice, kInt},
    {u"GPSMeasureMode", kIntChoice, kInt},
    {u"GPSDOP", kRational, kInt},
    {u"GPSSpeedRef", kTextChoice, kInt},
    {u"GPSSpeed", kRational, kInt},
    {u"GPSTrackRef", kTextChoice, kInt},
    {u"GPSTrack", kRational, kInt},
    {u"GPSImgDirectionRef", kTextChoice, kInt},
    {u"GPSImgDirection", kRational, kInt},
    {u"GPSMapDatum", u"Text", kInt},
    {u"GPSDestLatitude", u"GPSCoordinate", kInt},
    {u"GPSDestLongitude", u"GPSCoordinate", kInt},
    {u"GPSDestBearingRef", kTextChoice, kInt},
    {u"GPSDestBearing", kRational, kInt},
    {u"GPSDestDistanceRef", kTextChoice, kInt},
    {u"GPSDestDistance", kRational, kInt},
    {u"GPSProcessingMethod", u"Text", kInt},
    {u"GPSAreaInformation", u"Text", kInt},
    {u"GPSDifferential", kIntChoice, kInt},
};

constexpr SField kFlashFields[] = {
    {u"Fired", u"Boolean"},    {u"Return", kIntChoice},     {u"Mode", kIntChoice},
    {u"Function", u"Boolean"}, {u"RedEyeMode", u"Boolean"},
};

// One layout serves two properties, so a field added here shows up under both OECF and
// SpatialFrequencyResponse.
constexpr SField kOecfFields[] = {
    {u"Columns", u"Integer"},
    {u"Rows", u"Integer"},
    {u"Names", u"seq Text"},
    {u"Values", u"seq Rational"},
};

constexpr SField kCfaPatternFields[] = {
    {u"Columns", u"Integer"},
    {u"Rows", u"Integer"},
    {u"Values", u"seq Integer"},
};

constexpr SField kDeviceSettingsFields[] = {
    {u"Columns", u"Integer"},
    {u"Rows", u"Integer"},
    {u"Settings", u"seq Text"},
};

// Rational is declared here, but TIFF and Dynamic Media rows use it as well. GPSCoordinate is a
// simple type, known by its name alone, while the four structures live in the EXIF namespace
// itself.
constexpr SType kExifTypes[] = {
    Builtin(CBuiltinTypeDescription::eRational),
    Simple(u"GPSCoordinate"),
    Struct(u"Flash", kExifNs, u"exif", kFlashFields),
    Struct(u"OECF/SFR", kExifNs, u"exif", kOecfFields),
    Struct(u"CFAPattern", kExifNs, u"exif", kCfaPatternFields),
    Struct(u"DeviceSettings", kExifNs, u"exif", kDeviceSettingsFields),
};

// The last five rows name replacements in dc or xmp. Because the TIFF row of kXmpSchemas sets
// useInsteadRequired to false, they are created with that flag off, unlike the replaced properties
// of the PDF or Photoshop schemas.
constexpr SProperty kTiffProperties[] = {
    {u"ImageWidth", u"Integer", kInt},
    {u"ImageLength", u"Integer", kInt},
    {u"BitsPerSample", u"seq Integer", kInt},
    {u"Compression", kIntChoice, kInt},
    {u"PhotometricInterpretation", kIntChoice, kInt},
    {u"Orientation", kIntChoice, kInt},
    {u"SamplesPerPixel", u"Integer", kInt},
    {u"PlanarConfiguration", kIntChoice, kInt},
    {u"YCbCrSubSampling", u"closed choice of seq Integer", kInt},
    {u"YCbCrPositioning", kIntChoice, kInt},
    {u"XResolution", kRational, kInt},
    {u"YResolution", kRational, kInt},
    {u"ResolutionUnit", kIntChoice, kInt},
    {u"TransferFunction", u"seq Integer", kInt},
    {u"WhitePoint", u"seq Rational", kInt},
    {u"PrimaryChromaticities", u"seq Rational", kInt},
    {u"YCbCrCoefficients", u"seq Rational", kInt},
    {u"ReferenceBlackWhite", u"seq Rational", kInt},
    {u"Make", u"ProperName", kInt},
    {u"Model", u"ProperName", kInt},
    {u"DateTime", u"Date", kInt, u"xmp:ModifyDate"},
    {u"ImageDescription", u"lang alt", kExt, u"dc:description"},
    {u"Software", u"AgentName", kInt, u"xmp:CreatorTool"},
    {u"Artist", u"ProperName", kExt, u"dc:creator"},
    {u"Copyright", u"lang alt", kExt, u"dc:rights"},
};

// Part of the 2005-06 set alone, through the mask in the schema row.
constexpr SProperty kAuxProperties[] = {
    {u"Lens", u"Text", kInt},
    {u"SerialNumber", u"Text", kInt},
};

// Both editions in one table; the rows and schemas of one edition only say so.
constexpr SSchema kXmpSchemas[] = {
    {u"Dublin Core Schema", kDcNs, u"dc", kDcProperties},
    {u"XMP Basic Schema", kXmpNs, u"xmp", kXmpProperties, kXmpTypes},
    {u"XMP Rights Management Schema", u"http://ns.adobe.com/xap/1.0/rights/", u"xmpRights",
     kXmpRightsProperties},
    {u"XMP Media Management Schema", kXmpMMNs, u"xmpMM", kXmpMMProperties, kXmpMMTypes},
    {u"XMP Basic Job Ticket Schema", u"http://ns.adobe.com/xap/1.0/bj/", u"xmpBJ", kXmpBJProperties,
     kXmpBJTypes},
    {u"XMP Paged-Text Schema", u"http://ns.adobe.com/xap/1.0/t/pg/", u"xmpTPg", kXmpTPgProperties},
    {u"XMP Dynamic Media Schema", kXmpDMNs, u"xmpDM", kXmpDMProperties, kXmpDMTypes, false, true, kB},
    {u"Adobe PDF Schema", u"http://ns.adobe.com/pdf/1.3/", u"pdf", kPdfProperties},
    {u"Photoshop Schema", u"http://ns.adobe.com/photoshop/1.0/", u"photoshop", kPhotoshopProperties},
    {u"Camera Raw Schema", u"http://ns.adobe.com/camera-raw-settings/1.0/", u"crs", kCrsProperties, kCrsTypes,
     false, true, kB},
    {u"EXIF Schema for EXIF-specific Properties", kExifNs, u"exif", kExifProperties, kExifTypes},
    {u"EXIF Schema for TIFF Properties",
     u"http://ns.adobe.com/tiff/1.0/",
     u"tiff",
     kTiffProperties,
     {},
     false,
     false},
    {u"EXIF Schema for Additional EXIF Properties",
     u"http://ns.adobe.com/exif/1.0/aux/",
     u"aux",
     kAuxProperties,
     {},
     false,
     true,
     kB},
};

// ---------------------------------------------------------- PDF/A, PDF/UA

constexpr SProperty kPdfaIdProperties[] = {
    {u"part", u"open choice of Integer", kInt},
    {u"amd", u"open choice of Text", kInt},
    {u"corr", u"open choice of Text", kInt, nullptr, nullptr, 0, kB},
    {u"conformance", u"closed choice of Text", kInt},
};

// Root of a nested description of further schemas: schemas is a bag of Schema, a Schema holds
// sequences of Property and ValueType, and a ValueType holds a sequence of Field.
constexpr SProperty kPdfaExtensionProperties[] = {
    {u"schemas", u"bag Schema", kInt},
};

// Two fields have one row for each variant because their required value differs: schema is 0 in A
// and 1 in B, property is kStrict in A and 1 in B. Of the seven rows, five are kept in either
// variant. The paired masks must stay disjoint, or the structure would get the same field twice.
constexpr SField kPdfaSchemaFields[] = {
    {u"schema", u"Text", nullptr, 0, kA},
    {u"schema", u"Text", nullptr, 1, kB},
    {u"namespaceURI", u"URI", nullptr, 1},
    {u"prefix", u"Text", nullptr, 1},
    {u"property", u"seq Property", nullptr, kStrict, kA},
    {u"property", u"seq Property", nullptr, 1, kB},
    {u"valueType", u"seq ValueType", nullptr, kStrict},
};

// All four entries are marked as required in both variants. The valueType field holds the name of
// a type as text, so it is an open choice and not a reference to the ValueType structure.
constexpr SField kPdfaPropertyFields[] = {
    {u"name", u"Text", nullptr, 1},
    {u"valueType", u"open choice of Text", nullptr, 1},
    {u"category", u"closed choice of Text", nullptr, 1},
    {u"description", u"Text", nullptr, 1},
};

// The field row is split like those of kPdfaSchemaFields: 0 in A, kStrict in B. Six rows thus give
// five fields in each variant.
constexpr SField kPdfaValueTypeFields[] = {
    {u"description", u"Text", nullptr, 1},
    {u"field", u"seq Field", nullptr, 0, kA},
    {u"field", u"seq Field", nullptr, kStrict, kB},
    {u"namespaceURI", u"URI", nullptr, 1},
    {u"prefix", u"Text", nullptr, 1},
    {u"type", u"Text", nullptr, 1},
};

constexpr SField kPdfaFieldFields[] = {
    {u"description", u"Text", nullptr, 1},
    {u"name", u"Text", nullptr, 1},
    {u"valueType", u"open choice of Text", nullptr, 1},
};

// DescribedStruct is used with a null description because, unlike Struct, it can set
// prefixRequired. Each structure has a namespace and prefix of its own, apart from those of the
// container schema. Basic names in the field rows, such as Text and URI, have no Builtin row in
// this table.
constexpr SType kPdfaExtensionTypes[] = {
    DescribedStruct(u"Schema", nullptr, u"http://www.aiim.org/pdfa/ns/schema#", u"pdfaSchema",
                    kPdfaSchemaFields, true),
    DescribedStruct(u"Property", nullptr, u"http://www.aiim.org/pdfa/ns/property#", u"pdfaProperty",
                    kPdfaPropertyFields, true),
    DescribedStruct(u"ValueType", nullptr, u"http://www.aiim.org/pdfa/ns/type#", u"pdfaType",
                    kPdfaValueTypeFields, true),
    DescribedStruct(u"Field", nullptr, u"http://www.aiim.org/pdfa/ns/field#", u"pdfaField", kPdfaFieldFields,
                    true),
};

// Supplies the one media management property that the A rows of kXmpMMProperties leave out. The B
// rows there include it, so the matching schema row below is kA.
constexpr SProperty kPdfa1MediaManagementProperties[] = {
    {u"InstanceID", u"Text", kInt},
};

// PDF/A-1 takes all three schemas, PDF/A-2 and -3 the first two. Those two set prefixRequired; the
// media management row leaves it false but has to spell it out, together with the empty type list,
// to reach the variants column.
constexpr SSchema kPdfaSchemas[] = {
    {u"PDF/A Identification Schema",
     u"http://www.aiim.org/pdfa/ns/id/",
     u"pdfaid",
     kPdfaIdProperties,
     {},
     true},
    {u"PDF/A Extension Schema Container Schema", u"http://www.aiim.org/pdfa/ns/extension/", u"pdfaExtension",
     kPdfaExtensionProperties, kPdfaExtensionTypes, true},
    {u"XMP Media Management Schema",
     kXmpMMNs,
     u"xmpMM",
     kPdfa1MediaManagementProperties,
     {},
     false,
     true,
     kA},
};

// Has the same part, amd and corr names as the PDF/A identification, but in its own namespace,
// with descriptions and without a split by variant.
constexpr SProperty kPdfuaIdProperties[] = {
    {u"part", u"open choice of Integer", kInt, nullptr, u"Required PDF/UA version identifier"},
    {u"amd", u"open choice of Text", kInt, nullptr, u"Optional PDF/UA amendment identifier"},
    {u"corr", u"open choice of Text", kInt, nullptr, u"Optional PDF/UA corrigenda identifier"},
};

constexpr SSchema kPdfuaSchemas[] = {
    {u"PDF/UA Identification Schema", u"http://www.aiim.org/pdfua/ns/id/", u"pdfuaid", kPdfuaIdProperties},
};

// ---------------------------------------------------------------- invoices

constexpr SProperty kZugferdRcProperties[] = {
    {u"DocumentFileName", u"Text", kExt, nullptr, u"name of the embedded XML invoice file"},
    {u"DocumentType", u"Text", kExt, nullptr, u"INVOICE"},
    {u"Version", u"Text", kExt, nullptr, u"The actual version of the ZUGFeRD data"},
    {u"ConformanceLevel", u"Text", kExt, nullptr, u"The conformance level of the ZUGFeRD data"},
};

// The four names match those of the release candidate table, yet the descriptions differ, so each
// version keeps its own table rather than sharing one.
constexpr SProperty kZugferd1p0Properties[] = {
    {u"DocumentFileName", u"Text", kExt, nullptr, u"name of the embedded xml invoice file"},
    {u"DocumentType", u"Text", kExt, nullptr, u"INVOICE"},
    {u"Version", u"Text", kExt, nullptr, u"The actual version of the ZUGFeRD XML schema"},
    {u"ConformanceLevel", u"Text", kExt, nullptr, u"The conformance level of the embedded ZUGFeRD data"},
};

constexpr SProperty kZugferd2p0Properties[] = {
    {u"DocumentType", u"Text", kExt, nullptr,
     u"Der Dokumententyp, enth\u00e4lt bei ZUGFeRD-Rechnungen immer INVOICE"},
    {u"DocumentFileName", u"Text", kExt, nullptr,
     u"Der Dateiname des eingebetteten Rechnungsdatendokuments;\n"
     u"muss identisch sein mit dem Wert des /F Eintrags im File Specification Dictionary.\n"
     u"Bei ZUGFeRD ist dieser Wert fix zugferd-invoice.xml"},
    {u"Version", u"Text", kExt, nullptr, u"Die Version des XML-Schemas der Rechnungsdaten"},
    {u"ConformanceLevel", u"closed choice of Text", kExt, nullptr,
     u"Das Profil der XML-Rechnungsdaten entsprechend den Vorgaben von ZUGFeRD\n"
     u"(erlaubte Werte: MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED)"},
};

// Follows the layout of the ZUGFeRD 2.0 table with English texts. The fixed file name is mentioned
// in the description and is not checked by the code here.
constexpr SProperty kFacturX1p0Properties[] = {
    {u"DocumentType", u"Text", kExt, nullptr,
     u"For Factur-X invoices, the document type always contains INVOICE."},
    {u"DocumentFileName", u"Text", kExt, nullptr,
     u"The file name of the embedded invoice data document;\n"
     u"must be identical to the value of the F tag in the file specification dictionary.\n"
     u"In the Factur-X standard, this value is fixed as factur-x.xml."},
    {u"Version", u"Text", kExt, nullptr, u"The version of the XML schema for the invoice data."},
    {u"ConformanceLevel", u"closed choice of Text", kExt, nullptr,
     u"The XML invoice data profile in accordance with ZUGFeRD requirements\n"
     u"(permitted values MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED)"},
};

// Shared by the three ZUGFeRD tables. Since their prefix zf is also the same, the namespace URI is
// what tells the versions apart.
constexpr const char16_t* kZugferdName = u"ZUGFeRD PDFA Extension Schema";

// Each invoice version has a table of its own instead of a variant bit, so BuildSet can run with
// its default mask and a pool holds just one version.
constexpr SSchema kZugferdRcSchemas[] = {
    {kZugferdName, u"urn:ferd:pdfa:invoice:rc#", u"zf", kZugferdRcProperties},
};
constexpr SSchema kZugferd1p0Schemas[] = {
    {kZugferdName, u"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", u"zf", kZugferd1p0Properties},
};
constexpr SSchema kZugferd2p0Schemas[] = {
    {kZugferdName, u"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#", u"zf", kZugferd2p0Properties},
};
constexpr SSchema kFacturX1p0Schemas[] = {
    {u"FACTUR-X PDFA Extension Schema", u"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", u"fx",
     kFacturX1p0Properties},
};

// ------------------------------------------------ the library's own schemas

// One namespace host for all of the library's own namespaces.
#define CVRN_XMP_NS_HOST u"http://ns.calvorin.com"

// The macro is a literal and not a constant pointer because adjacent string literals are joined at
// compile time, which a pointer can't do. The same constant feeds the schema row and the exported
// sz_OcrNamespace, so the two can't drift apart.
constexpr const char16_t* kOcrNs = CVRN_XMP_NS_HOST u"/xmp/ns/ocr/1#";

// The property Barcode is a bag of structures that are also called Barcode, so a document can list
// several codes.
constexpr SProperty kOcrProperties[] = {
    {u"Barcode", u"bag Barcode", kInt, nullptr, u"Recognized Barcode"},
};

// The size field uses Dimensions, whose structure is declared in kXmpTypes and not in kOcrTypes,
// while Position is declared with this schema. The type field is an open choice, so values outside
// the names in its description are not ruled out by the type.
constexpr SField kBarcodeFields[] = {
    {u"value", u"Text", u"The textual value of the barcode."},
    {u"type", u"open choice of Text",
     u"The type of the barcode, possible values are:\n"
     u"Code11, Code39, Code93, Code128, Codabar, Inter2of5, PatchCode, EAN8, UPCE, EAN13,\n"
     u"UPCA, Plus2, Plus5, PDF417, DataMatrix, QRCode, Postnet, Planet, RM4SCC, AustraliaPost,\n"
     u"IntelligentMail, Code39Extended, MicroQRCode, PharmaCode, UCC128, RSS14, RSSLimited,\n"
     u"RSSExpanded, Indu2of5, IATA25, Matrix25, Aztec, MaxiCode, Code32"},
    {u"page", u"Integer", u"The page containing the barcode."},
    {u"position", u"Position", u"The position of the barcode on the page."},
    {u"size", u"Dimensions", u"The size of the barcode."},
};

// The unit applies to both coordinates. It is given as text inside the structure, so x and y mean
// nothing definite without it.
constexpr SField kPositionFields[] = {
    {u"x", u"Real", u"Horizontal position"},
    {u"y", u"Real", u"Vertical position"},
    {u"unit", u"open choice of Text", u"Unit. For example: inch, mm, pixel, pica, point"},
};

// Unlike the Dynamic Media structures, these have namespaces and prefixes different from their
// schema's, so Barcode uses bc and Position uses stPos beside the schema prefix ocr.
constexpr SType kOcrTypes[] = {
    DescribedStruct(u"Barcode", u"A structure describing a barcode on a page.",
                    CVRN_XMP_NS_HOST u"/xmp/ns/ocr/barcode/1#", u"bc", kBarcodeFields),
    DescribedStruct(u"Position", u"A structure containing the position for a drawn object.",
                    CVRN_XMP_NS_HOST u"/xmp/ns/position#", u"stPos", kPositionFields),
};

constexpr SSchema kOcrSchemas[] = {
    {u"Optical Character Recognition Schema", kOcrNs, u"ocr", kOcrProperties, kOcrTypes},
};

// A bag has no order and allows repeated items, so nothing in this type prevents two Control
// entries with the same key.
constexpr SProperty kPrnProperties[] = {
    {u"Control", u"bag Control", kInt, nullptr, u"Control Data"},
};

constexpr SField kControlFields[] = {
    {u"value", u"Text", u"Value of the control data pair"},
    {u"key", u"Text", u"Key of the control data pair"},
};

// The structure and the property in kPrnProperties are both called Control; the bag in the
// property row refers to this one.
constexpr SType kPrnTypes[] = {
    DescribedStruct(u"Control", u"A control data key value pair", CVRN_XMP_NS_HOST u"/xmp/ns/prn/control/1#",
                    u"cd", kControlFields),
};

constexpr SSchema kPrnSchemas[] = {
    {u"Producer Control Data Schema", CVRN_XMP_NS_HOST u"/xmp/ns/prn/1#", u"prn", kPrnProperties, kPrnTypes},
};

#undef CVRN_XMP_NS_HOST

// ------------------------------------------------------------- the builder

// Fills pools from one table of schemas, keeping the rows of one variant.
class CSetBuilder {
public:
    // Keeps a reference to the URI pool and a view of the table, so both must outlive the builder.
    // BuildSet meets this by using a temporary builder within a single statement.
    CSetBuilder(XML::CUriPool& uriPool, std::span<const SSchema> schemas, unsigned variant)
        : m_uriPool(uriPool), m_schemas(schemas), m_variant(variant) {}

    // Adds to whatever the pool already holds and does not clear it. The masks are compared by
    // bitwise and: building A, a kB row gives 2 & 1 = 0 and is skipped, while a kAB row gives 3 &
    // 1 = 1 and is kept.
    void Fill(CSchemaDescriptionPool& pool) const {
        for (const SSchema& schema : m_schemas)
            if (schema.variants & m_variant) AddSchema(pool, schema);
    }

private:
    // All URIs of a set go through the same pool, whether they belong to a schema, a structure or
    // a replacement.
    XML::CUri* Intern(const char16_t* uri) const { return m_uriPool.UriFromString(Units(uri)); }

    // The schema is filled completely before the pool sees it, so an exception halfway leaves no
    // partly filled schema in the pool.
    void AddSchema(CSchemaDescriptionPool& pool, const SSchema& row) const {
        XML::CUri* uri = Intern(row.namespaceUri);
        // The smart pointer holds the new object while rows are added, so an exception in one of
        // the loops does not leave it without an owner.
        ZAZ::CObjectPtr<CSchemaDescription> schema(
            new CSchemaDescription(Units(row.name), uri, Units(row.prefix), row.prefixRequired));
        // Properties are created before the types of the same schema, so Thumbnails names
        // Thumbnail before that structure exists.
        for (const SProperty& property : row.properties)
            if (property.variants & m_variant) AddProperty(*schema, property, row.useInsteadRequired);
        // The schema's own URI goes along as the namespace for structures that don't state one.
        for (const SType& type : row.types)
            if (type.variants & m_variant) AddType(*schema, uri, type);
        // Comes last, with the same interned URI as key that the schema was constructed with.
        pool.AddDescription(uri, schema);
    }

    // Splits the useInstead text at its colon and resolves the prefix to a namespace. For
    // "dc:creator" Find gives 2, the prefix becomes "dc" and the name starts at offset 3,
    // "creator". The text must contain a colon, since the result of Find is used without a check.
    void AddProperty(CSchemaDescription& schema, const SProperty& row, bool useInsteadRequired) const {
        XML::CUri* useInsteadSchema = nullptr;
        const unsigned short* useInsteadName = nullptr;
        // Needed as a separate string because the prefix ends at the colon, not at a terminator,
        // inside the literal.
        TString replacementPrefix;
        if (row.useInstead != nullptr) {
            const unsigned short* text = Units(row.useInstead);
            const unsigned long colon = TString(text).Find(static_cast<unsigned short>(':'));
            replacementPrefix.Set(text, colon);
            // The prefix has to be in the table being built, otherwise the lookup gives null and
            // that is what gets interned. The prefixes in use, dc and xmp, are both in
            // kXmpSchemas.
            useInsteadSchema = Intern(NamespaceOfPrefix(replacementPrefix));
            // Points into the literal itself. The tail after the colon is already terminated, so
            // no copy is needed and the pointer stays valid after this method returns.
            useInsteadName = text + colon + 1;
        }
        // The replacement's schema and name are either both set or both null. The type text is
        // turned into a type object on the same schema that receives the property.
        schema.CreateProperty(Units(row.name), schema.CreateAdHocType(Units(row.type)), row.category,
                              Units(row.description), row.required, useInsteadSchema, useInsteadName,
                              useInsteadRequired);
    }

    // Replacements name schemas of the same table by prefix.
    const char16_t* NamespaceOfPrefix(const TString& prefix) const {
        // Searches the whole table without looking at the variant mask, so a replacement could
        // resolve to a schema that the set being built leaves out. The schemas dc and xmp belong
        // to both variants. With equal prefixes the first row would win.
        for (const SSchema& schema : m_schemas)
            if (prefix == Units(schema.prefix)) return schema.namespaceUri;
        return nullptr;
    }

    // Creates one type on the schema. There is no default branch, so a new value of TTypeKind
    // needs its own case or its rows would be passed over silently.
    void AddType(CSchemaDescription& schema, XML::CUri* schemaUri, const SType& row) const {
        switch (row.kind) {
            case TTypeKind::eBuiltin:
                schema.CreateBuiltinType(row.builtin);
                break;
            case TTypeKind::eSimple:
                schema.CreateSimpleType(Units(row.name), nullptr);
                break;
            case TTypeKind::eStruct: {
                // Only the namespace falls back to the schema's. The prefix is passed as the row
                // has it, so a structure row without a namespace still has to name its prefix.
                XML::CUri* uri = row.namespaceUri != nullptr ? Intern(row.namespaceUri) : schemaUri;
                // The returned pointer is used to add the fields and is not released here.
                CStructTypeDescription* structure = schema.CreateStructType(
                    Units(row.name), Units(row.description), uri, Units(row.prefix), row.prefixRequired);
                // Fields are filtered by the same mask as schemas, properties and types. This is
                // where the paired rows of kPdfaSchemaFields are reduced to one each.
                for (const SField& field : row.fields)
                    if (field.variants & m_variant)
                        structure->CreateField(Units(field.name), schema.CreateAdHocType(Units(field.type)),
                                               Units(field.description), field.required);
                break;
            }
        }
    }

    XML::CUriPool& m_uriPool;
    // Kept whole, not filtered in advance, because NamespaceOfPrefix searches it as well as Fill.
    std::span<const SSchema> m_schemas;
    // The bits to keep, tested against the variants column at all four levels: schema, property,
    // type and field.
    unsigned m_variant;
};

// The pool goes out unreferenced: the caller's pointer takes the first
// reference.
CSchemaDescriptionPool* BuildSet(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent, bool override,
                                 std::span<const SSchema> schemas, unsigned variant = kAB) {
    // With a parent the new pool is constructed from it and uriPool is not passed to the
    // constructor. The builder below dereferences uriPool in both cases, so it must not be null
    // even when a parent is given.
    auto* pool = parent != nullptr ? new CSchemaDescriptionPool(parent, override)
                                   : new CSchemaDescriptionPool(uriPool, override);
    // Filling allocates and calls into the library for each row, and nobody else holds the pool
    // yet, so a failure has to be cleaned up here.
    try {
        CSetBuilder(*uriPool, schemas, variant).Fill(*pool);
    } catch (...) {
        // A plain delete fits because no reference has been taken on the pool so far. The
        // exception then goes on to the caller, who gets no partly filled set.
        delete pool;
        throw;
    }
    return pool;
}

}  // namespace

// The only table text made visible outside the unnamed namespace. A const object at namespace
// scope has internal linkage unless an earlier declaration says extern, so it depends on such a
// declaration being seen first.
const unsigned short* const sz_OcrNamespace = Units(kOcrNs);

// Keeps ten of the thirteen schema rows: Dynamic Media, Camera Raw and the additional EXIF
// properties are kB. Rows marked kB inside the remaining schemas, such as Label or Fonts, drop out
// as well.
CSchemaDescriptionPool* CreateSchemas_XMP_2004_01(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override) {
    return BuildSet(uriPool, parent, override, kXmpSchemas, kA);
}

// Takes all thirteen schemas. What it leaves out are the two kA property rows, MakerNote and the
// plain Text form of SupplementalCategories.
CSchemaDescriptionPool* CreateSchemas_XMP_2005_06(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override) {
    return BuildSet(uriPool, parent, override, kXmpSchemas, kB);
}

// The A mask adds the media management schema with InstanceID and leaves out the corr property of
// the identification schema.
CSchemaDescriptionPool* CreateSchemas_PDFA_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                             bool override) {
    return BuildSet(uriPool, parent, override, kPdfaSchemas, kA);
}

CSchemaDescriptionPool* CreateSchemas_PDFA_2(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                             bool override) {
    return BuildSet(uriPool, parent, override, kPdfaSchemas, kB);
}

// Uses the same table and mask as PDF/A-2, so the content is equal, but each call builds a
// separate pool. A difference between the two parts would need another bit in TVariants.
CSchemaDescriptionPool* CreateSchemas_PDFA_3(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                             bool override) {
    return BuildSet(uriPool, parent, override, kPdfaSchemas, kB);
}

// No mask is passed, so kAB applies. That is right for a table without paired kA and kB rows;
// kXmpSchemas and kPdfaSchemas must get a single variant.
CSchemaDescriptionPool* CreateSchemas_ZUGFeRD_RC(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                 bool override) {
    return BuildSet(uriPool, parent, override, kZugferdRcSchemas);
}

CSchemaDescriptionPool* CreateSchemas_ZUGFeRD_1p0(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override) {
    return BuildSet(uriPool, parent, override, kZugferd1p0Schemas);
}

CSchemaDescriptionPool* CreateSchemas_ZUGFeRD_2p0(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override) {
    return BuildSet(uriPool, parent, override, kZugferd2p0Schemas);
}

CSchemaDescriptionPool* CreateSchemas_FacturX_1p0(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                                  bool override) {
    return BuildSet(uriPool, parent, override, kFacturX1p0Schemas);
}

// Besides the schema this brings the Barcode and Position structures, while the name Dimensions in
// it refers to a type outside its own table.
CSchemaDescriptionPool* CreateSchemas_OCR_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                            bool override) {
    return BuildSet(uriPool, parent, override, kOcrSchemas);
}

CSchemaDescriptionPool* CreateSchemas_PDFUA_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                              bool override) {
    return BuildSet(uriPool, parent, override, kPdfuaSchemas);
}

CSchemaDescriptionPool* CreateSchemas_PRN_1(XML::CUriPool* uriPool, CSchemaDescriptionPool* parent,
                                            bool override) {
    return BuildSet(uriPool, parent, override, kPrnSchemas);
}

}  // namespace XMP
