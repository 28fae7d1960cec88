#!/usr/bin/env python3
"""Writes Kelvane's own data files into graphics/ (earth.jpg is a photograph
and is kept as it is):

  star.bmp       a small soft star on opaque black; the program loads it with the
                 colour key 0xFF000000, so the black around the star becomes
                 transparent
  panel.bmp      solar cells, the texture the satellite's panels name
  satellite.x    a satellite: body, two solar panels on booms, an antenna dish
                 with its feed, four materials (the panels' names panel.bmp)
  bar.x          one grid bar: a long thin box along its y axis, from -1 to 1

The X files are text, one vertex or face per line, so that a change to the
models reads well in a diff. Faces wind counter-clockwise seen from outside
(right-handed world), which is what the program's culling keeps.

Usage: scripts/make_graphics.py [DIRECTORY]   (default graphics)
"""
import math
import os
import struct
import sys


# ---------------------------------------------------------------- images

def write_bmp24(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b) with y = 0 the top row."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # BMP rows run bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        data += row
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(data), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(file_header + info_header + data)


def star_pixel(x, y, size=32):
    dx = (x + 0.5 - size / 2) / (size / 2)
    dy = (y + 0.5 - size / 2) / (size / 2)
    r = math.hypot(dx, dy)
    # A bright core, a soft halo and four thin rays along the axes; all of it
    # falls to exact black before the edge, so the colour key clears the rest.
    core = math.exp(-(r / 0.18) ** 2)
    halo = 0.55 * max(0.0, 1.0 - r) ** 2.5
    rays = 0.45 * max(0.0, 1.0 - r) * (math.exp(-(dx / 0.05) ** 2) + math.exp(-(dy / 0.05) ** 2))
    v = min(1.0, core + halo + rays)
    return (int(round(255 * v)), int(round(255 * v * (0.93 + 0.07 * core))),
            int(round(255 * v * (0.85 + 0.15 * core))))


def panel_pixel(x, y, size=64):
    # 4 x 4 cells of deep blue silicon in a silver frame; no pixel is pure
    # black, so the colour key leaves the panel whole.
    cell = size // 4
    cx, cy = x % cell, y % cell
    if cx == 0 or cy == 0:
        return (170, 175, 185)  # frame
    shade = 0.75 + 0.25 * math.sin((x + 2 * y) * 0.35) ** 2  # a faint sheen
    if cx == cell // 2:
        return (90, 110, 150)  # the cell's bus bar
    return (int(20 * shade), int(45 * shade), int(130 * shade))


# ---------------------------------------------------------------- geometry

class Mesh:
    def __init__(self):
        self.positions, self.normals, self.uvs = [], [], []
        self.faces, self.materials = [], []  # faces: (a, b, c); materials: one per face

    def vertex(self, p, n, uv):
        self.positions.append(p)
        self.normals.append(n)
        self.uvs.append(uv)
        return len(self.positions) - 1

    def quad(self, corners, normal, material, uvs=((0, 1), (1, 1), (1, 0), (0, 0))):
        """corners counter-clockwise seen from the side `normal` points to."""
        ids = [self.vertex(c, normal, uv) for c, uv in zip(corners, uvs)]
        self.faces += [(ids[0], ids[1], ids[2]), (ids[0], ids[2], ids[3])]
        self.materials += [material, material]

    def box(self, lo, hi, material, uv_scale=(1.0, 1.0)):
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        su, sv = uv_scale
        uvs = ((0, sv), (su, sv), (su, 0), (0, 0))
        self.quad([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0), material, uvs)
        self.quad([(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)], (-1, 0, 0), material, uvs)
        self.quad([(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)], (0, 1, 0), material, uvs)
        self.quad([(x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1)], (0, -1, 0), material, uvs)
        self.quad([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], (0, 0, 1), material, uvs)
        self.quad([(x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)], (0, 0, -1), material, uvs)


def dish(mesh, material, centre_z, depth, radius, segments=16, rings=4, thickness=0.02):
    """A paraboloid bowl opening toward -z: its concave side faces -z."""
    a = depth / (radius * radius)

    def surface(r, phi, offset):
        return (r * math.cos(phi), r * math.sin(phi), centre_z - a * r * r + offset)

    def normal(r, phi, sign):
        gx, gy, gz = 2 * a * r * math.cos(phi), 2 * a * r * math.sin(phi), 1.0
        length = math.sqrt(gx * gx + gy * gy + gz * gz)
        return (sign * gx / length, sign * gy / length, sign * gz / length)

    # Inner (concave, facing -z) with sign -1; outer (facing +z), a little
    # behind, with sign +1 and the opposite winding.
    for side, offset in ((-1, 0.0), (1, thickness)):
        centre = mesh.vertex(surface(0.0, 0.0, offset), normal(0.0, 0.0, side), (0.5, 0.5))
        grid = []
        for ring in range(1, rings + 1):
            r = radius * ring / rings
            row = []
            for s in range(segments + 1):
                phi = 2 * math.pi * s / segments
                uv = (0.5 + 0.5 * (r / radius) * math.cos(phi), 0.5 + 0.5 * (r / radius) * math.sin(phi))
                row.append(mesh.vertex(surface(r, phi, offset), normal(r, phi, side), uv))
            grid.append(row)
        tris = []
        for s in range(segments):  # the fan around the centre
            tris.append((centre, grid[0][s + 1], grid[0][s]))
        for ring in range(rings - 1):
            for s in range(segments):
                a0, a1 = grid[ring][s], grid[ring][s + 1]
                b0, b1 = grid[ring + 1][s], grid[ring + 1][s + 1]
                tris += [(a0, b1, b0), (a0, a1, b1)]
        # Seen from -z the angle runs clockwise, so the inner side keeps these
        # triangles and the outer side turns them round.
        for t in tris:
            mesh.faces.append(t if side < 0 else (t[0], t[2], t[1]))
            mesh.materials.append(material)
    # The rim between the two sides.
    ring_in = [surface(radius, 2 * math.pi * s / segments, 0.0) for s in range(segments + 1)]
    for s in range(segments):
        p0, p1 = ring_in[s], ring_in[s + 1]
        q0 = (p0[0], p0[1], p0[2] + thickness)
        q1 = (p1[0], p1[1], p1[2] + thickness)
        mid = 2 * math.pi * (s + 0.5) / segments
        mesh.quad([p0, p1, q1, q0], (math.cos(mid), math.sin(mid), 0.0), material)


GOLD, PANEL, WHITE, GREY = range(4)
SATELLITE_MATERIALS = [
    # name, face colour (r, g, b, a), power, specular, emissive, texture
    ("GoldFoil", (0.85, 0.62, 0.18, 1.0), 20.0, (0.9, 0.8, 0.5), (0.1, 0.07, 0.0), None),
    ("SolarCells", (1.0, 1.0, 1.0, 1.0), 40.0, (0.6, 0.6, 0.8), (0.05, 0.05, 0.1), "graphics/panel.bmp"),
    ("DishWhite", (0.92, 0.92, 0.9, 1.0), 10.0, (0.5, 0.5, 0.5), (0.1, 0.1, 0.1), None),
    ("BoomGrey", (0.45, 0.47, 0.5, 1.0), 5.0, (0.3, 0.3, 0.3), (0.0, 0.0, 0.0), None),
]


def satellite():
    m = Mesh()
    m.box((-0.5, -0.5, -0.7), (0.5, 0.5, 0.7), GOLD)                       # body
    m.box((0.5, -0.04, -0.04), (0.95, 0.04, 0.04), GREY)                   # booms
    m.box((-0.95, -0.04, -0.04), (-0.5, 0.04, 0.04), GREY)
    m.box((0.95, -0.02, -0.55), (3.15, 0.02, 0.55), PANEL)                 # solar panels
    m.box((-3.15, -0.02, -0.55), (-0.95, 0.02, 0.55), PANEL)
    m.box((-0.06, -0.06, -0.86), (0.06, 0.06, -0.7), GREY)                 # mast
    dish(m, WHITE, centre_z=-0.86, depth=0.25, radius=0.7)                  # dish toward -z
    m.box((-0.02, -0.02, -1.28), (0.02, 0.02, -0.86), GREY)                # feed rod
    m.box((-0.06, -0.06, -1.36), (0.06, 0.06, -1.28), GREY)                # feed horn
    return m, SATELLITE_MATERIALS


def bar():
    m = Mesh()
    h = 0.0005  # x 100 in the grid: a bar 0.1 units thick and 200 long
    m.box((-h, -1.0, -h), (h, 1.0, h), 0)
    return m, [("GridLine", (0.35, 0.75, 0.95, 1.0), 8.0, (0.3, 0.3, 0.3), (0.05, 0.15, 0.2), None)]


# ---------------------------------------------------------------- X text

def f(v):
    return "%.6f" % (0.0 if abs(v) < 5e-7 else v)


def write_x(path, name, mesh, materials):
    n, faces = len(mesh.positions), mesh.faces
    out = ["xof 0302txt 0032", ""]
    out.append("Frame %s {" % name)
    out.append(" FrameTransformMatrix {")
    out.append("  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
               "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;")
    out.append(" }")
    out.append(" Mesh %sMesh {" % name)
    out.append("  %d;" % n)
    for i, p in enumerate(mesh.positions):
        out.append("  %s;%s;%s;%s" % (f(p[0]), f(p[1]), f(p[2]), ";" if i == n - 1 else ","))
    out.append("  %d;" % len(faces))
    for i, t in enumerate(faces):
        out.append("  3;%d,%d,%d;%s" % (t[0], t[1], t[2], ";" if i == len(faces) - 1 else ","))
    out.append("  MeshNormals {")
    out.append("   %d;" % n)
    for i, v in enumerate(mesh.normals):
        out.append("   %s;%s;%s;%s" % (f(v[0]), f(v[1]), f(v[2]), ";" if i == n - 1 else ","))
    out.append("   %d;" % len(faces))
    for i, t in enumerate(faces):
        out.append("   3;%d,%d,%d;%s" % (t[0], t[1], t[2], ";" if i == len(faces) - 1 else ","))
    out.append("  }")
    out.append("  MeshTextureCoords {")
    out.append("   %d;" % n)
    for i, uv in enumerate(mesh.uvs):
        out.append("   %s;%s;%s" % (f(uv[0]), f(uv[1]), ";" if i == n - 1 else ","))
    out.append("  }")
    out.append("  MeshMaterialList {")
    out.append("   %d;" % len(materials))
    out.append("   %d;" % len(faces))
    for i, mat in enumerate(mesh.materials):
        out.append("   %d%s" % (mat, ";;" if i == len(faces) - 1 else ","))
    for mname, rgba, power, specular, emis, texture in materials:
        out.append("   Material %s {" % mname)
        out.append("    %s;%s;%s;%s;;" % tuple(f(c) for c in rgba))
        out.append("    %s;" % f(power))
        out.append("    %s;%s;%s;;" % tuple(f(c) for c in specular))
        out.append("    %s;%s;%s;;" % tuple(f(c) for c in emis))
        if texture:
            out.append("    TextureFilename {")
            out.append("     \"%s\";" % texture)
            out.append("    }")
        out.append("   }")
    out.append("  }")
    out.append(" }")
    out.append("}")
    with open(path, "w", newline="\n") as fh:
        fh.write("\n".join(out) + "\n")


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else "graphics"
    os.makedirs(directory, exist_ok=True)
    write_bmp24(os.path.join(directory, "star.bmp"), 32, 32, star_pixel)
    write_bmp24(os.path.join(directory, "panel.bmp"), 64, 64, panel_pixel)
    write_x(os.path.join(directory, "satellite.x"), "Satellite", *satellite())
    write_x(os.path.join(directory, "bar.x"), "Bar", *bar())


if __name__ == "__main__":
    main()
