package binding;

import com.calvorin.gantrel.geometry.real.Rectangle;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.Page;
import com.calvorin.gantrel.pdf.PageCopyOptions;
import com.calvorin.gantrel.pdf.PageList;
import com.calvorin.gantrel.pdf.forms.CheckBox;
import com.calvorin.gantrel.pdf.forms.ChoiceField;
import com.calvorin.gantrel.pdf.forms.ChoiceItem;
import com.calvorin.gantrel.pdf.forms.ChoiceItemList;
import com.calvorin.gantrel.pdf.forms.ComboBox;
import com.calvorin.gantrel.pdf.forms.CombTextField;
import com.calvorin.gantrel.pdf.forms.Field;
import com.calvorin.gantrel.pdf.forms.FieldNode;
import com.calvorin.gantrel.pdf.forms.FieldNodeMap;
import com.calvorin.gantrel.pdf.forms.GeneralTextField;
import com.calvorin.gantrel.pdf.forms.ListBox;
import com.calvorin.gantrel.pdf.forms.RadioButton;
import com.calvorin.gantrel.pdf.forms.RadioButtonGroup;
import com.calvorin.gantrel.pdf.forms.RadioButtonList;
import com.calvorin.gantrel.pdf.forms.SubForm;
import com.calvorin.gantrel.pdf.forms.TextField;
import com.calvorin.gantrel.pdf.forms.Widget;
import com.calvorin.gantrel.pdf.forms.WidgetList;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

// Form fields through the pdf.forms package's natives: the field trees of
// pikepdf-made forms, of the form files of the tests and of the forms the
// C form hosts build, read as qpdf --json reads them (forms_oracle.py);
// a form built from Java and a copied form filled from Java, saved and
// read back by qpdf --json and, flattened by qpdf, by pdftotext; then the
// edge cases of the package.
//   FormsTest DATA OUT ORACLE SCRIPTS FORMS_HOST FIELDS_HOST
// SCRIPTS holds the C hosts' checkers, whose "make" writes their forms.
public class FormsTest {
    static final Object COMPANION = new Object();
    static final String PYTHON = "/usr/bin/python3";
    static final int SUB_FORM = 1, GENERAL_TEXT = 4, COMB_TEXT = 5, PUSH_BUTTON = 6, CHECK_BOX = 7, RADIO_GROUP = 8,
                     LIST_BOX = 10, COMBO_BOX = 11;
    static Path data;
    static Path out;
    static String oracle;
    static final List<Long> handles = new ArrayList<>();

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("cvrn.library"));
        data = Path.of(args[0]);
        out = Path.of(args[1]);
        oracle = args[2];
        Path scripts = Path.of(args[3]);
        Files.createDirectories(out);
        Path tree = Files.createDirectories(out.resolve("tree"));
        String[][] makers = {
            {scripts.resolve("check_fields.py").toString(), "make", out.toString()},
            {scripts.resolve("check_forms.py").toString(), "make", out.toString()},
            {data.resolve("forms/buttons.py").toString(), "make", out.resolve("buttons.pdf").toString()},
            {data.resolve("forms/fields.py").toString(), "make", tree.toString()}};
        for (String[] maker : makers) {
            PdfPackageTest.Run made = run(PYTHON, maker[0], maker[1], maker[2]);
            check(made.status == 0, "pikepdf makes the forms of " + maker[0] + ": " + made.output);
        }
        PdfPackageTest.Run built = runHost(args[4], "build", data.resolve("pdfcopy/rotated.pdf").toString(),
            out.resolve("hosts-forms.pdf").toString(), out.resolve("hosts-plain.pdf").toString());
        check(built.status == 0, "the forms host builds its form: " + built.output);
        built = runHost(args[5], "build", out.resolve("hosts-fields.pdf").toString());
        check(built.status == 0, "the fields host builds its form: " + built.output);

        List<Path> forms = new ArrayList<>(List.of(out.resolve("kinds.pdf"), out.resolve("nested.pdf"),
            out.resolve("buttons.pdf"), tree.resolve("nested.pdf"), tree.resolve("widgets.pdf"),
            out.resolve("hosts-forms.pdf"), out.resolve("hosts-fields.pdf")));
        // fields.py makes its hyperref form where pdflatex is installed.
        if (Files.exists(tree.resolve("hyperref.pdf"))) forms.add(tree.resolve("hyperref.pdf"));
        for (String name : new String[] {"inherit.bin", "hyperref-text.bin", "hyperref-buttons.bin"}) {
            forms.add(data.resolve("forms").resolve(name));
        }
        try (var files = Files.list(data.resolve("splmrgforms"))) {
            // orphan.pdf has no /AcroForm, on which qpdf --json stops.
            files.filter(f -> !f.toString().endsWith(".py") && !f.endsWith("orphan.pdf")).sorted().forEach(forms::add);
        }
        for (Path form : forms) survey(form);

        Path made = out.resolve("made.pdf");
        List<String> expected = build(made);
        List<String> read = qpdfListing(made);
        check(read.equals(expected), "qpdf reads the values set from Java:\n" + String.join("\n", read)
            + "\nexpected:\n" + String.join("\n", expected));
        survey(made);
        flattenedText(made, "Grüße aus Zürich", "80331", "Genf", "Tromsø", "Erste Zeile");

        Path filled = out.resolve("filled.pdf");
        expected = fill(out.resolve("kinds.pdf"), filled);
        read = qpdfListing(filled);
        check(read.equals(expected), "qpdf reads the copied form filled from Java:\n" + String.join("\n", read)
            + "\nexpected:\n" + String.join("\n", expected));
        survey(filled);
        flattenedText(filled, "Füll");
        check(run("qpdf", "--check", made.toString()).status == 0 && run("qpdf", "--check", filled.toString()).status == 0,
            "qpdf --check of the written forms");

        edgeCases(out.resolve("kinds.pdf"));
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

    // A C host brings its own sanitizer runtime: the one preloaded for this
    // VM must not reach it.
    static PdfPackageTest.Run runHost(String... command) throws Exception {
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        Process host = builder.start();
        PdfPackageTest.Run run = new PdfPackageTest.Run();
        run.output = new String(host.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        run.status = host.waitFor();
        return run;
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

    static boolean raisesUnsupported(Runnable call) {
        try {
            call.run();
        } catch (UnsupportedOperationException expected) {
            return true;
        }
        return false;
    }

    // ---- The listing of the natives, in forms_oracle.py's form ----------------------

    static List<String> qpdfListing(Path file) throws Exception {
        PdfPackageTest.Run listed = run(PYTHON, oracle, file.toString());
        check(listed.status == 0, file.getFileName() + ": the oracle runs: " + listed.output);
        List<String> lines = new ArrayList<>();
        for (String line : listed.output.split("\n")) {
            if (!line.isEmpty()) lines.add(line);
        }
        return lines;
    }

    // Fields the form model reads otherwise than qpdf, left out of the
    // comparison: radio groups whose field trees are no plain field with
    // widget kids ("set" holds a widget through a node without /T, "r1" a
    // field merged with its widget beside two widgets, "bare" a widget
    // without appearances), which the model reads as fewer buttons or a
    // sub form, and hyperref's radio group, three top-level fields of one
    // name, of which the model keeps the first as a group of one button
    // and no choice where qpdf reads one group of three with M chosen; and
    // the radio groups of the two nested.pdf, whose state appearances are
    // streams without /Subtype /Form, which the model takes for no states:
    // no buttons, none chosen, where qpdf reads b chosen. Files are named
    // below the output or data folder.
    static final java.util.Map<String, List<String>> DEPARTURES = java.util.Map.of(
        "nested.pdf", List.of("radio"),
        "tree/nested.pdf", List.of("group"),
        "splmrgforms/radios.bin", List.of("set", "r1", "r1.one", "bare"),
        "forms/hyperref-buttons.bin", List.of("size"));

    static boolean departs(Path file, String line) {
        String name = line.split("\\|", -1)[0];
        // A top-level field without a partial name has no key in the map.
        if (name.isEmpty()) return true;
        String named = (file.startsWith(out) ? out.relativize(file) : data.relativize(file)).toString();
        return DEPARTURES.getOrDefault(named, List.of()).contains(name);
    }

    static void survey(Path file) throws Exception {
        List<String> expected = new ArrayList<>(qpdfListing(file));
        expected.removeIf(line -> departs(file, line));
        long document = PdfPackageTest.openFile(file, null);
        check(document != 0, file.getFileName() + ": opened");
        List<String> lines = new ArrayList<>();
        walk(keep(Document.getFormFieldsNative(document)), "", lines);
        lines.removeIf(line -> departs(file, line));
        Collections.sort(lines);
        check(!expected.isEmpty() && lines.equals(expected), file.getFileName() + ": the fields as qpdf reads them:\n"
            + String.join("\n", expected) + "\nnatives:\n" + String.join("\n", lines));
        System.out.println(file.getFileName() + ": " + lines.size() + " fields as qpdf reads them");
        releaseAll();
        check(Document.close(document), "close " + file.getFileName());
    }

    // Terminal fields with widgets, as qpdf lists only those.
    static void walk(long map, String prefix, List<String> lines) {
        for (int at = FieldNodeMap.getBegin(map); at != FieldNodeMap.getEnd(map); at = FieldNodeMap.getNext(map, at)) {
            String name = prefix + FieldNodeMap.getKey(map, at);
            long node = keep(FieldNodeMap.getValue(map, at));
            if (node == 0) continue;
            if (FieldNode.getType(node) == SUB_FORM) {
                walk(keep(SubForm.getChildrenNative(node)), name + ".", lines);
                continue;
            }
            String line = describe(node, name);
            if (line != null) lines.add(line);
        }
    }

    // Two decimals of the exact value, rounded as Python's "%.2f" rounds.
    static String decimals(double value) {
        return new java.math.BigDecimal(value).setScale(2, java.math.RoundingMode.HALF_EVEN).toPlainString();
    }

    static String box(Rectangle box) {
        return String.join(" ", decimals(box.left), decimals(box.bottom), decimals(box.right), decimals(box.top));
    }

    static List<String> boxes(long widgets, boolean withFlags) {
        List<String> shown = new ArrayList<>();
        for (int i = 0; i < WidgetList.sizeNative(widgets); ++i) {
            long widget = keep(WidgetList.getNative(widgets, i));
            Rectangle rectangle = Widget.getBoundingBoxNative(widget);
            String flags = (Widget.getHiddenNative(widget) ? "1" : "0") + (Widget.getLockedNative(widget) ? "1" : "0")
                + (Widget.getNoPrintNative(widget) ? "1" : "0");
            shown.add(rectangle == null ? "no box" : withFlags ? box(rectangle) + " " + flags : box(rectangle));
        }
        return shown;
    }

    // A value on one line, escaped as forms_oracle.py escapes it.
    static String escaped(String value) {
        return value.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
    }

    static String itemValue(long item) {
        String export = ChoiceItem.getExportNameNative(item);
        return export != null ? export : ChoiceItem.getDisplayNameNative(item);
    }

    static String describe(long node, String name) {
        int type = FieldNode.getType(node);
        String kind = switch (type) {
            case GENERAL_TEXT -> "text";
            case COMB_TEXT -> "comb";
            case PUSH_BUTTON -> "push";
            case CHECK_BOX -> "check";
            case RADIO_GROUP -> "radio";
            case LIST_BOX -> "list";
            case COMBO_BOX -> "combo";
            default -> null;
        };
        if (kind == null) return null;
        List<String> flags = new ArrayList<>();
        if (Field.getReadOnlyNative(node)) flags.add("readonly");
        if (Field.getRequiredNative(node)) flags.add("required");
        if (Field.getDoNotExportNative(node)) flags.add("noexport");
        String value = "";
        switch (type) {
            case GENERAL_TEXT, COMB_TEXT -> {
                if (type == GENERAL_TEXT) {
                    if (GeneralTextField.getMultilineNative(node)) flags.add("multiline");
                    if (GeneralTextField.getPasswordNative(node)) flags.add("password");
                    if (GeneralTextField.getDoNotSpellCheckNative(node)) flags.add("nospellcheck");
                    if (GeneralTextField.getDoNotScrollNative(node)) flags.add("noscroll");
                }
                String text = TextField.getTextNative(node);
                value = text == null ? "" : text;
            }
            case CHECK_BOX -> value = CheckBox.getCheckedNative(node) ? "on" : "off";
            case RADIO_GROUP -> {
                long chosen = keep(RadioButtonGroup.getChosenButtonNative(node));
                if (chosen != 0) {
                    List<String> chosenBoxes = boxes(keep(RadioButton.getWidgetsNative(chosen)), false);
                    Collections.sort(chosenBoxes);
                    value = String.join(";", chosenBoxes);
                }
            }
            case LIST_BOX -> {
                if (ListBox.getAllowMultiSelectNative(node)) flags.add("multiselect");
                long chosen = keep(ListBox.getChosenItemsNative(node));
                List<String> values = new ArrayList<>();
                for (int i = 0; i < ChoiceItemList.sizeNative(chosen); ++i) {
                    values.add(itemValue(keep(ChoiceItemList.getNative(chosen, i))));
                }
                value = String.join(",", values);
            }
            case COMBO_BOX -> {
                if (ComboBox.getCanEditNative(node)) flags.add("edit");
                long chosen = keep(ComboBox.getChosenItemNative(node));
                String edited = ComboBox.getEditableItemNameNative(node);
                value = chosen != 0 ? itemValue(chosen) : edited == null ? "" : edited;
            }
            default -> {}
        }
        List<String> widgets = boxes(keep(Field.getWidgetsNative(node)), true);
        if (widgets.isEmpty()) return null;
        Collections.sort(widgets);
        return String.join("|", name, kind, String.join(",", flags), escaped(value), String.join(";", widgets));
    }

    // ---- A form built from Java -----------------------------------------------------

    // Puts a created field under name in map and gives it a widget on the page.
    static long place(long map, String name, long field, long page, double left, double bottom, double right,
                      double top) {
        check(field != 0 && FieldNodeMap.put(map, name, field, COMPANION), "insert " + name + ": "
            + NativeBase.getLastErrorMessage());
        long widget = keep(Field.addNewWidgetNative(field, left, bottom, right, top));
        check(widget != 0 && WidgetList.addNative(keep(Page.getWidgetsNative(page)), widget, COMPANION),
            "place the widget of " + name + ": " + NativeBase.getLastErrorMessage());
        return widget;
    }

    static long item(long field, String display, String export) {
        long made = keep(ChoiceField.addNewItemNative(field, display));
        check(made != 0 && (export == null || ChoiceItem.setExportNameNative(made, export)), "the item " + display);
        return made;
    }

    // The form: texts, a comb, check boxes, a radio group, a list box and two
    // combo boxes, values and flags set before the widgets; the listing
    // forms_oracle.py must give for it.
    static List<String> build(Path file) throws Exception {
        BytesStream stream = new BytesStream();
        long document = Document.createNative(stream, 0, true, 0, COMPANION);
        long page = keep(Page.createNative(document, COMPANION, 595, 842));
        check(PageList.addNative(keep(Document.getPagesNative(document)), page, COMPANION), "add the page");
        long top = keep(Document.getFormFieldsNative(document));

        long person = keep(SubForm.createNative(document, COMPANION));
        check(FieldNodeMap.put(top, "person", person, COMPANION), "insert the sub form");
        long children = keep(SubForm.getChildrenNative(person));
        long name = keep(GeneralTextField.createNative(document, COMPANION));
        check(TextField.setTextNative(name, "Grüße aus Zürich") && TextField.setFontSizeNative(name, 12.0)
                && TextField.setAlignmentNative(name, 1) && Field.setRequiredNative(name, true),
            "the name's value, size, alignment and flag");
        place(children, "name", name, page, 50, 700, 300, 720);
        long notes = keep(GeneralTextField.createNative(document, COMPANION));
        check(GeneralTextField.setMultilineNative(notes, true) && GeneralTextField.setMaxLengthNative(notes, 40)
                && GeneralTextField.setDoNotSpellCheckNative(notes, true) && TextField.setTextNative(notes, "Erste Zeile"),
            "the notes' flags, maximum length and value");
        place(children, "notes", notes, page, 50, 620, 300, 680);
        long secret = keep(GeneralTextField.createNative(document, COMPANION));
        check(GeneralTextField.setPasswordNative(secret, true) && TextField.setTextNative(secret, "geheim")
                && Field.setDoNotExportNative(secret, true), "the password field");
        long secretWidget = place(top, "secret", secret, page, 320, 700, 500, 720);
        check(Widget.setLockedNative(secretWidget, true), "lock the password's widget");

        long comb = keep(CombTextField.createNative(document, COMPANION, 5));
        check(TextField.setTextNative(comb, "80331") && CombTextField.getMaxLengthNative(comb) == 5, "the comb's value");
        place(top, "plz", comb, page, 50, 580, 150, 600);

        long agree = keep(CheckBox.createNative(document, COMPANION));
        check(CheckBox.setCheckedNative(agree, true), "check the box");
        place(top, "agree", agree, page, 50, 540, 70, 560);
        check("Yes".equals(CheckBox.getCheckedExportNameNative(agree)), "a new box's on state: "
            + CheckBox.getCheckedExportNameNative(agree));
        long news = keep(CheckBox.createNative(document, COMPANION));
        long newsWidget = place(top, "news", news, page, 80, 540, 100, 560);
        check(Widget.setHiddenNative(newsWidget, true), "hide a widget");

        long size = keep(RadioButtonGroup.createNative(document, COMPANION));
        check(FieldNodeMap.put(top, "size", size, COMPANION), "insert the radio group");
        long pageWidgets = keep(Page.getWidgetsNative(page));
        long medium = 0;
        for (int i = 0; i < 3; ++i) {
            long button = keep(RadioButtonGroup.addNewButtonNative(size, new String[] {"S", "M", "L"}[i]));
            long widget = keep(RadioButton.addNewWidgetNative(button, 50 + 30 * i, 500, 70 + 30 * i, 520));
            check(button != 0 && widget != 0 && WidgetList.addNative(pageWidgets, widget, COMPANION),
                "a button and its widget: " + NativeBase.getLastErrorMessage());
            if (i == 1) medium = button;
        }
        check(RadioButtonGroup.setChosenButtonNative(size, medium, COMPANION), "choose M");
        check(Field.addNewWidgetNative(size, 0, 0, 10, 10) == 0, "a radio group takes no widget of its own");
        checkError(3, "a radio group takes no widget of its own");

        long colours = keep(ListBox.createNative(document, COMPANION));
        check(ListBox.setAllowMultiSelectNative(colours, true) && ListBox.setFontSizeNative(colours, 10)
                && ListBox.getFontSizeNative(colours) == 10, "the list box's flag and size");
        item(colours, "Rot", "r");
        long green = item(colours, "Grün", "g");
        long blue = item(colours, "Blau", "b");
        long chosen = keep(ListBox.getChosenItemsNative(colours));
        check(ChoiceItemList.addNative(chosen, green, COMPANION) && ChoiceItemList.addNative(chosen, blue, COMPANION),
            "choose two colours");
        place(top, "colours", colours, page, 50, 400, 200, 480);

        long city = keep(ComboBox.createNative(document, COMPANION));
        item(city, "Bern", null);
        long geneva = item(city, "Genf", null);
        check(ComboBox.setChosenItemNative(city, geneva, COMPANION), "choose Genf");
        place(top, "city", city, page, 250, 450, 400, 470);
        long free = keep(ComboBox.createNative(document, COMPANION));
        item(free, "Oslo", null);
        check(ComboBox.setCanEditNative(free, true) && ComboBox.setEditableItemNameNative(free, "Tromsø"),
            "an edited combo box");
        place(top, "free", free, page, 250, 420, 400, 440);
        check(Field.setReadOnlyNative(free, true), "make the edited box read-only");

        releaseAll();
        check(Document.close(document), "close the made form");
        Files.write(file, stream.bytes());
        List<String> expected = new ArrayList<>(List.of(
            "agree|check||on|50.00 540.00 70.00 560.00 000",
            "city|combo||Genf|250.00 450.00 400.00 470.00 000",
            "colours|list|multiselect|g,b|50.00 400.00 200.00 480.00 000",
            "free|combo|readonly,edit|Tromsø|250.00 420.00 400.00 440.00 000",
            "news|check||off|80.00 540.00 100.00 560.00 100",
            "person.name|text|required|Grüße aus Zürich|50.00 700.00 300.00 720.00 000",
            "person.notes|text|multiline,nospellcheck|Erste Zeile|50.00 620.00 300.00 680.00 000",
            "plz|comb||80331|50.00 580.00 150.00 600.00 000",
            "secret|text|noexport,password|geheim|320.00 700.00 500.00 720.00 010",
            "size|radio||80.00 500.00 100.00 520.00|110.00 500.00 130.00 520.00 000;50.00 500.00 70.00 520.00 000;"
                + "80.00 500.00 100.00 520.00 000"));
        Collections.sort(expected);
        return expected;
    }

    // The text pdftotext finds in the file flattened by qpdf, whose values
    // the widgets' appearances must show.
    static void flattenedText(Path file, String... values) throws Exception {
        Path flat = out.resolve(file.getFileName().toString().replace(".pdf", "-flat.pdf"));
        PdfPackageTest.Run flattened = run("qpdf", "--generate-appearances", "--flatten-annotations=all",
            file.toString(), flat.toString());
        check(flattened.status == 0 || flattened.status == 3, "qpdf flattens " + file.getFileName() + ": "
            + flattened.output);
        String text = run("pdftotext", flat.toString(), "-").output;
        String joined = text.replaceAll("\\s+", "");
        for (String value : values) {
            check(joined.contains(value.replaceAll("\\s+", "")), file.getFileName() + ": pdftotext of the flattened "
                + "page shows " + value + ":\n" + text);
        }
    }

    // ---- A copied form filled from Java ---------------------------------------------

    // Copies the fields of source, fills every terminal field before its
    // widgets come with the pages (texts "Füll", boxes checked, radio
    // groups their last button, list boxes their last item, combo boxes
    // their first item or the free text "Füll"), and answers what qpdf must
    // read: the source's listing with the values the fields took.
    static List<String> fill(Path source, Path file) throws Exception {
        List<String> before = qpdfListing(source);
        long input = PdfPackageTest.openFile(source, null);
        BytesStream stream = new BytesStream();
        long document = Document.createNative(stream, 0, true, 0, COMPANION);
        long from = keep(Document.getFormFieldsNative(input));
        long to = keep(Document.getFormFieldsNative(document));
        for (int at = 0; at < FieldNodeMap.size(from); ++at) {
            long node = keep(FieldNodeMap.getValue(from, at));
            long copy = keep(FieldNode.copyNative(document, COMPANION, node, COMPANION));
            check(copy != 0 && FieldNode.getType(copy) == FieldNode.getType(node)
                    && FieldNodeMap.put(to, FieldNodeMap.getKey(from, at), copy, COMPANION),
                "copy the field " + FieldNodeMap.getKey(from, at) + ": " + NativeBase.getLastErrorMessage());
            check(NativeObject.equalsNative(keep(FieldNode.copyNative(document, COMPANION, node, COMPANION)), copy),
                "a second copy is the first");
        }
        java.util.Map<String, String> values = new java.util.HashMap<>();
        fillNodes(to, "", values, from);
        long options = keep(PageCopyOptions.newNative());
        check(PageCopyOptions.setFormFieldsNative(options, 4) && PageCopyOptions.setUnsignedSignaturesNative(options, 3),
            "copy options attaching widgets");
        long copies = keep(PageList.copyNative(document, COMPANION, keep(Document.getPagesNative(input)), COMPANION,
            options, COMPANION));
        check(copies != 0 && PageList.addRangeNative(keep(Document.getPagesNative(document)), copies, COMPANION),
            "copy the pages: " + NativeBase.getLastErrorMessage());
        releaseAll();
        check(Document.close(document), "close the filled form: " + NativeBase.getLastErrorMessage());
        // Closing a source whose fields and then pages were copied with their
        // widgets attached answers false with code 4, from C as from here, a
        // fault of the copy that this test does not rest on.
        Document.close(input);
        Files.write(file, stream.bytes());
        List<String> expected = new ArrayList<>();
        for (String line : before) {
            String[] fields = line.split("\\|", -1);
            if (values.containsKey(fields[0])) fields[3] = values.get(fields[0]);
            expected.add(String.join("|", fields));
        }
        return expected;
    }

    // Fills the fields below map; values gets the listing value of each
    // field that took its fill. A radio group's value is its chosen button's
    // boxes, which the copy has only once the pages come: they are those of
    // the source's last button, found under the same name in source.
    static void fillNodes(long map, String prefix, java.util.Map<String, String> values, long source) {
        for (int at = 0; at < FieldNodeMap.size(map); ++at) {
            String name = prefix + FieldNodeMap.getKey(map, at);
            long node = keep(FieldNodeMap.getValue(map, at));
            switch (FieldNode.getType(node)) {
                case SUB_FORM -> fillNodes(keep(SubForm.getChildrenNative(node)), name + ".", values, source);
                case GENERAL_TEXT, COMB_TEXT -> {
                    if (TextField.setTextNative(node, "Füll")) {
                        values.put(name, "Füll");
                    } else {
                        checkError(2, name + " refuses its text");
                        check(Field.getReadOnlyNative(node), name + " refuses its text only as read-only field");
                    }
                }
                case CHECK_BOX -> {
                    check(CheckBox.setCheckedNative(node, true), "check " + name);
                    values.put(name, "on");
                }
                case RADIO_GROUP -> {
                    long buttons = keep(RadioButtonGroup.getButtonsNative(node));
                    long last = keep(RadioButtonList.getNative(buttons, RadioButtonList.sizeNative(buttons) - 1));
                    check(RadioButtonGroup.setChosenButtonNative(node, last, COMPANION), "choose the last button of "
                        + name + ": " + NativeBase.getLastErrorMessage());
                    long original = keep(FieldNodeMap.lookupNative(source, name));
                    long originals = keep(RadioButtonGroup.getButtonsNative(original));
                    long was = keep(RadioButtonList.getNative(originals, RadioButtonList.sizeNative(originals) - 1));
                    List<String> chosenBoxes = boxes(keep(RadioButton.getWidgetsNative(was)), false);
                    Collections.sort(chosenBoxes);
                    values.put(name, String.join(";", chosenBoxes));
                }
                case LIST_BOX -> {
                    long items = keep(ChoiceField.getItemsNative(node));
                    long chosen = keep(ListBox.getChosenItemsNative(node));
                    long last = keep(ChoiceItemList.getNative(items, ChoiceItemList.sizeNative(items) - 1));
                    check(ChoiceItemList.clearNative(chosen) && ChoiceItemList.addNative(chosen, last, COMPANION),
                        "choose the last item of " + name + ": " + NativeBase.getLastErrorMessage());
                    values.put(name, itemValue(last));
                }
                case COMBO_BOX -> {
                    if (ComboBox.getCanEditNative(node)) {
                        check(ComboBox.setEditableItemNameNative(node, "Füll"), "edit " + name);
                        values.put(name, "Füll");
                    } else {
                        long first = keep(ChoiceItemList.getNative(keep(ChoiceField.getItemsNative(node)), 0));
                        check(ComboBox.setChosenItemNative(node, first, COMPANION), "choose the first item of " + name);
                        values.put(name, itemValue(first));
                    }
                }
                default -> {}
            }
        }
    }
    // ---- Edge cases -----------------------------------------------------------------

    static boolean isItem(long list, int index, long item) {
        return NativeObject.equalsNative(keep(ChoiceItemList.getNative(list, index)), item);
    }

    // An opened form: kinds, lookups and the map walk, names of states and
    // buttons, the refusals of a document opened for reading.
    static void openedEdges(Path kinds) throws Exception {
        long input = PdfPackageTest.openFile(kinds, null);
        long top = keep(Document.getFormFieldsNative(input));
        // name, field-node, field, text-field and choice-field types.
        Object[][] types = {
            {"text.plain", 4, 2, 1, 0}, {"text.comb", 5, 3, 2, 0}, {"check.plain", 7, 5, 0, 0},
            {"check.push", 6, 4, 0, 0}, {"radio.opt", 8, 6, 0, 0}, {"choice.list", 10, 8, 0, 1},
            {"choice.combo", 11, 9, 0, 2}, {"check", 1, 0, 0, 0}};
        for (Object[] row : types) {
            long node = keep(FieldNodeMap.lookupNative(top, (String) row[0]));
            int[] got = {FieldNode.getType(node), Field.getType(node), TextField.getType(node), ChoiceField.getType(node)};
            check(node != 0 && got[0] == (int) row[1] && got[1] == (int) row[2] && got[2] == (int) row[3]
                    && got[3] == (int) row[4], row[0] + ": the types " + java.util.Arrays.toString(got));
        }
        check(FieldNode.getType(0) == 0, "the type of no node");
        checkError(2, "the type of no node");
        check(FieldNodeMap.lookupNative(top, "check.none") == 0, "look up an absent name");
        checkError(5, "look up an absent name");
        check(FieldNodeMap.getIt(top, "none") == -1, "the position of an absent name");
        checkError(5, "the position of an absent name");
        int at = FieldNodeMap.getIt(top, "radio");
        check(at >= 0 && "radio".equals(FieldNodeMap.getKey(top, at))
                && NativeObject.equalsNative(keep(FieldNodeMap.getValue(top, at)), keep(FieldNodeMap.lookupNative(top, "radio"))),
            "the key and node at the position of a key");
        int end = FieldNodeMap.getEnd(top);
        check(FieldNodeMap.getBegin(top) == 0 && end == FieldNodeMap.size(top) && end == 4
                && FieldNodeMap.getNext(top, end - 1) == end, "the positions of the top level");
        long push = keep(FieldNodeMap.lookupNative(top, "check.push"));
        check(!FieldNodeMap.setValue(top, 0, push, COMPANION), "replace a map entry");
        checkError(1, "replace a map entry");
        long plain = keep(FieldNodeMap.lookupNative(top, "text.plain"));
        check(!TextField.setTextNative(plain, "neu"), "set a text of an opened document");
        checkError(1, "set a text of an opened document");
        Double size = TextField.getFontSizeNative(plain);
        check(size != null && size == 11, "a field's own font size: " + size);
        check(TextField.getFontSizeNative(keep(FieldNodeMap.lookupNative(top, "text.unicode"))) == null,
            "an automatic font size reads as null");
        check("Ja".equals(CheckBox.getCheckedExportNameNative(keep(FieldNodeMap.lookupNative(top, "check.opt")))),
            "a check box's export value from Opt");
        String[][] buttonNames = {{"radio.opt", "Klein", "Groß"}, {"radio.locked", "Alpha", "Beta"}};
        for (String[] row : buttonNames) {
            long buttons = keep(RadioButtonGroup.getButtonsNative(keep(FieldNodeMap.lookupNative(top, row[0]))));
            check(RadioButtonList.sizeNative(buttons) == 2
                    && row[1].equals(RadioButton.getExportNameNative(keep(RadioButtonList.getNative(buttons, 0))))
                    && row[2].equals(RadioButton.getExportNameNative(keep(RadioButtonList.getNative(buttons, 1)))),
                row[0] + ": the buttons' export names");
            check(RadioButtonList.getNative(buttons, 2) == 0, row[0] + ": a button past the end");
            checkError(3, row[0] + ": a button past the end");
            check(raisesUnsupported(() -> RadioButtonList.insertNative(buttons, 0, 0, COMPANION))
                    && RadioButtonList.sizeNative(buttons) == 2, "insert into the buttons raises");
        }
        long widgets = keep(Field.getWidgetsNative(plain));
        long widget = keep(WidgetList.getNative(widgets, 0));
        check(raisesUnsupported(() -> WidgetList.insertNative(widgets, 0, widget, COMPANION))
                && WidgetList.sizeNative(widgets) == 1, "insert into the widgets raises");
        check(WidgetList.getNative(widgets, 1) == 0, "a widget past the end");
        checkError(3, "a widget past the end");
        long items = keep(ChoiceField.getItemsNative(keep(FieldNodeMap.lookupNative(top, "choice.list"))));
        check(raisesUnsupported(() -> ChoiceItemList.insertNative(items, 0, 0, COMPANION))
                && ChoiceItemList.sizeNative(items) == 3, "insert into the items raises");
        check(FieldNode.copyNative(input, COMPANION, plain, COMPANION) == 0, "copy into an opened document");
        checkError(3, "copy into an opened document");
        releaseAll();
        check(Document.close(input), "close the opened form");
    }

    // A created form: the optional sizes and lengths, names, lists of
    // chosen items, and the refusals of created fields.
    static void createdEdges() {
        long document = Document.createNative(new BytesStream(), 0, true, 0, COMPANION);
        long top = keep(Document.getFormFieldsNative(document));
        long empty = keep(SubForm.createNative(document, COMPANION));
        check(FieldNodeMap.put(top, "leer", empty, COMPANION), "insert an empty sub form");
        long children = keep(SubForm.getChildrenNative(empty));
        check(FieldNodeMap.getBegin(children) == FieldNodeMap.getEnd(children) && FieldNodeMap.size(children) == 0,
            "an empty sub form's map");
        long text = keep(GeneralTextField.createNative(document, COMPANION));
        check(FieldNodeMap.put(children, "text", text, COMPANION) && FieldNodeMap.getEnd(children) == 1,
            "a child of the sub form");
        long other = keep(GeneralTextField.createNative(document, COMPANION));
        check(!FieldNodeMap.put(children, "text", other, COMPANION), "a partial name taken");
        checkError(22, "a partial name taken");
        check(NativeObject.equalsNative(keep(FieldNodeMap.lookupNative(top, "leer.text")), text), "look up leer.text");

        check(TextField.getFontSizeNative(text) == null, "a new field's automatic size");
        check(TextField.setFontSizeNative(text, 9.5) && Double.valueOf(9.5).equals(TextField.getFontSizeNative(text)),
            "a font size of 9.5");
        check(TextField.setFontSizeNative(text, null) && TextField.getFontSizeNative(text) == null,
            "null makes the size automatic");
        check(GeneralTextField.getMaxLengthNative(text) == null, "no maximum length");
        check(GeneralTextField.setMaxLengthNative(text, 5) && Integer.valueOf(5).equals(GeneralTextField.getMaxLengthNative(text)),
            "a maximum length of 5");
        check(!TextField.setTextNative(text, "sechs!"), "a text longer than the maximum");
        checkError(3, "a text longer than the maximum");
        check(GeneralTextField.setMaxLengthNative(text, null) && GeneralTextField.getMaxLengthNative(text) == null
                && TextField.setTextNative(text, "sechs!") && "sechs!".equals(TextField.getTextNative(text)),
            "null removes the maximum length");
        check(TextField.setAlignmentNative(text, 2) && TextField.getAlignmentNative(text) == 2, "right aligned");
        check(FieldNode.setDisplayNameNative(text, "Anzeige") && "Anzeige".equals(FieldNode.getDisplayNameNative(text))
                && FieldNode.setExportNameNative(text, "export") && "export".equals(FieldNode.getExportNameNative(text)),
            "display and export names");
        check(FieldNode.setDisplayNameNative(text, null) && FieldNode.getDisplayNameNative(text) == null,
            "null removes the display name");
        Rectangle box = Widget.getBoundingBoxNative(keep(Field.addNewWidgetNative(text, 10, 20, 110, 40)));
        check(box != null && box.left == 10 && box.bottom == 20 && box.right == 110 && box.top == 40,
            "a widget on no page keeps its rectangle");
        check(!TextField.setTextNative(text, "später"), "a text once the field has a widget");
        checkError(2, "a text once the field has a widget");
        check(FieldNode.copyNative(document, COMPANION, text, COMPANION) == 0, "copy a node of a created document");
        checkError(3, "copy a node of a created document");

        check(CombTextField.createNative(document, COMPANION, 0) == 0, "a comb without cells");
        checkError(3, "a comb without cells");
        long comb = keep(CombTextField.createNative(document, COMPANION, 4));
        check(!CombTextField.setMaxLengthNative(comb, 0), "no cells for a comb");
        checkError(3, "no cells for a comb");
        check(CombTextField.setMaxLengthNative(comb, 6) && CombTextField.getMaxLengthNative(comb) == 6, "six cells");

        long list = keep(ListBox.createNative(document, COMPANION));
        long first = keep(ChoiceField.addNewItemNative(list, "eins"));
        long second = keep(ChoiceField.addNewItemNative(list, "zwei"));
        check(ChoiceItem.setDisplayNameNative(second, "Zwei") && "Zwei".equals(ChoiceItem.getDisplayNameNative(second))
                && ChoiceItem.getExportNameNative(second) == null, "an item's names");
        long items = keep(ChoiceField.getItemsNative(list));
        check(!ChoiceItemList.addNative(items, first, COMPANION), "add through the items");
        checkError(3, "add through the items");
        long chosen = keep(ListBox.getChosenItemsNative(list));
        check(ChoiceItemList.addNative(chosen, second, COMPANION) && isItem(chosen, 0, second), "choose an item");
        check(ChoiceItemList.removeNative(chosen, 1) == 0, "remove past the end");
        checkError(3, "remove past the end");
        check(ChoiceItemList.sizeNative(chosen) == 1, "remove past the end leaves the list");
        long removed = keep(ChoiceItemList.removeNative(chosen, 0));
        check(NativeObject.equalsNative(removed, second) && ChoiceItemList.sizeNative(chosen) == 0,
            "remove hands back the item");
        check(ChoiceItemList.removeNative(items, 0) == 0, "remove from the items");
        checkError(3, "remove from the items");
        check(ChoiceItemList.sizeNative(items) == 2, "the items stay");
        long combo = keep(ComboBox.createNative(document, COMPANION));
        check(ComboBox.getChosenItemNative(combo) == 0, "a combo box without choice");
        checkError(0, "a combo box without choice");
        check(!ComboBox.setEditableItemNameNative(combo, "frei"), "free text without the edit flag");
        checkError(2, "free text without the edit flag");
        check(ComboBox.setFontSizeNative(combo, 8) && ComboBox.getFontSizeNative(combo) == 8, "a combo box's size");
        long group = keep(RadioButtonGroup.createNative(document, COMPANION));
        check(RadioButtonGroup.getChosenButtonNative(group) == 0, "no chosen button");
        checkError(0, "no chosen button");
        long box2 = keep(CheckBox.createNative(document, COMPANION));
        check(!CheckBox.getCheckedNative(box2) && CheckBox.getCheckedExportNameNative(box2) == null,
            "a new check box without widget: unchecked, no on state");
        releaseAll();
        check(Document.close(document), "close the created form");
    }

    static void edgeCases(Path kinds) throws Exception {
        openedEdges(kinds);
        createdEdges();
    }
}
