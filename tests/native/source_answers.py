"""The peers' answers about the source documents, shared by the checks
that ask the same peer the same of the same file, as check_support.cmake's
source_answer shares them between the CMake steps: each answer is kept in
the folder CVRN_ANSWERS names, by the file's content and the command, and a
lock lets the first check to come compute it while the others wait."""
import fcntl
import hashlib
import os
import subprocess


def answer(command, source, timeout=None):
    """What command prints (bytes) about the file source, its errors left
    out; run here each time when no folder is named."""
    folder = os.environ.get("CVRN_ANSWERS")
    if not folder:
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout,
                              check=False).stdout
    with open(source, "rb") as file:
        content = hashlib.sha1(file.read()).hexdigest()
    entry = os.path.join(folder, hashlib.sha1(";".join([content] + command).encode()).hexdigest())
    os.makedirs(folder, exist_ok=True)
    with open(entry + ".lock", "a") as lock:
        fcntl.lockf(lock, fcntl.LOCK_EX)
        if not os.path.exists(entry + ".status"):
            with open(entry + ".output", "wb") as output:
                status = subprocess.run(command, stdout=output, stderr=subprocess.DEVNULL, timeout=timeout,
                                        check=False).returncode
            # The status is written last, whole: without it the entry is incomplete.
            with open(entry + ".partial", "w") as partial:
                partial.write(str(status))
            os.rename(entry + ".partial", entry + ".status")
        with open(entry + ".output", "rb") as output:
            return output.read()
