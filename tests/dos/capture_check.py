#!/usr/bin/env python3
"""Checks DOSBox's captures against the native build's capture of the same run.

frames NATIVE_DIR SHOT.png...
    Every screenshot in the frames' size must be one of the native frames
    (NATIVE_DIR/NNNNNN.png) pixel for pixel, or, where DOSBox scanned the
    display out while frames were being copied in, bands of rows each of them
    rows of one native frame. Black screenshots (the mode just set, nothing
    presented yet) and other sizes (text mode) are listed and skipped.
    Needs at least three identical screenshots.

sound NATIVE.wav DOS.wav
    The DOS capture must hold the native soundtrack at the same rate: aligned
    where the music is loudest, every sample from there to the native soundtrack's end
    within 16 steps of the native one (the decoders' rounding differs by a few
    steps; a gap, a repeat, another pitch or tempo differ by the music's size).
"""
import array
import hashlib
import subprocess
import sys
import wave


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], 'big'), int.from_bytes(head[20:24], 'big')


def rgb_frames(pattern_or_file, width, height, start=None):
    """RGB24 frames decoded by ffmpeg, one bytes object per frame."""
    args = ['ffmpeg', '-v', 'error']
    if start is not None:
        args += ['-start_number', str(start)]
    args += ['-i', pattern_or_file, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']
    size = width * height * 3
    with subprocess.Popen(args, stdout=subprocess.PIPE) as p:
        while True:
            frame = p.stdout.read(size)
            if len(frame) < size:
                break
            yield frame


def native_rows(native_dir, width, height, first, last, r):
    """Row r of native frames first to last, from one ffmpeg run."""
    args = ['ffmpeg', '-v', 'error', '-start_number', str(first), '-i', '%s/%%06d.png' % native_dir,
            '-frames:v', str(last + 1 - first), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']
    frame = width * height * 3
    data = subprocess.run(args, stdout=subprocess.PIPE, check=True).stdout
    return [data[k + r * width * 3:k + (r + 1) * width * 3] for k in range(0, len(data) - frame + 1, frame)]


def check_frames(native_dir, shots):
    width, height = png_size(native_dir + '/000000.png')
    row = width * 3
    whole = {}
    rows = {}
    count = 0
    for i, frame in enumerate(rgb_frames(native_dir + '/%06d.png', width, height, 0)):
        whole.setdefault(hashlib.sha1(frame).digest(), i)
        for r in range(height):
            rows.setdefault(hash(frame[r * row:(r + 1) * row]), set()).add(i)
        count += 1
    print('native: %d frames of %dx%d' % (count, width, height))
    identical = torn = 0
    failures = []
    for shot in shots:
        if png_size(shot) != (width, height):
            print('%s: %dx%d, not a frame (skipped)' % ((shot,) + png_size(shot)))
            continue
        image = next(rgb_frames(shot, width, height))
        if image.count(0) == len(image):
            print('%s: black (skipped)' % shot)
            continue
        index = whole.get(hashlib.sha1(image).digest())
        if index is not None:
            identical += 1
            print('%s: native frame %d' % (shot, index))
            continue
        # Bands of rows that one native frame holds; a row the copy was in the
        # middle of when it was scanned out begins as one frame's row and ends
        # as the next one's.
        runs = []
        matching = None
        for r in range(height):
            these = rows.get(hash(image[r * row:(r + 1) * row]), set())
            if matching is not None and matching & these:
                matching &= these
            else:
                matching = set(these)
                runs.append([r, matching])
        def split_row(k):
            # A row alone that no frame holds was scanned out while it was
            # copied: its start is one native frame's, its end another's. One
            # is the frame of a band beside it; at the edge of one of the parts
            # DOSBox draws at one moment, the other is a frame shown just before
            # or after that one.
            r = runs[k][0]
            line = image[r * row:(r + 1) * row]
            # The show repeats itself: a band's frames are its repeats; the
            # first few of them stand for all.
            start = end = 0
            for j in (k - 1, k + 1):
                for i in sorted(runs[j][1])[:4] if 0 <= j < len(runs) else ():
                    for x in native_rows(native_dir, width, height, max(0, i - 8), min(count - 1, i + 8), r):
                        start = max(start, next((b for b in range(row) if line[b] != x[b]), row))
                        end = max(end, next((b for b in range(row) if line[row - 1 - b] != x[row - 1 - b]), row))
            return start + end >= row
        if all(run[1] or (run[0] + 1 == (runs[k + 1][0] if k + 1 < len(runs) else height) and split_row(k))
               for k, run in enumerate(runs)):
            torn += 1
            print('%s: bands of %d native frames, from rows %s (scanned out while frames were copied in)' % (
                shot, len(runs), ', '.join(str(run[0]) for run in runs[1:])))
            continue
        # The nearest native frame by matching rows, and how many pixels differ from it.
        votes = {}
        for r in range(height):
            for i in rows.get(hash(image[r * row:(r + 1) * row]), ()):
                votes[i] = votes.get(i, 0) + 1
        best = max(votes, key=votes.get) if votes else 0
        native = next(rgb_frames('%s/%06d.png' % (native_dir, best), width, height))
        differing = sum(1 for p in range(0, len(image), 3) if image[p:p + 3] != native[p:p + 3])
        failures.append('%s: no native frame; nearest %d (%d rows equal), %d pixels differ' % (
            shot, best, votes.get(best, 0), differing))
    for f in failures:
        print('FAIL: ' + f)
    print('%d identical, %d banded from native frames, %d unmatched' % (identical, torn, len(failures)))
    if identical < 3:
        print('FAIL: fewer than 3 screenshots identical to native frames')
        return 1
    return 1 if failures else 0


def samples(path):
    with wave.open(path) as w:
        if (w.getnchannels(), w.getsampwidth()) != (2, 2):
            raise SystemExit('%s: not 16-bit stereo' % path)
        values = array.array('h')
        values.frombytes(w.readframes(w.getnframes()))
        return w.getframerate(), values


def check_sound(native_path, dos_path):
    native_rate, native = samples(native_path)
    dos_rate, dos = samples(dos_path)
    print('native: %d Hz, %.2f s; DOS: %d Hz, %.2f s' % (
        native_rate, len(native) / 2 / native_rate, dos_rate, len(dos) / 2 / dos_rate))
    if native_rate != dos_rate:
        print('FAIL: rates differ')
        return 1
    # The audible stretch of the native soundtrack, and where it is in the DOS
    # capture: first by the loudness of 256-sample blocks, then sample by
    # sample where the music is loud.
    first = next(i for i, v in enumerate(native) if v) & ~1
    last = max(i for i in range(len(native)) if native[i]) | 1
    if not any(dos):
        print('FAIL: the DOS capture is silent')
        return 1
    block = 512  # values: 256 stereo samples
    def envelope(values):
        return [sum(map(abs, values[i:i + block])) for i in range(0, len(values) - block, block)]
    native_env, dos_env = envelope(native), envelope(dos)
    # The loudest block in the middle half of the native soundtrack: the ends
    # are where the two runs start and stop the music at different moments.
    quarter = (last - first) // block // 4
    loud = max(range(first // block + quarter, last // block - quarter), key=native_env.__getitem__)
    span = range(max(0, loud - 400), min(len(native_env), loud + 400))
    def env_distance(shift):
        return sum(abs(dos_env[k + shift] - native_env[k]) if 0 <= k + shift < len(dos_env) else native_env[k]
                   for k in span)
    coarse = min(range(-len(native_env), len(dos_env)), key=env_distance) * block
    # The loudness of smooth music fixes the offset only to some blocks: search
    # sample by sample around it, on every seventh sample first.
    def distance(window):
        return lambda offset: sum(abs(dos[i + offset] - native[i]) if 0 <= i + offset < len(dos) else 65536
                                  for i in window)
    sparse = range(loud * block, loud * block + 2048, 7)
    near = min(range(coarse - 32 * block, coarse + 32 * block + 2, 2), key=distance(sparse))
    offset = min(range(near - 64, near + 66, 2), key=distance(range(loud * block, loud * block + 4096)))
    # Each run stops the music when its clock says so: compare up to the
    # earlier end, which must leave nearly all of the native soundtrack.
    dos_last = max(i for i in range(len(dos)) if dos[i]) | 1
    end = min(last, dos_last - offset)
    if first + offset < 0 or end - first < 0.9 * (last - first):
        print('FAIL: the DOS capture holds %.2f s of the native %.2f s' % (
            max(0, end - first) / 2 / native_rate, (last - first) / 2 / native_rate))
        return 1
    last = end
    # A gap, a repeat or another rate shows as differences of the music's size;
    # the two builds' decoders round the same samples differently by a few steps.
    counts = [0, 0, 0]
    worst = 0
    for i in range(first, last + 1):
        d = abs(dos[i + offset] - native[i])
        counts[min(d, 2)] += 1
        if d > worst:
            worst, worst_at = d, i
    total = last + 1 - first
    print('%.2f s of soundtrack at offset %.3f s: %d samples equal, %d differ by 1, %d by more (at most %d)' % (
        total / 2 / native_rate, offset / 2 / native_rate, counts[0], counts[1], counts[2], worst))
    if worst > 16:
        print('FAIL: a difference of %d at %.3f s of the native capture: not the same soundtrack there' % (
            worst, worst_at / 2 / native_rate))
        return 1
    return 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == 'frames':
        return check_frames(sys.argv[2], sys.argv[3:])
    if len(sys.argv) == 4 and sys.argv[1] == 'sound':
        return check_sound(sys.argv[2], sys.argv[3])
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
