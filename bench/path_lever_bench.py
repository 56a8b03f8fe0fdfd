#!/usr/bin/python3
"""The suite started with a PATH that holds no gpg, gpgconf or paperconf, against the usual
PATH: time of the first load after start (when the signature check spawns its helpers), and
the helper programs started meanwhile. Side by side, rounds interleaved.

Usage: path_lever_bench.py WORKBOOK [ROUNDS]   (python3-uno)
"""
import os
import signal
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

PROGRAM = '/usr/lib/libreoffice/program'


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def first_load(profile, path_value, workbook, trace=None):
    """Starts a suite, loads workbook once; returns (seconds for the load, programs run)."""
    pipe = 'pathlever%d' % os.getpid()
    env = dict(os.environ, PATH=path_value)
    args = [PROGRAM + '/soffice.bin', '-env:UserInstallation=' + uno.systemPathToFileUrl(profile),
            '--headless', '--invisible', '--norestore', '--nologo', '--nodefault',
            '--accept=pipe,name=%s;urp;StarOffice.ComponentContext' % pipe]
    if trace:
        args = [shutil.which('strace') or '/usr/bin/strace', '-f', '-qq', '-e', 'trace=execve', '-o', trace] + args
    # A group of its own: strace and the suite under it end together.
    start = dict(env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 start_new_session=True)
    proc = subprocess.Popen(args, **start)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        'com.sun.star.bridge.UnoUrlResolver', local)
    ctx = None
    for _ in range(1200):
        try:
            ctx = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            break
        except NoConnectException:
            if proc.poll() is not None:  # first start of a profile ends with 81: again
                proc = subprocess.Popen(args, **start)
            time.sleep(0.05)
    desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
    url = uno.systemPathToFileUrl(os.path.abspath(workbook))
    started = time.monotonic()
    doc = desktop.loadComponentFromURL(url, '_blank', 0, (prop('Hidden', True),
                                                           prop('ReadOnly', True)))
    seconds = time.monotonic() - started
    doc.close(False)
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    programs = []
    if trace:
        with open(trace) as f:
            programs = [line.split('"')[1].rsplit('/', 1)[-1] for line in f
                        if 'execve(' in line and '= 0' in line]
    return seconds, programs


def main():
    workbook = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    base = tempfile.mkdtemp()
    try:
        profile = os.path.join(base, 'profile')
        first_load(profile, os.environ['PATH'], workbook)  # makes and warms the profile
        cases = {'usual PATH': os.environ['PATH'], 'PATH without gpg': PROGRAM}
        times = {name: [] for name in cases}
        for _ in range(rounds):
            for name, value in cases.items():
                times[name].append(first_load(profile, value, workbook)[0])
        for name, value in cases.items():
            _, programs = first_load(profile, value, workbook, os.path.join(base, 'trace'))
            helpers = [p for p in programs[1:] if p != 'soffice.bin']
            print('%-17s first load min %.0f ms, median %.0f ms; programs started: %d %s' % (
                name, 1000 * min(times[name]), 1000 * statistics.median(times[name]),
                len(helpers), ' '.join(sorted(set(helpers)))))
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == '__main__':
    main()
