#!/usr/bin/python3
"""Calls the automation server over the session bus the way any program would:
sign in, upload into Docs\\2020, get a shared link, download, delete."""
import sys

import dbus

key, secret, source, target = sys.argv[1:5]
bus = dbus.SessionBus()
# The proxy binds to the process the bus activates for this client; every
# call below goes to that one process, which ends when this client does.
server = dbus.Interface(bus.get_object('OrvCloudStorage.OrvCloudStorageCom', '/OrvCloudStorageCom'),
                        'OrvCloudStorage.IOrvCloudStorageCom')
# The sign-in window has no time limit of its own.
long_wait = 600

def show(call, result):
    print(f'== {call}\n   Ret = {result!r}', flush=True)

ret, access, auth = server.OrvLogin('D', key, secret, '', '', timeout=long_wait)
show('OrvLogin D <key> <secret> "" ""  (empty tokens: the sign-in window runs the flow)', str(ret))
print(f'   AccessToken = {access}\n   AuthToken   = {auth}', flush=True)
if ret != '1':
    sys.exit(1)

name = source.rsplit('/', 1)[-1]
steps = [
    ('OrvUploadFile', 'Docs\\2020', source, f'Docs\\2020\\{name}'),
    ('OrvGetLinkFile', 'Docs\\2020', name, None),
    ('OrvDownloadFile', 'Docs\\2020', target, target),
    ('OrvDeleteFile', 'Docs\\2020', name, f'Docs\\2020\\{name}'),
]
for method, folder, file_name, expected in steps:
    ret, access_out, auth_out = getattr(server, method)('D', key, secret, access, auth, folder, file_name,
                                                        timeout=long_wait)
    show(f'{method} D <key> <secret> <tokens> {folder} {file_name}', str(ret))
    if (expected is not None and ret != expected) or not ret:
        sys.exit(1)
print('== OrvGetAccessToken / OrvGetAuthToken:', server.OrvGetAccessToken(), '/', server.OrvGetAuthToken(),
      flush=True)
