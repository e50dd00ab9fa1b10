package binding;

import com.calvorin.gantrel.geometry.real.Rectangle;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.content.ColorSpace;
import com.calvorin.gantrel.pdf.content.ContentGenerator;
import com.calvorin.gantrel.pdf.content.Fill;
import com.calvorin.gantrel.pdf.content.Font;
import com.calvorin.gantrel.pdf.content.Paint;
import com.calvorin.gantrel.pdf.content.Path;
import com.calvorin.gantrel.pdf.content.PathGenerator;
import com.calvorin.gantrel.pdf.content.Text;
import com.calvorin.gantrel.pdf.content.TextGenerator;
import com.calvorin.gantrel.pdf.structure.Node;
import com.calvorin.gantrel.pdf.structure.NodeList;
import com.calvorin.gantrel.pdf.structure.RoleMap;
import com.calvorin.gantrel.pdf.structure.Tree;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;

// The logical structure built and read through the pdf.structure package's
// natives: the tagged document of the C host's structure test built again
// from Java, whose pdfinfo -struct-text listing equals the C host's and
// which the C host's checker (pikepdf, pdftotext, qpdf) accepts; then the
// edge cases of nodes, node lists and role maps.
//   StructureTest OUT C_HOST CHECKER FONT
public class StructureTest {
    static final Object COMPANION = new Object();
    static final String PYTHON = "/usr/bin/python3";
    static java.nio.file.Path out;
    static long document, font, black;
    static final List<Long> handles = new ArrayList<>();

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        out = java.nio.file.Path.of(args[0]);
        Files.createDirectories(out);
        java.nio.file.Path fromJava = out.resolve("java.pdf");
        java.nio.file.Path c = out.resolve("c.pdf");
        build(fromJava, Files.readAllBytes(java.nio.file.Path.of(args[3])));
        // The host brings its own sanitizer runtime: the one preloaded for
        // this VM must not reach it.
        ProcessBuilder builder = new ProcessBuilder(args[1], "build", args[3], c.toString()).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        Process host = builder.start();
        String said = new String(host.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        check(host.waitFor() == 0, "the C host builds its tree: " + said);
        String listed = run("pdfinfo", "-struct-text", fromJava.toString()).output;
        check(listed.contains("Figure") && listed.equals(run("pdfinfo", "-struct-text", c.toString()).output),
            "pdfinfo -struct-text lists the same tree for both: " + listed);
        PdfPackageTest.Run checked = run(PYTHON, args[2], "built", fromJava.toString());
        check(checked.status == 0, "pikepdf, pdftotext and qpdf read the Java tree: " + checked.output);
        nodes();
        nodeLists();
        roleMaps();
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

    static PdfPackageTest.Run run(String... command) throws Exception {
        return PdfPackageTest.run(command);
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

    // ---- The tagged document ---------------------------------------------------------------

    // A new element below parent (0: not linked) on page.
    static long child(long parent, String tag, long page) {
        long node = keep(Node.newNative(tag, document, COMPANION, page, COMPANION));
        check(node != 0, "a node tagged " + tag);
        if (parent != 0) {
            long children = keep(Node.getChildrenNative(parent));
            check(NodeList.addNative(children, node, COMPANION), "link " + tag);
        }
        return node;
    }

    static long generator(long page) {
        long content = keep(Page.getContentNative(page));
        long generator = ContentGenerator.newNative(content, COMPANION, false);
        check(generator != 0, "a content generator");
        return generator;
    }

    static void show(long generator, double x, double y, String shown) {
        long text = keep(Text.createNative(document, COMPANION));
        long lines = TextGenerator.newNative(text, COMPANION, font, COMPANION, 14, true, x, y);
        check(TextGenerator.showNative(lines, shown) && TextGenerator.close(lines), "show " + shown);
        check(ContentGenerator.paintTextNative(generator, text, COMPANION), "paint " + shown);
    }

    static void tagged(long generator, long node, String language, double y, String shown) {
        check(ContentGenerator.tagAsNative(generator, node, COMPANION, language), "tag " + shown);
        show(generator, 40, y, shown);
    }

    static void pagination(long generator, String shown) {
        check(ContentGenerator.tagAsArtifactNative(generator, 4), "a pagination artifact");
        show(generator, 20, 20, shown);
    }

    static void square(long generator, double left, double bottom, double right, double top) {
        long path = keep(Path.newNative());
        long lines = PathGenerator.newNative(path, COMPANION);
        check(PathGenerator.addRectangleNative(lines, left, bottom, right, top) && PathGenerator.close(lines),
            "the square");
        long fill = keep(Fill.newNative(black, COMPANION));
        check(ContentGenerator.paintPathNative(generator, path, COMPANION, fill, COMPANION, 0, COMPANION),
            "paint the square");
    }

    // The tree of the C host's build: headings, paragraphs, a list, a table,
    // a figure with alternate text and box, custom tags mapped through the
    // role map, content tagged on two pages with artifacts between.
    static void build(java.nio.file.Path file, byte[] fontFile) throws Exception {
        BytesStream stream = new BytesStream();
        document = Document.createNative(stream, 0, true, 0, COMPANION);
        font = keep(Font.createNative(document, COMPANION, new BytesStream(fontFile), true));
        long gray = keep(ColorSpace.createProcessColorSpaceNative(document, COMPANION, 1));
        black = keep(Paint.createNative(document, COMPANION, gray, COMPANION, new double[] {0}, 0, COMPANION));
        long[] pages = {keep(Page.createNative(document, COMPANION, 300, 400)),
            keep(Page.createNative(document, COMPANION, 300, 400))};
        long tree = keep(Tree.newNative(document, COMPANION));
        long top = keep(Tree.getDocumentNodeNative(tree));
        long again = keep(Tree.getDocumentNodeNative(tree));
        check(top != 0 && NativeObject.equalsNative(top, again), "the one Document node");
        long roles = keep(Tree.getRoleMapNative(tree));
        check(RoleMap.put(roles, "Section", "Sect") && RoleMap.put(roles, "Kapitel", "Section"), "the role map");

        long h1 = child(top, "H1", pages[0]);
        check(Node.setLanguageNative(h1, "de-CH"), "the heading's language");
        long p = child(top, "P", pages[0]);
        long body = child(child(child(top, "L", pages[0]), "LI", pages[0]), "LBody", pages[0]);
        long tr = child(child(top, "Table", pages[1]), "TR", pages[1]);
        long td1 = child(tr, "TD", pages[1]);
        long td2 = child(tr, "TD", pages[1]);
        check(Node.setActualTextNative(td2, "Größe"), "the cell's actual text");
        long figure = child(top, "Figure", pages[1]);
        check(Node.setAlternateTextNative(figure, "Grüße") && Node.setBoundingBoxNative(figure, false, 50, 100, 150, 200)
                && Node.setStringAttributeNative(figure, "Placement", "Block"), "the figure's texts");
        long chapter = child(top, "Kapitel", pages[1]);
        long street = child(chapter, "P", pages[1]);
        long number = child(chapter, "Span", pages[1]);
        check(Node.setAbbreviationNative(number, "Nummer"), "the abbreviation");

        long g = generator(pages[0]);
        pagination(g, "Seite 1");
        tagged(g, h1, null, 340, "Grüße aus Zürich");
        tagged(g, p, "en-GB", 300, "A paragraph of text.");
        check(ContentGenerator.stopTaggingNative(g) && ContentGenerator.close(g), "page 1, first part");
        g = generator(pages[0]);
        tagged(g, body, null, 260, "First item");
        check(ContentGenerator.tagAsArtifactNative(g, 7) && ContentGenerator.stopTaggingNative(g)
                && ContentGenerator.close(g), "page 1, second part");
        g = generator(pages[1]);
        tagged(g, td1, null, 340, "Zelle A");
        tagged(g, td2, null, 320, "Größe");
        check(ContentGenerator.close(g), "page 2, first part");
        g = generator(pages[1]);
        check(ContentGenerator.tagAsNative(g, figure, COMPANION, null), "tag the figure");
        square(g, 50, 100, 150, 200);
        tagged(g, street, null, 80, "Straße");
        tagged(g, number, null, 60, "Nr.");
        pagination(g, "Seite 2");
        check(ContentGenerator.stopTaggingNative(g) && ContentGenerator.close(g), "page 2, second part");

        long list = keep(Document.getPagesNative(document));
        for (long page : pages) check(PageList.addNative(list, page, COMPANION), "add a page");
        long found = keep(Node.getPageNative(td1));
        long second = keep(PageList.getNative(list, 1));
        check(found != 0 && NativeObject.equalsNative(found, second), "the cell is on the second page");
        long parent = keep(Node.getParentNative(street));
        check(NativeObject.equalsNative(parent, chapter), "the paragraph's parent is the chapter");
        check("Kapitel".equals(Node.getTagNative(chapter)) && "Grüße".equals(Node.getAlternateTextNative(figure))
                && "Größe".equals(Node.getActualTextNative(td2)) && "de-CH".equals(Node.getLanguageNative(h1))
                && "Nummer".equals(Node.getAbbreviationNative(number))
                && "Block".equals(Node.getStringAttributeNative(figure, "Placement")), "the texts read back");
        releaseAll();
        check(Document.close(document), "close the tagged document");
        Files.write(file, stream.bytes());
    }

    // ---- Edge cases ------------------------------------------------------------------------

    static long newDocument() {
        return Document.createNative(new BytesStream(), 0, true, 0, COMPANION);
    }

    static void nodes() {
        long doc = newDocument();
        long page = keep(Page.createNative(doc, COMPANION, 200, 200));
        long loose = keep(Node.newNative("P", doc, COMPANION, 0, COMPANION));
        check(loose != 0 && Node.getPageNative(loose) == 0, "a node made without page has none");
        long placed = keep(Node.newNative("P", doc, COMPANION, page, COMPANION));
        check(Node.getBoundingBoxNative(placed) == null, "no bounding box yet");
        check(Node.setBoundingBoxNative(placed, false, 1.5, -2, 300.25, 4e3), "set a box");
        Rectangle box = Node.getBoundingBoxNative(placed);
        check(box != null && box.left == 1.5 && box.bottom == -2 && box.right == 300.25 && box.top == 4e3,
            "the box's four values in their order: " + box);
        check(!Node.setBoundingBoxNative(placed, true, 9, 9, 9, 9), "no box passed, the values unread");
        checkError(3, "no box passed");
        Rectangle kept = Node.getBoundingBoxNative(placed);
        check(kept != null && kept.left == 1.5 && kept.top == 4e3, "the box is unchanged");
        check(Node.setPageNative(placed, 0, COMPANION), "a page of 0");
        check(Node.getStringAttributeNative(placed, "Placement") == null, "an absent attribute reads null");
        check(Node.setTagNative(placed, "Div") && "Div".equals(Node.getTagNative(placed)), "retag a node");
        check(!Node.setTagNative(placed, "a\u0000b"), "a tag holding U+0000");
        checkError(3, "a tag holding U+0000");
        check(Node.newNative("P", 0, COMPANION, 0, COMPANION) == 0, "a node of no document");
        check(Node.getTagNative(0) == null, "the tag of no node");
        releaseAll();
        check(Document.close(doc), "close the node document");
    }

    static void nodeLists() {
        long doc = newDocument();
        long tree = keep(Tree.newNative(doc, COMPANION));
        long top = keep(Tree.getDocumentNodeNative(tree));
        long children = keep(Node.getChildrenNative(top));
        long first = keep(Node.newNative("P", doc, COMPANION, 0, COMPANION));
        long last = keep(Node.newNative("Figure", doc, COMPANION, 0, COMPANION));
        check(NodeList.addNative(children, first, COMPANION), "add the first child");
        boolean raised = false;
        try {
            NodeList.insertNative(children, 0, last, COMPANION);
        } catch (UnsupportedOperationException expected) {
            raised = true;
        }
        check(raised && NodeList.sizeNative(children) == 1, "insert raises and changes nothing");
        check(NodeList.addNative(children, last, COMPANION) && NodeList.sizeNative(children) == 2, "add the last");
        long got = keep(NodeList.getNative(children, NodeList.sizeNative(children) - 1));
        check(NativeObject.equalsNative(got, last), "the added node is the last child");
        check(NodeList.getNative(children, 2) == 0, "an index past the end");
        checkError(3, "an index past the end");
        check(NodeList.getNative(children, -1) == 0, "a negative index");
        long roots = keep(Tree.getChildrenNative(tree));
        check(NodeList.sizeNative(roots) == 1, "the root holds the Document node");
        releaseAll();
        check(Document.close(doc), "close the list document");
    }

    static void roleMaps() throws Exception {
        BytesStream stream = new BytesStream();
        long doc = Document.createNative(stream, 0, true, 0, COMPANION);
        long tree = keep(Tree.newNative(doc, COMPANION));
        long map = keep(Tree.getRoleMapNative(tree));
        check(RoleMap.getBegin(map) == RoleMap.getEnd(map) && RoleMap.size(map) == 0, "an empty map");
        check(RoleMap.getIt(map, "Absatz") == -1, "a key not in the map");
        check(RoleMap.getKey(map, RoleMap.getEnd(map)) == null, "no key at the end position");
        check(!RoleMap.put(map, "P", "Span") && RoleMap.size(map) == 0, "a standard tag as key is refused");
        check(!RoleMap.put(map, "Absatz", "Erfunden"), "an unknown target tag is refused");
        check(RoleMap.put(map, "Absatz", "P") && RoleMap.put(map, "Kasten", "Absatz"), "custom tags");
        check(!RoleMap.put(map, "Absatz", "Kasten"), "a cycle is refused");
        int at = RoleMap.getIt(map, "Kasten");
        check(at >= 0 && "Absatz".equals(RoleMap.getValue(map, at)), "find a key");
        check(RoleMap.setValue(map, at, "Div") && "Div".equals(RoleMap.getValue(map, at)), "set a value");
        StringBuilder walked = new StringBuilder();
        for (int i = RoleMap.getBegin(map); i != RoleMap.getEnd(map) && i != -1; i = RoleMap.getNext(map, i)) {
            walked.append(RoleMap.getKey(map, i)).append('=').append(RoleMap.getValue(map, i)).append(' ');
        }
        check(walked.toString().equals("Absatz=P Kasten=Div ") || walked.toString().equals("Kasten=Div Absatz=P "),
            "walk the map: " + walked);
        long top = keep(Tree.getDocumentNodeNative(tree));
        long page = keep(Page.createNative(doc, COMPANION, 200, 200));
        long custom = keep(Node.newNative("Absatz", doc, COMPANION, page, COMPANION));
        long children = keep(Node.getChildrenNative(top));
        check(NodeList.addNative(children, custom, COMPANION), "a node of a custom tag");
        long pages = keep(Document.getPagesNative(doc));
        check(PageList.addNative(pages, page, COMPANION), "add the page");
        releaseAll();
        check(Document.close(doc), "close the role-map document");
        java.nio.file.Path file = out.resolve("rolemap.pdf");
        Files.write(file, stream.bytes());
        PdfPackageTest.Run read = run(PYTHON, "-c", "import pikepdf, sys\n"
                + "r = pikepdf.open(sys.argv[1]).Root.StructTreeRoot\n"
                + "print(r.RoleMap.Absatz, r.RoleMap.Kasten, (r.K[0] if isinstance(r.K, pikepdf.Array) else r.K).S)",
            file.toString());
        check(read.status == 0 && read.output.trim().equals("/P /Div /Document"),
            "pikepdf reads the role map: " + read.output);
        check(run("qpdf", "--check", file.toString()).status == 0, "qpdf --check of the role-map document");
    }
}
