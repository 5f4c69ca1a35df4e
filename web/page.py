#!/usr/bin/env python3
"""The site in a folder of its own, all a web host needs and nothing else: the
program's files from the web build, index.html with the sizes of the files it
loads, the manifest with the game's icons drawn by the native build (and a
maskable one made here from them), favicon.ico, the service worker with this
version's files, and a brotli and a gzip copy of every file that shrinks by
them. Files of an earlier build that the site no longer has are removed.

Usage: web/page.py SOURCE_DIR BUILD_DIR ICON_DIR SITE_DIR"""
import gzip
import hashlib
import json
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

LOADED = ['tak_jr.wasm', 'tak_jr.data']
PROGRAM = ['tak_jr.js'] + LOADED
FAVICON_SIZES = [16, 24, 32, 48]
PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'


def favicon(pngs):
    """An ICO file holding the PNG images as they are."""
    header = struct.pack('<HHH', 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, images = b'', b''
    for size, png in pngs:
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(png), offset + len(images))
        images += png
    return header + entries + images


def png_chunks(data):
    """The chunks of a PNG file as (type, body) pairs."""
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError('no PNG file')
    at, chunks = len(PNG_SIGNATURE), []
    while at + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        chunks.append((kind, data[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks


def png_chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def unfiltered_rows(raw, width, height):
    """The rows of an 8-bit indexed image with their filters undone."""
    rows, previous, at = [], bytearray(width), 0
    for _ in range(height):
        kind, row = raw[at], bytearray(raw[at + 1:at + 1 + width])
        at += 1 + width
        for x in range(width):
            left = row[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return rows


def maskable(icon, side, background):
    """The icon (8-bit indexed, index 0 transparent) in the middle of a square of side
    pixels in the background colour: within the middle fifth a launcher's mask keeps."""
    chunks = png_chunks(icon)
    width, height, depth, colour = struct.unpack('>IIBB', chunks[0][1][:10])
    if depth != 8 or colour != 3 or width * 2 > side or height * 2 > side:
        raise ValueError(f'an icon of {width} x {height} pixels, depth {depth}, colour type {colour}')
    palette = bytearray(next(body for kind, body in chunks if kind == b'PLTE'))
    palette[0:3] = bytes.fromhex(background.lstrip('#'))
    rows = unfiltered_rows(zlib.decompress(b''.join(body for kind, body in chunks if kind == b'IDAT')), width, height)
    left, top = (side - width) // 2, (side - height) // 2
    empty = bytes(side)
    image = b''.join(b'\0' + (rows[y - top].rjust(left + width, b'\0').ljust(side, b'\0')
                              if top <= y < top + height else empty) for y in range(side))
    header = struct.pack('>IIBBBBB', side, side, 8, 3, 0, 0, 0)
    return (PNG_SIGNATURE + png_chunk(b'IHDR', header) + png_chunk(b'PLTE', bytes(palette)) +
            png_chunk(b'IDAT', zlib.compress(image, 9)) + png_chunk(b'IEND', b''))


def brotli(data):
    return subprocess.run(['brotli', '-q', '11', '-c'], input=data, capture_output=True, check=True).stdout


def compressed_copies(path):
    """NAME.br and NAME.gz beside the file where they are smaller by a tenth; the
    sizes of the file and of its copies by their Content-Encoding."""
    data = path.read_bytes()
    sizes = {'identity': len(data)}
    for suffix, encoding, packed in (('.br', 'br', brotli(data)), ('.gz', 'gzip', gzip.compress(data, 9, mtime=0))):
        copy = path.with_name(path.name + suffix)
        if len(packed) < len(data) * 0.9:
            copy.write_bytes(packed)
            sizes[encoding] = len(packed)
        else:
            copy.unlink(missing_ok=True)
    return sizes


def icons(icon_dir, site, manifest):
    """The manifest's icons and favicon.ico into the site; their names."""
    icon = lambda size: icon_dir / f'tak_jr_{size}.png'
    drawn = [i for i in manifest['icons'] if i.get('purpose') != 'maskable']
    needed = [icon(size) for size in FAVICON_SIZES] + [icon_dir / Path(i['src']).name for i in drawn]
    missing = [str(path) for path in needed if not path.is_file()]
    if missing:
        sys.exit('page: the icons are missing (the native build draws them: target icons): ' + ', '.join(missing))
    (site / 'icons').mkdir(exist_ok=True)
    for entry in manifest['icons']:
        if entry in drawn:
            shutil.copyfile(icon_dir / Path(entry['src']).name, site / entry['src'])
            continue
        side = int(entry['sizes'].split('x')[0])
        try:
            made = maskable(icon(side // 2).read_bytes(), side, manifest['theme_color'])
        except (OSError, ValueError) as error:
            sys.exit(f'page: no maskable icon from {icon(side // 2)}: {error}')
        (site / entry['src']).write_bytes(made)
    (site / 'favicon.ico').write_bytes(favicon([(size, icon(size).read_bytes()) for size in FAVICON_SIZES]))
    return ['favicon.ico'] + [i['src'] for i in manifest['icons']]


def remove_others(site, kept):
    """Everything in the site that is not one of the kept files or their copies."""
    kept = {name + suffix for name in kept for suffix in ('', '.br', '.gz')}
    for path in sorted(site.rglob('*'), reverse=True):
        name = path.relative_to(site).as_posix()
        if path.is_dir():
            if not any(path.iterdir()):
                path.rmdir()
        elif name not in kept:
            path.unlink()


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.splitlines()[-1])
    source, build, icon_dir, site = (Path(arg) for arg in sys.argv[1:])
    for name in PROGRAM:
        if not (build / name).is_file():
            sys.exit(f'page: {build / name} is missing')
    site.mkdir(parents=True, exist_ok=True)
    for name in PROGRAM:
        shutil.copyfile(build / name, site / name)

    sizes = json.dumps({name: compressed_copies(site / name) for name in LOADED})
    (site / 'index.html').write_text((source / 'index.html').read_text().replace('@FILE_SIZES@', sizes))
    manifest = json.loads((source / 'manifest.webmanifest').read_text())
    shutil.copyfile(source / 'manifest.webmanifest', site / 'manifest.webmanifest')
    files = ['index.html', *PROGRAM, 'manifest.webmanifest'] + icons(icon_dir, site, manifest)

    version = hashlib.sha256()
    for name in files:
        version.update(name.encode() + b'\0' + (site / name).read_bytes())
    worker = (source / 'sw.js').read_text().replace('@VERSION@', version.hexdigest()[:16])
    (site / 'sw.js').write_text(worker.replace('@FILES@', json.dumps(['./', *files])))

    for name in files + ['sw.js']:
        if name not in LOADED:
            compressed_copies(site / name)
    remove_others(site, files + ['sw.js'])


if __name__ == '__main__':
    main()
