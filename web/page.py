#!/usr/bin/env python3
"""The page's files beside the program in the web build: index.html with the
sizes of the files it loads, the manifest with the game's icons and favicon.ico
drawn by the native build, the service worker with this version's files, and a
brotli and a gzip copy of every file that shrinks by them.

Usage: web/page.py SOURCE_DIR BUILD_DIR ICON_DIR"""
import gzip
import hashlib
import json
import shutil
import struct
import subprocess
import sys
from pathlib import Path

LOADED = ['tak_jr.wasm', 'tak_jr.data']
PROGRAM = ['tak_jr.js'] + LOADED
FAVICON_SIZES = [16, 24, 32, 48]


def favicon(pngs):
    """An ICO file holding the PNG images as they are."""
    header = struct.pack('<HHH', 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, images = b'', b''
    for size, png in pngs:
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(png), offset + len(images))
        images += png
    return header + entries + images


def brotli(data):
    return subprocess.run(['brotli', '-q', '11', '-c'], input=data, capture_output=True, check=True).stdout


def compressed_copies(path):
    """NAME.br and NAME.gz beside the file where they are smaller by a tenth."""
    data = path.read_bytes()
    for suffix, packed in (('.br', brotli(data)), ('.gz', gzip.compress(data, 9, mtime=0))):
        copy = path.with_name(path.name + suffix)
        if len(packed) < len(data) * 0.9:
            copy.write_bytes(packed)
        else:
            copy.unlink(missing_ok=True)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[-1])
    source, build, icon_dir = (Path(arg) for arg in sys.argv[1:])
    for name in PROGRAM:
        if not (build / name).is_file():
            sys.exit(f'page: {build / name} is missing')

    sizes = json.dumps({name: (build / name).stat().st_size for name in LOADED})
    (build / 'index.html').write_text((source / 'index.html').read_text().replace('@FILE_SIZES@', sizes))

    manifest = json.loads((source / 'manifest.webmanifest').read_text())
    shutil.copyfile(source / 'manifest.webmanifest', build / 'manifest.webmanifest')
    icon = lambda size: icon_dir / f'tak_jr_{size}.png'
    needed = [icon(size) for size in FAVICON_SIZES] + [icon_dir / Path(i['src']).name for i in manifest['icons']]
    missing = [str(path) for path in needed if not path.is_file()]
    if missing:
        sys.exit('page: the icons are missing (the native build draws them: target icons): ' + ', '.join(missing))
    (build / 'icons').mkdir(exist_ok=True)
    for entry in manifest['icons']:
        shutil.copyfile(icon_dir / Path(entry['src']).name, build / entry['src'])
    (build / 'favicon.ico').write_bytes(favicon([(size, icon(size).read_bytes()) for size in FAVICON_SIZES]))

    files = ['index.html', *PROGRAM, 'manifest.webmanifest', 'favicon.ico'] + [i['src'] for i in manifest['icons']]
    version = hashlib.sha256()
    for name in files:
        version.update(name.encode() + b'\0' + (build / name).read_bytes())
    worker = (source / 'sw.js').read_text().replace('@VERSION@', version.hexdigest()[:16])
    (build / 'sw.js').write_text(worker.replace('@FILES@', json.dumps(['./', *files])))

    for name in files + ['sw.js']:
        compressed_copies(build / name)


if __name__ == '__main__':
    main()
