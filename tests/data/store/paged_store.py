# A library store whose recommended list pages by the query: TOTAL books
# ("Book N"), the page size the client asks for; the first request of page
# FAIL_PAGE is answered 503. Every list request is appended to requests.log
# in the folder; other paths are the folder's files.
import http.server
import os
import sys
import urllib.parse

FOLDER = sys.argv[1]
TOTAL = 25
FAIL_PAGE = 2
failed = []


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=FOLDER, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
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
        records = "".join(
            "<Record><Identifier>b%d</Identifier><Title>Book %d</Title></Record>" % (i, i)
            for i in range((page - 1) * size, min(TOTAL, page * size)))
        body = ("<List><Return Code=\"0\"/><TotalCount>%d</TotalCount>%s</List>" % (TOTAL, records)).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("Serving HTTP on 127.0.0.1 port %d (http://127.0.0.1:%d/) ..." % (server.server_port, server.server_port))
server.serve_forever()
