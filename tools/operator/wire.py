"""Byte-level formats that the operator's servers speak with the client.

Written apart from the client's C++ code on purpose: RC4, the request
signature, the push packet framing and the SIP datagram framing are coded here
a second time, so that a fault on one side shows up as a disagreement instead
of hiding in shared code. MD5 comes from hashlib (standard library).
"""

import hashlib
import json
import os

# --- digests and RC4 -------------------------------------------------------


def md5_hex(data):
    """MD5 of bytes (or text, taken as UTF-8) as 32 lower-case hex digits."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    return hashlib.md5(data).hexdigest()


def rc4(key, data):
    """RC4 with a fresh key schedule per call; enciphering == deciphering."""
    if isinstance(key, str):
        key = key.encode("latin-1")
    state = list(range(256))
    j = 0
    klen = len(key)
    for i in range(256):
        j = (j + state[i] + key[i % klen]) & 0xFF
        state[i], state[j] = state[j], state[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + state[i]) & 0xFF
        state[i], state[j] = state[j], state[i]
        out[n] = byte ^ state[(state[i] + state[j]) & 0xFF]
    return bytes(out)


# --- request signature -----------------------------------------------------

_HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_KEY_FILE = os.path.normpath(os.path.join(_HERE, "..", "..", "tests", "fixtures", "signkeys.txt"))


def load_keys(path=DEFAULT_KEY_FILE):
    """The signing key table: key n on line n (1..14), 16 characters each."""
    with open(path, "rb") as f:
        keys = [line.rstrip(b"\r\n") for line in f if line.strip()]
    if len(keys) != 14 or any(len(k) != 16 for k in keys):
        raise ValueError("key table must hold 14 keys of 16 characters: %s" % path)
    return keys


def select_key(keys, key_no):
    """Key n for 1..13; every other number selects key 14."""
    if 1 <= key_no <= 13:
        return keys[key_no - 1]
    return keys[13]


def request_sign(keys, text, token=b"", key_no=1, sign_type=1):
    """The signature of a text to sign (bytes): 32 hex digits, or '' for an
    algorithm other than 1 or 2. The secret is the token when one is held,
    else the selected key; the selected key always closes the digest."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    if isinstance(token, str):
        token = token.encode("latin-1")
    key = select_key(keys, key_no)
    secret = token if token else key
    if sign_type == 1:
        h1 = md5_hex(text + secret).encode("ascii")
        return md5_hex(h1 + key)
    if sign_type == 2:
        return md5_hex(rc4(secret, text) + key)
    return ""


COMMON_PARAMS = ("auth_type", "data", "invitedby", "invitedway", "nonce", "pv", "ts", "uid", "v")


def url_encode(raw):
    """Form encoding as the client does it: letters and digits stay, white
    space becomes '+', every other byte %XX with upper-case hex."""
    if isinstance(raw, str):
        raw = raw.encode("latin-1")
    out = []
    for b in raw:
        c = chr(b)
        if c.isascii() and c.isalnum():
            out.append(c)
        elif c in " \t\r\n\v\f":
            out.append("+")
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def form_decode(text):
    """Inverse of url_encode for one value: '+' is a blank, %XX a byte. Gives bytes."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    out = bytearray()
    i = 0
    while i < len(text):
        b = text[i]
        if b == 0x2B:  # '+'
            out.append(0x20)
            i += 1
        elif b == 0x25 and i + 2 < len(text) and _is_hex(text[i + 1:i + 3]):
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(b)
            i += 1
    return bytes(out)


def _is_hex(two):
    return len(two) == 2 and all(chr(c) in "0123456789abcdefABCDEF" for c in two)


def split_query(query):
    """Splits a raw query (bytes or text) into an ordered list of (name, raw value) bytes."""
    if isinstance(query, str):
        query = query.encode("latin-1")
    pairs = []
    for part in query.split(b"&"):
        if not part:
            continue
        name, _, value = part.partition(b"=")
        pairs.append((name.decode("latin-1"), value))
    return pairs


def text_to_sign(params, auth_type, password_md5=b""):
    """Rebuilds the text the client signed from the received parameters
    (name -> raw bytes, 'data' already form-decoded): the common parameters in
    byte order, empty ones left out, name=value with nothing between entries,
    and the password digest at the end when the request is signed as 'uid'."""
    if isinstance(password_md5, str):
        password_md5 = password_md5.encode("ascii")
    out = bytearray()
    for name in sorted(params):
        value = params[name]
        if value:
            out += name.encode("latin-1") + b"=" + value
    if auth_type == b"uid":
        out += password_md5
    return bytes(out)


# --- push packets ----------------------------------------------------------

PUSH_KEY = b"Rm8uQz3Lw+Ja5cBvN0tYe2Hs="
PUSH_ORIGIN_CLIENT = 0x00
PUSH_ORIGIN_SERVER = 0xC0
PUSH_ORIGIN_PUSHED = 0x06
PUSH_LOGIN, PUSH_HEARTBEAT, PUSH_OFFLINE, PUSH_LOGOUT = 1, 2, 3, 4
PUSH_BRANDS = {"tarvo": "2", "lumor": "5", "zq": "0"}


def push_packet(origin, ptype, payload=b""):
    if len(payload) > 0xFFFF:
        raise ValueError("push payload too long")
    return bytes([0x20, 0x01, origin, ptype, 0, 0, len(payload) >> 8, len(payload) & 0xFF]) + payload


def push_header(data):
    """(origin, type, payload length) of an 8-byte header, or None when the
    first two bytes are not the packet mark or the reserved bytes are set."""
    if len(data) < 8 or data[0] != 0x20 or data[1] != 0x01 or data[4] != 0 or data[5] != 0:
        return None
    return data[2], data[3], (data[6] << 8) | data[7]


def compact_json(value):
    """The client's compact JSON writer: members sorted by name, no blanks,
    ending in a line feed; non-ASCII written as it is (UTF-8)."""
    return (json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False) + "\n").encode("utf-8")


def push_login_body(brand, deviceid, version, uid, password):
    body = {"deviceid": deviceid, "netmode": "0", "pv": "0", "v": version, "uid": uid, "password": password}
    if brand in PUSH_BRANDS:
        body["brandid"] = PUSH_BRANDS[brand]
    return compact_json({"body": body})


def push_login_packet(brand, deviceid, version, uid, password):
    body = push_login_body(brand, deviceid, version, uid, password)
    return push_packet(PUSH_ORIGIN_CLIENT, PUSH_LOGIN, rc4(PUSH_KEY, body))


# --- SIP datagrams ---------------------------------------------------------

SIP_MARK = bytes([0x01, 0x02, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0])
SIP_KEEPALIVE = b"jaK\x00"
SIP_MAX_PLAIN = 2033


def sip_frame(message):
    """Header (mark + big-endian length), the message RC4'd under the 13
    header bytes, then one zero byte."""
    if isinstance(message, str):
        message = message.encode("latin-1")
    if len(message) > 0xFFFF:
        raise ValueError("SIP message too long to frame")
    header = SIP_MARK + bytes([len(message) >> 8, len(message) & 0xFF])
    return header + rc4(header, message) + b"\x00"


class FrameError(ValueError):
    """A datagram that claims to be framed but breaks the framing rules."""


def sip_unframe(datagram):
    """Strict check of a framed datagram from the client: exact mark, length
    field equal to the datagram size minus 14, trailing zero byte. Returns the
    plain message; raises FrameError naming the fault."""
    if len(datagram) < 14:
        raise FrameError("short datagram (%d bytes)" % len(datagram))
    if datagram[:11] != SIP_MARK:
        raise FrameError("bad header %s" % datagram[:11].hex())
    length = (datagram[11] << 8) | datagram[12]
    if length != len(datagram) - 14:
        raise FrameError("length field %d for a datagram of %d bytes" % (length, len(datagram)))
    if datagram[-1] != 0:
        raise FrameError("trailing byte 0x%02x is not zero" % datagram[-1])
    return rc4(datagram[:13], datagram[13:13 + length])


def is_framed(datagram):
    return len(datagram) >= 4 and datagram[:4] == SIP_MARK[:4]


PROBE_PREFIX = b"pong from zq softphone to "
