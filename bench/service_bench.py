#!/usr/bin/python3
"""tessaloom-extract with and without a warm service (tessaloom-extract --serve), side by side:
one small file, 1 and 40 files per call, ROUNDS calls each, cold (--no-service: the call starts
its own suites), warm (through the service) and the suite's own converter (soffice
--convert-to csv, which starts the suite on every call), rounds interleaved; the program's own
start (--version) for scale; the idle service's memory (its process and its suites).

With --mixed FOLDER, the folder is then read alone and through the service in every format
(and --deep), and the outputs must be byte for byte equal.

Runs in a private home, runtime and settings folder; the service is ended at the end.

Usage: service_bench.py TOOL SMALL_WORKBOOK [ROUNDS] [--mixed FOLDER]
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def timed(args, env):
    start = time.monotonic()
    r = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    if r.returncode != 0:
        sys.exit('%s failed (%d): %s' % (' '.join(args[:3]), r.returncode, r.stderr.decode()))
    return seconds, r.stdout, r.stderr


def converted(args, env):
    start = time.monotonic()
    r = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit('the converter failed (%d): %s' % (r.returncode, r.stderr.decode()))
    return time.monotonic() - start


def compare_mixed(tool, folder, env):
    variants = [['--format', 'lines'], ['--format', 'comma'], ['--format', 'csv'],
                ['--format', 'jsonl'], ['--format', 'jsonl', '--deep']]
    for variant in variants:
        alone = subprocess.run([tool, '--no-service'] + variant + [folder], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        start = time.monotonic()
        warm = subprocess.run([tool] + variant + [folder], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seconds = time.monotonic() - start
        same = (alone.returncode, alone.stdout, alone.stderr) == \
            (warm.returncode, warm.stdout, warm.stderr)
        print('  mixed set %-22s status %d, %7d bytes, %s (through the service %.1f s)' %
              (' '.join(variant), warm.returncode, len(warm.stdout),
               'identical' if same else 'DIFFERENT', seconds))
        if not same:
            sys.exit('the outputs through the service differ from the outputs alone')


def descendants(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def memory_kib(pid, key):
    try:
        with open('/proc/%d/smaps_rollup' % pid) as f:
            for line in f:
                if line.startswith(key + ':'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    args = sys.argv[1:]
    mixed = None
    if '--mixed' in args:
        i = args.index('--mixed')
        mixed = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    tool, workbook = args[0], os.path.abspath(args[1])
    rounds = int(args[2]) if len(args) > 2 else 50
    soffice = os.environ.get('TESSALOOM_SOFFICE') or shutil.which('soffice')
    top = tempfile.mkdtemp(prefix='service-bench-')
    env = dict(os.environ)
    for name, sub in (('HOME', 'home'), ('XDG_RUNTIME_DIR', 'runtime'),
                      ('XDG_CACHE_HOME', 'cache'), ('XDG_CONFIG_HOME', 'config')):
        env[name] = os.path.join(top, sub)
        os.makedirs(env[name], mode=0o700)
    files = []
    os.makedirs(os.path.join(top, 'files'))
    for i in range(40):
        files.append(os.path.join(top, 'files', 'small%02d%s' % (i, os.path.splitext(workbook)[1])))
        shutil.copyfile(workbook, files[-1])
    converter = [soffice, '--headless', '--norestore', '--nologo',
                 '-env:UserInstallation=file://' + os.path.join(top, 'converter-profile'),
                 '--convert-to', 'csv', '--outdir', os.path.join(top, 'converted')]
    subprocess.run(converter + [files[0]], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)  # its profile made before the first timed call
    socket = os.path.join(env['XDG_RUNTIME_DIR'], 'tessaloom', 'extract.sock')
    service = subprocess.Popen([tool, '--serve'], env=env, stderr=subprocess.DEVNULL)
    try:
        while not os.path.exists(socket):
            if service.poll() is not None:
                sys.exit('the service ended at once')
            time.sleep(0.05)
        timed([tool, files[0]], env)  # the pool warm before the first timed call
        times = {k: [] for k in ('version', 'cold 1', 'warm 1', 'cold 40', 'warm 40',
                                 'converter 1', 'converter 40')}
        for _ in range(rounds):
            times['version'].append(timed([tool, '--version'], env)[0])
            t, cold1, _ = timed([tool, '--no-service', files[0]], env)
            times['cold 1'].append(t)
            t, warm1, err = timed([tool, files[0]], env)
            times['warm 1'].append(t)
            if warm1 != cold1 or err:
                sys.exit('outputs differ, or the service was not used: %s' % err.decode())
            t, cold40, _ = timed([tool, '--no-service'] + files, env)
            times['cold 40'].append(t)
            t, warm40, err = timed([tool] + files, env)
            times['warm 40'].append(t)
            if warm40 != cold40 or err:
                sys.exit('outputs differ, or the service was not used: %s' % err.decode())
            times['converter 1'].append(converted(converter + files[:1], env))
            times['converter 40'].append(converted(converter + files, env))
        med = {k: statistics.median(v) * 1000 for k, v in times.items()}
        print('%d rounds, medians (ms), interleaved, %s' % (rounds, os.path.basename(workbook)))
        print('  --version             %8.1f' % med['version'])
        print('                         cold (alone)   warm (service)   cold/warm   converter')
        for n in ('1', '40'):
            print('  %2s file(s) per call   %8.1f       %8.1f        %6.1fx   %8.1f' %
                  (n, med['cold ' + n], med['warm ' + n], med['cold ' + n] / med['warm ' + n],
                   med['converter ' + n]))
        print('  one file warm - --version: %.1f ms; warm/cold: %.3f' %
              (med['warm 1'] - med['version'], med['warm 1'] / med['cold 1']))
        print('  %d calls of one file: cold %.1f s, warm %.1f s' %
              (rounds, sum(times['cold 1']), sum(times['warm 1'])))
        if mixed:
            compare_mixed(tool, mixed, env)
        time.sleep(3)  # idle
        pids = descendants(service.pid)
        rss = sum(memory_kib(p, 'Rss') for p in pids)
        pss = sum(memory_kib(p, 'Pss') for p in pids)
        own = memory_kib(service.pid, 'Rss')
        print('  idle service: %d processes, RSS %.1f MiB (service alone %.1f MiB), PSS %.1f MiB' %
              (len(pids), rss / 1024, own / 1024, pss / 1024))
    finally:
        service.send_signal(signal.SIGTERM)
        service.wait(timeout=60)
        shutil.rmtree(top, ignore_errors=True)


if __name__ == '__main__':
    main()
