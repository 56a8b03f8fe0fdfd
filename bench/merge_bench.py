#!/usr/bin/python3
"""--merge of 64 shards against `sort -u` over the same lines and a jq pipeline that gives the
same result as the merge, at 200k, 2M and 20M records (one address in ten distinct): time and
peak memory of each, side by side, rounds interleaved; and the time and memory to refuse the
same set with one shard missing.

The shards are made here, as the tool writes them: each shard's first record (taken from the
tool itself, with this list's size and digest), its address records in file order, each
address once per shard (a shard's run keeps only the first of each), some in other letter
case in other shards, and its last record with its counts.

Peak memory is the largest resident size of one process of the command (wait4's ru_maxrss:
for a pipeline, its biggest member).

Usage: merge_bench.py TOOL [--sizes 200000,2000000,20000000] [--shards 64] [--rounds N]
                           [--work DIR] [--keep]
"""
import argparse
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

JQ_PIPELINE = (
    "jq -r 'select(.address) | [.file, (.address | ascii_downcase), .address] | @tsv' "
    "shard-*.jsonl | LC_ALL=C sort -t \"$(printf '\\t')\" -s -n -k1,1 | "
    "awk -F '\\t' '!seen[$2]++ { print $3 }'")
SORT_U = "LC_ALL=C sort -u shard-*.jsonl"


def run(command, cwd, out=subprocess.DEVNULL):
    """Runs command with bash in cwd; returns (seconds, peak MB, exit status)."""
    started = time.monotonic()
    proc = subprocess.Popen(['bash', '-c', command], cwd=cwd, stdout=out,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - started
    proc.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss / 1024.0, proc.returncode


def first_record(tool, files, digest, k, n):
    """The tool's own first record of shard k/n, with this list's size and digest."""
    made = subprocess.run([tool, '--files-from', '/dev/null', '--format', 'jsonl',
                           '--shard', '%d/%d' % (k, n)], capture_output=True, check=True)
    record = json.loads(made.stdout.splitlines()[0])
    record['files'] = files
    record['list'] = digest
    return json.dumps(record, separators=(',', ':'), sort_keys=True, ensure_ascii=False)


def make_shards(tool, folder, records, shards, seed=7):
    """Writes shard-1.jsonl ... shard-N.jsonl into folder; returns the distinct addresses."""
    rng = random.Random(seed)
    distinct = max(1, records // 10)
    files = max(shards, records // 100)
    paths = ['/data/archive/%04d/contacts-%d.xlsx' % (f % 1000, f) for f in range(1, files + 1)]
    digest = 'sha256:' + hashlib.sha256(
        b''.join(p.encode() + b'\0' for p in paths)).hexdigest()
    per_shard = records // shards
    for k in range(1, shards + 1):
        own = list(range(k, files + 1, shards))
        count = per_shard + (1 if k <= records % shards else 0)
        ids = rng.sample(range(distinct), count)
        with open(os.path.join(folder, 'shard-%d.jsonl' % k), 'w', encoding='utf-8',
                  buffering=1 << 20) as out:
            out.write(first_record(tool, files, digest, k, shards) + '\n')
            lines = []
            for i, a in enumerate(ids):
                f = own[i * len(own) // count]
                row = i % 5000 + 1
                name = ('Person%d@Mail%d.Example.com' if (a + k) % 5 == 0 else
                        'person%d@mail%d.example.com') % (a, a % 97)
                lines.append(
                    '{"address":"%s","cell":"B%d","column":2,"file":%d,"path":"%s","row":%d,'
                    '"sheet":1,"sheet_name":"Contacts","where":"cell"}\n'
                    % (name, row, f, paths[f - 1], row))
                if len(lines) >= 10000:
                    out.write(''.join(lines))
                    lines = []
            out.write(''.join(lines))
            out.write('{"addresses":%d,"complete":true,"failed":[],"files_failed":0,'
                      '"files_read":%d,"shard":"%d/%d"}\n' % (count, len(own), k, shards))
    return distinct


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('tool')
    parser.add_argument('--sizes', default='200000,2000000,20000000')
    parser.add_argument('--shards', type=int, default=64)
    parser.add_argument('--rounds', type=int, default=0,
                        help='rounds per size (default 3, 2 and 1 for the three sizes)')
    parser.add_argument('--work', default=None)
    parser.add_argument('--keep', action='store_true')
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    work = args.work or tempfile.mkdtemp(prefix='tessaloom-merge-bench-')
    os.makedirs(work, exist_ok=True)
    print('%-9s %-26s %9s %9s %s' % ('records', 'command', 'seconds', 'peak MB', 'status'))
    try:
        for size in [int(s) for s in args.sizes.split(',')]:
            folder = os.path.join(work, str(size))
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            started = time.monotonic()
            make_shards(tool, folder, size, args.shards)
            total = sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))
            print('# %d records in %d shards, %.0f MB, made in %.0f s' %
                  (size, args.shards, total / 1e6, time.monotonic() - started), flush=True)
            # The merge and the jq pipeline give the same lines.
            with open(os.path.join(folder, 'merged.txt'), 'w') as out:
                run('"%s" --merge shard-*.jsonl' % tool, folder, out)
            with open(os.path.join(folder, 'jq.txt'), 'w') as out:
                run(JQ_PIPELINE, folder, out)
            same = subprocess.run(['cmp', '-s', 'merged.txt', 'jq.txt'], cwd=folder).returncode
            kept = sum(1 for _ in open(os.path.join(folder, 'merged.txt'), 'rb'))
            print('# %d addresses kept; the jq pipeline gives %s' %
                  (kept, 'the same lines' if same == 0 else 'OTHER LINES'), flush=True)
            os.remove(os.path.join(folder, 'jq.txt'))
            commands = [
                ('tessaloom-extract --merge', '"%s" --merge shard-*.jsonl' % tool),
                ('  through standard input', 'cat shard-*.jsonl | "%s" --merge -' % tool),
                ('sort -u', SORT_U),
                ('jq | sort | awk', JQ_PIPELINE),
                ('  refused: one missing', '"%s" --merge $(ls shard-*.jsonl | grep -v '
                 '"^shard-7.jsonl$")' % tool),
            ]
            rounds = args.rounds or {0: 3, 1: 2}.get(len(str(size)) - 6, 1)
            results = {name: [] for name, _ in commands}
            for _ in range(rounds):
                for name, command in commands:
                    results[name].append(run(command, folder))
            for name, _ in commands:
                best = min(results[name])
                peak = max(r[1] for r in results[name])
                print('%-9d %-26s %9.2f %9.1f %s' % (size, name, best[0], peak,
                                                       ' '.join(str(r[2]) for r in results[name])),
                      flush=True)
            if not args.keep:
                shutil.rmtree(folder)
    finally:
        if not args.keep and not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
