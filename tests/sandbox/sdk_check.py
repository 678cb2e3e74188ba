#!/usr/bin/python3
"""Runs the official Dropbox Python SDK against the sandbox: a client we did not
write must complete every route our client uses.

usage: sdk_check.py <path of orv_sandbox>
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SANDBOX = None
ORIGIN = None  # "127.0.0.1:<port>"


def start_sandbox(executable, data_dir):
    process = subprocess.Popen(
        [executable, "--data", data_dir, "--page-size", "3", "--auto-approve"],
        stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    match = re.match(r"READY port=(\d+) ca=(\S+)", line)
    if not match:
        process.kill()
        raise RuntimeError("sandbox did not start: %r" % line)
    return process, match.group(1), match.group(2)


class SdkAgainstSandbox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import dropbox  # reads the host variables when imported
        cls.dropbox = dropbox
        cls.dbx = dropbox.Dropbox(oauth2_access_token="orv-sandbox-token")

    def test_files_round_trip(self):
        dbx = self.dbx
        content = b"sandbox \x00\xff bytes" * 1000
        meta = dbx.files_upload(content, "/SDK/Informe.txt")
        self.assertEqual(meta.path_display, "/SDK/Informe.txt")
        self.assertEqual(meta.size, len(content))

        again = dbx.files_get_metadata("/sdk/INFORME.TXT")
        self.assertEqual(again.id, meta.id)
        self.assertEqual(again.content_hash, meta.content_hash)

        got_meta, response = dbx.files_download("/SDK/Informe.txt")
        self.assertEqual(response.content, content)
        self.assertEqual(got_meta.rev, meta.rev)

        folder = dbx.files_create_folder_v2("/SDK/Sub").metadata
        self.assertEqual(folder.path_display, "/SDK/Sub")
        with self.assertRaises(self.dropbox.exceptions.ApiError) as conflict:
            dbx.files_create_folder_v2("/sdk/sub")
        self.assertTrue(conflict.exception.error.get_path().is_conflict())

        deleted = dbx.files_delete_v2("/SDK/Sub").metadata
        self.assertEqual(deleted.path_display, "/SDK/Sub")
        with self.assertRaises(self.dropbox.exceptions.ApiError) as missing:
            dbx.files_get_metadata("/SDK/Sub")
        self.assertTrue(missing.exception.error.get_path().is_not_found())

    def test_listing_pages_and_search(self):
        dbx = self.dbx
        names = ["inv-%d.txt" % i for i in range(7)]
        for name in names:
            dbx.files_upload(name.encode(), "/Pages/" + name)
        page = dbx.files_list_folder("/Pages")
        seen = [e.name for e in page.entries]
        self.assertTrue(page.has_more)
        while page.has_more:
            page = dbx.files_list_folder_continue(page.cursor)
            seen += [e.name for e in page.entries]
        self.assertEqual(sorted(seen), names)

        found = dbx.files_search_v2("inv-3", options=self.dropbox.files.SearchOptions(path="/Pages"))
        paths = [m.metadata.get_metadata().path_display for m in found.matches]
        self.assertEqual(paths, ["/Pages/inv-3.txt"])

    def test_links(self):
        dbx = self.dbx
        dbx.files_upload(b"linked", "/Links/a.txt")
        temporary = dbx.files_get_temporary_link("/Links/a.txt")
        self.assertTrue(temporary.link.startswith("https://" + ORIGIN + "/"))
        import requests
        self.assertEqual(requests.get(temporary.link).content, b"linked")

        self.assertEqual(dbx.sharing_list_shared_links(path="/Links/a.txt").links, [])
        created = dbx.sharing_create_shared_link_with_settings("/Links/a.txt")
        listed = dbx.sharing_list_shared_links(path="/Links/a.txt").links
        self.assertEqual([link.url for link in listed], [created.url])

    def test_account(self):
        account = self.dbx.users_get_current_account()
        self.assertTrue(account.account_id)
        self.assertEqual(account.name.display_name, "Sandbox User")
        usage = self.dbx.users_get_space_usage()
        self.assertTrue(usage.allocation.is_individual())
        self.assertGreater(usage.allocation.get_individual().allocated, usage.used)

    def test_sign_in_and_refresh(self):
        import requests
        flow = self.dropbox.DropboxOAuth2FlowNoRedirect(
            "orv-sandbox-key", consumer_secret="orv-sandbox-secret", token_access_type="offline")
        page = requests.get(flow.start()).text
        code = re.search(r'<code id="code">([^<]+)</code>', page).group(1)
        result = flow.finish(code)
        self.assertTrue(result.refresh_token)
        signed_in = self.dropbox.Dropbox(
            oauth2_access_token=result.access_token, oauth2_refresh_token=result.refresh_token,
            app_key="orv-sandbox-key", app_secret="orv-sandbox-secret")
        self.assertEqual(signed_in.users_get_current_account().account_id, result.account_id)
        signed_in.refresh_access_token()
        self.assertNotEqual(signed_in._oauth2_access_token, result.access_token)
        self.assertTrue(signed_in.users_get_current_account().account_id)


def main():
    global SANDBOX, ORIGIN
    with tempfile.TemporaryDirectory() as data_dir:
        process, port, ca = start_sandbox(sys.argv[1], data_dir)
        try:
            ORIGIN = "127.0.0.1:" + port
            for name in ("DROPBOX_API_HOST", "DROPBOX_API_CONTENT_HOST", "DROPBOX_WEB_HOST"):
                os.environ[name] = ORIGIN
            os.environ["REQUESTS_CA_BUNDLE"] = ca
            program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
            ok = program.result.wasSuccessful()
        finally:
            process.terminate()
            process.wait(timeout=30)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
