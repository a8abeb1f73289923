#!/usr/bin/python3
"""Music and sound effects of the game, synthesised with SoX: Resources/sounds/*.wav.

SoX renders every note (an oscillator, its envelope and filters) at 44.1 kHz and resamples it
to 22.05 kHz; this script places the notes on a grid of whole samples and mixes them. A title
track is mixed into a circular buffer of exactly bars x beats x samples-per-beat samples: a
note ringing past the end carries on at the start, so the loop has no seam and no click.
Levels: music peaks at -7 dBFS, jingles at -4 dBFS, effects at -1 dBFS, so effects stand
above the music. SoX runs in repeatable mode (-R) without dither (-D), so a second run gives
the same files."""
import array
import functools
import math
import random
import subprocess
import sys
import wave

import artlib

RATE = 22050
SYNTH_RATE = 44100


@functools.lru_cache(maxsize=None)
def sox(samples, *effects):
    """Runs `sox -n` with a synth chain of `samples` output samples at RATE; returns floats."""
    n = samples * (SYNTH_RATE // RATE)
    cmd = ["sox", "-R", "-D", "-r", str(SYNTH_RATE), "-c", "1", "-n", "-r", str(RATE), "-b", "16", "-e", "signed",
           "-t", "raw", "-", "synth", "%ds" % n]
    for e in effects:
        cmd += [str(x) for x in e.split()]
    cmd += ["rate", str(RATE)]
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
    a = array.array("h")
    a.frombytes(out)
    if sys.byteorder == "big":
        a.byteswap()
    return tuple(v / 32768.0 for v in a)


def hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


# Instruments: (midi note, length in samples) -> samples. Each is one sox chain.
def pluck(m, n):
    return sox(n, "pluck %.3f" % hz(m), "fade 0 %ds %ds" % (n * 2, n // 2))


def marimba(m, n):
    n = min(n, RATE // 2)
    a = sox(n, "sine %.3f" % hz(m), "fade l 0 %ds %ds" % (n * 2, n * 2))
    b = sox(n // 3, "sine %.3f" % (hz(m) * 4), "fade l 0 %ds %ds" % (n * 2 // 3, n * 2 // 3))
    return mix_short(a, b, 0.25)


def bell(m, n):
    n = max(n, RATE)
    a = sox(n, "sine %.3f" % hz(m), "fade l 0 %ds %ds" % (n * 2, n * 2))
    b = sox(n // 2, "sine %.3f" % (hz(m) * 2.76), "fade l 0 %ds %ds" % (n, n))
    c = sox(n // 4, "sine %.3f" % (hz(m) * 5.4), "fade l 0 %ds %ds" % (n // 2, n // 2))
    return mix_short(mix_short(a, b, 0.35), c, 0.15)


def pad(m, n):
    q = min(n // 3, RATE // 4)
    return sox(n, "triangle %.3f" % hz(m), "lowpass 1800", "fade h %ds %ds %ds" % (q * 2, n * 2, q * 2))


def chip(m, n):
    n = max(2, int(n * 0.9))
    return sox(n, "square %.3f" % hz(m), "lowpass 3200", "fade t 200s %ds %ds" % (n * 2, n // 2 * 2))


def saw_lead(m, n):
    n = max(2, int(n * 0.95))
    return sox(n, "sawtooth %.3f" % hz(m), "lowpass 2200", "lowpass 2200", "fade t 400s %ds %ds" % (n * 2, n // 2 * 2))


def bass(m, n):
    n = max(2, int(n * 0.9))
    return sox(n, "triangle %.3f" % hz(m), "fade t 100s %ds %ds" % (n * 2, n // 3 * 2))


def saw_bass(m, n):
    n = max(2, int(n * 0.85))
    return sox(n, "sawtooth %.3f" % hz(m), "lowpass 700", "lowpass 700", "fade t 100s %ds %ds" % (n * 2, n // 3 * 2))


def brass(m, n):
    n = max(2, int(n * 0.95))
    return sox(n, "sawtooth %.3f" % hz(m), "lowpass 2600", "lowpass 3000", "fade q 800s %ds %ds" % (n * 2, n // 2 * 2))


def kick(_, n):
    n = RATE // 5
    return sox(n, "sine 160:45", "fade l 0 %ds %ds" % (n * 2, n * 2))


def snare(_, n):
    n = RATE // 6
    a = sox(n, "whitenoise", "highpass 1200", "lowpass 7000", "fade l 0 %ds %ds" % (n * 2, n * 2))
    b = sox(n // 2, "sine 220:180", "fade l 0 %ds %ds" % (n, n))
    return mix_short(a, b, 0.5)


def hat(_, n):
    n = RATE // 25
    return sox(n, "whitenoise", "highpass 7000", "fade l 0 %ds %ds" % (n * 2, n * 2))


def shaker(_, n):
    n = RATE // 12
    return sox(n, "pinknoise", "highpass 4000", "fade q %ds %ds %ds" % (n // 2, n * 2, n * 3 // 2))


def clap(_, n):
    n = RATE // 7
    return sox(n, "whitenoise", "bandpass 1500 1.2", "fade l 0 %ds %ds" % (n * 2, n * 2))


INSTRUMENTS = {f.__name__: f for f in (pluck, marimba, bell, pad, chip, saw_lead, bass, saw_bass, brass, kick, snare,
                                        hat, shaker, clap)}


def mix_short(a, b, gain):
    out = list(a)
    for i, v in enumerate(b[:len(out)]):
        out[i] += v * gain
    return tuple(out)


class Track:
    """A buffer of float samples; `circular` tracks wrap notes that ring past the end."""

    def __init__(self, samples, circular):
        self.buf = [0.0] * samples
        self.circular = circular

    def add(self, start, wave_, gain):
        n = len(self.buf)
        for i, v in enumerate(wave_):
            j = start + i
            if j >= n:
                if not self.circular:
                    break
                j %= n
            self.buf[j] += v * gain


def render(events, beat, beats, circular, tail=0):
    """events: (beat, length in beats, instrument, midi note, gain)."""
    track = Track(int(beat * beats) + tail, circular)
    for at, length, inst, note, gain in events:
        start = int(round(at * beat))
        track.add(start, INSTRUMENTS[inst](note, max(2, int(round(length * beat)))), gain)
    return track.buf


def write(name, samples, peak_db):
    peak = max(abs(v) for v in samples) or 1.0
    k = 10 ** (peak_db / 20.0) / peak
    pcm = array.array("h", (max(-32767, min(32767, int(round(v * k * 32767)))) for v in samples))
    if sys.byteorder == "big":
        pcm.byteswap()
    path = artlib.res("sounds", name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    rms = math.sqrt(sum((v * k) ** 2 for v in samples) / len(samples))
    print("sounds/%-18s %6.2f s  peak %5.1f dBFS  rms %5.1f dBFS" % (name, len(samples) / RATE, peak_db,
                                                                     20 * math.log10(max(rms, 1e-9))))


# --- composition -------------------------------------------------------------------------

MAJOR = (0, 2, 4, 5, 7, 9, 11)
MINOR = (0, 2, 3, 5, 7, 8, 10)
DORIAN = (0, 2, 3, 5, 7, 9, 10)


def chord(root, scale, degree):
    """Triad on a scale degree (0-based) as midi notes."""
    def note(d):
        octave, idx = divmod(d, 7)
        return root + 12 * octave + scale[idx]
    return [note(degree), note(degree + 2), note(degree + 4)]


def melody(rng, root, scale, progression, rhythm, low, high, beats_per_bar=4):
    """A tune that moves mostly by steps and lands on chord tones on strong beats."""
    pitches = sorted({root + 12 * o + s for o in range(-2, 4) for s in scale if low <= root + 12 * o + s <= high})
    events = []
    current = pitches[len(pitches) // 2]
    for bar, degree in enumerate(progression):
        tones = {p % 12 for p in chord(root, scale, degree)}
        for at, length in rhythm[bar % len(rhythm)]:
            strong = at == int(at) and int(at) % 2 == 0
            idx = pitches.index(current)
            options = [p for p in pitches[max(0, idx - 3):idx + 4] if p != current or rng.random() < 0.2]
            if strong:
                options = [p for p in options if p % 12 in tones] or options
            weights = [1.0 / (1 + abs(p - current)) for p in options]
            current = rng.choices(options, weights)[0]
            events.append((bar * beats_per_bar + at, length, current))
    return events


def title0():
    """Cheerful marimba tune over plucked chords in C major, 120 BPM, 12 bars (24 s)."""
    rng = random.Random(1001)
    beat = RATE * 60 // 120
    root = 60
    prog = [0, 4, 5, 3, 0, 4, 3, 4, 5, 3, 0, 4]
    rhythm = [[(0, 1), (1, 0.5), (1.5, 0.5), (2, 1.5), (3.5, 0.5)],
              [(0, 0.5), (0.5, 0.5), (1, 1), (2, 0.5), (2.5, 0.5), (3, 1)],
              [(0, 1.5), (1.5, 0.5), (2, 1), (3, 1)],
              [(0, 0.5), (0.5, 0.5), (1, 0.5), (1.5, 0.5), (2, 2)]]
    ev = [(at, l, "marimba", n, 0.55) for at, l, n in melody(rng, root, MAJOR, prog, rhythm, 67, 86)]
    for bar, d in enumerate(prog):
        c = chord(root - 12, MAJOR, d)
        for k in range(8):
            ev.append((bar * 4 + k * 0.5, 0.5, "pluck", c[[0, 1, 2, 1][k % 4]] + (12 if k % 4 == 2 else 0), 0.25))
        r = chord(root - 24, MAJOR, d)[0]
        for k, off in enumerate((0, 7, 12, 7)):
            ev.append((bar * 4 + k, 0.9, "bass", r + off, 0.5))
        ev += [(bar * 4 + 0, 1, "kick", 0, 0.5), (bar * 4 + 2, 1, "kick", 0, 0.4)]
        ev += [(bar * 4 + 1, 1, "snare", 0, 0.22), (bar * 4 + 3, 1, "snare", 0, 0.22)]
        ev += [(bar * 4 + k * 0.5 + 0.5, 0.1, "hat", 0, 0.12) for k in range(0, 8, 2)]
    return render(ev, beat, 48, True)


def title1():
    """Calm bells and a soft pad in A minor, 90 BPM, 8 bars (21.3 s)."""
    rng = random.Random(2002)
    beat = RATE * 60 // 90
    root = 57
    prog = [0, 5, 2, 6, 0, 5, 3, 4]
    rhythm = [[(0, 2), (2, 1), (3, 1)], [(0, 1.5), (1.5, 0.5), (2, 2)], [(0, 1), (1, 1), (2, 2)],
              [(0, 3), (3, 1)]]
    ev = [(at, l, "bell", n, 0.35) for at, l, n in melody(rng, root, MINOR, prog, rhythm, 69, 88)]
    for bar, d in enumerate(prog):
        c = chord(root - 12, MINOR, d)
        for n in c:
            ev.append((bar * 4, 4, "pad", n, 0.16))
        for k in range(8):
            ev.append((bar * 4 + k * 0.5, 0.5, "marimba", c[[0, 1, 2, 1, 0, 2, 1, 2][k]] + 12, 0.12))
        ev.append((bar * 4, 3.5, "bass", chord(root - 24, MINOR, d)[0], 0.4))
        ev += [(bar * 4 + k + 0.5, 0.25, "shaker", 0, 0.06) for k in range(4)]
    return render(ev, beat, 32, True)


def title2():
    """Quick chiptune in G major, 140 BPM, 16 bars (27.4 s)."""
    rng = random.Random(3003)
    beat = RATE * 60 // 140
    root = 67
    prog = [0, 0, 3, 4, 5, 3, 1, 4, 0, 0, 3, 4, 5, 1, 4, 4]
    rhythm = [[(0, 0.5), (0.5, 0.5), (1, 0.5), (1.5, 0.5), (2, 1), (3, 0.5), (3.5, 0.5)],
              [(0, 1), (1, 0.5), (1.5, 1), (2.5, 0.5), (3, 1)],
              [(0, 0.5), (0.5, 0.25), (0.75, 0.25), (1, 1), (2, 0.5), (2.5, 0.5), (3, 1)]]
    ev = [(at, l, "chip", n, 0.2) for at, l, n in melody(rng, root, MAJOR, prog, rhythm, 67, 88)]
    for bar, d in enumerate(prog):
        c = chord(root - 12, MAJOR, d)
        for k in range(16):
            ev.append((bar * 4 + k * 0.25, 0.25, "chip", c[k % 3] + 12 * (k // 3 % 2), 0.05))
        r = chord(root - 24, MAJOR, d)[0]
        for k in range(8):
            ev.append((bar * 4 + k * 0.5, 0.45, "saw_bass", r + (12 if k % 2 else 0), 0.3))
        ev += [(bar * 4 + k, 1, "kick", 0, 0.45) for k in range(4)]
        ev += [(bar * 4 + 1, 1, "snare", 0, 0.25), (bar * 4 + 3, 1, "snare", 0, 0.25)]
        ev += [(bar * 4 + k * 0.5, 0.1, "hat", 0, 0.1) for k in range(8)]
    return render(ev, beat, 64, True)


def title3():
    """Laid-back groove in D dorian, 100 BPM, 10 bars (24 s): saw lead, plucked bass, claps."""
    rng = random.Random(4004)
    beat = RATE * 60 // 100
    root = 62
    prog = [0, 3, 0, 3, 6, 2, 0, 3, 4, 3]
    swing = [[(0, 0.66), (0.66, 0.34), (1, 1), (2.66, 0.34), (3, 1)],
             [(0, 1.5), (1.66, 0.34), (2, 0.66), (2.66, 1.34)],
             [(0.66, 0.34), (1, 0.66), (1.66, 0.34), (2, 2)]]
    ev = [(at, l, "saw_lead", n, 0.22) for at, l, n in melody(rng, root, DORIAN, prog, swing, 62, 81)]
    for bar, d in enumerate(prog):
        c = chord(root - 12, DORIAN, d)
        for n in c:
            ev.append((bar * 4 + 0.66, 0.5, "pluck", n + 12, 0.18))
            ev.append((bar * 4 + 2.66, 0.5, "pluck", n + 12, 0.18))
        r = chord(root - 24, DORIAN, d)[0]
        for at, off in ((0, 0), (1.66, 12), (2, 7), (3, 10), (3.66, 12)):
            ev.append((bar * 4 + at, 0.6, "pluck", r + off, 0.5))
        ev += [(bar * 4, 1, "kick", 0, 0.5), (bar * 4 + 2.66, 1, "kick", 0, 0.35)]
        ev += [(bar * 4 + 1, 1, "clap", 0, 0.35), (bar * 4 + 3, 1, "clap", 0, 0.35)]
        ev += [(bar * 4 + k + o, 0.1, "hat", 0, 0.1 if o else 0.14) for k in range(4) for o in (0, 0.66)]
    return render(ev, beat, 40, True)


def jingle_win():
    beat = RATE * 60 // 150
    ev = []
    for i, n in enumerate((60, 64, 67, 72, 76, 79)):
        ev.append((i * 0.5, 0.5, "brass", n, 0.4))
        ev.append((i * 0.5, 0.5, "marimba", n + 12, 0.3))
    for n in (72, 76, 79, 84):
        ev.append((3.0, 3.0, "brass", n, 0.25))
        ev.append((3.0, 3.0, "bell", n + 12, 0.15))
    ev += [(3.0, 1, "kick", 0, 0.6), (3.0, 1, "snare", 0, 0.3), (2.5, 1, "snare", 0, 0.2)]
    ev += [(3.0, 3.0, "pad", n, 0.2) for n in (48, 55, 60)]
    return fade_out(render(ev, beat, 7.5, False, RATE // 2), RATE // 2)


def jingle_lose():
    beat = RATE * 60 // 96
    ev = []
    for i, n in enumerate((67, 66, 65, 64)):
        ev.append((i * 0.75, 0.75, "pad", n, 0.5))
        ev.append((i * 0.75, 0.75, "marimba", n - 12, 0.3))
    ev += [(3.0, 2.5, "pad", n, 0.3) for n in (52, 55, 60)]
    ev += [(3.0, 2.5, "bell", 64, 0.2), (3.0, 2.5, "bass", 36, 0.5)]
    return fade_out(render(ev, beat, 5.5, False, RATE // 2), RATE // 2)


def fade_out(buf, n):
    """Ends a jingle on silence, whatever still rings."""
    for i in range(n):
        buf[len(buf) - n + i] *= ((n - i) / n) ** 2
    return buf


# --- effects -----------------------------------------------------------------------------

def effect(length, *layers):
    """layers: (start sample, samples, gain)."""
    buf = [0.0] * length
    for start, wave_, gain in layers:
        for i, v in enumerate(wave_):
            if start + i < length:
                buf[start + i] += v * gain
    # a few samples of fade at the end so that no effect ends on a step
    for i in range(64):
        buf[length - 1 - i] *= i / 64.0
    return buf


def sfx():
    s = lambda sec: int(RATE * sec)
    out = {}
    out["sfxSelectCard.wav"] = effect(s(0.09), (0, sox(s(0.09), "sine 1500", "fade l 0 %ds %ds" % (s(0.18), s(0.17))), 1.0),
                                      (0, sox(s(0.02), "whitenoise", "highpass 3000", "fade l 0 %ds %ds" % (s(0.04), s(0.04))), 0.3))
    out["sfxEat.wav"] = effect(s(0.32), (0, sox(s(0.12), "sine 1318.5", "fade l 0 %ds %ds" % (s(0.24), s(0.22))), 0.8),
                               (s(0.07), sox(s(0.25), "sine 1975.5", "fade l 0 %ds %ds" % (s(0.5), s(0.48))), 0.8),
                               (s(0.07), sox(s(0.2), "sine 3951", "fade l 0 %ds %ds" % (s(0.4), s(0.38))), 0.2),
                               (0, sox(s(0.05), "sine 300:900", "fade l 0 %ds %ds" % (s(0.1), s(0.09))), 0.5))
    out["sfxWrong.wav"] = effect(s(0.3), (0, sox(s(0.3), "square 190:120", "lowpass 1200", "fade l 0 %ds %ds" % (s(0.6), s(0.4))), 0.7),
                                 (0, sox(s(0.3), "square 197:124", "lowpass 1200", "fade l 0 %ds %ds" % (s(0.6), s(0.4))), 0.5))
    out["sfxLoseLife.wav"] = effect(s(0.46), (0, sox(s(0.46), "sawtooth 660:180", "lowpass 2000", "tremolo 14 60",
                                                     "fade t 0 %ds %ds" % (s(0.92), s(0.5))), 0.9))
    out["sfxCoin.wav"] = effect(s(0.36), (0, sox(s(0.07), "square 987.8", "lowpass 5000"), 0.5),
                                (s(0.07), sox(s(0.29), "square 1318.5", "lowpass 5000", "fade l 0 %ds %ds" % (s(0.58), s(0.5))), 0.5))
    out["sfxTimer.wav"] = effect(s(0.12), (0, sox(s(0.12), "sine 1760", "fade l 0 %ds %ds" % (s(0.24), s(0.23))), 0.8),
                                 (0, sox(s(0.08), "sine 880", "fade l 0 %ds %ds" % (s(0.16), s(0.15))), 0.6),
                                 (0, sox(s(0.01), "whitenoise", "highpass 2000"), 0.2))
    crackle = []
    rng = random.Random(5005)
    for _ in range(14):
        at = s(0.12 + rng.random() * 0.3)
        crackle.append((at, sox(s(0.015), "whitenoise", "highpass 3000", "fade l 0 %ds %ds" % (s(0.03), s(0.03))), 0.25))
    out["sfxFirework.wav"] = effect(s(0.46), (0, sox(s(0.05), "sine 80:300", "fade l 0 %ds %ds" % (s(0.1), s(0.1))), 0.4),
                                    (s(0.04), sox(s(0.42), "brownnoise", "lowpass 1500", "fade l 0 %ds %ds" % (s(0.84), s(0.82))), 1.0),
                                    (s(0.04), sox(s(0.3), "whitenoise", "highpass 2500", "fade l 0 %ds %ds" % (s(0.6), s(0.58))), 0.35),
                                    *crackle)
    return out


def main():
    for name, wave_ in sfx().items():
        write(name, wave_, -1.0)
    write("musWin.wav", jingle_win(), -4.0)
    write("musLose.wav", jingle_lose(), -4.0)
    for name, fn in (("musTitle.wav", title0), ("musTitle1.wav", title1), ("musTitle2.wav", title2),
                     ("musTitle3.wav", title3)):
        write(name, fn(), -7.0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
