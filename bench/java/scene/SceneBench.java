package binding;

import com.calvorin.gantrel.pdf.Document;

// The Java side of the scene benchmark: a document of pages of the content
// tests' scene drawn through the natives, written to a Java stream.
public class SceneBench {
    public static void load(String library) {
        System.load(library);
    }

    // The size of the file written, or -1 when a step failed.
    public static long draw(int pages, byte[] jpeg, byte[] png, byte[] profile, byte[] font) {
        BytesStream out = new BytesStream();
        long document = Document.createNative(out, 0, true, 0, null);
        Scene scene = document == 0 ? null : Scene.make(document, jpeg, png, profile, font);
        boolean drawn = scene != null;
        for (int i = 0; drawn && i < pages; i++) drawn = scene.appendPage(document);
        if (scene != null) scene.release();
        drawn = document != 0 && Document.close(document) && drawn;
        return drawn ? out.getLength() : -1;
    }
}
