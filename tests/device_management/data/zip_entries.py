# Prints the entries of a ZIP archive as JSON {name: hex of the bytes}, read with Python's own zipfile
# module; exits non-zero when the archive is damaged.
import json
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    if archive.testzip() is not None:
        sys.exit("damaged entry")
    print(json.dumps({info.filename: archive.read(info).hex() for info in archive.infolist()}))
