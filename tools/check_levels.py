#!/usr/bin/env python3
# Checks the story data under content/ (level files, loc tables, mini-game captions) for broken
# references and story-shape slips. Usage: python3 tools/check_levels.py [content-dir]
import json
import os
import sys

PLACES = {'bus_stop', 'cafe', 'bedroom_night', 'lake', 'night_market', 'street', 'cinema', 'campus',
          'amusement_park', 'kitchen', 'restaurant', 'storm_street', 'park', 'market', 'party_room',
          'office', 'beach', 'campsite', 'station', 'home_dining', 'living_room', 'tet_home', 'hill',
          'dalat', 'jewelry_shop', 'rooftop', 'city_square', 'wedding_garden', 'riverside_evening',
          'rain_street', 'grey_street'}
TIMES = {'day', 'sunrise', 'sunset', 'night', 'rain', 'indoor'}
ACTORS = {'man', 'girl', 'AlonMan', 'CoupleGirl', 'CoupleMan', 'FatWoman', 'Waitress', 'MaMa', 'PaPa'}
# The story controller's states (game/characters/StoryClips.cpp, listed in docs/CONTENT.md).
STATES = {'idie', 'Sad Idle', 'TucGian', 'talk', 'walk', 'sit', 'wave', 'laugh', 'sad', 'run', 'jump',
          'fall', 'die', 'celebrate', 'talk happy', 'talk sad', 'talk angry', 'talk shy', 'sitting', 'sit talk',
          'sit laugh', 'sit sad', 'stand up', 'hug', 'hold hands', 'kneel', 'kneel up', 'give', 'receive',
          'umbrella', 'umbrella walk', 'phone'}
KINDS = {'bench', 'umbrella', 'bus_stop', 'table', 'chair', 'cup', 'tree', 'lamp', 'motorbike', 'hat',
         'stall', 'flower', 'cake', 'bed', 'chessboard', 'ring', 'phone', 'book', 'tent', 'campfire', 'ball', 'stove', 'divider', 'log', 'flower_bed', 'flower_pot',
         'ferris_wheel', 'cinema_screen', 'bus', 'lake', 'door', 'sofa', 'gift', 'star', 'moon',
         'chapter_card', 'EndingReveal', 'EndPanel', 'rain', 'umbrella_open', 'wedding_look'}
SOUNDS = {'SHOW_MENU', 'SHOW_HEAD', 'GET_HEAD', 'SHOW_SCORE_HEAD', 'SHOW_SCORE_ZE', 'SHOW_SCORE_VOTAY',
          'SHOW_SCORE_FALSE', 'MINIGAME_FALL', 'MINIGAME_GET_POINT', 'GERL_TALK', 'Boy_TALK', 'Boy_TALK1'}
CALLS = {'NeckTimeLine', 'Fade', 'CameraSake', 'StopIkall', 'Stop', 'JumpTime', 'JumEnding', 'JumpTimeLine'}
GIRLS = ['dreamy', 'humorous', 'mature']
FALL_LEVELS = {5, 8, 11, 16, 20, 23, 26, 29, 33}
LAST_GROUPS = ['false1.1', 'false1.2', 'false1.3', 'false2.1', 'false2.2', 'false2.3',
               'ending1', 'ending2', 'ending3']


class Report:
    def __init__(self):
        self.errors, self.warnings = [], []

    def err(self, where, msg):
        self.errors.append('%s: %s' % (where, msg))

    def warn(self, where, msg):
        self.warnings.append('%s: %s' % (where, msg))


def load(path, rep):
    try:
        with open(path, encoding='utf-8') as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        rep.err(path, 'cannot read JSON: %s' % e)
        return None


def min_dur(text):
    return max(2.0, 1.0 + len(text) / 50 * 1.3)


def judge(word, listed):
    return ('ending' in word) or (listed and 'false' not in word)


def check_beats(where, beats, props, vi, en, rep, terms_used):
    for i, b in enumerate(beats):
        w = '%s[%d]' % (where, i)
        if not isinstance(b.get('at'), (int, float)):
            rep.err(w, 'beat without a numeric "at"')
            continue
        if 'say' in b:
            if b['say'] not in ACTORS:
                rep.err(w, 'unknown speaker %r' % b['say'])
            t = b.get('text')
            terms_used.add(t)
            if t not in vi or t not in en:
                rep.err(w, 'term %r missing from vi/en' % t)
            elif b.get('dur', 0) < min_dur(vi[t]) - 0.06:
                rep.warn(w, 'bubble %s shorter than its text needs (%.1f < %.1f)' % (t, b['dur'], min_dur(vi[t])))
        if 'anim' in b:
            if b['anim'] not in ACTORS:
                rep.err(w, 'unknown actor %r' % b['anim'])
            if b.get('state') not in STATES:
                rep.err(w, 'unknown animation state %r' % b.get('state'))
        for key in ('move', 'emoji', 'think'):
            if key in b and b[key] not in ACTORS:
                rep.err(w, 'unknown actor %r' % b[key])
        if 'sound' in b and b['sound'] not in SOUNDS:
            rep.err(w, 'unknown sound %r' % b['sound'])
        if 'call' in b and b['call'] not in CALLS:
            rep.err(w, 'unknown call %r' % b['call'])
        if 'hold' in b:
            if b['hold'] not in props:
                rep.err(w, 'hold of prop %r that the level does not declare' % b['hold'])
            if b.get('by') not in ACTORS:
                rep.err(w, 'unknown holder %r' % b.get('by'))
        if 'seat' in b and b['seat'] not in props:
            rep.err(w, 'seat %r that the level does not declare' % b['seat'])
        if 'show' in b and b['show'] not in props:
            rep.err(w, 'show of prop %r that the level does not declare' % b['show'])
        if 'place' in b and b['place'] not in PLACES:
            rep.err(w, 'change to place %r, which is not a known place' % b['place'])
        if 'time' in b and b['time'] not in TIMES:
            rep.err(w, 'unknown time of day %r' % b['time'])


def overlaps(where, beats, rep):
    by = {}
    for b in beats:
        if 'say' in b:
            by.setdefault(b['say'], []).append((b['at'], b['at'] + b.get('dur', 0), b.get('text')))
    for sp, spans in by.items():
        spans.sort()
        for (a0, a1, t0), (b0, b1, t1) in zip(spans, spans[1:]):
            if b0 < a1 - 1e-6:
                rep.err(where, '%s bubbles %s and %s overlap' % (sp, t0, t1))


def check_level(path, doc, vi, en, rep, terms_used, paths):
    n = doc.get('index')
    if doc.get('place') not in PLACES:
        rep.err(path, 'unknown place %r' % doc.get('place'))
    for a in doc.get('cast', {}):
        if a not in ACTORS:
            rep.err(path, 'unknown cast member %r' % a)
    props = set()
    for p in doc.get('props', []):
        if p.get('kind') not in KINDS:
            rep.err(path, 'unknown prop kind %r' % p.get('kind'))
        props.add(p.get('id'))
    script = doc.get('script', [])
    q = doc.get('question')
    groups = doc.get('groups', {})
    check_beats(path + ' script', script, props, vi, en, rep, terms_used)
    if not q:
        rep.err(path, 'no question')
        return
    qt = q['at']
    for t in [q.get('text')] + [a.get('text') for a in q.get('answers', [])]:
        terms_used.add(t)
        if t not in vi or t not in en:
            rep.err(path, 'term %r missing from vi/en' % t)
    # Opening shape.
    start = 13.0 if n == 3 else 0.0
    lines = [b for b in script if 'say' in b and start <= b['at'] < qt]
    if n != 33 and not 6 <= len(lines) <= 12:
        rep.warn(path, 'opening has %d spoken lines (6-12 wanted)' % len(lines))
    if n != 33 and not 20 <= qt - start <= 62:
        rep.warn(path, 'opening lasts %.1f s (20-60 wanted)' % (qt - start))
    late = [b for b in script if b['at'] > qt]
    fall = doc.get('fallPoint')
    if n in FALL_LEVELS and fall is None:
        rep.err(path, 'level should have a fall point')
    if fall is not None:
        if n not in FALL_LEVELS:
            rep.warn(path, 'fall point in a level whose story has none')
        if fall >= qt:
            rep.err(path, 'fall point %.2f is not before the question %.2f' % (fall, qt))
        if n == 33 and abs(fall - 88.48) > 0.01:
            rep.err(path, 'level 33 fall point must be 88.48')
    if n == 3:
        if not any(b.get('show') and b['at'] < 13 and b['show'] in props and
                   any(p['id'] == b['show'] and p['kind'] == 'chapter_card' for p in doc['props'])
                   for b in script):
            rep.err(path, 'level 3 needs a chapter card shown in its first 13 s')
        if not any('say' in b and b['at'] < 13 for b in script):
            rep.err(path, 'level 3 needs a recap caption in its first 13 s')
        for b in script:
            if b['at'] < 13 and b['at'] + b.get('dur', 0) > 13.0 + 1e-6:
                rep.warn(path, 'beat at %.1f runs over the 13 s skip point' % b['at'])
    # Question records and the judging rule.
    answers = q.get('answers', [])
    girls = q.get('girls', {})
    if len(answers) != 3:
        rep.err(path, 'question has %d answers (3 wanted)' % len(answers))
    roles = {}
    for g in GIRLS:
        D = girls.get(g)
        if D is None:
            rep.err(path, 'no question record for %s' % g)
            continue
        for name in (D.get('endingStory', ''), D.get('falseStory', '')):
            if name and name not in groups:
                rep.err(path, '%s names missing group %r' % (g, name))
        r = ''
        for i, a in enumerate(answers):
            E = a.get(g)
            if E is None:
                rep.err(path, 'answer %d has no record for %s' % (i + 1, g))
                r += '?'
                continue
            word, listed = E.get('ending', ''), i in D.get('liked', [])
            right = judge(word, listed)
            grp = word or a.get('EndingName', '') or (D.get('endingStory', '') if right else D.get('falseStory', ''))
            if n != 33 and grp not in groups:
                rep.err(path, 'answer %d for %s plays missing group %r' % (i + 1, g, grp))
            if n == 33 and word and word not in groups:
                rep.err(path, 'answer %d for %s names missing group %r' % (i + 1, g, word))
            if E.get('best') and not right:
                rep.err(path, 'answer %d is best but wrong for %s' % (i + 1, g))
            r += 'W' if not right else ('B' if E.get('best') else 'P')
            # Which branch of the judging rule decided, for the story-wide tally.
            if 'ending' in word:
                paths['word "ending"' + (' (unlisted)' if not listed else '')] += 1
            elif 'false' in word:
                paths['word "false"' + (' (listed)' if listed else '')] += 1
            else:
                paths['liked list: ' + ('listed' if listed else 'unlisted')] += 1
            if not word and a.get('EndingName'):
                paths['group from EndingName'] += 1
            elif word and 'ending' not in word and 'false' not in word:
                paths['group from a plain word'] += 1
            elif not word:
                paths['group from endingStory/falseStory'] += 1
        roles[g] = r
        if sorted(r) != ['B', 'P', 'W']:
            rep.err(path, '%s verdicts %s: want one best, one plain right, one wrong' % (g, r))
    if len(set(roles.values())) == 1:
        rep.warn(path, 'all girls judge the answers alike (%s)' % roles.get('dreamy'))
    # Branch groups.
    if 'ending1' in groups and any(b['at'] <= qt + 0.1 for b in groups['ending1']):
        rep.err(path, 'group ending1 holds opening content')
    for name, beats in groups.items():
        w = '%s group %s' % (path, name)
        check_beats(w, beats, props, vi, en, rep, terms_used)
        if not beats:
            rep.err(w, 'empty group')
            continue
        for b in beats:
            if b['at'] <= qt + 0.1 + 1e-9:
                rep.err(w, 'beat at %.2f is not after question time + 0.1 (%.2f)' % (b['at'], qt + 0.1))
        last = max(beats, key=lambda b: (b['at'], 'call' in b))
        if last.get('call') != 'NeckTimeLine':
            rep.err(w, 'does not end with a NeckTimeLine call')
        overlaps(w, [b for b in script if b['at'] > qt] + beats, rep)
        ends = [b['at'] + b.get('dur', 0) for b in beats]
        if max(ends) > doc.get('duration', 0) + 1e-6:
            rep.err(w, 'runs past the level duration')
    overlaps(path + ' script', [b for b in script if b['at'] < qt], rep)
    if late:
        rep.warn(path, '%d opening beats come after the question time' % len(late))
    if n == 33:
        for name in LAST_GROUPS:
            beats = groups.get(name)
            if beats is None:
                rep.err(path, 'missing ending group %r' % name)
                continue
            rev = [b['at'] for b in beats if b.get('show') == 'EndingReveal']
            pan = [b['at'] for b in beats if b.get('show') == 'EndPanel']
            if not rev or not pan or min(pan) < min(rev):
                rep.err(path, 'group %s needs an EndingReveal followed by an EndPanel' % name)
            if name.startswith('ending'):
                je = [b['at'] for b in beats if b.get('call') == 'JumEnding']
                jt = [b['at'] for b in beats if b.get('call') == 'JumpTimeLine']
                if not je or not jt:
                    rep.err(path, 'group %s needs JumEnding and JumpTimeLine calls' % name)
                elif any(b['at'] < 175.15 and b.get('show') == 'EndingReveal' for b in beats) and name != 'ending2':
                    rep.warn(path, 'group %s reveals before the wedding jump' % name)
        if doc.get('duration', 0) <= 175:
            rep.err(path, 'level 33 must run past 175 s')


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'content')
    rep = Report()
    vi = load(os.path.join(root, 'loc', 'vi.json'), rep) or {}
    en = load(os.path.join(root, 'loc', 'en.json'), rep) or {}
    for k in set(vi) ^ set(en):
        rep.err('loc', 'term %r is in only one table' % k)
    for k, v in vi.items():
        if not isinstance(v, str) or not v.strip():
            rep.err('loc/vi.json', 'empty text for %r' % k)
    for name in ('An Nhiên', 'Diễm My', 'Tuyết Nhi', 'Me'):
        if name not in vi:
            rep.err('loc', 'default name %r missing' % name)
    terms_used = set()
    paths = {k: 0 for k in ('word "ending"', 'word "ending" (unlisted)', 'word "false"', 'word "false" (listed)',
                            'liked list: listed', 'liked list: unlisted', 'group from EndingName',
                            'group from a plain word', 'group from endingStory/falseStory')}
    falls = {}
    present = []
    for n in range(34):
        path = os.path.join(root, 'levels', 'level_%02d.json' % n)
        if not os.path.exists(path):
            rep.warn('levels', 'level_%02d.json not written yet' % n)
            continue
        doc = load(path, rep)
        if doc is None:
            continue
        present.append(n)
        if doc.get('index') != n:
            rep.err(path, 'index %r does not match the file name' % doc.get('index'))
        check_level(os.path.relpath(path, root), doc, vi, en, rep, terms_used, paths)
        if 'fallPoint' in doc:
            falls[n] = doc['fallPoint']
    cap_path = os.path.join(root, 'levels', 'minigame_captions.json')
    caps = load(cap_path, rep)
    if caps:
        for lv, per in caps.get('levels', {}).items():
            if int(lv) in present and int(lv) not in falls:
                rep.err(cap_path, 'captions for level %s which has no fall point' % lv)
            for g in GIRLS:
                t = per.get(g)
                terms_used.add(t)
                if t not in vi or t not in en:
                    rep.err(cap_path, 'level %s %s caption term %r missing' % (lv, g, t))
        for n in falls:
            if str(n) not in caps.get('levels', {}):
                rep.err(cap_path, 'level %d has a fall point but no captions' % n)
        times = [c.get('at', -1) for c in caps.get('level33', [])]
        if len(times) != 10 or times != sorted(times):
            rep.err(cap_path, 'level33 wants ten captions in time order')
        for c in caps.get('level33', []):
            terms_used.add(c.get('text'))
            if c.get('text') not in vi or c.get('text') not in en:
                rep.err(cap_path, 'caption term %r missing' % c.get('text'))
    unused = [k for k in vi if k not in terms_used and k not in ('An Nhiên', 'Diễm My', 'Tuyết Nhi', 'Me')]
    if unused:
        rep.warn('loc', '%d terms no file uses, e.g. %s' % (len(unused), ', '.join(sorted(unused)[:5])))
    if len(present) == 34:
        for k, c in paths.items():
            if c == 0:
                rep.warn('story', 'judging path never used: %s' % k)
    for w in rep.warnings:
        print('warning: ' + w)
    for e in rep.errors:
        print('error: ' + e)
    print('levels checked: %s' % (', '.join(str(n) for n in present) or 'none'))
    print('judging paths used: ' + '; '.join('%s %d' % kv for kv in paths.items()))
    print('%d errors, %d warnings' % (len(rep.errors), len(rep.warnings)))
    return 1 if rep.errors else 0


if __name__ == '__main__':
    sys.exit(main())
