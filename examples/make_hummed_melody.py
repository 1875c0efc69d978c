#!/usr/bin/env python3
"""Synthesises examples/hummed-melody.wav: a short hummed melody with a voice-like tone.

Each note is a harmonic series (strong fundamental, softer upper partials, as a closed-mouth
hum), starts with a small scoop up into pitch, develops a gentle vibrato, drifts by a few
cents, and fades in and out with a short silence before the next note. A faint breath noise
runs underneath. The output is deterministic: the same script always writes the same bytes.

Usage: make_hummed_melody.py [OUTPUT.wav]    (default: hummed-melody.wav beside this script)
"""

import math
import os
import random
import struct
import sys
import wave

SAMPLE_RATE = 22050
PEAK = 0.32  # loudest note's peak amplitude, full scale = 1.0

# (MIDI note, seconds the note is held, relative loudness); a 0.14 s rest follows each note.
MELODY = [
    (60, 0.70, 0.85),  # C4
    (62, 0.70, 0.90),  # D4
    (64, 0.70, 0.95),  # E4
    (65, 0.70, 0.90),  # F4
    (67, 1.30, 1.00),  # G4
    (64, 0.70, 0.90),  # E4
    (60, 1.50, 0.80),  # C4
]
LEAD_IN = 0.40
REST = 0.14
TAIL = 0.60

HARMONICS = [1.0, 0.55, 0.34, 0.22, 0.15, 0.10, 0.07, 0.05, 0.035, 0.025]
ATTACK = 0.05
RELEASE = 0.07
VIBRATO_HZ = 5.3
VIBRATO_CENTS = 22.0
VIBRATO_ONSET = 0.30  # seconds until the vibrato reaches full depth
SCOOP_CENTS = -45.0  # start below the note ...
SCOOP_TIME = 0.04  # ... and rise into it with this time constant
DRIFT_CENTS = 6.0
BREATH = 0.0015  # noise amplitude (about -56 dB)


def midi_to_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def envelope(t, length):
    """Raised-cosine fade in and out over a note of `length` seconds."""
    if t < ATTACK:
        return 0.5 - 0.5 * math.cos(math.pi * t / ATTACK)
    if t > length - RELEASE:
        return 0.5 - 0.5 * math.cos(math.pi * max(0.0, length - t) / RELEASE)
    return 1.0


def render_note(note, length, loudness, rng):
    n = int(round(length * SAMPLE_RATE))
    base = midi_to_hz(note)
    drift_target = rng.uniform(-DRIFT_CENTS, DRIFT_CENTS)
    vibrato_phase = rng.uniform(0.0, 2.0 * math.pi)
    phase = 0.0
    out = []
    for i in range(n):
        t = i / SAMPLE_RATE
        depth = VIBRATO_CENTS * min(1.0, t / VIBRATO_ONSET)
        cents = (SCOOP_CENTS * math.exp(-t / SCOOP_TIME)
                 + depth * math.sin(2.0 * math.pi * VIBRATO_HZ * t + vibrato_phase)
                 + drift_target * (t / length))
        f0 = base * 2.0 ** (cents / 1200.0)
        phase += 2.0 * math.pi * f0 / SAMPLE_RATE
        s = 0.0
        for k, a in enumerate(HARMONICS, start=1):
            s += a * math.sin(k * phase)
        out.append(s * envelope(t, length) * loudness)
    return out


def synthesise():
    rng = random.Random(20240611)
    samples = [0.0] * int(round(LEAD_IN * SAMPLE_RATE))
    for note, length, loudness in MELODY:
        samples += render_note(note, length, loudness, rng)
        samples += [0.0] * int(round(REST * SAMPLE_RATE))
    samples += [0.0] * int(round(TAIL * SAMPLE_RATE))

    peak = max(abs(s) for s in samples)
    scale = PEAK / peak
    breath = 0.0
    pcm = bytearray()
    for s in samples:
        breath = 0.85 * breath + 0.15 * rng.gauss(0.0, 1.0)  # soft, low-passed noise
        v = s * scale + BREATH * breath
        pcm += struct.pack("<h", max(-32768, min(32767, int(round(v * 32767.0)))))
    return bytes(pcm)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "hummed-melody.wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(synthesise())


if __name__ == "__main__":
    main()
