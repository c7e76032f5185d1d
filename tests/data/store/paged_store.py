# A library store whose recommended list pages by the query: TOTAL books
# ("Book N", each with a cover at /cover/N.png: a 60 x 80 PNG), the page
# size the client asks for; the first request of page FAIL_PAGE is answered
# 503. Every list request is appended to requests.log in the folder; other
# paths are the folder's files.
import http.server
import os
import struct
import sys
import urllib.parse
import zlib

FOLDER = sys.argv[1]
TOTAL = 25
FAIL_PAGE = 2
failed = []


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=FOLDER, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path.startswith("/cover/"):
            n = int(url.path[len("/cover/"):].split(".")[0])
            return self.send_body(png(60, 80, (40 + n * 8 % 200, 90, 160)), "image/png")
        if not url.path.endswith("mobile.mvc") or query.get("api") != ["commendlist"]:
            return super().do_GET()
        page = int(query.get("page", ["1"])[0])
        size = int(query.get("pagesize", ["10"])[0])
        with open(os.path.join(FOLDER, "requests.log"), "a") as log:
            log.write("%d\n" % page)
        if page == FAIL_PAGE and not failed:
            failed.append(page)
            self.send_error(503)
            return
        origin = "http://" + self.headers["Host"]
        records = "".join(
            "<Record><Identifier>b%d</Identifier><Title>Book %d</Title><CoverUrl>%s/cover/%d.png</CoverUrl></Record>"
            % (i, i, origin, i) for i in range((page - 1) * size, min(TOTAL, page * size)))
        body = "<List><Return Code=\"0\"/><TotalCount>%d</TotalCount>%s</List>" % (TOTAL, records)
        self.send_body(body.encode(), "text/xml")

    def send_body(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("Serving HTTP on 127.0.0.1 port %d (http://127.0.0.1:%d/) ..." % (server.server_port, server.server_port))
server.serve_forever()
