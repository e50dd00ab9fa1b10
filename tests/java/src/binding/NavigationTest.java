package binding;

import com.calvorin.gantrel.geometry.real.QuadrilateralList;
import com.calvorin.gantrel.geometry.real.Rectangle;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.FileReference;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.content.ColorSpace;
import com.calvorin.gantrel.pdf.content.Paint;
import com.calvorin.gantrel.pdf.content.Stroke;
import com.calvorin.gantrel.pdf.navigation.Destination;
import com.calvorin.gantrel.pdf.navigation.DirectDestination;
import com.calvorin.gantrel.pdf.navigation.EmbeddedPdfLink;
import com.calvorin.gantrel.pdf.navigation.FitHeightDestination;
import com.calvorin.gantrel.pdf.navigation.FitPageDestination;
import com.calvorin.gantrel.pdf.navigation.FitRectangleDestination;
import com.calvorin.gantrel.pdf.navigation.FitWidthDestination;
import com.calvorin.gantrel.pdf.navigation.InternalLink;
import com.calvorin.gantrel.pdf.navigation.Link;
import com.calvorin.gantrel.pdf.navigation.LinkList;
import com.calvorin.gantrel.pdf.navigation.LocationZoomDestination;
import com.calvorin.gantrel.pdf.navigation.NamedDestination;
import com.calvorin.gantrel.pdf.navigation.OutlineCopyOptions;
import com.calvorin.gantrel.pdf.navigation.OutlineItem;
import com.calvorin.gantrel.pdf.navigation.OutlineItemList;
import com.calvorin.gantrel.pdf.navigation.PageDisplay;
import com.calvorin.gantrel.pdf.navigation.PageLayout;
import com.calvorin.gantrel.pdf.navigation.ViewerSettings;
import com.calvorin.gantrel.pdf.navigation.WebLink;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

// Outlines, destinations, links and viewer settings through the
// pdf.navigation package's natives: a document built from Java and saved,
// its outline against pikepdf's open_outline, its named destinations
// against pdfinfo -dests, its links against pdfinfo -url, its viewer
// settings against the catalog qpdf shows; the same file read back through
// the natives; then the edge cases of the package.
//   NavigationTest DATA OUT
public class NavigationTest {
    static final Object COMPANION = new Object();
    static final String PYTHON = "/usr/bin/python3";
    static final String URI = "https://example.org/grüße?a=1";
    // The URI as written: a URI holds ASCII, other characters as UTF-8 percent escapes.
    static final String WRITTEN_URI = "https://example.org/gr%C3%BC%C3%9Fe?a=1";
    static java.nio.file.Path out;
    static final List<Long> handles = new ArrayList<>();

    // The outline as depth|title|open|page lines, pages from 1, as pikepdf
    // walks it; a destination naming its page by number counts from 0.
    static final String OUTLINE_ORACLE = String.join("\n",
        "import pikepdf, sys",
        "pdf = pikepdf.open(sys.argv[1])",
        "pages = {p.objgen: i + 1 for i, p in enumerate(pdf.pages)}",
        "names = {}",
        "if '/Names' in pdf.Root and '/Dests' in pdf.Root.Names:",
        "    names = {k: v for k, v in pikepdf.NameTree(pdf.Root.Names.Dests).items()}",
        "if '/Dests' in pdf.Root:",
        "    names.update({k[1:]: v for k, v in pdf.Root.Dests.items()})",
        "def page(item):",
        "    try:",
        "        d = item.destination",
        "        if d is None and item.action is not None and item.action.S == '/GoTo': d = item.action.D",
        "        if d is not None and not isinstance(d, (pikepdf.Array, pikepdf.Dictionary)):",
        "            d = names[str(d).lstrip('/')]",
        "        if isinstance(d, pikepdf.Dictionary): d = d.D",
        "        if d is None: return 0",
        "        return int(d[0]) + 1 if isinstance(d[0], int) else pages.get(d[0].objgen, 0)",
        "    except (KeyError, AttributeError, IndexError, TypeError):",
        "        return 0",
        "def walk(items, depth):",
        "    for item in items:",
        "        print('%d|%s|%s|%d' % (depth, item.title, str(item.is_closed is False and len(item.children) > 0).lower(), page(item)))",
        "        walk(item.children, depth + 1)",
        "with pdf.open_outline(max_depth=64) as outline:",
        "    walk(outline.root, 0)");

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        java.nio.file.Path data = java.nio.file.Path.of(args[0]);
        out = java.nio.file.Path.of(args[1]);
        Files.createDirectories(out);
        PdfPackageTest.Run made = run(PYTHON, data.resolve("navigation/navigation.py").toString(), "make", out.toString());
        check(made.status == 0, "pikepdf makes the fixtures: " + made.output);
        // nav.pdf's one URI link also carries a destination, which pdfinfo
        // follows instead: its links are left out.
        survey(out.resolve("nav.pdf"), false);
        for (String read : new String[] {"pdfcopy/outline.pdf", "splmrgoutline/outline.pdf", "extractor/outline.pdf"}) {
            survey(data.resolve(read), true);
        }
        java.nio.file.Path file = out.resolve("navigation.pdf");
        build(file);
        survey(file, true);
        String expected = String.join("\n", "0|Kapitel 1|true|1", "1|Abschnitt 1.1|false|2",
            "1|Abschnitt 1.2|false|3", "0|Anhang|false|3", "1|Übersicht|false|1") + "\n";
        PdfPackageTest.Run outline = run(PYTHON, "-c", OUTLINE_ORACLE, file.toString());
        check(outline.status == 0 && outline.output.equals(expected), "pikepdf's outline: " + outline.output);
        String read = readBack(file);
        check(read.equals(outline.output), "the natives read pikepdf's outline back: " + read);
        String dests = run("pdfinfo", "-dests", file.toString()).output;
        check(dests.matches("(?s).*\\s3 \\[ FitH [^]]*\\] \"anhang\".*"), "pdfinfo -dests: " + dests);
        String urls = run("pdfinfo", "-url", file.toString()).output;
        check(urls.matches("(?s).*\\s1\\s+Annotation\\s+" + Pattern.quote(WRITTEN_URI) + "\\s.*"),
            "pdfinfo -url: " + urls);
        catalog(file);
        check(run("qpdf", "--check", file.toString()).status == 0, "qpdf --check");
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

    static long item(long document, long list, String title, long destination, boolean open) {
        long made = keep(OutlineItem.createNative(document, COMPANION, title, destination, COMPANION));
        check(made != 0 && OutlineItem.setIsOpenNative(made, open), "the outline item " + title);
        check(OutlineItemList.addNative(list, made, COMPANION), "add " + title);
        return made;
    }

    static void build(java.nio.file.Path file) throws Exception {
        BytesStream stream = new BytesStream();
        long document = Document.createNative(stream, 0, true, 0, COMPANION);
        long pages = keep(Document.getPagesNative(document));
        long[] page = new long[3];
        for (int i = 0; i < 3; ++i) {
            page[i] = keep(Page.createNative(document, COMPANION, 300, 400));
            check(PageList.addNative(pages, page[i], COMPANION), "add page " + (i + 1));
        }
        long top = keep(Document.getOutlineNative(document));
        long first = item(document, top, "Kapitel 1",
            keep(FitPageDestination.createNative(document, COMPANION, page[0], COMPANION, false)), true);
        check(OutlineItem.setBoldNative(first, true) && OutlineItem.getBoldNative(first), "a bold item");
        long firstChildren = keep(OutlineItem.getChildrenNative(first));
        item(document, firstChildren, "Abschnitt 1.1",
            keep(LocationZoomDestination.createNative(document, COMPANION, page[1], COMPANION, 72.0, 350.0, null)), false);
        item(document, firstChildren, "Abschnitt 1.2",
            keep(FitRectangleDestination.createNative(document, COMPANION, page[2], COMPANION, 10, 20, 110, 220)), false);
        long width = keep(FitWidthDestination.createNative(document, COMPANION, page[2], COMPANION, false));
        long named = keep(NamedDestination.createNative(document, COMPANION, "anhang", width, COMPANION));
        long appendix = item(document, top, "Anhang", named, false);
        check(OutlineItem.setItalicNative(appendix, true), "an italic item");
        long appendixChildren = keep(OutlineItem.getChildrenNative(appendix));
        item(document, appendixChildren, "Übersicht",
            keep(FitHeightDestination.createNative(document, COMPANION, page[0], COMPANION, true)), false);

        long links = keep(Page.getLinksNative(page[0]));
        long target = keep(FitPageDestination.createNative(document, COMPANION, page[2], COMPANION, false));
        long internal = keep(InternalLink.createNative(document, COMPANION, 20, 20, 120, 40, target, COMPANION));
        long web = keep(WebLink.createNative(document, COMPANION, 20, 60, 120, 80, URI));
        check(LinkList.addNative(links, internal, COMPANION) && LinkList.addNative(links, web, COMPANION),
            "add the links");

        long settings = keep(Document.getViewerSettingsNative(document));
        check(ViewerSettings.setPageDisplayNative(settings, false, 1, true), "two columns, odd pages left");
        check(ViewerSettings.setActivePaneNative(settings, 1, false), "the outline pane");
        check(ViewerSettings.setHideToolbarNative(settings, true)
                && ViewerSettings.setDisplayDocumentTitleNative(settings, true), "the viewer's flags");
        releaseAll();
        check(Document.close(document), "close the navigation document");
        Files.write(file, stream.bytes());
    }

    // The page number of a destination in pages, from 1; 0 for none.
    static int pageOf(long pages, long destination) {
        if (destination == 0) return 0;
        long direct = keep(Destination.getTargetNative(destination));
        long page = direct == 0 ? 0 : keep(DirectDestination.getPageNative(direct));
        for (int i = 0; page != 0 && i < PageList.sizeNative(pages); ++i) {
            if (NativeObject.equalsNative(keep(PageList.getNative(pages, i)), page)) return i + 1;
        }
        return 0;
    }

    static void walk(long pages, long list, int depth, StringBuilder lines) {
        for (int i = 0; i < OutlineItemList.sizeNative(list); ++i) {
            long item = keep(OutlineItemList.getNative(list, i));
            long children = keep(OutlineItem.getChildrenNative(item));
            boolean open = OutlineItem.getIsOpenNative(item) && OutlineItemList.sizeNative(children) > 0;
            lines.append(depth).append('|').append(OutlineItem.getTitleNative(item)).append('|').append(open)
                .append('|').append(pageOf(pages, keep(OutlineItem.getDestinationNative(item)))).append('\n');
            walk(pages, children, depth + 1, lines);
        }
    }

    // The outline as the natives read it from the file, and checks of the
    // links and viewer settings read back.
    static String readBack(java.nio.file.Path file) throws Exception {
        long document = PdfPackageTest.openFile(file, null);
        long pages = keep(Document.getPagesNative(document));
        StringBuilder lines = new StringBuilder();
        walk(pages, keep(Document.getOutlineNative(document)), 0, lines);

        long settings = keep(Document.getViewerSettingsNative(document));
        PageDisplay display = ViewerSettings.getPageDisplayNative(settings);
        check(display != null && display.layout == PageLayout.TWO_PAGE_LEFT && display.continuous,
            "the page display read back");
        Integer pane = ViewerSettings.getActivePaneNative(settings);
        check(pane != null && pane == 1, "the pane read back: " + pane);
        check(ViewerSettings.getHideToolbarNative(settings) && !ViewerSettings.getHideMenubarNative(settings)
                && ViewerSettings.getDisplayDocumentTitleNative(settings), "the flags read back");

        long links = keep(Page.getLinksNative(keep(PageList.getNative(pages, 0))));
        check(LinkList.sizeNative(links) == 2, "two links read back");
        for (int i = 0; i < LinkList.sizeNative(links); ++i) {
            long link = keep(LinkList.getNative(links, i));
            Rectangle box = Link.getBoundingBoxNative(link);
            if (Link.getType(link) == 1) {
                check(pageOf(pages, keep(InternalLink.getDestinationNative(link))) == 3 && box != null
                        && box.left == 20 && box.top == 40, "the internal link read back");
            } else {
                check(Link.getType(link) == 2 && WRITTEN_URI.equals(WebLink.getUriNative(link)),
                    "the web link read back: type " + Link.getType(link) + " " + WebLink.getUriNative(link));
            }
        }
        copies(document, settings, keep(Document.getOutlineNative(document)), links);
        releaseAll();
        check(Document.close(document), "close the read document");
        return lines.toString();
    }

    // A file's outline and web links through the natives against pikepdf's
    // outline and pdfinfo -url.
    static void survey(java.nio.file.Path file, boolean withLinks) throws Exception {
        PdfPackageTest.Run outline = run(PYTHON, "-c", OUTLINE_ORACLE, file.toString());
        long document = PdfPackageTest.openFile(file, null);
        long pages = keep(Document.getPagesNative(document));
        StringBuilder lines = new StringBuilder();
        walk(pages, keep(Document.getOutlineNative(document)), 0, lines);
        check(outline.status == 0 && !outline.output.isEmpty() && lines.toString().equals(outline.output),
            file.getFileName() + ": the outline as pikepdf reads it:\n" + outline.output + "natives:\n" + lines);
        StringBuilder uris = new StringBuilder();
        for (int i = 0; withLinks && i < PageList.sizeNative(pages); ++i) {
            long links = keep(Page.getLinksNative(keep(PageList.getNative(pages, i))));
            for (int j = 0; j < LinkList.sizeNative(links); ++j) {
                long link = keep(LinkList.getNative(links, j));
                if (Link.getType(link) == 2) uris.append(i + 1).append(' ').append(WebLink.getUriNative(link)).append('\n');
            }
        }
        StringBuilder listed = new StringBuilder();
        for (String row : run("pdfinfo", "-url", file.toString()).output.split("\n")) {
            String[] fields = row.trim().split("\\s+");
            if (withLinks && fields.length == 3 && fields[1].equals("Annotation")) listed.append(fields[0]).append(' ').append(fields[2]).append('\n');
        }
        check(uris.toString().equals(listed.toString()), file.getFileName() + ": web links as pdfinfo -url lists them:\n"
            + listed + "natives:\n" + uris);
        releaseAll();
        check(Document.close(document), "close " + file.getFileName());
    }

    // The settings and the first outline item of an opened document copied
    // into a new one.
    static void copies(long source, long settings, long outline, long links) {
        long document = Document.createNative(new BytesStream(), 0, true, 0, COMPANION);
        long copied = keep(ViewerSettings.copyNative(document, COMPANION, settings, COMPANION));
        check(copied != 0 && Document.setViewerSettingsNative(document, copied, COMPANION), "install copied settings");
        PageDisplay display = ViewerSettings.getPageDisplayNative(keep(Document.getViewerSettingsNative(document)));
        check(display != null && display.layout == PageLayout.TWO_PAGE_LEFT, "the copied page display");
        long options = keep(OutlineCopyOptions.newNative());
        check(OutlineCopyOptions.setCopyLogicalStructureNative(options, false)
                && !OutlineCopyOptions.getCopyLogicalStructureNative(options), "copy options: structure");
        check(OutlineCopyOptions.setNamedDestinationsNative(options, 1)
                && OutlineCopyOptions.getNamedDestinationsNative(options) == 1, "copy options: named destinations");
        long first = keep(OutlineItemList.getNative(outline, 0));
        long copy = keep(OutlineItem.copyNative(document, COMPANION, first, COMPANION, options, COMPANION));
        check(copy != 0 && "Kapitel 1".equals(OutlineItem.getTitleNative(copy))
                && OutlineItemList.sizeNative(keep(OutlineItem.getChildrenNative(copy))) == 2,
            "copy an item with its children: " + NativeBase.getLastErrorMessage());
        for (int i = 0; i < LinkList.sizeNative(links); ++i) {
            long link = keep(LinkList.getNative(links, i));
            // A web link stays one; an internal link's target page stays behind.
            long linkCopy = keep(Link.copyNative(document, COMPANION, link, COMPANION));
            check(linkCopy != 0 && (Link.getType(link) != 2 || Link.getType(linkCopy) == 2),
                "a link copy: type " + Link.getType(link) + " gives " + Link.getType(linkCopy));
        }
        check(source != document && Document.close(document), "close the copy");
    }

    // /PageLayout and /PageMode in the catalog as qpdf shows it.
    static void catalog(java.nio.file.Path file) throws Exception {
        String trailer = run("qpdf", "--show-object=trailer", file.toString()).output;
        Matcher root = Pattern.compile("/Root (\\d+) 0 R").matcher(trailer);
        check(root.find(), "the trailer's root: " + trailer);
        String shown = run("qpdf", "--show-object=" + root.group(1), file.toString()).output;
        check(shown.contains("/PageLayout /TwoColumnLeft") && shown.contains("/PageMode /UseOutlines")
                && shown.contains("/HideToolbar true") && shown.contains("/DisplayDocTitle true"),
            "the catalog's viewer settings: " + shown);
    }

    static void edgeCases() throws Exception {
        long document = Document.createNative(new BytesStream(), 0, true, 0, COMPANION);
        long page = keep(Page.createNative(document, COMPANION, 200, 200));
        long pages = keep(Document.getPagesNative(document));
        check(PageList.addNative(pages, page, COMPANION), "add the page");

        long settings = keep(Document.getViewerSettingsNative(document));
        check(ViewerSettings.setPageDisplayNative(settings, false, 2, false), "set a page display");
        PageDisplay display = ViewerSettings.getPageDisplayNative(settings);
        check(display != null && display.layout == PageLayout.TWO_PAGE_RIGHT && !display.continuous,
            "the page display");
        check(ViewerSettings.setPageDisplayNative(settings, true, 1, true), "remove the page display");
        check(ViewerSettings.getPageDisplayNative(settings) == null, "no page display");
        checkError(0, "no page display");
        check(ViewerSettings.setActivePaneNative(settings, 2, false), "pane 2");
        check(ViewerSettings.setActivePaneNative(settings, 99, true), "no pane, whatever the value");
        check(ViewerSettings.getActivePaneNative(settings) == null, "the pane is gone");

        long empty = keep(LocationZoomDestination.createNative(document, COMPANION, page, COMPANION, null, null, null));
        check(empty != 0 && LocationZoomDestination.getLeftNative(empty) == null
                && LocationZoomDestination.getTopNative(empty) == null
                && LocationZoomDestination.getZoomNative(empty) == null, "a location without left, top and zoom");
        long full = keep(LocationZoomDestination.createNative(document, COMPANION, page, COMPANION, 1.5, 2.5, 3.0));
        check(LocationZoomDestination.getLeftNative(full) == 1.5 && LocationZoomDestination.getTopNative(full) == 2.5
                && LocationZoomDestination.getZoomNative(full) == 3.0, "a location with all three");
        check(Destination.getType(full) == 3 && DirectDestination.getType(full) == 1, "the location's types");
        long fitted = keep(FitRectangleDestination.createNative(document, COMPANION, page, COMPANION, 1, 2, 3, 4));
        Rectangle box = FitRectangleDestination.getRectangleNative(fitted);
        check(box != null && box.left == 1 && box.bottom == 2 && box.right == 3 && box.top == 4,
            "the fitted rectangle in order");
        check(Destination.getType(fitted) == 7 && DirectDestination.getType(fitted) == 5, "the rectangle's types");
        long named = keep(NamedDestination.createNative(document, COMPANION, "ziel", full, COMPANION));
        check(Destination.getType(named) == 1 && "ziel".equals(NamedDestination.getNameNative(named)),
            "a named destination");
        check(Destination.getType(0) == 0, "the type of no destination");
        checkError(2, "the type of no destination");

        long bare = keep(OutlineItem.createNative(document, COMPANION, "ohne Ziel", 0, COMPANION));
        check(bare != 0 && OutlineItem.getDestinationNative(bare) == 0, "an item without destination");
        long outline = keep(Document.getOutlineNative(document));
        long second = keep(OutlineItem.createNative(document, COMPANION, "zweites", named, COMPANION));
        check(OutlineItemList.addNative(outline, bare, COMPANION), "add an item");
        boolean raised = false;
        try {
            OutlineItemList.insertNative(outline, 0, second, COMPANION);
        } catch (UnsupportedOperationException expected) {
            raised = true;
        }
        check(raised && OutlineItemList.sizeNative(outline) == 1, "insert raises and changes nothing");
        long replaced = keep(OutlineItemList.setNative(outline, 0, second, COMPANION));
        check(replaced != 0 && "ohne Ziel".equals(OutlineItem.getTitleNative(replaced)), "set hands back the old item");
        long now = keep(OutlineItemList.getNative(outline, 0));
        check("zweites".equals(OutlineItem.getTitleNative(now)), "the new item is in place");
        check(OutlineItemList.setNative(outline, 5, bare, COMPANION) == 0, "set past the end");
        checkError(3, "set past the end");
        long removed = keep(OutlineItemList.removeNative(outline, 0));
        check(removed != 0 && OutlineItemList.sizeNative(outline) == 0, "remove hands back the item");
        check(OutlineItemList.addNative(outline, bare, COMPANION) && OutlineItemList.clearNative(outline)
                && OutlineItemList.sizeNative(outline) == 0, "clear the outline");

        long file = keep(FileReference.createNative(document, COMPANION, new BytesStream(new byte[] {'%', 'P'}),
            "anhang.pdf", "application/pdf", null, true, 0, 0, 0, 0, 0, 0, 0));
        long embedded = keep(EmbeddedPdfLink.createNative(document, COMPANION, 0, 0, 10, 10, file, COMPANION));
        check(embedded != 0 && Link.getType(embedded) == 3, "an embedded-PDF link: " + NativeBase.getLastErrorMessage());
        check(EmbeddedPdfLink.setNewWindowNative(embedded, true)
                && Boolean.TRUE.equals(EmbeddedPdfLink.getNewWindowNative(embedded)), "a new window");
        check(EmbeddedPdfLink.setNewWindowNative(embedded, null) && EmbeddedPdfLink.getNewWindowNative(embedded) == null,
            "null clears the new-window setting");
        long web = keep(WebLink.createNative(document, COMPANION, 0, 0, 10, 10, "https://a.example/"));
        check(WebLink.setUriNative(web, "https://b.example/") && "https://b.example/".equals(WebLink.getUriNative(web)),
            "change a URI");
        check(WebLink.createNative(document, COMPANION, 0, 0, 10, 10, "a\u0000b") == 0, "a URI holding U+0000");
        checkError(3, "a URI holding U+0000");
        long area = keep(QuadrilateralList.newNative());
        check(QuadrilateralList.addNative(area, 10, 10, 50, 10, 50, 30, 10, 30), "an area of one quadrilateral");
        long target = keep(FitWidthDestination.createNative(document, COMPANION, page, COMPANION, true));
        check(FitWidthDestination.getFitActualContentNative(target), "fit the actual content");
        long[] fromAreas = {
            keep(InternalLink.createFromQuadrilateralsNative(document, COMPANION, area, COMPANION, target, COMPANION)),
            keep(WebLink.createFromQuadrilateralsNative(document, COMPANION, area, COMPANION, "https://c.example/")),
            keep(EmbeddedPdfLink.createFromQuadrilateralsNative(document, COMPANION, area, COMPANION, file, COMPANION))};
        for (int i = 0; i < fromAreas.length; ++i) {
            long link = fromAreas[i];
            long active = link == 0 ? 0 : keep(Link.getActiveAreaNative(link));
            Rectangle bounds = link == 0 ? null : Link.getBoundingBoxNative(link);
            check(Link.getType(link) == i + 1 && active != 0 && QuadrilateralList.sizeNative(active) == 1
                    && bounds != null && bounds.left <= 10 && bounds.bottom <= 10 && bounds.right >= 50
                    && bounds.top >= 30 && !Link.getHiddenNative(link) && !Link.getNoPrintNative(link),
                "a link of type " + (i + 1) + " from quadrilaterals: " + NativeBase.getLastErrorMessage());
        }
        long rgb = keep(ColorSpace.createProcessColorSpaceNative(document, COMPANION, 2));
        long paint = keep(Paint.createNative(document, COMPANION, rgb, COMPANION, new double[] {0, 0, 1}, 0, COMPANION));
        long stroke = keep(Stroke.newNative(paint, COMPANION, 2));
        check(Link.setBorderStyleNative(web, stroke, COMPANION), "a link's border");
        check(Link.copyNative(document, COMPANION, web, COMPANION) == 0, "a link of a document being created");
        checkError(3, "a link of a document being created");
        long links = keep(Page.getLinksNative(page));
        raised = false;
        try {
            LinkList.insertNative(links, 0, web, COMPANION);
        } catch (UnsupportedOperationException expected) {
            raised = true;
        }
        check(raised && LinkList.sizeNative(links) == 0, "insert of a link raises");
        releaseAll();
        check(Document.close(document), "close the edge-case document");
    }
}
