#!/usr/bin/python3
"""Runs commands in interleaved rounds (every job once per round, so a load that comes and goes
on the machine reaches them alike) and prints each job's wall time, CPU time and peak resident
memory as median [min-max], then ratios between jobs taken round by round.

Usage: rounds.py [options] NAME=COMMAND...
  --rounds N          rounds (default 5)
  --before SHELL      run untimed before every job (to empty its output folder, say)
  --ratio A/B         A's wall time over B's
  --above A-A0/B-B0   A's peak memory above A0's and B's above B0's (medians over the rounds)
                      and their ratio: what a run holds beyond what the same tool holds for a
                      small run of the same kind
A command is split like a shell line but run without a shell, so its own peak memory is read.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(command, before):
    if before:
        subprocess.run(before, shell=True, check=True)
    start = time.monotonic()
    p = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    return {'wall': wall, 'cpu': usage.ru_utime + usage.ru_stime, 'rss': usage.ru_maxrss / 1024,
            'rc': os.waitstatus_to_exitcode(status)}


def spread(values, fmt='{:.2f}'):
    return f'{fmt.format(statistics.median(values))} [{fmt.format(min(values))}-{fmt.format(max(values))}]'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--before', default='')
    parser.add_argument('--ratio', action='append', default=[])
    parser.add_argument('--above', action='append', default=[])
    parser.add_argument('jobs', nargs='+')
    args = parser.parse_args()
    jobs = [spec.split('=', 1) for spec in args.jobs]
    results = {name: [] for name, _ in jobs}
    for r in range(args.rounds):
        for name, command in jobs:
            result = run(command, args.before)
            results[name].append(result)
            print(f'round {r + 1}: {name:16s} wall {result["wall"]:7.2f} s   CPU {result["cpu"]:7.2f} s   '
                  f'peak {result["rss"]:7.1f} MiB   rc {result["rc"]}', flush=True)

    print(f'\n== median [min-max] of {args.rounds} interleaved rounds')
    print(f'{"job":16s} {"wall s":>20s} {"CPU s":>20s} {"peak MiB":>22s}  rc')
    for name, _ in jobs:
        rows = results[name]
        print(f'{name:16s} {spread([x["wall"] for x in rows]):>20s} {spread([x["cpu"] for x in rows]):>20s} '
              f'{spread([x["rss"] for x in rows], "{:.1f}"):>22s}  {max(x["rc"] for x in rows)}')

    if args.ratio or args.above:
        print('\n== ratios per round, median [min-max]')
    for spec in args.ratio:
        a, b = spec.split('/')
        print(f'wall {a} / {b}: {spread([x["wall"] / y["wall"] for x, y in zip(results[a], results[b])])}')
    for spec in args.above:
        # Medians, not a ratio per round: a peer that holds next to nothing above its small run
        # would divide by about zero.
        left, right = spec.split('/')
        a, a0 = left.split('-')
        b, b0 = right.split('-')
        above_a = statistics.median(x['rss'] - x0['rss'] for x, x0 in zip(results[a], results[a0]))
        above_b = statistics.median(y['rss'] - y0['rss'] for y, y0 in zip(results[b], results[b0]))
        ratio = f'{above_a / above_b:.2f}' if above_b > 0 else 'n/a'
        print(f'peak memory above the small run: {a} {above_a:.1f} MiB, {b} {above_b:.1f} MiB, ratio {ratio}')
    return 0


sys.exit(main())
