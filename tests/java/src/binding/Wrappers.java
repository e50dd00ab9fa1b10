package binding;

import java.util.EnumSet;

// Classes of the shapes the wrapper and enumeration routines look up.
public class Wrappers {
    public static class Wrapper {
        public long _handle;

        public Wrapper() {}

        public static Wrapper createDynamicObject(long handle) {
            Wrapper wrapper = new Wrapper();
            wrapper._handle = handle;
            return wrapper;
        }
    }

    public static class SubWrapper extends Wrapper {
        public SubWrapper() {}
    }

    public static class Owner {
        public Object cache;
    }

    public enum Color {
        RED(1), GREEN(2), BLUE(4);

        private final int value;

        Color(int value) {
            this.value = value;
        }

        public int getValue() {
            return value;
        }

        public static Color fromValue(int value) {
            for (Color color : values())
                if (color.value == value) return color;
            return null;
        }
    }

    public static class ColorSet {
        public static EnumSet<Color> getEnumSet(int flags, Class<Color> klass) {
            EnumSet<Color> set = EnumSet.noneOf(klass);
            for (Color color : klass.getEnumConstants())
                if ((flags & color.getValue()) != 0) set.add(color);
            return set;
        }
    }
}
