"""Round trips of one user agent, read off the datagrams between it and its server.

A registration round starts with the first REGISTER of a Call-ID that asks for
a period (not an unregistration) and ends with the 2xx to a REGISTER of that
Call-ID; 401/407 answers on the way are counted as challenges. A call round
starts with the first INVITE of a Call-ID and ends with the first 180 to it.
The user agent's own share of a round is the time from each challenge's
arrival to the request that answers it; the rest is the server's and the
callee's.
Each round also keeps its steps, named by the messages at their ends: for a
call, "INVITE>407" (the server's), "407>ACK" and "ACK>INVITE" (the user
agent's), "INVITE>100" and "100>180" (the server's and the callee's).
Both measures are taken the same way whatever user agent sent the messages.
"""

COMPACT = {"i": "call-id", "m": "contact", "v": "via"}


def parse(payload):
    """(first line, {lower-case header name: [values]}) of a SIP message."""
    text = payload.decode("utf-8", "replace")
    head = text.split("\r\n\r\n", 1)[0]
    lines = head.split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, sep, value = line.partition(":")
        if not sep:
            continue
        name = name.strip().lower()
        name = COMPACT.get(name, name)
        headers.setdefault(name, []).append(value.strip())
    return lines[0], headers


def is_unregistration(headers):
    if any(v.strip() == "0" for v in headers.get("expires", [])):
        return True
    for contact in headers.get("contact", []):
        if contact == "*":
            return True
        params = [p.strip().lower().replace(" ", "") for p in contact.split(";")[1:]]
        if "expires=0" in params:
            return True
    return False


class Round:
    __slots__ = ("call_id", "start", "end", "challenges", "own", "challenged_at", "marks")

    def __init__(self, call_id, start, first):
        self.call_id = call_id
        self.start = start
        self.end = None
        self.challenges = 0
        self.own = 0.0            # seconds the user agent took to answer challenges
        self.challenged_at = None  # arrival of the challenge not yet answered
        self.marks = [(first, start)]  # (message, time) of each step, in order

    def mark(self, name, time):
        self.marks.append((name, time))

    @property
    def steps(self):
        """[(name, us)] from each message of the round to the next."""
        return [("%s>%s" % (a, b), (tb - ta) * 1e6) for (a, ta), (b, tb) in zip(self.marks, self.marks[1:])]

    @property
    def us(self):
        return (self.end - self.start) * 1e6

    @property
    def own_us(self):
        return self.own * 1e6


def rounds(datagrams, ua_port, server_port):
    """{"register": [Round], "invite": [Round]} of the finished rounds, in order."""
    done = {"register": [], "invite": []}
    open_rounds = {"register": {}, "invite": {}}
    invites_seen = set()
    for d in sorted(datagrams, key=lambda d: d.time):
        if d.src_port == ua_port and d.dst_port == server_port:
            first, headers = parse(d.payload)
            call_id = (headers.get("call-id") or [""])[0]
            method = first.split(" ", 1)[0]
            kind = {"REGISTER": "register", "INVITE": "invite"}.get(method)
            r = open_rounds[kind].get(call_id) if kind else None
            if r is not None:
                if r.challenged_at is not None:
                    r.own += d.time - r.challenged_at
                    r.challenged_at = None
                r.mark(method, d.time)
            elif method == "ACK" and call_id in open_rounds["invite"]:
                open_rounds["invite"][call_id].mark(method, d.time)
            elif method == "REGISTER" and not is_unregistration(headers):
                open_rounds["register"][call_id] = Round(call_id, d.time, method)
            elif method == "INVITE" and call_id not in invites_seen:
                invites_seen.add(call_id)
                open_rounds["invite"][call_id] = Round(call_id, d.time, method)
        elif d.src_port == server_port and d.dst_port == ua_port:
            first, headers = parse(d.payload)
            parts = first.split(" ", 2)
            if len(parts) < 2 or not parts[0].startswith("SIP/") or not parts[1].isdigit():
                continue
            status = int(parts[1])
            call_id = (headers.get("call-id") or [""])[0]
            cseq = (headers.get("cseq") or [""])[0].split()
            kind = {"REGISTER": "register", "INVITE": "invite"}.get(cseq[-1] if cseq else "")
            r = open_rounds.get(kind, {}).get(call_id) if kind else None
            if r is None:
                continue
            r.mark(str(status), d.time)
            if status in (401, 407):
                r.challenges += 1
                r.challenged_at = d.time
            elif (kind == "register" and 200 <= status < 300) or (kind == "invite" and status == 180):
                r.end = d.time
                done[kind].append(r)
                del open_rounds[kind][call_id]
            elif status >= 300:
                del open_rounds[kind][call_id]
    return done
