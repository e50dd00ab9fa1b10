package binding;

import com.calvorin.gantrel.Sdk;
import com.calvorin.gantrel.geometry.real.AffineTransform;
import com.calvorin.gantrel.geometry.real.Point;
import com.calvorin.gantrel.geometry.real.Quadrilateral;
import com.calvorin.gantrel.geometry.real.QuadrilateralList;
import com.calvorin.gantrel.internal.NativeBase;
import com.calvorin.gantrel.internal.NativeObject;
import java.util.Arrays;
import java.util.Random;

// The natives of the root, internal and geometry packages as a Java host
// calls them, against the shared library named by -Dcvrn.library.
public class JavaBindingTest {
    private static int failures = 0;

    static int failures() {
        return failures;
    }

    static void check(boolean condition, String what) {
        if (!condition) {
            failures++;
            System.err.println("FAILED: " + what);
        }
    }

    static void checkError(int code, String what) {
        int actual = NativeBase.getLastErrorCode();
        check(actual == code, what + ": code " + actual + ", expected " + code);
    }

    public static void main(String[] args) {
        System.load(System.getProperty("cvrn.library"));
        lastError();
        initialization();
        handles();
        quadrilateralLists();
        transformsAgainstAwt();
        transformFailures();
        if (failures > 0) {
            System.err.println(failures + " checks failed");
            System.exit(1);
        }
        System.out.println("all checks passed");
    }

    static void lastError() {
        String[][] cases = {
            {"3", "Ünïcødé ✓ \uD834\uDD1E"},
            {"16", ""},
            {"10", "plain"},
        };
        for (String[] c : cases) {
            int code = Integer.parseInt(c[0]);
            NativeBase.setLastError(code, c[1]);
            checkError(code, "setLastError " + c[1]);
            String message = NativeBase.getLastErrorMessage();
            // The empty message is no message: the code's own text then.
            if (!c[1].isEmpty()) check(c[1].equals(message), "message round trip " + c[1] + " gave " + message);
        }
        NativeBase.setLastError(5, null);
        checkError(5, "null message keeps the code");
        check(!"plain".equals(NativeBase.getLastErrorMessage()), "null message replaces the old message");
        // A zero unit would cut the text: refused before the C call.
        NativeBase.setLastError(7, "before\u0000after");
        checkError(3, "text holding U+0000");
        check("The text contains a zero character.".equals(NativeBase.getLastErrorMessage()),
                "message of a text holding U+0000");
    }

    static void initialization() {
        for (int i = 0; i < 3; i++) NativeBase.initialize();
        NativeBase.setLastError(6, "kept");
        String version = Sdk.getVersionNative();
        check("1.11.0.0".equals(version), "version " + version);
        check(version.equals(Sdk.getVersionNative()), "same version on every call");
        checkError(6, "the version leaves the last error");
        String producer = Sdk.getProducerFullNameNative();
        check(producer != null && producer.contains("1.11.0.0"), "producer " + producer);
        for (int i = 0; i < 3; i++) NativeBase.uninitialize();
    }

    static void handles() {
        long list = QuadrilateralList.newNative();
        long other = QuadrilateralList.newNative();
        check(list != 0 && other != 0, "new lists");
        check(NativeObject.equalsNative(list, list), "a handle equals itself");
        check(!NativeObject.equalsNative(list, other), "two lists differ");
        check(!NativeObject.equalsNative(list, 0) && !NativeObject.equalsNative(0, list), "null handle equals nothing");
        check(NativeObject.hashCodeNative(list) == NativeObject.hashCodeNative(list), "stable hash code");
        check(NativeObject.hashCodeNative(0) == 0, "hash code of the null handle");
        NativeObject.addRef(list);
        NativeObject.finalize(list);
        check(QuadrilateralList.sizeNative(list) == 0, "the list lives on its first reference");
        NativeObject.finalize(list);
        NativeObject.finalize(other);
        NativeObject.finalize(0);
        NativeObject.addRef(0);
    }

    static double[] quad(int seed) {
        double[] q = new double[8];
        for (int i = 0; i < 8; i++) q[i] = seed * 10 + i;
        return q;
    }

    static boolean add(long list, double[] q) {
        return QuadrilateralList.addNative(list, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    }

    static Quadrilateral set(long list, int index, double[] q) {
        return QuadrilateralList.setNative(list, index, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    }

    static void quadrilateralLists() {
        long list = QuadrilateralList.newNative();
        for (int i = 0; i < 3; i++) check(add(list, quad(i)), "add " + i);
        check(QuadrilateralList.sizeNative(list) == 3, "size after adds");
        check(Arrays.equals(QuadrilateralList.getNative(list, 1).values(), quad(1)), "get 1");

        int[] outside = {-1, 3, Integer.MAX_VALUE, Integer.MIN_VALUE};
        for (int index : outside) {
            NativeBase.setLastError(0, null);
            check(QuadrilateralList.getNative(list, index) == null, "get " + index);
            checkError(3, "get " + index);
            check(set(list, index, quad(9)) == null, "set " + index);
            checkError(3, "set " + index);
            check(QuadrilateralList.removeNative(list, index) == null, "remove " + index);
            checkError(3, "remove " + index);
            check(QuadrilateralList.sizeNative(list) == 3, "size after " + index);
        }
        for (int i = 0; i < 3; i++)
            check(Arrays.equals(QuadrilateralList.getNative(list, i).values(), quad(i)), "unchanged " + i);

        check(Arrays.equals(set(list, 2, quad(7)).values(), quad(2)), "set answers the replaced one");
        check(Arrays.equals(QuadrilateralList.getNative(list, 2).values(), quad(7)), "set stored the new one");
        check(Arrays.equals(QuadrilateralList.removeNative(list, 0).values(), quad(0)), "remove answers the removed one");
        check(QuadrilateralList.sizeNative(list) == 2, "size after remove");

        try {
            QuadrilateralList.insertNative(list, 0, 1, 2, 3, 4, 5, 6, 7, 8);
            check(false, "insert raises");
        } catch (UnsupportedOperationException expected) {
            check(expected.getMessage() == null, "insert raises without message");
        }
        check(QuadrilateralList.sizeNative(list) == 2, "insert changes nothing");

        check(QuadrilateralList.clearNative(list), "clear");
        check(QuadrilateralList.sizeNative(list) == 0, "size after clear");
        NativeObject.finalize(list);

        check(QuadrilateralList.sizeNative(0) == -1, "size of the null handle");
        checkError(2, "size of the null handle");
    }

    static java.awt.geom.AffineTransform awt(AffineTransform t) {
        return new java.awt.geom.AffineTransform(t.a, t.b, t.c, t.d, t.e, t.f);
    }

    static boolean close(double[] actual, double[] expected) {
        for (int i = 0; i < actual.length; i++) {
            double scale = Math.max(1, Math.abs(expected[i]));
            if (Math.abs(actual[i] - expected[i]) > 1e-12 * scale) return false;
        }
        return true;
    }

    static double[] values(java.awt.geom.AffineTransform t) {
        return new double[] {t.getScaleX(), t.getShearY(), t.getShearX(), t.getScaleY(), t.getTranslateX(),
            t.getTranslateY()};
    }

    static double[] mapped(java.awt.geom.AffineTransform t, double[] points) {
        double[] out = new double[points.length];
        t.transform(points, 0, out, 0, points.length / 2);
        return out;
    }

    interface Change {
        boolean apply(AffineTransform ours, java.awt.geom.AffineTransform theirs) throws Exception;
    }

    static void transformsAgainstAwt() {
        Random random = new Random(20261219);
        String[] names = {"translate", "scale", "rotate", "rotate about a centre", "skew", "concatenate", "invert"};
        for (int round = 0; round < 200; round++) {
            double[] m = new double[6];
            for (int i = 0; i < 6; i++) m[i] = random.nextDouble() * 20 - 10;
            double x = random.nextDouble() * 100 - 50, y = random.nextDouble() * 100 - 50;
            double angle = random.nextDouble() * 720 - 360, s = random.nextDouble() * 4 + 0.1;
            double[] o = new double[6];
            for (int i = 0; i < 6; i++) o[i] = random.nextDouble() * 4 - 2;
            Change[] changes = {
                (t, j) -> { j.translate(x, y); return t.translateNative(x, y); },
                (t, j) -> { j.scale(s, -s / 2); return t.scaleNative(s, -s / 2); },
                (t, j) -> { j.rotate(Math.toRadians(angle)); return t.rotateNative(angle, false, x, y); },
                (t, j) -> { j.rotate(Math.toRadians(angle), x, y); return t.rotateNative(angle, true, x, y); },
                (t, j) -> {
                    double alpha = angle / 8, beta = -angle / 9;
                    j.shear(Math.tan(Math.toRadians(beta)), Math.tan(Math.toRadians(alpha)));
                    return t.skewNative(alpha, beta);
                },
                (t, j) -> {
                    j.concatenate(new java.awt.geom.AffineTransform(o[0], o[1], o[2], o[3], o[4], o[5]));
                    return t.concatenateNative(o[0], o[1], o[2], o[3], o[4], o[5]);
                },
                (t, j) -> { j.invert(); return t.invertNative(); },
            };
            for (int k = 0; k < changes.length; k++) {
                AffineTransform ours = new AffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
                java.awt.geom.AffineTransform theirs = awt(ours);
                try {
                    check(changes[k].apply(ours, theirs), names[k] + " succeeds");
                } catch (Exception e) {
                    check(false, names[k] + ": " + e);
                }
                check(close(ours.values(), values(theirs)), names[k] + " of " + Arrays.toString(m));
            }

            AffineTransform t = new AffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
            java.awt.geom.AffineTransform j = awt(t);
            Point p = t.transformPointNative(x, y);
            check(close(new double[] {p.x, p.y}, mapped(j, new double[] {x, y})), "point");
            double l = -x, b = -y, r = x + 5, top = y + 7;
            Quadrilateral corners = t.transformRectangleNative(l, b, r, top);
            check(close(corners.values(), mapped(j, new double[] {l, b, r, b, r, top, l, top})), "rectangle");
            double[] q = quad(round % 5);
            Quadrilateral mappedQuad = t.transformQuadrilateralNative(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
            check(close(mappedQuad.values(), mapped(j, q)), "quadrilateral");
            check(Arrays.equals(t.values(), m), "mapping leaves the fields");
        }
        AffineTransform identity = AffineTransform.getIdentityNative();
        check(Arrays.equals(identity.values(), new double[] {1, 0, 0, 1, 0, 0}), "identity");
    }

    static void transformFailures() {
        double[][] invalid = {
            {0, 0, 1, 1, 0, 0},  // singular
            {1, 0, 0, 1, Double.NaN, 0},
            {1, 0, 0, 1, 0, Double.POSITIVE_INFINITY},
        };
        for (double[] m : invalid) {
            String name = Arrays.toString(m);
            Change[] changes = {
                (t, j) -> t.translateNative(1, 2), (t, j) -> t.scaleNative(2, 2),
                (t, j) -> t.rotateNative(30, true, 1, 1), (t, j) -> t.skewNative(10, 10),
                (t, j) -> t.concatenateNative(1, 0, 0, 1, 0, 0), (t, j) -> t.invertNative(),
            };
            for (Change change : changes) {
                AffineTransform t = new AffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
                try {
                    check(!change.apply(t, null), "fails on " + name);
                } catch (Exception e) {
                    check(false, e.toString());
                }
                checkError(2, "invalid transform " + name);
                check(Arrays.equals(t.values(), m), "fields kept on " + name);
            }
            AffineTransform t = new AffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
            check(t.transformPointNative(1, 1) == null, "no point from " + name);
            check(t.transformRectangleNative(0, 0, 1, 1) == null, "no rectangle from " + name);
        }
        AffineTransform t = new AffineTransform(1, 0, 0, 1, 0, 0);
        check(!t.skewNative(90, 0), "skew at the pole");
        checkError(3, "skew at the pole");
        check(!t.concatenateNative(0, 0, 0, 0, 0, 0), "concatenate an invalid transform");
        checkError(3, "concatenate an invalid transform");
        check(Arrays.equals(t.values(), new double[] {1, 0, 0, 1, 0, 0}), "identity kept");
    }
}
