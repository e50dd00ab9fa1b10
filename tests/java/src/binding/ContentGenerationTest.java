package binding;

import com.calvorin.gantrel.geometry.integer.Size;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageCopyOptions;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.content.ColorSpace;
import com.calvorin.gantrel.pdf.content.ContentElement;
import com.calvorin.gantrel.pdf.content.ContentExtractor;
import com.calvorin.gantrel.pdf.content.ContentGenerator;
import com.calvorin.gantrel.pdf.content.Fill;
import com.calvorin.gantrel.pdf.content.Font;
import com.calvorin.gantrel.pdf.content.Group;
import com.calvorin.gantrel.pdf.content.IccBasedColorSpace;
import com.calvorin.gantrel.pdf.content.Image;
import com.calvorin.gantrel.pdf.content.ImageElement;
import com.calvorin.gantrel.pdf.content.ImageMask;
import com.calvorin.gantrel.pdf.content.ImageMaskElement;
import com.calvorin.gantrel.pdf.content.Paint;
import com.calvorin.gantrel.pdf.content.Path;
import com.calvorin.gantrel.pdf.content.PathGenerator;
import com.calvorin.gantrel.pdf.content.Stroke;
import com.calvorin.gantrel.pdf.content.Text;
import com.calvorin.gantrel.pdf.content.TextGenerator;
import com.calvorin.gantrel.pdf.content.Transparency;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

// New page content drawn through the pdf.content package's natives: the M1
// scene (copied pages and a page of paths, transparency, ICC colour, an
// embedded TrueType font and two images) against qpdf, pdftotext, pdffonts,
// pdfimages and the same scene drawn by a C host; each family's failures;
// images extracted to Java streams against pdfimages, tiffinfo and tiffcmp.
//   ContentGenerationTest DATA OUT SCENE_HOST MAKE_PNG
public class ContentGenerationTest {
    static final Object COMPANION = new Object();
    static final String PROFILE = "/usr/share/color/icc/sRGB.icc";
    static final String FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static java.nio.file.Path data, out, jpeg, png;
    static String sceneHost;

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        data = java.nio.file.Path.of(args[0]);
        out = java.nio.file.Path.of(args[1]);
        sceneHost = args[2];
        Files.createDirectories(out);
        jpeg = data.resolve("dct/gradient.jpg");
        png = out.resolve("rgba.png");
        check(run("/usr/bin/python3", args[3], png.toString()).status == 0, "the PNG is made");
        java.nio.file.Path scene = m1Scene();
        families();
        extraction(scene);
        maskExtraction();
        copies(scene);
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

    static long create(BytesStream stream) {
        return Document.createNative(stream, 0, true, 0, COMPANION);
    }

    static void release(long handle) {
        if (handle != 0) NativeObject.finalize(handle);
    }

    // ---- The M1 scene ------------------------------------------------------------------

    static int scenePage;

    // Opens a tests/data file, copies its pages into a new document and
    // appends the scene; the written file.
    static java.nio.file.Path m1Scene() throws Exception {
        java.nio.file.Path source = data.resolve("pdfcopy/rotated.pdf");
        long input = PdfPackageTest.openFile(source, null);
        BytesStream stream = new BytesStream();
        long output = create(stream);
        long pages = Document.getPagesNative(input);
        long options = PageCopyOptions.newNative();
        long copies = PageList.copyNative(output, COMPANION, pages, COMPANION, options, COMPANION);
        long outputPages = Document.getPagesNative(output);
        check(copies != 0 && PageList.addRangeNative(outputPages, copies, COMPANION), "copy the pages");
        scenePage = PageList.sizeNative(outputPages) + 1;
        Scene scene = Scene.make(output, Files.readAllBytes(jpeg), Files.readAllBytes(png),
            Files.readAllBytes(java.nio.file.Path.of(PROFILE)), Files.readAllBytes(java.nio.file.Path.of(FONT)));
        check(scene != null, "the scene's resources: code " + NativeBase.getLastErrorCode() + " "
            + NativeBase.getLastErrorMessage());
        if (scene != null) {
            check(scene.appendPage(output), "append the scene page: " + NativeBase.getLastErrorMessage());
            scene.release();
        }
        for (long handle : new long[] {outputPages, copies, options, pages}) release(handle);
        check(Document.close(output) && Document.close(input), "close the M1 documents");
        java.nio.file.Path file = out.resolve("m1.pdf");
        Files.write(file, stream.bytes());

        PdfPackageTest.Run checked = run("qpdf", "--check", file.toString());
        check(checked.status == 0, "qpdf --check of the M1 file:\n" + checked.output);
        String page = Integer.toString(scenePage);
        String text = run("pdftotext", "-f", page, "-l", page, file.toString(), "-").output;
        check(text.contains(Scene.SANS_LINE) && text.contains(Scene.SERIF_LINE), "pdftotext gives the text:\n" + text);
        String fonts = run("pdffonts", "-f", page, "-l", page, file.toString()).output;
        for (String name : new String[] {"DejaVuSans", "LiberationSerif"})
            check(Pattern.compile("\\+" + name + "\\S* .* yes +yes +yes").matcher(fonts).find(),
                "pdffonts shows " + name + " embedded as a subset:\n" + fonts);
        List<String[]> images = pdfimages(file, scenePage);
        check(images.size() == 3, "pdfimages lists the photo, the picture and its mask: " + images.size());
        if (images.size() == 3) {
            check(Arrays.equals(Arrays.copyOf(images.get(0), 4), new String[] {"image", "24", "16", "rgb"}),
                "the JPEG photo: " + String.join(" ", images.get(0)));
            check(Arrays.equals(Arrays.copyOf(images.get(1), 4), new String[] {"image", "64", "48", "rgb"}),
                "the PNG picture: " + String.join(" ", images.get(1)));
            check(Arrays.equals(Arrays.copyOf(images.get(2), 4), new String[] {"smask", "64", "48", "gray"}),
                "the PNG's alpha: " + String.join(" ", images.get(2)));
            check(images.get(0)[4].equals("jpeg") && images.get(1)[4].equals("image"), "the images' encodings");
        }
        java.nio.file.Path reference = out.resolve("scene-c.pdf");
        // The host brings its own sanitizer runtime: the one preloaded for
        // this VM must not reach it.
        ProcessBuilder builder = new ProcessBuilder(sceneHost, reference.toString(), jpeg.toString(), png.toString(),
            PROFILE, FONT).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        Process host = builder.start();
        String said = new String(host.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        check(host.waitFor() == 0, "the C host draws the scene: " + said);
        java.nio.file.Path ours = render(file, scenePage, "scene-java"), theirs = render(reference, 1, "scene-c");
        check(samePicture(ours, theirs), "the Java scene looks like the C host's");
        return file;
    }

    // pdfimages -list rows of a page: type, width, height, colour, encoding.
    static List<String[]> pdfimages(java.nio.file.Path file, int page) throws Exception {
        String number = Integer.toString(page);
        List<String[]> rows = new ArrayList<>();
        for (String line : run("pdfimages", "-list", "-f", number, "-l", number, file.toString()).output.split("\n")) {
            String[] fields = line.trim().split(" +");
            if (fields.length > 8 && fields[0].equals(number))
                rows.add(new String[] {fields[2], fields[3], fields[4], fields[5], fields[8]});
        }
        return rows;
    }

    static java.nio.file.Path render(java.nio.file.Path file, int page, String name) throws Exception {
        String number = Integer.toString(page);
        java.nio.file.Path prefix = out.resolve(name);
        run("pdftoppm", "-r", "72", "-f", number, "-l", number, "-singlefile", file.toString(), prefix.toString());
        return out.resolve(name + ".ppm");
    }

    // Two PPM pictures of the same size with at most 0.5 % of the pixels
    // more than 16 levels apart in a component.
    static boolean samePicture(java.nio.file.Path a, java.nio.file.Path b) throws IOException {
        byte[] first = Files.readAllBytes(a), second = Files.readAllBytes(b);
        if (first.length != second.length || first.length < 20) return false;
        int header = headerLength(first);
        int pixels = (first.length - header) / 3, apart = 0;
        for (int i = 0; i < pixels; i++) {
            for (int c = 0; c < 3; c++) {
                int at = header + 3 * i + c;
                if (Math.abs((first[at] & 0xFF) - (second[at] & 0xFF)) > 16) {
                    apart++;
                    break;
                }
            }
        }
        return apart <= pixels * 0.005;
    }

    // "P6", width, height and the largest value, each followed by one space.
    static int headerLength(byte[] ppm) {
        int position = 0;
        for (int fields = 0; fields < 4; fields++) {
            while (Character.isWhitespace(ppm[position])) position++;
            while (!Character.isWhitespace(ppm[position])) position++;
        }
        return position + 1;
    }

    // ---- Each family with its failures ------------------------------------------------

    static void families() throws Exception {
        BytesStream stream = new BytesStream();
        long document = create(stream);
        long rgb = ColorSpace.createProcessColorSpaceNative(document, COMPANION, 2);
        transparencies();
        long paint = paints(document, rgb);
        strokesAndFills(document, paint);
        colorSpaces(document, rgb);
        fonts(document);
        long page = Page.createNative(document, COMPANION, 400, 400);
        long content = Page.getContentNative(page);
        long generator = ContentGenerator.newNative(content, COMPANION, true);
        check(generator != 0, "a generator of a new page");
        long inverted = images(document, generator);
        groupsAndPaths(document, generator, paint);
        texts(document, generator);
        check(ContentGenerator.close(generator), "close the generator");
        long pages = Document.getPagesNative(document);
        check(PageList.addNative(pages, page, COMPANION), "add the drawn page");
        check(ContentGenerator.newNative(content, COMPANION, false) == 0, "a generator of an appended page");
        checkError(3, "a generator of an appended page");
        for (long handle : new long[] {pages, content, page, rgb}) release(handle);
        check(Document.close(document), "close the families' document");
        // Handles of a closed document.
        check(Paint.getColorNative(paint) == null, "the colour of a closed document's paint");
        checkError(2, "the colour of a closed document's paint");
        check(Image.getSizeNative(inverted) == null, "the size of a closed document's image");
        checkError(2, "the size of a closed document's image");
        release(paint);
        release(inverted);
        java.nio.file.Path file = out.resolve("families.pdf");
        Files.write(file, stream.bytes());
        PdfPackageTest.Run checked = run("qpdf", "--check", file.toString());
        check(checked.status == 0, "qpdf --check of the families' file:\n" + checked.output);
        // The image whose samples were set from a Java array.
        boolean listed = false;
        for (String[] row : pdfimages(file, 1))
            listed |= Arrays.equals(Arrays.copyOf(row, 4), new String[] {"image", "64", "48", "rgb"});
        check(listed, "pdfimages lists the image set from a sample array");
        check(run("pdftoppm", "-r", "36", "-singlefile", file.toString(), out.resolve("families").toString()).status == 0,
            "pdftoppm draws the families' page");
        String text = run("pdftotext", file.toString(), "-").output;
        check(text.contains("Familien der Inhalte ✓") && text.contains("weiter"), "pdftotext reads the text:\n" + text);
    }

    static void transparencies() {
        long half = Transparency.newNative(0.5);
        check(Transparency.getAlphaNative(half) == 0.5 && Transparency.getBlendModeNative(half) == 0, "half alpha, Normal");
        check(Transparency.setBlendModeNative(half, 1) && Transparency.getBlendModeNative(half) == 1, "Multiply");
        check(Transparency.setAlphaNative(half, 0.25) && Transparency.getAlphaNative(half) == 0.25, "a quarter alpha");
        check(!Transparency.setAlphaNative(half, 1.5), "alpha above 1");
        checkError(3, "alpha above 1");
        release(half);
        check(Transparency.newNative(-0.1) == 0, "alpha below 0");
        checkError(3, "alpha below 0");
        check(Transparency.getBlendModeNative(0) == 0 && !Transparency.setAlphaNative(0, 1), "no transparency");
        checkError(2, "no transparency");
    }

    static long paints(long document, long rgb) {
        long half = Transparency.newNative(0.5);
        long paint = Paint.createNative(document, COMPANION, rgb, COMPANION, new double[] {0.2, 0.4, 0.6}, half, COMPANION);
        check(paint != 0 && Arrays.equals(Paint.getColorNative(paint), new double[] {0.2, 0.4, 0.6}), "a paint's colour");
        long transparency = Paint.getTransparencyNative(paint);
        check(transparency != 0 && Transparency.getAlphaNative(transparency) == 0.5, "a paint's transparency");
        release(transparency);
        long space = Paint.getColorSpaceNative(paint);
        check(ColorSpace.getComponentCountNative(space) == 3, "a paint's colour space");
        release(space);
        release(half);
        long opaque = Paint.createNative(document, COMPANION, rgb, COMPANION, new double[] {0, 0, 0}, 0, COMPANION);
        check(Paint.getTransparencyNative(opaque) == 0, "an opaque paint has no transparency");
        checkError(0, "an opaque paint has no transparency");
        release(opaque);
        check(Paint.createNative(document, COMPANION, rgb, COMPANION, new double[] {0.5}, 0, COMPANION) == 0,
            "a colour with the wrong count");
        checkError(3, "a colour with the wrong count");
        check(Paint.createNative(document, COMPANION, rgb, COMPANION, null, 0, COMPANION) == 0, "no colour");
        checkError(3, "no colour");
        check(Paint.createNative(document, COMPANION, 0, COMPANION, new double[] {0.5}, 0, COMPANION) == 0,
            "no colour space");
        checkError(3, "no colour space");
        check(Paint.getColorNative(0) == null, "the colour of no paint");
        checkError(2, "the colour of no paint");
        return paint;
    }

    static void strokesAndFills(long document, long paint) {
        long stroke = Stroke.newNative(paint, COMPANION, 2);
        check(Arrays.equals(Stroke.getDashArrayNative(stroke), new double[0]), "a solid stroke's dash array");
        check(Stroke.setDashArrayNative(stroke, new double[] {3, 2, 1}), "set a dash array");
        check(Arrays.equals(Stroke.getDashArrayNative(stroke), new double[] {3, 2, 1}), "the dash array read back");
        check(Stroke.setDashArrayNative(stroke, null) && Stroke.getDashArrayNative(stroke).length == 0,
            "a null dash array makes the line solid");
        check(Stroke.setDashPhaseNative(stroke, 1.5) && Stroke.getDashPhaseNative(stroke) == 1.5, "dash phase");
        check(Stroke.setLineWidthNative(stroke, 4) && Stroke.getLineWidthNative(stroke) == 4, "line width");
        check(Stroke.setLineCapStyleNative(stroke, 1) && Stroke.getLineCapStyleNative(stroke) == 1, "round caps");
        check(Stroke.setLineJoinStyleNative(stroke, 2) && Stroke.getLineJoinStyleNative(stroke) == 2, "bevel joins");
        check(Stroke.setMiterLimitNative(stroke, 7) && Stroke.getMiterLimitNative(stroke) == 7, "miter limit");
        long strokePaint = Stroke.getPaintNative(stroke);
        check(Arrays.equals(Paint.getColorNative(strokePaint), new double[] {0.2, 0.4, 0.6}), "the stroke's paint");
        check(Stroke.setPaintNative(stroke, strokePaint, COMPANION), "set the stroke's paint");
        release(strokePaint);
        release(stroke);
        check(Stroke.getDashArrayNative(0) == null, "the dash array of no stroke");
        checkError(2, "the dash array of no stroke");
        check(Stroke.newNative(0, COMPANION, 1) == 0, "a stroke without paint");
        check(NativeBase.getLastErrorCode() == 2 || NativeBase.getLastErrorCode() == 3, "a stroke without paint: code");
        long fill = Fill.newNative(paint, COMPANION);
        check(Fill.getInsideRuleNative(fill) == 0 && Fill.setInsideRuleNative(fill, 1) && Fill.getInsideRuleNative(fill) == 1,
            "even-odd fill");
        long fillPaint = Fill.getPaintNative(fill);
        check(fillPaint != 0 && Fill.setPaintNative(fill, fillPaint, COMPANION), "the fill's paint");
        release(fillPaint);
        release(fill);
        check(Fill.getInsideRuleNative(0) == 0, "the rule of no fill");
        checkError(2, "the rule of no fill");
    }

    static void colorSpaces(long document, long rgb) throws IOException {
        int rgbType = ColorSpace.getType(rgb);
        check(ColorSpace.getComponentCountNative(rgb) == 3, "RGB has three components");
        long gray = ColorSpace.createProcessColorSpaceNative(document, COMPANION, 1);
        long cmyk = ColorSpace.createProcessColorSpaceNative(document, COMPANION, 3);
        check(ColorSpace.getComponentCountNative(gray) == 1 && ColorSpace.getComponentCountNative(cmyk) == 4,
            "gray and CMYK components");
        check(ColorSpace.getType(gray) != rgbType && ColorSpace.getType(cmyk) != rgbType, "the kinds differ");
        release(gray);
        release(cmyk);
        check(ColorSpace.createProcessColorSpaceNative(document, COMPANION, 9) == 0, "an unknown process space");
        checkError(3, "an unknown process space");
        long icc = IccBasedColorSpace.createNative(document, COMPANION,
            new BytesStream(Files.readAllBytes(java.nio.file.Path.of(PROFILE))));
        check(icc != 0 && ColorSpace.getComponentCountNative(icc) == 3, "an ICC-based space from a Java stream");
        check(ColorSpace.getType(icc) != rgbType && ColorSpace.getType(icc) != 0, "the ICC-based kind");
        release(icc);
        check(IccBasedColorSpace.createNative(document, COMPANION, null) == 0, "a profile without stream");
        checkError(3, "a profile without stream");
        check(IccBasedColorSpace.createNative(document, COMPANION, new BytesStream(new byte[200])) == 0,
            "no profile in the stream");
        checkError(15, "no profile in the stream");
        check(ColorSpace.getType(0) == 0, "the kind of no colour space");
        checkError(2, "the kind of no colour space");
        check(ColorSpace.copyNative(document, COMPANION, rgb) == 0, "copy a space of a created document");
        checkError(3, "copy a space of a created document");
    }

    static void fonts(long document) throws IOException {
        long sans = Font.createNative(document, COMPANION, new BytesStream(Files.readAllBytes(java.nio.file.Path.of(FONT))),
            true);
        check(sans != 0 && Font.getIsEmbeddedNative(sans), "DejaVu Sans from a Java stream, embedded");
        check("DejaVuSans".equals(Font.getBaseFontNative(sans)), "base font " + Font.getBaseFontNative(sans));
        Integer weight = Font.getWeightNative(sans);
        check(weight != null && weight == 400, "weight " + weight);
        check(Font.getCharacterWidthNative(sans, 'W') > Font.getCharacterWidthNative(sans, 'i'), "character widths");
        // DejaVu Sans's OS/2 table (version 1) gives no cap height.
        check(Font.getAscentNative(sans) > 0.9 && Font.getDescentNative(sans) < -0.2 && Font.getCapHeightNative(sans) == 0
                && Font.getItalicAngleNative(sans) == 0, "metrics " + Font.getAscentNative(sans) + " "
                + Font.getDescentNative(sans) + " " + Font.getCapHeightNative(sans) + " " + Font.getItalicAngleNative(sans));
        Double leading = Font.getLeadingNative(sans);
        check(leading == null ? NativeBase.getLastErrorCode() == 0 : leading > 0, "leading " + leading);
        release(sans);
        long serif = Font.createFromSystemNative(document, COMPANION, "liberationserif", "italic", false);
        check(serif != 0 && !Font.getIsEmbeddedNative(serif) && Font.getItalicAngleNative(serif) < 0,
            "an installed italic, not embedded");
        release(serif);
        check(Font.createFromSystemNative(document, COMPANION, "No Such Family", null, true) == 0, "an unknown family");
        check(NativeBase.getLastErrorCode() != 0, "an unknown family: code");
        check(Font.createNative(document, COMPANION, null, true) == 0, "a font without stream");
        checkError(3, "a font without stream");
        check(Font.getWeightNative(0) == null && Font.getBaseFontNative(0) == null, "no font");
        checkError(2, "no font");
    }

    // The images of the page: the PNG twice, once with its samples inverted
    // from a Java array, and a one-bit mask; the inverted image is answered.
    static long images(long document, long generator) throws IOException {
        long picture = Image.createNative(document, COMPANION, new BytesStream(Files.readAllBytes(png)));
        Size size = Image.getSizeNative(picture);
        check(size != null && size.width == 64 && size.height == 48, "the PNG's size");
        check(Image.getBitsPerComponentNative(picture) == 8, "eight bits");
        long space = Image.getColorSpaceNative(picture);
        check(ColorSpace.getComponentCountNative(space) == 3, "an RGB image");
        release(space);
        byte[] samples = Image.getSamplesNative(picture);
        check(samples.length == 64 * 48 * 3, "samples " + samples.length);
        long inverted = Image.createNative(document, COMPANION, new BytesStream(Files.readAllBytes(png)));
        byte[] changed = samples.clone();
        for (int i = 0; i < changed.length; i++) changed[i] = (byte) ~changed[i];
        check(Image.setSamplesNative(inverted, changed), "samples set from a Java array");
        check(Arrays.equals(Image.getSamplesNative(inverted), changed), "the samples read back");
        check(!Image.setSamplesNative(inverted, new byte[10]), "samples of the wrong size");
        checkError(3, "samples of the wrong size");
        check(Image.redactNative(picture, 0, 0, 8, 8), "redact a corner");
        check(!Image.extractNative(picture, new BytesStream(), 0, true), "extract a created image");
        checkError(2, "extract a created image");
        check(Image.getSamplesNative(0).length == 0, "the samples of no image");
        checkError(2, "the samples of no image");
        check(Image.createNative(document, COMPANION, null) == 0, "an image without stream");
        checkError(3, "an image without stream");
        check(Image.createNative(document, COMPANION, new BytesStream("no image".getBytes(StandardCharsets.US_ASCII))) == 0,
            "no image in the stream");
        checkError(15, "no image in the stream");
        long mask = ImageMask.createNative(document, COMPANION,
            new BytesStream(Files.readAllBytes(data.resolve("tiff/images/grey1-g4.tif"))));
        Size maskSize = ImageMask.getSizeNative(mask);
        check(mask != 0 && maskSize != null && maskSize.width > 0, "a mask from a one-bit TIFF");
        check(ImageMask.getSizeNative(0) == null, "the size of no mask");
        checkError(2, "the size of no mask");
        long rgb = ColorSpace.createProcessColorSpaceNative(document, COMPANION, 2);
        long green = Paint.createNative(document, COMPANION, rgb, COMPANION, new double[] {0, 0.6, 0}, 0, COMPANION);
        check(ContentGenerator.paintImageNative(generator, picture, COMPANION, 10, 300, 138, 396), "paint the picture");
        check(ContentGenerator.paintImageNative(generator, inverted, COMPANION, 150, 300, 278, 396), "paint the inverted");
        check(ContentGenerator.paintImageMaskNative(generator, mask, COMPANION, 290, 300, 390, 396, green, COMPANION),
            "paint the mask");
        check(!ContentGenerator.paintImageNative(generator, 0, COMPANION, 0, 0, 10, 10), "paint no image");
        checkError(3, "paint no image");
        for (long handle : new long[] {green, rgb, mask, picture}) release(handle);
        return inverted;
    }

    static void groupsAndPaths(long document, long generator, long paint) {
        long group = Group.createNative(document, COMPANION, 100, 50);
        com.calvorin.gantrel.geometry.real.Size size = Group.getSizeNative(group);
        check(size != null && size.width == 100 && size.height == 50, "a group's size");
        check(Group.setIsolatedNative(group, true) && Group.getIsolatedNative(group), "isolated");
        check(Group.setKnockoutNative(group, true) && Group.getKnockoutNative(group), "knockout");
        long content = Group.getContentNative(group);
        long inner = ContentGenerator.newNative(content, COMPANION, false);
        long path = Path.newNative();
        long lines = PathGenerator.newNative(path, COMPANION);
        check(PathGenerator.addEllipseNative(lines, 5, 5, 95, 45) && PathGenerator.addArcNative(lines, 0, 0, 100, 50, 0, 90)
                && PathGenerator.addPieNative(lines, 10, 10, 40, 40, 30, 120), "ellipse, arc and pie");
        check(PathGenerator.close(lines), "close the path generator");
        long fill = Fill.newNative(paint, COMPANION);
        check(ContentGenerator.paintPathNative(inner, path, COMPANION, fill, COMPANION, 0, COMPANION), "fill without stroke");
        check(!ContentGenerator.paintPathNative(inner, path, COMPANION, 0, COMPANION, 0, COMPANION), "neither fill nor stroke");
        checkError(3, "neither fill nor stroke");
        check(ContentGenerator.close(inner), "close the group's generator");
        long half = Transparency.newNative(0.5);
        check(ContentGenerator.saveNative(generator) && ContentGenerator.transformNative(generator, 1, 0, 0, 1, 20, 20),
            "save and move");
        check(!ContentGenerator.transformNative(generator, 0, 0, 0, 0, 0, 0), "a singular transform");
        checkError(3, "a singular transform");
        check(ContentGenerator.paintGroupNative(generator, group, COMPANION, true, 10, 150, 210, 250, half, COMPANION),
            "the group onto a rectangle, half transparent");
        check(ContentGenerator.paintGroupNative(generator, group, COMPANION, false, 0, 0, 0, 0, 0, COMPANION),
            "the group where it stands");
        check(ContentGenerator.clipWithPathNative(generator, path, COMPANION, 1), "clip with the path");
        check(ContentGenerator.restoreNative(generator), "restore");
        check(!ContentGenerator.restoreNative(generator), "restore without save");
        checkError(3, "restore without save");
        check(ContentGenerator.tagAsArtifactNative(generator, 1) && ContentGenerator.stopTaggingNative(generator),
            "an artifact");
        check(!ContentGenerator.tagAsNative(generator, 0, COMPANION, "de"), "tag as no structure node");
        checkError(3, "tag as no structure node");
        check(!ContentGenerator.appendContentElementNative(generator, 0, COMPANION), "append no element");
        checkError(3, "append no element");
        check(!ContentGenerator.paintGroupNative(generator, 0, COMPANION, false, 0, 0, 0, 0, 0, COMPANION), "paint no group");
        checkError(3, "paint no group");
        for (long handle : new long[] {half, fill, path, content, group}) release(handle);
        check(!PathGenerator.moveToNative(0, 1, 1), "move on no path generator");
        checkError(2, "move on no path generator");
    }

    static void texts(long document, long generator) throws IOException {
        long font = Font.createFromSystemNative(document, COMPANION, "DejaVu Sans", null, true);
        long text = Text.createNative(document, COMPANION);
        long lines = TextGenerator.newNative(text, COMPANION, font, COMPANION, 12, false, 99, 99);
        check(lines != 0, "a text generator without location");
        double width = TextGenerator.getWidthNative(lines, "Grüße");
        check(width > 12 && width < 60, "the width of a word: " + width);
        check(TextGenerator.moveToNative(lines, 20, 120) && TextGenerator.setFontSizeNative(lines, 14)
                && TextGenerator.setCharacterSpacingNative(lines, 0.5) && TextGenerator.setWordSpacingNative(lines, 2)
                && TextGenerator.setHorizontalScalingNative(lines, 0.9) && TextGenerator.setLeadingNative(lines, 18)
                && TextGenerator.setRiseNative(lines, 0), "text settings");
        long rgb = ColorSpace.createProcessColorSpaceNative(document, COMPANION, 2);
        long blue = Paint.createNative(document, COMPANION, rgb, COMPANION, new double[] {0, 0, 1}, 0, COMPANION);
        long outline = Stroke.newNative(blue, COMPANION, 0.3);
        check(TextGenerator.setFillNative(lines, blue, COMPANION) && TextGenerator.setStrokeNative(lines, outline, COMPANION),
            "filled and stroked text");
        check(TextGenerator.showLineNative(lines, "Familien der Inhalte ✓") && TextGenerator.showNative(lines, "weiter"),
            "show text");
        check(TextGenerator.setFillNative(lines, 0, COMPANION), "no fill");
        check(!TextGenerator.showNative(lines, null), "show no text");
        check(NativeBase.getLastErrorCode() == 3, "show no text: code " + NativeBase.getLastErrorCode());
        check(!TextGenerator.showNative(lines, "a\u0000b"), "a text holding U+0000");
        checkError(3, "a text holding U+0000");
        check(TextGenerator.close(lines), "close the text generator");
        check(ContentGenerator.paintTextNative(generator, text, COMPANION), "paint the text");
        check(!ContentGenerator.clipWithTextNative(generator, 0, COMPANION), "clip with no text");
        checkError(3, "clip with no text");
        check(TextGenerator.newNative(text, COMPANION, 0, COMPANION, 12, false, 0, 0) == 0, "a text generator without font");
        check(NativeBase.getLastErrorCode() == 2 || NativeBase.getLastErrorCode() == 3, "without font: code");
        for (long handle : new long[] {outline, blue, rgb, text, font}) release(handle);
        check(TextGenerator.getWidthNative(0, "x") == -1, "the width on no generator");
        checkError(2, "the width on no generator");
    }

    // ---- Extraction to Java streams -----------------------------------------------------

    // The images of the scene page, extracted in their default types and as
    // PNG, against pdfimages -j and -tiff.
    static void extraction(java.nio.file.Path file) throws Exception {
        long document = PdfPackageTest.openFile(file, null);
        long pages = Document.getPagesNative(document);
        long page = PageList.getNative(pages, scenePage - 1);
        long content = Page.getContentNative(page);
        long extractor = ContentExtractor.newNative(content, COMPANION);
        long iterator = ContentExtractor.getIterator(extractor);
        List<Long> images = new ArrayList<>();
        while (ContentExtractor.moveNext(iterator)) {
            long element = ContentExtractor.getValue(iterator);
            if (ContentElement.getType(element) == 4) images.add(ImageElement.getImageNative(element));
            release(element);
        }
        check(images.size() == 2, "two images extracted: " + images.size());
        String number = Integer.toString(scenePage);
        java.nio.file.Path jpegPrefix = out.resolve("pdfimages-j"), tiffPrefix = out.resolve("pdfimages-tiff");
        run("pdfimages", "-j", "-f", number, "-l", number, file.toString(), jpegPrefix.toString());
        run("pdfimages", "-tiff", "-f", number, "-l", number, file.toString(), tiffPrefix.toString());
        if (images.size() == 2) {
            long photo = images.get(0), picture = images.get(1);
            check(Image.getDefaultImageTypeNative(photo) == 1 && Image.getDefaultImageTypeNative(picture) == 6,
                "default types JPEG and TIFF");
            BytesStream photoBytes = new BytesStream();
            check(Image.extractNative(photo, photoBytes, 6, true), "extract the photo in its default type");
            byte[] expected = Files.readAllBytes(out.resolve("pdfimages-j-000.jpg"));
            check(Arrays.equals(photoBytes.bytes(), expected), "the JPEG bytes equal pdfimages -j");
            BytesStream pictureBytes = new BytesStream();
            check(Image.extractNative(picture, pictureBytes, 1, true), "extract the picture in its default type");
            java.nio.file.Path tiff = out.resolve("extracted.tif");
            Files.write(tiff, pictureBytes.bytes());
            check(run("tiffinfo", tiff.toString()).status == 0, "tiffinfo reads the TIFF");
            PdfPackageTest.Run compared = run("tiffcmp", tiff.toString(), out.resolve("pdfimages-tiff-001.tif").toString());
            check(compared.status == 0, "tiffcmp against pdfimages -tiff:\n" + compared.output);
            BytesStream asPng = new BytesStream();
            check(Image.extractNative(picture, asPng, 4, false), "extract the picture as PNG");
            byte[] pngBytes = asPng.bytes();
            check(pngBytes.length > 8 && pngBytes[1] == 'P' && pngBytes[2] == 'N' && pngBytes[3] == 'G', "a PNG file");
            check(!Image.extractNative(photo, null, 0, true), "extract to no stream");
            checkError(3, "extract to no stream");
            check(Image.getResolutionNative(photo, 200, 0, 0, 200, 72, 72) > 0, "the photo's resolution");
            check(Image.getResolutionNative(photo, 0, 0, 0, 0, 0, 0) == 0, "the resolution with a singular transform");
            checkError(3, "the resolution with a singular transform");
        }
        for (long image : images) release(image);
        for (long handle : new long[] {iterator, extractor, content, page, pages}) release(handle);
        check(Document.close(document), "close the extracted file");
    }

    // The mask of the families' page, extracted in its default type (TIFF).
    static void maskExtraction() throws Exception {
        java.nio.file.Path file = out.resolve("families.pdf");
        long document = PdfPackageTest.openFile(file, null);
        long pages = Document.getPagesNative(document);
        long page = PageList.getNative(pages, 0);
        long content = Page.getContentNative(page);
        long extractor = ContentExtractor.newNative(content, COMPANION);
        long iterator = ContentExtractor.getIterator(extractor);
        long mask = 0;
        while (mask == 0 && ContentExtractor.moveNext(iterator)) {
            long element = ContentExtractor.getValue(iterator);
            if (ContentElement.getType(element) == 5) mask = ImageMaskElement.getImageMaskNative(element);
            release(element);
        }
        check(mask != 0, "the mask extracted");
        if (mask != 0) {
            BytesStream tiff = new BytesStream();
            check(ImageMask.extractNative(mask, tiff, 1, true), "extract the mask in its default type");
            java.nio.file.Path written = out.resolve("mask.tif");
            Files.write(written, tiff.bytes());
            String info = run("tiffinfo", written.toString()).output;
            check(info.contains("Bits/Sample: 1"), "tiffinfo reads a one-bit TIFF:\n" + info);
            check(ImageMask.getResolutionNative(mask, 100, 0, 0, 96, 0, 0) > 0, "the mask's resolution");
            check(!ImageMask.extractNative(mask, null, 0, true), "extract the mask to no stream");
            checkError(3, "extract the mask to no stream");
        }
        for (long handle : new long[] {mask, iterator, extractor, content, page, pages}) release(handle);
        check(Document.close(document), "close the families' file");
    }

    // A page of the scene as a group, the photo's colour space and an ICC
    // output intent, copied or set into a new document.
    static void copies(java.nio.file.Path scene) throws Exception {
        long source = PdfPackageTest.openFile(scene, null);
        long sourcePages = Document.getPagesNative(source);
        long scenePageHandle = PageList.getNative(sourcePages, scenePage - 1);
        BytesStream stream = new BytesStream();
        long target = create(stream);
        long options = PageCopyOptions.newNative();
        long group = Group.copyFromPageNative(target, COMPANION, scenePageHandle, COMPANION, options, COMPANION);
        com.calvorin.gantrel.geometry.real.Size size = Group.getSizeNative(group);
        check(size != null && size.width == 595 && size.height == 842, "the scene page as a group");
        long icc = IccBasedColorSpace.createNative(target, COMPANION,
            new BytesStream(Files.readAllBytes(java.nio.file.Path.of(PROFILE))));
        check(Document.setOutputIntentNative(target, icc, COMPANION), "an ICC output intent");
        check(!Document.setOutputIntentNative(target, icc, COMPANION), "a second output intent");
        checkError(1, "a second output intent");
        long copiedIcc = IccBasedColorSpace.copyNative(target, COMPANION, icc);
        check(copiedIcc == 0, "copy a space of the created document");
        checkError(3, "copy a space of the created document");
        long page = Page.createNative(target, COMPANION, 300, 421);
        long content = Page.getContentNative(page);
        long generator = ContentGenerator.newNative(content, COMPANION, false);
        check(ContentGenerator.paintGroupNative(generator, group, COMPANION, true, 0, 0, 297.5, 421, 0, COMPANION),
            "the scene at half its size");
        check(ContentGenerator.close(generator), "close the copy's generator");
        long pages = Document.getPagesNative(target);
        check(PageList.addNative(pages, page, COMPANION), "add the copy's page");
        for (long handle : new long[] {pages, content, page, icc, group, options}) release(handle);
        check(Document.close(target), "close the copies");
        for (long handle : new long[] {scenePageHandle, sourcePages}) release(handle);
        check(Document.close(source), "close the scene file");
        java.nio.file.Path file = out.resolve("copies.pdf");
        Files.write(file, stream.bytes());
        PdfPackageTest.Run checked = run("qpdf", "--check", file.toString());
        check(checked.status == 0, "qpdf --check of the copies:\n" + checked.output);
        String text = run("pdftotext", file.toString(), "-").output;
        check(text.contains(Scene.SANS_LINE), "the group keeps the scene's text:\n" + text);
        long reread = PdfPackageTest.openFile(file, null);
        long intent = Document.getOutputIntentNative(reread);
        check(intent != 0 && ColorSpace.getComponentCountNative(intent) == 3, "the output intent read back");
        release(intent);
        check(Document.close(reread), "close copies.pdf");
    }
}
