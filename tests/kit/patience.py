"""The test kit's patience for the Python checks: how long any wait allows the state it waits for to come
about, in seconds. As in the C++ kit (patience.h): 60 s, or QL_TEST_PATIENCE_MS."""

import os


def _patience_s():
    try:
        ms = int(os.environ.get("QL_TEST_PATIENCE_MS", ""))
    except ValueError:
        ms = 0
    return ms / 1000 if ms > 0 else 60.0


PATIENCE_S = _patience_s()
