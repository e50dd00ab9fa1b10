package binding;

import java.io.IOException;
import java.io.RandomAccessFile;

// A Java stream over a file, as a host hands one to the library.
public class FileStream {
    private final RandomAccessFile file;

    public FileStream(String path) throws IOException {
        this(path, "rw");
    }

    public FileStream(String path, String mode) throws IOException {
        file = new RandomAccessFile(path, mode);
    }

    public void close() throws IOException {
        file.close();
    }

    public long getLength() throws IOException {
        return file.length();
    }

    public boolean seek(long position) throws IOException {
        file.seek(position);
        return true;
    }

    public long tell() throws IOException {
        return file.getFilePointer();
    }

    public int read(byte[] buffer, int offset, int length) throws IOException {
        return file.read(buffer, offset, length);
    }

    public void write(byte[] buffer, int offset, int length) throws IOException {
        file.write(buffer, offset, length);
    }
}
