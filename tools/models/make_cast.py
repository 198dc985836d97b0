# Makes the cast's models: low-poly chibi characters with the proportions of their descriptions
# (content/characters/<name>.json), each one .glb with
#   - "Rig": the 17 humanoid bones (Hips, Spine, Chest, Neck, Head, Left/RightUpperArm,
#     Left/RightLowerArm, Left/RightHand, Left/RightUpperLeg, Left/RightLowerLeg, Left/RightFoot)
#     at the same joint places the game's procedural characters use, so every clip and the
#     inverse kinematics fit unchanged;
#   - "Body": one smooth skinned mesh (neck, mitten hands, clothes as the body's own surface so
#     nothing pokes through), weighted by distance to the bones, at most three weights a vertex;
#   - "HeadMesh": the head with eyes, brows, mouth and blush, on the Head bone, with the shape
#     keys Blink, MouthOpen, Happy, Sad, Surprised, Shy, Angry, LookLeft and LookRight (the eyes
#     and their highlights moved toward the character's left or right);
#   - "Hair", "Hair1", "Hair2": the hair cap, the back piece and the accessory, on the Head bone.
# Colours are vertex colours (COLOR_0) on one white material. What the game does not use or
# need at full precision is left out: no normals in the shape keys (the face's shapes move eyes,
# lids and mouth on a surface that faces the same way), colours and weights as bytes
# (quantise_glb.py). Run:
#   blender -b --factory-startup --python tools/models/make_cast.py -- CONTENT_DIR OUT_DIR [NAME...]
# A model made in any tool drops in when it keeps these object, bone and shape key names.
import json
import math
import os
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quantise_glb  # noqa: E402  (beside this script)

args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
content = args[0] if len(args) > 0 else "content"
out_dir = args[1] if len(args) > 1 else os.path.join(content, "models")
LEADS = ["AnNhien", "DiemMy", "TuyetNhi", "man", "man_wedding", "AnNhien_wedding", "DiemMy_wedding", "TuyetNhi_wedding"]
SIDE = ["MaMa", "PaPa", "FatWoman", "Waitress", "CoupleGirl", "CoupleMan", "AlonMan"]
names = args[2:] or LEADS + SIDE

# How each modelled character wears its hair (the description's own style otherwise).
HAIR = {"AnNhien": "long", "DiemMy": "short_bow", "TuyetNhi": "bun", "man": "spiky", "man_wedding": "spiky"}
# A wedding look wears its character's own hair (only its body is worn in the game, on the
# character's bones; the hair is built so the model's sheet shows the whole look).
for _n in list(HAIR):
    HAIR.setdefault(_n + "_wedding", HAIR[_n])

BONES = ["Hips", "Spine", "Chest", "Neck", "Head", "LeftUpperArm", "LeftLowerArm", "LeftHand",
         "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
         "RightUpperLeg", "RightLowerLeg", "RightFoot"]
PARENT = [-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 0, 11, 12, 0, 14, 15]


def hexcol(s, default=(1, 1, 1)):
    if not isinstance(s, str) or len(s) != 7 or s[0] != "#":
        return default
    return tuple(int(s[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def shade(c, k):
    return tuple(min(1.0, x * k) for x in c)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def B(p):
    """Game space (x left, y up, z front) to Blender space (x left, -y front, z up)."""
    return Vector((p[0], -p[2], p[1]))


GREY = (0.72, 0.72, 0.74)


def hair_colour(d):
    return GREY if d.get("hairStyle") == "grey" else hexcol(d.get("hair"), (0.16, 0.1, 0.08))


def load_desc(name):
    d = {"headRadius": 0.30, "torsoLength": 0.44, "bodyWidth": 0.36, "bodyDepth": 0.24, "belly": 0.0,
         "armLength": 0.44, "legLength": 0.52, "limbRadius": 0.055, "female": False, "extras": []}
    with open(os.path.join(content, "characters", name + ".json"), encoding="utf-8") as f:
        d.update(json.load(f))
    return d


def layout(d):
    """Joint places in game space, as the game's procedural rig puts them."""
    foot = 0.07
    hips = d["legLength"] + foot
    at = [None] * 17
    at[0] = (0, hips, 0)
    at[1] = (0, hips + 0.06, 0)
    at[2] = (0, hips + 0.06 + d["torsoLength"] * 0.4, 0)
    at[3] = (0, hips + d["torsoLength"], 0)
    at[4] = (0, hips + d["torsoLength"] + 0.035, 0)
    sx = d["bodyWidth"] * 0.5 + d["limbRadius"] * 0.9 + d["belly"] * 0.5
    sy = hips + d["torsoLength"] - d["limbRadius"] * 1.7
    for side, s in ((0, 1.0), (1, -1.0)):
        up, lo, ha = (5, 6, 7) if side == 0 else (8, 9, 10)
        at[up] = (s * sx, sy, 0)
        at[lo] = (s * (sx + 0.01), sy - d["armLength"] * 0.5, 0)
        at[ha] = (s * (sx + 0.015), sy - d["armLength"] * 0.96, 0)
        ul, ll, ft = (11, 12, 13) if side == 0 else (14, 15, 16)
        lx = d["bodyWidth"] * 0.24 + d["belly"] * 0.3
        at[ul] = (s * lx, hips - 0.04, 0)
        at[ll] = (s * lx, (hips - 0.04 + foot) * 0.5 + 0.01, 0)
        at[ft] = (s * lx, foot, 0)
    return [Vector(p) for p in at]


def bone_ends(at, d):
    ends = []
    for i in range(17):
        kids = [j for j in range(17) if PARENT[j] == i]
        if i == 0:
            ends.append(at[1])
        elif i == 2:
            ends.append(at[3])
        elif kids:
            ends.append(at[kids[0]])
        elif i == 4:
            ends.append(at[4] + Vector((0, d["headRadius"] * 1.6, 0)))
        elif i in (7, 10):
            ends.append(at[i] + Vector((0, -0.08, 0)))
        else:
            ends.append(at[i] + Vector((0, 0, 0.1)))
    return ends


class Builder:
    """Collects shapes in game space: vertices, triangles, a colour and the bones a shape may follow."""

    def __init__(self):
        self.verts, self.faces, self.cols, self.allowed = [], [], [], []

    def _add(self, rings, col, bones, cap0, cap1):
        base = len(self.verts)
        n = len(rings[0])
        for ring in rings:
            for p in ring:
                self.verts.append(Vector(p))
                self.cols.append(col)
                self.allowed.append(bones)
        for r in range(len(rings) - 1):
            for i in range(n):
                a = base + r * n + i
                b = base + r * n + (i + 1) % n
                c = base + (r + 1) * n + (i + 1) % n
                e = base + (r + 1) * n + i
                self.faces.append((a, b, c, e))
        for cap, r in ((cap0, 0), (cap1, len(rings) - 1)):
            if cap is None:
                continue
            ci = len(self.verts)
            self.verts.append(Vector(cap))
            self.cols.append(col)
            self.allowed.append(bones)
            for i in range(n):
                a = base + r * n + i
                b = base + r * n + (i + 1) % n
                self.faces.append((ci, b, a) if r == 0 else (ci, a, b))
        return range(base, len(self.verts))

    def panel(self, c, half, col, bones=()):
        """A thin box (aprons, pockets), each side its own four corners so it shades flat."""
        c = Vector(c)
        base = len(self.verts)
        for axis in range(3):
            for sign in (1, -1):
                u, w = [(1, 2), (2, 0), (0, 1)][axis]
                corners = []
                for a, b2 in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = sign * half[axis]
                    p[u] = a * half[u]
                    p[w] = b2 * half[w]
                    corners.append(c + Vector(p))
                if sign < 0:
                    corners.reverse()
                i0 = len(self.verts)
                for q in corners:
                    self.verts.append(q)
                    self.cols.append(col)
                    self.allowed.append(bones)
                self.faces.append((i0, i0 + 1, i0 + 2, i0 + 3))
        return range(base, len(self.verts))

    def ellipsoid(self, c, radii, col, bones=(), segs=12, rings=8, rot=None):
        c = Vector(c)
        rs = []
        for k in range(1, rings):
            th = math.pi * k / rings
            ring = []
            for i in range(segs):
                ph = 2 * math.pi * i / segs
                v = Vector((math.sin(th) * math.sin(ph) * radii[0], math.cos(th) * radii[1],
                            math.sin(th) * math.cos(ph) * radii[2]))
                ring.append(c + (rot @ v if rot else v))
            rs.append(ring)
        top = c + (rot @ Vector((0, radii[1], 0)) if rot else Vector((0, radii[1], 0)))
        bot = c + (rot @ Vector((0, -radii[1], 0)) if rot else Vector((0, -radii[1], 0)))
        # rings from the bottom up, as a tube runs along its axis: faces wind outwards
        return self._add(rs[::-1], col, bones, bot, top)

    def tube(self, p0, p1, r0, r1, col, bones=(), segs=10, cuts=6, depth=1.0, caps=True, flat=False, cap=0.9):
        """A capsule from p0 to p1 (radius r0 to r1) with rounded ends (`cap` of a radius long)
        and `cuts` rings between."""
        p0, p1 = Vector(p0), Vector(p1)
        axis = (p1 - p0).normalized()
        side = Vector((1, 0, 0)) if abs(axis.x) < 0.9 else Vector((0, 0, 1))
        u = axis.cross(side).normalized()
        w = axis.cross(u).normalized()
        rs = []
        steps = []
        if caps and not flat:
            steps += [(-0.85, 0.55), (-0.5, 0.87)]
        steps += [(t / cuts, 1.0) for t in range(cuts + 1)]
        if caps and not flat:
            steps += [(1.5, 0.87), (1.85, 0.55)]
        for t, k in steps:
            tt = min(max(t, 0.0), 1.0)
            r = (r0 + (r1 - r0) * tt) * k
            over = (t - 1.0) if t > 1 else (t if t < 0 else 0)
            centre = p0 + (p1 - p0) * tt + axis * over * (r1 if t > 1 else r0) * cap
            ring = []
            for i in range(segs):
                ph = 2 * math.pi * i / segs
                off = u * math.cos(ph) * r + w * math.sin(ph) * r
                off.z *= depth  # `depth` flattens front to back
                ring.append(centre + off)
            rs.append(ring)
        cap0 = p0 - axis * r0 * cap * 1.05 if caps and not flat else p0
        cap1 = p1 + axis * r1 * cap * 1.05 if caps and not flat else p1
        return self._add(rs, col, bones, cap0, cap1)


def seg_dist(p, a, b):
    ab = b - a
    t = max(0.0, min(1.0, (p - a).dot(ab) / max(ab.length_squared, 1e-9)))
    return (p - (a + ab * t)).length


def make_object(name, b, weights=None, origin=Vector((0, 0, 0))):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    vs = [bm.verts.new(B(v - origin)) for v in b.verts]
    for f in b.faces:
        try:
            bm.faces.new([vs[i] for i in f])
        except ValueError:
            pass
    bmesh.ops.triangulate(bm, faces=bm.faces[:])
    bm.to_mesh(mesh)
    bm.free()
    for p in mesh.polygons:
        p.use_smooth = True
    # One colour a vertex (every shape is one colour, so no vertex needs two), written as the
    # description gives it: the exporter passes point colours through unchanged, and the game
    # uses them as the procedural characters use their colours.
    vc = mesh.color_attributes.new(name="Col", type="BYTE_COLOR", domain="POINT")
    for i, c in enumerate(b.cols):
        vc.data[i].color = (*c, 1.0)
    mesh.materials.append(MATERIAL)
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def skin_weights(b, at, ends):
    """Per vertex: up to three of its shape's bones, weighted by inverse distance to the bone."""
    out = []
    for v, allowed in zip(b.verts, b.allowed):
        ds = []
        for bi in allowed:
            d = seg_dist(v, at[bi], ends[bi])
            ds.append((1.0 / (d + 0.01) ** 4, bi))
        ds.sort(reverse=True)
        ds = ds[:3]
        tot = sum(w for w, _ in ds)
        out.append([(bi, w / tot) for w, bi in ds])
    return out


def face_z(R, x, y):
    v = 1 - (x * x) / (R * R) - (y * y) / (0.95 * 0.95 * R * R)
    return 0.97 * R * math.sqrt(max(0.0, v))


def build_body(d, at):
    b = Builder()
    lr = d["limbRadius"]
    skin = hexcol(d.get("skin"), (0.96, 0.8, 0.68))
    top = hexcol(d.get("topColour"), (0.55, 0.75, 0.95))
    bottom = hexcol(d.get("bottomColour"), (0.2, 0.24, 0.36))
    accent = hexcol(d.get("accent"))
    shoes = hexcol(d.get("shoes"))
    W, D, T = d["bodyWidth"], d["bodyDepth"], d["torsoLength"]
    hipsY = at[0].y
    dress = d.get("top") == "dress"
    tunic = d.get("top") == "tunic"
    skirt = d.get("bottom") == "skirt" or dress
    belly = d.get("belly", 0.0)
    # The trunk's front: a belly pushes it forward, and what sits on the front moves with it.
    front = (D + belly) * 0.5
    shorts = d.get("bottom") == "shorts"
    waistY = at[1].y - 0.05
    topY = at[3].y + 0.01
    # Pelvis and torso: one smooth trunk from the hips to the shoulders.
    pelvis = top if (dress or tunic) else bottom
    b.ellipsoid((0, hipsY + 0.02, 0), (W * 0.44, 0.11, D * 0.46), pelvis, (0, 1), 14, 8)
    # as the procedural trunk: a capsule with flattened ends from the waist to the shoulders
    b.tube((0, waistY + W * 0.42 * 0.35, 0), (0, topY - W * 0.5 * 0.45, 0), W * 0.42 + belly * 0.6, W * 0.5, top, (0, 1, 2),
           16, 6, depth=(D + belly) / W, cap=0.4)
    if belly > 0.04:
        # A round belly in front of the lower trunk.
        b.ellipsoid((0, waistY + 0.08, D * 0.1), (W * 0.42, 0.15, D * 0.35 + belly * 0.7), top, (0, 1), 14, 8)
    # Shoulders blend the trunk into the arms.
    for s, up in ((1, 5), (-1, 8)):
        b.ellipsoid((s * W * 0.42, topY - lr * 1.5, 0), (lr * 1.35,) * 3, top, (2, up), 8, 6)
    if d.get("top") == "blazer":
        b.ellipsoid((0, topY - T * 0.3, front * 1.02 + 0.006), (W * 0.1, T * 0.26, 0.012), accent, (1, 2), 8, 6)
        if not d.get("female"):
            b.ellipsoid((0, topY - T * 0.32, front + 0.02), (0.018, T * 0.2, 0.006), hexcol(d.get("extraColour")), (2,), 6, 4)
    elif d.get("top") == "shirt":
        for s in (1, -1):
            b.ellipsoid((s * 0.04, topY - 0.04, front * 0.9), (0.045, 0.022, 0.025), accent, (2, 3), 6, 4,
                        rot=Matrix.Rotation(s * 0.5, 3, "Z"))
    elif d.get("top") == "tshirt":
        b.tube((-0.05, topY - 0.03, front * 0.62), (0.05, topY - 0.03, front * 0.62), 0.016, 0.016, accent, (2,), 6, 2)
    elif d.get("top") == "hoodie":
        # The hood lying on the upper back and a front pocket.
        b.ellipsoid((0, topY - 0.03, -front * 0.75), (W * 0.38, 0.08, 0.07), shade(top, 0.9), (2, 3), 10, 6)
        b.panel((0, waistY + 0.1, front + 0.004), (W * 0.22, 0.055, 0.008), shade(top, 0.85), (1,))
    elif tunic:
        # The tunic's collar band and a row of buttons in the accent colour.
        b.tube((-0.045, topY - 0.015, front * 0.6), (0.045, topY - 0.015, front * 0.6), 0.014, 0.014, accent, (2,), 6, 2)
        for k in range(3):
            b.ellipsoid((0.03, topY - 0.07 - k * 0.07, front * (0.98 - k * 0.02) + 0.004), (0.012,) * 3, accent, (1, 2), 6, 4)
    if "apron" in d.get("extras", []):
        # A bib on the chest and a short apron over the front of the hips (short, so the thighs
        # never come through it when walking or sitting).
        b.panel((0, topY - T * 0.36, front + 0.006), (W * 0.22, T * 0.2, 0.008), accent, (1, 2))
        b.panel((0, hipsY + 0.0, max(D * 0.5, D * 0.1 + D * 0.35 + belly * 0.7) + 0.01), (W * 0.34, 0.13, 0.008), accent, (0,))
    # The skirt or the dress's skirt: a flared cone from the waist; its front half follows the
    # thighs a little so sitting does not push the knees through it.
    # A tunic hangs the same way to the middle of the thighs, over the trousers and wide enough
    # that the legs stay inside it. A description's "dressLength" (a fraction of the leg) makes a
    # long gown that flares wider.
    if skirt or tunic:
        gown = dress and "dressLength" in d
        length = d["legLength"] * (float(d["dressLength"]) if gown else 0.55 if dress else 0.6 if tunic else 0.42)
        col = top if (dress or tunic) else bottom
        flare = 0.74 + 0.5 * max(0.0, length / d["legLength"] - 0.55) if dress else 0.7 if tunic else 0.62
        r1 = W * flare + belly * 0.5
        r = b.tube((0, waistY + 0.02, 0), (0, hipsY - length, 0), W * 0.44 + belly * 0.6, r1, col,
                   (0,), 18, 4, depth=0.82 if not tunic else (D + belly) / W * 1.02, caps=False, flat=True)
        b._skirt = (r, waistY + 0.02, hipsY - length)
        if dress:
            b.tube((0, waistY + 0.03, 0), (0, waistY + 0.0, 0), W * 0.45, W * 0.45, accent, (0, 1), 18, 1, depth=D / W * 1.05,
                   caps=False, flat=True)
    # Neck.
    b.tube(at[3] - Vector((0, 0.04, 0)), at[4] + Vector((0, 0.03, 0)), lr * 0.95, lr * 0.9, shade(skin, 0.95), (2, 3), 8, 3)
    # Arms with mitten hands: a thumb and a paddle, both on the hand bone.
    sleeve_long = d.get("top") in ("blazer", "hoodie", "tunic", "shirt")
    for s, (up, lo, ha) in ((1, (5, 6, 7)), (-1, (8, 9, 10))):
        upper = skin if dress else top
        b.tube(at[up], at[lo], lr * 1.05, lr * 0.95, upper, (2, up, lo), 10, 4)
        b.tube(at[lo], at[ha] + Vector((0, 0.02, 0)), lr * 0.95, lr * 0.82, top if sleeve_long else skin, (up, lo, ha), 10, 4)
        if dress:
            b.ellipsoid(at[up] + Vector((0, -0.02, 0)), (lr * 1.55,) * 3, top, (2, up), 10, 6)
        b.ellipsoid(at[ha] + Vector((0, -0.04, 0.005)), (lr * 0.85, lr * 1.3, lr * 1.05), skin, (lo, ha), 10, 7)
        b.ellipsoid(at[ha] + Vector((-s * lr * 0.15, -0.02, lr * 0.85)), (lr * 0.35, lr * 0.55, lr * 0.35), skin, (ha,), 6, 5,
                    rot=Matrix.Rotation(math.radians(25), 3, "X"))
    # A bridal veil: a thin shell hanging behind the head to the shoulder blades, on the head and
    # neck bones so it follows the head's turns, with a band of small blossoms over the crown.
    if "veil" in d.get("extras", []):
        R = d["headRadius"]
        veil = hexcol(d.get("extraColour"), (0.97, 0.96, 0.98))
        hc = at[4] + Vector((0, R * 0.8, 0))
        b.ellipsoid(hc + Vector((0, -R * 0.7, -R * 0.78)), (R * 1.02, R * 1.7, R * 0.42), veil, (2, 3, 4), 9, 6)
        for k in range(4):
            a = math.radians(48 + k * 84 / 3)
            c = hc + Vector((math.cos(a) * R * 1.02, math.sin(a) * R * 0.98, R * 0.12))
            b.ellipsoid(c, (R * 0.12,) * 3, accent if k % 2 else veil, (4,), 5, 3)
    # Legs and shoes.
    for s, (ul, ll, ft) in ((1, (11, 12, 13)), (-1, (14, 15, 16))):
        thigh = skin if skirt else bottom
        shin = skin if (skirt or shorts) else bottom
        b.tube(at[ul] + Vector((0, 0.03, 0)), at[ll], lr * 1.35, lr * 1.1, thigh, (0, ul, ll), 10, 5)
        if shorts:
            b.tube(at[ul] + Vector((0, 0.02, 0)), at[ul] + Vector((0, -d["legLength"] * 0.32, 0)), lr * 1.5, lr * 1.42, bottom,
                   (0, ul), 10, 2, caps=False, flat=True)
        b.tube(at[ll], at[ft] + Vector((0, 0.03, 0)), lr * 1.1, lr * 0.9, shin, (ul, ll, ft), 10, 4)
        b.ellipsoid(at[ft] + Vector((0, -0.025, 0.045)), (lr * 1.3, 0.05, 0.105), shoes, (ll, ft), 10, 6)
    return b


def build_head(d, R):
    """The head in head-centre space; returns the builder and the vertex ranges of its features."""
    b = Builder()
    skin = hexcol(d.get("skin"), (0.96, 0.8, 0.68))
    eyes = hexcol(d.get("eyes"), (0.12, 0.08, 0.07))
    hair = hair_colour(d)
    cheeks = hexcol(d.get("cheeks"), (0.98, 0.62, 0.62))
    lips = hexcol(d.get("lips"), (0.85, 0.4, 0.42))
    female = d.get("female")
    extras = d.get("extras", [])
    stern = "stern" in extras
    feat = {"eyeL": [], "eyeR": [], "hiL": [], "hiR": [], "browL": [], "browR": [], "mouth": [], "blush": []}
    b.ellipsoid((0, 0, 0), (R, R * 0.95, R * 0.97), skin, (), 18, 12)
    for s in (1, -1):
        b.ellipsoid((s * R * 0.96, -0.08 * R, 0), (0.14 * R, 0.22 * R, 0.12 * R), skin, (), 6, 5)
    ex, ey = 0.36 * R, -0.1 * R
    eh, ew = (0.2 * R, 0.13 * R) if female else (0.16 * R, 0.115 * R)
    for s, k in ((1, "L"), (-1, "R")):
        z = face_z(R, ex, ey)
        feat["eye" + k] += list(b.ellipsoid((s * ex, ey, z - 0.01 * R), (ew, eh, 0.06 * R), eyes, (), 10, 8))
        feat["hi" + k] += list(b.ellipsoid((s * ex + 0.04 * R, ey + 0.06 * R, z + 0.045 * R), (0.045 * R,) * 3, (1, 1, 1), (), 6, 4))
        if female:
            feat["eye" + k] += list(b.ellipsoid((s * (ex + 0.09 * R), ey + eh * 0.85, z - 0.01 * R), (0.07 * R, 0.018 * R, 0.03 * R),
                                                eyes, (), 6, 4, rot=Matrix.Rotation(s * -0.35, 3, "Z")))
        by = ey + eh + 0.14 * R
        # Stern brows sit straighter and heavier.
        feat["brow" + k] += list(b.ellipsoid((s * ex, by, face_z(R, ex, by)), (0.12 * R, (0.035 if stern else 0.025) * R, 0.02 * R),
                                             shade(hair, 0.9 if not stern else 0.75), (), 8, 4,
                                             rot=Matrix.Rotation(s * (0.12 if stern else -0.12), 3, "Z")))
        cx, cy = 0.56 * R, -0.36 * R
        feat["blush"] += list(b.ellipsoid((s * cx, cy, face_z(R, cx, cy) - 0.02 * R), (0.12 * R, 0.07 * R, 0.04 * R),
                                          mix(skin, cheeks, 0.8 if female else 0.45), (), 8, 4))
    b.ellipsoid((0, -0.26 * R, face_z(R, 0, -0.26 * R)), (0.045 * R, 0.04 * R, 0.04 * R), shade(skin, 0.92), (), 6, 4)
    my = -0.45 * R
    feat["mouth"] += list(b.ellipsoid((0, my, face_z(R, 0, my) - 0.012 * R), (0.1 * R if female else 0.11 * R, 0.035 * R, 0.03 * R),
                                      lips if female else shade(lips, 0.8), (), 10, 6))
    if "earrings" in extras:
        for s in (1, -1):
            b.ellipsoid((s * R * 0.98, -0.3 * R, 0.02 * R), (0.05 * R,) * 3, hexcol(d.get("extraColour")), (), 6, 4)
    if "mustache" in extras:
        for s in (1, -1):
            x, y = s * 0.1 * R, -0.35 * R
            b.ellipsoid((x, y, face_z(R, x, y) + 0.005 * R), (0.13 * R, 0.045 * R, 0.04 * R), shade(hair, 0.8), (), 8, 4,
                        rot=Matrix.Rotation(s * -0.3, 3, "Z"))
    if "glasses" in extras:
        frame = hexcol(d.get("extraColour"), (0.12, 0.12, 0.14))
        rr, n = 0.23 * R, 10
        for s in (1, -1):
            c = Vector((s * ex, ey, face_z(R, ex, ey) + 0.05 * R))
            for i in range(n):
                a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
                b.tube(c + Vector((math.cos(a0) * rr, math.sin(a0) * rr * 0.85, 0)),
                       c + Vector((math.cos(a1) * rr, math.sin(a1) * rr * 0.85, 0)), 0.02 * R, 0.02 * R, frame, (), 5, 1, caps=False)
            # the arm back to the ear
            b.tube(c + Vector((s * rr, 0.02 * R, -0.02 * R)), Vector((s * 0.97 * R, ey + 0.03 * R, 0.05 * R)), 0.018 * R, 0.018 * R,
                   frame, (), 5, 1, caps=False)
        z = face_z(R, 0.1 * R, ey) + 0.05 * R
        b.tube((-ex + rr, ey + 0.03 * R, z), (ex - rr, ey + 0.03 * R, z), 0.02 * R, 0.02 * R, frame, (), 5, 1, caps=False)
    return b, feat


def face_shapes(b, feat, R):
    """Shape key positions (game space, head-centre) for each expression."""
    base = [v.copy() for v in b.verts]

    def centre(ids):
        c = Vector((0, 0, 0))
        for i in ids:
            c += base[i]
        return c / max(1, len(ids))

    def moved(ops):
        p = [v.copy() for v in base]
        for ids, fn in ops:
            c = centre(ids)
            for i in ids:
                q = fn(base[i] - c, c)
                # keep the feature on the face: the same height above the head's surface
                lift = base[i].z - face_z(R, base[i].x, base[i].y)
                p[i] = Vector((q.x, q.y, face_z(R, q.x, q.y) + lift))
        return p

    eyes = [("eyeL", 1), ("eyeR", -1)]
    his = [("hiL", 1), ("hiR", -1)]
    brows = [("browL", 1), ("browR", -1)]

    def scale(sx, sy, dy=0.0):
        return lambda o, c: c + Vector((o.x * sx, o.y * sy + dy * R, o.z))

    def curve(k, sx=1.0, sy=1.0):
        # mouth corners up (k > 0) or down (k < 0)
        return lambda o, c: c + Vector((o.x * sx, o.y * sy + k * (o.x / R) ** 2 * R * 9, o.z))

    def tilt(s, a, dy):
        # inner ends of a brow up (a > 0) or down (a < 0); s is the side
        return lambda o, c: c + Vector((o.x, o.y + s * o.x * -a + dy * R, o.z))

    shapes = {}
    ops = [(feat[k], scale(1.05, 0.08, -0.05)) for k, _ in eyes]
    ops += [(feat[k], lambda o, c: c + Vector((0, -0.1 * R, -0.02 * R))) for k, _ in his]
    shapes["Blink"] = moved(ops)
    shapes["MouthOpen"] = moved([(feat["mouth"], scale(0.8, 3.4, -0.03))])
    ops = [(feat[k], scale(1.05, 0.45, 0.02)) for k, _ in eyes] + [(feat[k], scale(0.6, 0.6, -0.02)) for k, _ in his]
    ops += [(feat["mouth"], curve(0.25, 1.25, 1.6)), (feat["blush"], scale(1.15, 1.15))]
    ops += [(feat[k], tilt(s, 0.0, 0.04)) for k, s in brows]
    shapes["Happy"] = moved(ops)
    ops = [(feat[k], tilt(s, 0.5, 0.02)) for k, s in brows] + [(feat["mouth"], curve(-0.22, 0.85))]
    ops += [(feat[k], scale(1.0, 0.8, -0.02)) for k, _ in eyes]
    shapes["Sad"] = moved(ops)
    ops = [(feat[k], tilt(s, 0.0, 0.12)) for k, s in brows] + [(feat["mouth"], scale(0.55, 3.0, -0.03))]
    ops += [(feat[k], scale(1.15, 1.15)) for k, _ in eyes] + [(feat[k], scale(1.1, 1.1)) for k, _ in his]
    shapes["Surprised"] = moved(ops)
    ops = [(feat["blush"], scale(1.6, 1.7, 0.02))] + [(feat["mouth"], scale(0.6, 0.9))]
    ops += [(feat[k], scale(1.0, 0.6, -0.05)) for k, _ in eyes] + [(feat[k], scale(0.8, 0.8, -0.08)) for k, _ in his]
    ops += [(feat[k], tilt(s, 0.25, 0.0)) for k, s in brows]
    shapes["Shy"] = moved(ops)
    ops = [(feat[k], tilt(s, -0.55, -0.05)) for k, s in brows] + [(feat["mouth"], curve(-0.18, 0.75, 1.2))]
    ops += [(feat[k], scale(1.0, 0.75, -0.02)) for k, _ in eyes]
    shapes["Angry"] = moved(ops)
    # The eyes glance sideways (the character's left is +x), the highlights a little less.
    for key, s in (("LookLeft", 1.0), ("LookRight", -1.0)):
        def shift(dx):
            return lambda o, c: c + Vector((o.x + dx * R, o.y, o.z))
        ops = [(feat[k], shift(s * 0.07)) for k, _ in eyes] + [(feat[k], shift(s * 0.05)) for k, _ in his]
        shapes[key] = moved(ops)
    return shapes


def cut_cap(b, ids, R, low_back, low_side):
    for i in ids:
        p = b.verts[i]
        f = p.z / R
        side = abs(p.x) / R
        if f > 0.2:
            cut = low_side + (0.3 - low_side) * min(max((f - 0.2) / 0.6, 0), 1)
        else:
            cut = low_back + (low_side - low_back) * min(max((f + 1) / 1.2, 0), 1)
        if side > 0.75 and f > 0.2:
            cut = min(cut, low_side + 0.15)
        if p.y < cut * R:
            b.verts[i] = Vector((p.x * 0.97, cut * R, p.z * 0.97))


def build_hair(d, R, style):
    hair = hair_colour(d)
    extra = hexcol(d.get("extraColour"), (0.95, 0.45, 0.6))
    cap, back, acc = Builder(), Builder(), Builder()
    female = d.get("female")
    extras = d.get("extras", [])
    ids = cap.ellipsoid((0, 0.05 * R, -0.03 * R), (1.08 * R, 1.03 * R, 1.08 * R), hair, (), 18, 12)
    cut_cap(cap, ids, R, -0.65 if female else -0.45, -0.35 if female else -0.05)

    def lock(x, y, radii, roll):
        rot = Matrix.Rotation(roll, 3, "Z") @ Matrix.Rotation(-x / R * 0.9, 3, "Y")
        cap.ellipsoid((x, y, face_z(R, x, y) - 0.015 * R), radii, hair, (), 10, 6, rot=rot)

    if style == "bun":
        cap.ellipsoid((0, 0.45 * R, 0.55 * R), (0.75 * R, 0.3 * R, 0.35 * R), hair, (), 12, 6)
        # under a leaf hat the bun sits low at the nape, clear of the hat
        bun_y, bun_z = (0.1 * R, -0.85 * R) if "nonla" in extras else (0.72 * R, -0.62 * R)
        back.ellipsoid((0, bun_y, bun_z), (0.45 * R,) * 3, hair, (), 12, 8)
        back.tube((-0.4 * R, bun_y, bun_z + 0.07 * R), (0.4 * R, bun_y, bun_z + 0.07 * R), 0.12 * R, 0.12 * R, shade(hair, 0.75), (), 8, 2)
        if "nonla" not in extras:
            acc.tube((0.3 * R, 0.95 * R, -0.9 * R), (-0.2 * R, 0.55 * R, -0.3 * R), 0.03 * R, 0.03 * R, extra, (), 6, 2)
    elif style == "grey":
        # Short and combed back: no fringe, a smooth band at the hairline.
        cap.ellipsoid((0, 0.5 * R, 0.5 * R), (0.72 * R, 0.26 * R, 0.32 * R), hair, (), 12, 6)
    elif "cap" not in extras:  # under a cap the fringe would come through its crown
        lock(-0.2 * R, 0.5 * R, (0.6 * R, 0.22 * R, 0.07 * R), -0.32)
        lock(0.5 * R, 0.47 * R, (0.3 * R, 0.17 * R, 0.07 * R), 0.45)
        if female:
            lock(-0.7 * R, 0.15 * R, (0.12 * R, 0.34 * R, 0.07 * R), -0.12)
    if style == "long":
        back.tube((0, -0.1 * R, -0.45 * R), (0, -1.75 * R, -0.5 * R), 0.95 * R, 0.8 * R, hair, (), 12, 5, depth=0.55)
        for s in (1, -1):
            back.tube((s * 0.88 * R, -0.1 * R, 0.05 * R), (s * 0.95 * R, -1.45 * R, 0.1 * R), 0.22 * R, 0.17 * R, hair, (), 8, 4,
                      depth=0.7)
    elif style == "short_bow":
        # A short cut to the jaw, open at the face.
        ids = back.ellipsoid((0, -0.15 * R, -0.1 * R), (1.14 * R, 0.88 * R, 1.08 * R), hair, (), 18, 10)
        for i in ids:
            p = back.verts[i]
            if p.z > 0.42 * R and p.y > -0.7 * R:
                p = Vector((p.x, p.y, 0.42 * R))
            if p.y < -0.62 * R:
                p = Vector((p.x, -0.62 * R, p.z))
            back.verts[i] = p
    elif style == "ponytail":
        back.ellipsoid((0, 0.35 * R, -0.98 * R), (0.16 * R,) * 3, extra, (), 8, 6)
        back.tube((0, 0.3 * R, -1.12 * R), (0, -1.1 * R, -1.3 * R), 0.3 * R, 0.14 * R, hair, (), 10, 5, depth=0.8)
    elif style == "spiky":
        for i in range(6):
            a = -1.0 + i * 0.4
            base = Vector((math.sin(a) * 0.5 * R, 0.75 * R, math.cos(a) * 0.3 * R - 0.1 * R))
            tip = base + Vector((math.sin(a) * 0.25 * R, 0.42 * R, 0.1 * R))
            cap.tube(base, tip, 0.22 * R, 0.02 * R, hair, (), 8, 2, caps=False, flat=True)
        back.ellipsoid((0, -0.4 * R, -0.55 * R), (0.82 * R, 0.5 * R, 0.5 * R), hair, (), 12, 6)
    elif style != "bun":
        back.ellipsoid((0, -0.4 * R, -0.55 * R), (0.82 * R, 0.5 * R, 0.5 * R), hair, (), 12, 6)
    if style == "short_bow" or "bow" in extras:
        c = Vector((0.55 * R, 0.8 * R, 0.38 * R))
        for s in (1, -1):
            acc.ellipsoid(c + Vector((s * 0.19 * R, 0, 0)), (0.2 * R, 0.13 * R, 0.07 * R), extra, (), 10, 6,
                          rot=Matrix.Rotation(s * 0.35, 3, "Z"))
        acc.ellipsoid(c, (0.08 * R,) * 3, shade(extra, 0.85), (), 6, 4)
    if "flower" in extras:
        c = Vector((0.72 * R, 0.55 * R, 0.45 * R))
        for i in range(5):
            a = 2 * math.pi * i / 5
            acc.ellipsoid(c + Vector((math.cos(a) * 0.1 * R, math.sin(a) * 0.1 * R, 0)), (0.08 * R,) * 3, extra, (), 6, 4)
        acc.ellipsoid(c + Vector((0, 0, 0.03 * R)), (0.06 * R,) * 3, (1.0, 0.88, 0.35), (), 6, 4)
    if "nonla" in extras:
        # The conical leaf hat, sitting on the crown.
        acc.tube((0, 0.5 * R, 0), (0, 1.45 * R, 0), 1.75 * R, 0.02 * R, extra, (), 24, 3, caps=False, flat=True)
        acc.tube((0, 0.5 * R, 0), (0, 0.49 * R, 0), 1.75 * R, 0.3 * R, shade(extra, 0.8), (), 24, 1, caps=False, flat=True)
    if "cap" in extras:
        ids = acc.ellipsoid((0, 0.22 * R, -0.02 * R), (1.17 * R, 1.0 * R, 1.17 * R), extra, (), 14, 8)
        for i in ids:
            p = acc.verts[i]
            if p.y < 0.32 * R:
                acc.verts[i] = Vector((p.x, 0.32 * R, p.z))
        acc.ellipsoid((0, 0.33 * R, 1.1 * R), (0.62 * R, 0.03 * R, 0.38 * R), shade(extra, 0.8), (), 10, 4)
    if "waitresscap" in extras:
        acc.ellipsoid((0, 0.98 * R, 0.15 * R), (0.45 * R, 0.1 * R, 0.08 * R), hexcol(d.get("accent")), (), 10, 4,
                      rot=Matrix.Rotation(-0.3, 3, "X"))
    if not acc.verts:  # nothing to wear: a small cowlick so the piece is never empty
        acc.ellipsoid((0.1 * R, 1.0 * R, 0.1 * R), (0.1 * R, 0.14 * R, 0.06 * R), hair, (), 6, 4)
    return cap, back, acc


def make_character(name):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    global MATERIAL
    MATERIAL = bpy.data.materials.new("Cloth")
    MATERIAL.use_nodes = True
    d = load_desc(name)
    R = d["headRadius"]
    at = layout(d)
    ends = bone_ends(at, d)

    arm = bpy.data.armatures.new("Rig")
    rig = bpy.data.objects.new("Rig", arm)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    eb = []
    for i, n in enumerate(BONES):
        bone = arm.edit_bones.new(n)
        bone.head, bone.tail = B(at[i]), B(ends[i])
        bone.use_connect = False
        if PARENT[i] >= 0:
            bone.parent = eb[PARENT[i]]
        eb.append(bone)
    bpy.ops.object.mode_set(mode="OBJECT")

    body_b = build_body(d, at)
    weights = skin_weights(body_b, at, ends)
    if hasattr(body_b, "_skirt"):
        r, y0, y1 = body_b._skirt
        for i in r:
            v = body_b.verts[i]
            t = min(max((y0 - v.y) / max(y0 - y1, 1e-6), 0), 1)
            front = max(0.0, v.z) / (d["bodyDepth"] * 0.5)
            k = min(0.4, max(0.0, t - 0.3) * min(front, 1.0) * 0.6)
            if k > 0.01:
                leg = 11 if v.x > 0 else 14
                weights[i] = [(0, 1 - k), (leg, k)]
    body = make_object("Body", body_b)
    for n in BONES:
        body.vertex_groups.new(name=n)
    for vi, ws in enumerate(weights):
        for bi, w in ws:
            body.vertex_groups[bi].add([vi], w, "REPLACE")
    body.parent = rig
    mod = body.modifiers.new("Armature", "ARMATURE")
    mod.object = rig

    head_centre = at[4] + Vector((0, R * 0.8, 0))
    head_b, feat = build_head(d, R)
    shapes = face_shapes(head_b, feat, R)
    pieces = [("HeadMesh", head_b)] + list(zip(("Hair", "Hair1", "Hair2"), build_hair(d, R, HAIR.get(name, d.get("hairStyle")))))
    for obj_name, pb in pieces:
        o = make_object(obj_name, pb)
        if obj_name == "HeadMesh":
            o.shape_key_add(name="Basis")
            for key in ("Blink", "MouthOpen", "Happy", "Sad", "Surprised", "Shy", "Angry", "LookLeft", "LookRight"):
                sk = o.shape_key_add(name=key)
                for i, p in enumerate(shapes[key]):
                    sk.data[i].co = B(p)
        o.parent = rig
        o.parent_type = "BONE"
        o.parent_bone = "Head"
        bpy.context.view_layer.update()
        o.matrix_world = Matrix.Translation(B(head_centre))
    bpy.context.view_layer.update()

    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, name + ".glb")
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_skins=True, export_morph=True,
                              export_morph_normal=False, export_animations=False, export_apply=False,
                              export_colors=True, export_materials="EXPORT")
    quantise_glb.quantise(path)
    tris = sum(len(o.data.polygons) for o in bpy.data.objects if o.type == "MESH")
    print("wrote %s: %d triangles, %d bytes" % (path, tris, os.path.getsize(path)))


MATERIAL = None
for n in names:
    make_character(n)
