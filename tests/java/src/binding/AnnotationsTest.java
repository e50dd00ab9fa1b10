package binding;

import com.calvorin.gantrel.geometry.real.Point;
import com.calvorin.gantrel.geometry.real.QuadrilateralList;
import com.calvorin.gantrel.geometry.real.Rectangle;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.FileReference;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageCopyOptions;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.annotations.Annotation;
import com.calvorin.gantrel.pdf.annotations.AnnotationList;
import com.calvorin.gantrel.pdf.annotations.CustomStamp;
import com.calvorin.gantrel.pdf.annotations.DrawingAnnotation;
import com.calvorin.gantrel.pdf.annotations.EllipseAnnotation;
import com.calvorin.gantrel.pdf.annotations.FileAttachment;
import com.calvorin.gantrel.pdf.annotations.FreeText;
import com.calvorin.gantrel.pdf.annotations.Highlight;
import com.calvorin.gantrel.pdf.annotations.InkAnnotation;
import com.calvorin.gantrel.pdf.annotations.LineAnnotation;
import com.calvorin.gantrel.pdf.annotations.MarkupAnnotation;
import com.calvorin.gantrel.pdf.annotations.MarkupInfo;
import com.calvorin.gantrel.pdf.annotations.MarkupInfoList;
import com.calvorin.gantrel.pdf.annotations.PolyLineAnnotation;
import com.calvorin.gantrel.pdf.annotations.PolygonAnnotation;
import com.calvorin.gantrel.pdf.annotations.Popup;
import com.calvorin.gantrel.pdf.annotations.RectangleAnnotation;
import com.calvorin.gantrel.pdf.annotations.Squiggly;
import com.calvorin.gantrel.pdf.annotations.Stamp;
import com.calvorin.gantrel.pdf.annotations.StickyNote;
import com.calvorin.gantrel.pdf.annotations.StrikeThrough;
import com.calvorin.gantrel.pdf.annotations.TextInsert;
import com.calvorin.gantrel.pdf.annotations.TextMarkup;
import com.calvorin.gantrel.pdf.annotations.TextStamp;
import com.calvorin.gantrel.pdf.annotations.Underline;
import com.calvorin.gantrel.pdf.content.ColorSpace;
import com.calvorin.gantrel.pdf.content.ContentGenerator;
import com.calvorin.gantrel.pdf.content.Fill;
import com.calvorin.gantrel.pdf.content.Group;
import com.calvorin.gantrel.pdf.content.Paint;
import com.calvorin.gantrel.pdf.content.Path;
import com.calvorin.gantrel.pdf.content.PathGenerator;
import com.calvorin.gantrel.pdf.content.Stroke;
import com.calvorin.gantrel.pdf.content.Transparency;
import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.time.OffsetDateTime;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;

// Annotations through the pdf.annotations package's natives: the
// annotated test files and the annotation checks' fixtures listed as the C
// hosts list them (c_api_annotations list, c_api_annotation_kinds markup)
// and checked by those hosts' pikepdf checkers; every kind made on the
// fixture's pages as c_api_annotation_kinds create makes them, whose given
// values pikepdf reads back, whose pages render as the host's do, in a file
// qpdf finds no error in; a file attached from a Java stream that pdfdetach
// lists and saves; then the edge cases of the package.
//   AnnotationsTest DATA OUT LIST_HOST KINDS_HOST SCRIPTS
public class AnnotationsTest {
    static final Object COMPANION = new Object();
    static final String PYTHON = "/usr/bin/python3";
    // Annotation kinds (Annotation_getType).
    static final int ANNOTATION = 0, STICKY_NOTE = 2, FILE_ATTACHMENT = 3, TEXT_STAMP = 5, CUSTOM_STAMP = 6,
                     FREE_TEXT = 7, LINE = 9, ELLIPSE = 14, HIGHLIGHT = 16, SQUIGGLY = 19, TEXT_INSERT = 20;
    static final double[] RGB = {0.9, 0.1, 0.2}, CMYK = {0.1, 0.7, 0.2, 0.05};
    static java.nio.file.Path out, scripts;
    static String listHost, kindsHost;

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        java.nio.file.Path data = java.nio.file.Path.of(args[0]);
        out = java.nio.file.Path.of(args[1]);
        listHost = args[2];
        kindsHost = args[3];
        scripts = java.nio.file.Path.of(args[4]);
        Files.createDirectories(out);
        ran(python(scripts.resolve("check_annotations.py"), "make", out.toString()), "the annotation fixtures");
        ran(python(data.resolve("annotation/annots.py"), "make", out.toString()), "the annotation model's fixtures");
        java.nio.file.Path kinds = out.resolve("kinds.pdf");
        List<java.nio.file.Path> read = annotated(data);
        read.addAll(List.of(out.resolve("fixtures.pdf"), out.resolve("markup.pdf"), kinds));
        for (int i = 0; i < read.size(); ++i) listAndCompare(read.get(i), "read-" + i, true);
        created(kinds);
        attached();
        edgeCases();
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

    static void release(long... handles) {
        for (long handle : handles) {
            if (handle != 0) NativeObject.finalize(handle);
        }
    }

    static String[] python(java.nio.file.Path script, String... arguments) {
        String[] command = new String[arguments.length + 2];
        command[0] = PYTHON;
        command[1] = script.toString();
        System.arraycopy(arguments, 0, command, 2, arguments.length);
        return command;
    }

    static PdfPackageTest.Run ran(String[] command, String what) throws Exception {
        PdfPackageTest.Run run = PdfPackageTest.run(command);
        check(run.status == 0, what + ": " + run.output);
        return run;
    }

    // What a C host prints on its standard output, null when it fails.
    static String host(String... command) throws Exception {
        java.nio.file.Path printed = Files.createTempFile(out, "host", ".txt");
        ProcessBuilder builder = new ProcessBuilder(command).redirectOutput(printed.toFile())
            .redirectError(ProcessBuilder.Redirect.INHERIT);
        // The host carries its own sanitizer runtime; the one preloaded
        // into this VM must not reach it.
        builder.environment().remove("LD_PRELOAD");
        int status = builder.start().waitFor();
        String text = Files.readString(printed, StandardCharsets.UTF_8);
        Files.delete(printed);
        return status == 0 ? text : null;
    }

    static List<java.nio.file.Path> annotated(java.nio.file.Path data) throws Exception {
        List<java.nio.file.Path> files;
        try (Stream<java.nio.file.Path> found = Files.walk(data)) {
            files = found.filter(p -> p.toString().endsWith(".pdf")).sorted().collect(Collectors.toList());
        }
        List<java.nio.file.Path> holding = new ArrayList<>();
        for (java.nio.file.Path file : files) {
            if (new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1).contains("/Annots"))
                holding.add(file);
        }
        return holding;
    }

    // ---- Numbers and texts as the C hosts print them ----------------------------------

    // C's "%.6f": the double's exact value rounded half to even.
    static String fixed6(double value) {
        String text = new BigDecimal(value).setScale(6, RoundingMode.HALF_EVEN).toPlainString();
        return (value < 0 || (value == 0 && 1 / value < 0)) && !text.startsWith("-") ? "-" + text : text;
    }

    // C's "%g" for the plain numbers of colours and dashes: six significant
    // digits, trailing zeros dropped.
    static String general(double value) {
        if (value == 0) return "0";
        return new BigDecimal(value).round(new MathContext(6, RoundingMode.HALF_EVEN)).stripTrailingZeros()
            .toPlainString();
    }

    static String generals(double[] values) {
        return Arrays.stream(values).mapToObj(AnnotationsTest::general).collect(Collectors.joining(","));
    }

    static String points(double... xy) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < xy.length; i += 2)
            text.append(i == 0 ? "" : ",").append(fixed6(xy[i])).append(',').append(fixed6(xy[i + 1]));
        return text.toString();
    }

    static String rect(double left, double bottom, double right, double top) {
        return fixed6(left) + "," + fixed6(bottom) + "," + fixed6(right) + "," + fixed6(top);
    }

    static String units(String text) {
        if (text == null || text.isEmpty()) return "-";
        StringBuilder hex = new StringBuilder();
        for (char c : text.toCharArray()) hex.append(String.format("%04x", (int) c));
        return hex.toString();
    }

    // ---- Reading: the C hosts' listings ---------------------------------------------

    static long paintOf(long a, int type) {
        switch (type) {
            case STICKY_NOTE:
                return StickyNote.getPaintNative(a);
            case FILE_ATTACHMENT:
                return FileAttachment.getPaintNative(a);
            case TEXT_STAMP:
            case CUSTOM_STAMP:
                return Stamp.getPopupPaintNative(a);
            case FREE_TEXT:
                return FreeText.getPaintNative(a);
            case TEXT_INSERT:
                return TextInsert.getPaintNative(a);
            default:
                break;
        }
        if (type >= LINE && type <= ELLIPSE) return DrawingAnnotation.getPaintNative(a);
        if (type >= HIGHLIGHT && type <= SQUIGGLY) return TextMarkup.getPaintNative(a);
        return 0;
    }

    // 1 with a pop-up, 0 without, -1 for a kind without pop-up getter.
    static int popupOf(long a, int type) {
        long popup;
        if (type == STICKY_NOTE) popup = StickyNote.getPopupNative(a);
        else if (type == FILE_ATTACHMENT) popup = FileAttachment.getPopupNative(a);
        else if (type == TEXT_STAMP || type == CUSTOM_STAMP) popup = Stamp.getPopupNative(a);
        else if (type >= LINE && type <= ELLIPSE) popup = DrawingAnnotation.getPopupNative(a);
        else if (type >= HIGHLIGHT && type <= SQUIGGLY) popup = TextMarkup.getPopupNative(a);
        else if (type == TEXT_INSERT) popup = TextInsert.getPopupNative(a);
        else return -1;
        checkError(0, "a pop-up getter");
        release(popup);
        return popup == 0 ? 0 : 1;
    }

    static String paint(long paint) {
        double[] color = Paint.getColorNative(paint);
        long transparency = Paint.getTransparencyNative(paint);
        double alpha = transparency != 0 ? Transparency.getAlphaNative(transparency) : 1.0;
        release(transparency, paint);
        int count = color == null ? -1 : color.length;
        return " " + count + ":" + (color == null ? "" : generals(Arrays.copyOf(color, Math.min(4, count)))) + ":"
            + general(alpha);
    }

    // A line of c_api_annotations list.
    static String listed(int page, int index, long a) {
        int type = Annotation.getType(a);
        Rectangle box = Annotation.getBoundingBoxNative(a);
        check(box != null, "the annotation's box");
        if (box == null) box = new Rectangle(0, 0, 0, 0);
        StringBuilder line = new StringBuilder();
        line.append(page).append(' ').append(index).append(' ').append(type).append(' ').append(fixed6(box.left))
            .append(' ').append(fixed6(box.bottom)).append(' ').append(fixed6(box.right)).append(' ')
            .append(fixed6(box.top));
        for (boolean flag : new boolean[] {Annotation.getHiddenNative(a), Annotation.getNoPrintNative(a),
                 Annotation.getNoZoomNative(a), Annotation.getNoRotateNative(a)})
            line.append(' ').append(flag ? 1 : 0);
        String id = Annotation.getIdNative(a);
        checkError(0, "the annotation's id");
        line.append(' ');
        if (id == null || id.isEmpty()) line.append('-');
        else for (byte b : id.getBytes(StandardCharsets.UTF_8)) line.append(String.format("%02x", b & 0xFF));
        long paint = paintOf(a, type);
        if (paint != 0) line.append(paint(paint));
        else line.append(NativeBase.getLastErrorCode() == 16 ? " E16" : " -");
        int popup = popupOf(a, type);
        line.append(popup < 0 ? " -" : " " + popup).append('\n');
        return line.toString();
    }

    static String date(OffsetDateTime date) {
        if (date == null) return "-";
        int offset = date.getOffset().getTotalSeconds();
        // An offset of 0 reads as positive: OffsetDateTime keeps no sign of
        // it, which the C host prints from the record.
        return String.format("%04d-%02d-%02d-%02d-%02d-%02d%c%02d%02d", date.getYear(), date.getMonthValue(),
            date.getDayOfMonth(), date.getHour(), date.getMinute(), date.getSecond(), offset >= 0 ? '+' : '-',
            Math.abs(offset) / 3600, Math.abs(offset) / 60 % 60);
    }

    static String info(long info) {
        OffsetDateTime created = MarkupInfo.getCreationDateNative(info);
        checkError(0, "a creation date");
        OffsetDateTime modified = MarkupInfo.getModificationDateNative(info);
        checkError(0, "a modification date");
        return " T=" + units(MarkupInfo.getAuthorNative(info)) + " Subj=" + units(MarkupInfo.getSubjectNative(info))
            + " Contents=" + units(MarkupInfo.getContentNative(info)) + " CreationDate=" + date(created) + " M="
            + date(modified) + " locked=" + (MarkupInfo.getLockedNative(info) ? 1 : 0);
    }

    // A line of c_api_annotation_kinds markup, null for an annotation
    // without markup.
    static String markup(int page, int index, long a) {
        if (Annotation.getType(a) == ANNOTATION) return null;
        long info = MarkupAnnotation.getInfoNative(a);
        check(!MarkupInfo.setAuthorNative(info, "x"), "an opened document keeps its markup information");
        checkError(1, "an opened document keeps its markup information");
        StringBuilder line = new StringBuilder().append(page).append(' ').append(index).append(info(info));
        long replies = MarkupAnnotation.getRepliesNative(a);
        int count = MarkupInfoList.sizeNative(replies);
        for (int r = 0; r < count; ++r) {
            long reply = MarkupInfoList.getNative(replies, r);
            line.append(" |").append(info(reply));
            release(reply);
        }
        check(MarkupInfoList.getNative(replies, count) == 0, "no reply past the end");
        checkError(3, "no reply past the end");
        release(replies, info);
        return line.append('\n').toString();
    }

    // Both listings of a file: [list, markup].
    static String[] listings(java.nio.file.Path file) throws Exception {
        long document = PdfPackageTest.openFile(file, null);
        check(document != 0, "open " + file);
        StringBuilder list = new StringBuilder(), marked = new StringBuilder();
        long pages = Document.getPagesNative(document);
        for (int p = 0; p < PageList.sizeNative(pages); ++p) {
            long page = PageList.getNative(pages, p);
            long annotations = Page.getAnnotationsNative(page);
            int count = AnnotationList.sizeNative(annotations);
            for (int i = 0; i < count; ++i) {
                long a = AnnotationList.getNative(annotations, i);
                if (a == 0) {
                    checkError(0, "a pop-up without parent is left out");
                    continue;
                }
                long again = AnnotationList.getNative(annotations, i);
                check(again != a && NativeObject.equalsNative(a, again)
                        && NativeObject.hashCodeNative(a) == NativeObject.hashCodeNative(again),
                    "two handles of one annotation");
                release(again);
                list.append(listed(p, i, a));
                String line = markup(p, i, a);
                if (line != null) marked.append(line);
                release(a);
            }
            check(AnnotationList.getNative(annotations, count) == 0, "no annotation past the end");
            checkError(3, "no annotation past the end");
            release(annotations, page);
        }
        release(pages);
        Document.close(document);
        return new String[] {list.toString(), marked.toString()};
    }

    // The listings of a file against the C hosts' and, for files not made by
    // the library, pikepdf's list (whose checker tells text from custom
    // stamps by their names, which the library's stamps do not follow).
    static void listAndCompare(java.nio.file.Path file, String name, boolean listedByPikepdf) throws Exception {
        String[] ours = listings(file);
        java.nio.file.Path list = out.resolve(name + ".list.txt"), marked = out.resolve(name + ".markup.txt");
        Files.writeString(list, ours[0]);
        Files.writeString(marked, ours[1]);
        check(ours[0].equals(host(listHost, "list", file.toString())), "the list of " + file + " is the C host's");
        check(ours[1].equals(host(kindsHost, "markup", file.toString())),
            "the markup of " + file + " is the C host's");
        if (listedByPikepdf)
            ran(python(scripts.resolve("check_annotations.py"), "list", file.toString(), list.toString()),
                "pikepdf lists " + file + " so");
        ran(python(scripts.resolve("check_annotation_kinds.py"), "markup", file.toString(), marked.toString()),
            "pikepdf reads the markup of " + file + " so");
    }

    // ---- Creating every kind --------------------------------------------------------

    static long paint(long document, double[] values, double alpha) {
        long space = ColorSpace.createProcessColorSpaceNative(document, COMPANION,
            values.length == 1 ? 1 : values.length == 3 ? 2 : 3);
        long transparency = alpha < 1 ? Transparency.newNative(alpha) : 0;
        long paint = Paint.createNative(document, COMPANION, space, COMPANION, values, transparency, COMPANION);
        check(paint != 0, "a paint");
        release(transparency, space);
        return paint;
    }

    static long stroke(long paint, double width, double[] dash) {
        long stroke = Stroke.newNative(paint, COMPANION, width);
        check(stroke != 0 && (dash == null || Stroke.setDashArrayNative(stroke, dash)), "a stroke");
        return stroke;
    }

    // A path of points: 'M' move, 'L' line, 'C' a curve ending at the point
    // (its controls at the point), 'Z' a line to the point and a close.
    static long pathOf(String kinds, double... xy) {
        long path = Path.newNative();
        long generator = PathGenerator.newNative(path, COMPANION);
        for (int i = 0; i < kinds.length(); ++i) {
            double x = xy[2 * i], y = xy[2 * i + 1];
            char kind = kinds.charAt(i);
            boolean drawn = kind == 'M' ? PathGenerator.moveToNative(generator, x, y)
                : kind == 'C' ? PathGenerator.bezierToNative(generator, x, y, x, y, x, y)
                              : PathGenerator.lineToNative(generator, x, y);
            if (kind == 'Z') drawn &= PathGenerator.closeSubpathNative(generator);
            check(drawn, "the path's point " + i);
        }
        check(PathGenerator.close(generator), "the path made");
        return path;
    }

    // Sets the annotation's author, subject and dates (created at +05:30,
    // modified at -00:01), adding it to the list before that for odd numbers
    // and after for even ones, and ends its line with them.
    static void place(StringBuilder given, long list, long annotation, int number) {
        check(annotation != 0, "annotation " + number);
        if (annotation == 0) {
            given.append('\n');
            return;
        }
        long info = MarkupAnnotation.getInfoNative(annotation);
        String author = "Author-" + number, subject = "Subject-" + number;
        if (number % 2 == 1) check(AnnotationList.addNative(list, annotation, COMPANION), "add " + number);
        check(MarkupInfo.setAuthorNative(info, author) && MarkupInfo.setSubjectNative(info, subject), "texts");
        check(MarkupInfo.setCreationDateNative(info, false, 2024, 3, 5, 10, 20, 30, 19800), "creation date");
        check(MarkupInfo.setModificationDateNative(info, false, 2025, 12, 31, 23, 59, 58, -60), "modification date");
        OffsetDateTime modified = MarkupInfo.getModificationDateNative(info);
        check(modified != null && modified.getOffset().getTotalSeconds() == -60, "the modification date's offset");
        if (number % 2 == 0) check(AnnotationList.addNative(list, annotation, COMPANION), "add " + number);
        if (Annotation.getType(annotation) == LINE) {
            Point start = LineAnnotation.getStartNative(annotation), end = LineAnnotation.getEndNative(annotation);
            check(start != null && end != null, "the line's stored points");
            if (start != null && end != null) given.append(" LStored=").append(points(start.x, start.y, end.x, end.y));
        }
        given.append(" T=").append(author).append(" Subj=").append(subject)
            .append(" CreationDate=D:20240305102030+05'30' M=D:20251231235958-00'01'\n");
        release(info, annotation);
    }

    // Every kind on one page in its displayed coordinates, as the C host
    // makes them, with the lines it prints.
    static void createKinds(long document, long page, int p, StringBuilder given) {
        long list = Page.getAnnotationsNative(page);
        long gray = paint(document, new double[] {0.3}, 0.6), rgb = paint(document, RGB, 1),
             cmyk = paint(document, CMYK, 0.8);
        long solid = stroke(rgb, 2, null), dashed = stroke(cmyk, 1.5, new double[] {4, 2});
        int n = 0;
        given.append(p + " " + n + " Text Corner=" + points(20, 340) + ":18,20 C=0.3 CA=0.6 Contents=note");
        place(given, list, StickyNote.createNative(document, COMPANION, 20, 340, "note", gray, COMPANION), n++);

        long text = FreeText.createNative(document, COMPANION, 60, 280, 200, 340, "free", cmyk, COMPANION, dashed,
            COMPANION);
        given.append(p + " " + n + " FreeText Rect=" + rect(60, 280, 200, 340) + " C=" + generals(CMYK)
            + " CA=0.8 BS.W=1.5 BS.D=4,2 Contents=free FontSize=9");
        if (text != 0) NativeObject.addRef(text);
        place(given, list, text, n++);
        // On the page already: the new size reaches the file.
        check(FreeText.setFontSizeNative(text, 9) && FreeText.getFontSizeNative(text) == 9, "the free text's size");
        release(text);

        given.append(p + " " + n + " Line L=" + points(220, 290, 340, 340) + " C=" + generals(RGB)
            + " BS.W=2 LE=None,None");
        place(given, list, LineAnnotation.createNative(document, COMPANION, 220, 290, 340, 340, solid, COMPANION), n++);

        double[] inked = {20, 200, 60, 260, 100, 200, 120, 200, 150, 260, 180, 210};
        long ink = pathOf("MLZMLL", inked), plain = stroke(cmyk, 3, null);
        given.append(p + " " + n + " Ink InkList=3,3 Points=" + points(inked) + " C=" + generals(CMYK)
            + " CA=0.8 BS.W=1");
        place(given, list, InkAnnotation.createNative(document, COMPANION, ink, COMPANION, plain, COMPANION), n++);
        release(plain, ink);

        double[] vertices = {200, 200, 240, 260, 280, 210, 340, 250};
        long polyline = pathOf("MLLL", vertices);
        given.append(p + " " + n + " PolyLine Vertices=" + points(vertices) + " C=" + generals(CMYK)
            + " CA=0.8 BS.W=1.5 BS.D=4,2");
        place(given, list, PolyLineAnnotation.createNative(document, COMPANION, polyline, COMPANION, dashed, COMPANION),
            n++);
        release(polyline);

        double[] corners = {20, 110, 80, 180, 140, 110, 20, 110};
        long polygon = pathOf("MLLZ", corners);
        given.append(p + " " + n + " Polygon Vertices=" + points(corners) + " C=" + generals(RGB) + " IC="
            + generals(CMYK) + " BS.W=2");
        place(given, list,
            PolygonAnnotation.createNative(document, COMPANION, polygon, COMPANION, solid, COMPANION, cmyk, COMPANION),
            n++);
        release(polygon);

        given.append(p + " " + n + " Square Rect=" + rect(160, 110, 250, 180) + " C=" + generals(RGB) + " IC=0.3");
        place(given, list,
            RectangleAnnotation.createNative(document, COMPANION, 160, 110, 250, 180, solid, COMPANION, gray, COMPANION),
            n++);

        given.append(p + " " + n + " Circle Rect=" + rect(260, 110, 350, 180) + " C=" + generals(CMYK) + " CA=0.8");
        place(given, list,
            EllipseAnnotation.createNative(document, COMPANION, 260, 110, 350, 180, dashed, COMPANION, 0, COMPANION),
            n++);

        given.append(p + " " + n + " Stamp Name=SBDraft");
        place(given, list, TextStamp.createNative(document, COMPANION, 20, 90, 24.0, 12), n++);

        long stamp = CustomStamp.createNative(document, COMPANION, 200, 40, 260, 90);
        drawDisc(stamp, rgb);
        given.append(p + " " + n + " Stamp Rect=" + rect(200, 40, 260, 90));
        place(given, list, stamp, n++);

        String[] markups = {"Highlight", "Underline", "StrikeOut", "Squiggly"};
        for (int k = 0; k < 4; ++k) {
            long quads = QuadrilateralList.newNative();
            double x = 20 + k * 80, y = 20;
            double[] quad = {x, y, x + 60, y, x + 60, y + 12, x, y + 12};
            check(QuadrilateralList.addNative(quads, quad[0], quad[1], quad[2], quad[3], quad[4], quad[5], quad[6],
                      quad[7]), "a quadrilateral");
            given.append(p + " " + n + " " + markups[k] + " QuadPoints=" + points(quad) + " C=" + generals(RGB));
            long made = k == 0 ? Highlight.createFromQuadrilateralsNative(document, COMPANION, quads, COMPANION, rgb,
                                     COMPANION)
                : k == 1 ? Underline.createFromQuadrilateralsNative(document, COMPANION, quads, COMPANION, rgb, COMPANION)
                : k == 2
                ? StrikeThrough.createFromQuadrilateralsNative(document, COMPANION, quads, COMPANION, rgb, COMPANION)
                : Squiggly.createFromQuadrilateralsNative(document, COMPANION, quads, COMPANION, rgb, COMPANION);
            place(given, list, made, n++);
            release(quads);
        }
        release(dashed, solid, cmyk, rgb, gray, list);
    }

    // A filled disc as the custom stamp's appearance.
    static void drawDisc(long stamp, long paint) {
        long group = CustomStamp.getAppearanceNative(stamp);
        long content = Group.getContentNative(group);
        long generator = ContentGenerator.newNative(content, COMPANION, false);
        long disc = Path.newNative();
        long shape = PathGenerator.newNative(disc, COMPANION);
        long fill = Fill.newNative(paint, COMPANION);
        check(PathGenerator.addEllipseNative(shape, 5, 5, 55, 45) && PathGenerator.close(shape), "the disc");
        check(ContentGenerator.paintPathNative(generator, disc, COMPANION, fill, COMPANION, 0, COMPANION)
                && ContentGenerator.close(generator), "the stamp's appearance");
        release(fill, disc, content, group);
    }

    // Copies of the fixture's pages without their annotations, each given
    // every kind; what was given, as the host prints it.
    static String createOnCopies(java.nio.file.Path source, java.nio.file.Path target) throws Exception {
        long input = PdfPackageTest.openFile(source, null);
        BytesStream stream = new BytesStream();
        long output = Document.createNative(stream, 0, true, 0, COMPANION);
        long options = PageCopyOptions.newNative();
        check(PageCopyOptions.setAnnotationsNative(options, 3) && PageCopyOptions.setLinksNative(options, 3)
                && PageCopyOptions.setFormFieldsNative(options, 2)
                && PageCopyOptions.setUnsignedSignaturesNative(options, 2), "copy options without annotations");
        long pages = Document.getPagesNative(input), copies = Document.getPagesNative(output);
        StringBuilder given = new StringBuilder();
        for (int p = 0; p < PageList.sizeNative(pages); ++p) {
            long page = PageList.getNative(pages, p);
            long copy = Page.copyNative(output, COMPANION, page, COMPANION, options, COMPANION);
            check(copy != 0, "copy page " + p);
            createKinds(output, copy, p, given);
            check(PageList.addNative(copies, copy, COMPANION), "add page " + p);
            release(copy, page);
        }
        release(options, copies, pages);
        check(Document.close(output), "close the annotated copies");
        Document.close(input);
        Files.write(target, stream.bytes());
        return given.toString();
    }

    static java.nio.file.Path render(java.nio.file.Path file, int page, String name) throws Exception {
        String number = Integer.toString(page);
        java.nio.file.Path prefix = out.resolve(name);
        ran(new String[] {"pdftoppm", "-r", "72", "-f", number, "-l", number, "-singlefile", file.toString(),
                prefix.toString()}, "pdftoppm " + name);
        return out.resolve(name + ".ppm");
    }

    // Every kind on one new page of the size the C host's pages show them
    // on; what was given, as the host prints it.
    static String createOnNewPage(java.nio.file.Path target) throws Exception {
        BytesStream stream = new BytesStream();
        long document = Document.createNative(stream, 0, true, 0, COMPANION);
        long page = Page.createNative(document, COMPANION, 360, 360), pages = Document.getPagesNative(document);
        StringBuilder given = new StringBuilder();
        createKinds(document, page, 0, given);
        check(PageList.addNative(pages, page, COMPANION), "the new page added");
        release(pages, page);
        check(Document.close(document), "close the new page's document");
        Files.write(target, stream.bytes());
        return given.toString();
    }

    // The kinds made from Java into ours, given as the C host gives them on
    // copies of source's pages into its own file: pikepdf reads what was
    // given, qpdf finds no error, every page looks like the host's, and, when
    // asked, appearances draw inside their boxes and alike in pdftoppm and
    // mutool.
    static void checkCreated(String name, java.nio.file.Path ours, String given, java.nio.file.Path source,
        boolean renderers) throws Exception {
        java.nio.file.Path theirs = out.resolve(name + "-c.pdf"), listed = out.resolve(name + ".txt");
        Files.writeString(listed, given);
        check(given.equals(host(kindsHost, "create", source.toString(), theirs.toString())),
            name + ": the kinds given as the C host gives them");
        ran(python(scripts.resolve("check_annotation_kinds.py"), "kinds", ours.toString(), listed.toString()),
            name + ": pikepdf reads the kinds as given");
        if (renderers)
            ran(python(scripts.resolve("check_annotation_kinds.py"), "render", ours.toString()),
                name + ": the kinds draw inside their boxes, alike in pdftoppm and mutool");
        ran(new String[] {"qpdf", "--check", ours.toString()}, name + ": qpdf --check");
        long written = PdfPackageTest.openFile(ours, null), list = Document.getPagesNative(written);
        int pages = PageList.sizeNative(list);
        release(list);
        Document.close(written);
        for (int p = 1; p <= pages; ++p) {
            check(ContentGenerationTest.samePicture(render(ours, p, name + "-java-" + p),
                      render(theirs, p, name + "-c-" + p)),
                name + ": page " + p + " looks like the C host's");
        }
    }

    static void created(java.nio.file.Path kinds) throws Exception {
        java.nio.file.Path copies = out.resolve("created.pdf");
        checkCreated("created", copies, createOnCopies(kinds, copies), kinds, true);
        listAndCompare(copies, "created", false);
        // A new page against the host's copy of a blank one. On a blank page
        // the annotations' anti-aliased edges alone set pdftoppm and mutool
        // 0.6 % of the pixels apart, the host's page as the Java one, beyond
        // the renderers check's share: the copies above carry that check.
        java.nio.file.Path blank = out.resolve("blank.pdf"), fresh = out.resolve("new-page.pdf");
        ran(new String[] {PYTHON, "-c",
                "import pikepdf, sys; pdf = pikepdf.new(); pdf.add_blank_page(page_size=(360, 360)); pdf.save(sys.argv[1])",
                blank.toString()}, "pikepdf makes a blank page");
        checkCreated("new-page", fresh, createOnNewPage(fresh), blank, false);
    }

    // ---- A file attached from a Java stream --------------------------------------------

    static void attached() throws Exception {
        byte[] bytes = new byte[70_000];
        for (int i = 0; i < bytes.length; ++i) bytes[i] = (byte) (i * 131 + i / 251);
        BytesStream stream = new BytesStream();
        long document = Document.createNative(stream, 0, true, 0, COMPANION);
        long page = Page.createNative(document, COMPANION, 300, 300);
        long file = FileReference.createNative(document, COMPANION, new BytesStream(bytes), "Daten-ä.bin",
            "application/octet-stream", "Angehängt aus Java", true, 0, 0, 0, 0, 0, 0, 0);
        long gray = paint(document, new double[] {0.5}, 1);
        long attachment = FileAttachment.createNative(document, COMPANION, 20, 280, file, COMPANION, gray, COMPANION);
        check(attachment != 0 && Annotation.getType(attachment) == FILE_ATTACHMENT, "the file attachment");
        Rectangle box = Annotation.getBoundingBoxNative(attachment);
        check(box != null && box.left == 20 && box.bottom == 260 && box.right == 30 && box.top == 280,
            "the icon's box below the point");
        check(FileAttachment.getIconNative(attachment) == 1, "the icon");
        check(FileAttachment.createNative(document, COMPANION, 20, 280, file, COMPANION, gray, COMPANION) == 0,
            "one annotation a file");
        checkError(22, "one annotation a file");
        long again = FileAttachment.getAttachedFileNative(attachment);
        check("Daten-ä.bin".equals(FileReference.getNameNative(again)), "the attached file's name");
        long list = Page.getAnnotationsNative(page), pages = Document.getPagesNative(document);
        check(AnnotationList.addNative(list, attachment, COMPANION) && PageList.addNative(pages, page, COMPANION),
            "the attachment on its page");
        release(again, pages, list, attachment, gray, file, page);
        check(Document.close(document), "close the attachment's document");
        java.nio.file.Path written = out.resolve("attached.pdf");
        Files.write(written, stream.bytes());
        ran(new String[] {"qpdf", "--check", written.toString()}, "qpdf --check of the attachment");
        String listing = ran(new String[] {"pdfdetach", "-list", written.toString()}, "pdfdetach -list").output;
        check(listing.contains("1: Daten-ä.bin"), "pdfdetach lists the file: " + listing);
        java.nio.file.Path saved = out.resolve("detached.bin");
        ran(new String[] {"pdfdetach", "-save", "1", "-o", saved.toString(), written.toString()}, "pdfdetach -save");
        check(Arrays.equals(Files.readAllBytes(saved), bytes), "the attached bytes come back");
    }

    // ---- Edge cases -----------------------------------------------------------------

    static void edgeCases() throws Exception {
        BytesStream stream = new BytesStream();
        long document = Document.createNative(stream, 0, true, 0, COMPANION);
        long rgb = paint(document, RGB, 1);
        long stroke = stroke(rgb, 1, null);
        long note = StickyNote.createNative(document, COMPANION, 50, 250, "Notiz", rgb, COMPANION);
        long info = MarkupAnnotation.getInfoNative(note);
        // Dates in: +01:00, -01:30 and 0 (a negative sign with 0:00).
        Object[][] dates = {{3600, ZoneOffset.ofHours(1)}, {-5400, ZoneOffset.ofHoursMinutes(-1, -30)},
            {0, ZoneOffset.UTC}};
        for (Object[] c : dates) {
            check(MarkupInfo.setCreationDateNative(info, false, 2024, 2, 29, 23, 59, 58, (Integer) c[0]),
                "a creation date at " + c[0]);
            OffsetDateTime read = MarkupInfo.getCreationDateNative(info);
            check(OffsetDateTime.of(2024, 2, 29, 23, 59, 58, 0, (ZoneOffset) c[1]).equals(read),
                "the creation date at " + c[0] + ": " + read);
        }
        check(MarkupInfo.getModificationDateNative(info) == null, "no modification date");
        checkError(0, "no modification date");
        check(MarkupInfo.setCreationDateNative(info, true, 2024, 2, 29, 23, 59, 58, 3600), "no date passed");
        check(MarkupInfo.getCreationDateNative(info) == null, "the creation date removed");
        check(MarkupInfo.setContentNative(info, "Inhalt") && "Inhalt".equals(MarkupInfo.getContentNative(info)),
            "the contents");
        check(!MarkupInfo.setAuthorNative(info, "a\u0000b"), "a text with U+0000");
        checkError(3, "a text with U+0000");
        check(MarkupInfo.setLockedNative(info, true) && MarkupInfo.getLockedNative(info), "locked");
        check(StickyNote.getPopupNative(note) == 0, "no pop-up before the note is on a page");
        checkError(0, "no pop-up before the note is on a page");
        release(info);

        // Text stamps with and without height: the given height is the box's.
        long tall = TextStamp.createNative(document, COMPANION, 20, 200, 50.0, 12);
        long plain = TextStamp.createNative(document, COMPANION, 20, 200, null, 12);
        Rectangle tallBox = Annotation.getBoundingBoxNative(tall), plainBox = Annotation.getBoundingBoxNative(plain);
        check(tallBox != null && Math.abs(tallBox.top - tallBox.bottom - 50) < 1e-9 && plainBox != null
                && Math.abs(plainBox.top - plainBox.bottom - 50) > 1e-6, "a stamp of height 50 and one without");
        check(TextStamp.getTextTypeNative(tall) == 12 && Stamp.getType(tall) == 1, "the stamp's kind");
        long raw = TextStamp.createRawNative(document, COMPANION, 20, 100, null, 12, "GEPRÜFT");
        check(raw != 0 && Annotation.getType(raw) == TEXT_STAMP, "a stamp with its own text");
        long custom = CustomStamp.createNative(document, COMPANION, 0, 0, 40, 40);
        check(Stamp.getType(custom) == 2, "a custom stamp's kind");

        check(RectangleAnnotation.createNative(document, COMPANION, 0, 0, 10, 10, 0, COMPANION, 0, COMPANION) == 0,
            "a rectangle without fill or stroke");
        checkError(1, "a rectangle without fill or stroke");
        check("Either a fill or a stroke parameter must be provided.".equals(NativeBase.getLastErrorMessage()),
            "its message");
        long square = RectangleAnnotation.createNative(document, COMPANION, 0, 0, 10, 10, stroke, COMPANION, 0,
            COMPANION);
        check(square != 0, "a rectangle stroked only: " + NativeBase.getLastErrorMessage());
        // No interior colour: a transparent gray.
        long interior = RectangleAnnotation.getFillNative(square);
        long clear = Paint.getTransparencyNative(interior);
        check(interior != 0 && clear != 0 && Transparency.getAlphaNative(clear) == 0, "without fill");
        release(clear, interior);
        check(DrawingAnnotation.getType(square) == 5, "a rectangle's kind");
        check(InkAnnotation.createNative(document, COMPANION, 0, COMPANION, stroke, COMPANION) == 0, "ink without path");
        checkError(3, "ink without path");

        long quads = QuadrilateralList.newNative();
        QuadrilateralList.addNative(quads, 10, 10, 70, 10, 70, 22, 10, 22);
        long highlight = Highlight.createFromQuadrilateralsNative(document, COMPANION, quads, COMPANION, rgb, COMPANION);
        check(Annotation.getType(highlight) == 16 && MarkupAnnotation.getType(highlight) == 15
                && TextMarkup.getType(highlight) == 1, "a highlight's kinds: 16, 15 and 1");
        long area = TextMarkup.getMarkupAreaNative(highlight);
        check(area != 0 && QuadrilateralList.sizeNative(area) == 1, "the highlight's area");
        long line = LineAnnotation.createNative(document, COMPANION, 10, 10, 100, 50, stroke, COMPANION);
        check(LineAnnotation.getStartStyleNative(line) == 0 && LineAnnotation.getEndStyleNative(line) == 0
                && DrawingAnnotation.getType(line) == 1, "a line's endings and kind");
        check(LineAnnotation.getStartNative(0) == null, "the start of no line");
        checkError(2, "the start of no line");
        check(Annotation.getType(0) == 0, "the type of no annotation");
        checkError(2, "the type of no annotation");

        long pages = Document.getPagesNative(document), page = Page.createNative(document, COMPANION, 300, 300);
        long list = Page.getAnnotationsNative(page);
        check(AnnotationList.addNative(list, note, COMPANION) && AnnotationList.sizeNative(list) == 1, "add the note");
        long popup = StickyNote.getPopupNative(note);
        Rectangle popupBox = popup == 0 ? null : Popup.getBoundingBoxNative(popup);
        check(popupBox != null && popupBox.right > popupBox.left, "the note's pop-up on the page");
        Popup.getIsOpenNative(popup);
        checkError(0, "the pop-up's open state");
        release(popup);
        try {
            AnnotationList.insertNative(list, 0, line, COMPANION);
            check(false, "insert into an annotation list raises");
        } catch (UnsupportedOperationException expected) {
            check(AnnotationList.sizeNative(list) == 1, "the list unchanged");
        }
        long replies = MarkupAnnotation.getRepliesNative(note);
        try {
            MarkupInfoList.insertNative(replies, 0, 0, COMPANION);
            check(false, "insert into replies raises");
        } catch (UnsupportedOperationException expected) {
            check(MarkupInfoList.sizeNative(replies) == 0, "no replies");
        }
        check(PageList.addNative(pages, page, COMPANION), "the page added");

        // Only annotations of opened documents are copied, keeping their kind.
        check(Annotation.copyNative(document, COMPANION, highlight, COMPANION) == 0, "a created annotation copied");
        checkError(3, "a created annotation copied");
        long opened = PdfPackageTest.openFile(out.resolve("kinds.pdf"), null);
        long openedPages = Document.getPagesNative(opened), first = PageList.getNative(openedPages, 0);
        long openedList = Page.getAnnotationsNative(first), source = AnnotationList.getNative(openedList, 0);
        long copied = Annotation.copyNative(document, COMPANION, source, COMPANION);
        check(copied != 0 && Annotation.getType(copied) == Annotation.getType(source), "an opened annotation copied");
        check(AnnotationList.addNative(list, copied, COMPANION), "the copy added");
        release(copied, source, openedList, first, openedPages);
        Document.close(opened);

        release(replies, list, page, pages, line, area, highlight, quads, square, custom, raw, plain, tall, note,
            stroke, rgb);
        check(Document.close(document), "close the edge cases' document");
    }
}
