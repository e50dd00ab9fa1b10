import java.io.IOException;
import java.io.RandomAccessFile;

/**
 * A file as the library reads and writes streams: the five methods below,
 * called on the thread that called the library. A method that throws counts
 * as failed.
 */
public class FileStream implements AutoCloseable {
    private final RandomAccessFile file;

    /** mode "r" reads the file, "rw" writes it anew. */
    public FileStream(String path, String mode) throws IOException {
        file = new RandomAccessFile(path, mode);
        if (mode.equals("rw")) file.setLength(0);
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

    /** The count read, -1 at the end of the file. */
    public int read(byte[] buffer, int offset, int length) throws IOException {
        return file.read(buffer, offset, length);
    }

    public void write(byte[] buffer, int offset, int length) throws IOException {
        file.write(buffer, offset, length);
    }

    @Override
    public void close() throws IOException {
        file.close();
    }
}
