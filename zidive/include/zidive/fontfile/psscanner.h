// A PostScript tokenizer for Type 1 font programs and CMaps.
//
// GetToken cuts the program into numbers, strings (literal, hexadecimal and
// base-85), literal and executable names, the keywords of the PostScript
// operator set and the bracket delimiters; it interprets nothing. The current
// token lies in the public members, which callers read after each call; a
// member a token does not write keeps what an earlier token left there.
//
// The program comes from untrusted files: names are cut to kMaxNameLength and
// strings to kMaxStringLength bytes (the rest is read and dropped), numbers
// outside the ranges of int32 and double saturate, and malformed input gives
// an eError token after which scanning goes on. Nothing is thrown but the
// out-of-memory error of creating the buffered stream, nothing is logged, and
// no token allocates. A scanner is about 64 KiB: allocate it on the heap.
#pragma once

#include <array>
#include <cstdint>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace PS {

// The keywords as enumerator and text, sorted by the bytes of the text.
// clang-format off
#define CVRN_PS_KEYWORDS(X) \
    X(eFontDirectory, "FontDirectory") \
    X(eGlobalFontDirectory, "GlobalFontDirectory") \
    X(eISOLatin1Encoding, "ISOLatin1Encoding") \
    X(eStandardEncoding, "StandardEncoding") \
    X(eUserObjects, "UserObjects") \
    X(eabs, "abs") \
    X(eadd, "add") \
    X(eaload, "aload") \
    X(eanchorsearch, "anchorsearch") \
    X(eand, "and") \
    X(earc, "arc") \
    X(earcn, "arcn") \
    X(earct, "arct") \
    X(earcto, "arcto") \
    X(earray, "array") \
    X(eashow, "ashow") \
    X(eastore, "astore") \
    X(eatan, "atan") \
    X(eawidthshow, "awidthshow") \
    X(ebegin, "begin") \
    X(ebind, "bind") \
    X(ebitshift, "bitshift") \
    X(ebytesavailable, "bytesavailable") \
    X(ecachestatus, "cachestatus") \
    X(eceiling, "ceiling") \
    X(echarpath, "charpath") \
    X(eclear, "clear") \
    X(ecleardictstack, "cleardictstack") \
    X(ecleartomark, "cleartomark") \
    X(eclip, "clip") \
    X(eclippath, "clippath") \
    X(ecliprestore, "cliprestore") \
    X(eclipsave, "clipsave") \
    X(eclosefile, "closefile") \
    X(eclosepath, "closepath") \
    X(ecolorimage, "colorimage") \
    X(ecomposefont, "composefont") \
    X(econcat, "concat") \
    X(econcatmatrix, "concatmatrix") \
    X(ecopy, "copy") \
    X(ecopypage, "copypage") \
    X(ecos, "cos") \
    X(ecount, "count") \
    X(ecountdictstack, "countdictstack") \
    X(ecountexecstack, "countexecstack") \
    X(ecounttomark, "counttomark") \
    X(ecshow, "cshow") \
    X(ecurrentblackgeneration, "currentblackgeneration") \
    X(ecurrentcacheparams, "currentcacheparams") \
    X(ecurrentcmykcolor, "currentcmykcolor") \
    X(ecurrentcolor, "currentcolor") \
    X(ecurrentcolorrendering, "currentcolorrendering") \
    X(ecurrentcolorscreen, "currentcolorscreen") \
    X(ecurrentcolorspace, "currentcolorspace") \
    X(ecurrentcolortransfer, "currentcolortransfer") \
    X(ecurrentdash, "currentdash") \
    X(ecurrentdevparams, "currentdevparams") \
    X(ecurrentdict, "currentdict") \
    X(ecurrentfile, "currentfile") \
    X(ecurrentflat, "currentflat") \
    X(ecurrentfont, "currentfont") \
    X(ecurrentglobal, "currentglobal") \
    X(ecurrentgray, "currentgray") \
    X(ecurrentgstate, "currentgstate") \
    X(ecurrenthalftone, "currenthalftone") \
    X(ecurrenthsbcolor, "currenthsbcolor") \
    X(ecurrentlinecap, "currentlinecap") \
    X(ecurrentlinejoin, "currentlinejoin") \
    X(ecurrentlinewidth, "currentlinewidth") \
    X(ecurrentmatrix, "currentmatrix") \
    X(ecurrentmiterlimit, "currentmiterlimit") \
    X(ecurrentobjectformat, "currentobjectformat") \
    X(ecurrentoverprint, "currentoverprint") \
    X(ecurrentpacking, "currentpacking") \
    X(ecurrentpagedevice, "currentpagedevice") \
    X(ecurrentpoint, "currentpoint") \
    X(ecurrentrgbcolor, "currentrgbcolor") \
    X(ecurrentscreen, "currentscreen") \
    X(ecurrentsmoothness, "currentsmoothness") \
    X(ecurrentstrokeadjust, "currentstrokeadjust") \
    X(ecurrentsystemparams, "currentsystemparams") \
    X(ecurrenttransfer, "currenttransfer") \
    X(ecurrentundercolorremoval, "currentundercolorremoval") \
    X(ecurveto, "curveto") \
    X(ecvi, "cvi") \
    X(ecvlit, "cvlit") \
    X(ecvn, "cvn") \
    X(ecvr, "cvr") \
    X(ecvrs, "cvrs") \
    X(ecvs, "cvs") \
    X(ecvx, "cvx") \
    X(edef, "def") \
    X(edefaultmatrix, "defaultmatrix") \
    X(edefinefont, "definefont") \
    X(edefineresource, "defineresource") \
    X(edefineuserobject, "defineuserobject") \
    X(edeletefile, "deletefile") \
    X(edict, "dict") \
    X(edictstack, "dictstack") \
    X(ediv, "div") \
    X(edtransform, "dtransform") \
    X(edup, "dup") \
    X(eecho, "echo") \
    X(eend, "end") \
    X(eeoclip, "eoclip") \
    X(eeofill, "eofill") \
    X(eeq, "eq") \
    X(eerasepage, "erasepage") \
    X(eerrordict, "errordict") \
    X(eexch, "exch") \
    X(eexec, "exec") \
    X(eexecform, "execform") \
    X(eexecstack, "execstack") \
    X(eexecuserobject, "execuserobject") \
    X(eexecuteonly, "executeonly") \
    X(eexecutive, "executive") \
    X(eexit, "exit") \
    X(eexp, "exp") \
    X(efalse, "false") \
    X(efile, "file") \
    X(efilenameforall, "filenameforall") \
    X(efileposition, "fileposition") \
    X(efill, "fill") \
    X(efilter, "filter") \
    X(efindcolorrendering, "findcolorrendering") \
    X(efindencoding, "findencoding") \
    X(efindfont, "findfont") \
    X(efindresource, "findresource") \
    X(eflattenpath, "flattenpath") \
    X(efloor, "floor") \
    X(eflush, "flush") \
    X(eflushfile, "flushfile") \
    X(efor, "for") \
    X(eforall, "forall") \
    X(egcheck, "gcheck") \
    X(ege, "ge") \
    X(eget, "get") \
    X(egetinterval, "getinterval") \
    X(eglobaldict, "globaldict") \
    X(eglyphshow, "glyphshow") \
    X(egrestore, "grestore") \
    X(egrestoreall, "grestoreall") \
    X(egsave, "gsave") \
    X(egstate, "gstate") \
    X(egt, "gt") \
    X(eidentmatrix, "identmatrix") \
    X(eidiv, "idiv") \
    X(eidtransform, "idtransform") \
    X(eif, "if") \
    X(eifelse, "ifelse") \
    X(eimage, "image") \
    X(eimagemask, "imagemask") \
    X(eindex, "index") \
    X(eineofill, "ineofill") \
    X(eineoufill, "ineoufill") \
    X(einfill, "infill") \
    X(einitclip, "initclip") \
    X(einitgraphics, "initgraphics") \
    X(einitmatrix, "initmatrix") \
    X(einstroke, "instroke") \
    X(einufill, "inufill") \
    X(einustroke, "inustroke") \
    X(einvertmatrix, "invertmatrix") \
    X(eitransform, "itransform") \
    X(eknown, "known") \
    X(ekshow, "kshow") \
    X(elanguagelevel, "languagelevel") \
    X(ele, "le") \
    X(elength, "length") \
    X(elineto, "lineto") \
    X(eln, "ln") \
    X(eload, "load") \
    X(elog, "log") \
    X(eloop, "loop") \
    X(elt, "lt") \
    X(emakefont, "makefont") \
    X(emakepattern, "makepattern") \
    X(emark, "mark") \
    X(ematrix, "matrix") \
    X(emaxlength, "maxlength") \
    X(emod, "mod") \
    X(emoveto, "moveto") \
    X(emul, "mul") \
    X(ene, "ne") \
    X(eneg, "neg") \
    X(enewpath, "newpath") \
    X(enoaccess, "noaccess") \
    X(enot, "not") \
    X(enull, "null") \
    X(enulldevice, "nulldevice") \
    X(eor, "or") \
    X(epackedarray, "packedarray") \
    X(epathbbox, "pathbbox") \
    X(epathforall, "pathforall") \
    X(epop, "pop") \
    X(eprint, "print") \
    X(eprintobject, "printobject") \
    X(eproduct, "product") \
    X(eprompt, "prompt") \
    X(epstack, "pstack") \
    X(eput, "put") \
    X(eputinterval, "putinterval") \
    X(equit, "quit") \
    X(erand, "rand") \
    X(ercheck, "rcheck") \
    X(ercurveto, "rcurveto") \
    X(eread, "read") \
    X(ereadhexstring, "readhexstring") \
    X(ereadline, "readline") \
    X(ereadonly, "readonly") \
    X(ereadstring, "readstring") \
    X(erealtime, "realtime") \
    X(erectclip, "rectclip") \
    X(erectfill, "rectfill") \
    X(erectstroke, "rectstroke") \
    X(erenamefile, "renamefile") \
    X(erepeat, "repeat") \
    X(eresetfile, "resetfile") \
    X(eresourceforall, "resourceforall") \
    X(eresourcestatus, "resourcestatus") \
    X(erestore, "restore") \
    X(ereversepath, "reversepath") \
    X(erevision, "revision") \
    X(erlineto, "rlineto") \
    X(ermoveto, "rmoveto") \
    X(eroll, "roll") \
    X(erootfont, "rootfont") \
    X(erotate, "rotate") \
    X(eround, "round") \
    X(errand, "rrand") \
    X(erun, "run") \
    X(esave, "save") \
    X(escale, "scale") \
    X(escalefont, "scalefont") \
    X(esearch, "search") \
    X(eselectfont, "selectfont") \
    X(eserialnumber, "serialnumber") \
    X(esetblackgeneration, "setblackgeneration") \
    X(esetbox, "setbox") \
    X(esetcachedevice, "setcachedevice") \
    X(esetcachedevice2, "setcachedevice2") \
    X(esetcachelimit, "setcachelimit") \
    X(esetcacheparams, "setcacheparams") \
    X(esetcharwidth, "setcharwidth") \
    X(esetcmykcolor, "setcmykcolor") \
    X(esetcolor, "setcolor") \
    X(esetcolorrendering, "setcolorrendering") \
    X(esetcolorscreen, "setcolorscreen") \
    X(esetcolorspace, "setcolorspace") \
    X(esetcolortransfer, "setcolortransfer") \
    X(esetdash, "setdash") \
    X(esetdevparams, "setdevparams") \
    X(esetfileposition, "setfileposition") \
    X(esetflat, "setflat") \
    X(esetfont, "setfont") \
    X(esetglobal, "setglobal") \
    X(esetgray, "setgray") \
    X(esetgstate, "setgstate") \
    X(esethalftone, "sethalftone") \
    X(esethsbcolor, "sethsbcolor") \
    X(esetlinecap, "setlinecap") \
    X(esetlinejoin, "setlinejoin") \
    X(esetlinewidth, "setlinewidth") \
    X(esetmatrix, "setmatrix") \
    X(esetmiterlimit, "setmiterlimit") \
    X(esetobjectformat, "setobjectformat") \
    X(esetoverprint, "setoverprint") \
    X(esetpacking, "setpacking") \
    X(esetpagedevice, "setpagedevice") \
    X(esetpattern, "setpattern") \
    X(esetrgbcolor, "setrgbcolor") \
    X(esetscreen, "setscreen") \
    X(esetsmoothness, "setsmoothness") \
    X(esetstrokeadjust, "setstrokeadjust") \
    X(esetsystemparams, "setsystemparams") \
    X(esettransfer, "settransfer") \
    X(esetucacheparams, "setucacheparams") \
    X(esetundercolorremoval, "setundercolorremoval") \
    X(esetvmreclaim, "setvmreclaim") \
    X(eshfill, "shfill") \
    X(eshow, "show") \
    X(eshowpage, "showpage") \
    X(esin, "sin") \
    X(esqrt, "sqrt") \
    X(esrand, "srand") \
    X(estack, "stack") \
    X(estart, "start") \
    X(estartjob, "startjob") \
    X(estatus, "status") \
    X(estatusdict, "statusdict") \
    X(estop, "stop") \
    X(estopped, "stopped") \
    X(estore, "store") \
    X(estring, "string") \
    X(estringwidth, "stringwidth") \
    X(estroke, "stroke") \
    X(estrokepath, "strokepath") \
    X(esub, "sub") \
    X(esystemdict, "systemdict") \
    X(etoken, "token") \
    X(etransform, "transform") \
    X(etranslate, "translate") \
    X(etrue, "true") \
    X(etruncate, "truncate") \
    X(etype, "type") \
    X(euappend, "uappend") \
    X(eucache, "ucache") \
    X(eucachestatus, "ucachestatus") \
    X(eueofill, "ueofill") \
    X(eufill, "ufill") \
    X(eundef, "undef") \
    X(eundefinefont, "undefinefont") \
    X(eundefineresource, "undefineresource") \
    X(eundefineuserobject, "undefineuserobject") \
    X(eupath, "upath") \
    X(euserdict, "userdict") \
    X(eusertime, "usertime") \
    X(eustroke, "ustroke") \
    X(eustrokepath, "ustrokepath") \
    X(eversion, "version") \
    X(evmreclaim, "vmreclaim") \
    X(evmstatus, "vmstatus") \
    X(ewcheck, "wcheck") \
    X(ewhere, "where") \
    X(ewidthshow, "widthshow") \
    X(ewrite, "write") \
    X(ewritehexstring, "writehexstring") \
    X(ewriteobject, "writeobject") \
    X(ewritestring, "writestring") \
    X(excheck, "xcheck") \
    X(exor, "xor") \
    X(exshow, "xshow") \
    X(eyshow, "yshow")
// clang-format on

class CScanner {
public:
    enum TToken : std::int32_t {
        eSpace,  // white space or a comment: skipped, never returned
        eInteger,
        eReal,
        eString,
        eName,      // literal name, without the slash
        eOperator,  // executable name that is no keyword
        eLeftSquareBracket,
        eRightSquareBracket,
        eLeftCurlyBrace,
        eRightCurlyBrace,
        eLeftAngleBracket,   // <<
        eRightAngleBracket,  // >>
        eError,              // malformed token
        eEndOfFile,
    // The keywords follow, each e and its text (edef for "def").
#define CVRN_PS_KEYWORD_TOKEN(token, text) token,
        CVRN_PS_KEYWORDS(CVRN_PS_KEYWORD_TOKEN)
#undef CVRN_PS_KEYWORD_TOKEN
    };
    static constexpr TToken eFirstKeyword = eFontDirectory;

    struct TKeyword {
        TToken token;
        const char* text;
    };
    static constexpr int kKeywordCount = eyshow - eFirstKeyword + 1;
    // Row i holds the keyword of kind eFirstKeyword + i.
    static constexpr std::array<TKeyword, kKeywordCount> m_tokens = {{
#define CVRN_PS_KEYWORD_ROW(token, text) {token, text},
        CVRN_PS_KEYWORDS(CVRN_PS_KEYWORD_ROW)
#undef CVRN_PS_KEYWORD_ROW
    }};

    enum TCharType : unsigned char { eWhiteSpace, eDelimiter, eRegular };
    static const std::array<TCharType, 256> m_iCharType;

    // Longer names and strings are read whole and cut to these lengths.
    static constexpr int kMaxNameLength = 127;
    static constexpr int kMaxStringLength = 65535;

    // Reads from where the stream stands; a null stream reads as empty data.
    explicit CScanner(ZAZ::IByteStream* stream);
    virtual ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // Reads the next token into the members below: true for every token, also
    // eError; false with eEndOfFile when the data are exhausted. A name or
    // number leaves the byte that ended it unread; any other token is read
    // up to and including its last byte.
    bool GetToken();

    TToken m_token = eError;
    // eInteger: the value. eReal: the integer part with its sign, saturated.
    std::int32_t m_iValue = 0;
    // eInteger and eReal: the value.
    double m_fValue = 0;
    // eString: the bytes, terminated; m_nStringLength is 0 for other tokens.
    unsigned char m_szString[kMaxStringLength + 1] = {};
    std::int32_t m_nStringLength = 0;
    // eName, eOperator, keywords and numbers: the token's text, terminated.
    char m_szName[kMaxNameLength + 1] = {};
    // Callers may rewind, seek and read raw bytes through it.
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_pStream;

private:
    // The next byte without consuming it; -1 at the end of the data.
    int Peek() {
        ZAZ::CBufferedInputStream* stream = m_pStream;
        if (stream == nullptr) return -1;
        if (stream->GetReadPointer() == stream->GetWindowEnd() && !stream->Fill()) return -1;
        return *stream->GetReadPointer();
    }
    // Consumes the byte Peek gave.
    void Consume() {
        m_pStream->SetReadPointer(m_pStream->GetReadPointer() + 1);
    }
    static bool IsRegular(int c) {
        return c >= 0 && m_iCharType[c] == eRegular;
    }

    void ReadToken(int c);
    void ReadBracket(int c);
    void SkipWhiteSpace();
    void SkipComment();
    void ReadExecutableName();
    void ReadLiteralName();
    void ReadNumber();
    void ReadLiteralString();
    void ReadStringEscape();
    void ReadHexString();
    void SkipBadHexString();
    void ReadBase85String();
    void ReadAfterLess();
    void ReadAfterGreater();
    // Consumes regular bytes, appending them to the name text from `length`
    // on; returns the new length.
    int AppendRegular(int length);
    void AppendName(int& length, int c) {
        if (length < kMaxNameLength) m_szName[length++] = static_cast<char>(c);
    }
    void AppendString(int c) {
        if (m_nStringLength < kMaxStringLength) m_szString[m_nStringLength++] = static_cast<unsigned char>(c);
    }
    void LookUpKeyword();
};

}  // namespace PS
