#!/usr/bin/env python3
"""Tests of the release archives and of the kit as a user installs it.

release_test.py --build DIR --source DIR --out DIR SECTION

  archives   cpack makes both archives in --out; their contents are listed and
             checked: what each must hold, and what must stay out.
  installed  the Linux archive unpacked into an empty folder outside the
             source tree: the driver builds and runs hello there, and the
             example project is configured with the unpacked toolchain file,
             built and tested with ctest through norvane-run; then built again
             in a fresh folder with ccache as compiler launcher: all hits.
             clangd reads the project's compile_commands.json without errors.
  package    the Debian package installed with apt-get install ./file.deb: the
             commands on PATH, manual pages, completion; hello built with the
             standard environment and with a driver, run; removed again.
  scripts    scripts/main.sh and scripts/release.sh on a built tree: quiet
             (main.sh prints hello's output alone) and they make the archives.
  deps       norvane-run is static; every library norvane-run-window needs or opens is listed in
             docs/release.md with the Debian package that provides it; the Debian package's
             Depends, Recommends and Suggests hold what docs/release.md and the Linux README install.
"""
import argparse, glob, os, re, shutil, subprocess, sys, tarfile, tempfile, zipfile

VERSION = '2026v4'
DEB = f'norvane-kit_{VERSION}_amd64.deb'
HELLO_STD = '#include <stdio.h>\n#include <vector>\nint main() { std::vector<int> v{1, 2, 3}; printf("std %zu\\n", v.size()); }\n'
LINUX = f'norvane-kit-{VERSION}-linux-x86_64'
WINDOWS = f'norvane-kit-{VERSION}-windows-x86_64'
DRIVERS = ['trelk-c-tui', 'trelk-c-gui', 'trelk-cpp-tui', 'trelk-cpp-gui']
SHARED = ['README.md', 'examples/hello.cpp', 'examples/project/CMakeLists.txt', 'cmake/norvane-console.cmake',
          'cmake/norvane-std-console.cmake', 'cmake/Platform/Norvane.cmake', 'include/termcalls.h', 'include/napi_xml.h', 'include/nposix/sys/stat.h',
          'obj-tui/termentry.cpp.o', 'obj-tui/liballoc-x86_64.a', 'obj-tui/rtcore.cpp.o', 'obj-gui/start.cpp.o',
          'obj-gui/liballoc-x86_64.a', 'obj-gui/wincalls.cpp.o', 'docs/release.md',
          'src/user/napi/rtcore.cpp', 'src/user/napi/include/termcalls.h', 'src/outside/lib/entry.cpp']
LINUX_HAS = SHARED + ['bin/' + d for d in DRIVERS] + [
    'bin/norvane-run', 'bin/norvane-run-window', 'bin/norvane-gdb', 'cmake/norvane-console.cmake', 'cmake/norvane-window.cmake',
    'cmake/norvane-common.cmake', 'cmake/Platform/Norvane.cmake',
    'examples/project/CMakeLists.txt', 'share/man/man1/norvane-run.1', 'share/man/man1/trelk-c-tui.1',
    'share/bash-completion/completions/norvane-run']
WINDOWS_HAS = SHARED + [f'bin/{d}.exe' for d in DRIVERS] + [
    'licenses/mingw-w64-common.txt', 'licenses/gcc-mingw-w64-base.txt']
STDC_COMMANDS = ['bin/trelk-std-cc', 'bin/trelk-std-c++']
STDC_SHARED = ['stdc/lib/libnorvane.a', 'stdc/lib/libc.a', 'stdc/lib/termentry.o', 'stdc/include/newlib/stdio.h',
               'stdc/include/c++/v1/vector', 'licenses/newlib-source.txt', 'licenses/libc++-19-dev.txt']
STDC_HAS = STDC_COMMANDS + STDC_SHARED
STDC_WINDOWS = ['bin/trelk-std-cc.exe', 'bin/trelk-std-c++.exe'] + STDC_SHARED
# Never shipped: images, the driver's scratch folder, Linux programs in the
# Windows kit and the reverse, build leftovers.
LINUX_LACKS = [r'\.elf$', r'trelk-temp-out', r'\.exe$', r'CMakeFiles', r'^bin/windows']
WINDOWS_LACKS = [r'\.elf$', r'trelk-temp-out', r'norvane-run', r'norvane-gdb', r'^bin/trelk-[a-z+-]+$']

failures = []


def check(what, ok, detail=''):
    if not ok:
        failures.append(what + (': ' + detail if detail else ''))
        print('FAIL', what, detail)


def run(cmd, cwd=None, env=None, want=0):
    r = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True, timeout=600)
    if r.returncode != want:
        check(' '.join(cmd), False, f'exit {r.returncode}, expected {want}\n{r.stdout[-3000:]}\n{r.stderr[-3000:]}')
    return r


def archive_names(path):
    if path.endswith('.zip'):
        with zipfile.ZipFile(path) as z:
            return z.namelist(), {i.filename: i.external_attr >> 16 for i in z.infolist()}
    with tarfile.open(path) as t:
        return [m.name + ('/' if m.isdir() else '') for m in t.getmembers()], {m.name: m.mode for m in t.getmembers()}


def check_archive(path, top, has, lacks, executables):
    names, modes = archive_names(path)
    print(f'{os.path.basename(path)}: {len(names)} entries')
    for n in names:
        print('  ' + n)
    check(f'{path}: everything below {top}/', all(n == top + '/' or n.startswith(top + '/') for n in names))
    inner = {n[len(top) + 1:] for n in names if n.startswith(top + '/')}
    for h in has:
        check(f'{path} holds {h}', h in inner)
    for pattern in lacks:
        bad = [n for n in inner if re.search(pattern, n)]
        check(f'{path} holds nothing matching {pattern}', not bad, ' '.join(bad[:5]))
    for e in executables:
        mode = modes.get(f'{top}/{e}', 0)
        check(f'{path}: {e} is executable', mode & 0o111 != 0, oct(mode))


def archives(a):
    shutil.rmtree(a.out, ignore_errors=True)
    run(['cpack', '--config', os.path.join(a.build, 'CPackConfig.cmake'), '-B', a.out])
    linux = os.path.join(a.out, LINUX + '.tar.gz')
    windows = os.path.join(a.out, WINDOWS + '.zip')
    check('the Linux archive exists', os.path.exists(linux), linux)
    check('the Windows archive exists', os.path.exists(windows), windows)
    linux_has, linux_run, windows_has = LINUX_HAS, ['bin/' + d for d in DRIVERS] + ['bin/norvane-run', 'bin/norvane-run-window', 'bin/norvane-gdb'], WINDOWS_HAS
    if os.path.isdir(os.path.join(a.build, 'kit', 'stdc')):
        # The standard environment, when the build made it, with its licences and each host's commands.
        linux_has = linux_has + STDC_HAS
        linux_run = linux_run + STDC_COMMANDS
        windows_has = windows_has + STDC_WINDOWS
    if os.path.exists(linux):
        check_archive(linux, LINUX, linux_has, LINUX_LACKS, linux_run)
    if os.path.exists(windows):
        check_archive(windows, WINDOWS, windows_has, WINDOWS_LACKS, [])
    check('the Debian package exists', os.path.exists(os.path.join(a.out, DEB)))
    # Each archive's README is the user's: how to install and build, not how to build the kit.
    with tarfile.open(linux) as t:
        readme = t.extractfile(f'{LINUX}/README.md').read().decode()
    with zipfile.ZipFile(windows) as z:
        readme_windows = z.read(f'{WINDOWS}/README.md').decode()
    for text, where in [(readme, 'Linux'), (readme_windows, 'Windows')]:
        check(f'the {where} README is the user\'s', 'scripts/main.sh' not in text and '## A first program' in text)
    check('the Windows README names LLVM 19 and WSL 2', 'LLVM 19' in readme_windows and 'WSL 2' in readme_windows)


def ccache_stats(env):
    r = run(['ccache', '--print-stats'], env=env)
    stats = dict(line.split('\t') for line in r.stdout.splitlines() if '\t' in line)
    hits = int(stats.get('direct_cache_hit', 0)) + int(stats.get('preprocessed_cache_hit', 0))
    return hits, int(stats.get('cache_miss', 0))


def installed(a):
    linux = os.path.join(a.out, LINUX + '.tar.gz')
    if not os.path.exists(linux):
        check('the Linux archive exists (run the archives section first)', False, linux)
        return
    place = tempfile.mkdtemp(prefix='norvane-kit-user-')
    try:
        check('the unpack folder lies outside the source tree',
              not os.path.realpath(place).startswith(os.path.realpath(a.source) + os.sep))
        with tarfile.open(linux) as t:
            t.extractall(place)
        kit = os.path.join(place, LINUX)
        env = dict(os.environ, PATH=a.llvm_bin + ':' + os.environ['PATH'])
        env.pop('CCACHE_DIR', None)

        # hello, as the README shows it, with the unpacked driver.
        run(['bin/trelk-cpp-tui', 'examples/hello.cpp', '-o', 'hello.elf'], cwd=kit, env=env)
        r = run(['bin/norvane-run', 'hello.elf', 'one'], cwd=kit, env=env, want=1)
        check('hello prints its greeting', r.stdout == 'Hello from Norvane!\nargument 1: one\n', repr(r.stdout))

        # The standard environment from the unpacked kit, in a folder of the user's.
        work = os.path.join(place, 'work')
        os.makedirs(work)
        open(os.path.join(work, 'std.cpp'), 'w').write(HELLO_STD)
        run([os.path.join(kit, 'bin', 'trelk-std-c++'), 'std.cpp', '-o', 'std.elf'], cwd=work, env=env)
        r = run([os.path.join(kit, 'bin', 'norvane-run'), 'std.elf'], cwd=work, env=env)
        check('the standard environment program prints', r.stdout == 'std 3\n', repr(r.stdout))

        # The example project with the unpacked toolchain file, outside the kit.
        project = os.path.join(kit, 'examples', 'project')
        toolchain = os.path.join(kit, 'cmake', 'norvane-console.cmake')
        build = os.path.join(place, 'build')
        run(['cmake', '-S', project, '-B', build, '-G', 'Ninja', '-DCMAKE_TOOLCHAIN_FILE=' + toolchain], env=env)
        run(['cmake', '--build', build], env=env)
        r = run(['ctest', '--output-on-failure'], cwd=build, env=env)
        check('ctest ran both tests', '100% tests passed, 0 tests failed out of 2' in r.stdout, r.stdout[-800:])
        for image in ['textstat-cli.elf', 'textstat-unit.elf']:
            check(f'{image} is built', os.path.exists(os.path.join(build, image)))
        commands = os.path.join(build, 'compile_commands.json')
        check('compile_commands.json is written', os.path.exists(commands))
        check('the compile commands name the unpacked kit', os.path.exists(commands) and kit in open(commands).read())
        clangd = os.path.join(a.llvm_bin, 'clangd')
        if os.path.exists(clangd):
            for src in ['app/main.c', 'tests/unit.cpp']:
                r = run([clangd, '--check=' + os.path.join(project, src), '--compile-commands-dir=' + build], env=env)
                check(f'clangd finds no errors in {src}', 'All checks completed, 0 errors' in r.stderr, r.stderr[-1500:])
        else:
            check('clangd 19 is installed (scripts/setup.sh)', False, clangd)

        # Twice with ccache in a fresh folder: the second build is all hits.
        if not shutil.which('ccache'):
            check('ccache is installed (scripts/setup.sh)', False)
            return
        cenv = dict(env, CCACHE_DIR=os.path.join(place, 'ccache'))
        for n in (1, 2):
            cbuild = os.path.join(place, 'build-ccache')
            shutil.rmtree(cbuild, ignore_errors=True)
            run(['cmake', '-S', project, '-B', cbuild, '-G', 'Ninja', '-DCMAKE_TOOLCHAIN_FILE=' + toolchain,
                 '-DCMAKE_C_COMPILER_LAUNCHER=ccache', '-DCMAKE_CXX_COMPILER_LAUNCHER=ccache'], env=cenv)
            run(['ccache', '--zero-stats'], env=cenv)
            run(['cmake', '--build', cbuild], env=cenv)
            hits, misses = ccache_stats(cenv)
            print(f'ccache build {n}: {hits} hits, {misses} misses')
            if n == 1:
                check('first ccache build compiles all three sources', misses == 3 and hits == 0, f'{hits} hits, {misses} misses')
            else:
                check('second ccache build is all hits', hits == 3 and misses == 0, f'{hits} hits, {misses} misses')
        run(['ctest'], cwd=cbuild, env=env)
    finally:
        shutil.rmtree(place, ignore_errors=True)


def package(a):
    deb = os.path.abspath(os.path.join(a.out, DEB))
    if not os.path.exists(deb):
        check('the Debian package exists (run the archives section first)', False, deb)
        return
    apt = ['apt-get', '-y', '-q', '-o', 'DPkg::Lock::Timeout=300']
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive', PATH=a.llvm_bin + ':' + os.environ['PATH'])
    run(apt + ['install', deb], env=env)
    work = tempfile.mkdtemp(prefix='norvane-deb-user-')
    try:
        for c in ['norvane-run', 'norvane-gdb', 'trelk-std-cc', 'trelk-std-c++']:
            check(f'{c} is on PATH', shutil.which(c, path='/usr/bin') is not None)
        r = run(['norvane-run', '--version'], env=env)
        check('norvane-run --version names the kit', f'Norvane application kit) {VERSION}' in r.stdout, r.stdout)
        # The standard environment from any folder, by the commands on PATH.
        open(os.path.join(work, 'std.cpp'), 'w').write(HELLO_STD)
        run(['trelk-std-c++', 'std.cpp', '-o', 'std.elf'], cwd=work, env=env)
        r = run(['norvane-run', 'std.elf'], cwd=work, env=env)
        check('the standard environment program prints from the package', r.stdout == 'std 3\n', repr(r.stdout))
        # A driver, inside the kit folder, as its README says.
        hello = os.path.join(work, 'hello.elf')
        run(['bin/trelk-cpp-tui', 'examples/hello.cpp', '-o', hello], cwd='/opt/norvane-kit', env=env)
        r = run(['norvane-run', hello, 'one'], cwd=work, env=env, want=1)
        check('hello prints from the package', r.stdout == 'Hello from Norvane!\nargument 1: one\n', repr(r.stdout))
        r = run(['man', '-w', 'norvane-run'], env=env)
        check('the manual page is found', r.stdout.strip().endswith('norvane-run.1'), r.stdout)
        check('bash completion is installed', os.path.exists('/usr/share/bash-completion/completions/norvane-run'))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        run(apt + ['remove', 'norvane-kit'], env=env)
    for gone in ['/opt/norvane-kit/bin/norvane-run', '/usr/bin/norvane-run', '/usr/bin/trelk-std-cc',
                 '/usr/share/man/man1/norvane-run.1', '/usr/share/bash-completion/completions/norvane-run']:
        check(f'{gone} is removed with the package', not os.path.lexists(gone))


def scripts(a):
    env = dict(os.environ, BUILD=os.path.abspath(a.build))
    # The build is complete: main.sh says nothing of its own, only hello speaks.
    r = run([os.path.join(a.source, 'scripts', 'main.sh')], env=env)
    check('main.sh on a built tree prints hello alone', r.stdout == 'Hello from Norvane!\n' and not r.stderr,
          repr(r.stdout[-1000:]) + repr(r.stderr[-1000:]))
    r = run([os.path.join(a.source, 'scripts', 'release.sh')], env=env)
    for name in [LINUX + '.tar.gz', WINDOWS + '.zip', DEB]:
        check(f'release.sh makes {name}', name in r.stdout, r.stdout[-1000:])
    check('release.sh on a built tree says nothing but the archives',
          all(line.startswith(os.path.abspath(a.build)) for line in r.stdout.splitlines()) and not r.stderr,
          r.stdout[-1000:] + r.stderr[-1000:])


def package_of(path):
    """The Debian package that installed path (as found, resolved, or without /usr after the merge)."""
    real = os.path.realpath(path)
    for p in [path, real, re.sub(r'^/usr', '', real), '/usr' + path]:
        r = subprocess.run(['dpkg', '-S', p], capture_output=True, text=True)
        if r.returncode == 0:
            return r.stdout.split(':')[0]
    check(f'a package owns {path}', False)
    return '?'


def deps(a):
    doc = open(os.path.join(a.source, 'docs', 'release.md')).read()
    package_in_step(a)
    # norvane-run is linked statically: it needs no library and no interpreter.
    console = run(['readelf', '-l', '-d', os.path.join(a.build, 'kit', 'bin', 'norvane-run')]).stdout
    check('norvane-run needs no shared library', '(NEEDED)' not in console and 'INTERP' not in console, console[-600:])
    # norvane-run-window, which runs window programs, needs and opens the libraries listed.
    run_path = os.path.join(a.build, 'kit', 'bin', 'norvane-run-window')
    needed = re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', run(['readelf', '-d', run_path]).stdout)
    strings = run(['strings', run_path]).stdout.split('\n')
    opened = sorted({s for s in strings if re.fullmatch(r'lib[\w+.-]+\.so(\.\d+)*', s)} - set(needed))
    check('norvane-run-window needs libraries', len(needed) > 0)
    ldconfig = run(['ldconfig', '-p']).stdout
    for lib in needed + opened:
        row = next((line for line in doc.splitlines() if line.startswith('|') and f'`{lib}`' in line), None)
        check(f'docs/release.md lists {lib}', row is not None)
        m = re.search(r'=> (\S*/' + re.escape(lib) + r')$', ldconfig, re.M)
        if not m or row is None:
            check(f'{lib} is installed', m is not None)
            continue
        owner = package_of(m.group(1))
        print(f'{lib}: {m.group(1)} from {owner}')
        check(f'docs/release.md names {owner} for {lib}', f'`{owner}`' in row, row)
        check(f'docs/release.md install line has {owner}', re.search(r'apt-get install[^`]*\b' + re.escape(owner) + r'\b', doc) is not None)


def install_line(text):
    """The packages of the first `apt-get install` command of a document (continued lines joined)."""
    m = re.search(r'apt-get install (?!\./)((?:[^\n]*\\\n)*[^\n]*)', text)
    return set(m.group(1).replace('\\\n', ' ').split()) if m else set()


def package_fields(build):
    """Depends, Recommends and Suggests of the Debian package as CPack is given them."""
    config = open(os.path.join(build, 'CPackConfig.cmake')).read()
    field = lambda name: set(re.search(rf'set\(CPACK_DEBIAN_PACKAGE_{name} "([^"]*)"\)', config).group(1).replace(',', ' ').split())
    return field('DEPENDS'), field('RECOMMENDS'), field('SUGGESTS')


def package_in_step(a):
    """The package's fields, docs/release.md's install line and the Linux README's hold the same packages."""
    depends, recommends, suggests = package_fields(a.build)
    release = install_line(open(os.path.join(a.source, 'docs', 'release.md')).read())
    readme = install_line(open(os.path.join(a.source, 'docs', 'kit', 'README-linux.md')).read())
    check('docs/release.md installs what the package depends on, recommends and suggests',
          release == depends | recommends | suggests,
          f'only in the document: {sorted(release - depends - recommends - suggests)}, '
          f'only in the package: {sorted((depends | recommends | suggests) - release)}')
    base = {'libc6', 'libstdc++6', 'libgcc-s1'}  # on every Debian system: the README leaves them out
    check('the Linux README installs what the package depends on and suggests', readme == (depends | suggests) - base,
          f'only in the README: {sorted(readme - depends - suggests)}, only in the package: {sorted((depends | suggests) - base - readme)}')
    for lib in ['libfreetype6', 'libharfbuzz0b', 'libfontconfig1', 'libfribidi0', 'fonts-dejavu-core']:
        check(f'the package depends on {lib}', lib in depends)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--build', required=True)
    p.add_argument('--source', required=True)
    p.add_argument('--out', required=True)
    p.add_argument('--llvm-bin', default='/usr/lib/llvm-19/bin')
    p.add_argument('section', choices=['archives', 'installed', 'package', 'scripts', 'deps'])
    a = p.parse_args()
    {'archives': archives, 'installed': installed, 'package': package, 'scripts': scripts, 'deps': deps}[a.section](a)
    print('FAILED' if failures else 'ok')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
