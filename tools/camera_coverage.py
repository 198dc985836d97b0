#!/usr/bin/env python3
"""Gives every level its shots: an establishing view, dialogue coverage that follows who speaks
(two-shots, over-the-shoulder, close-ups, reaction cuts) and the question moment framed above
the question card. The camera beats it writes are framed on named actors, so the level
compiler places them from where the actors stand; the old fixed camera beats of a level are
replaced. Hand-tuned moments (KEY_SHOTS below) go in after the generated ones and win at their
time. Run from the repository: python3 tools/camera_coverage.py [content]"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import levels_lib  # noqa: E402

CONDITIONS = ("for", "heartsAtLeast", "heartsBelow", "if")
PAIR = ("man", "girl")

# Moments framed by hand: level -> section ("script" or a group name, "*" every group) ->
# beats. Each replaces any generated camera beat at the same time of that section.
KEY_SHOTS = {
    # The bus stop: she waits alone in the rain before he comes.
    0: {"script": [{"at": 0.0, "camera": {"frame": ["girl"], "shot": "wide", "size": 2.8}, "dur": 0.0}]},
    # The cinema: the place and its screen as they pick the film.
    6: {"script": [{"at": 15.2, "camera": {"frame": ["man", "girl"], "shot": "wide"}, "dur": 0.0}]},
    # The confession: her face as she waits for it.
    13: {"script": [{"at": 23.1, "camera": {"frame": ["girl"], "shot": "close"}, "dur": 0.0}]},
    # The proposal: everyone waiting in the square as she sees it, then the two of them at the kneel.
    33: {"script": [
        {"at": 93.88, "camera": {"frame": ["man", "girl", "CoupleGirl", "CoupleMan", "Waitress"], "shot": "wide"}, "dur": 0.0},
        {"at": 99.68, "camera": {"frame": ["girl", "man"], "shot": "over"}, "dur": 0.0}]},
}


def cam(at, actors, shot, dur=0.0, size=None, when=None):
    c = {"frame": list(actors), "shot": shot}
    if size is not None:
        c["size"] = size
    b = {"at": round(at, 3), "camera": c, "dur": dur}
    for k, v in (when or {}).items():
        b[k] = v
    return b


def cast_of(level):
    names = set(level.get("cast", {}))
    for beats in [level.get("script", [])] + list(level.get("groups", {}).values()):
        for b in beats:
            for k in ("say", "move", "anim", "emoji", "think"):
                if k in b:
                    names.add(b[k])
    return names


def coverage(beats, on_stage, start, question_at=None, opening=True):
    """Camera beats for one section's lines."""
    out = []
    has_pair = all(a in on_stage for a in PAIR)
    if has_pair:
        out.append(cam(start, PAIR, "wide" if opening else "two"))
    lines = [b for b in beats if "say" in b]
    slots = []  # (at, speaker, conditions of the beat when it is the only one there)
    for b in lines:
        key = (b["at"], b["say"])
        same = [x for x in lines if (x["at"], x["say"]) == key]
        when = {k: b[k] for k in CONDITIONS if k in b} if len(same) == 1 else {}
        if slots and slots[-1][0] == key[0] and slots[-1][1] == key[1]:
            continue
        slots.append((b["at"], b["say"], when, b.get("dur", 2.0)))
    prev = None
    n = 0
    for at, who, when, dur in slots:
        if at < start + 0.5:
            prev = who
            continue
        other = None
        if who in PAIR:
            other = PAIR[1 - PAIR.index(who)] if has_pair else None
        elif prev and prev != who:
            other = prev
        elif "girl" in on_stage:
            other = "girl"
        if other is None:
            shot = cam(at, [who], "close", when=when)
        elif who not in PAIR:
            shot = cam(at, [who, other], "two", when=when)
        elif who == prev:
            shot = cam(at, [who], "close", when=when)
        else:
            n += 1
            kind = ("over", "over", "close", "two")[n % 4]
            if dur >= 4.0:
                kind = "close"
            shot = cam(at, [who, other] if kind in ("over", "two") else [who], kind, when=when)
        out.append(shot)
        prev = who
    # A reaction: the one who is not speaking shows an emoji, away from a line's start.
    starts = [s[0] for s in slots]
    for b in beats:
        if "emoji" not in b or b["at"] < start + 0.5:
            continue
        if any(abs(b["at"] - s) < 0.3 for s in starts):
            continue
        when = {k: b[k] for k in CONDITIONS if k in b}
        out.append(cam(b["at"], [b["emoji"]], "reaction", when=when))
    # Long walks: the camera glides with the pair to where the walk ends.
    for b in beats:
        if "move" in b and b["move"] in PAIR and b.get("dur", 0) >= 2.0 and has_pair and b["at"] >= start:
            out.append(cam(b["at"], PAIR, "two", dur=b["dur"]))
    if question_at is not None and has_pair:
        out.append(cam(question_at - 0.6, PAIR, "question", dur=0.5))
    return out


def place(beats, shots):
    """The section without its old camera beats, the shots merged in time order (stable)."""
    kept = [b for b in beats if "camera" not in b]
    merged = []
    for b in sorted(shots, key=lambda x: x["at"]):
        merged.append(b)
    out = []
    i = 0
    for b in kept:
        while i < len(merged) and merged[i]["at"] <= b["at"]:
            out.append(merged[i])
            i += 1
        out.append(b)
    out += merged[i:]
    return out


def closing_shots(name, beats):
    """The last level's endings each close on their own picture, a second before the score
    reveal, each in its own place (the group's "place" beat at the same moment): the one left
    alone small in the rainy night street, a parting seen from afar on a grey street, the couple
    together by the river at sunset, and the wedding's families around the couple."""
    reveals = sorted(b["at"] for b in beats if b.get("show") == "EndingReveal")
    out = []
    for i, at in enumerate(reveals):
        t = at - 1.2
        if name.startswith("false1"):
            out.append(cam(t, ["man"], "wide", dur=1.2, size=3.8))
        elif name.startswith("false2"):
            out.append(cam(t, PAIR, "wide", dur=1.2, size=2.9))
        elif i == 0 and len(reveals) > 1 or name == "good":
            out.append(cam(t, PAIR, "two", dur=1.2, size=1.9))
        else:
            out.append(cam(t, ["MaMa", "man", "girl", "PaPa"], "wide", dur=1.2, size=2.7))
    return out


def with_keys(shots, keys):
    times = {k["at"] for k in keys}
    return [s for s in shots if s["at"] not in times] + [dict(k) for k in keys]


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else "content"
    for level in levels_lib.load_levels(content):
        idx = level["index"]
        on_stage = cast_of(level)
        q = level.get("question")
        chapter = level.get("chapter")
        start = 0.0
        keys = KEY_SHOTS.get(idx, {})
        shots = coverage(level.get("script", []), on_stage, start, q["at"] if q else None)
        shots = with_keys(shots, keys.get("script", []))
        # The chapter card covers the opening's first seconds: the establishing view is there.
        del chapter
        level["script"] = place(level.get("script", []), shots)
        for name, beats in level.get("groups", {}).items():
            # Just after the question (the level stands at the question's time while the card is
            # up, and the selected branch's beats at that time would already play): the line
            # that answers it speaks under the branch's first shot.
            first = round(q["at"] + 0.11, 3) if q else min((b["at"] for b in beats), default=0.0)
            gshots = coverage(beats, on_stage, first, opening=False)
            if idx == 33:
                gshots += closing_shots(name, beats)
            gshots = with_keys(gshots, keys.get(name, []) + keys.get("*", []))
            level["groups"][name] = place(beats, gshots)
        levels_lib.save_level(content, level)


if __name__ == "__main__":
    main()
