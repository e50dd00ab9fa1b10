package binding;

import java.io.IOException;
import java.util.Arrays;

// A Java stream over a byte array that grows as it is written, and streams
// over it that fail part of the way.
public class BytesStream {
    private byte[] bytes;
    private int length;
    private int position;

    public BytesStream(byte[] content) {
        bytes = content.clone();
        length = content.length;
    }

    public BytesStream() {
        this(new byte[0]);
    }

    public byte[] bytes() {
        return Arrays.copyOf(bytes, length);
    }

    public long getLength() {
        return length;
    }

    public boolean seek(long to) {
        if (to < 0 || to > length) return false;
        position = (int) to;
        return true;
    }

    public long tell() {
        return position;
    }

    public int read(byte[] buffer, int offset, int count) throws IOException {
        if (position >= length) return -1;
        int n = Math.min(count, length - position);
        System.arraycopy(bytes, position, buffer, offset, n);
        position += n;
        return n;
    }

    public void write(byte[] buffer, int offset, int count) throws IOException {
        if (position + count > bytes.length) bytes = Arrays.copyOf(bytes, Math.max(2 * bytes.length, position + count));
        System.arraycopy(buffer, offset, bytes, position, count);
        position += count;
        length = Math.max(length, position);
    }

    // Reads up to the limit, then throws.
    public static class BreaksOnRead extends BytesStream {
        private final long limit;

        public BreaksOnRead(byte[] content, long limit) {
            super(content);
            this.limit = limit;
        }

        @Override
        public int read(byte[] buffer, int offset, int count) throws IOException {
            if (tell() + count > limit) throw new IOException("read broke at " + tell());
            return super.read(buffer, offset, count);
        }
    }

    // Every write throws.
    public static class BreaksOnWrite extends BytesStream {
        @Override
        public void write(byte[] buffer, int offset, int count) throws IOException {
            throw new IOException("disk full");
        }
    }
}
