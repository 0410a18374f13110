#!/usr/bin/env python3
"""TARNIS.EXE in DOSBox under a virtual display against the native build on
the emulated PC, run for run.

    tarnis_show.py CASE DOS_BUILD NATIVE_TARNIS CONTENT [--keep DIR] [--cycles SETTING]

CASE is one of
    show          the whole show with the Sound Blaster 16: the console
                  (redirected to a file in DOS) is the native console's bytes,
                  screenshots (Ctrl+F5) show the four scenes and the closing
                  picture, a key at the closing picture ends the program with
                  exit code 0 and the closing text, the next DOS command finds
                  text mode 3, and the WAV DOSBox records (Ctrl+F6) holds the
                  native soundtrack (see below)
    sound:CARD[:SWITCHES]
                  CARD sb2, sbpro2, sb16 or gus, SWITCHES e.g. /8/m: the
                  soundtrack through that card for the first 15 s of
                  scene 1 (emulated time, counted in the WAV), then a key;
                  console and exit code as native
    key:decode    a key typed while the soundtrack is being decoded
    key:scene1    a key typed during scene 1
Both builds run with the same card and switches, VGA mode 13h (mode 19 on
both PCs). The sound check converts both WAVs to mono 44.1 kHz, aligns their
envelopes (10 ms mean absolute level) by cross-correlation and asks that
every 5-second stretch correlates with the native one at the same lag (pitch
and tempo), that the zero-crossing rates agree (pitch), and that no run of
silence stands where the native build plays sound (gaps).

DOSBox runs at a fixed cycle rate (--cycles gives another, e.g. max for the
frame-rate benchmark) with no audio device. At cycles=max DOSBox gives the
emulated PC what the host spares, so a busy host runs TARNIS.EXE slower per
emulated second; at a fixed rate every emulated millisecond gets the same
cycles, and a host that falls behind (or stalls DOSBox for more than 20 ms,
whose ticks DOSBox drops) slows emulated time instead. What TARNIS.EXE plays
and draws in emulated time is then the same on every host; only how long
that takes on the clock differs, so the runner times its key in the WAV
capture's emulated time, and every wait's limit on the clock is generous.
DOSBox captures the WAV from its mixer every emulated millisecond; with no
audio device no host thread drains that mixer against the clock.
Every wait has a limit; DOSBox is killed hard at the end.
"""
import array
import operator
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
# The emulated PC's card names and DOSBox's [sblaster]/[gus] settings.
CARDS = {'sb2': ('sb', 'sbtype=sb2\n[gus]\ngus=false'),
         'sbpro2': ('sbpro', 'sbtype=sbpro2\n[gus]\ngus=false'),
         'sb16': ('sb16', 'sbtype=sb16\n[gus]\ngus=false'),
         'gus': ('gus', 'sbtype=none\n[gus]\ngus=true')}
# 100000 cycles an emulated millisecond, the rate bench/dos_tarnis_fps.sh
# counts cycles per frame at: the decode (1.6 G cycles) takes 16 s, scene 1
# draws 6 frames a second, and a quiet development machine (135 to 180 M
# cycles a second at cycles=max) keeps emulated time on the clock.
CYCLES = 'fixed 100000'
MIXER_RATE = 44100  # DOSBox's mixer and so its WAV capture: 16-bit stereo
FRAME_CLOCK_HZ = 1193182 / 13240 * 13240 / 65536  # the BIOS rate smpg_play keeps
# Thumbnails for matching screenshots with native frames: the middle of the
# picture, where the 3D content differs between the scenes that share an overlay.
THUMBNAIL = 'format=rgb24,crop=240:150:40:25,scale=%d:%d:flags=area,format=gray'
SCENE_TICKS = [(800, 13240), (200, 12850), (200, 12850), (340, 10280)]  # ticks, divisor


def fail(message):
    print('FAIL: ' + message)
    sys.exit(1)


# ---- images -----------------------------------------------------------------

def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], 'big'), int.from_bytes(head[20:24], 'big')


def decode(paths, scale=None):
    """RGB pixels of PNG files (grey thumbnails when scaled), one bytes object
    each, through ffmpeg. DOSBox writes paletted PNGs, the native capture RGB:
    both go through RGB first so that equal colours give equal bytes."""
    out = []
    for path in paths:
        args = ['ffmpeg', '-v', 'error', '-i', path]
        if scale:
            args += ['-vf', THUMBNAIL % scale]
        args += ['-f', 'rawvideo', '-pix_fmt', 'gray' if scale else 'rgb24', '-']
        out.append(subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout)
    return out


def distance(a, b):
    return sum(map(abs, map(operator.sub, a, b))) / len(a)


def standardized(values):
    """The values less their mean, over their standard deviation."""
    mean = sum(values) / len(values)
    deviation = (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5 or 1.0
    return [(v - mean) / deviation for v in values]


def native_scenes(times):
    """The scene of every native frame: 0 splash, 1-4 the scenes, 5 the closing
    picture, from the frames' machine times and the scenes' tick counts."""
    start = times[1]
    bounds = [start]
    for ticks, divisor in SCENE_TICKS:
        rate = 1193182 / divisor * 13240 / 65536
        bounds.append(bounds[-1] + ticks / rate)
    scenes = []
    for i, t in enumerate(times):
        if i == 0:
            scenes.append(0)
        elif i == len(times) - 1:
            scenes.append(5)
        else:
            k = 1
            while k < 4 and t >= bounds[k]:
                k += 1
            # frames within 0.3 s of a scene change are left out (-1)
            near = min(abs(t - b) for b in bounds[1:4])
            scenes.append(k if near > 0.3 else -1)
    return scenes


# ---- sound ------------------------------------------------------------------

def mono(path, filters=None):
    args = ['ffmpeg', '-v', 'error', '-i', path, '-ac', '1', '-ar', '44100']
    if filters:
        args += ['-af', filters]
    raw = subprocess.run(args + ['-f', 's16le', '-'], check=True, stdout=subprocess.PIPE).stdout
    samples = array.array('h')
    samples.frombytes(raw)
    return samples


def envelope(samples, window=441):
    return [sum(map(abs, samples[i:i + window])) / window for i in range(0, len(samples) - window + 1, window)]


def correlation(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    da = [x - ma for x in a]
    db = [y - mb for y in b]
    num = sum(map(operator.mul, da, db))
    den = (sum(map(operator.mul, da, da)) * sum(map(operator.mul, db, db))) ** 0.5
    return num / den if den else 0.0


def zero_crossings(samples):
    signs = [s >= 0 for s in samples]
    return sum(map(operator.ne, signs[1:], signs[:-1])) / len(samples)


def check_sound(native_wav, dos_wav, report):
    nat, dos = mono(native_wav), mono(dos_wav)
    ne, de = envelope(nat), envelope(dos)
    loud = max(ne) if ne else 0
    if loud < 100:
        return ['the native soundtrack is silent']
    threshold = loud * 0.05
    n0 = next(i for i, v in enumerate(ne) if v > threshold)
    d0 = next((i for i, v in enumerate(de) if v > threshold * 0.5), None)
    if d0 is None:
        return ['the DOSBox capture is silent (peak level %.0f)' % max(de or [0])]
    # The sound's start in both, to 10 ms by the envelopes, then to the sample
    # on the loudest stretch of the first 15 s, or of as much as the DOS
    # recording holds: both windows stay within its sound at any lag tried.
    end = max(i for i, v in enumerate(de) if v > threshold * 0.5)
    span = min(1500, end - d0 - 120)
    if span < 500:
        return ['only %.1f s of sound in the DOSBox capture' % ((end - d0) / 100)]
    lag = max(range(-100, 101), key=lambda k: correlation(ne[n0:n0 + span], de[d0 + k:d0 + k + span])
              if d0 + k >= 0 else -1)
    d0 += lag
    peak = max(range(n0, n0 + span - 10), key=ne.__getitem__) * 441
    probe = nat[peak:peak + 4096]
    offset = max(range((d0 - n0) * 441 - 882, (d0 - n0) * 441 + 883),
                 key=lambda o: sum(map(operator.mul, probe, dos[peak + o:peak + o + 4096])))
    a, b = n0 * 441, n0 * 441 + offset
    # Compare up to where the DOS recording's sound ends (the key stops the
    # program; DOSBox records on until it closes) or the native one does.
    de = envelope(dos[b:])
    ref = envelope(nat[a:])
    d1 = max(i for i, v in enumerate(de) if v > threshold * 0.5)
    length = min(len(ref), d1) - 30
    if length < 500:
        return ['only %.1f s of sound to compare' % (length / 100)]
    ref = ref[:length]
    # DOSBox's mixer and the cards' volumes scale the level: compare shapes.
    scale = sum(ref) / max(1.0, sum(de[:length]))
    de = [v * scale for v in de]
    problems = []
    chunk = 500
    worst = 1.0
    for c in range(0, length - chunk + 1, chunk):
        r = correlation(ref[c:c + chunk], de[c:c + chunk])
        # the same stretch must not line up better elsewhere (tempo drift)
        shifted = max(range(-20, 21), key=lambda k: correlation(ref[c:c + chunk], de[c + k:c + k + chunk])
                      if c + k >= 0 else -1)
        worst = min(worst, r)
        if r < 0.9 or abs(shifted) > 1:
            problems.append('%.0f-%.0f s of the soundtrack: envelope correlation %.3f, best %+d0 ms away'
                            % (c / 100, (c + chunk) / 100, r, shifted))
    gaps = []
    run = 0
    for i in range(length):
        if ref[i] > threshold and de[i] < ref[i] * 0.1:
            run += 1
        else:
            if run >= 2:
                gaps.append((i - run, run))
            run = 0
    if run >= 2:
        gaps.append((length - run, run))
    if gaps:
        problems.append('%d gaps (silence where the native build plays), first at %.2f s for %d0 ms'
                        % (len(gaps), gaps[0][0] / 100, gaps[0][1]))
    # Pitch: zero crossings below 1.5 kHz, where the cards' own filtering and
    # 8-bit noise leave the music alone.
    low = 'lowpass=f=1500,lowpass=f=1500'
    zn = zero_crossings(mono(native_wav, low)[a:a + length * 441])
    zd = zero_crossings(mono(dos_wav, low)[b:b + length * 441])
    if abs(zd / zn - 1) > 0.01:
        problems.append('zero-crossing rate %.4f against native %.4f (pitch)' % (zd, zn))
    if not problems:
        report.append('sound: %.1f s compared from %.2f s into the recording, envelope correlation >= %.3f per 5 s, '
                      'zero crossings %.4f / native %.4f, no gaps' % (length / 100, b / 44100, worst, zd, zn))
    return problems


# ---- the runs ---------------------------------------------------------------

def native_run(work, native, card, switches, keys):
    folder = os.path.join(work, 'native')
    env = dict(os.environ, MACHINE_CARD=card, MACHINE_CONSOLE='raw', MACHINE_CLOCK='step:70', MACHINE_KEYS=keys,
               MACHINE_AUDIO='wav:native.wav', MACHINE_VIDEO='png:frames')
    with open(os.path.join(work, 'native.txt'), 'wb') as out:
        code = subprocess.run([native] + switches.split(), cwd=folder, env=env, stdout=out,
                              stderr=subprocess.DEVNULL, timeout=300).returncode
    return code


class DosBox:
    """DOSBox with a display of its own, its batch and its captures."""

    def __init__(self, work, folder, conf, command, limit, cycles, framelog=False):
        self.work, self.limit = work, limit
        self.out = os.path.join(work, 'dos')
        self.d = os.path.join(work, 'd')
        os.makedirs(self.out)
        os.makedirs(self.d)
        home = os.path.join(work, 'home')
        os.makedirs(home)
        batch = ['@echo off'] + (['set VEDA_FRAMELOG=D:\\FRAMES.TXT'] if framelog else [])
        batch += [command + ' > D:\\OUT.TXT', 'set VEDA_FRAMELOG=']
        # A redirection opens its file even when the "if" fails: collect, then write.
        batch += ['if errorlevel %d set EL=%d' % (e, e) for e in range(256)]
        batch += ['echo %EL%> D:\\EL.TXT', 'VIDMODE.COM > D:\\MODE.TXT', 'echo done> D:\\DONE.TXT']
        with open(os.path.join(self.d, 'RUN.BAT'), 'w', newline='\r\n') as f:
            f.write('\n'.join(batch) + '\n')
        with open(os.path.join(work, 'base.conf'), 'w') as f:
            f.write('[sdl]\noutput=surface\n[dosbox]\nmachine=svga_s3\nmemsize=63\ncaptures=%s\n'
                    '[cpu]\ncore=dynamic\ncycles=%s\n[mixer]\nnosound=true\nrate=%d\n[speaker]\npcspeaker=false\n'
                    '[dos]\nems=false\n[sblaster]\n%s\n[autoexec]\nmount c "%s"\nmount d "%s"\nc:\ncall D:\\RUN.BAT\n'
                    'exit\n' % (self.out, cycles, MIXER_RATE, conf, folder, self.d))
        for attempt in range(2):  # DOSBox and its window once more on a loaded host
            if self.launch(home):
                break
        else:
            with open(os.path.join(work, 'dosbox.log'), 'rb') as f:
                raise RuntimeError('no DOSBox window; DOSBox said: %r' % f.read()[-400:])
        time.sleep(1)  # the window takes keys once DOSBox's event loop runs

    def launch(self, home):
        self.log = open(os.path.join(self.work, 'dosbox.log'), 'wb')  # this attempt's
        # A display of its own, whose keys reach only this run's DOSBox.
        started = subprocess.run([os.path.join(ROOT, 'tests', 'support', 'xvfb_start.sh')], stdout=subprocess.PIPE,
                                 timeout=180)
        if started.returncode != 0:
            self.log.close()
            raise RuntimeError('no virtual display would start')
        display, pid = started.stdout.split()
        self.display_server = int(pid)
        self.env = dict(os.environ, DISPLAY=':' + display.decode(), HOME=home, SDL_AUDIODRIVER='dummy')
        self.box = subprocess.Popen(['stdbuf', '-oL', '-eL', 'dosbox', '-conf', os.path.join(self.work, 'base.conf')],
                                    env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                    start_new_session=True)
        self.start = time.monotonic()
        self.window = None
        # a loaded host can take half a minute and more to bring the window up
        while time.monotonic() - self.start < 90 and not self.window and self.box.poll() is None:
            r = subprocess.run(['xdotool', 'search', '--name', 'DOSBox'], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
            self.window = (r.stdout.split() or [None])[0]
            time.sleep(0.1)
        if not self.window:
            if self.box.poll() is None:
                os.killpg(self.box.pid, signal.SIGKILL)
            self.box.wait()
            self.stop_display()
            self.log.close()
        return self.window is not None

    def stop_display(self):
        """Ends the display server (xvfb_start.sh started it apart from us)."""
        if self.display_server:
            try:
                os.kill(self.display_server, signal.SIGTERM)
            except OSError:
                pass
            self.display_server = None

    def key(self, name):
        subprocess.run(['xdotool', 'windowfocus', '--sync', self.window], env=self.env, stderr=subprocess.DEVNULL,
                       timeout=10)
        subprocess.run(['xdotool', 'key', '--window', self.window, name], env=self.env, stderr=subprocess.DEVNULL,
                       timeout=10)

    def console(self):
        try:
            with open(os.path.join(self.d, 'OUT.TXT'), 'rb') as f:
                return f.read()
        except OSError:
            return b''

    def done(self):
        return os.path.exists(os.path.join(self.d, 'DONE.TXT')) or self.box.poll() is not None

    def overdue(self):
        return time.monotonic() - self.start > self.limit

    def recorded(self):
        """Seconds of emulated time in the WAV capture so far: DOSBox adds
        to it in blocks of 16384 frames (0.37 s)."""
        for name in os.listdir(self.out):
            if name.endswith('.wav'):
                return max(0, os.path.getsize(os.path.join(self.out, name)) - 44) / (4 * MIXER_RATE)
        return 0.0

    def shots(self):
        return sorted(os.path.join(self.out, n) for n in os.listdir(self.out) if n.endswith('.png'))

    def finish(self):
        """Waits for DOSBox to close (which closes the WAV), then kills it."""
        end = time.monotonic() + 15
        while self.box.poll() is None and time.monotonic() < end:
            time.sleep(0.1)
        hung = self.box.poll() is None
        if hung:
            os.killpg(self.box.pid, signal.SIGKILL)
            self.box.wait()
        self.stop_display()
        self.log.close()
        return hung

    def result(self, name):
        try:
            with open(os.path.join(self.d, name), 'rb') as f:
                return f.read().decode('latin-1').strip()
        except OSError:
            return None


def main():
    args = sys.argv[1:]
    options = {'--keep': None, '--cycles': CYCLES}
    for name in options:
        if name in args[:-1]:
            i = args.index(name)
            options[name] = args[i + 1]
            del args[i:i + 2]
    keep = options['--keep']
    if len(args) != 4:
        print(__doc__)
        sys.exit(2)
    case, dos_build, native, content = args
    parts = case.split(':')
    kind = parts[0]
    card, switches = 'sb16', ''
    if kind == 'sound':
        card = parts[1]
        switches = ' '.join('/' + s for s in parts[2].split('/') if s) if len(parts) > 2 else ''
    if card not in CARDS or kind not in ('show', 'sound', 'key') or (kind == 'key' and parts[1:] not in (
            ['decode'], ['scene1'])):
        print(__doc__)
        sys.exit(2)
    exe = os.path.join(dos_build, 'TARNIS.EXE')
    if not os.path.exists(exe):
        fail('no %s: run make dos' % exe)

    work = tempfile.mkdtemp(prefix='tarnis_show.')
    box = None
    try:
        for sub in ('c', 'native'):
            folder = os.path.join(work, sub)
            os.makedirs(folder)
            for name in os.listdir(content):
                if name.endswith(('.bmp', '.32d', '.tja')) or name == 'song1.mp3':
                    shutil.copy(os.path.join(content, name), folder)
            subprocess.run([os.path.join(ROOT, 'dos', 'vmodecfg.sh'), '19', '320', '200', '8', '0',
                            os.path.join(folder, 'vmode.cfg')], check=True)
        shutil.copy(exe, os.path.join(work, 'c'))
        subprocess.run(['nasm', '-f', 'bin', os.path.join(HERE, 'vidmode.asm'), '-o',
                        os.path.join(work, 'c', 'VIDMODE.COM')], check=True)

        # Native keys: the whole show ends at the closing picture long before 400 s;
        # a key while decoding (machine time ~0 there) or during scene 1.
        native_keys = {'show': '400', 'sound': '400', 'key': '0.001' if case == 'key:decode' else '20'}[kind]
        native_code = native_run(work, native, CARDS[card][0], switches, native_keys)
        with open(os.path.join(work, 'native.txt'), 'rb') as f:
            native_console = f.read()

        limit = {'show': 400, 'sound': 240, 'key': 240}[kind]
        box = DosBox(work, os.path.join(work, 'c'), CARDS[card][1], ('TARNIS.EXE ' + switches).strip(), limit,
                     options['--cycles'], framelog=kind == 'show')
        report = []
        if kind != 'key':
            box.key('ctrl+F6')
        frames_dir = os.path.join(work, 'native', 'frames')
        names = sorted(n for n in os.listdir(frames_dir) if n.endswith('.png'))
        closing = decode([os.path.join(frames_dir, names[-1])])[0]
        splash = decode([os.path.join(frames_dir, names[0])])[0]
        keyed = None
        splash_seen = show_seen = None
        # DOSBox writes the redirected console only when the file closes, so
        # the moments come from the screen: the loading picture on screen
        # (the decode runs behind it), then neither it nor black (scene 1).
        while not box.done() and not box.overdue():
            box.key('ctrl+F5')
            time.sleep(0.5)
            shots = box.shots()
            if keyed is not None or not shots or png_size(shots[-1]) != (320, 200):
                continue
            try:
                pixels = decode([shots[-1]])[0]
            except subprocess.CalledProcessError:
                continue  # DOSBox is still writing it
            now = time.monotonic()
            if pixels == splash:
                splash_seen = splash_seen or now
                if case == 'key:decode' and now - splash_seen >= 3:
                    box.key('space')
                    keyed = now
                    report.append('key typed 3 s after the loading picture came up')
            elif pixels.count(0) != len(pixels) and splash_seen and kind in ('sound', 'key'):
                # The sound cases wait in the recording's emulated time: the
                # same stretch of soundtrack however fast the host runs DOSBox.
                clock = now if kind == 'key' else box.recorded()
                show_seen = clock if show_seen is None else show_seen
                wait = 15 if kind == 'sound' else 2
                if case != 'key:decode' and clock - show_seen >= wait:
                    box.key('space')
                    keyed = now
                    report.append('key typed %d s into scene 1%s'
                                  % (wait, ' (in the recording), %.0f s after DOSBox started' % (now - box.start)
                                     if kind == 'sound' else ''))
            elif kind == 'show' and pixels == closing:
                box.key('space')
                keyed = now
                report.append('closing picture on screen after %.0f s: key typed' % (keyed - box.start))
        overdue = box.overdue()
        hung = box.finish()
        problems = []
        if overdue or hung:
            problems.append('DOSBox did not finish within %d s' % limit)
        with open(os.path.join(work, 'dosbox.log'), 'rb') as f:
            errors = [line for line in f.read().decode('latin-1').splitlines()
                      if 'Exit to error:' in line or 'Illegal read' in line or 'Illegal write' in line]
        if errors:
            problems.append('DOSBox: ' + '; '.join(errors[:5]))
        console = box.console()
        if console != native_console:
            problems.append('console differs from the native build:\n--- DOS\n%r\n--- native\n%r'
                            % (console, native_console))
        else:
            report.append('console: %d bytes as native' % len(console))
        code = box.result('EL.TXT')
        if code != str(native_code):
            problems.append('ERRORLEVEL %s, native exit code %d' % (code, native_code))
        mode = box.result('MODE.TXT')
        if mode != '03':
            problems.append('the next command %s' % ('did not run' if mode is None else 'saw video mode %r' % mode))
        else:
            report.append('ERRORLEVEL %s, then text mode 03' % code)
        if kind in ('key', 'sound') and keyed is None:
            problems.append('no moment came to type the key (%d screenshots, loading picture %s)'
                            % (len(box.shots()), 'seen' if splash_seen else 'never seen'))

        if kind == 'show':
            problems += check_screens(work, box.shots(), closing, report)
            problems += check_timing(os.path.join(box.d, 'FRAMES.TXT'), report)
        wavs = [os.path.join(box.out, n) for n in os.listdir(box.out) if n.endswith('.wav')]
        if kind in ('show', 'sound'):
            if len(wavs) != 1:
                problems.append('%d WAV captures' % len(wavs))
            else:
                problems += check_sound(os.path.join(work, 'native', 'native.wav'), wavs[0], report)
        print('tarnis %s (%s %s):' % (case, card, switches or 'no switches'))
        for line in report:
            print('  ' + line)
        if problems:
            print('\n'.join('FAIL: ' + p for p in problems))
            sys.exit(1)
    finally:
        if box and box.box.poll() is None:
            os.killpg(box.box.pid, signal.SIGKILL)
        if box:
            box.stop_display()
        if keep:
            shutil.copytree(work, keep, dirs_exist_ok=True)
        shutil.rmtree(work, ignore_errors=True)


def check_screens(work, shots, closing, report):
    """Each screenshot of the frames' size is matched with the nearest native
    frame (grey thumbnails, each brought to mean 0 and deviation 1: every run
    draws its scenes in its own random light colours, which brighten or darken
    a picture as a whole); the four scenes and the closing picture must all be
    seen, the closing picture pixel for pixel."""
    frames_dir = os.path.join(work, 'native', 'frames')
    names = sorted(n for n in os.listdir(frames_dir) if n.endswith('.png'))
    with open(os.path.join(frames_dir, 'frames.txt')) as f:
        times = [float(line.split()[-1]) for line in f if line.strip()]
    scenes = native_scenes(times[:len(names)])
    # every 2nd native frame of the scenes, the splash and the closing picture
    picked = [i for i in range(len(names)) if scenes[i] in (0, 5) or (scenes[i] > 0 and i % 2 == 0)]
    size = (32, 20)
    every = decode_all(frames_dir, len(names), size)
    thumbs = [standardized(every[i]) for i in picked]
    shots = [s for s in shots if png_size(s) == (320, 200)]
    seen = {}
    for shot in shots:
        pixels = decode([shot])[0]
        if pixels.count(0) == len(pixels):
            continue
        thumb = standardized(decode([shot], size)[0])
        best = min(range(len(picked)), key=lambda j: distance(thumb, thumbs[j]))
        scene = scenes[picked[best]]
        if scene == 5 and pixels != closing:
            scene = -5
        seen.setdefault(scene, []).append((os.path.basename(shot), distance(thumb, thumbs[best])))
    label = {0: 'loading picture', 1: 'scene 1', 2: 'scene 2', 3: 'scene 3', 4: 'scene 4',
             5: 'closing picture (identical)', -5: 'closing picture (NOT identical)'}
    for scene in sorted(seen):
        if scene in label:
            worst = max(d for _, d in seen[scene])
            report.append('screenshots: %-28s %3d, nearest native frame %.2f apart (standardized grey)'
                          % (label[scene], len(seen[scene]), worst))
    missing = [label[s] for s in (1, 2, 3, 4, 5) if s not in seen]
    return ['no screenshot shows the ' + ', '.join(missing)] if missing else []


def scene_frames(path):
    """The frame log cut into scenes 1 to 4: per scene the (time, ticks) of
    its frames. The log's first line is the loading picture, its last the
    closing picture. DOS logs carry the BIOS tick count as a second column,
    which drops at every scene start; native logs (one column, no pause
    between scenes in machine time) are cut at the scenes' expected times."""
    with open(path) as f:
        rows = [[float(v) for v in line.split()] for line in f if line.strip()]
    rows = rows[1:-1]
    if len(rows) < 10:
        raise ValueError('%d frames in the log' % (len(rows) + 2))
    if all(len(r) > 1 for r in rows):
        starts = [0] + [i for i in range(1, len(rows)) if rows[i][1] < rows[i - 1][1]]
    else:
        starts = [0]
        expected = rows[0][0]
        for ticks, divisor in SCENE_TICKS[:3]:
            expected += ticks / (1193182 / divisor * 13240 / 65536)
            starts.append(next((i for i in range(len(rows)) if rows[i][0] >= expected), len(rows)))
    if len(starts) != 4:
        raise ValueError('%d scenes in the log' % len(starts))
    return [rows[a:b] for a, b in zip(starts, starts[1:] + [len(rows)])]


def check_timing(path, report):
    """The frame clock's rate in scenes 2 to 4 (least squares of the tick
    count over the emulated time of the RTC) makes them last their tick
    counts within 5% of the lengths the timer divisors give."""
    if not os.path.exists(path):
        return ['no frame log (VEDA_FRAMELOG)']
    try:
        scenes = scene_frames(path)
    except ValueError as e:
        return ['frame log: %s' % e]
    problems = []
    for k, (rows, (ticks, divisor)) in enumerate(zip(scenes, SCENE_TICKS), 1):
        want = ticks / (1193182 / divisor * 13240 / 65536)
        if len(rows) < 3 or len(rows[0]) < 2:
            problems.append('scene %d: %d frames, no tick counts' % (k, len(rows)))
            continue
        n = len(rows)
        mt = sum(r[0] for r in rows) / n
        mk = sum(r[1] for r in rows) / n
        slope = sum((r[0] - mt) * (r[1] - mk) for r in rows) / sum((r[0] - mt) ** 2 for r in rows)
        got = ticks / slope
        span = rows[-1][0] - rows[0][0]
        report.append('timing: scene %d: the frame clock ran at %.2f Hz: %d ticks in %.2f s (divisor %d: %.2f s); '
                      '%d frames in %.2f s, %.1f fps' % (k, slope, ticks, got, divisor, want, n, span, n / span))
        if k > 1 and abs(got / want - 1) > 0.05:
            problems.append('scene %d lasted %.2f s, not %.2f s' % (k, got, want))
    return problems


def decode_all(folder, count, scale):
    """Grey thumbnails of the native frames NNNNNN.png, through one ffmpeg run."""
    raw = subprocess.run(['ffmpeg', '-v', 'error', '-start_number', '0', '-i', os.path.join(folder, '%06d.png'),
                          '-vf', THUMBNAIL % scale, '-f', 'rawvideo', '-pix_fmt', 'gray', '-'],
                         check=True, stdout=subprocess.PIPE).stdout
    n = scale[0] * scale[1]
    thumbs = [raw[i:i + n] for i in range(0, len(raw), n)]
    if len(thumbs) != count:
        raise RuntimeError('%d native frames decoded of %d' % (len(thumbs), count))
    return thumbs


if __name__ == '__main__':
    main()
