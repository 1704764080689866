"""Settings files keep what they hold, in the whole program against the double:
a balance answer with a control byte in it is written so that the next
sign-in still reads person.ini (no file set aside, no word of damage, the
user's settings kept); a system.ini that starts with a UTF-8 byte-order mark
is read from its first line on, and what the program writes goes into its one
[system] section."""

import os
import unittest

from tarvo_program import Program
from test_accounts import person, sign_out, user_folder, write_person
from test_stores import message_boxes

BOM = b"\xef\xbb\xbf"


def read(path):
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


class SettingsFiles(unittest.TestCase):
    def test_a_balance_with_a_control_byte_leaves_person_ini_and_its_settings(self):
        def settings(p):
            # The user's own choices, away from the defaults.
            write_person(user_folder(p, p.account["uid"]), {"autocontact": "false", "showinfo": "true"})

        with Program("settings-control-byte", before_start=settings, corner_popups=False) as p:
            uid = p.account["uid"]
            path = os.path.join(user_folder(p, uid), "person.ini")
            p.control.post("/knobs", {"answers": {
                "/user/wallet": {"result": 0, "basicbalance": "12\b.50", "vip_validtime": "2027-12-31"}}})
            set_aside = path + ".damaged"
            p.sign_in()
            p.wait_until(lambda: p.requests("/user/wallet") and (b"money=" in read(path) or os.path.exists(set_aside)),
                         timeout=30, what="the balance written into person.ini")
            self.assertFalse(os.path.exists(set_aside), "person.ini was set aside")
            sign_out(p)
            wallets = len(p.requests("/user/wallet"))
            p.sign_in()
            p.wait_until(lambda: os.path.exists(set_aside) or
                         (len(p.requests("/user/wallet")) > wallets and b"money=" in read(path)), timeout=30,
                         what="the balance of the second sign-in written")
            self.assertFalse(os.path.exists(set_aside), "person.ini was set aside")
            self.assertEqual(message_boxes(p), [], "no word of a damaged file")
            self.assertNotIn("person.ini.damaged", p.log_text())
            values = person(p, uid)
            self.assertEqual((values.get("autocontact"), values.get("showinfo")), ("false", "true"))
            self.assertEqual(values.get("money"), "12.50")
            p.quit()

    def test_a_system_ini_with_a_byte_order_mark_keeps_its_values_in_one_section(self):
        def marked(p):
            os.makedirs(p.data_folder(), exist_ok=True)
            with open(os.path.join(p.data_folder(), "system.ini"), "wb") as f:
                f.write(BOM + b"[system]\r\nisReport=1\r\ninstalltime=12345\r\nuserstatus=1\r\n")

        with Program("settings-byte-order-mark", before_start=marked, corner_popups=False) as p:
            path = os.path.join(p.data_folder(), "system.ini")
            # The start-up tasks run after system.ini was read and written.
            p.wait_until(lambda: p.requests("/config/app"), timeout=30, what="the start-up tasks")
            p.sign_in()
            text = read(path)
            self.assertTrue(text.startswith(BOM), text[:16])
            self.assertEqual(text.count(b"[system]"), 1, text)
            self.assertIn(b"\r\ninstalltime=12345\r\n", text)
            self.assertEqual(p.requests("/statistic/install"), [], "the install was reported already")
            self.assertFalse(os.path.exists(path + ".damaged"))
            p.quit()


if __name__ == "__main__":
    unittest.main()
