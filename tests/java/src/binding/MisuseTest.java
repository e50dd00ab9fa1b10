package binding;

import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.FileReference;
import com.calvorin.gantrel.pdf.Metadata;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.content.ContentElement;
import com.calvorin.gantrel.pdf.content.ContentExtractor;
import com.calvorin.gantrel.pdf.content.ContentGenerator;
import com.calvorin.gantrel.pdf.content.Font;
import com.calvorin.gantrel.pdf.content.IccBasedColorSpace;
import com.calvorin.gantrel.pdf.content.Image;
import com.calvorin.gantrel.pdf.content.ImageMask;
import com.calvorin.gantrel.pdf.content.Path;
import com.calvorin.gantrel.pdf.content.PathGenerator;
import com.calvorin.gantrel.pdf.content.Text;
import com.calvorin.gantrel.pdf.content.TextGenerator;
import java.lang.ref.WeakReference;
import java.nio.charset.StandardCharsets;

// Misuse a Java host can make through the natives, each answered with a
// code and the process alive: elements the writer refuses appended to a
// page, closes given a handle of another kind or a handle closed already,
// and calls refused before they take the Java stream they were given.
public class MisuseTest {
    static final Object COMPANION = new Object();

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        refusedAppends();
        closes();
        refusedStreams();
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
        for (long handle : handles)
            if (handle != 0) NativeObject.finalize(handle);
    }

    static long create(BytesStream stream) {
        return Document.createNative(stream, 0, true, 0, COMPANION);
    }

    // A one-page file whose page draws content with resources, and object 5
    // when given, with a cross-reference table at the right offsets.
    static byte[] pageFile(String resources, String content, String fifth) {
        String[] objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << " + resources
                + " >> /Contents 4 0 R >>",
            "<< /Length " + content.length() + " >>\nstream\n" + content + "\nendstream",
            fifth,
        };
        int count = fifth != null ? 5 : 4;
        StringBuilder file = new StringBuilder("%PDF-1.7\n");
        int[] offsets = new int[count];
        for (int i = 0; i < count; ++i) {
            offsets[i] = file.length();
            file.append(i + 1).append(" 0 obj\n").append(objects[i]).append("\nendobj\n");
        }
        int xref = file.length();
        file.append("xref\n0 ").append(count + 1).append("\n0000000000 65535 f \n");
        for (int offset : offsets) file.append(String.format("%010d 00000 n \n", offset));
        file.append("trailer\n<< /Size ").append(count + 1).append(" /Root 1 0 R >>\nstartxref\n").append(xref)
            .append("\n%%EOF\n");
        return file.toString().getBytes(StandardCharsets.ISO_8859_1);
    }

    static String pattern(int paintType) {
        return "<< /PatternType 1 /PaintType " + paintType + " /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
            + "/Resources << >> /Length 12 >>\nstream\n0 0 5 5 re f\nendstream";
    }

    // The elements of the source's page copied into target and appended to a
    // new page there; the number of appends refused, each with code 10.
    static int appendCopies(long source, long target) {
        long pages = Document.getPagesNative(source);
        long page = PageList.getNative(pages, 0);
        long content = Page.getContentNative(page);
        long extractor = ContentExtractor.newNative(content, COMPANION);
        long iterator = ContentExtractor.getIterator(extractor);
        long copy = Page.createNative(target, COMPANION, 100, 100);
        long written = Page.getContentNative(copy);
        long generator = ContentGenerator.newNative(written, COMPANION, false);
        check(iterator != 0 && generator != 0, "the extractor and the generator");
        int refused = 0;
        while (ContentExtractor.moveNext(iterator)) {
            long element = ContentExtractor.getValue(iterator);
            long copied = ContentElement.copyNative(target, COMPANION, element, COMPANION);
            check(copied != 0, "the element copied");
            if (!ContentGenerator.appendContentElementNative(generator, copied, COMPANION)) {
                checkError(10, "an append refused");
                ++refused;
            }
            release(copied, element);
        }
        check(ContentGenerator.close(generator), "close the copy's generator");
        long targetPages = Document.getPagesNative(target);
        check(PageList.addNative(targetPages, copy, COMPANION), "add the copy's page");
        release(targetPages, written, copy, iterator, extractor, content, page, pages);
        return refused;
    }

    // Elements the writer refuses: each append answers false with code 10,
    // no exception of the layers below reaching Java, and the page is
    // written without it.
    static void refusedAppends() {
        Object[][] cases = {
            {"a rectangle filled", "", "0 0 10 10 re f", null, 0},
            {"a coloured pattern in a space over RGB",
                "/ColorSpace << /C0 [/Pattern /DeviceRGB] >> /Pattern << /P0 5 0 R >>",
                "/C0 cs /P0 scn 0 0 10 10 re f", pattern(1), 1},
            {"an uncoloured pattern without the space of its tints", "/Pattern << /P0 5 0 R >>",
                "/Pattern cs /P0 scn 0 0 10 10 re f", pattern(2), 1},
            {"a fill with no path open", "", "f", null, 1},
            {"a stroke with no path open", "", "S", null, 1},
        };
        for (Object[] c : cases) {
            long source = Document.openNative(
                new BytesStream(pageFile((String) c[1], (String) c[2], (String) c[3])), null);
            long target = create(new BytesStream());
            check(source != 0 && target != 0, c[0] + ": the documents");
            int refused = appendCopies(source, target);
            check(refused == (Integer) c[4], c[0] + ": " + refused + " appends refused");
            check(Document.close(target), c[0] + ": close the copy");
            check(Document.close(source), c[0] + ": close the source");
        }
    }

    interface Close {
        boolean close(long handle);
    }

    // A close given a handle of another kind refuses it with code 2 and
    // leaves it open; a second close answers code 2, and gives back nothing
    // of a handle still referenced (one reference added).
    static void closes() {
        String[] names = {"document", "content generator", "path generator", "text generator"};
        Close[] closes = {Document::close, ContentGenerator::close, PathGenerator::close, TextGenerator::close};
        long document = create(new BytesStream());
        long page = Page.createNative(document, COMPANION, 612, 792);
        long content = Page.getContentNative(page);
        long generator = ContentGenerator.newNative(content, COMPANION, false);
        long path = Path.newNative();
        long lines = PathGenerator.newNative(path, COMPANION);
        long font = Font.createFromSystemNative(document, COMPANION, "DejaVu Sans", null, true);
        long text = Text.createNative(document, COMPANION);
        long words = TextGenerator.newNative(text, COMPANION, font, COMPANION, 12, true, 72, 700);
        long[] handles = {document, generator, lines, words};
        check(generator != 0 && lines != 0 && words != 0, "the generators");
        for (int close = 0; close < 4; ++close)
            for (int given = 0; given < 4; ++given) {
                if (given == close) continue;
                check(!closes[close].close(handles[given]), names[close] + " close given a " + names[given]);
                checkError(2, names[close] + " close given a " + names[given]);
            }
        long pages = Document.getPagesNative(document);
        check(pages != 0 && ContentGenerator.saveNative(generator) && PathGenerator.moveToNative(lines, 0, 0)
            && TextGenerator.showNative(words, "a"), "the handles stay open");
        release(pages);
        for (int close = 3; close >= 0; --close) {
            NativeObject.addRef(handles[close]);
            check(closes[close].close(handles[close]), names[close] + " closed");
            check(!closes[close].close(handles[close]), names[close] + " closed twice");
            checkError(2, names[close] + " closed twice");
            release(handles[close]);
        }
        release(text, font, path, content, page);
        // A handle whose only reference its first close gave back is gone: a
        // second close answers code 2 without reading it.
        long once = create(new BytesStream());
        check(Document.close(once), "a document closed");
        check(!Document.close(once), "a document closed twice");
        checkError(2, "a document closed twice");
    }

    interface Creation {
        long create(long document, Object stream);
    }

    // Given to a refused call (its document a page), the stream is kept by
    // nothing: its global reference was given back.
    static WeakReference<BytesStream> refusedStream(String what, long page, Creation creation) {
        BytesStream stream = new BytesStream(new byte[] {1, 2, 3});
        check(creation.create(page, stream) == 0, what + " refused");
        checkError(3, what + " refused");
        return new WeakReference<>(stream);
    }

    static void refusedStreams() throws InterruptedException {
        long document = create(new BytesStream());
        long page = Page.createNative(document, COMPANION, 612, 792);
        String[] names = {"an image", "an image mask", "a font", "an ICC space", "metadata", "a file"};
        Creation[] creations = {
            (d, s) -> Image.createNative(d, COMPANION, s),
            (d, s) -> ImageMask.createNative(d, COMPANION, s),
            (d, s) -> Font.createNative(d, COMPANION, s, true),
            (d, s) -> IccBasedColorSpace.createNative(d, COMPANION, s),
            (d, s) -> Metadata.createNative(d, COMPANION, s),
            (d, s) -> FileReference.createNative(d, COMPANION, s, "a.bin", null, null, true, 0, 0, 0, 0, 0, 0, 0),
        };
        for (int i = 0; i < creations.length; ++i) {
            WeakReference<BytesStream> stream = refusedStream(names[i], page, creations[i]);
            for (int round = 0; round < 50 && stream.get() != null; ++round) {
                System.gc();
                Thread.sleep(10);
            }
            check(stream.get() == null, names[i] + ": the stream is given back");
        }
        release(page);
        check(Document.close(document), "close the streams' document");
    }
}
