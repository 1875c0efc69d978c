#!/usr/bin/env python3
"""Write the MIDI clip that track Hum plays into Hummerlin's note input (MIDI thru): a
Standard MIDI File (format 1, 960 ticks per quarter, 120 BPM) with two notes on the first channel, on
keys the tone file never sounds, so what comes out of Hummerlin's note port holds both the
detected notes and these. THRU_NOTES is what check.sh expects back."""
import struct, sys

# key, velocity, start and end in seconds
THRU_NOTES = [(48, 90, 0.5, 1.0), (72, 100, 2.0, 2.5)]
PPQ = 960  # at 120 BPM a quarter is 0.5 s

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))

def track(body):
    return b"MTrk" + struct.pack(">I", len(body)) + body

if __name__ == "__main__":
    events = []
    for key, vel, on, off in THRU_NOTES:
        events.append((round(on * 2 * PPQ), bytes([0x90, key, vel])))
        events.append((round(off * 2 * PPQ), bytes([0x80, key, 0])))
    events.sort(key=lambda e: e[0])
    tempo = b"\x00\xff\x51\x03" + (500000).to_bytes(3, "big") + b"\x00\xff\x2f\x00"
    body, last = b"", 0
    for tick, data in events:
        body += vlq(tick - last) + data
        last = tick
    body += b"\x00\xff\x2f\x00"
    with open(sys.argv[1], "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, 2, PPQ) + track(tempo) + track(body))
    print(sys.argv[1], len(events), "events")
