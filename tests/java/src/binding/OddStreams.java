package binding;

import java.io.IOException;

// Java streams that misbehave in the ways a bridge must survive.
public class OddStreams {
    // Every method throws.
    public static class Throwing {
        public long getLength() throws IOException {
            throw new IOException("length");
        }

        public boolean seek(long position) throws IOException {
            throw new IOException("seek");
        }

        public long tell() throws IOException {
            throw new IOException("tell");
        }

        public int read(byte[] buffer, int offset, int length) throws IOException {
            throw new IOException("read");
        }

        public void write(byte[] buffer, int offset, int length) throws IOException {
            throw new IOException("write");
        }
    }

    // Claims to have read more than it was asked for.
    public static class Greedy extends Throwing {
        @Override
        public int read(byte[] buffer, int offset, int length) {
            return length + 1;
        }
    }

    // At its end at once.
    public static class Empty extends Throwing {
        @Override
        public int read(byte[] buffer, int offset, int length) {
            return -1;
        }
    }

    // No write method: not a stream.
    public static class NoWrite {
        public long getLength() {
            return 0;
        }

        public boolean seek(long position) {
            return true;
        }

        public long tell() {
            return 0;
        }

        public int read(byte[] buffer, int offset, int length) {
            return -1;
        }
    }
}
