# Runs the 3D-print checks of Blender's object_print3d_utils add-on on each mesh file
# named after "--" and prints, for each, one line:
#   "CHECK <file> <objects> <triangles> <non-manifold edges> <bad contiguous edges>
#    <intersecting faces> <zero faces> <zero edges> <faces of area 0> <chi,chi,...>"
# zero faces and edges being those at or below the add-on's threshold (in the file's
# units), the last the Euler characteristic of each connected shell, smallest first.
# Prints "MISSING print3d" where the add-on is not there.
import os
import sys

import bpy

import warnings

try:
    import numpy
    # Debian's Blender 3.4 asks numpy for an alias that numpy 1.24 no longer has.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        if not hasattr(numpy, "bool"):
            numpy.bool = bool
except ImportError:
    pass

import addon_utils

try:
    addon_utils.enable("object_print3d_utils", default_set=True)
    from object_print3d_utils import mesh_helpers
except Exception:
    print("MISSING print3d", flush=True)
    sys.exit(0)


def shells(bm):
    """The Euler characteristic V - E + F of each connected set of faces."""
    seen = set()
    found = []
    for start in bm.faces:
        if start.index in seen:
            continue
        seen.add(start.index)
        stack, faces, verts, edges = [start], 0, set(), set()
        while stack:
            f = stack.pop()
            faces += 1
            for e in f.edges:
                edges.add(e.index)
                for g in e.link_faces:
                    if g.index not in seen:
                        seen.add(g.index)
                        stack.append(g)
            verts.update(v.index for v in f.verts)
        found.append(len(verts) - len(edges) + faces)
    return sorted(found)


for path in sys.argv[sys.argv.index("--") + 1:]:
    bpy.ops.wm.read_factory_settings(use_empty=True)
    addon_utils.enable("object_print3d_utils", default_set=True)
    if path.endswith(".ply"):
        bpy.ops.import_mesh.ply(filepath=path)
    elif path.endswith(".stl"):
        bpy.ops.import_mesh.stl(filepath=path)
    meshes = [o for o in bpy.data.objects if o.type == "MESH"]
    threshold = bpy.context.scene.print_3d.threshold_zero
    counts = [0] * 7
    chis = []
    for obj in meshes:
        # As the add-on's Check Solid, Check Intersections and Check Degenerate do.
        bm = mesh_helpers.bmesh_copy_from_object(obj, transform=False, triangulate=False)
        bm.faces.ensure_lookup_table()
        bm.edges.index_update()
        bm.verts.index_update()
        bm.faces.index_update()
        areas = [f.calc_area() for f in bm.faces]
        counts[0] += len(areas)
        counts[1] += sum(1 for e in bm.edges if not e.is_manifold)
        counts[2] += sum(1 for e in bm.edges if e.is_manifold and not e.is_contiguous)
        counts[3] += len(mesh_helpers.bmesh_check_self_intersect_object(obj))
        counts[4] += sum(1 for a in areas if a <= threshold)
        counts[5] += sum(1 for e in bm.edges if e.calc_length() <= threshold)
        counts[6] += sum(1 for a in areas if a <= 0)
        chis += shells(bm)
        bm.free()
    print("CHECK", os.path.basename(path), len(meshes), " ".join(str(c) for c in counts),
          ",".join(str(c) for c in sorted(chis)), flush=True)
