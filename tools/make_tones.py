#!/usr/bin/env python3
# Seven short tones of our own: 16-bit mono PCM WAV at 16 kHz.
import math, struct, wave, sys
out = sys.argv[1]
rate = 16000
def write(name, parts):
    frames = bytearray()
    for freqs, dur, vol in parts:
        n = int(rate * dur)
        for i in range(n):
            t = i / rate
            env = min(1.0, i / (0.01 * rate), (n - i) / (0.02 * rate))
            v = sum(math.sin(2 * math.pi * f * t) for f in freqs) / max(1, len(freqs)) if freqs else 0.0
            frames += struct.pack('<h', int(32767 * vol * env * v))
    with wave.open(out + '/' + name, 'wb') as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames))
write('Alarm.wav', [([880], 0.15, 0.6), ([], 0.05, 0), ([660], 0.15, 0.6), ([], 0.05, 0)] * 3)
write('Bulletin.wav', [([523.25], 0.18, 0.5), ([659.25], 0.18, 0.5), ([783.99], 0.3, 0.5)])
write('Chord.wav', [([523.25, 659.25, 783.99], 0.6, 0.5)])
write('Electronic Alarm.wav', [([1200], 0.08, 0.5), ([900], 0.08, 0.5)] * 5)
write('Ethereal Bells.wav', [([1046.5, 1318.5], 0.35, 0.4), ([1568, 2093], 0.45, 0.3)])
write('Keyboard.wav', [([2000], 0.02, 0.4), ([], 0.06, 0)] * 6)
write('Memo.wav', [([740], 0.12, 0.5), ([], 0.04, 0), ([988], 0.2, 0.5)])
