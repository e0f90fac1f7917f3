#!/usr/bin/env python3
"""A local stand-in for the sharing service, for the client's tests.

It listens on 127.0.0.1 only, on a free port that it writes to a file, and stops on
POST /__shutdown or after an idle limit. It checks the form of everything it receives
(request_checks.py) and records every request, with what it found wrong, in a log that the
tests read. Test-only control endpoints script faults into the next answers:

  POST /__control/next  {"method", "path_prefix", "times", "status", "headers": {name: value} or [[name, value]...],
                         "body" | "body_base64" | "body_repeat": {"text", "count"},
                         "delay_ms", "close", "trickle": {"text", "count", "interval_ms"},
                         "read_bytes_per_second"}
                        (a fault with only "read_bytes_per_second" reads the request's body at that
                        rate and then answers as the service would)
  GET  /__requests      the log: method, raw path with query, headers (duplicates kept), body in
                        Base64, whether a Content-Length came, and the violations found
  POST /__reset         the seed data again, no log, no faults
  POST /__clear_log     no log (the data and the tokens stay)
  POST /__control/token {"user"}: a service token for the user, as a login would issue it
  POST /__control/revoke_refresh   every refresh token of the account service stops working

The account service of the product's account layer answers on the same address:
  POST /account/signin  {"email", "password"}  200 {"access_token", "refresh_token", "expires_in", "verified"} | 401 {"error"}
  POST /account/refresh {"refresh_token"}      200 {"access_token", "refresh_token", "expires_in"} | 401 {"error"}
  POST /__shutdown      stop

With --print-search QUERY it only prints the seed data's answer to that search (for pictures of
the views) and stops.

Every wait is bounded (delays and trickles are capped, and end when the server stops)."""

import argparse
import base64
import http.server
import json
import os
import sys
import threading
import time
import urllib.parse

import request_checks as checks
from service_state import Answer, ServiceState, detail, json_answer

MAX_REQUEST_BODY = 80 * 1024 * 1024
MAX_SCRIPTED_BODY = 100 * 1024 * 1024
MAX_DELAY_MS = 20000
MAX_TRICKLE_MS = 30000
MAX_SLOW_READ_MS = 60000
# The fields of a scripted fault that replace the service's answer.
ANSWER_FIELDS = ("status", "headers", "body", "body_base64", "body_repeat", "delay_ms", "close", "trickle")
MAX_LOG = 5000


class Service(http.server.ThreadingHTTPServer):
    # Handler threads never hold the stop up: every wait in them ends when the service stops.
    daemon_threads = True
    block_on_close = False

    def __init__(self, idle_limit_s):
        super().__init__(("127.0.0.1", 0), Handler)
        self.port = self.server_address[1]
        self.base_url = "http://127.0.0.1:%d" % self.port
        self.state = ServiceState(self.base_url)
        self.control_lock = threading.Lock()
        self.log = []
        self.faults = []
        self.stopping = threading.Event()
        self.idle_limit_s = idle_limit_s
        self.last_request = time.monotonic()

    def stop_soon(self):
        self.stopping.set()
        threading.Thread(target=self.shutdown, daemon=True).start()

    def watch_idle(self):
        while not self.stopping.wait(1.0):
            if time.monotonic() - self.last_request > self.idle_limit_s:
                self.stop_soon()

    def take_fault(self, method, path):
        with self.control_lock:
            for fault in self.faults:
                if fault.get("method", method) == method and path.startswith(fault.get("path_prefix", "")) and fault["times"] > 0:
                    fault["times"] -= 1
                    return fault
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    # HTTP/1.1 so that "Expect: 100-continue" is answered at once instead of after curl's wait.
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.handle_request("GET")

    def do_POST(self):
        self.handle_request("POST")

    def do_PUT(self):
        self.handle_request("PUT")

    def do_DELETE(self):
        self.handle_request("DELETE")

    # ---- answers -----------------------------------------------------------------------------

    def send_answer(self, answer):
        self.close_connection = True
        self.send_response(answer.status)
        for name, value in answer.headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(answer.body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(answer.body)

    def wait(self, milliseconds, limit):
        """Sleeps for at most limit, less when the server stops; False when it stopped."""
        return not self.server.stopping.wait(min(max(milliseconds, 0), limit) / 1000.0)

    def play_fault(self, fault):
        if fault.get("delay_ms") and not self.wait(fault["delay_ms"], MAX_DELAY_MS):
            return
        if fault.get("close"):
            self.close_connection = True
            return
        if "body_base64" in fault:
            body = base64.b64decode(fault["body_base64"])
        elif "body_repeat" in fault:
            repeat = fault["body_repeat"]
            body = repeat["text"].encode("utf-8") * min(int(repeat["count"]), MAX_SCRIPTED_BODY // max(len(repeat["text"]), 1))
        else:
            body = fault.get("body", "").encode("utf-8")
        headers = fault.get("headers", [])
        headers = list(headers.items()) if isinstance(headers, dict) else [tuple(pair) for pair in headers]
        trickle = fault.get("trickle")
        if not trickle:
            self.send_answer(Answer(fault.get("status", 200), body, headers))
            return
        # The answer's head at once, then its body in small pieces, then the scripted body.
        chunk = trickle["text"].encode("utf-8")
        count = min(int(trickle["count"]), MAX_TRICKLE_MS // max(int(trickle["interval_ms"]), 1))
        self.close_connection = True
        self.send_response(fault.get("status", 200))
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(chunk) * count + len(body)))
        self.end_headers()
        for _ in range(count):
            self.wfile.write(chunk)
            self.wfile.flush()
            if not self.wait(int(trickle["interval_ms"]), MAX_TRICKLE_MS):
                return
        self.wfile.write(body)

    # ---- requests ----------------------------------------------------------------------------

    def read_body(self, bytes_per_second=None):
        """The request's body (None when it is refused), read at the given rate when there is one;
        a client that gives up meanwhile ends the request (ConnectionResetError)."""
        lengths = self.headers.get_all("Content-Length") or []
        if self.headers.get("Transfer-Encoding"):
            return None
        length = int(lengths[0]) if lengths and lengths[0].isdigit() else 0
        if length > MAX_REQUEST_BODY:
            return None
        if not bytes_per_second:
            return self.rfile.read(length)
        step = max(int(bytes_per_second) // 10, 1)  # a tenth of a second's bytes at a time
        parts, left, waited = [], length, 0
        while left > 0:
            part = self.rfile.read(min(step, left))
            if not part:
                raise ConnectionResetError("the client closed the connection")
            parts.append(part)
            left -= len(part)
            if left > 0:
                waited += 100
                if waited > MAX_SLOW_READ_MS or not self.wait(100, MAX_SLOW_READ_MS):
                    raise ConnectionResetError("the slow read ended")
        return b"".join(parts)

    def handle_request(self, method):
        self.server.last_request = time.monotonic()
        raw_path = self.path
        path, _, query = raw_path.partition("?")
        try:
            # A fault is taken before the body is read: it may slow the reading down.
            fault = None if path.startswith("/__") else self.server.take_fault(method, path)
            body = self.read_body(fault.get("read_bytes_per_second") if fault else None)
            if body is None:
                self.send_answer(detail(413, "Request body refused"))
                return
            if path.startswith("/__"):
                self.send_answer(self.control(method, path, body))
                return
            headers = list(self.headers.items())
            entry = {"method": method, "path": raw_path, "headers": [list(pair) for pair in headers],
                     "body": base64.b64encode(body).decode("ascii"), "has_content_length": "Content-Length" in self.headers,
                     "violations": []}
            with self.server.control_lock:
                self.server.log = (self.server.log + [entry])[-MAX_LOG:]
            answer = self.route(method, path, query, headers, body, entry["violations"])
            if entry["violations"]:
                answer = detail(400, "test service: " + "; ".join(entry["violations"]))
            if fault is not None and any(name in fault for name in ANSWER_FIELDS):
                self.play_fault(fault)
            else:
                self.send_answer(answer)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        except Exception as error:  # a fault of the service itself: said, never hidden as a closed connection
            self.send_answer(detail(599, "test service failed: %r" % error))

    def control(self, method, path, body):
        server = self.server
        if path == "/__health":
            return Answer(200, b"ok")
        if path == "/__requests" and method == "GET":
            with server.control_lock:
                return json_answer(200, server.log)
        if path == "/__reset" and method == "POST":
            server.state.reset()
            with server.control_lock:
                server.log, server.faults = [], []
            return json_answer(200, {"reset": True})
        if path == "/__clear_log" and method == "POST":
            with server.control_lock:
                server.log = []
            return json_answer(200, {"cleared": True})
        if path == "/__control/token" and method == "POST":
            return json_answer(200, {"token": server.state.token_for(json.loads(body.decode("utf-8"))["user"])})
        if path == "/__control/revoke_refresh" and method == "POST":
            server.state.revoke_refresh_tokens()
            return json_answer(200, {"revoked": True})
        if path == "/__control/next" and method == "POST":
            fault = json.loads(body.decode("utf-8"))
            fault["times"] = int(fault.get("times", 1))
            with server.control_lock:
                server.faults.append(fault)
            return json_answer(200, {"scripted": True})
        if path == "/__shutdown" and method == "POST":
            server.stop_soon()
            return json_answer(200, {"stopping": True})
        return detail(404, "No such control endpoint")

    def route(self, method, path, query, headers, body, violations):
        """Checks the request's form and hands it to the service's data."""
        port = self.server.port
        state = self.server.state
        segments = path.split("/")
        if segments[1:2] == ["account"]:
            return self.route_account(method, segments, headers, body, violations)
        if segments[1:2] != ["v1"]:
            return self.route_plain(method, segments, headers, body, violations)

        endpoint = "/".join(segments[:4]) if len(segments) > 3 and segments[2] in ("actions", "user_actions", "user_following") \
            else "/".join(segments[:3])
        child_raw = path[len(endpoint) + 1:] if len(path) > len(endpoint) else None
        child = checks.decode_segment(child_raw, violations, endpoint) if child_raw is not None else None
        if child_raw is not None and "/" in child_raw:
            violations.append("child segment %r holds a raw '/'" % child_raw)
        signing_in = endpoint in ("/v1/login", "/v1/register")
        form = method == "POST" and child is None and endpoint in ("/v1/presets", "/v1/user_info")
        checks.check_service_headers(headers, port, not signing_in, form, violations)
        expects_empty = method == "POST" and not form and endpoint not in ("/v1/register", "/v1/trace_jobs") or (
            endpoint == "/v1/trace_jobs" and child is not None)
        checks.check_body_length(method, headers, body, expects_empty, violations)
        if query and endpoint != "/v1/presets":
            violations.append("query %r on %s" % (query, endpoint))
        token = checks.bearer_token(headers)

        if signing_in:
            if method != "POST" or child is not None:
                return detail(405, "Not allowed")
            if endpoint == "/v1/login":
                return state.login(token)
            value = checks.json_object_body(body, ["username"], violations)
            return state.register(token, value.get("username"))

        viewer = state.user_of_token(token)
        if viewer is None:
            return detail(401, "Not authenticated")
        key = (method, endpoint, child is not None)
        if key == ("GET", "/v1/presets", False):
            return state.search(viewer, checks.check_search_query(query, violations))
        if key == ("POST", "/v1/presets", False):
            values, files = self.form(headers, body, ["product_type", "entity_type", "name", "entity_metadata"], ["preset_file"],
                                      violations)
            if values.get("product_type") != checks.PRODUCT_TYPE.encode():
                violations.append("product_type field is %r" % values.get("product_type"))
            return state.upload(viewer, values, files) if not violations else detail(400, "bad form")
        if key == ("DELETE", "/v1/presets", True):
            return state.delete_item(viewer, child)
        if key in (("POST", "/v1/actions/like", True), ("DELETE", "/v1/actions/like", True)):
            return state.like(viewer, child, method == "POST")
        if key == ("POST", "/v1/actions/download", True):
            return state.download(viewer, child, child_raw)
        if key == ("GET", "/v1/user_info", False):
            return state.user_info(viewer)
        if key == ("POST", "/v1/user_info", False):
            has_bio = b'name="bio"' in body
            has_picture = b'name="profile_pic"' in body
            values, files = self.form(headers, body, ["bio"] if has_bio else [],
                                      ["placeholder"] + (["profile_pic"] if has_picture else []), violations)
            if files.get("placeholder") != ("placeholder", b""):
                violations.append("placeholder part is %r" % (files.get("placeholder"),))
            if "profile_pic" in files and files["profile_pic"][0] != "profile_pic":
                violations.append("picture file name %r" % files["profile_pic"][0])
            size = checks.jpeg_size(files["profile_pic"][1]) if "profile_pic" in files else None
            return state.update_user_info(viewer, values, files, size)
        if key in (("POST", "/v1/user_actions/follow", True), ("DELETE", "/v1/user_actions/follow", True)):
            return state.follow(viewer, child, method == "POST")
        if key in (("GET", "/v1/user_following/followers", True), ("GET", "/v1/user_following/followees", True)):
            return state.follow_list(viewer, child, endpoint.endswith("followers"))
        if key == ("POST", "/v1/trace_jobs", False):
            value = checks.json_object_body(body, ["name", "product_type", "trace_parameters"], violations)
            if value and value.get("product_type") != checks.PRODUCT_TYPE:
                violations.append("product_type is %r" % value.get("product_type"))
            return state.create_job(viewer, value.get("name"), value.get("trace_parameters"))
        if key == ("POST", "/v1/trace_jobs", True):
            return state.start_job(viewer, child)
        if key == ("GET", "/v1/trace_jobs", True):
            return state.get_job(viewer, child)
        if key == ("DELETE", "/v1/trace_jobs", True):
            return state.delete_job(viewer, child)
        return detail(404, "No such endpoint")

    def form(self, headers, body, fields, files, violations):
        boundary = checks.multipart_boundary(headers)
        parts = checks.parse_multipart(body, boundary, violations) if boundary else []
        return checks.check_form(parts, fields, files, violations)

    def route_account(self, method, segments, headers, body, violations):
        """The account service's two endpoints (the product's account layer): JSON in, JSON out."""
        if method != "POST" or len(segments) != 3 or segments[2] not in ("signin", "refresh"):
            return detail(404, "No such account endpoint")
        if not any(name.lower() == "content-type" and value == "application/json" for name, value in headers):
            violations.append("account request without a JSON Content-Type")
        if any(name.lower() == "authorization" for name, _ in headers):
            violations.append("account request with an authorization header")
        state = self.server.state
        if segments[2] == "signin":
            value = checks.json_object_body(body, ["email", "password"], violations)
            return state.account_sign_in(value.get("email"), value.get("password")) if not violations else detail(400, "bad body")
        value = checks.json_object_body(body, ["refresh_token"], violations)
        return state.account_refresh(value.get("refresh_token")) if not violations else detail(400, "bad body")

    def route_plain(self, method, segments, headers, body, violations):
        """Storage, file, result and picture addresses: reached with none of the service's headers."""
        checks.check_header_names(headers, checks.PLAIN_HEADERS, violations)
        state = self.server.state
        if len(segments) != 3:
            return detail(404, "No such address")
        kind, name = segments[1], checks.decode_segment(segments[2], violations, segments[1])
        checks.check_body_length(method, headers, body, False, violations)
        if (method, kind) == ("PUT", "storage"):
            if not body:
                violations.append("empty upload")
            return state.store_recording(name, body)
        if (method, kind) == ("GET", "files"):
            return state.file(name)
        if (method, kind) == ("GET", "results"):
            return state.result(name)
        if (method, kind) == ("GET", "images"):
            return state.image(name)
        return detail(404, "No such address")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port-file", help="where the chosen port is written")
    parser.add_argument("--idle-limit", type=float, default=600.0, help="seconds without a request before it stops")
    parser.add_argument("--print-search", metavar="QUERY", help="print the seed data's answer to this search query and stop")
    parser.add_argument("--viewer", default="alice", help="the signed-in user of --print-search")
    options = parser.parse_args()
    if options.print_search is not None:
        # The answer a client gets on the first request after a reset (the screenshot tool shows it).
        state = ServiceState("http://127.0.0.1:0")
        sys.stdout.write(state.search(options.viewer, dict(urllib.parse.parse_qsl(options.print_search))).body.decode("utf-8"))
        return 0
    if not options.port_file:
        parser.error("--port-file is required")
    server = Service(options.idle_limit)
    threading.Thread(target=server.watch_idle, daemon=True).start()
    temporary = options.port_file + ".tmp"
    with open(temporary, "w") as f:
        f.write("%d %d\n" % (server.port, os.getpid()))
    os.replace(temporary, options.port_file)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        if os.path.exists(options.port_file):
            os.remove(options.port_file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
