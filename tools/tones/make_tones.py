#!/usr/bin/env python3
"""The program's sounds as 16-bit mono PCM WAV files, 8000 Hz:
key tones 134-145 (DTMF of 0-9, # and *, 120 ms) and the call-status tones
130 calling (ring-back: 425 Hz, 1 s on), 131 wrong number and 133 hung up
(three short 950 Hz beeps), 132 busy (425 Hz, 0.35 s on/off twice),
147 balance too low (two falling beeps). Python standard library only.

    tools/tones/make_tones.py res/tones
"""
import math
import os
import struct
import sys
import wave

RATE = 8000
DTMF = {"1": (697, 1209), "2": (697, 1336), "3": (697, 1477), "4": (770, 1209), "5": (770, 1336),
        "6": (770, 1477), "7": (852, 1209), "8": (852, 1336), "9": (852, 1477), "*": (941, 1209),
        "0": (941, 1336), "#": (941, 1477)}
KEYS = {"0": 134, "1": 135, "2": 136, "3": 137, "4": 138, "5": 139, "6": 140, "7": 141, "8": 142, "9": 143,
        "#": 144, "*": 145}


def tone(freqs, ms, level=0.3):
    n = RATE * ms // 1000
    ramp = RATE * 5 // 1000  # 5 ms fade in and out: no clicks
    out = []
    for i in range(n):
        env = min(1.0, i / ramp, (n - 1 - i) / ramp)
        v = sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs) / len(freqs)
        out.append(int(32767 * level * env * v))
    return out


def silence(ms):
    return [0] * (RATE * ms // 1000)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "res/tones"
    os.makedirs(out, exist_ok=True)
    for key, rid in KEYS.items():
        write(os.path.join(out, "wave%d.wav" % rid), tone(DTMF[key], 120))
    beeps = tone((950,), 150) + silence(100)
    sounds = {
        130: tone((425,), 1000) + silence(200),
        131: beeps * 3,
        132: (tone((425,), 350) + silence(350)) * 2,
        133: beeps * 3,
        147: tone((880,), 250) + silence(80) + tone((660,), 350),
    }
    for rid, samples in sounds.items():
        write(os.path.join(out, "wave%d.wav" % rid), samples)


if __name__ == "__main__":
    main()
