package binding;

import com.calvorin.gantrel.internal.NativeObject;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;

// Java threads releasing the handles given to them, as wrappers dropped on
// threads of their own release theirs.
public final class HandleDropper {
    // Tells a thread to stop; natives hand out no handle 0.
    private static final long STOP = 0;
    private final BlockingQueue<Long> handles = new LinkedBlockingQueue<>();
    private final Thread[] threads;

    public HandleDropper(int count) {
        threads = new Thread[count];
        for (int i = 0; i < count; ++i) {
            threads[i] = new Thread(this::releaseUntilStopped, "dropper-" + i);
            threads[i].start();
        }
    }

    private void releaseUntilStopped() {
        try {
            for (long handle = handles.take(); handle != STOP; handle = handles.take()) NativeObject.finalize(handle);
        } catch (InterruptedException stopped) {
            Thread.currentThread().interrupt();
        }
    }

    public void drop(long handle) {
        handles.add(handle);
    }

    // Waits until every handle dropped is released.
    public void finish() throws InterruptedException {
        for (int i = 0; i < threads.length; ++i) handles.add(STOP);
        for (Thread thread : threads) thread.join();
    }
}
