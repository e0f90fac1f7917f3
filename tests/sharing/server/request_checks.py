"""What the local sharing service checks in every request it receives.

Each check appends a short description of what is wrong to a list of violations; the service
records them in its request log, and the C++ tests fail on any. A lenient server would let a
client fault pass: this one refuses what the real service could misread."""

import json
import re

PRODUCT_NAME = "Korvane Rigvale Sola"
PRODUCT_VERSION = "2.0.1"
PRODUCT_TYPE = "rigvale"

# Header names a request may carry at all (compared in lower case). An unknown name means a
# header line the client did not mean to send, such as one injected through a line break.
SERVICE_HEADERS = {"host", "user-agent", "accept", "content-type", "content-length", "expect", "authorization", "origin",
                   "korvane-product-name", "korvane-product-version", "korvane-system-information"}
PLAIN_HEADERS = {"host", "user-agent", "accept", "content-type", "content-length", "expect"}

SEARCH_PARAMETERS = ["product_type", "page", "page-size", "sort", "search", "user_name", "entity_type"]
SORT_NAMES = {"desc_relevance", "asc_relevance", "desc_datetime", "asc_datetime", "desc_popularity"}

_LETTERS_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
PATH_LEGAL = _LETTERS_DIGITS + ",$_-.*!'()"
QUERY_LEGAL = _LETTERS_DIGITS + "_-.~()"
MAX_MULTIPART_PARTS = 64


def escape(text, legal):
    """The client's escaping: legal characters stay, every other UTF-8 byte becomes %XX."""
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        out.append(c if c in legal else "%%%02X" % byte)
    return "".join(out)


def unescape(raw):
    """%XX sequences decoded to bytes, then the bytes read as UTF-8 (None when they are not)."""
    data = bytearray()
    i = 0
    while i < len(raw):
        if raw[i] == "%" and re.fullmatch(r"[0-9A-Fa-f]{2}", raw[i + 1:i + 3]):
            data.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            data.extend(raw[i].encode("utf-8"))
            i += 1
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def decode_segment(raw, violations, what):
    """The decoded text of one path segment, which must be escaped exactly as the client escapes."""
    text = unescape(raw)
    if text is None or escape(text, PATH_LEGAL) != raw:
        violations.append("%s segment %r is not escaped as a path segment" % (what, raw))
    return text if text is not None else raw


def header_values(headers, name):
    return [value for key, value in headers if key.lower() == name]


def check_header_names(headers, allowed, violations):
    for key, _ in headers:
        if key.lower() not in allowed:
            violations.append("unexpected header %r" % key)


def check_service_headers(headers, port, with_origin, multipart, violations):
    """The header lines of a service request: product lines, one content type, one authorization,
    and an origin exactly where it belongs."""
    check_header_names(headers, SERVICE_HEADERS, violations)
    expected = {"korvane-product-name": PRODUCT_NAME, "korvane-product-version": PRODUCT_VERSION}
    for name, value in expected.items():
        if header_values(headers, name) != [value]:
            violations.append("%s is %r, not %r" % (name, header_values(headers, name), value))
    info = header_values(headers, "korvane-system-information")
    if len(info) != 1 or not re.fullmatch(r"[^|\r\n]*\|\|[^|\r\n]*\|\|[^\r\n]*", info[0]):
        violations.append("korvane-system-information is %r" % info)
    types = header_values(headers, "content-type")
    if multipart:
        if len(types) != 1 or not re.fullmatch(r"multipart/form-data; boundary=[0-9A-Za-z]+", types[0]):
            violations.append("a form must carry exactly one multipart content type, not %r" % types)
    elif types != ["application/json"]:
        violations.append("content-type is %r, not one application/json" % types)
    authorization = header_values(headers, "authorization")
    if len(authorization) != 1 or not authorization[0].startswith("Bearer"):
        violations.append("authorization is %r" % authorization)
    origins = header_values(headers, "origin")
    if with_origin and origins != ["http://127.0.0.1:%d" % port]:
        violations.append("origin is %r" % origins)
    if not with_origin and origins:
        violations.append("sign-in requests carry no origin, this one %r" % origins)


def bearer_token(headers):
    values = header_values(headers, "authorization")
    if len(values) != 1 or not values[0].startswith("Bearer"):
        return ""
    return values[0][len("Bearer"):].strip()


def check_body_length(method, headers, body, expect_empty, violations):
    """GET and DELETE send no body; a POST or PUT always says how long its body is."""
    lengths = header_values(headers, "content-length")
    if method in ("GET", "DELETE"):
        if body or any(value != "0" for value in lengths):
            violations.append("%s carries a body" % method)
        return
    if len(lengths) != 1:
        violations.append("%s without exactly one Content-Length (%r)" % (method, lengths))
    if expect_empty and body:
        violations.append("%s should have an empty body, has %d bytes" % (method, len(body)))


def check_search_query(raw_query, violations):
    """The search query: the parameters in their fixed order, each escaped as the client escapes.
    Returns the decoded parameters."""
    pairs = []
    for piece in raw_query.split("&") if raw_query else []:
        name, equals, value = piece.partition("=")
        if not equals:
            violations.append("query parameter %r has no value" % piece)
        decoded = unescape(value)
        if decoded is None or escape(decoded, QUERY_LEGAL) != value:
            violations.append("query value %r is not escaped as a parameter" % value)
        pairs.append((name, decoded if decoded is not None else value))
    names = [name for name, _ in pairs]
    order = [name for name in SEARCH_PARAMETERS if name in names]
    if names != order or names[:3] != SEARCH_PARAMETERS[:3]:
        violations.append("query parameters %r are not in the order %r" % (names, SEARCH_PARAMETERS))
    params = dict(pairs)
    if params.get("product_type") != PRODUCT_TYPE:
        violations.append("product_type is %r" % params.get("product_type"))
    for name in ("page", "page-size"):
        if not re.fullmatch(r"-?[0-9]+", params.get(name, "")):
            violations.append("%s is %r" % (name, params.get(name)))
    if "sort" in params and params["sort"] not in SORT_NAMES:
        violations.append("sort is %r" % params["sort"])
    for name in ("search", "user_name", "entity_type"):
        if name in params and params[name] == "":
            violations.append("empty %s is sent" % name)
    return params


def json_object_body(body, keys, violations):
    """A JSON object body whose members are exactly keys, in that order."""
    try:
        value = json.loads(body.decode("utf-8"), object_pairs_hook=lambda pairs: pairs)
    except (UnicodeDecodeError, ValueError) as error:
        violations.append("body is no JSON: %s" % error)
        return {}
    if not isinstance(value, list) or [key for key, _ in value] != keys:
        violations.append("body members are %r, not %r" % ([key for key, _ in value] if isinstance(value, list) else value, keys))
        return {}
    return json.loads(body.decode("utf-8"))


def multipart_boundary(headers):
    for value in header_values(headers, "content-type"):
        match = re.fullmatch(r"multipart/form-data; boundary=([0-9A-Za-z]+)", value)
        if match:
            return match.group(1)
    return None


def parse_multipart(body, boundary, violations):
    """The parts of a form as the client writes it: "--B", then per part CRLF, its header lines,
    an empty line and its content, CRLF "--B", and "--" CRLF after the last. Returns a list of
    (name, filename or None, content type or None, content bytes)."""
    delimiter = b"--" + boundary.encode("ascii")
    if not body.startswith(delimiter):
        violations.append("form does not start with its boundary")
        return []
    parts = []
    position = len(delimiter)
    for _ in range(MAX_MULTIPART_PARTS):
        if body[position:] == b"--\r\n":
            return parts
        if body[position:position + 2] != b"\r\n":
            break
        header_end = body.find(b"\r\n\r\n", position + 2)
        content_end = body.find(b"\r\n" + delimiter, header_end + 4) if header_end >= 0 else -1
        if content_end < 0:
            break
        lines = body[position + 2:header_end].decode("utf-8", "replace").split("\r\n")
        part = _read_part_headers(lines, violations)
        parts.append(part + (body[header_end + 4:content_end],))
        position = content_end + 2 + len(delimiter)
    violations.append("form is malformed after %d parts" % len(parts))
    return parts


def _read_part_headers(lines, violations):
    disposition = re.fullmatch(r'Content-Disposition: form-data; name="([^"\r\n]*)"(?:; filename="([^"\r\n]*)")?', lines[0])
    if not disposition:
        violations.append("part header %r" % lines[0])
        return (None, None, None)
    name, filename = disposition.group(1), disposition.group(2)
    content_type = None
    rest = lines[1:]
    if filename is not None:
        if rest[:1] and rest[0].startswith("Content-Type: "):
            content_type = rest.pop(0)[len("Content-Type: "):]
        if rest != ["Content-Transfer-Encoding: binary"]:
            violations.append("file part %r headers %r" % (name, rest))
    elif rest:
        violations.append("field %r has extra headers %r" % (name, rest))
    return (name, filename, content_type)


def check_form(parts, fields, files, violations):
    """The form's field names in order, then its file names in order, each file part sent as
    application/octet-stream. Returns {name: content} and {name: (filename, content)}."""
    names = [(name, filename is not None) for name, filename, _, _ in parts]
    expected = [(name, False) for name in fields] + [(name, True) for name in files]
    if names != expected:
        violations.append("form parts %r, not %r" % (names, expected))
    for name, filename, content_type, _ in parts:
        if filename is not None and content_type != "application/octet-stream":
            violations.append("file part %r content type %r" % (name, content_type))
    values = {name: content for name, filename, _, content in parts if filename is None}
    uploads = {name: (filename, content) for name, filename, _, content in parts if filename is not None}
    return values, uploads


def jpeg_size(data):
    """(width, height) of a baseline or progressive JPEG, or None."""
    if data[:2] != b"\xff\xd8":
        return None
    position = 2
    for _ in range(256):
        if position + 4 > len(data) or data[position] != 0xFF:
            return None
        marker = data[position + 1]
        length = int.from_bytes(data[position + 2:position + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2) and position + 9 <= len(data):
            return (int.from_bytes(data[position + 7:position + 9], "big"), int.from_bytes(data[position + 5:position + 7], "big"))
        position += 2 + length
    return None
