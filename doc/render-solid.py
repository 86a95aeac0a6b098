# Blender, run in the background by doc/render-solid.sh: the STL files after "--" (then
# the PNG to write) set side by side on a floor, each stood up and scaled to the same height, as
# matte plastic prints in EEVEE with their shadows.
import math
import sys

import bpy
import mathutils

args = sys.argv[sys.argv.index("--") + 1:]
files, png = args[:-1], args[-1]
colours = [(0.62, 0.17, 0.04, 1), (0.05, 0.2, 0.55, 1), (0.15, 0.4, 0.1, 1)]

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
x = 0.0
for i, path in enumerate(files):
    bpy.ops.import_mesh.stl(filepath=path)
    obj = bpy.context.selected_objects[0]
    # The examples rise along their files' Y: stood up, that is Blender's Z.
    obj.rotation_euler = (math.pi / 2, 0, 0)
    bpy.context.view_layer.update()
    points = [obj.matrix_world @ v.co for v in obj.data.vertices]
    lo = mathutils.Vector([min(p[k] for p in points) for k in range(3)])
    hi = mathutils.Vector([max(p[k] for p in points) for k in range(3)])
    # Standing on the floor, 2 tall, the next one beside it.
    scale = 2.0 / (hi.z - lo.z)
    obj.scale = (scale,) * 3
    obj.location = (x - lo.x * scale, -(lo.y + hi.y) / 2 * scale, -lo.z * scale)
    x += (hi.x - lo.x) * scale + 0.4
    obj.color = colours[i % len(colours)]
    bpy.ops.object.shade_smooth()
    bpy.context.view_layer.update()
x -= 0.4

bpy.ops.mesh.primitive_plane_add(size=40, location=(x / 2, 0, 0))
bpy.context.object.color = (0.7, 0.7, 0.68, 1)

camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
scene.collection.objects.link(camera)
scene.camera = camera
camera.data.lens = 70
target = mathutils.Vector((x / 2, 0, 0.9))
# Far enough for the row and its margins in the frame (36 mm wide, 18 high), a little
# from above.
distance = max((x + 1.2) * 70 / 36, 2.8 * 70 / 18)
camera.location = target + mathutils.Vector((0.25, -1.0, 0.35)).normalized() * distance
camera.rotation_euler = (target - camera.location).to_track_quat("-Z", "Y").to_euler()

# Matte plastic: a rough dielectric of each object's colour, under a sun whose soft
# shadow falls on a white floor, and a pale sky.
for obj in bpy.data.objects:
    if obj.type != "MESH":
        continue
    material = bpy.data.materials.new(obj.name)
    material.use_nodes = True
    bsdf = material.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = obj.color
    bsdf.inputs["Roughness"].default_value = 0.55
    bsdf.inputs["Specular"].default_value = 0.35
    obj.data.materials.append(material)
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", type="SUN"))
sun.data.energy = 2.2
sun.data.angle = 0.15
sun.rotation_euler = (0.6, 0.3, -0.5)
scene.collection.objects.link(sun)
world = bpy.data.worlds.new("world")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.55, 0.6, 0.68, 1)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.5
scene.world = world
scene.render.engine = "BLENDER_EEVEE"
scene.eevee.taa_render_samples = 32
scene.eevee.use_soft_shadows = True
scene.eevee.use_gtao = True
scene.eevee.shadow_cascade_size = "2048"
scene.display_settings.display_device = "sRGB"
scene.view_settings.view_transform = "Standard"
scene.render.resolution_x = 800
scene.render.resolution_y = 400
scene.render.image_settings.color_mode = "RGB"
scene.render.image_settings.compression = 100
scene.render.filepath = png
bpy.ops.render.render(write_still=True)
