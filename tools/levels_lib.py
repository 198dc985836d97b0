"""Reading and writing the level files in their written layout (one beat, answer or record a
line), and the rules the game uses to judge an answer and pick a branch. Used by
tools/story_table.py and by writers' scripts that edit many levels at once."""
import glob
import json
import os

GIRLS = ["dreamy", "humorous", "mature"]
NO_PAY_LEVELS = {0, 2}


def load_levels(content):
    levels = []
    for path in sorted(glob.glob(os.path.join(content, "levels", "level_*.json"))):
        with open(path, encoding="utf-8") as f:
            levels.append(json.load(f))
    return levels


def load_tables(content):
    tables = {}
    for code in ("vi", "en"):
        path = os.path.join(content, "loc", code + ".json")
        with open(path, encoding="utf-8") as f:
            tables[code] = json.load(f)
    return tables


def _c(v):
    return json.dumps(v, ensure_ascii=False)


def dump_level(d):
    out = ["{"]
    keys = list(d.keys())
    for n, k in enumerate(keys):
        v = d[k]
        end = "," if n < len(keys) - 1 else ""
        if k in ("script",) or (k == "props"):
            out.append(f'  "{k}": [')
            out += [f"    {_c(x)}" + ("," if i < len(v) - 1 else "") for i, x in enumerate(v)]
            out.append("  ]" + end)
        elif k == "question":
            out.append('  "question": {')
            head = {x: v[x] for x in v if x not in ("answers", "girls")}
            out.append("    " + _c(head)[1:-1] + ",")
            out.append('    "answers": [')
            a = v["answers"]
            out += [f"      {_c(x)}" + ("," if i < len(a) - 1 else "") for i, x in enumerate(a)]
            out.append("    ],")
            out.append('    "girls": {')
            g = list(v["girls"].items())
            out += [f'      "{name}": {_c(rec)}' + ("," if i < len(g) - 1 else "") for i, (name, rec) in enumerate(g)]
            out.append("    }")
            out.append("  }" + end)
        elif k == "groups":
            out.append('  "groups": {')
            g = list(v.items())
            for i, (name, beats) in enumerate(g):
                out.append(f'    "{name}": [')
                out += [f"      {_c(x)}" + ("," if j < len(beats) - 1 else "") for j, x in enumerate(beats)]
                out.append("    ]" + ("," if i < len(g) - 1 else ""))
            out.append("  }" + end)
        else:
            out.append(f'  "{k}": {_c(v)}' + end)
    out.append("}")
    return "\n".join(out) + "\n"


def save_level(content, d):
    path = os.path.join(content, "levels", "level_%02d.json" % d["index"])
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump_level(d))


def save_table(content, code, table):
    path = os.path.join(content, "loc", code + ".json")
    with open(path, "w", encoding="utf-8") as f:
        f.write("{\n" + ",\n".join(f" {_c(k)}: {_c(v)}" for k, v in table.items()) + "\n}\n")


def is_right(q, i, girl):
    word = q["answers"][i][girl]["ending"]
    if "ending" in word:
        return True
    return i in q["girls"][girl]["liked"] and "false" not in word


def is_best(q, i, girl):
    return is_right(q, i, girl) and q["answers"][i][girl].get("best", False)


def branch(q, i, girl):
    a = q["answers"][i]
    if a[girl]["ending"]:
        return a[girl]["ending"]
    if a.get("EndingName"):
        return a["EndingName"]
    rec = q["girls"][girl]
    return rec["endingStory"] if is_right(q, i, girl) else rec["falseStory"]


def pick(q, girl, strategy):
    """The automated player's choice: best (a best answer, else the first right one), right
    (the first right answer in the order shown), wrong (the first wrong answer), flavour (the
    answer worded in her own surface flavour, else the first right one)."""
    n = len(q["answers"])
    if strategy == "flavour":
        for i in range(n):
            if q["answers"][i].get("tone") == girl:
                return i
        strategy = "right"
    if strategy == "best":
        for i in range(n):
            if is_best(q, i, girl):
                return i
    if strategy in ("best", "right"):
        for i in range(n):
            if is_right(q, i, girl):
                return i
    for i in range(n):
        if not is_right(q, i, girl):
            return i
    return 0


def verdict(q, i, girl):
    """"best", "right" or "wrong": exclusive, as the conditions read them."""
    return "best" if is_best(q, i, girl) else "right" if is_right(q, i, girl) else "wrong"


def answer_id(q, i):
    a = q["answers"][i]
    return a.get("id", a["text"])


def answer_sets(q, i):
    s = q["answers"][i].get("sets", [])
    return [s] if isinstance(s, str) else list(s)


def record_choice(choices, level, i, girl):
    """Adds the answer i of level's question to choices ({"answers": {level: (id, verdict)},
    "flags": set()}), with the flags the answer sets."""
    q = level["question"]
    choices["answers"][level["index"]] = (answer_id(q, i), verdict(q, i, girl))
    choices["flags"].update(answer_sets(q, i))


def holds(cond, choices):
    """Whether a beat's "if" holds for the choices made (None: every choice)."""
    if cond is None or choices is None:
        return True
    if isinstance(cond, str):
        want = not cond.startswith("!")
        return (cond.lstrip("!") in choices["flags"]) == want
    for key, value in cond.items():
        if key.startswith("L") and key[1:].isdigit():
            got = choices["answers"].get(int(key[1:]))
            values = [value] if isinstance(value, str) else value
            negated = all(v.startswith("!") for v in values)
            taken = got is not None and any(v.lstrip("!") in got for v in values)
            if taken == negated:
                return False
        elif (key in choices["flags"]) != bool(value):
            return False
    return True


def plays(beat, girl, hearts=None, choices=None):
    if not holds(beat.get("if"), choices):
        return False
    f = beat.get("for")
    if f is not None:
        names = [f] if isinstance(f, str) else f
        if girl not in names:
            return False
    if hearts is not None:
        if "heartsAtLeast" in beat and hearts < beat["heartsAtLeast"]:
            return False
        if "heartsBelow" in beat and hearts >= beat["heartsBelow"]:
            return False
    return True


def pays(level):
    if level["index"] in NO_PAY_LEVELS or "question" not in level:
        return False
    fall = level.get("fallPoint")
    return fall is None or fall < level["question"]["at"]
