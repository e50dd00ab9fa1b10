package binding;

import com.calvorin.gantrel.geometry.real.AffineTransform;
import com.calvorin.gantrel.geometry.real.Point;
import com.calvorin.gantrel.geometry.real.Rectangle;
import com.calvorin.gantrel.geometry.real.Size;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.OptionalContentGroupList;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.content.ContentElement;
import com.calvorin.gantrel.pdf.content.ContentExtractor;
import com.calvorin.gantrel.pdf.content.ContentGenerator;
import com.calvorin.gantrel.pdf.content.Font;
import com.calvorin.gantrel.pdf.content.Glyph;
import com.calvorin.gantrel.pdf.content.GroupElement;
import com.calvorin.gantrel.pdf.content.ImageElement;
import com.calvorin.gantrel.pdf.content.ImageMaskElement;
import com.calvorin.gantrel.pdf.content.OptionalContentMembership;
import com.calvorin.gantrel.pdf.content.Path;
import com.calvorin.gantrel.pdf.content.PathElement;
import com.calvorin.gantrel.pdf.content.PathSegment;
import com.calvorin.gantrel.pdf.content.PathSegmentType;
import com.calvorin.gantrel.pdf.content.Subpath;
import com.calvorin.gantrel.pdf.content.Text;
import com.calvorin.gantrel.pdf.content.TextElement;
import com.calvorin.gantrel.pdf.content.TextFragment;
import com.calvorin.gantrel.pdf.content.TextGenerator;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.text.Normalizer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

// Content read through the pdf.content package's reading natives: every
// page of the test files and of a LaTeX manual walked element by element,
// fragment by fragment and glyph by glyph, printed as the C host
// c_api_extract_text prints it and compared with the host's output, the
// words against pdftotext -bbox; paths of pikepdf pages against the
// segments drawn; glyph origins of a page set in DejaVu Sans against
// mutool's; then the edge cases of the package.
//   ContentReadingTest DATA OUT C_HOST FIXTURES MANUAL
public class ContentReadingTest {
    static final Object COMPANION = new Object();
    static final String PYTHON = "/usr/bin/python3";
    static final String DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Every group taken apart, as the C host reads pages.
    static final int UNGROUP_ALL = 2;
    static final int TEXT = 1, GROUP = 2, PATH = 3, IMAGE = 4, IMAGE_MASK = 5;
    // The C host prints a glyph's text of up to this many units.
    static final int HOST_GLYPH_UNITS = 63;
    // Edges of a word closer than this (points) to pdftotext's agree.
    static final double WORD_TOLERANCE = 1.0;
    // At least this share of pdftotext's words must agree.
    static final double WORD_SHARE = 0.98;
    // Files the C interface's checks open with codes of their own.
    static final List<String> REFUSED = List.of("capi/collection.pdf", "capi/xfa.pdf", "capi/encrypt-v4-40.pdf",
        "capi/encrypt-integer.pdf");
    static java.nio.file.Path out;

    // A glyph on a page: its origin and the end of its advance, in the
    // page's displayed coordinates (y up), and its text.
    record Placed(double x, double y, double endX, double endY, String text) {
        double middleX() {
            return (x + endX) / 2;
        }

        double middleY() {
            return (y + endY) / 2;
        }
    }

    // What one walk of a document gives: the host's listing, and the glyphs
    // of each page with the page's height.
    static final class Walk {
        final StringBuilder listing = new StringBuilder();
        final List<List<Placed>> pages = new ArrayList<>();
        final List<Double> heights = new ArrayList<>();
    }

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        java.nio.file.Path data = java.nio.file.Path.of(args[0]);
        out = java.nio.file.Path.of(args[1]);
        Files.createDirectories(out);
        PdfPackageTest.Run made = PdfPackageTest.run(PYTHON, args[3], out.toString());
        check(made.status == 0, "pikepdf makes the fixtures: " + made.output);
        paths(out.resolve("paths.pdf"));
        elements(out.resolve("elements.pdf"));
        glyphsAgainstMutool();
        survey(data, args[2], java.nio.file.Path.of(args[4]));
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

    static long open(java.nio.file.Path file) throws Exception {
        return PdfPackageTest.openFile(file, null);
    }

    // The elements of page index of document in the ungrouping mode, each
    // a handle the caller releases.
    static List<Long> elementsOf(long document, int index, int ungrouping) {
        long pages = Document.getPagesNative(document);
        long page = PageList.getNative(pages, index);
        long content = Page.getContentNative(page);
        long extractor = ContentExtractor.newNative(content, COMPANION);
        check(ContentExtractor.setUngroupingNative(extractor, ungrouping)
                && ContentExtractor.getUngroupingNative(extractor) == ungrouping, "ungrouping " + ungrouping);
        long iterator = ContentExtractor.getIterator(extractor);
        List<Long> elements = new ArrayList<>();
        while (ContentExtractor.moveNext(iterator)) elements.add(ContentExtractor.getValue(iterator));
        checkError(0, "the content is read to its end");
        release(iterator, extractor, content, page, pages);
        return elements;
    }

    // ---- The host's listing --------------------------------------------------------

    // A number as C's "%.3f" prints it: the double's exact value rounded
    // half to even, a minus kept for a negative value that rounds to 0.
    static String fixed3(double value) {
        if (Double.isNaN(value)) return "nan";
        if (Double.isInfinite(value)) return value > 0 ? "inf" : "-inf";
        String text = new BigDecimal(value).setScale(3, RoundingMode.HALF_EVEN).toPlainString();
        boolean negative = value < 0 || (value == 0 && 1 / value < 0);
        return negative && !text.startsWith("-") ? "-" + text : text;
    }

    static String units(String text) {
        if (text == null || text.isEmpty()) return "-";
        StringBuilder hex = new StringBuilder();
        for (char c : text.toCharArray()) hex.append(String.format("%04x", (int) c));
        return hex.toString();
    }

    static Point apply(AffineTransform m, double x, double y) {
        return new Point(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
    }

    // The fragment as the host prints it, its glyphs placed on the page.
    static void walkFragment(long fragment, Walk walk, List<Placed> placed) {
        walk.listing.append("f ").append(units(TextFragment.getTextNative(fragment))).append('\n');
        AffineTransform transform = TextFragment.getTransformNative(fragment);
        if (transform == null) return;
        double rise = TextFragment.getRiseNative(fragment);
        boolean horizontal = TextFragment.getWritingModeNative(fragment) == 0;
        int glyphs = TextFragment.sizeNative(fragment);
        for (int i = 0; i < glyphs; ++i) {
            long glyph = TextFragment.getNative(fragment, i);
            Point position = glyph == 0 ? null : Glyph.getPositionNative(glyph);
            if (position != null) {
                String text = Glyph.getTextNative(glyph);
                if (text != null && text.length() > HOST_GLYPH_UNITS) text = null;
                Point origin = apply(transform, position.x, position.y + rise);
                walk.listing.append("g ").append(fixed3(origin.x)).append(' ').append(fixed3(origin.y)).append(' ')
                    .append(units(text)).append('\n');
                if (horizontal) {
                    Point end = apply(transform, position.x + Glyph.getWidthNative(glyph), position.y + rise);
                    placed.add(new Placed(origin.x, origin.y, end.x, end.y, text == null ? "" : text));
                }
            }
            release(glyph);
        }
    }

    static void walkElement(long element, Walk walk, List<Placed> placed) {
        if (ContentElement.getType(element) != TEXT) return;
        long text = TextElement.getTextNative(element);
        int fragments = Text.sizeNative(text);
        for (int i = 0; i < fragments; ++i) {
            long fragment = Text.getNative(text, i);
            walkFragment(fragment, walk, placed);
            release(fragment);
        }
        release(text);
    }

    // Every page's text as c_api_extract_text dump prints it; null when the
    // file does not open.
    static Walk walk(java.nio.file.Path file) throws Exception {
        long document = open(file);
        if (document == 0) return null;
        Walk walk = new Walk();
        long pages = Document.getPagesNative(document);
        int count = PageList.sizeNative(pages);
        for (int n = 0; n < count; ++n) {
            long page = PageList.getNative(pages, n);
            Size size = Page.getSizeNative(page);
            double width = size == null ? 0 : size.width, height = size == null ? 0 : size.height;
            walk.listing.append("page ").append(n + 1).append(' ').append(fixed3(width)).append(' ')
                .append(fixed3(height)).append('\n');
            List<Placed> placed = new ArrayList<>();
            walk.pages.add(placed);
            walk.heights.add(height);
            long content = Page.getContentNative(page);
            long extractor = ContentExtractor.newNative(content, COMPANION);
            release(content);
            boolean read = false;
            if (extractor != 0) {
                ContentExtractor.setUngroupingNative(extractor, UNGROUP_ALL);
                long iterator = ContentExtractor.getIterator(extractor);
                while (ContentExtractor.moveNext(iterator)) {
                    long element = ContentExtractor.getValue(iterator);
                    walkElement(element, walk, placed);
                    release(element);
                }
                read = NativeBase.getLastErrorCode() == 0;
                release(iterator, extractor);
            }
            if (!read) walk.listing.append("unread ").append(n + 1).append(' ').append(NativeBase.getLastErrorCode())
                .append('\n');
            release(page);
        }
        release(pages);
        check(Document.close(document), "close " + file);
        return walk;
    }

    // ---- The survey ----------------------------------------------------------------

    // A word of pdftotext -bbox, y down from the page's top.
    record Word(double xMin, double yMin, double xMax, double yMax, String text) {}

    static final Pattern PAGE = Pattern.compile("<page width=\"[^\"]*\" height=\"[^\"]*\">");
    static final Pattern WORD = Pattern.compile(
        "<word xMin=\"([-0-9.e]+)\" yMin=\"([-0-9.e]+)\" xMax=\"([-0-9.e]+)\" yMax=\"([-0-9.e]+)\">(.*?)</word>");

    static final Pattern NUMERIC = Pattern.compile("&#(?:x([0-9a-fA-F]+)|([0-9]+));");

    static String unescaped(String html) {
        Matcher numeric = NUMERIC.matcher(html);
        StringBuilder text = new StringBuilder();
        while (numeric.find()) {
            int code = numeric.group(1) != null ? Integer.parseInt(numeric.group(1), 16)
                                                : Integer.parseInt(numeric.group(2));
            numeric.appendReplacement(text, Matcher.quoteReplacement(new String(Character.toChars(code))));
        }
        numeric.appendTail(text);
        return text.toString().replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"")
            .replace("&apos;", "'").replace("&amp;", "&");
    }

    // The words of each page, in page order.
    static List<List<Word>> words(String html) {
        List<List<Word>> pages = new ArrayList<>();
        Matcher page = PAGE.matcher(html);
        List<Integer> starts = new ArrayList<>();
        while (page.find()) starts.add(page.end());
        starts.add(html.length());
        for (int p = 0; p + 1 < starts.size(); ++p) {
            List<Word> words = new ArrayList<>();
            Matcher word = WORD.matcher(html.substring(starts.get(p), starts.get(p + 1)));
            while (word.find()) {
                words.add(new Word(Double.parseDouble(word.group(1)), Double.parseDouble(word.group(2)),
                    Double.parseDouble(word.group(3)), Double.parseDouble(word.group(4)),
                    unescaped(word.group(5))));
            }
            pages.add(words);
        }
        return pages;
    }

    static String normalised(String text) {
        String composed = Normalizer.normalize(text, Normalizer.Form.NFKC);
        StringBuilder kept = new StringBuilder();
        composed.codePoints()
            .filter(c -> !Character.isWhitespace(c) && c != 0xFFFD && !Character.isISOControl(c)
                && Character.getType(c) != Character.FORMAT)
            .forEach(kept::appendCodePoint);
        return kept.toString();
    }

    // The glyphs of a page in pdftotext's coordinates (y down), sorted by
    // the height of their middles, with the index of each in content order.
    static final class Baselines {
        final List<Placed> glyphs = new ArrayList<>();
        final int[] order;
        final double[] y;

        Baselines(List<Placed> page, double height) {
            List<Integer> sorted = new ArrayList<>();
            for (int i = 0; i < page.size(); ++i) sorted.add(i);
            sorted.sort(Comparator.comparingDouble((Integer i) -> -page.get(i).middleY()));
            order = sorted.stream().mapToInt(Integer::intValue).toArray();
            y = new double[order.length];
            for (int i = 0; i < order.length; ++i) {
                Placed glyph = page.get(order[i]);
                glyphs.add(new Placed(glyph.x, height - glyph.y, glyph.endX, height - glyph.endY, glyph.text));
                y[i] = glyphs.get(i).middleY();
            }
        }
    }

    // Whether the glyphs whose middles lie in the word's box, in content
    // order, show its text and reach its edges along the writing direction
    // (left and right, or top and bottom for text turned upright).
    static boolean agrees(Word word, Baselines page, StringBuilder report) {
        int first = Arrays.binarySearch(page.y, Math.nextDown(word.yMin));
        first = first < 0 ? -first - 1 : first;
        List<Integer> inside = new ArrayList<>();
        for (int i = first; i < page.y.length && page.y[i] <= word.yMax; ++i) {
            Placed glyph = page.glyphs.get(i);
            if (glyph.middleX() >= word.xMin && glyph.middleX() <= word.xMax) inside.add(i);
        }
        if (inside.isEmpty()) {
            report.append(String.format("  %s at %.2f %.2f: no glyph%n", word.text, word.xMin, word.yMin));
            return false;
        }
        inside.sort(Comparator.comparingInt(i -> page.order[i]));
        Placed leading = page.glyphs.get(inside.get(0));
        boolean across = Math.abs(leading.endX - leading.x) >= Math.abs(leading.endY - leading.y);
        double low = Double.MAX_VALUE, high = -Double.MAX_VALUE;
        StringBuilder text = new StringBuilder();
        for (int i : inside) {
            Placed glyph = page.glyphs.get(i);
            low = Math.min(low, across ? Math.min(glyph.x, glyph.endX) : Math.min(glyph.y, glyph.endY));
            high = Math.max(high, across ? Math.max(glyph.x, glyph.endX) : Math.max(glyph.y, glyph.endY));
            text.append(glyph.text);
        }
        boolean agreeing = normalised(text.toString()).equals(normalised(word.text))
            && Math.abs(low - (across ? word.xMin : word.yMin)) <= WORD_TOLERANCE
            && Math.abs(high - (across ? word.xMax : word.yMax)) <= WORD_TOLERANCE;
        if (!agreeing)
            report.append(String.format("  %s %.2f-%.2f %.2f-%.2f: %s %.2f-%.2f%n", word.text, word.xMin, word.xMax,
                word.yMin, word.yMax, text, low, high));
        return agreeing;
    }

    // [words, words that agree] of a file.
    static long[] compareWords(Walk walk, List<List<Word>> words, StringBuilder report) {
        long[] counts = new long[2];
        for (int p = 0; p < Math.min(walk.pages.size(), words.size()); ++p) {
            Baselines page = new Baselines(walk.pages.get(p), walk.heights.get(p));
            for (Word word : words.get(p)) {
                if (normalised(word.text).isEmpty()) continue;
                counts[0]++;
                if (agrees(word, page, report)) counts[1]++;
            }
        }
        return counts;
    }

    static String runToFile(java.nio.file.Path stdout, String... command) throws Exception {
        ProcessBuilder builder = new ProcessBuilder(command).redirectOutput(stdout.toFile())
            .redirectError(ProcessBuilder.Redirect.DISCARD);
        // The host carries its own sanitizer runtime; the one preloaded
        // into this VM must not reach it.
        builder.environment().remove("LD_PRELOAD");
        int status = builder.start().waitFor();
        return status == 0 ? Files.readString(stdout, StandardCharsets.UTF_8) : null;
    }

    static void survey(java.nio.file.Path data, String host, java.nio.file.Path manual) throws Exception {
        List<java.nio.file.Path> files;
        try (Stream<java.nio.file.Path> found = Files.walk(data)) {
            files = found.filter(p -> p.toString().endsWith(".pdf"))
                .filter(p -> !REFUSED.contains(data.relativize(p).toString())).sorted()
                .collect(Collectors.toCollection(ArrayList::new));
        }
        files.add(manual);
        java.nio.file.Path listings = out.resolve("listings");
        Files.createDirectories(listings);
        ExecutorService peers = Executors.newFixedThreadPool(4);
        // Shut down however the survey ends: a host that cannot start
        // fails its listing, and the pool's threads would keep the VM alive.
        try {
            List<Future<String>> hostListings = new ArrayList<>(), pdftotext = new ArrayList<>();
            for (int i = 0; i < files.size(); ++i) {
                String file = files.get(i).toString();
                java.nio.file.Path listed = listings.resolve(i + ".host.txt"), html = listings.resolve(i + ".html");
                hostListings.add(peers.submit(() -> runToFile(listed, host, "dump", file)));
                pdftotext.add(peers.submit(() -> runToFile(html, "pdftotext", "-bbox", "-cropbox", file, "-")));
            }
            long words = 0, agreeing = 0, pages = 0;
            int same = 0;
            StringBuilder report = new StringBuilder();
            for (int i = 0; i < files.size(); ++i) {
                java.nio.file.Path file = files.get(i);
                Walk walk = walk(file);
                String theirs = hostListings.get(i).get();
                String ours = walk == null ? null : walk.listing.toString();
                if (ours != null) Files.write(listings.resolve(i + ".java.txt"), ours.getBytes(StandardCharsets.UTF_8));
                boolean equal = ours == null ? theirs == null : ours.equals(theirs);
                check(equal, "the Java listing of " + file + " is the C host's ("
                    + listings.resolve(i + ".java.txt") + ")");
                if (equal) same++;
                String html = pdftotext.get(i).get();
                if (walk == null || html == null) continue;
                StringBuilder differing = new StringBuilder();
                long[] counts = compareWords(walk, words(html), differing);
                words += counts[0];
                agreeing += counts[1];
                pages += walk.pages.size();
                report.append(String.format("%s %d/%d%n", file, counts[1], counts[0])).append(differing);
            }
            Files.write(out.resolve("words.txt"), report.toString().getBytes(StandardCharsets.UTF_8));
            double share = words == 0 ? 0 : (double) agreeing / words;
            System.out.printf("%d of %d files listed as the C host lists them; %d of %d words of pdftotext on %d pages"
                    + " agree (%.2f %%), per file in %s%n", same, files.size(), agreeing, words, pages, 100 * share,
                out.resolve("words.txt"));
            check(share >= WORD_SHARE, "words that agree with pdftotext -bbox: " + share);
        } finally {
            peers.shutdownNow();
        }
    }

    // ---- Paths ---------------------------------------------------------------------

    // A subpath as "x,y [closed]" and one item a segment, "L x,y" or
    // "C x1,y1 x2,y2 x,y", numbers rounded to 1e-7.
    static String number(double value) {
        return new BigDecimal(value).setScale(7, RoundingMode.HALF_EVEN).stripTrailingZeros().toPlainString();
    }

    static String point(Point p) {
        return number(p.x) + "," + number(p.y);
    }

    static String described(long subpath) {
        StringBuilder text = new StringBuilder(point(Subpath.getStartPointNative(subpath)));
        if (Subpath.getIsClosedNative(subpath)) text.append(" closed");
        for (int i = 0; i < Subpath.sizeNative(subpath); ++i) {
            PathSegment segment = Subpath.getNative(subpath, i);
            if (segment.type == PathSegmentType.LINE) {
                text.append(" L ").append(point(segment.end));
            } else {
                text.append(" C ").append(point(segment.control1)).append(' ').append(point(segment.control2))
                    .append(' ').append(point(segment.end));
            }
        }
        return text.toString();
    }

    static List<String> subpaths(long path) {
        long iterator = Path.getIterator(path);
        check(Path.getValue(iterator) == 0, "no subpath before the first step");
        checkError(0, "no subpath before the first step");
        List<String> described = new ArrayList<>();
        while (Path.moveNext(iterator)) {
            long subpath = Path.getValue(iterator);
            described.add(described(subpath));
            release(subpath);
        }
        checkError(0, "the path's end");
        check(!Path.moveNext(iterator), "still at the end");
        release(iterator);
        return described;
    }

    static void paths(java.nio.file.Path file) throws Exception {
        long document = open(file);
        List<Long> elements = elementsOf(document, 0, 0);
        // The clipping path paints nothing, so four elements, each in its
        // own space: the first under its translation.
        String[][] expected = {
            {"10,10 closed L 100,10 C 100,50 50,80 10,50 L 10,10"},
            {"200,200 closed L 250,200 L 250,240 L 200,240 L 200,200"},
            {"150,100 C 150,100 160,130 170,100 C 180,80 190,120 190,120"},
            {"20,250 closed L 60,250 L 60,290 L 20,290 L 20,250"}};
        boolean[][] painted = {{false, true}, {true, false}, {false, true}, {true, true}};
        check(elements.size() == expected.length, "the painted paths: " + elements.size());
        for (int i = 0; i < Math.min(elements.size(), expected.length); ++i) {
            long element = elements.get(i);
            check(ContentElement.getType(element) == PATH, "path element " + i);
            long path = PathElement.getPathNative(element);
            List<String> walked = subpaths(path);
            check(walked.equals(List.of(expected[i])), "the subpaths of path " + i + ": " + walked);
            long fill = PathElement.getFillNative(element), stroke = PathElement.getStrokeNative(element);
            check((fill != 0) == painted[i][0] && (stroke != 0) == painted[i][1], "fill and stroke of path " + i);
            release(fill, stroke, path);
        }
        AffineTransform moved = ContentElement.getTransformNative(elements.get(0));
        check(moved != null && Arrays.equals(moved.values(), new double[] {1, 0, 0, 1, 10, 20}),
            "the first path's translation");
        Rectangle box = PathElement.getAlignmentBoxNative(elements.get(1));
        check(box != null && box.left == 200 && box.bottom == 200 && box.right == 250 && box.top == 240,
            "the rectangle's alignment box");
        // Stroked 2 wide: the bounding box reaches 1 beyond the geometry.
        Rectangle widened = ContentElement.getBoundingBoxNative(elements.get(0));
        check(widened != null && widened.left == 9 && widened.bottom == 9, "the stroked path's bounding box");
        long subpath = firstSubpath(elements.get(0));
        PathSegment line = Subpath.getNative(subpath, 0);
        check(line != null && line.type == PathSegmentType.fromValue(0), "a line segment");
        for (int index : new int[] {-1, 4}) {
            check(Subpath.getNative(subpath, index) == null, "segment " + index);
            checkError(3, "segment " + index);
            check(NativeBase.getLastErrorMessage().equals("Index out of bounds."), "its message");
        }
        raises(() -> Subpath.insertNative(subpath, 0, line), "insert into a subpath");
        check(Subpath.sizeNative(subpath) == 3, "the subpath after the insert");
        release(subpath);
        long built = Path.newNative();
        check(Path.getIterator(built) == 0, "a built path is not walked");
        checkError(3, "a built path is not walked");
        release(built);
        for (long element : elements) release(element);
        check(Document.close(document), "close the paths");
    }

    static long firstSubpath(long element) {
        long path = PathElement.getPathNative(element);
        long iterator = Path.getIterator(path);
        check(Path.moveNext(iterator), "a first subpath");
        long subpath = Path.getValue(iterator);
        release(iterator, path);
        return subpath;
    }

    static void raises(Runnable insert, String what) {
        try {
            insert.run();
            check(false, what + " raises");
        } catch (UnsupportedOperationException expected) {
            check(expected.getMessage() == null, what + " raises without message");
        }
    }

    // ---- Elements of each kind -------------------------------------------------------

    static void elements(java.nio.file.Path file) throws Exception {
        long document = open(file);
        List<Long> whole = elementsOf(document, 0, 0);
        int[] kinds = whole.stream().mapToInt(ContentElement::getType).toArray();
        check(Arrays.equals(kinds, new int[] {TEXT, IMAGE, IMAGE_MASK, GROUP, TEXT}),
            "the element kinds: " + Arrays.toString(kinds));
        long image = ImageElement.getImageNative(whole.get(1));
        check(image != 0, "the image of the image element");
        long paint = ImageMaskElement.getPaintNative(whole.get(2));
        check(paint != 0, "the paint of the image mask");
        long group = GroupElement.getGroupNative(whole.get(3));
        check(group != 0, "the group of the group element");
        check(ContentElement.getType(0) == 0, "the type of no element");
        checkError(2, "the type of no element");
        fragments(whole.get(0));
        membership(document, whole.get(0), whole.get(4));
        copies(whole);
        // Taken apart, the group gives its path.
        List<Long> apart = elementsOf(document, 0, UNGROUP_ALL);
        check(apart.size() == 5 && ContentElement.getType(apart.get(3)) == PATH, "the group taken apart");
        for (long element : apart) release(element);
        references(document);
        release(image, paint, group);
        for (long element : whole) release(element);
        check(Document.close(document), "close the elements");
    }

    // Each getValue hands out a new reference: two of one element are equal,
    // and either lives without the other; none before the first step or
    // after the end.
    static void references(long document) {
        long pages = Document.getPagesNative(document);
        long page = PageList.getNative(pages, 0);
        long content = Page.getContentNative(page);
        long extractor = ContentExtractor.newNative(content, COMPANION);
        long iterator = ContentExtractor.getIterator(extractor);
        check(ContentExtractor.getValue(iterator) == 0, "no element before the first step");
        checkError(0, "no element before the first step");
        check(ContentExtractor.moveNext(iterator), "a first element");
        long first = ContentExtractor.getValue(iterator), again = ContentExtractor.getValue(iterator);
        check(first != 0 && NativeObject.equalsNative(first, again), "two handles of one element");
        release(first);
        check(ContentElement.getType(again) == TEXT, "the second outlives the first");
        release(again);
        while (ContentExtractor.moveNext(iterator)) {}
        check(ContentExtractor.getValue(iterator) == 0 && !ContentExtractor.moveNext(iterator), "after the end");
        checkError(0, "after the end");
        release(iterator, extractor, content, page, pages);
    }

    static void fragments(long element) {
        long text = TextElement.getTextNative(element);
        check(Text.sizeNative(text) == 2, "two fragments");
        long hello = Text.getNative(text, 0);
        check("Hello".equals(TextFragment.getTextNative(hello)), "the first fragment's text");
        check(Arrays.equals(TextFragment.getRawStringNative(hello), "Hello".getBytes(StandardCharsets.US_ASCII)),
            "its raw string");
        double[] parameters = {TextFragment.getFontSizeNative(hello), TextFragment.getCharacterSpacingNative(hello),
            TextFragment.getWordSpacingNative(hello), TextFragment.getHorizontalScalingNative(hello),
            TextFragment.getRiseNative(hello)};
        check(Arrays.equals(parameters, new double[] {12, 1, 2, 0.5, 3}), "the text parameters: "
            + Arrays.toString(parameters));
        check(TextFragment.getWritingModeNative(hello) == 0, "horizontal writing");
        long font = TextFragment.getFontNative(hello);
        check("Helvetica".equals(Font.getBaseFontNative(font)), "the fragment's font");
        long fill = TextFragment.getFillNative(hello), stroke = TextFragment.getStrokeNative(hello);
        check(fill != 0 && stroke == 0, "filled, not stroked");
        checkError(0, "no stroke is no failure");
        Rectangle box = TextFragment.getBoundingBoxNative(hello);
        AffineTransform placed = TextFragment.getTransformNative(hello);
        check(box != null && box.left == 0 && box.right > 0 && placed != null && placed.e == 20 && placed.f == 250,
            "the fragment's box and transform");
        check(TextFragment.sizeNative(hello) == 5, "five glyphs");
        long glyph = TextFragment.getNative(hello, 1);
        Point position = Glyph.getPositionNative(glyph);
        check("e".equals(Glyph.getTextNative(glyph)) && position != null && position.y == 0 && position.x > 0
            && Glyph.getWidthNative(glyph) > 0, "the second glyph");
        raises(() -> TextFragment.insertNative(hello, 0, glyph, COMPANION), "insert into a fragment");
        long removed = TextFragment.removeNative(hello, 1);
        check(removed != 0 && "e".equals(Glyph.getTextNative(removed)) && TextFragment.sizeNative(hello) == 4
            && "Hllo".equals(TextFragment.getTextNative(hello)), "a glyph removed");
        check(Arrays.equals(TextFragment.getRawStringNative(hello), "Hllo".getBytes(StandardCharsets.US_ASCII)),
            "the raw string without it");
        check(TextFragment.removeNative(hello, 4) == 0, "no glyph 4");
        checkError(3, "no glyph 4");
        check(TextFragment.getRawStringNative(0).length == 0, "an invalid fragment's raw string");
        checkError(2, "an invalid fragment's raw string");
        raises(() -> Text.insertNative(text, 0, hello, COMPANION), "insert into a text");
        check(Text.removeNative(text, 2) == 0, "no fragment 2");
        checkError(3, "no fragment 2");
        long world = Text.removeNative(text, 1);
        check(world != 0 && "World".equals(TextFragment.getTextNative(world)) && Text.sizeNative(text) == 1,
            "the last fragment removed");
        check(Text.clearNative(text) && Text.sizeNative(text) == 0, "the text cleared");
        release(world, removed, glyph, fill, font, hello, text);
    }

    static void membership(long document, long shown, long hidden) {
        long groups = Document.getOptionalContentGroupsNative(document);
        long group = OptionalContentGroupList.getNative(groups, 0);
        long outside = ContentElement.getOcmNative(shown), inside = ContentElement.getOcmNative(hidden);
        check(OptionalContentMembership.getIsVisibleNative(outside)
                && "".equals(OptionalContentMembership.getExpressionNative(outside))
                && !OptionalContentMembership.dependsOnNative(outside, group, COMPANION),
            "text outside optional content");
        check(!OptionalContentMembership.getIsVisibleNative(inside)
                && "0".equals(OptionalContentMembership.getExpressionNative(inside))
                && OptionalContentMembership.dependsOnNative(inside, group, COMPANION),
            "text in the hidden group");
        check(!OptionalContentMembership.dependsOnNative(inside, 0, COMPANION), "no group");
        checkError(2, "no group");
        release(outside, inside, group, groups);
    }

    // Elements copied into a document being created take a transform; those
    // of the opened document do not.
    static void copies(List<Long> whole) throws Exception {
        BytesStream stream = new BytesStream();
        long target = Document.createNative(stream, 0, true, 0, COMPANION);
        long copy = ContentElement.copyNative(target, COMPANION, whole.get(1), COMPANION);
        check(copy != 0 && ContentElement.getType(copy) == IMAGE, "the image copied");
        check(ContentElement.setTransformNative(copy, 2, 0, 0, 2, 5, 5), "the copy moved");
        AffineTransform moved = ContentElement.getTransformNative(copy);
        check(moved != null && Arrays.equals(moved.values(), new double[] {2, 0, 0, 2, 5, 5}), "where it went");
        check(!ContentElement.setTransformNative(copy, 0, 0, 0, 0, 0, 0), "a singular transform");
        checkError(3, "a singular transform");
        check(!ContentElement.setTransformNative(whole.get(1), 1, 0, 0, 1, 0, 0), "the original stays");
        checkError(1, "the original stays");
        long empty = GroupElement.copyWithoutContentNative(target, COMPANION, whole.get(3), COMPANION);
        check(empty != 0 && ContentElement.getType(empty) == GROUP, "the group copied without content");
        check(ContentElement.copyNative(target, COMPANION, 0, COMPANION) == 0, "no element copied");
        checkError(3, "no element copied");
        release(empty, copy);
        check(Document.close(target), "close the copies' document");
    }

    // ---- Glyphs against mutool -------------------------------------------------------

    static final String[] LINES = {"Glyphen in DejaVu Sans: Grüße, Äpfel & Öl", "AVATAR WAVE Tj fi ff 0123456789"};

    static java.nio.file.Path dejavuPage() throws Exception {
        BytesStream stream = new BytesStream();
        long document = Document.createNative(stream, 0, true, 0, COMPANION);
        long font = Font.createNative(document, COMPANION, new BytesStream(Files.readAllBytes(java.nio.file.Path.of(DEJAVU))), true);
        long page = Page.createNative(document, COMPANION, 400, 300);
        long content = Page.getContentNative(page);
        long generator = ContentGenerator.newNative(content, COMPANION, false);
        long text = Text.createNative(document, COMPANION);
        long lines = TextGenerator.newNative(text, COMPANION, font, COMPANION, 14, true, 20, 250);
        boolean shown = lines != 0 && TextGenerator.showLineNative(lines, LINES[0])
            && TextGenerator.setFontSizeNative(lines, 23) && TextGenerator.setCharacterSpacingNative(lines, 0.7)
            && TextGenerator.setHorizontalScalingNative(lines, 0.8) && TextGenerator.showLineNative(lines, LINES[1]);
        check(TextGenerator.close(lines) && shown, "the DejaVu lines");
        check(ContentGenerator.paintTextNative(generator, text, COMPANION) && ContentGenerator.close(generator),
            "the DejaVu text painted");
        long pages = Document.getPagesNative(document);
        check(PageList.addNative(pages, page, COMPANION), "the DejaVu page added");
        release(pages, text, content, page, font);
        check(Document.close(document), "close the DejaVu page");
        java.nio.file.Path file = out.resolve("dejavu.pdf");
        Files.write(file, stream.bytes());
        return file;
    }

    static final Pattern CHAR = Pattern.compile(
        "<char quad=\"[^\"]*\" x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\"[^>]* c=\"((?:[^\"]|&quot;)*)\"");

    static void glyphsAgainstMutool() throws Exception {
        java.nio.file.Path file = dejavuPage();
        Walk walk = walk(file);
        String stext = PdfPackageTest.run("mutool", "draw", "-F", "stext", "-o", "-", file.toString(), "1").output;
        List<Placed> theirs = new ArrayList<>();
        Matcher c = CHAR.matcher(stext);
        while (c.find()) {
            String text = unescaped(c.group(3));
            if (!text.isBlank())
                theirs.add(new Placed(Double.parseDouble(c.group(1)), 300 - Double.parseDouble(c.group(2)), 0, 0, text));
        }
        List<Placed> ours = walk.pages.get(0).stream().filter(g -> !g.text.isBlank()).collect(Collectors.toList());
        String shown = String.join("", LINES).replace(" ", "");
        check(ours.stream().map(Placed::text).collect(Collectors.joining()).equals(shown), "the glyphs' texts");
        check(ours.size() == theirs.size(), "as many glyphs as mutool's: " + ours.size() + " " + theirs.size());
        double worst = 0;
        for (int i = 0; i < Math.min(ours.size(), theirs.size()); ++i) {
            Placed a = ours.get(i), b = theirs.get(i);
            check(a.text.equals(b.text), "glyph " + i + ": " + a.text + " " + b.text);
            worst = Math.max(worst, Math.max(Math.abs(a.x - b.x), Math.abs(a.y - b.y)));
        }
        System.out.printf("DejaVu glyph origins within %.4f pt of mutool's%n", worst);
        check(worst <= 0.5, "glyph origins within 0.5 pt of mutool's: " + worst);
    }
}
