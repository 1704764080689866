"""Two accounts of one machine, one after the other: what a session starts
ends with it. The next account registers with its own SIP credentials and
calls as itself; the answers of the first account's session that come after
its sign-out change nothing of the next user's stores, files or screens; and
each user's person.ini holds that user's own balance."""

import configparser
import os
import sqlite3
import time
import unittest

from tarvo_program import TABS, Program
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events

HELD_MS = 12000  # how long the double holds the first account's answers back


def user_folder(p, uid):
    return os.path.join(p.data_folder(), uid)


def person(p, uid):
    """The user's person.ini values ({} when it has none yet)."""
    path = os.path.join(user_folder(p, uid), "person.ini")
    ini = configparser.RawConfigParser()
    if os.path.exists(path):
        with open(path, "rb") as f:
            ini.read_string(f.read().decode("gbk", "replace"))
    return dict(ini["person"]) if ini.has_section("person") else {}


def rows(p, uid, sql):
    db = os.path.join(user_folder(p, uid), "contact.db")
    if not os.path.exists(db):
        return []
    with sqlite3.connect(db) as c:
        return c.execute(sql).fetchall()


def write_person(folder, values):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "person.ini"), "w") as f:
        f.write("[person]\n" + "".join("%s=%s\n" % kv for kv in values.items()))


def sign_out(p):
    p.choose_main_menu("更改账号")
    p.wait_for(p.showing_sign_in, what="the sign-in page")


def registers(p, since):
    """(user in the digest, To user) of every REGISTER the phone sent since."""
    out = []
    for m in p.sip(since)["messages"]:
        if m["dir"] == "from_client" and m["first_line"].startswith("REGISTER "):
            text = m["text"]
            digest = text.split('username="', 1)[1].split('"', 1)[0] if 'username="' in text else None
            to = text.split("\nTo:", 1)[1].split("sip:", 1)[1].split("@", 1)[0] if "\nTo:" in text else None
            out.append((digest, to))
    return out


class Accounts(unittest.TestCase):
    def test_the_next_account_registers_and_calls_as_itself(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("accounts-sip", corner_popups=False) as p:
            second = p.state["second_account"]
            p.sign_in()
            p.wait_registered()
            sign_out(p)
            since = p.sip()["message_count"]
            registered = p.log_text().count("vps注册成功")
            p.sign_in(second["uid"], second["password"])
            p.wait_until(lambda: p.log_text().count("vps注册成功") > registered, timeout=60,
                         what="the second account registered")
            sent = [r for r in registers(p, since) if r[0] is not None]
            self.assertTrue(sent, "the registrar challenged and was answered")
            self.assertEqual(set(sent), {(second["uid"], second["uid"])}, "only the second account's credentials")
            self.assertEqual(p.sip()["stats"]["refused_registers"], 0)

            # A call of the second account goes through.
            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.3)
            before = len(call_events(p))
            since = p.sip()["message_count"]
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=30,
                         what="the second account's call answered")
            invites = [m["text"] for m in p.sip(since)["messages"]
                       if m["dir"] == "from_client" and m["first_line"].startswith("INVITE ")]
            self.assertTrue(invites)
            self.assertTrue(all('username="%s"' % second["uid"] in t for t in invites if "username=" in t))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]), what="the call ended")
            p.quit()

    def test_late_answers_of_a_signed_out_user_change_nothing(self):
        def before_start(p):
            # Both users download their contacts from the menu at once.
            for uid in (p.state["account"]["uid"], p.state["second_account"]["uid"]):
                write_person(user_folder(p, uid), {"autocontact": "true"})

        with Program("accounts-late", corner_popups=False, before_start=before_start) as p:
            a, b = p.state["account"], p.state["second_account"]
            held = {"mode": "slow", "delay_ms": HELD_MS, "count": 1}
            p.control.post("/knobs", {"api_faults": {"/contacts/info": held, "/fn/query": held,
                                                     "/user/wallet": held, "/contacts/down": held}})
            p.sign_in()
            p.choose_main_menu("下载通讯录")
            for path in ("/fn/query", "/user/wallet", "/contacts/down"):
                p.wait_until(lambda: p.requests(path), what="A's %s under way" % path)
            sign_out(p)
            p.sign_in(b["uid"], b["password"])
            p.choose_main_menu("下载通讯录")
            downloads = lambda: [r for r in p.requests("/contacts/down") if r["params"].get("uid") == b["uid"]]
            p.wait_until(downloads, timeout=30, what="B's own contact download")
            # B's own answers, and A's held ones, have all come by now.
            p.wait_until(lambda: rows(p, b["uid"], "SELECT nickname FROM Contact WHERE nickname = 'Carol'"),
                         timeout=30, what="B's contacts stored")
            time.sleep(HELD_MS / 1000.0 + 3)

            contacts_b = {r[0] for r in rows(p, b["uid"], "SELECT nickname FROM Contact")}
            self.assertIn("Carol", contacts_b)
            self.assertFalse(contacts_b & {"Alice Wang", "Bob", "张三"}, "none of A's contacts in B's store")
            family_b = {r[0] for r in rows(p, b["uid"], "SELECT phonenumber FROM Family")}
            self.assertEqual(family_b, {b["family_number"]})
            family_a = {r[0] for r in rows(p, a["uid"], "SELECT phonenumber FROM Family")}
            self.assertNotIn(b["family_number"], family_a)
            self.assertEqual(person(p, b["uid"]).get("money"), b["balance"])
            self.assertNotEqual(person(p, a["uid"]).get("money"), b["balance"], "B's balance not in A's file")
            p.quit()

    def test_each_user_sees_their_own_balance(self):
        with Program("accounts-balance", corner_popups=False) as p:
            a, b = p.state["account"], p.state["second_account"]
            p.sign_in()
            p.wait_until(lambda: person(p, a["uid"]).get("money") == "12.50", what="A's balance in A's file")
            sign_out(p)
            p.sign_in(b["uid"], b["password"])
            p.wait_until(lambda: person(p, b["uid"]).get("money") == b["balance"], what="B's balance in B's file")
            sign_out(p)
            self.assertEqual(person(p, a["uid"]).get("money"), "12.50", "A's file keeps A's balance")
            # A again, with the balance task failing: the panel shows A's
            # balance from A's own file and the sign-in's answer.
            p.control.post("/knobs", {"api_faults": {"/user/wallet": {"mode": "code", "code": 5, "reason": "x"}}})
            p.sign_in()
            p.wait_until(lambda: p.requests("/user/wallet"), what="the balance task")
            self.assertEqual(person(p, a["uid"]).get("money"), "12.50")
            self.assertEqual(person(p, b["uid"]).get("money"), b["balance"])
            p.quit()


if __name__ == "__main__":
    unittest.main()
