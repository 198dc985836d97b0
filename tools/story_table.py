#!/usr/bin/env python3
"""Generates the story table in docs/CONTENT.md: per level and girl, the lines she is shown on
the best path, its seconds, the best answer's number and whether the best answer's wording is
in another girl's surface flavour; then the heart score each play style reaches per girl.

    python3 tools/story_table.py [--content DIR] [--write docs/CONTENT.md]

Without --write it prints the table. With it, the part of the file between the two marker
lines <!-- story-table --> and <!-- /story-table --> is replaced."""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levels_lib as L  # noqa: E402

RIGHT_RANGE = (1, 10)
RIGHT_MID = 5.5
# Best pay-outs per platform, and the hearts a watched rewarded offer adds at a paying level end.
PLATFORMS = {"desktop": ((50, 70), 0), "phone": ((30, 60), 0), "phone+ads": ((30, 60), 10)}
BEST_RANGE = PLATFORMS["desktop"][0]
BEST_MID = sum(BEST_RANGE) / 2
THRESHOLDS = [(500, "alone"), (1000, "bad"), (1250, "good")]
SHORT = {"dreamy": "AN", "humorous": "DM", "mature": "TN"}


def ending(score):
    for limit, name in THRESHOLDS:
        if score < limit:
            return name
    return "best"


def level_end(beats):
    ends = [b["at"] for b in beats if b.get("call") == "NeckTimeLine"]
    return max(ends) if ends else None


def reached_by(level, name):
    """The girls some answer of the level leads to group `name` (all three for the last level's
    score-chosen groups, which are named per girl)."""
    q = level.get("question")
    if not q:
        return set(L.GIRLS)
    if level["index"] == 33:
        for n, g in enumerate(L.GIRLS):
            if name.endswith(str(n + 1)):
                return {g}
        return set(L.GIRLS)
    return {g for g in L.GIRLS for i in range(len(q["answers"])) if L.branch(q, i, g) == name}


def is_own(beat, group_girls):
    """A line only one girl can be shown: written for her alone, or in a group only her answers
    lead to."""
    f = beat.get("for")
    names = set([f] if isinstance(f, str) else f) if f is not None else set(L.GIRLS)
    return len(names & group_girls) == 1


def flags_set(level):
    q = level.get("question") or {}
    out = []
    for i in range(len(q.get("answers", []))):
        out += L.answer_sets(q, i)
    for o in (level.get("choice") or {}).get("options", []):
        sets = o.get("sets", [])
        out += [sets] if isinstance(sets, str) else sets
    for b in level.get("script", []) + [b for bs in level.get("groups", {}).values() for b in bs]:
        sets = b.get("sets", [])
        out += [sets] if isinstance(sets, str) else sets
    return sorted(set(out))


def conditions(level):
    beats = level.get("script", []) + [b for bs in level.get("groups", {}).values() for b in bs]
    return sum(1 for b in beats if "if" in b)


def path(level, girl, strategy, hearts, choices=None):
    """Lines shown (all, and her own), seconds and the chosen answer on one play of the level,
    for the choices made before it (the answer taken here is added to them)."""
    script = [b for b in level.get("script", []) if L.plays(b, girl, hearts, choices)]
    q = level.get("question")
    if not q:
        return sum(1 for b in script if "say" in b), level["duration"], None, [], 0
    i = L.pick(q, girl, strategy)
    if choices is not None:
        L.record_choice(choices, level, i, girl)
    gname = L.branch(q, i, girl)
    group = level.get("groups", {}).get(gname, [])
    if level["index"] == 33:
        name = {"alone": "false1", "bad": "false2"}.get(ending(hearts), "ending")
        suffix = str(L.GIRLS.index(girl) + 1)
        gname = name + ("." if name != "ending" else "") + suffix
        group = level["groups"].get(gname, [])
    group = [b for b in group if L.plays(b, girl, hearts, choices)]
    opening = [b for b in script if b["at"] < q["at"]]
    lines = sum(1 for b in opening if "say" in b) + sum(1 for b in group if "say" in b)
    own = sum(1 for b in opening if "say" in b and is_own(b, set(L.GIRLS))) + \
        sum(1 for b in group if "say" in b and is_own(b, reached_by(level, gname)))
    end = level_end(group)
    seconds = end if end is not None else level["duration"]
    if level["index"] == 3:
        seconds -= 13.0  # reached from level 2 it starts at 13 s
    return lines, seconds, i, group, own


def play(levels, girl, strategy, platform="desktop", rng=None):
    """The heart score a play style reaches before the last question: expected, lowest and
    highest; with rng, one random play (random answers when the strategy is "random") instead."""
    best_range, reward = PLATFORMS[platform]
    score, low, high, best_count, right_count = 0.0, 0, 0, 0, 0
    starts = {}
    for lv in levels:
        starts[lv["index"]] = score
        q = lv.get("question")
        if lv["index"] == 33 or not q or not L.pays(lv):
            continue
        i = rng.randrange(len(q["answers"])) if strategy == "random" else L.pick(q, girl, strategy)
        if L.is_best(q, i, girl):
            score += rng.randint(*best_range) + reward if rng else sum(best_range) / 2 + reward
            low, high = low + best_range[0] + reward, high + best_range[1] + reward
            best_count += 1
        elif L.is_right(q, i, girl):
            score += rng.randint(*RIGHT_RANGE) + reward if rng else RIGHT_MID + reward
            low, high = low + RIGHT_RANGE[0] + reward, high + RIGHT_RANGE[1] + reward
            right_count += 1
    return score, low, high, best_count, right_count, starts


def random_shares(levels, girl, platform, seeds):
    """The share of each ending over random plays, one play a seed."""
    import random
    counts = {"alone": 0, "bad": 0, "good": 0, "best": 0}
    for seed in range(seeds):
        counts[ending(play(levels, girl, "random", platform, random.Random(seed))[0])] += 1
    return {k: v / seeds for k, v in counts.items()}


def table(content):
    levels = L.load_levels(content)
    out = []
    out.append("| level | " + " | ".join(f"{SHORT[g]} lines | {SHORT[g]} own | {SHORT[g]} s | {SHORT[g]} best | {SHORT[g]} other flavour"
                                         for g in L.GIRLS) + " | conditions | flags set |")
    out.append("|---" * (3 + 5 * len(L.GIRLS)) + "|")
    starts = {g: play(levels, g, "best")[5] for g in L.GIRLS}
    totals = {g: [0, 0.0, 0, 0] for g in L.GIRLS}
    choices = {g: {"answers": {}, "flags": set()} for g in L.GIRLS}
    for lv in levels:
        cells = [str(lv["index"])]
        for g in L.GIRLS:
            hearts = int(starts[g].get(lv["index"], 0))
            lines, seconds, _, _, own = path(lv, g, "best", hearts, choices[g])
            q = lv.get("question")
            best = next((i for i in range(len(q["answers"])) if L.is_best(q, i, g)), None) if q else None
            tone = q["answers"][best].get("tone", "") if q and best is not None else ""
            other = "yes" if tone and tone != g else ("?" if not tone else "")
            if other == "yes":
                totals[g][2] += 1
            totals[g][0] += lines
            totals[g][1] += seconds
            totals[g][3] += own
            cells += [str(lines), "%d (%.0f %%)" % (own, 100.0 * own / lines if lines else 0), "%.0f" % seconds,
                      str(best + 1) if best is not None else "-", other]
        cells += [str(conditions(lv)), ", ".join("`%s`" % f for f in flags_set(lv))]
        out.append("| " + " | ".join(cells) + " |")
    cells = ["all"]
    for g in L.GIRLS:
        cells += [str(totals[g][0]), "%d (%.0f %%)" % (totals[g][3], 100.0 * totals[g][3] / totals[g][0]), "%.0f" % totals[g][1], "",
                  str(totals[g][2])]
    cells += ["", ""]
    out.append("| " + " | ".join(cells) + " |")
    out.append("")
    out.append("Heart score each play style reaches before the last question (desktop pay-outs; the"
               " range is the lowest and highest the random pay-outs allow) and the ending it earns:")
    out.append("")
    out.append("| girl | style | platform | best answers | other right | expected | range | ending |")
    out.append("|---|---|---|---|---|---|---|---|")
    for g in L.GIRLS:
        for s in ("best", "right", "wrong", "flavour"):
            for p in PLATFORMS:
                score, low, high, b, r, _ = play(levels, g, s, p)
                out.append(f"| {SHORT[g]} | {s} | {p} | {b} | {r} | {score:.0f} | {low}-{high} | {ending(score)} |")
    out.append("")
    out.append(f"A random player (any answer, each equally likely; {RANDOM_SEEDS} plays a girl and platform, seeds"
               " 0 and up), the share of each ending:")
    out.append("")
    out.append("| girl | platform | alone | bad | good | best |")
    out.append("|---|---|---|---|---|---|")
    for g in L.GIRLS:
        for p in PLATFORMS:
            sh = random_shares(levels, g, p, RANDOM_SEEDS)
            out.append(f"| {SHORT[g]} | {p} | " + " | ".join("%.0f %%" % (100 * sh[k]) for k in ("alone", "bad", "good", "best")) + " |")
    return "\n".join(out) + "\n"


RANDOM_SEEDS = 2000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--content", default=os.path.join(os.path.dirname(__file__), "..", "content"))
    ap.add_argument("--write")
    args = ap.parse_args()
    text = table(args.content)
    if not args.write:
        sys.stdout.write(text)
        return 0
    with open(args.write, encoding="utf-8") as f:
        doc = f.read()
    start, stop = "<!-- story-table -->", "<!-- /story-table -->"
    if start not in doc or stop not in doc:
        sys.stderr.write(f"{args.write}: the marker lines {start} and {stop} are missing\n")
        return 1
    head, rest = doc.split(start, 1)
    _, tail = rest.split(stop, 1)
    with open(args.write, "w", encoding="utf-8") as f:
        f.write(head + start + "\n" + text + stop + tail)
    return 0


if __name__ == "__main__":
    sys.exit(main())
