#!/usr/bin/python3
"""Two builds of tessaloom-extract side by side, each with its own warm service: --version,
one small file through the service (warm) and alone (cold), calls in turn A B A B ..., so that
the machine's drift falls on both alike. Prints medians and the median of the pairwise ratios
A/B.

Each build runs in a private home, runtime and settings folder; the services are ended at the
end.

Usage: service_ab_bench.py TOOL_A TOOL_B SMALL_WORKBOOK [ROUNDS]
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
    if r.returncode != 0 or r.stderr:
        sys.exit('%s failed (%d): %s' % (' '.join(args[:3]), r.returncode, r.stderr.decode()))
    return seconds, r.stdout


class Build:
    def __init__(self, tool, top, workbook):
        self.tool = tool
        self.env = dict(os.environ)
        for name, sub in (('HOME', 'home'), ('XDG_RUNTIME_DIR', 'runtime'),
                          ('XDG_CACHE_HOME', 'cache'), ('XDG_CONFIG_HOME', 'config')):
            self.env[name] = os.path.join(top, sub)
            os.makedirs(self.env[name], mode=0o700)
        self.file = os.path.join(top, 'small' + os.path.splitext(workbook)[1])
        shutil.copyfile(workbook, self.file)
        socket = os.path.join(self.env['XDG_RUNTIME_DIR'], 'tessaloom', 'extract.sock')
        self.service = subprocess.Popen([tool, '--serve'], env=self.env,
                                        stderr=subprocess.DEVNULL)
        while not os.path.exists(socket):
            if self.service.poll() is not None:
                sys.exit('the service of %s ended at once' % tool)
            time.sleep(0.05)
        timed([tool, self.file], self.env)  # the pool warm before the first timed call

    def calls(self):
        return {'version': [self.tool, '--version'], 'warm': [self.tool, self.file],
                'cold': [self.tool, '--no-service', self.file]}

    def end(self):
        self.service.send_signal(signal.SIGTERM)
        self.service.wait(timeout=60)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    tool_a, tool_b, workbook = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    top = tempfile.mkdtemp(prefix='service-ab-bench-')
    builds = []
    try:
        builds = [Build(tool_a, os.path.join(top, 'a'), workbook),
                  Build(tool_b, os.path.join(top, 'b'), workbook)]
        times = {(k, i): [] for k in ('version', 'warm', 'cold') for i in (0, 1)}
        for r in range(rounds):
            for kind in ('version', 'warm', 'cold'):
                # Who goes first alternates too.
                order = (0, 1) if r % 2 == 0 else (1, 0)
                outputs = []
                for i in order:
                    t, out = timed(builds[i].calls()[kind], builds[i].env)
                    times[(kind, i)].append(t)
                    outputs.append(out)
                if outputs[0] != outputs[1]:
                    sys.exit('the two builds print different results')
        print('%d rounds, medians (ms), A = %s, B = %s' % (rounds, tool_a, tool_b))
        print('               A          B        A/B (median of pairs)')
        for kind in ('version', 'warm', 'cold'):
            a, b = times[(kind, 0)], times[(kind, 1)]
            ratio = statistics.median(x / y for x, y in zip(a, b))
            print('  %-8s %8.2f   %8.2f     %.3f' %
                  (kind, statistics.median(a) * 1000, statistics.median(b) * 1000, ratio))
        for i, name in ((0, 'A'), (1, 'B')):
            warm, cold, version = (statistics.median(times[(k, i)]) for k in ('warm', 'cold',
                                                                            'version'))
            print('  %s: warm - --version %.1f ms, warm/cold %.3f, cold/warm %.1fx' %
                  (name, (warm - version) * 1000, warm / cold, cold / warm))
    finally:
        for b in builds:
            b.end()
        shutil.rmtree(top, ignore_errors=True)


if __name__ == '__main__':
    main()
