#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1: a file is sent as its brotli (NAME.br)
or gzip (NAME.gz) copy made at build time, with its Content-Encoding, where the
browser takes that encoding; the browser asks again each time (no-cache), so a
new build is seen at once. Port 0 takes a free port; the address goes to stdout.

Usage: scripts/serve.py DIR [PORT]"""
import os
import sys
import urllib.parse
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

SUFFIXES = {'br': '.br', 'gzip': '.gz'}


class Handler(SimpleHTTPRequestHandler):
    extensions_map = {
        **SimpleHTTPRequestHandler.extensions_map,
        '.js': 'text/javascript',
        '.wasm': 'application/wasm',
        '.data': 'application/octet-stream',
        '.webmanifest': 'application/manifest+json',
        '.ico': 'image/x-icon',
    }
    encoding = None

    def accepted(self):
        """The encodings the request takes, best first."""
        taken = set()
        for item in self.headers.get('Accept-Encoding', '').split(','):
            name, _, params = item.strip().partition(';')
            if params.replace(' ', '') not in ('q=0', 'q=0.0', 'q=0.00', 'q=0.000'):
                taken.add(name.strip().lower())
        return [encoding for encoding in SUFFIXES if encoding in taken]

    def translate_path(self, path):
        self.encoding = None
        plain = super().translate_path(path)
        if os.path.isdir(plain) and urllib.parse.urlsplit(path).path.endswith('/'):
            plain = os.path.join(plain, 'index.html')
        for encoding in self.accepted():
            if os.path.isfile(plain + SUFFIXES[encoding]):
                self.encoding = encoding
                return plain + SUFFIXES[encoding]
        return plain

    def guess_type(self, path):
        if self.encoding:
            path = path[:-len(SUFFIXES[self.encoding])]
        return super().guess_type(path)

    def end_headers(self):
        if self.encoding:
            self.send_header('Content-Encoding', self.encoding)
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()


def main():
    arguments = sys.argv[1:]
    if len(arguments) not in (1, 2) or (len(arguments) == 2 and not arguments[1].isdigit()):
        print('usage: scripts/serve.py DIR [PORT]', file=sys.stderr)
        sys.exit(2)
    if not os.path.isdir(arguments[0]):
        sys.exit(f'serve: {arguments[0]}: no such folder (make web builds the page)')
    folder, port = arguments[0], int(arguments[1]) if len(arguments) == 2 else 8000
    try:
        server = ThreadingHTTPServer(('127.0.0.1', port), partial(Handler, directory=folder))
    except OSError as error:
        sys.exit(f'serve: 127.0.0.1:{port}: {error.strerror}')
    with server:
        print(f'http://127.0.0.1:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
