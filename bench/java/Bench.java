package binding;

import java.io.FileInputStream;
import java.io.IOException;

// The peer of the stream bridge's benchmark: a Java program reading a file
// with FileInputStream in pieces of the same size.
public class Bench {
    public static long readAll(String path, int piece) throws IOException {
        byte[] buffer = new byte[piece];
        long total = 0;
        try (FileInputStream in = new FileInputStream(path)) {
            for (int n; (n = in.read(buffer, 0, piece)) > 0;) total += n;
        }
        return total;
    }
}
