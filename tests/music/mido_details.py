#!/usr/bin/python3
"""Reads MIDI files with mido, an independent reader, and prints for each file one
JSON line with the figures the catalogue's music details give: notes, drums,
polyphony, standard, counts, names and per channel programs, banks and key range."""

import json
import sys

import mido


def text_of(s):
    raw = s.encode("latin-1")  # mido decodes meta texts as Latin-1
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in raw)


def standard_of(data):
    d = list(data)
    if len(d) >= 4 and d[0] == 0x7E and d[2] == 0x09 and d[3] in (1, 3):
        return "GM"
    if len(d) >= 8 and d[0] == 0x41 and d[2:4] == [0x42, 0x12] and d[6] == 0x7F and (
        d[4:6] == [0x40, 0x00] and d[7] == 0 or d[4:6] == [0x00, 0x00]
    ):
        return "GS"
    if len(d) >= 7 and d[0] == 0x43 and d[1] & 0xF0 == 0x10 and d[2:7] == [0x4C, 0, 0, 0x7E, 0]:
        return "XG"
    return None


def polyphony(mid):
    # Every note as an interval of ticks: FIFO per channel and key within its track,
    # an unmatched note to the end of its track.
    edges = []
    for track in mid.tracks:
        now = 0
        waiting = {}
        for msg in track:
            now += msg.time
            if msg.type == "note_on" and msg.velocity > 0:
                waiting.setdefault((msg.channel, msg.note), []).append(now)
            elif msg.type in ("note_off", "note_on"):
                starts = waiting.get((msg.channel, msg.note))
                if starts:
                    edges.append((starts.pop(0), now))
        for starts in waiting.values():
            edges.extend((s, now) for s in starts)
    points = []
    for start, end in edges:
        if end > start:  # a note of no length sounds at no instant
            points.append((start, 1))
            points.append((end, 0))
    points.sort()  # at one tick, ends (0) before begins (1)
    most = count = 0
    for _, kind in points:
        count += 1 if kind else -1
        most = max(most, count)
    return most


def details(path):
    mid = mido.MidiFile(path)
    out = {"notes": 0, "lyrics": 0, "markers": 0, "tempos": 0, "timeSignatures": 0, "trackNames": [],
           "instrumentNames": [], "standard": None}
    first_specific = None
    gm = False
    for track in mid.tracks:
        for msg in track:
            if msg.type == "track_name":
                out["trackNames"].append(text_of(msg.name))
            elif msg.type == "instrument_name":
                out["instrumentNames"].append(text_of(msg.name))
            elif msg.type == "lyrics":
                out["lyrics"] += 1
            elif msg.type == "marker":
                out["markers"] += 1
            elif msg.type == "set_tempo":
                out["tempos"] += 1
            elif msg.type == "time_signature":
                out["timeSignatures"] += 1
    channels = {}
    program = [0] * 16
    bank = [[0, 0] for _ in range(16)]
    for msg in mido.merge_tracks(mid.tracks):
        if msg.type == "program_change":
            program[msg.channel] = msg.program
        elif msg.type == "control_change" and msg.control in (0, 32):
            bank[msg.channel][0 if msg.control == 0 else 1] = msg.value
        elif msg.type == "sysex":
            s = standard_of(msg.data)
            if s == "GM":
                gm = True
            elif s and first_specific is None:
                first_specific = s
        elif msg.type == "note_on" and msg.velocity > 0:
            c = channels.setdefault(msg.channel, {"channel": msg.channel + 1, "programs": [], "banks": [],
                                                  "notes": 0, "lowest": 127, "highest": 0})
            if program[msg.channel] not in c["programs"]:
                c["programs"].append(program[msg.channel])
                c["banks"].append(list(bank[msg.channel]))
            c["notes"] += 1
            c["lowest"] = min(c["lowest"], msg.note)
            c["highest"] = max(c["highest"], msg.note)
            out["notes"] += 1
    out["standard"] = first_specific or ("GM" if gm else None)
    out["channels"] = [channels[k] for k in sorted(channels)]
    out["drums"] = 9 in channels
    out["drumKeys"] = sorted({msg.note for t in mid.tracks for msg in t
                              if msg.type == "note_on" and msg.velocity > 0 and msg.channel == 9})
    out["polyphony"] = polyphony(mid)
    return out


for p in sys.argv[1:]:
    print(json.dumps(details(p), ensure_ascii=True))
