package binding;

import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.forms.DocMdpSignature;
import com.calvorin.gantrel.pdf.forms.Signature;
import com.calvorin.gantrel.pdf.forms.SignatureField;
import com.calvorin.gantrel.pdf.forms.SignatureFieldList;
import com.calvorin.gantrel.pdf.forms.SignedSignatureField;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.OffsetDateTime;
import java.time.ZoneOffset;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

// Signature fields through the pdf.forms package's natives, read only: the
// signed files that the C signature host's checker makes with openssl at
// run time (every kind, DocMDP permissions 1 to 3, signers named by each
// attribute, every source of the signing date, unsigned and invisible
// fields, an encrypted file). The natives verify nothing: the signer's name
// and the signing date are what the signature data claim. Their fields are
// listed as the C host lists them and checked by its checker (pikepdf and
// openssl: kinds, permissions, visibility, names, dates with their offsets,
// contents, location, reason, contact); the kinds, signers and signing
// times equal pdfsig -nocert's, and each signature pdfsig -dump writes is
// cmp-equal to contents the natives read.
//   SignatureFieldsTest OUT SCRIPTS
// SCRIPTS holds check_signatures.py.
public class SignatureFieldsTest {
    static final Object COMPANION = new Object();
    static final String PYTHON = "/usr/bin/python3";
    static final int UNSIGNED = 0, TIME_STAMP = 5;
    // Signing times pdfsig does not read: a document time stamp's token
    // time (it prints the epoch) and a time-stamp token embedded in the
    // signer's attributes (it prints /M).
    static final Set<String> PDFSIG_TIMES_OTHERWISE = Set.of("timestamp.pdf", "stamped.pdf");
    static final DateTimeFormatter PDFSIG_TIME = DateTimeFormatter.ofPattern("MMM dd yyyy HH:mm:ss", Locale.ENGLISH);
    static final List<Long> handles = new ArrayList<>();

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        Path out = Path.of(args[0]);
        Path checker = Path.of(args[1]).resolve("check_signatures.py");
        Files.createDirectories(out);
        PdfPackageTest.Run made = PdfPackageTest.run(PYTHON, checker.toString(), "make", out.toString());
        check(made.status == 0, "openssl signs the files: " + made.output);

        Set<String> names = new LinkedHashSet<>();
        for (String manifest : new String[] {"MANIFEST", "MANIFEST-extra"}) {
            for (String line : Files.readAllLines(out.resolve(manifest))) {
                if (!line.isBlank()) names.add(line.split(" ")[0]);
            }
        }
        names.add("unsigned.pdf");
        StringBuilder lines = new StringBuilder();
        for (String name : names) {
            lines.append("file ").append(out.resolve(name)).append('\n');
            List<Read> fields = read(out.resolve(name), lines);
            againstPdfsig(out, name, fields);
        }
        Path listing = out.resolve("read.txt");
        Files.writeString(listing, lines.toString());
        PdfPackageTest.Run checked = PdfPackageTest.run(PYTHON, checker.toString(), "read", listing.toString());
        check(checked.status == 0, "the C host's checker reads what the natives read: " + checked.output);
        edgeCases(out);
        if (JavaBindingTest.failures() > 0) {
            System.err.println(JavaBindingTest.failures() + " checks failed");
            System.exit(1);
        }
        System.out.println(names.size() + " files; all checks passed");
    }

    static void check(boolean condition, String what) {
        JavaBindingTest.check(condition, what);
    }

    static void checkError(int code, String what) {
        JavaBindingTest.checkError(code, what);
    }

    static long keep(long handle) {
        handles.add(handle);
        return handle;
    }

    static void releaseAll() {
        for (long handle : handles) {
            if (handle != 0) NativeObject.finalize(handle);
        }
        handles.clear();
    }

    // What the natives read of one field, for pdfsig.
    record Read(int type, String name, OffsetDateTime date, byte[] contents) {}

    // A text as the C host prints it: UTF-16 units in hexadecimal, "-" when
    // empty.
    static String units(String text) {
        if (text == null || text.isEmpty()) return "-";
        StringBuilder hex = new StringBuilder();
        for (char unit : text.toCharArray()) hex.append(String.format("%04X", (int) unit));
        return hex.toString();
    }

    static String date(OffsetDateTime date) {
        if (date == null) return "-";
        int offset = date.getOffset().getTotalSeconds();
        return String.format("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", date.getYear(), date.getMonthValue(),
            date.getDayOfMonth(), date.getHour(), date.getMinute(), date.getSecond(), offset < 0 ? '-' : '+',
            Math.abs(offset) / 3600, Math.abs(offset) / 60 % 60);
    }

    // The answer of a type native, -1 when the handle is not of its type.
    static int typeOr(int type) {
        if (type != 0 || NativeBase.getLastErrorCode() == 0) return type;
        checkError(2, "a type query of a handle of another type");
        return -1;
    }

    // The file's signature fields, one line each in the C host's form
    // appended to lines.
    static List<Read> read(Path file, StringBuilder lines) throws Exception {
        long document = PdfPackageTest.openFile(file, null);
        check(document != 0, file.getFileName() + ": opened");
        long list = keep(Document.getSignatureFieldsNative(document));
        List<Read> fields = new ArrayList<>();
        for (int i = 0; i < SignatureFieldList.sizeNative(list); ++i) {
            long field = keep(SignatureFieldList.getNative(list, i));
            int type = SignatureField.getType(field);
            int signedType = typeOr(SignedSignatureField.getType(field));
            int signatureType = typeOr(Signature.getType(field));
            int permissions = typeOr(DocMdpSignature.getPermissionsNative(field));
            lines.append(String.join("\t", String.valueOf(type), String.valueOf(signedType),
                String.valueOf(signatureType), String.valueOf(permissions),
                SignatureField.getIsVisibleNative(field) ? "1" : "0"));
            if (signedType < 0) {
                lines.append("\t-\t-\t-\t-\t-\t-\n");
                fields.add(new Read(type, null, null, null));
                continue;
            }
            Read read = new Read(type, SignedSignatureField.getNameNative(field), SignedSignatureField.getDateNative(field),
                SignedSignatureField.getSignatureContentsNative(field));
            fields.add(read);
            lines.append('\t').append(units(read.name)).append('\t').append(date(read.date)).append('\t')
                .append(read.contents.length == 0 ? "-" : HexFormat.of().withUpperCase().formatHex(read.contents));
            if (signatureType < 0) {
                lines.append("\t-\t-\t-\n");
                continue;
            }
            lines.append('\t').append(units(Signature.getLocationNative(field))).append('\t')
                .append(units(Signature.getReasonNative(field))).append('\t')
                .append(units(Signature.getContactInfoNative(field))).append('\n');
        }
        releaseAll();
        check(Document.close(document), "close " + file.getFileName());
        return fields;
    }

    // pdfsig -nocert's signatures (with the times in UTC) against the
    // natives': kind, signer (a value of pdfsig's distinguished name) and
    // signing time of each, in any order; then each signature pdfsig -dump
    // writes against the natives' contents, by cmp.
    static void againstPdfsig(Path out, String name, List<Read> fields) throws Exception {
        ProcessBuilder builder = new ProcessBuilder("pdfsig", "-nocert", out.resolve(name).toString())
            .redirectErrorStream(true);
        builder.environment().put("TZ", "UTC");
        Process process = builder.start();
        String shown = new String(process.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        process.waitFor();
        List<String> theirs = new ArrayList<>();
        for (String block : shown.split("Signature #\\d+:")) {
            if (block.contains("is not signed")) {
                theirs.add("unsigned");
                continue;
            }
            Matcher type = Pattern.compile("Signature Type: (\\S+)").matcher(block);
            Matcher dn = Pattern.compile("Distinguished Name: (.*)").matcher(block);
            Matcher time = Pattern.compile("Signing Time: (.*)").matcher(block);
            if (!type.find() || !dn.find() || !time.find()) continue;
            String kind = type.group(1).equals("unknown") ? "stamp" : "signature";
            String when = PDFSIG_TIMES_OTHERWISE.contains(name) ? "-" : time.group(1).trim();
            theirs.add(kind + "|" + dn.group(1).trim() + "|" + when);
        }
        List<String> ours = new ArrayList<>();
        for (Read field : fields) {
            if (field.type == UNSIGNED) {
                ours.add("unsigned");
                continue;
            }
            String kind = field.type == TIME_STAMP ? "stamp" : "signature";
            String when = PDFSIG_TIMES_OTHERWISE.contains(name) || field.date == null ? "-"
                : field.date.withOffsetSameInstant(ZoneOffset.UTC).format(PDFSIG_TIME);
            ours.add(kind + "|" + field.name + "|" + when);
        }
        check(matches(theirs, ours), name + ": pdfsig -nocert reads\n  " + String.join("\n  ", theirs)
            + "\nthe natives\n  " + String.join("\n  ", ours));

        Path dump = Files.createDirectories(out.resolve("dump-" + name));
        Process dumping = new ProcessBuilder("pdfsig", "-nocert", "-dump", out.resolve(name).toString())
            .directory(dump.toFile()).redirectErrorStream(true).start();
        dumping.getInputStream().readAllBytes();
        dumping.waitFor();
        List<Path> written = new ArrayList<>();
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.get(i).contents == null) continue;
            written.add(Files.write(dump.resolve("natives-" + i + ".bin"), fields.get(i).contents));
        }
        int dumped = 0;
        for (int i = 0; Files.exists(dump.resolve(name + ".sig" + i)); ++i, ++dumped) {
            boolean equal = false;
            for (Path ours2 : written) {
                equal |= PdfPackageTest.run("cmp", dump.resolve(name + ".sig" + i).toString(), ours2.toString()).status == 0;
            }
            check(equal, name + ": pdfsig's signature " + i + " is cmp-equal to contents the natives read");
        }
        // pdfsig stops dumping at the first unsigned field.
        check(written.isEmpty() == (dumped == 0), name + ": pdfsig dumps " + dumped + " signatures, the natives read "
            + written.size());
    }

    // pdfsig's and the natives' signatures agree when each of pdfsig's,
    // whose distinguished name holds the natives' signer as a value,
    // pairs with one of the natives' of the same kind and time.
    static boolean matches(List<String> theirs, List<String> ours) {
        if (theirs.size() != ours.size()) return false;
        List<String> left = new ArrayList<>(ours);
        for (String their : theirs) {
            String[] parts = their.split("\\|", -1);
            String found = null;
            for (String our : left) {
                String[] mine = our.split("\\|", -1);
                boolean same = parts[0].equals(mine[0]);
                if (same && parts.length == 3) {
                    same = mine[2].equals(parts[2]) && java.util.Arrays.stream(parts[1].split(","))
                        .anyMatch(attribute -> attribute.endsWith("=" + mine[1]));
                }
                if (same) {
                    found = our;
                    break;
                }
            }
            if (found == null) return false;
            left.remove(found);
        }
        return left.isEmpty();
    }

    // A signature dictionary without /Contents and /M, the list's bounds and
    // insertion, and handles of no field.
    static void edgeCases(Path out) throws Exception {
        Path empty = out.resolve("no-contents.pdf");
        PdfPackageTest.Run made = PdfPackageTest.run(PYTHON, "-c", String.join("\n",
            "import pikepdf, sys",
            "from pikepdf import Array, Dictionary, Name, String",
            "pdf = pikepdf.new()",
            "pdf.add_blank_page()",
            "value = pdf.make_indirect(Dictionary(Type=Name.Sig, Filter=Name('/Adobe.PPKLite'),",
            "    SubFilter=Name('/adbe.pkcs7.detached'), ByteRange=Array([0, 10, 20, 10])))",
            "field = pdf.make_indirect(Dictionary(FT=Name.Sig, T=String('Leer'), V=value, Type=Name.Annot,",
            "    Subtype=Name.Widget, Rect=Array([0, 0, 0, 0]), P=pdf.pages[0].obj))",
            "pdf.pages[0].obj.Annots = Array([field])",
            "pdf.Root.AcroForm = Dictionary(Fields=Array([field]), SigFlags=3)",
            "pdf.save(sys.argv[1])"), empty.toString());
        check(made.status == 0, "pikepdf makes a signature without contents: " + made.output);
        long document = PdfPackageTest.openFile(empty, null);
        long list = keep(Document.getSignatureFieldsNative(document));
        long field = keep(SignatureFieldList.getNative(list, 0));
        check(SignatureFieldList.sizeNative(list) == 1 && SignatureField.getType(field) == 3
                && !SignatureField.getIsVisibleNative(field), "a signed field of no contents, not visible");
        byte[] contents = SignedSignatureField.getSignatureContentsNative(field);
        checkError(1, "a signature without contents");
        check(contents != null && contents.length == 0, "a signature without contents gives an empty array");
        check(SignedSignatureField.getDateNative(field) == null, "a signature without date");
        checkError(0, "a signature without date");
        check("".equals(Signature.getReasonNative(field)), "an absent reason is the empty text");
        check(SignatureFieldList.getNative(list, 1) == 0, "a field past the end");
        checkError(3, "a field past the end");
        boolean raised = false;
        try {
            SignatureFieldList.insertNative(list, 0, field, COMPANION);
        } catch (UnsupportedOperationException expected) {
            raised = true;
        }
        check(raised && SignatureFieldList.sizeNative(list) == 1, "insert raises and changes nothing");
        check(NativeObject.equalsNative(keep(SignatureFieldList.getNative(list, 0)), field)
                && NativeObject.equalsNative(keep(Document.getSignatureFieldsNative(document)), list),
            "the same field and the same list again");
        contents = SignedSignatureField.getSignatureContentsNative(0);
        checkError(2, "the contents of no field");
        check(contents != null && contents.length == 0, "no field gives an empty array");
        check(SignatureField.getType(0) == 0 && SignedSignatureField.getDateNative(0) == null
                && SignedSignatureField.getNameNative(0) == null, "no field has no type, date or name");
        releaseAll();
        check(Document.close(document), "close the file without contents");
    }
}
