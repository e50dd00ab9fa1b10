package binding;

import com.calvorin.gantrel.Sdk;
import com.calvorin.gantrel.StringMap;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.internal.NativeStream;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.FileReference;
import com.calvorin.gantrel.pdf.FileReferenceList;
import com.calvorin.gantrel.pdf.Metadata;
import com.calvorin.gantrel.pdf.OptionalContentGroup;
import com.calvorin.gantrel.pdf.OptionalContentGroupList;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageCopyOptions;
import com.calvorin.gantrel.pdf.PageList;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.OffsetDateTime;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Random;
import java.util.Set;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

// What a document says about itself, read and set through the pdf package's
// natives: metadata, custom entries, embedded and associated files, optional
// content, document settings, page labels and page copies with options,
// checked against pdfinfo, pikepdf, qpdf, pdfdetach, exiftool and pdftoppm.
//   DocumentInfoTest DATA OUT ORACLE   ORACLE is info_oracle.py
public class DocumentInfoTest {
    static final Object COMPANION = new Object();
    static final String PYTHON = "/usr/bin/python3";
    static final Set<String> STANDARD_KEYS =
        Set.of("Title", "Author", "Subject", "Keywords", "CreationDate", "ModDate", "Creator", "Producer", "Trapped");
    static Path data, out, oracle, fixtures;

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        data = Path.of(args[0]);
        out = Path.of(args[1]);
        oracle = Path.of(args[2]);
        fixtures = out.resolve("fixtures");
        Files.createDirectories(out);
        check(oracle("make", fixtures.toString()).status == 0, "pikepdf makes the fixtures");
        metadataAsRead();
        metadataWritten();
        createdMetadata();
        attachments();
        associatedFiles();
        createdFiles();
        optionalContent();
        documentSettings();
        pageCopies();
        stringMaps();
        fontFolders();
        if (JavaBindingTest.failures() > 0) {
            System.err.println(JavaBindingTest.failures() + " checks failed");
            System.exit(1);
        }
        System.out.println("all checks passed");
    }

    static void check(boolean condition, String what) {
        JavaBindingTest.check(condition, what);
    }

    static void checkError(int code, String what) {
        JavaBindingTest.checkError(code, what);
    }

    static PdfPackageTest.Run run(String... command) throws IOException, InterruptedException {
        return PdfPackageTest.run(command);
    }

    static PdfPackageTest.Run oracle(String... arguments) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>(List.of(PYTHON, oracle.toString()));
        command.addAll(List.of(arguments));
        return run(command.toArray(new String[0]));
    }

    static long openFile(Path path) throws IOException {
        return PdfPackageTest.openFile(path, null);
    }

    static long create(BytesStream stream) {
        return Document.createNative(stream, 0, true, 0, COMPANION);
    }

    static byte[] readAll(NativeStream stream) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[1000];
        for (int n; (n = NativeStream.readNative(stream.handle, stream.readHandle, buffer, 0, buffer.length)) > 0;)
            bytes.write(buffer, 0, n);
        stream.close();
        return bytes.toByteArray();
    }

    // ---- Metadata ---------------------------------------------------------------

    // pdfinfo's lines "Key:   value"; with -custom only the information entries.
    static Map<String, String> pdfinfo(Path file) throws Exception {
        Map<String, String> entries = new TreeMap<>();
        for (String line : run("pdfinfo", "-isodates", "-custom", file.toString()).output.split("\n")) {
            Matcher m = Pattern.compile("^([^:]+): *(.*)$").matcher(line);
            if (m.matches()) entries.put(m.group(1), m.group(2));
        }
        return entries;
    }

    static Map<String, String> pikepdfInfo(Path file) throws Exception {
        Map<String, String> entries = new TreeMap<>();
        for (String line : oracle("docinfo", file.toString()).output.split("\n")) {
            String[] fields = line.split("\t", -1);
            if (fields.length == 2)
                entries.put(fields[0], new String(HexFormat.of().parseHex(fields[1]), StandardCharsets.UTF_8));
        }
        return entries;
    }

    // pdfinfo's ISO dates: the offset as Z, ±HH or ±HH:MM.
    static OffsetDateTime isoDate(String text) {
        Matcher m = Pattern.compile("(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)(Z|[+-]\\d\\d(:\\d\\d)?)").matcher(text);
        if (!m.matches()) return null;
        String offset = m.group(2).equals("Z") ? "Z" : m.group(3) == null ? m.group(2) + ":00" : m.group(2);
        return OffsetDateTime.parse(m.group(1) + offset);
    }

    static Map<String, String> customEntries(long metadata) {
        long map = Metadata.getCustomEntriesNative(metadata);
        Map<String, String> entries = walk(map);
        NativeObject.finalize(map);
        return entries;
    }

    // The Java map's walk: from getBegin by getNext until getEnd.
    static LinkedHashMap<String, String> walk(long map) {
        LinkedHashMap<String, String> entries = new LinkedHashMap<>();
        int end = StringMap.getEnd(map);
        for (int p = StringMap.getBegin(map); p != end && p != -1; p = StringMap.getNext(map, p))
            entries.put(StringMap.getKey(map, p), StringMap.getValue(map, p));
        return entries;
    }

    static final String[] TEXT_KEYS = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"};

    static String text(long metadata, String key) {
        switch (key) {
            case "Title": return Metadata.getTitleNative(metadata);
            case "Author": return Metadata.getAuthorNative(metadata);
            case "Subject": return Metadata.getSubjectNative(metadata);
            case "Keywords": return Metadata.getKeywordsNative(metadata);
            case "Creator": return Metadata.getCreatorNative(metadata);
            default: return Metadata.getProducerNative(metadata);
        }
    }

    // Every getter against pdfinfo and pikepdf, for the fixtures and the
    // compliance files of tests/data; the XMP packet against pikepdf's bytes.
    static void metadataAsRead() throws Exception {
        List<Path> files = new ArrayList<>(List.of(fixtures.resolve("info-unicode.pdf"),
            fixtures.resolve("info-utc.pdf"), fixtures.resolve("pdfa3-af.pdf")));
        try (Stream<Path> walk = Files.list(data.resolve("compliance"))) {
            files.addAll(walk.filter(p -> p.toString().endsWith(".pdf")).sorted().collect(Collectors.toList()));
        }
        for (Path file : files) {
            String name = file.getFileName().toString();
            Map<String, String> shown = pdfinfo(file);
            Map<String, String> pike = pikepdfInfo(file);
            long document = openFile(file);
            long metadata = Document.getMetadataNative(document);
            check(metadata != 0, name + ": metadata");
            Path packet = out.resolve(name + ".xmp");
            Files.deleteIfExists(packet);
            oracle("xmp", file.toString(), packet.toString());
            String xmpText = Files.exists(packet) ? Files.readString(packet, StandardCharsets.UTF_8) : "";
            for (String key : TEXT_KEYS) {
                String value = text(metadata, key);
                // An entry the dictionary lacks is answered from the XMP packet,
                // which pdfinfo and pikepdf's docinfo do not read.
                if (!pike.containsKey(key) && value != null) {
                    check(xmpText.contains(value), name + " " + key + ": " + value + " from the XMP packet");
                    continue;
                }
                check(Objects.equals(value, shown.get(key)), name + " " + key + ": " + value + ", pdfinfo "
                    + shown.get(key));
                check(Objects.equals(value, pike.get(key)), name + " " + key + ": " + value + ", pikepdf "
                    + pike.get(key));
            }
            OffsetDateTime[] dates = {Metadata.getCreationDateNative(metadata),
                Metadata.getModificationDateNative(metadata)};
            String[] dateKeys = {"CreationDate", "ModDate"};
            for (int i = 0; i < 2; i++) {
                OffsetDateTime expected = shown.containsKey(dateKeys[i]) ? isoDate(shown.get(dateKeys[i])) : null;
                check(Objects.equals(dates[i], expected),
                    name + " " + dateKeys[i] + ": " + dates[i] + ", pdfinfo " + shown.get(dateKeys[i]));
                if (expected != null)
                    check(dates[i].getOffset().equals(expected.getOffset()), name + " " + dateKeys[i] + " offset");
            }
            Map<String, String> custom = new TreeMap<>(customEntries(metadata));
            Map<String, String> expected = new TreeMap<>(pike);
            expected.keySet().removeAll(STANDARD_KEYS);
            check(custom.equals(expected), name + ": custom entries " + custom + ", pikepdf " + expected);
            for (Map.Entry<String, String> entry : custom.entrySet())
                check(entry.getValue().equals(shown.get(entry.getKey())), name + ": pdfinfo shows " + entry.getKey());

            NativeStream xmp = Metadata.getXmpNative(metadata);
            if (Files.exists(packet)) {
                check(xmp != null && Arrays.equals(readAll(xmp), Files.readAllBytes(packet)),
                    name + ": the XMP packet as pikepdf reads it");
            } else {
                check(xmp == null, name + ": no XMP packet");
                checkError(0, name + ": no XMP packet");
            }
            check(!Metadata.setTitleNative(metadata, "changed"), name + ": an opened document's title stays");
            checkError(1, name + ": an opened document's title stays");
            NativeObject.finalize(metadata);
            check(Document.close(document), name + ": close");
        }
        // The odd dates: -00:01 is one minute west, Z no offset.
        long document = openFile(fixtures.resolve("info-unicode.pdf"));
        long metadata = Document.getMetadataNative(document);
        check(Metadata.getModificationDateNative(metadata).getOffset().equals(ZoneOffset.ofHoursMinutes(0, -1)),
            "an offset of -00:01");
        check(Document.close(document), "close info-unicode.pdf");
        check(Metadata.getTitleNative(metadata) == null, "metadata of a closed document");
        checkError(2, "metadata of a closed document");
        NativeObject.finalize(metadata);
    }

    static final String TITLE = "Grüße aus Java ✓ 𝄞";
    static final OffsetDateTime CREATED = OffsetDateTime.of(2024, 2, 29, 13, 14, 15, 0, ZoneOffset.ofHoursMinutes(5, 30));

    static boolean setCreated(long metadata, OffsetDateTime date) {
        if (date == null) return Metadata.setCreationDateNative(metadata, true, 9, 9, 9, 9, 9, 9, 9);
        return Metadata.setCreationDateNative(metadata, false, date.getYear(), date.getMonthValue(),
            date.getDayOfMonth(), date.getHour(), date.getMinute(), date.getSecond(),
            date.getOffset().getTotalSeconds());
    }

    static long onePage(long document) {
        long pages = Document.getPagesNative(document);
        long page = Page.createNative(document, COMPANION, 300, 400);
        check(PageList.addNative(pages, page, COMPANION), "add a page");
        NativeObject.finalize(pages);
        return page;
    }

    // Values set from Java, read back by pdfinfo and exiftool after close.
    static void metadataWritten() throws Exception {
        BytesStream stream = new BytesStream();
        long document = create(stream);
        NativeObject.finalize(onePage(document));
        long metadata = Document.getMetadataNative(document);
        String[][] texts = {{"Title", TITLE}, {"Author", "Zoë Ångström"}, {"Subject", "Prüfung ✓"},
            {"Keywords", "eins, zwei, 三"}, {"Creator", "DocumentInfoTest"}};
        check(Metadata.setTitleNative(metadata, TITLE), "set the title");
        check(Metadata.setAuthorNative(metadata, texts[1][1]), "set the author");
        check(Metadata.setSubjectNative(metadata, texts[2][1]), "set the subject");
        check(Metadata.setKeywordsNative(metadata, texts[3][1]), "set the keywords");
        check(Metadata.setCreatorNative(metadata, texts[4][1]), "set the creator");
        check(setCreated(metadata, CREATED), "set the creation date");
        check(CREATED.equals(Metadata.getCreationDateNative(metadata)), "creation date read back");
        long map = Metadata.getCustomEntriesNative(metadata);
        check(StringMap.put(map, "Zweck", "Prüfung ✓"), "put a custom entry");
        NativeObject.finalize(map);
        check(!Metadata.setTitleNative(metadata, "a\u0000b"), "a title holding U+0000");
        checkError(3, "a title holding U+0000");
        NativeObject.finalize(metadata);
        check(Document.close(document), "close the document with metadata");
        Path file = out.resolve("metadata-set.pdf");
        Files.write(file, stream.bytes());

        Map<String, String> shown = pdfinfo(file);
        for (String[] text : texts)
            check(text[1].equals(shown.get(text[0])), "pdfinfo reads " + text[0] + ": " + shown.get(text[0]));
        check(CREATED.equals(isoDate(shown.getOrDefault("CreationDate", ""))), "pdfinfo reads the creation date "
            + shown.get("CreationDate"));
        check("Prüfung ✓".equals(shown.get("Zweck")), "pdfinfo reads the custom entry");
        PdfPackageTest.Run exif = run("exiftool", "-s", "-s", "-s", "-PDF:Title", "-PDF:Author", "-PDF:Subject",
            "-PDF:Creator", "-PDF:CreateDate", "-PDF:Zweck", file.toString());
        String[] lines = exif.output.split("\n");
        // exiftool shows a character outside the BMP as two broken ones.
        check(lines.length >= 5 && lines[0].startsWith("Grüße aus Java ✓ ") && lines[1].equals(texts[1][1])
                && lines[2].equals(texts[2][1]) && lines[3].equals(texts[4][1])
                && lines[4].equals("2024:02:29 13:14:15+05:30"),
            "exiftool reads what Java set:\n" + exif.output);
        check(exif.output.contains("Prüfung ✓"), "exiftool reads the custom entry:\n" + exif.output);

        long reread = openFile(file);
        metadata = Document.getMetadataNative(reread);
        check(TITLE.equals(Metadata.getTitleNative(metadata)), "title read back after close");
        check(Metadata.getProducerNative(metadata) != null, "the producer is written at close");
        check(Metadata.getModificationDateNative(metadata) != null, "the modification date is written at close");
        NativeObject.finalize(metadata);
        check(Document.close(reread), "close the reread document");
    }

    // Metadata made from Java streams, installed on documents and pages.
    static void createdMetadata() throws Exception {
        byte[] packet = Files.readAllBytes(out.resolve("info-unicode.pdf.xmp"));
        BytesStream stream = new BytesStream();
        long document = create(stream);
        long page = onePage(document);
        for (Object xmp : new Object[] {null, new Object(), new OddStreams.NoWrite()}) {
            long empty = Metadata.createNative(document, COMPANION, xmp);
            check(empty != 0, "metadata from " + xmp + " is empty metadata");
            check(Metadata.getTitleNative(empty) == null && Metadata.getXmpNative(empty) == null,
                "no title and no packet in metadata from " + xmp);
            NativeObject.finalize(empty);
        }
        check(Metadata.createNative(document, COMPANION, new OddStreams.Throwing()) == 0, "a packet that does not read");
        checkError(4, "a packet that does not read");
        long fromXmp = Metadata.createNative(document, COMPANION, new BytesStream(packet));
        check(fromXmp != 0, "metadata from an XMP packet");
        NativeStream xmp = Metadata.getXmpNative(fromXmp);
        check(xmp != null && Arrays.equals(readAll(xmp), packet), "the packet given is the packet read");
        check("Grüße ✓ 𝄞".equals(Metadata.getTitleNative(fromXmp)), "the title of the packet");
        check(Metadata.setCreationDateNative(fromXmp, false, 2024, 1, 2, 3, 4, 5, 0), "a date in UTC");
        OffsetDateTime utc = Metadata.getCreationDateNative(fromXmp);
        check(utc != null && utc.getOffset().equals(ZoneOffset.UTC), "UTC read back as " + utc);
        check(setCreated(fromXmp, null), "remove the creation date");
        check(Metadata.getCreationDateNative(fromXmp) == null, "no creation date");
        checkError(0, "no creation date");
        check(Page.getMetadataNative(page) == 0, "a new page has no metadata");
        checkError(0, "a new page has no metadata");
        check(Page.setMetadataNative(page, fromXmp, COMPANION), "set a page's metadata");
        long pageMetadata = Page.getMetadataNative(page);
        check("Grüße ✓ 𝄞".equals(Metadata.getTitleNative(pageMetadata)), "the page's metadata");
        NativeObject.finalize(pageMetadata);
        long documentMetadata = Metadata.createNative(document, COMPANION, null);
        check(Metadata.setTitleNative(documentMetadata, "installed"), "title of new metadata");
        check(Document.setMetadataNative(document, documentMetadata, COMPANION), "install metadata");
        check(!Document.setMetadataNative(document, 0, COMPANION), "install no metadata");
        checkError(3, "install no metadata");
        NativeObject.finalize(documentMetadata);
        NativeObject.finalize(fromXmp);
        NativeObject.finalize(page);
        check(Document.close(document), "close with installed metadata");
        Path file = out.resolve("metadata-installed.pdf");
        Files.write(file, stream.bytes());
        check("installed".equals(pdfinfo(file).get("Title")), "pdfinfo reads the installed title");
        check(run("qpdf", "--check", file.toString()).status == 0, "qpdf --check of installed metadata");

        // Metadata of an opened document copied into a created one.
        long source = openFile(fixtures.resolve("info-unicode.pdf"));
        long target = create(new BytesStream());
        long sourceMetadata = Document.getMetadataNative(source);
        long copy = Metadata.copyNative(target, COMPANION, sourceMetadata, COMPANION);
        check(copy != 0 && "Grüße ✓ 𝄞".equals(Metadata.getTitleNative(copy)), "copied metadata");
        check(Metadata.copyNative(source, COMPANION, sourceMetadata, COMPANION) == 0, "copy into an opened document");
        checkError(3, "copy into an opened document");
        check(Metadata.createNative(source, COMPANION, null) == 0, "metadata for an opened document");
        checkError(3, "metadata for an opened document");
        NativeObject.finalize(copy);
        NativeObject.finalize(sourceMetadata);
        check(Document.close(target) && Document.close(source), "close after copying metadata");
    }

    // ---- Files --------------------------------------------------------------------

    static final class Shown {
        String name, description, modified, mediaType;
    }

    // qpdf --list-attachments --verbose: a block per file.
    static List<Shown> qpdfAttachments(Path file) throws Exception {
        List<Shown> files = new ArrayList<>();
        Shown current = null;
        for (String line : run("qpdf", "--list-attachments", "--verbose", file.toString()).output.split("\n")) {
            Matcher head = Pattern.compile("^(\\S.*) -> \\d+,\\d+$").matcher(line);
            if (head.matches()) {
                current = new Shown();
                files.add(current);
                continue;
            }
            Matcher field = Pattern.compile("^ +(description|preferred name|modification date|mime type): ?(.*)$")
                                .matcher(line);
            if (current == null || !field.matches()) continue;
            String value = field.group(2);
            switch (field.group(1)) {
                case "description": current.description = value; break;
                case "preferred name": current.name = value; break;
                case "modification date": if (current.modified == null) current.modified = value; break;
                default: if (current.mediaType == null) current.mediaType = value;
            }
        }
        return files;
    }

    static List<String> pdfdetachNames(Path file) throws Exception {
        List<String> names = new ArrayList<>();
        for (String line : run("pdfdetach", "-list", file.toString()).output.split("\n")) {
            Matcher m = Pattern.compile("^\\d+: (.*)$").matcher(line);
            if (m.matches()) names.add(m.group(1));
        }
        return names;
    }

    // A date as qpdf prints it: D:YYYYMMDDHHmmSS and the offset as Z or
    // ±HH'mm with or without the closing apostrophe; null for none.
    static OffsetDateTime pdfDate(String text) {
        Matcher m = Pattern.compile("D:(\\d{4})(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(Z|([+-])(\\d\\d)'(\\d\\d)'?)")
                        .matcher(text == null ? "" : text);
        if (!m.matches()) return null;
        ZoneOffset offset = m.group(7).equals("Z") ? ZoneOffset.UTC
            : ZoneOffset.ofHoursMinutes((m.group(8).equals("-") ? -1 : 1) * Integer.parseInt(m.group(9)),
                (m.group(8).equals("-") ? -1 : 1) * Integer.parseInt(m.group(10)));
        return OffsetDateTime.of(Integer.parseInt(m.group(1)), Integer.parseInt(m.group(2)), Integer.parseInt(m.group(3)),
            Integer.parseInt(m.group(4)), Integer.parseInt(m.group(5)), Integer.parseInt(m.group(6)), 0, offset);
    }

    static String orEmpty(String text) {
        return text == null ? "" : text;
    }

    // Each file of the list against qpdf's listing, pdfdetach's names and the
    // data pdfdetach saves.
    static void compareFiles(String what, Path file, long list, List<Shown> shown) throws Exception {
        List<String> names = pdfdetachNames(file);
        int count = FileReferenceList.sizeNative(list);
        check(count == shown.size(), what + ": " + count + " files, qpdf " + shown.size());
        for (int i = 0; i < Math.min(count, shown.size()); i++) {
            long reference = FileReferenceList.getNative(list, i);
            String name = FileReference.getNameNative(reference);
            Shown expected = shown.stream().filter(s -> s.name.equals(name)).findFirst().orElse(null);
            check(expected != null, what + ": qpdf lists " + name);
            if (expected == null) continue;
            check(orEmpty(FileReference.getDescriptionNative(reference)).equals(orEmpty(expected.description)),
                what + " " + name + ": description");
            check(orEmpty(FileReference.getMediaTypeNative(reference)).equals(expected.mediaType),
                what + " " + name + ": media type " + FileReference.getMediaTypeNative(reference));
            OffsetDateTime modified = FileReference.getModificationDateNative(reference);
            check(Objects.equals(modified, pdfDate(expected.modified)),
                what + " " + name + ": date " + modified + ", qpdf " + expected.modified);
            int index = names.indexOf(name);
            check(index >= 0, what + ": pdfdetach lists " + name);
            Path saved = out.resolve("detached-" + i), ours = out.resolve("read-" + i);
            run("pdfdetach", "-save", Integer.toString(index + 1), "-o", saved.toString(), file.toString());
            NativeStream stream = FileReference.getDataNative(reference);
            check(stream != null, what + " " + name + ": data");
            if (stream != null) Files.write(ours, readAll(stream));
            check(run("cmp", saved.toString(), ours.toString()).status == 0, what + " " + name + ": cmp with pdfdetach");
            NativeObject.finalize(reference);
        }
        check(FileReferenceList.getNative(list, count) == 0, what + ": index past the end");
        checkError(3, what + ": index past the end");
    }

    static void attachments() throws Exception {
        Path first = out.resolve("notes ü.txt"), second = out.resolve("bytes.bin");
        Files.writeString(first, "Grüße ✓\n", StandardCharsets.UTF_8);
        byte[] binary = new byte[70000];
        new Random(7).nextBytes(binary);
        Files.write(second, binary);
        Path file = out.resolve("attached.pdf");
        PdfPackageTest.Run added = run("qpdf", data.resolve("compliance/plain-1.7.pdf").toString(), "--add-attachment",
            first.toString(), "--mimetype=text/plain", "--description=Notizen ✓", "--moddate=D:20240102030405+05'30'",
            "--", "--add-attachment", second.toString(), "--mimetype=application/octet-stream",
            "--moddate=D:20231231235959Z", "--", file.toString());
        check(added.status == 0, "qpdf attaches: " + added.output);
        long document = openFile(file);
        long plain = Document.getPlainEmbeddedFilesNative(document);
        compareFiles("attachments", file, plain, qpdfAttachments(file));
        long all = Document.getAllEmbeddedFilesNative(document);
        check(FileReferenceList.sizeNative(all) == pdfdetachNames(file).size(), "all embedded files as pdfdetach counts");
        try {
            FileReferenceList.insertNative(plain, 0, 0, COMPANION);
            check(false, "insert into a file list");
        } catch (UnsupportedOperationException expected) {
            check(FileReferenceList.sizeNative(plain) == 2, "insert changes nothing");
        }
        long reference = FileReferenceList.getNative(plain, 0);
        check(!FileReferenceList.addNative(plain, reference, COMPANION), "add to an opened document's list");
        checkError(1, "add to an opened document's list");
        NativeObject.finalize(reference);
        NativeObject.finalize(all);
        check(Document.close(document), "close attached.pdf");
        check(FileReferenceList.sizeNative(plain) == -1, "a list of a closed document");
        checkError(2, "a list of a closed document");
        NativeObject.finalize(plain);
    }

    static void associatedFiles() throws Exception {
        Path file = fixtures.resolve("pdfa3-af.pdf");
        long document = openFile(file);
        long associated = Document.getAssociatedFilesNative(document);
        compareFiles("associated files", file, associated, qpdfAttachments(file));
        String[] rows = oracle("af", file.toString()).output.strip().split("\n");
        check(FileReferenceList.sizeNative(associated) == rows.length, "associated files as pikepdf counts");
        for (int i = 0; i < rows.length; i++) {
            String[] fields = rows[i].split("\t");
            long reference = FileReferenceList.getNative(associated, i);
            check(fields[0].equals(FileReference.getNameNative(reference)), "associated file " + i + ": name");
            check(fields[1].equals(FileReference.getAssociationRelationshipNative(reference)),
                "associated file " + i + ": relationship " + FileReference.getAssociationRelationshipNative(reference));
            check(fields[2].equals(FileReference.getMediaTypeNative(reference)), "associated file " + i + ": media type");
            NativeObject.finalize(reference);
        }
        NativeObject.finalize(associated);
        check(Document.close(document), "close pdfa3-af.pdf");
    }

    // Files created from Java streams, listed by pdfdetach with their bytes.
    static void createdFiles() throws Exception {
        byte[] bytes = "Daten aus Java: äöü ✓\n".repeat(500).getBytes(StandardCharsets.UTF_8);
        BytesStream stream = new BytesStream();
        long document = create(stream);
        NativeObject.finalize(onePage(document));
        long file = FileReference.createNative(document, COMPANION, new BytesStream(bytes), "grüße.txt", "text/plain",
            "aus Java ✓", false, 2024, 1, 2, 3, 4, 5, 5 * 3600 + 30 * 60);
        check(file != 0, "a file from a Java stream");
        check("Unspecified".equals(FileReference.getAssociationRelationshipNative(file)), "relationship of a new file");
        check(FileReference.setAssociationRelationshipNative(file, "Data"), "set the relationship");
        check("Data".equals(FileReference.getAssociationRelationshipNative(file)), "relationship read back");
        long undated = FileReference.createNative(document, COMPANION, new BytesStream(new byte[] {1, 2, 3}), "undated.bin",
            null, null, true, 9, 9, 9, 9, 9, 9, 9);
        check(undated != 0, "a file without date");
        // A file given no date is stamped with the time it was made.
        OffsetDateTime stamped = FileReference.getModificationDateNative(undated);
        check(stamped != null && Math.abs(java.time.Duration.between(stamped, OffsetDateTime.now()).toHours()) < 24,
            "a file without date is stamped with its making: " + stamped);
        check(FileReference.getDescriptionNative(undated) == null, "a file without description");
        check(FileReference.createNative(document, COMPANION, null, "none", null, null, true, 0, 0, 0, 0, 0, 0, 0) == 0,
            "a file without data");
        checkError(3, "a file without data");
        check(FileReference.createNative(document, COMPANION, new BytesStream(bytes), "a\u0000b", null, null, true, 0, 0, 0,
                  0, 0, 0, 0) == 0, "a name holding U+0000");
        checkError(3, "a name holding U+0000");
        long plain = Document.getPlainEmbeddedFilesNative(document);
        check(FileReferenceList.addNative(plain, file, COMPANION), "add the file");
        check(FileReferenceList.addNative(plain, undated, COMPANION), "add the undated file");
        check(!FileReferenceList.addNative(plain, file, COMPANION), "add a file twice");
        checkError(22, "add a file twice");
        NativeStream data = FileReference.getDataNative(file);
        check(data != null && Arrays.equals(readAll(data), bytes), "data read back before close");
        NativeObject.finalize(undated);
        NativeObject.finalize(plain);
        check(Document.close(document), "close with created files");
        check(FileReference.getNameNative(file) == null, "name of a closed document's file");
        checkError(2, "name of a closed document's file");
        NativeObject.finalize(file);
        Path written = out.resolve("files-created.pdf");
        Files.write(written, stream.bytes());
        check(pdfdetachNames(written).equals(List.of("grüße.txt", "undated.bin")), "pdfdetach lists "
            + pdfdetachNames(written));
        Path saved = out.resolve("created-detached"), given = out.resolve("created-given");
        run("pdfdetach", "-save", "1", "-o", saved.toString(), written.toString());
        Files.write(given, bytes);
        check(run("cmp", saved.toString(), given.toString()).status == 0, "pdfdetach saves the bytes given");
        List<Shown> shown = qpdfAttachments(written);
        check(shown.size() == 2
                && OffsetDateTime.of(2024, 1, 2, 3, 4, 5, 0, ZoneOffset.ofHoursMinutes(5, 30)).equals(pdfDate(shown.get(0).modified))
                && "text/plain".equals(shown.get(0).mediaType) && "aus Java ✓".equals(shown.get(0).description),
            "qpdf lists the created file's date, media type and description: " + shown.size() + " "
                + (shown.isEmpty() ? "" : shown.get(0).modified + " " + shown.get(0).mediaType + " " + shown.get(0).description));
        check(run("qpdf", "--check", written.toString()).status == 0, "qpdf --check of created files");
    }

    // ---- Optional content, settings, labels ----------------------------------------

    static void optionalContent() throws Exception {
        Path[] files = {data.resolve("optionalcontent/baseoff.pdf"), data.resolve("optionalcontent/order.pdf"),
            data.resolve("pdfdoc/content.pdf")};
        for (Path file : files) {
            List<String> expected = new ArrayList<>(List.of(oracle("ocgs", file.toString()).output.strip().split("\n")));
            long document = openFile(file);
            long groups = Document.getOptionalContentGroupsNative(document);
            List<String> actual = new ArrayList<>();
            for (int i = 0; i < OptionalContentGroupList.sizeNative(groups); i++) {
                long group = OptionalContentGroupList.getNative(groups, i);
                actual.add(OptionalContentGroup.getNameNative(group) + "\t" + OptionalContentGroup.getStateNative(group));
                NativeObject.finalize(group);
            }
            Collections.sort(expected);
            Collections.sort(actual);
            check(actual.equals(expected), file.getFileName() + ": groups " + actual + ", pikepdf " + expected);
            try {
                OptionalContentGroupList.insertNative(groups, 0, 0, COMPANION);
                check(false, "insert into a group list");
            } catch (UnsupportedOperationException expectedException) {
                check(OptionalContentGroupList.sizeNative(groups) == actual.size(), "insert changes no group list");
            }
            NativeObject.finalize(groups);
            check(Document.close(document), "close " + file.getFileName());
        }
        check(OptionalContentGroup.getStateNative(0) == 1, "state of no group");
        checkError(2, "state of no group");
    }

    static void documentSettings() throws Exception {
        Path labels = fixtures.resolve("labels.pdf");
        List<String> expected = List.of(oracle("labels", labels.toString()).output.split("\n"));
        long document = openFile(labels);
        long pages = Document.getPagesNative(document);
        for (int i = 0; i < PageList.sizeNative(pages); i++) {
            long page = PageList.getNative(pages, i);
            String label = Page.getPageLabelNative(page);
            check(label != null && label.equals(expected.get(i)), "label of page " + i + ": " + label + ", pikepdf "
                + expected.get(i));
            NativeObject.finalize(page);
        }
        NativeObject.finalize(pages);
        check("de-CH".equals(Document.getLanguageNative(document)), "language of labels.pdf");
        check(!Document.getIsPdfUaConformantNative(document), "labels.pdf is no PDF/UA file");
        check(!Document.setPdfUaConformantNative(document), "an opened document is not marked");
        check(!Document.getIsPdfUaConformantNative(document), "an opened document stays unmarked");
        check(Document.getPermissionsNative(document) == null, "no permissions without encryption");
        checkError(0, "no permissions without encryption");
        check(Document.getOutputIntentNative(document) == 0, "no output intent");
        checkError(0, "no output intent");
        check(Document.close(document), "close labels.pdf");

        // Linearization as qpdf makes and checks it.
        Path plain = data.resolve("compliance/plain-1.7.pdf"), linear = out.resolve("linearized.pdf");
        check(run("qpdf", "--linearize", plain.toString(), linear.toString()).status == 0, "qpdf linearizes");
        for (Path file : new Path[] {plain, linear}) {
            boolean qpdf = !run("qpdf", "--check-linearization", file.toString()).output.contains("is not linearized");
            document = openFile(file);
            check(Document.getIsLinearizedNative(document) == qpdf, file.getFileName() + ": linearized " + qpdf);
            check(Document.close(document), "close " + file.getFileName());
        }

        // Permissions of a file qpdf restricted: no printing, no changes.
        Path restricted = out.resolve("restricted.pdf");
        check(run("qpdf", "--encrypt", "", "owner", "256", "--print=none", "--modify=none", "--", plain.toString(),
                  restricted.toString()).status == 0, "qpdf restricts");
        document = openFile(restricted);
        Integer permissions = Document.getPermissionsNative(document);
        check(permissions != null && (permissions & 0x4) == 0 && (permissions & 0x8) == 0 && (permissions & 0x10) != 0
                && (permissions & 0x800) == 0, "permissions of restricted.pdf: " + permissions);
        check(Document.close(document), "close restricted.pdf");

        // The output intent of a PDF/A file.
        document = openFile(data.resolve("splmrg/pdfa_rgb.pdf"));
        long intent = Document.getOutputIntentNative(document);
        check(intent != 0, "output intent of pdfa_rgb.pdf");
        NativeObject.finalize(intent);
        check(Document.close(document), "close pdfa_rgb.pdf");

        // Settings of a created document, read back after close.
        BytesStream stream = new BytesStream();
        document = create(stream);
        NativeObject.finalize(onePage(document));
        check(Document.setLanguageNative(document, "fr-CA"), "set the language");
        check("fr-CA".equals(Document.getLanguageNative(document)), "language read back");
        check(Document.setPdfUaConformantNative(document), "mark as PDF/UA");
        check(Document.getIsPdfUaConformantNative(document), "marked as PDF/UA");
        check(!Document.setOutputIntentNative(document, 0, COMPANION), "no colour space as output intent");
        checkError(3, "no colour space as output intent");
        check(Document.close(document), "close the document with settings");
        Path file = out.resolve("settings.pdf");
        Files.write(file, stream.bytes());
        document = openFile(file);
        check("fr-CA".equals(Document.getLanguageNative(document)), "language after close");
        check(Document.getIsPdfUaConformantNative(document), "PDF/UA after close");
        check(Document.close(document), "close settings.pdf");
    }

    // ---- Page copies ------------------------------------------------------------------

    // The settings of the word 0xA00: links, form fields, unsigned signatures
    // and annotations removed, outline items, associated files and structure
    // not copied, named destinations resolved.
    static long firstHostOptions() {
        long options = PageCopyOptions.newNative();
        check(PageCopyOptions.setLinksNative(options, 3) && PageCopyOptions.setFormFieldsNative(options, 3)
                && PageCopyOptions.setUnsignedSignaturesNative(options, 3) && PageCopyOptions.setAnnotationsNative(options, 3)
                && PageCopyOptions.setCopyOutlineItemsNative(options, false)
                && PageCopyOptions.setCopyAssociatedFilesNative(options, false)
                && PageCopyOptions.setCopyLogicalStructureNative(options, false)
                && PageCopyOptions.setNamedDestinationsNative(options, 2),
            "set the options of 0xA00");
        return options;
    }

    static void copyOptionSettings() {
        long options = PageCopyOptions.newNative();
        int[] defaults = {PageCopyOptions.getLinksNative(options), PageCopyOptions.getFormFieldsNative(options),
            PageCopyOptions.getSignedSignaturesNative(options), PageCopyOptions.getUnsignedSignaturesNative(options),
            PageCopyOptions.getAnnotationsNative(options), PageCopyOptions.getFormFieldConflictResolutionNative(options),
            PageCopyOptions.getOcgConflictResolutionNative(options), PageCopyOptions.getNamedDestinationsNative(options)};
        check(Arrays.equals(defaults, new int[] {1, 1, 3, 1, 1, 1, 1, 1}), "default strategies "
            + Arrays.toString(defaults));
        check(PageCopyOptions.getCopyOutlineItemsNative(options) && PageCopyOptions.getCopyAssociatedFilesNative(options)
                && PageCopyOptions.getCopyLogicalStructureNative(options) && PageCopyOptions.getOptimizeResourcesNative(options)
                && !PageCopyOptions.getDoNotCopyContentNative(options), "default switches");
        check(PageCopyOptions.setOcgConflictResolutionNative(options, 2), "the group resolution setter answers true");
        check(PageCopyOptions.getOcgConflictResolutionNative(options) == 1, "groups are always merged");
        check(PageCopyOptions.setSignedSignaturesNative(options, 2) && PageCopyOptions.getSignedSignaturesNative(options) == 2,
            "signed signatures flattened");
        check(PageCopyOptions.setFormFieldConflictResolutionNative(options, 2)
                && PageCopyOptions.getFormFieldConflictResolutionNative(options) == 2, "fields renamed");
        check(PageCopyOptions.setOptimizeResourcesNative(options, false) && !PageCopyOptions.getOptimizeResourcesNative(options),
            "resources not optimized");
        check(PageCopyOptions.setDoNotCopyContentNative(options, true) && PageCopyOptions.getDoNotCopyContentNative(options),
            "content not copied");
        check(PageCopyOptions.setLinksNative(options, 99) && PageCopyOptions.getLinksNative(options) == 99,
            "an unlisted value is stored unchanged");
        NativeObject.finalize(options);
        check(PageCopyOptions.getLinksNative(0) == 0 && !PageCopyOptions.setLinksNative(0, 1), "options of no handle");
        checkError(2, "options of no handle");
    }

    // A PGM file of pdftoppm: the header's width, height and the gray levels.
    static int[] gray(Path file, int[] size) throws IOException {
        byte[] bytes = Files.readAllBytes(file);
        int position = 0, fields = 0;
        int[] header = new int[3];
        while (fields < 4) {
            while (Character.isWhitespace(bytes[position])) position++;
            int start = position;
            while (!Character.isWhitespace(bytes[position])) position++;
            String token = new String(bytes, start, position - start, StandardCharsets.US_ASCII);
            if (fields > 0) header[fields - 1] = Integer.parseInt(token);
            fields++;
        }
        position++;
        size[0] = header[0];
        size[1] = header[1];
        int[] pixels = new int[header[0] * header[1]];
        for (int i = 0; i < pixels.length; i++) pixels[i] = bytes[position + i] & 0xFF;
        return pixels;
    }

    // At most 0.5 % of the pixels more than 16 levels apart.
    static boolean samePicture(Path a, Path b) throws IOException {
        int[] sizeA = new int[2], sizeB = new int[2];
        int[] pixelsA = gray(a, sizeA), pixelsB = gray(b, sizeB);
        if (sizeA[0] != sizeB[0] || sizeA[1] != sizeB[1]) return false;
        int apart = 0;
        for (int i = 0; i < pixelsA.length; i++)
            if (Math.abs(pixelsA[i] - pixelsB[i]) > 16) apart++;
        return apart <= pixelsA.length * 0.005;
    }

    static Path render(Path file, int page, String name) throws Exception {
        Path prefix = out.resolve(name);
        String number = Integer.toString(page);
        run("pdftoppm", "-r", "72", "-gray", "-f", number, "-l", number, "-singlefile", file.toString(), prefix.toString());
        return out.resolve(name + ".pgm");
    }

    static void pageCopies() throws Exception {
        copyOptionSettings();
        Path[] sources = {data.resolve("pdfcopy/links.pdf"), data.resolve("pdfcopy/rotated.pdf"),
            data.resolve("pdfcopy/struct.pdf"), fixtures.resolve("labels.pdf")};
        for (boolean explicit : new boolean[] {true, false}) {
            BytesStream stream = new BytesStream();
            long target = create(stream);
            long targetPages = Document.getPagesNative(target);
            long options = explicit ? firstHostOptions() : PageCopyOptions.newNative();
            List<int[]> origins = new ArrayList<>();
            for (int s = 0; s < sources.length; s++) {
                long source = openFile(sources[s]);
                long pages = Document.getPagesNative(source);
                int count = PageList.sizeNative(pages);
                // The first page alone, the rest as a list.
                long page = PageList.getNative(pages, 0);
                long copied = Page.copyNative(target, COMPANION, page, COMPANION, options, COMPANION);
                check(copied != 0 && PageList.addNative(targetPages, copied, COMPANION), sources[s] + ": copy page 1");
                origins.add(new int[] {s, 1});
                NativeObject.finalize(copied);
                NativeObject.finalize(page);
                if (count > 1) {
                    long rest = PageList.getRangeNative(pages, 1, count);
                    long copies = PageList.copyNative(target, COMPANION, rest, COMPANION, options, COMPANION);
                    check(copies != 0 && PageList.sizeNative(copies) == count - 1, sources[s] + ": copy the rest");
                    check(PageList.addRangeNative(targetPages, copies, COMPANION), sources[s] + ": add the rest");
                    for (int i = 2; i <= count; i++) origins.add(new int[] {s, i});
                    NativeObject.finalize(copies);
                    NativeObject.finalize(rest);
                }
                NativeObject.finalize(pages);
                check(Document.close(source), "close " + sources[s]);
            }
            NativeObject.finalize(options);
            NativeObject.finalize(targetPages);
            check(Document.close(target), "close the copies");
            String kind = explicit ? "explicit" : "defaults";
            Path file = out.resolve("copied-" + kind + ".pdf");
            Files.write(file, stream.bytes());
            PdfPackageTest.Run checked = run("qpdf", "--check", file.toString());
            check(checked.status == 0, kind + ": qpdf --check:\n" + checked.output);
            for (int i = 0; i < origins.size(); i++) {
                int[] origin = origins.get(i);
                Path copy = render(file, i + 1, kind + "-copy-" + i);
                Path original = render(sources[origin[0]], origin[1], kind + "-source-" + i);
                check(samePicture(copy, original), kind + ": page " + (i + 1) + " looks like page " + origin[1] + " of "
                    + sources[origin[0]].getFileName());
            }
        }
    }

    // ---- String maps and font folders ------------------------------------------------

    static void stringMaps() throws Exception {
        BytesStream stream = new BytesStream();
        long document = create(stream);
        NativeObject.finalize(onePage(document));
        long metadata = Document.getMetadataNative(document);
        long map = Metadata.getCustomEntriesNative(metadata);
        check(StringMap.getBegin(map) == StringMap.getEnd(map), "an empty map's walk");
        check(StringMap.size(map) == 0, "an empty map");
        LinkedHashMap<String, String> model = new LinkedHashMap<>();
        Random random = new Random(212);
        for (int i = 0; i < 1000; i++) {
            String key = "Schlüssel " + i + " ✓", value = "Wert " + i + " äöü 𝄞";
            check(StringMap.put(map, key, value), "put " + key);
            model.put(key, value);
        }
        for (int round = 0; round < 600; round++) {
            String key = "Schlüssel " + random.nextInt(1000) + " ✓";
            switch (round % 3) {
                case 0: {
                    String value = "ersetzt " + round + " ✓";
                    check(StringMap.put(map, key, value), "replace " + key);
                    model.put(key, value);
                    break;
                }
                case 1: {
                    int position = StringMap.getIt(map, key);
                    if (model.containsKey(key)) {
                        check(position >= 0 && StringMap.remove(map, position), "remove " + key);
                        model.remove(key);
                    } else {
                        check(position == -1, "a removed key is not found");
                        checkError(5, "a removed key is not found");
                    }
                    break;
                }
                default: {
                    int position = StringMap.getIt(map, key);
                    if (position < 0) break;
                    String value = "gesetzt " + round;
                    check(StringMap.setValue(map, position, value), "set the value of " + key);
                    model.put(key, value);
                }
            }
        }
        LinkedHashMap<String, String> walked = walk(map);
        check(walked.equals(model) && new ArrayList<>(walked.keySet()).equals(new ArrayList<>(model.keySet())),
            "the map walks as the LinkedHashMap fed the same operations");
        check(StringMap.size(map) == model.size(), "size " + StringMap.size(map) + " of " + model.size());
        for (String key : STANDARD_KEYS) {
            check(!StringMap.put(map, key, "x"), "put the standard key " + key);
            checkError(3, "put the standard key " + key);
        }
        check(!StringMap.put(map, null, "x"), "put a null key");
        checkError(3, "put a null key");
        check(StringMap.getIt(map, null) == -1, "find a null key");
        checkError(3, "find a null key");
        check(StringMap.getKey(map, StringMap.getEnd(map)) == null, "the key at the end");
        check(StringMap.getNext(0, 0) == -1, "the walk of no map");
        checkError(2, "the walk of no map");
        NativeObject.finalize(map);
        NativeObject.finalize(metadata);
        check(Document.close(document), "close the document with a thousand entries");
        Path file = out.resolve("string-map.pdf");
        Files.write(file, stream.bytes());
        Map<String, String> shown = pdfinfo(file);
        shown.keySet().removeAll(STANDARD_KEYS);
        check(shown.equals(new TreeMap<>(model)), "pdfinfo reads the entries: " + shown.size() + " of " + model.size());

        long opened = openFile(fixtures.resolve("info-unicode.pdf"));
        metadata = Document.getMetadataNative(opened);
        map = Metadata.getCustomEntriesNative(metadata);
        check(!StringMap.put(map, "Neu", "x"), "put into an opened document's map");
        checkError(1, "put into an opened document's map");
        check(StringMap.getIt(map, "Title") == -1, "standard keys are not custom");
        checkError(5, "standard keys are not custom");
        check(StringMap.getIt(map, "title") >= 0, "keys compare case-sensitively");
        NativeObject.finalize(map);
        NativeObject.finalize(metadata);
        check(Document.close(opened), "close info-unicode.pdf");
    }

    static void fontFolders() throws Exception {
        check(Sdk.addFontDirectoryNative("/usr/share/fonts/truetype/dejavu"), "an existing font folder");
        checkError(0, "an existing font folder");
        Path missing = out.resolve("no such folder ✓");
        for (String path : new String[] {missing.toString(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            check(!Sdk.addFontDirectoryNative(path), "not a folder: " + path);
            checkError(5, "not a folder: " + path);
        }
    }
}
