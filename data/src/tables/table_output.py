# The one writer of the generated tables: a file is written whole or not at all (a temporary file beside
# the target, flushed and synced, then renamed over it), so a failed run never leaves half a table.
import os
import tempfile


def write_lines(path, lines, encoding='cp932'):
    """Writes the lines, each ended by LF, in `encoding`."""
    write_whole(path, ''.join(line + '\n' for line in lines).encode(encoding))


def write_whole(path, data):
    """Writes the bytes whole or not at all."""
    folder = os.path.dirname(path) or '.'
    fd, temporary = tempfile.mkstemp(prefix='.' + os.path.basename(path) + '.', dir=folder)
    try:
        with os.fdopen(fd, 'wb') as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
