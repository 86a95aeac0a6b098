# Imports each mesh file named after "--" into an empty Blender scene and prints,
# for each, one line: "RESULT <file> <objects> <vertices> <min x y z> <max x y z>",
# the box in the file's own axes (the glTF and OBJ importers turn Y up into Z up;
# their turn is undone here). With "--render PNG" after the files, renders the last
# one with Cycles into PNG.
import os
import sys

import bpy

try:
    import numpy
except ImportError:
    # Debian's Blender does not pull in numpy, which its glTF importer needs.
    print("MISSING numpy")
    sys.exit(0)

# Debian's Blender 3.4 asks numpy for an alias that numpy 1.24 no longer has.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

args = sys.argv[sys.argv.index("--") + 1:]
render = None
if "--render" in args:
    render = args[args.index("--render") + 1]
    args = args[:args.index("--render")]

for path in args:
    bpy.ops.wm.read_factory_settings(use_empty=True)
    ext = os.path.splitext(path)[1]
    if ext == ".ply":
        bpy.ops.import_mesh.ply(filepath=path)
    elif ext == ".stl":
        bpy.ops.import_mesh.stl(filepath=path)
    elif ext == ".obj":
        bpy.ops.wm.obj_import(filepath=path)
    elif ext == ".glb":
        bpy.ops.import_scene.gltf(filepath=path)
    meshes = [o for o in bpy.data.objects if o.type == "MESH"]
    lo, hi, count = [1e300] * 3, [-1e300] * 3, 0
    for o in meshes:
        count += len(o.data.vertices)
        for v in o.data.vertices:
            w = o.matrix_world @ v.co
            # Y up turned back into the file's axes: (x, y, z) was imported as (x, -z, y).
            p = (w.x, w.z, -w.y) if ext in (".glb", ".obj") else (w.x, w.y, w.z)
            for i in range(3):
                lo[i] = min(lo[i], p[i])
                hi[i] = max(hi[i], p[i])
    print("RESULT", os.path.basename(path), len(meshes), count,
          " ".join("%.6g" % x for x in lo), " ".join("%.6g" % x for x in hi), flush=True)

if render is not None:
    import mathutils

    scene = bpy.context.scene
    meshes = [o for o in bpy.data.objects if o.type == "MESH"]
    corners = [o.matrix_world @ mathutils.Vector(c) for o in meshes for c in o.bound_box]
    centre = sum(corners, mathutils.Vector()) / len(corners)
    size = max((c - centre).length for c in corners)
    camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    scene.collection.objects.link(camera)
    scene.camera = camera
    camera.rotation_euler = (1.1, 0.0, 0.8)
    # Back from the centre along the camera's view, far enough for the whole object.
    camera.location = centre + camera.rotation_euler.to_matrix() @ mathutils.Vector((0, 0, size * 3.2))
    sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", type="SUN"))
    sun.data.energy = 3.0
    sun.rotation_euler = (0.7, 0.2, 0.8)
    scene.collection.objects.link(sun)
    world = bpy.data.worlds.new("world")
    world.color = (0.05, 0.06, 0.08)
    scene.world = world
    scene.render.engine = "CYCLES"
    scene.cycles.samples = int(os.environ.get("ZERB_BLENDER_SAMPLES", "32"))
    scene.cycles.use_denoising = False
    scene.cycles.device = "CPU"
    scene.render.resolution_x = 480
    scene.render.resolution_y = 360
    scene.render.filepath = render
    bpy.ops.render.render(write_still=True)
    # The object's pixels: those that differ from the world's colour.
    image = bpy.data.images.load(render)
    pixels = numpy.array(image.pixels[:]).reshape(-1, 4)[:, :3]
    background = pixels[0]
    shown = int((numpy.abs(pixels - background).max(axis=1) > 0.02).sum())
    print("RENDERED", render, shown, len(pixels), flush=True)
