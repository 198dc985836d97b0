# Stores a .glb's vertex colours (COLOR_0) and skin weights (WEIGHTS_0) as normalised unsigned
# bytes in place of Blender's 16-bit colours and 32-bit float weights: the colours are the cast's
# flat paint colours and the loader renormalises the weights, so nothing visible changes, and each
# model is about a tenth smaller. Each accessor rewritten keeps its own buffer view (Blender's
# layout); a file laid out otherwise is left as it is. Plain Python, so it also runs inside
# Blender (tools/models/make_cast.py calls it on every model it writes):
#   python3 tools/models/quantise_glb.py FILE.glb...
import json
import struct
import sys

GLB_MAGIC, JSON_CHUNK, BIN_CHUNK = 0x46546C67, 0x4E4F534A, 0x004E4942
FLOAT, UBYTE, USHORT = 5126, 5121, 5123
WIDTH = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}


def read_glb(path):
    data = open(path, "rb").read()
    magic, version, length = struct.unpack_from("<III", data, 0)
    if magic != GLB_MAGIC or version != 2 or length != len(data):
        raise ValueError(path + ": not a glTF 2 binary")
    at, doc, binary = 12, None, b""
    while at < len(data):
        size, kind = struct.unpack_from("<II", data, at)
        chunk = data[at + 8:at + 8 + size]
        if kind == JSON_CHUNK:
            doc = json.loads(chunk.decode("utf-8"))
        elif kind == BIN_CHUNK:
            binary = chunk
        at += 8 + size
    if doc is None:
        raise ValueError(path + ": no JSON chunk")
    return doc, binary


def write_glb(path, doc, binary):
    text = json.dumps(doc, separators=(",", ":")).encode("utf-8")
    text += b" " * (-len(text) % 4)
    binary += b"\0" * (-len(binary) % 4)
    total = 12 + 8 + len(text) + 8 + len(binary)
    with open(path, "wb") as f:
        f.write(struct.pack("<III", GLB_MAGIC, 2, total))
        f.write(struct.pack("<II", len(text), JSON_CHUNK) + text)
        f.write(struct.pack("<II", len(binary), BIN_CHUNK) + binary)


def values(acc, view, binary):
    n = WIDTH[acc["type"]] * acc["count"]
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    if acc["componentType"] == FLOAT:
        return list(struct.unpack_from("<%df" % n, binary, start)), 1.0
    if acc["componentType"] == USHORT and acc.get("normalized"):
        return list(struct.unpack_from("<%dH" % n, binary, start)), 65535.0
    if acc["componentType"] == UBYTE and acc.get("normalized"):
        return None, None  # already bytes
    return None, None


def to_bytes(vals, scale, per_vertex, weights):
    out = bytearray()
    for i in range(0, len(vals), per_vertex):
        q = [max(0, min(255, round(v / scale * 255.0))) for v in vals[i:i + per_vertex]]
        if weights and sum(q) == 0:
            # Rounding must leave a weight: the vertex keeps its strongest bone.
            q[max(range(per_vertex), key=lambda k: vals[i + k])] = 255
        out += bytes(q)
    return bytes(out)


def quantise(path):
    doc, binary = read_glb(path)
    accessors, views = doc.get("accessors", []), doc.get("bufferViews", [])
    if len(doc.get("buffers", [])) != 1 or any(v.get("buffer", 0) != 0 for v in views):
        return 0  # not one embedded buffer: not Blender's layout
    users = {}
    for a in accessors:
        if "bufferView" in a:
            users[a["bufferView"]] = users.get(a["bufferView"], 0) + 1
    wanted = {}
    for mesh in doc.get("meshes", []):
        for prim in mesh.get("primitives", []):
            for name in ("COLOR_0", "WEIGHTS_0"):
                if name in prim.get("attributes", {}):
                    wanted[prim["attributes"][name]] = name
    replaced = {}
    for index, name in wanted.items():
        acc = accessors[index]
        view_index = acc.get("bufferView")
        if view_index is None or users.get(view_index) != 1 or views[view_index].get("byteStride"):
            continue
        vals, scale = values(acc, views[view_index], binary)
        if vals is None:
            continue
        replaced[view_index] = to_bytes(vals, scale, WIDTH[acc["type"]], name == "WEIGHTS_0")
        acc["componentType"] = UBYTE
        acc["normalized"] = True
        acc.pop("byteOffset", None)
        for k in ("min", "max"):
            acc.pop(k, None)
    if not replaced:
        return 0
    # The binary laid out anew, each view at a 4-byte boundary.
    before = len(binary)
    out = bytearray()
    for i, view in enumerate(views):
        start = view.get("byteOffset", 0)
        chunk = replaced.get(i, binary[start:start + view["byteLength"]])
        out += b"\0" * (-len(out) % 4)
        view["byteOffset"] = len(out)
        view["byteLength"] = len(chunk)
        out += chunk
    doc["buffers"][0]["byteLength"] = len(out)
    write_glb(path, doc, bytes(out))
    return before - len(out)


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print("%s: %d bytes less" % (p, quantise(p)))
