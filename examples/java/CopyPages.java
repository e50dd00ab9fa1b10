import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import com.calvorin.gantrel.pdf.Document;
import com.calvorin.gantrel.pdf.PageCopyOptions;
import com.calvorin.gantrel.pdf.PageList;

/**
 * A Java host of libCalvorin_Gantrel: copies the pages of the PDF file
 * INPUT, with their content, into a new file OUTPUT.
 *
 *   java -Djava.library.path=PREFIX/lib CopyPages INPUT OUTPUT
 */
public class CopyPages {
    /** The library's last error for what failed. */
    static RuntimeException failure(String what) {
        return new RuntimeException(what + ": " + NativeBase.getLastErrorMessage() + " (code "
                                    + NativeBase.getLastErrorCode() + ")");
    }

    static long check(long handle, String what) {
        if (handle == 0) throw failure(what);
        return handle;
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.err.println("usage: CopyPages INPUT OUTPUT");
            System.exit(2);
        }
        System.loadLibrary("Calvorin_Gantrel");
        NativeBase.initialize();
        try (FileStream in = new FileStream(args[0], "r"); FileStream out = new FileStream(args[1], "rw")) {
            long input = check(Document.openNative(in, ""), "opening " + args[0]);
            long output = 0;
            try {
                output = check(Document.createNative(out, 0, true, 0, null), "creating " + args[1]);
                copy(input, output);
            } finally {
                // Closing gives the document's handle back: closed, it is
                // not released again.
                if (output != 0 && !Document.close(output)) throw failure("writing " + args[1]);
                Document.close(input);
            }
        }
    }

    static void copy(long input, long output) {
        long pages = 0, options = 0, copied = 0, target = 0;
        try {
            pages = check(Document.getPagesNative(input), "reading the pages");
            System.out.println("pages: " + PageList.sizeNative(pages));
            options = check(PageCopyOptions.newNative(), "making the copy options");
            copied = check(PageList.copyNative(output, null, pages, null, options, null), "copying the pages");
            target = check(Document.getPagesNative(output), "reading the new pages");
            if (!PageList.addRangeNative(target, copied, null)) throw failure("adding the pages");
            System.out.println("copied: " + PageList.sizeNative(target));
        } finally {
            for (long handle : new long[] {pages, options, copied, target})
                if (handle != 0) NativeObject.finalize(handle);
        }
    }
}
