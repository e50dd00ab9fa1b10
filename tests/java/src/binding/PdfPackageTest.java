package binding;

import com.calvorin.gantrel.geometry.real.Rectangle;
import com.calvorin.gantrel.geometry.real.Size;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.Encryption;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageList;
import java.io.File;
import java.io.IOException;
import java.lang.ref.Cleaner;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

// The natives of documents, page lists, pages and encryption parameters as a
// Java host calls them, checked against qpdf and pdfinfo.
//   PdfPackageTest DATA OUT checks   the checks, writing into OUT
//   PdfPackageTest DATA OUT survey   every PDF of DATA and of the LaTeX manuals
public class PdfPackageTest {
    static final String PASSWORD = "Grüße ✓";
    static final Object COMPANION = new Object();
    static Path data, out;

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        data = Path.of(args[0]);
        out = Path.of(args[1]);
        Files.createDirectories(out);
        if (args[2].equals("survey")) {
            survey();
        } else {
            refusals();
            ownBoxes();
            streamsAndRanges();
            encryptionParameters();
            encryptedFiles();
            created();
            failingWrites();
            documentParts();
            threads();
            droppedWrappers();
        }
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

    static final class Run {
        int status;
        String output;
    }

    static Run run(String... command) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        Run run = new Run();
        run.output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        run.status = process.waitFor();
        return run;
    }

    static long open(Object stream, String password) {
        return Document.openNative(stream, password);
    }

    static long openFile(Path path, String password) throws IOException {
        return open(new BytesStream(Files.readAllBytes(path)), password);
    }

    // ---- Survey ----------------------------------------------------------------

    static List<Path> surveyed() throws IOException, InterruptedException {
        List<Path> files;
        try (Stream<Path> walk = Files.walk(data)) {
            files = walk.filter(p -> p.toString().endsWith(".pdf")).sorted().collect(Collectors.toList());
        }
        // Made to be refused with codes of their own: see refusals().
        for (String own : new String[] {"collection", "xfa", "encrypt-v4-40", "encrypt-integer"})
            files.remove(data.resolve("capi/" + own + ".pdf"));
        Run manuals = run("dpkg-query", "-L", "texlive-latex-base-doc");
        check(manuals.status == 0, "texlive-latex-base-doc is installed");
        for (String line : manuals.output.split("\n"))
            if (line.endsWith(".pdf")) files.add(Path.of(line));
        return files;
    }

    // qpdf's page count: -1 when it refuses the file, -2 when it asks for a
    // password; a file it reads with warnings (3) counts as pdfinfo counts it.
    static int expectedPages(Path path) throws IOException, InterruptedException {
        Run qpdf = run("qpdf", "--show-npages", path.toString());
        if (qpdf.output.contains("invalid password")) return -2;
        String count = qpdf.output.strip();
        if (qpdf.status == 0 && count.matches("[0-9]+")) return Integer.parseInt(count);
        if (qpdf.status != 3) return -1;
        Matcher pages = Pattern.compile("\nPages: +([0-9]+)\n").matcher(run("pdfinfo", path.toString()).output);
        if (pages.find()) return Integer.parseInt(pages.group(1));
        Matcher last = Pattern.compile("([0-9]+)\\s*$").matcher(count);
        return last.find() ? Integer.parseInt(last.group(1)) : -1;
    }

    static final String NUMBER = "(-?[0-9.]+)";
    static final String BOX = " +" + NUMBER + " +" + NUMBER + " +" + NUMBER + " +" + NUMBER;

    static double[] box(Matcher m) {
        return new double[] {Double.parseDouble(m.group(1)), Double.parseDouble(m.group(2)),
            Double.parseDouble(m.group(3)), Double.parseDouble(m.group(4))};
    }

    // A page as pdfinfo shows it: media and crop box and rotation.
    static final class Shown {
        double[] media, crop;
        int rotation;
    }

    static Shown[] shownPages(Path path, int count) throws IOException, InterruptedException {
        String info = run("pdfinfo", "-box", "-f", "1", "-l", Integer.toString(count), path.toString()).output;
        Shown[] pages = new Shown[count];
        for (int i = 0; i < count; i++) {
            String page = "Page +" + (i + 1) + " ";
            Matcher media = Pattern.compile(page + "MediaBox:" + BOX).matcher(info);
            Matcher crop = Pattern.compile(page + "CropBox:" + BOX).matcher(info);
            Matcher rotation = Pattern.compile(page + "rot: +(-?[0-9]+)").matcher(info);
            if (!media.find() || !crop.find() || !rotation.find()) continue;
            pages[i] = new Shown();
            pages[i].media = box(media);
            pages[i].crop = box(crop);
            pages[i].rotation = Integer.parseInt(rotation.group(1));
        }
        return pages;
    }

    // The media box seen from the crop box's corner, turned by the rotation.
    static double[] displayed(Shown page, int rotation) {
        double l = page.media[0], b = page.media[1], r = page.media[2], t = page.media[3];
        double[] c = page.crop;
        switch (rotation) {
            case 90: return new double[] {b - c[1], c[2] - r, t - c[1], c[2] - l};
            case 180: return new double[] {c[2] - r, c[3] - t, c[2] - l, c[3] - b};
            case 270: return new double[] {c[3] - t, l - c[0], c[3] - b, r - c[0]};
            default: return new double[] {l - c[0], b - c[1], r - c[0], t - c[1]};
        }
    }

    // pdfinfo prints two decimals.
    static boolean near(double[] actual, double[] expected) {
        for (int i = 0; i < actual.length; i++)
            if (Math.abs(actual[i] - expected[i]) > 0.01) return false;
        return true;
    }

    static double[] values(Rectangle r) {
        return r == null ? new double[] {Double.NaN, 0, 0, 0} : new double[] {r.left, r.bottom, r.right, r.top};
    }

    static void compare(String name, long document, int expected, Shown[] shown) {
        long pages = Document.getPagesNative(document);
        int count = PageList.sizeNative(pages);
        check(expected < 0 || count == expected, name + ": " + count + " pages, qpdf " + expected);
        for (int i = 0; shown != null && i < Math.min(count, shown.length); i++) {
            if (shown[i] == null) continue;
            long page = PageList.getNative(pages, i);
            int raw = ((shown[i].rotation % 360) + 360) % 360;
            int rotation = raw % 90 == 0 ? raw : 0;
            check(Page.getRotationNative(page) == rotation, name + " page " + i + ": rotation");
            double[] media = values(Page.getMediaBoxNative(page));
            double[] want = displayed(shown[i], rotation);
            check(near(media, want), name + " page " + i + ": media box " + java.util.Arrays.toString(media)
                + ", pdfinfo " + java.util.Arrays.toString(want));
            double w = shown[i].crop[2] - shown[i].crop[0], h = shown[i].crop[3] - shown[i].crop[1];
            double[] size = rotation % 180 == 0 ? new double[] {w, h} : new double[] {h, w};
            Size got = Page.getSizeNative(page);
            check(got != null && near(new double[] {got.width, got.height}, size), name + " page " + i + ": size");
            NativeObject.finalize(page);
        }
        NativeObject.finalize(pages);
    }

    static void survey() throws Exception {
        int files = 0;
        for (Path path : surveyed()) {
            int expected = expectedPages(path);
            Shown[] shown = expected > 0 ? shownPages(path, expected) : null;
            List<Supplier<Object>> streams = List.of(() -> {
                try {
                    return new FileStream(path.toString(), "r");
                } catch (IOException e) {
                    throw new RuntimeException(e);
                }
            }, () -> {
                try {
                    return new BytesStream(Files.readAllBytes(path));
                } catch (IOException e) {
                    throw new RuntimeException(e);
                }
            });
            for (Supplier<Object> stream : streams) {
                Object source = stream.get();
                String name = path + " (" + source.getClass().getSimpleName() + ")";
                long document = open(source, null);
                int code = NativeBase.getLastErrorCode();
                int refusal = expected == -2 ? 17 : 16;
                if (document == 0) {
                    check(expected < 0 && code == refusal, name + ": refused with code " + code);
                    continue;
                }
                check(code == 0, name + ": opened with code " + code);
                compare(name, document, expected, shown);
                check(Document.close(document), name + ": close");
            }
            files++;
        }
        System.out.println(files + " files surveyed");
        check(files > 0, "files to survey");
    }

    // ---- Checks ------------------------------------------------------------------

    static void refusals() throws IOException {
        Object[][] cases = {
            {"capi/collection.pdf", 19}, {"capi/xfa.pdf", 19}, {"capi/encrypt-integer.pdf", 17},
            {"capi/encrypt-v4-40.pdf", 1}, {"compliance/plain-1.7.pdf", 0},
        };
        for (Object[] c : cases) {
            long document = openFile(data.resolve((String) c[0]), null);
            checkError((Integer) c[1], "open " + c[0]);
            check((document != 0) == ((Integer) c[1] == 0), "handle of " + c[0]);
            if (document != 0) {
                check(Document.getConformanceNative(document) == 0x1700, "conformance of " + c[0]);
                check(Document.close(document), "close " + c[0]);
            }
        }
        byte[] noPdf = "not a PDF file at all".getBytes(StandardCharsets.US_ASCII);
        check(open(new BytesStream(noPdf), null) == 0, "no PDF file");
        checkError(16, "no PDF file");
    }

    // Only a page's own bleed, trim and art boxes are answered.
    static void ownBoxes() throws IOException {
        long document = openFile(data.resolve("capi/boxes.pdf"), null);
        long pages = Document.getPagesNative(document);
        long page = PageList.getNative(pages, 4);
        check(Page.getBleedBoxNative(page) == null, "no bleed box");
        checkError(0, "no bleed box");
        check(near(values(Page.getTrimBoxNative(page)), new double[] {10, 20, 600, 780}), "trim box");
        check(near(values(Page.getArtBoxNative(page)), new double[] {30, 40, 500, 700}), "art box");
        check(near(values(Page.getMediaBoxNative(page)), new double[] {0, 0, 612, 792}), "media box");
        NativeObject.finalize(page);
        NativeObject.finalize(pages);
        check(Document.close(document), "close capi/boxes.pdf");
    }

    static void streamsAndRanges() throws Exception {
        Object[] notStreams = {null, new Object(), new OddStreams.NoWrite()};
        for (Object stream : notStreams) {
            NativeBase.setLastError(0, null);
            check(open(stream, null) == 0, "open from " + stream);
            checkError(3, "open from " + stream);
            check(Document.createNative(stream, 0, true, 0, COMPANION) == 0, "create on " + stream);
            checkError(3, "create on " + stream);
        }
        byte[] bytes = Files.readAllBytes(data.resolve("compliance/plain-1.7.pdf"));
        check(open(new BytesStream.BreaksOnRead(bytes, bytes.length / 2), null) == 0, "read breaking half-way");
        checkError(4, "read breaking half-way");
        check(open(new BytesStream(bytes), "bad\u0000password") == 0, "password holding U+0000");
        checkError(3, "password holding U+0000");

        BytesStream written = new BytesStream();
        long document = create(written, null, 0);
        long pages = Document.getPagesNative(document);
        for (int i = 0; i < 6; i++) {
            long page = Page.createNative(document, COMPANION, 100 + i, 200);
            check(PageList.addNative(pages, page, COMPANION), "add page " + i);
            NativeObject.finalize(page);
        }
        check(Document.close(document), "close six pages");
        NativeObject.finalize(pages);
        // A document created with an FDF file writes both as it closes.
        BytesStream fdf = new BytesStream();
        long withFdf = Document.createWithFdfNative(new BytesStream(), fdf, 0x7777, true, 0, COMPANION);
        check(withFdf != 0 && Document.close(withFdf), "create with an FDF file");
        check(new String(fdf.bytes(), StandardCharsets.ISO_8859_1).startsWith("%FDF-1.2"), "FDF file written");
        Path six = out.resolve("six.pdf");
        Files.write(six, written.bytes());
        check(run("qpdf", "--show-encryption", six.toString()).output.contains("File is not encrypted"),
            "encryption handle 0 encrypts nothing");
        document = openFile(six, null);
        pages = Document.getPagesNative(document);
        check(PageList.sizeNative(pages) == 6, "six pages");
        int[][] ranges = {{2, 5, 3}, {3, 3, 0}, {0, 6, 6}, {5, 2, -1}, {-1, Integer.MAX_VALUE, -1},
            {Integer.MIN_VALUE, Integer.MAX_VALUE, -1}, {Integer.MAX_VALUE, Integer.MIN_VALUE, -1}, {4, 7, -1}};
        for (int[] r : ranges) {
            String name = "range " + r[0] + " to " + r[1];
            long range = PageList.getRangeNative(pages, r[0], r[1]);
            check((range != 0) == (r[2] >= 0), name);
            if (range == 0) {
                checkError(3, name);
                continue;
            }
            check(PageList.sizeNative(range) == r[2], name + ": size");
            if (r[2] > 0) {
                long first = PageList.getNative(range, 0);
                check(Page.getSizeNative(first).width == 100 + r[0], name + ": first page");
                NativeObject.finalize(first);
            }
            NativeObject.finalize(range);
        }
        try {
            PageList.insertNative(pages, 0, 0, COMPANION);
            check(false, "insert raises");
        } catch (UnsupportedOperationException expected) {
            check(PageList.sizeNative(pages) == 6, "insert changes nothing");
        }
        long page = PageList.getNative(pages, 1);
        check(!Page.rotateNative(page, 90), "a read page cannot turn");
        checkError(1, "a read page cannot turn");
        check(Document.close(document), "close the read document");
        check(Page.getSizeNative(page) == null, "page after its document's close");
        checkError(2, "page after its document's close");
        NativeObject.finalize(page);
        NativeObject.finalize(pages);
    }

    static long create(BytesStream stream, Integer conformance, long encryption) {
        return Document.createNative(stream, conformance == null ? 0x7777 : conformance, conformance == null,
            encryption, COMPANION);
    }

    static void encryptionParameters() {
        long encryption = Encryption.newNative(PASSWORD, null, 0x4 | 0x10);
        check(PASSWORD.equals(Encryption.getUserPasswordNative(encryption)), "user password round trip");
        check("".equals(Encryption.getOwnerPasswordNative(encryption)), "a null password is the empty one");
        check(Encryption.getPermissionsNative(encryption) == (0x4 | 0x10), "permissions");
        check(Encryption.setOwnerPasswordNative(encryption, "ö"), "set owner password");
        check("ö".equals(Encryption.getOwnerPasswordNative(encryption)), "owner password round trip");
        check(Encryption.setUserPasswordNative(encryption, null), "set a null user password");
        check("".equals(Encryption.getUserPasswordNative(encryption)), "null user password");
        check(!Encryption.setUserPasswordNative(encryption, "a\u0000b"), "password holding U+0000");
        checkError(3, "password holding U+0000");
        check(Encryption.setPermissionsNative(encryption, -1), "grant all");
        check(Encryption.getPermissionsNative(encryption) == -1, "all granted");
        NativeObject.finalize(encryption);
        check(Encryption.getUserPasswordNative(0) == null, "password of no encryption");
        checkError(2, "password of no encryption");
        check(!Encryption.setPermissionsNative(0, 4), "permissions of no encryption");
        checkError(2, "permissions of no encryption");
    }

    static void encryptedFiles() throws Exception {
        Path plain = data.resolve("compliance/plain-1.7.pdf");
        String[][] kinds = {{"40"}, {"128"}, {"256"}, {"256", "unicode"}};
        for (String[] kind : kinds) {
            boolean unicode = kind.length > 1;
            String user = unicode ? PASSWORD : "user";
            Path file = out.resolve("encrypted-" + kind[0] + (unicode ? "-unicode" : "") + ".pdf");
            // 40-bit keys need the general option, AES the encryption option.
            List<String> command = new ArrayList<>(List.of("qpdf"));
            if (kind[0].equals("40")) command.add("--allow-weak-crypto");
            command.addAll(List.of("--encrypt", user, "owner", kind[0]));
            if (kind[0].equals("128")) command.add("--use-aes=y");
            command.addAll(List.of("--", plain.toString(), file.toString()));
            check(run(command.toArray(new String[0])).status == 0, "qpdf encrypts " + file);
            String name = file.getFileName().toString();
            check(openFile(file, null) == 0, name + " without password");
            checkError(17, name + " without password");
            check(openFile(file, "wrong") == 0, name + " with a wrong password");
            checkError(17, name + " with a wrong password");
            long parameters = Encryption.newNative(user, "owner", 0);
            String[] passwords = {Encryption.getUserPasswordNative(parameters), Encryption.getOwnerPasswordNative(parameters)};
            NativeObject.finalize(parameters);
            for (String password : passwords) {
                check(run("qpdf", "--password=" + password, "--show-npages", file.toString()).status == 0,
                    "qpdf opens " + name + " with " + password);
                long document = openFile(file, password);
                check(document != 0, name + " with " + password);
                if (document == 0) continue;
                long pages = Document.getPagesNative(document);
                check(PageList.sizeNative(pages) == 1, name + ": pages");
                NativeObject.finalize(pages);
                check(Document.close(document), name + ": close");
            }
        }
    }

    static void created() throws Exception {
        // A conformance the flag says is absent is not read.
        long document = create(new BytesStream(), null, 0);
        check(document != 0, "create without conformance");
        check(Document.close(document), "close an empty document");
        document = create(new BytesStream(), 0x1703, 0);
        check(Document.getConformanceNative(document) == 0x1703, "PDF/A-2a requested");
        check(Document.close(document), "close an empty PDF/A-2a document");
        check(create(new BytesStream(), 0x7777, 0) == 0, "create with an unknown conformance");
        checkError(3, "create with an unknown conformance");
        long unicode = Encryption.newNative(PASSWORD, "owner", 4);
        check(create(new BytesStream(), 0x1400, unicode) == 0, "Unicode password in PDF 1.4");
        checkError(18, "Unicode password in PDF 1.4");

        long encryption = Encryption.newNative(PASSWORD, "owner", 0);
        check(Encryption.setPermissionsNative(encryption, 0x4 | 0x200 | 0x800), "set permissions");
        BytesStream stream = new BytesStream();
        document = create(stream, null, encryption);
        NativeObject.finalize(encryption);
        NativeObject.finalize(unicode);
        long pages = Document.getPagesNative(document);
        double[][] sizes = {{200, 300}, {595, 842}, {612, 792}};
        int[] turns = {90, 180, 270};
        for (int i = 0; i < 3; i++) {
            long page = Page.createNative(document, COMPANION, sizes[i][0], sizes[i][1]);
            check(Page.rotateNative(page, turns[i]), "rotate page " + i);
            if (i == 1) check(Page.updateSizeNative(page, 10, 20, 400, 520), "resize page 1");
            check(PageList.addNative(pages, page, COMPANION), "add page " + i);
            check(!Page.rotateNative(page, 90), "an added page no longer changes");
            NativeObject.finalize(page);
        }
        check(Page.createNative(document, COMPANION, 2, 100) == 0, "page below the smallest size");
        checkError(3, "page below the smallest size");
        NativeObject.finalize(pages);
        check(Document.close(document), "close the created document");
        Path file = out.resolve("created.pdf");
        Files.write(file, stream.bytes());

        String password = "--password=" + PASSWORD;
        Run checked = run("qpdf", password, "--check", file.toString());
        check(checked.status == 0, "qpdf --check: " + checked.output);
        Run info = run("pdfinfo", "-upw", PASSWORD, "-f", "1", "-l", "3", file.toString());
        String[] expected = {"Page +1 size: +200 x 300 pts", "Page +2 size: +390 x 500 pts", "Page +3 size: +612 x 792 pts",
            "Page +1 rot: +90", "Page +2 rot: +180", "Page +3 rot: +270"};
        for (String line : expected)
            check(Pattern.compile(line).matcher(info.output).find(), "pdfinfo shows " + line + ":\n" + info.output);
        Run shown = run("qpdf", password, "--show-encryption", file.toString());
        String[] encryptionLines = {"R = 6", "stream encryption method: AESv3", "print low resolution: allowed",
            "print high resolution: allowed", "extract for accessibility: allowed",
            "extract for any purpose: not allowed", "modify other: not allowed", "modify annotations: not allowed",
            "modify forms: not allowed", "modify document assembly: not allowed"};
        for (String line : encryptionLines)
            check(shown.output.contains(line), "qpdf shows " + line + ":\n" + shown.output);

        document = openFile(file, PASSWORD);
        check(document != 0, "the created file opens with its password");
        pages = Document.getPagesNative(document);
        double[][] boxes = {{0, 0, 300, 200}, {0, 0, 390, 500}, {0, 0, 792, 612}};
        for (int i = 0; i < 3; i++) {
            long page = PageList.getNative(pages, i);
            check(Page.getRotationNative(page) == turns[i], "rotation of page " + i);
            Size size = Page.getSizeNative(page);
            check(size.width == boxes[i][2] && size.height == boxes[i][3], "size of page " + i);
            check(Page.getTrimBoxNative(page) == null, "no trim box on page " + i);
            checkError(0, "no trim box on page " + i);
            NativeObject.finalize(page);
        }
        NativeObject.finalize(pages);
        check(Document.close(document), "close the reread document");
    }

    static void failingWrites() {
        // The file is written at close: creating it writes nothing yet.
        long document = Document.createNative(new BytesStream.BreaksOnWrite(), 0, true, 0, COMPANION);
        check(document != 0, "create on a stream whose writes fail");
        long pages = Document.getPagesNative(document);
        long page = Page.createNative(document, COMPANION, 100, 100);
        PageList.addNative(pages, page, COMPANION);
        NativeObject.finalize(page);
        NativeObject.finalize(pages);
        check(!Document.close(document), "close on a stream whose writes fail");
        checkError(4, "close on a stream whose writes fail");
    }

    // The lists and parts an opened document hands out, each with code 0.
    static void documentParts() throws IOException {
        long document = openFile(data.resolve("compliance/plain-1.7.pdf"), null);
        long pages = Document.getPagesNative(document);
        long page = PageList.getNative(pages, 0);
        long signatures = Document.getSignatureFieldsNative(document);
        check(signatures != 0, "signature fields of an opened document");
        checkError(0, "signature fields of an opened document");
        NativeObject.finalize(signatures);
        // An empty stream is no exchange file to merge.
        check(Document.openWithFdfNative(new BytesStream(), new BytesStream(), null) == 0, "open with an empty FDF");
        checkError(3, "open with an empty FDF");
        long fields = Document.getFormFieldsNative(document);
        check(fields != 0, "form fields of an opened document");
        checkError(0, "form fields of an opened document");
        NativeObject.finalize(fields);
        long widgets = Page.getWidgetsNative(page);
        check(widgets != 0, "widgets of an opened page");
        checkError(0, "widgets of an opened page");
        NativeObject.finalize(widgets);
        long annotations = Page.getAnnotationsNative(page);
        check(annotations != 0, "annotations of an opened page");
        checkError(0, "annotations of an opened page");
        NativeObject.finalize(annotations);
        long outline = Document.getOutlineNative(document);
        check(outline != 0, "outline of an opened document");
        checkError(0, "outline of an opened document");
        NativeObject.finalize(outline);
        long links = Page.getLinksNative(page);
        check(links != 0, "links of an opened page");
        checkError(0, "links of an opened page");
        NativeObject.finalize(links);
        long settings = Document.getViewerSettingsNative(document);
        check(settings != 0, "viewer settings of an opened document");
        checkError(0, "viewer settings of an opened document");
        NativeObject.finalize(settings);
        long content = Page.getContentNative(page);
        check(content != 0, "content of an opened page");
        checkError(0, "content of an opened page");
        NativeObject.finalize(content);
        // Copies into a document opened for reading are refused as the C
        // functions refuse them.
        check(Page.copyNative(document, COMPANION, page, COMPANION, 0, COMPANION) == 0, "copy a page");
        checkError(3, "copy a page");
        check(PageList.copyNative(document, COMPANION, pages, COMPANION, 0, COMPANION) == 0, "copy pages");
        checkError(1, "copy pages");
        check(!PageList.addRangeNative(pages, pages, COMPANION), "add a range");
        checkError(1, "add a range");
        check(!Document.setOpenDestinationNative(document, 0, COMPANION), "set an open destination");
        check(!Document.setViewerSettingsNative(document, 0, COMPANION), "set viewer settings");
        check(Document.openWithFdfNative(null, new BytesStream(), null) == 0, "annotation file without PDF");
        checkError(3, "annotation file without PDF");
        NativeObject.finalize(page);
        NativeObject.finalize(pages);
        check(Document.close(document), "close after the parts were read");
    }

    static void threads() throws Exception {
        List<Path> files;
        try (Stream<Path> walk = Files.walk(data.resolve("compliance"))) {
            files = walk.filter(p -> p.toString().endsWith(".pdf")).sorted().collect(Collectors.toList());
        }
        AtomicInteger failures = new AtomicInteger();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < 8; t++) {
            Path file = files.get(t % files.size());
            threads.add(new Thread(() -> {
                try {
                    byte[] bytes = Files.readAllBytes(file);
                    for (int round = 0; round < 20; round++) {
                        long document = Document.openNative(new BytesStream(bytes), null);
                        long pages = Document.getPagesNative(document);
                        if (PageList.sizeNative(pages) < 1 || NativeBase.getLastErrorCode() != 0) failures.incrementAndGet();
                        NativeObject.finalize(pages);
                        if (!Document.close(document)) failures.incrementAndGet();
                    }
                } catch (IOException e) {
                    failures.incrementAndGet();
                }
            }));
        }
        for (Thread thread : threads) thread.start();
        for (Thread thread : threads) thread.join();
        check(failures.get() == 0, "eight threads: " + failures.get() + " failures");
    }

    // A wrapper giving its handle's reference back when it is dropped.
    static final Cleaner CLEANER = Cleaner.create();
    static final AtomicInteger RELEASED = new AtomicInteger();

    static void hold(long handle) {
        CLEANER.register(new Object(), () -> {
            NativeObject.finalize(handle);
            RELEASED.incrementAndGet();
        });
    }

    static void droppedWrappers() throws Exception {
        long document = openFile(out.resolve("six.pdf"), null);
        long pages = Document.getPagesNative(document);
        final int count = 600;
        for (int i = 0; i < count; i++) hold(PageList.getNative(pages, i % 6));
        // Half are dropped while the document is open, the rest after close.
        for (int i = 0; i < 100 && RELEASED.get() < count / 2; i++) {
            System.gc();
            Thread.sleep(10);
        }
        check(Document.close(document), "close with wrappers still held");
        for (int i = 0; i < 300 && RELEASED.get() < count; i++) {
            System.gc();
            Thread.sleep(10);
        }
        check(RELEASED.get() == count, "the cleaner released " + RELEASED.get() + " of " + count);
        NativeObject.finalize(pages);
    }
}
