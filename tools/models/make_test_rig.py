# Makes tests/fixtures/models/test_rig.glb, the small model the model loader's tests read: a
# skinned column on a three-bone chain (Hips, Spine, Head) with automatic weights, one shape key
# ("Blink": the top ring pushed out by 0.1 along +x), a material with a 4x4 embedded PNG, and one
# action ("Nod": the Head bone turned 30 degrees about x at 0.5 s, back at 1 s).
#   blender -b --factory-startup --python tools/models/make_test_rig.py -- OUT.glb
import math
import sys

import bpy

out = sys.argv[sys.argv.index("--") + 1] if "--" in sys.argv else "test_rig.glb"
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 30

# The column: 8 sides, 6 rings from y 0 to 1.5 (Blender's z up; the exporter turns it to +y up).
bpy.ops.mesh.primitive_cylinder_add(vertices=8, radius=0.2, depth=1.5, location=(0, 0, 0.75))
body = bpy.context.active_object
body.name = "Body"
bpy.ops.object.mode_set(mode="EDIT")
bpy.ops.mesh.subdivide(number_cuts=4)
bpy.ops.object.mode_set(mode="OBJECT")

# The chain.
bpy.ops.object.armature_add(location=(0, 0, 0))
rig = bpy.context.active_object
rig.name = "Rig"
bpy.ops.object.mode_set(mode="EDIT")
arm = rig.data
for b in list(arm.edit_bones):
    arm.edit_bones.remove(b)
hips = arm.edit_bones.new("Hips")
hips.head, hips.tail = (0, 0, 0.0), (0, 0, 0.5)
spine = arm.edit_bones.new("Spine")
spine.head, spine.tail, spine.parent = (0, 0, 0.5), (0, 0, 1.0), hips
head = arm.edit_bones.new("Head")
head.head, head.tail, head.parent = (0, 0, 1.0), (0, 0, 1.5), spine
bpy.ops.object.mode_set(mode="OBJECT")

# Automatic weights: the column follows the chain smoothly.
bpy.ops.object.select_all(action="DESELECT")
body.select_set(True)
rig.select_set(True)
bpy.context.view_layer.objects.active = rig
bpy.ops.object.parent_set(type="ARMATURE_AUTO")

# A shape key on the top ring.
body.shape_key_add(name="Basis")
blink = body.shape_key_add(name="Blink")
for i, v in enumerate(body.data.vertices):
    if v.co.z > 0.74:  # local space: the column is centred on its origin
        blink.data[i].co.x = v.co.x + 0.1

# A material with a small texture (4x4, rose), packed into the file.
img = bpy.data.images.new("Skin", width=4, height=4)
img.pixels = [0.91, 0.46, 0.56, 1.0] * 16
img.file_format = "PNG"
img.pack()
mat = bpy.data.materials.new("SkinMat")
mat.use_nodes = True
bsdf = mat.node_tree.nodes["Principled BSDF"]
tex = mat.node_tree.nodes.new("ShaderNodeTexImage")
tex.image = img
mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
body.data.materials.append(mat)

# The action.
bpy.context.view_layer.objects.active = rig
bpy.ops.object.mode_set(mode="POSE")
pb = rig.pose.bones["Head"]
pb.rotation_mode = "QUATERNION"
for frame, angle in ((0, 0.0), (15, 30.0), (30, 0.0)):
    scene.frame_set(frame)
    pb.rotation_quaternion = (math.cos(math.radians(angle) / 2), math.sin(math.radians(angle) / 2), 0, 0)
    pb.keyframe_insert("rotation_quaternion", frame=frame)
bpy.ops.object.mode_set(mode="OBJECT")
rig.animation_data.action.name = "Nod"
scene.frame_start, scene.frame_end = 0, 30

bpy.ops.export_scene.gltf(filepath=out, export_format="GLB", export_animations=True, export_skins=True,
                          export_morph=True, export_apply=False, export_force_sampling=False)
print("wrote", out)
