#!/usr/bin/env python3
"""--trace-format json: the trace is one JSON document, an array of trace
events closed by the supervisor with a "run end" event. Checks the process
events and some call events.

trace_json.py NORVANE_RUN IMAGE
"""
import json, os, subprocess, sys, tempfile

run, image = sys.argv[1:3]
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, 'trace.json')
    # The start's own calls too (--trace-calls start): the shell's execve is checked below.
    r = subprocess.run([run, '--trace', path, '--trace-format', 'json', '--trace-calls', 'start', '--answer', '7998=7',
                        image], capture_output=True, timeout=60)
    text = open(path).read()
failures = []
if r.returncode != 0:
    failures.append(f'exit status {r.returncode}: {r.stderr.decode(errors="replace")}')
if not text.startswith('[\n'):
    failures.append('the trace does not open an array')
events = json.loads(text)
if events[-1].get('name') != 'run end':
    failures.append('the last event is not the run end: %r' % events[-1])


def find(**want):
    return [e for e in events if all(e.get(k) == v for k, v in want.items())]


calls = find(ph='X')
for e in calls:
    missing = [k for k in ('name', 'ts', 'dur', 'pid', 'tid', 'args') if k not in e]
    if missing:
        failures.append(f'event {e} lacks {missing}')
    elif e['dur'] < 0 or 'nr' not in e['args']:
        failures.append(f'event {e}: bad duration or no call number')
checks = [
    # The console start forks: the program's process and the terminal's stand-in.
    ('process names', len(find(ph='M', name='process_name')) == 2),
    ('process starts', len(find(ph='i', name='process start')) == 2),
    ('process ends', len(find(ph='i', name='process end')) == 2),
    ('gatemode result', any(e['args'].get('result') == 1 for e in find(ph='X', name='gatemode'))),
    ('output text', any(e['args'].get('arg1') == '"gate: direct\\n"' for e in find(ph='X', name='output'))),
    ('exit does not return', any(e['args'].get('returns') is False and e['args'].get('arg1') == '0'
                                 for e in find(ph='X', name='exit'))),
    ('execve arguments', any(e['args'].get('arg2') == '["-norvanesys-terminal-app-mode"]'
                             for e in find(ph='X', name='execve'))),
]
failures += [f'no {what}' for what, ok in checks if not ok]
for f in failures:
    print('FAIL', f)
sys.exit(1 if failures else 0)
