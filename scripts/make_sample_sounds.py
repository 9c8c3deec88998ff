#!/usr/bin/env python3
"""Writes the sample sound clips of content/base/sounds: short synthesised tones, one per
sound event the game posts, as 16-bit mono PCM WAV files at 22050 Hz."""
import math
import pathlib
import struct
import wave

RATE = 22050

# Each clip is a list of (start frequency Hz, end frequency Hz, seconds) notes played in turn.
CLIPS = {
    "btn": [(880, 880, 0.06)],
    "card": [(660, 700, 0.08)],
    "card2": [(740, 780, 0.08)],
    "match3": [(523, 523, 0.08), (659, 659, 0.08), (784, 784, 0.14)],
    "match_win": [(523, 523, 0.15), (659, 659, 0.15), (784, 784, 0.15), (1047, 1047, 0.35)],
    "match_lose": [(392, 392, 0.2), (330, 330, 0.2), (262, 240, 0.4)],
    "power": [(300, 1200, 0.4)],
    "order_ready": [(880, 880, 0.12), (1320, 1320, 0.2)],
    "fussy": [(200, 180, 0.3)],
    "order_complete": [(1200, 1200, 0.08), (1600, 1600, 0.17)],
    "angry": [(300, 150, 0.4)],
    "pleased": [(500, 900, 0.3)],
}


def samples(notes):
    out = []
    for start, end, seconds in notes:
        count = int(RATE * seconds)
        phase = 0.0
        for i in range(count):
            t = i / count
            frequency = start + (end - start) * t
            phase += 2 * math.pi * frequency / RATE
            envelope = min(1.0, i / (RATE * 0.005)) * (1 - t) ** 1.5
            out.append(int(0.5 * 32767 * envelope * math.sin(phase)))
    return out


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "content/base/sounds"
    folder.mkdir(parents=True, exist_ok=True)
    for name, notes in CLIPS.items():
        with wave.open(str(folder / f"{name}.wav"), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", s) for s in samples(notes)))


if __name__ == "__main__":
    main()
