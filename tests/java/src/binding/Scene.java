package binding;

import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.content.ColorSpace;
import com.calvorin.gantrel.pdf.content.ContentGenerator;
import com.calvorin.gantrel.pdf.content.Fill;
import com.calvorin.gantrel.pdf.content.Font;
import com.calvorin.gantrel.pdf.content.IccBasedColorSpace;
import com.calvorin.gantrel.pdf.content.Image;
import com.calvorin.gantrel.pdf.content.Paint;
import com.calvorin.gantrel.pdf.content.Path;
import com.calvorin.gantrel.pdf.content.PathGenerator;
import com.calvorin.gantrel.pdf.content.Stroke;
import com.calvorin.gantrel.pdf.content.Text;
import com.calvorin.gantrel.pdf.content.TextGenerator;
import com.calvorin.gantrel.pdf.content.Transparency;

// The scene of the content tests drawn through the Java natives: the page
// tests/java/scene/scene.c draws through the C interface, step for step.
public final class Scene {
    static final Object COMPANION = new Object();
    static final String SANS_LINE = "Java und C malen die Szene: Grüße ✓";
    static final String SERIF_LINE = "Liberation Serif aus den installierten Schriften";

    long sans, serif, photo, picture, fill, stroke;

    // The resources every page shares, from the files' bytes; null when one
    // cannot be made (what was made is released).
    public static Scene make(long document, byte[] jpeg, byte[] png, byte[] profile, byte[] font) {
        Scene scene = new Scene();
        scene.sans = Font.createNative(document, COMPANION, new BytesStream(font), true);
        scene.serif = Font.createFromSystemNative(document, COMPANION, "Liberation Serif", null, true);
        scene.photo = Image.createNative(document, COMPANION, new BytesStream(jpeg));
        scene.picture = Image.createNative(document, COMPANION, new BytesStream(png));
        long rgb = ColorSpace.createProcessColorSpaceNative(document, COMPANION, 2);
        long icc = IccBasedColorSpace.createNative(document, COMPANION, new BytesStream(profile));
        long red = halfPaint(document, rgb, new double[] {0.9, 0.2, 0.1});
        long blue = halfPaint(document, icc, new double[] {0.1, 0.3, 0.8});
        scene.fill = red == 0 ? 0 : Fill.newNative(red, COMPANION);
        scene.stroke = blue == 0 ? 0 : Stroke.newNative(blue, COMPANION, 6);
        if (scene.stroke != 0 && !Stroke.setDashArrayNative(scene.stroke, new double[] {12, 6})) {
            NativeObject.finalize(scene.stroke);
            scene.stroke = 0;
        }
        for (long handle : new long[] {blue, red, icc, rgb}) release(handle);
        if (scene.sans != 0 && scene.serif != 0 && scene.photo != 0 && scene.picture != 0 && scene.fill != 0
            && scene.stroke != 0)
            return scene;
        scene.release();
        return null;
    }

    static void release(long handle) {
        if (handle != 0) NativeObject.finalize(handle);
    }

    public void release() {
        for (long handle : new long[] {sans, serif, photo, picture, fill, stroke}) release(handle);
    }

    static long halfPaint(long document, long space, double[] color) {
        long half = Transparency.newNative(0.5);
        long paint = space == 0 ? 0 : Paint.createNative(document, COMPANION, space, COMPANION, color, half, COMPANION);
        release(half);
        return paint;
    }

    static long path() {
        long path = Path.newNative();
        long lines = PathGenerator.newNative(path, COMPANION);
        boolean drawn = lines != 0 && PathGenerator.addRectangleNative(lines, 72, 480, 300, 700)
            && PathGenerator.addCircleNative(lines, 430, 590, 90) && PathGenerator.moveToNative(lines, 72, 300)
            && PathGenerator.lineToNative(lines, 200, 420)
            && PathGenerator.bezierToNative(lines, 260, 460, 320, 380, 380, 420)
            && PathGenerator.closeSubpathNative(lines);
        if (!PathGenerator.close(lines) || !drawn) {
            release(path);
            return 0;
        }
        return path;
    }

    long text(long document) {
        long text = Text.createNative(document, COMPANION);
        long lines = TextGenerator.newNative(text, COMPANION, sans, COMPANION, 18, true, 72, 780);
        boolean shown = lines != 0 && TextGenerator.showLineNative(lines, SANS_LINE)
            && TextGenerator.setFontNative(lines, serif, COMPANION) && TextGenerator.showLineNative(lines, SERIF_LINE);
        if (!TextGenerator.close(lines) || !shown) {
            release(text);
            return 0;
        }
        return text;
    }

    boolean paint(long generator, long document) {
        long path = path(), text = text(document);
        boolean painted = path != 0 && text != 0
            && ContentGenerator.paintPathNative(generator, path, COMPANION, fill, COMPANION, stroke, COMPANION)
            && ContentGenerator.paintTextNative(generator, text, COMPANION)
            && ContentGenerator.paintImageNative(generator, photo, COMPANION, 72, 72, 272, 272)
            && ContentGenerator.paintImageNative(generator, picture, COMPANION, 320, 72, 520, 222);
        release(text);
        release(path);
        return painted;
    }

    // Appends one A4 page of the scene; false when a step fails.
    public boolean appendPage(long document) {
        long page = Page.createNative(document, COMPANION, 595, 842);
        long content = Page.getContentNative(page);
        long generator = ContentGenerator.newNative(content, COMPANION, false);
        long pages = Document.getPagesNative(document);
        boolean appended = generator != 0 && paint(generator, document);
        appended = ContentGenerator.close(generator) && appended && PageList.addNative(pages, page, COMPANION);
        release(pages);
        release(content);
        release(page);
        return appended;
    }
}
