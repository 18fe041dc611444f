#!/usr/bin/python3
"""Writes the detector descriptions (GDML) of every detector the software knows.

Usage: make_detector_gdml.py <output directory> [--list]

Each detector is a stack of planes of scintillator cells.  Logical volumes are
reused wherever the copy numbers allow it (one cell, module and plane volume per
plane kind), so that even the far detector's file stays small: the whole text is
stored with every run record.  docs/geometry-files.md describes the layout; the
dimensions below are in cm unless a name says otherwise.

Only the Python standard library is used.
"""

import math
import os
import sys

# ---------------------------------------------------------------------------
# Common dimensions (cm)
CELL_PITCH = 3.97          # centre-to-centre distance of neighbouring cells
CELL_HALF_W = 1.8          # cell half-width across (local x)
CELL_HALF_D = 2.95         # cell half-depth along the beam (local y)
PLANE_PITCH = 6.654        # centre-to-centre distance of neighbouring planes
CELLS_PER_MODULE = 32
MODULE_HALF_W = CELLS_PER_MODULE * CELL_PITCH / 2.0
PLANES_PER_BLOCK = 32
PLANES_PER_DIBLOCK = 64
ENCLOSURE_COPY = 101       # makes every cell identifier exceed 10^17

# ---------------------------------------------------------------------------
# Rotations.  A GDML physvol rotation (x, y, z) is a frame rotation: the
# daughter's local-to-mother matrix is (Rz(z) Ry(y) Rx(x))^-1.


def _rx(a):
    c, s = _cs(a)
    return [[1, 0, 0], [0, c, -s], [0, s, c]]


def _ry(a):
    c, s = _cs(a)
    return [[c, 0, s], [0, 1, 0], [-s, 0, c]]


def _rz(a):
    c, s = _cs(a)
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


def _cs(deg):
    # Exact values for multiples of 90 degrees keep the matrices integral.
    table = {0: (1, 0), 90: (0, 1), 180: (-1, 0), 270: (0, -1)}
    return table[deg % 360]


def _mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def _transpose(a):
    return [[a[j][i] for j in range(3)] for i in range(3)]


def gdml_angles_for(local_to_mother):
    """Returns GDML rotation angles (deg) whose daughter-to-mother matrix is the given one."""
    for x in (0, 90, 180, 270):
        for y in (0, 90, 180, 270):
            for z in (0, 90, 180, 270):
                m = _transpose(_mul(_rz(z), _mul(_ry(y), _rx(x))))
                if m == local_to_mother:
                    return (x, y, z)
    raise ValueError("no right-angle GDML rotation for %r" % (local_to_mother,))


def columns(ex, ey, ez):
    """Matrix whose columns are the images of local x, y and z."""
    return [[ex[i], ey[i], ez[i]] for i in range(3)]


# Plane orientations.  Local x runs across the cells, local y along the beam and
# local z along the cells towards their readout end.
ORIENT_TOP = columns((1, 0, 0), (0, 0, -1), (0, 1, 0))      # x view, readout at the top
ORIENT_WEST = columns((0, 1, 0), (0, 0, 1), (1, 0, 0))      # y view, readout at +x
ORIENT_EAST = columns((0, 1, 0), (0, 0, -1), (-1, 0, 0))    # y view, readout at -x
ORIENT_DOWN = columns((1, 0, 0), (0, 0, 1), (0, -1, 0))     # cells running downwards (invalid)

ROTATIONS = {
    "rPlaneTop": ORIENT_TOP,
    "rPlaneWest": ORIENT_WEST,
    "rPlaneEast": ORIENT_EAST,
    "rPlaneDown": ORIENT_DOWN,
}

# ---------------------------------------------------------------------------
# Materials: name -> (density g/cm3, [(element, mass fraction or atom count)], kind, MEE eV)
ELEMENTS = [
    ("Hydrogen", "H", 1, 1.00794),
    ("Carbon", "C", 6, 12.0107),
    ("Nitrogen", "N", 7, 14.0067),
    ("Oxygen", "O", 8, 15.9994),
    ("Sodium", "Na", 11, 22.98977),
    ("Aluminium", "Al", 13, 26.981538),
    ("Silicon", "Si", 14, 28.0855),
    ("Chlorine", "Cl", 17, 35.453),
    ("Argon", "Ar", 18, 39.948),
    ("Potassium", "K", 19, 39.0983),
    ("Calcium", "Ca", 20, 40.078),
    ("Titanium", "Ti", 22, 47.867),
    ("Manganese", "Mn", 25, 54.938049),
    ("Iron", "Fe", 26, 55.845),
]

MATERIALS = [
    ("Air", 0.0012, "fraction", [("Nitrogen", 0.755), ("Oxygen", 0.232), ("Argon", 0.013)], None),
    ("Scintillator", 0.86, "composite", [("Carbon", 1), ("Hydrogen", 2)], 59.5),
    ("PVC", 1.49, "fraction", [("Carbon", 0.3630), ("Hydrogen", 0.0457), ("Chlorine", 0.5413),
                               ("Titanium", 0.0300), ("Oxygen", 0.0200)], None),
    ("Steel", 7.85, "fraction", [("Iron", 0.9800), ("Carbon", 0.0100), ("Manganese", 0.0100)], None),
    ("Granite", 2.7, "fraction", [("Oxygen", 0.4850), ("Silicon", 0.3430), ("Aluminium", 0.0800),
                                  ("Potassium", 0.0400), ("Sodium", 0.0250), ("Calcium", 0.0150),
                                  ("Iron", 0.0120)], None),
]
DENSITY = {m[0]: m[1] for m in MATERIALS}


def fmt(v):
    """Short, exact-enough decimal text of a length or angle."""
    if v == 0:
        return "0"
    text = "%.6f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Gdml:
    """Collects solids and volumes (children before parents) and writes the file."""

    def __init__(self):
        self.solids = []          # (name, hx, hy, hz)
        self.solid_names = set()
        self.volumes = []         # text blocks
        self.volume_names = set()
        self.mass = {}            # volume name -> kg (analytic, for the summary)
        self.capacity = {}        # volume name -> cm3
        self.material_of = {}
        self.extra_solids = []    # raw solid texts (negative fixtures)

    def box(self, name, hx, hy, hz):
        if name not in self.solid_names:
            self.solids.append((name, hx, hy, hz))
            self.solid_names.add(name)
        return name

    def volume(self, name, material, solid_half, daughters=(), solid_name=None):
        """Adds a box volume.  daughters: (volume, copy, (x, y, z), rotation name or None)."""
        assert "_" not in name, name
        assert name not in self.volume_names, name
        sname = solid_name or ("s" + name[1:] if name.startswith("v") else "s" + name)
        hx, hy, hz = solid_half
        self.box(sname, hx, hy, hz)
        lines = ['  <volume name="%s">' % name,
                 '   <materialref ref="%s"/>' % material,
                 '   <solidref ref="%s"/>' % sname]
        cap = 8.0 * hx * hy * hz
        own = cap
        mass = 0.0
        for (vol, copy, pos, rot) in daughters:
            assert 0 <= copy <= 999, (vol, copy)
            lines.append('   <physvol copynumber="%d">' % copy)
            lines.append('    <volumeref ref="%s"/>' % vol)
            x, y, z = pos
            if x != 0 or y != 0 or z != 0:
                lines.append('    <position name="p%s%d" x="%s" y="%s" z="%s" unit="cm"/>'
                             % (vol[1:], copy, fmt(x), fmt(y), fmt(z)))
            if rot:
                lines.append('    <rotationref ref="%s"/>' % rot)
            lines.append('   </physvol>')
            own -= self.capacity[vol]
            mass += self.mass[vol]
        lines.append('  </volume>')
        self.volumes.append("\n".join(lines))
        self.volume_names.add(name)
        self.capacity[name] = cap
        self.mass[name] = mass + own * DENSITY[material] / 1000.0
        self.material_of[name] = material
        return name

    def text(self, world, rotations=ROTATIONS):
        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               '<gdml xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
               ' xsi:noNamespaceSchemaLocation="http://service-spi.web.cern.ch/service-spi/app/'
               'releases/GDML/schema/gdml.xsd">',
               ' <define>']
        for name, m in rotations.items():
            x, y, z = gdml_angles_for(m)
            out.append('  <rotation name="%s" x="%d" y="%d" z="%d" unit="deg"/>' % (name, x, y, z))
        out.append(' </define>')
        out.append(' <materials>')
        for (name, formula, z, a) in ELEMENTS:
            out.append('  <element name="%s" formula="%s" Z="%d">' % (name, formula, z))
            out.append('   <atom unit="g/mole" value="%s"/>' % a)
            out.append('  </element>')
        for (name, dens, kind, parts, mee) in MATERIALS:
            out.append('  <material name="%s">' % name)
            if mee is not None:
                out.append('   <MEE unit="eV" value="%s"/>' % mee)
            out.append('   <D unit="g/cm3" value="%s"/>' % dens)
            for (el, n) in parts:
                out.append('   <%s n="%s" ref="%s"/>' % (kind, n, el))
            out.append('  </material>')
        out.append(' </materials>')
        out.append(' <solids>')
        for (name, hx, hy, hz) in self.solids:
            out.append('  <box name="%s" x="%s" y="%s" z="%s" lunit="cm"/>'
                       % (name, fmt(2 * hx), fmt(2 * hy), fmt(2 * hz)))
        out.extend(self.extra_solids)
        out.append(' </solids>')
        out.append(' <structure>')
        out.extend(self.volumes)
        out.append(' </structure>')
        out.append(' <setup name="Default" version="1.0">')
        out.append('  <world ref="%s"/>' % world)
        out.append(' </setup>')
        out.append('</gdml>')
        return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# Detector building blocks


class PlaneKind:
    """One plane volume: its modules of 32 cells and the cell length."""

    def __init__(self, g, plane_name, suffix, nmodules, cell_half_l, plane_half_l):
        self.name = plane_name
        self.nmodules = nmodules
        self.half_x = nmodules * MODULE_HALF_W
        self.half_y = PLANE_PITCH / 2.0
        self.half_z = plane_half_l
        self.cell_half_l = cell_half_l
        cell = g.volume("vCell" + suffix, "Scintillator", (CELL_HALF_W, CELL_HALF_D, cell_half_l))
        cells = [(cell, k, (-MODULE_HALF_W + CELL_PITCH * (k + 0.5), 0, 0), None)
                 for k in range(CELLS_PER_MODULE)]
        module = g.volume("vModule" + suffix, "PVC", (MODULE_HALF_W, self.half_y, plane_half_l), cells)
        modules = [(module, m, (-self.half_x + 2 * MODULE_HALF_W * (m + 0.5), 0, 0), None)
                   for m in range(nmodules)]
        g.volume(plane_name, "Air", (self.half_x, self.half_y, self.half_z), modules)

    def world_half(self, orient):
        """Half-extents (x, y) of the plane box in the detector frame."""
        hx = sum(abs(orient[0][i]) * h for i, h in enumerate((self.half_x, self.half_y, self.half_z)))
        hy = sum(abs(orient[1][i]) * h for i, h in enumerate((self.half_x, self.half_y, self.half_z)))
        return hx, hy


class Layout:
    """Accumulates the planes of a detector, z ordered, with their diblock structure."""

    def __init__(self, front_z):
        self.front_z = front_z      # z of the front face of plane 0
        self.planes = []            # (global plane number, PlaneKind, rotation name, y centre)

    def z_of(self, plane):
        return self.front_z + PLANE_PITCH * (plane + 0.5)


def orientation_of(rot):
    return ROTATIONS[rot]


def build_blocks(g, prefix, layout, first, count, block_size, ycentre=0.0):
    """Block volumes of `block_size` planes from plane `first`; returns [(volume, z lo, z hi)]."""
    blocks = []
    for b0 in range(first, first + count, block_size):
        b1 = min(b0 + block_size, first + count)
        zlo = layout.z_of(b0) - PLANE_PITCH / 2.0
        zhi = layout.z_of(b1 - 1) + PLANE_PITCH / 2.0
        zc = (zlo + zhi) / 2.0
        hx = hy = 0.0
        daughters = []
        for p in range(b0, b1):
            _, kind, rot, yc = layout.planes[p]
            wx, wy = kind.world_half(orientation_of(rot))
            hx, hy = max(hx, wx), max(hy, wy)
            daughters.append((kind.name, p, (0, yc - ycentre, layout.z_of(p) - zc), rot))
        name = "%s%c" % (prefix, "ABCDEFGH"[(b0 - first) // block_size])
        g.volume(name, "Air", (hx, hy, (zhi - zlo) / 2.0), daughters)
        blocks.append((name, zlo, zhi, hx, hy))
    return blocks


def build_superblocks(g, layout, nplanes, planes_per_block=PLANES_PER_BLOCK,
                      planes_per_superblock=PLANES_PER_DIBLOCK):
    """Superblocks (diblocks) of the main detector; returns enclosure daughters."""
    placed = []
    for s0 in range(0, nplanes, planes_per_superblock):
        number = s0 // planes_per_superblock + 1
        count = min(planes_per_superblock, nplanes - s0)
        blocks = build_blocks(g, "vBlock%d" % number, layout, s0, count, planes_per_block)
        zlo, zhi = blocks[0][1], blocks[-1][2]
        zc = (zlo + zhi) / 2.0
        hx = max(b[3] for b in blocks)
        hy = max(b[4] for b in blocks)
        daughters = [(b[0], i, (0, 0, (b[1] + b[2]) / 2.0 - zc), None) for i, b in enumerate(blocks)]
        name = g.volume("vSuperBlock%d" % number, "Air", (hx, hy, (zhi - zlo) / 2.0), daughters)
        placed.append((name, number, (0, 0, zc), None))
    return placed


def views_default(p):
    """Plane 0 measures y; odd planes measure x, even planes y (read out at +x)."""
    return "rPlaneTop" if p % 2 == 1 else "rPlaneWest"


def finish(g, enclosure_half, world_half, enclosure_daughters, rock):
    """Enclosure at the world origin, rock boxes, world."""
    g.volume("vDetEnclosure", "Air", enclosure_half, enclosure_daughters)
    world_daughters = [("vDetEnclosure", ENCLOSURE_COPY, (0, 0, 0), None)]
    for i, (name, half, centre) in enumerate(rock):
        g.volume(name, "Granite", half)
        world_daughters.append((name, i, centre, None))
    g.volume("vWorld", "Air", world_half, world_daughters)
    return g.text("vWorld")


def rock_below(world_half, enclosure_half, gap=10.0):
    """One granite slab under the hall, from the world's floor to below the enclosure."""
    wx, wy, wz = world_half
    top = -enclosure_half[1] - gap
    half_y = (top + wy) / 2.0
    return [("vRockBelow", (wx, half_y, wz), (0, -wy + half_y, 0))]


def rock_around(world_half, enclosure_half, gap=20.0):
    """Granite on all six sides of the hall (an underground cavern)."""
    wx, wy, wz = world_half
    ex, ey, ez = (h + gap for h in enclosure_half)
    rock = []
    hy = (wy - ey) / 2.0
    rock.append(("vRockAbove", (wx, hy, wz), (0, ey + hy, 0)))
    rock.append(("vRockBelow", (wx, hy, wz), (0, -ey - hy, 0)))
    hx = (wx - ex) / 2.0
    rock.append(("vRockWest", (hx, ey, wz), (ex + hx, 0, 0)))
    rock.append(("vRockEast", (hx, ey, wz), (-ex - hx, 0, 0)))
    hz = (wz - ez) / 2.0
    rock.append(("vRockUpstream", (ex, ey, hz), (0, 0, -ez - hz)))
    rock.append(("vRockDownstream", (ex, ey, hz), (0, 0, ez + hz)))
    return rock


# ---------------------------------------------------------------------------
# Detectors


def stacked_detector(nplanes, nmodules, cell_half_l, plane_half_l, names=("vPlaneV", "vPlaneH"),
                     suffixes=("V", "H"), front_z=1.243, readout=views_default,
                     planes_per_block=PLANES_PER_BLOCK, planes_per_superblock=PLANES_PER_DIBLOCK,
                     margin=(35.0, 35.0, 40.0), world_margin=(400.0, 400.0, 400.0), rock=rock_below):
    g = Gdml()
    vkind = PlaneKind(g, names[0], suffixes[0], nmodules, cell_half_l, plane_half_l)
    hkind = PlaneKind(g, names[1], suffixes[1], nmodules, cell_half_l, plane_half_l)
    layout = Layout(front_z)
    for p in range(nplanes):
        rot = readout(p)
        kind = vkind if rot == "rPlaneTop" else hkind
        layout.planes.append((p, kind, rot, 0.0))
    supers = build_superblocks(g, layout, nplanes, planes_per_block, planes_per_superblock)
    length = layout.z_of(nplanes - 1) + PLANE_PITCH / 2.0
    half = max(vkind.half_x, vkind.half_z)
    enclosure = (half + margin[0], half + margin[1], length + margin[2])
    world = tuple(e + w for e, w in zip(enclosure, world_margin))
    return finish(g, enclosure, world, supers, rock(world, enclosure)), g


def fardet():
    # 896 planes of 12 modules; cells 15.24 m long inside 15.30 m modules.
    return stacked_detector(896, 12, 762.0, 765.0, front_z=4.57 - PLANE_PITCH / 2.0)


def far_tiny16():
    # 16 planes of two modules in one superblock (two blocks of 8); plane 14 is read out at -x.
    def readout(p):
        if p == 14:
            return "rPlaneEast"
        return views_default(p)
    return stacked_detector(16, 2, 128.0, 130.0, front_z=4.57 - PLANE_PITCH / 2.0, readout=readout,
                            planes_per_block=8, planes_per_superblock=16,
                            margin=(20.0, 20.0, 20.0), world_margin=(100.0, 100.0, 100.0))


def rozi():
    return stacked_detector(128, 3, 190.0, 192.5, names=("vPlaneVROZI", "vPlaneHROZI"),
                            suffixes=("VROZI", "HROZI"), front_z=4.57 - PLANE_PITCH / 2.0,
                            margin=(50.0, 50.0, 50.0), world_margin=(300.0, 300.0, 300.0))


def testbeam(modules, blocks):
    cell_half_l = modules * MODULE_HALF_W + 0.5
    return stacked_detector(blocks * PLANES_PER_BLOCK, modules, cell_half_l, cell_half_l + 2.0,
                            front_z=4.57 - PLANE_PITCH / 2.0,
                            margin=(30.0, 30.0, 30.0), world_margin=(200.0, 200.0, 200.0))


# Near detector muon catcher (cm): the box the live-detector queries assume.
MC_FRONT, MC_BACK, MC_EDGE, MC_TOP = 1278.4, 1585.0, 190.0, 67.5
MC_PAIRS = 11              # pairs of planes (y view then x view)
MC_STEEL_HALF_T = 6.5      # 13 cm steel absorbers


def neardet():
    g = Gdml()
    nplanes = 192
    vkind = PlaneKind(g, "vPlaneVND", "VND", 3, 190.0, 192.5)
    hkind = PlaneKind(g, "vPlaneHND", "HND", 3, 190.0, 192.5)
    layout = Layout(0.5)
    for p in range(nplanes):
        rot = views_default(p)
        layout.planes.append((p, vkind if rot == "rPlaneTop" else hkind, rot, 0.0))
    supers = build_superblocks(g, layout, nplanes)
    assert layout.z_of(nplanes - 1) + PLANE_PITCH / 2.0 < MC_FRONT

    # Muon catcher: planes of shorter vertical cells (y from -190 to 67.5) and
    # horizontal planes of two modules, steel between the pairs.
    mc_half_y = (MC_TOP + MC_EDGE) / 2.0
    mc_yc = (MC_TOP - MC_EDGE) / 2.0
    vmc = PlaneKind(g, "vPlaneVMuon", "VMuon", 3, mc_half_y - 0.5, mc_half_y)
    hmc = PlaneKind(g, "vPlaneHMuon", "HMuon", 2, MC_EDGE - 0.5, MC_EDGE)
    steel = g.volume("vSteelMuon", "Steel", (MC_EDGE, MC_STEEL_HALF_T, mc_half_y))
    pair = 2 * PLANE_PITCH
    slack = (MC_BACK - MC_FRONT) - MC_PAIRS * pair - (MC_PAIRS - 1) * 2 * MC_STEEL_HALF_T
    gap = slack / (2 * MC_PAIRS)        # air before and after every steel plate, and at both ends
    block_half = (max(vmc.half_x, MC_EDGE), mc_half_y, (MC_BACK - MC_FRONT) / 2.0)
    zc = (MC_FRONT + MC_BACK) / 2.0
    daughters = []
    z = MC_FRONT + gap / 2.0
    plane = nplanes
    for i in range(MC_PAIRS):
        for kind, rot, ycentre in ((hmc, "rPlaneWest", -MC_EDGE + hmc.half_x), (vmc, "rPlaneTop", mc_yc)):
            zp = z + PLANE_PITCH / 2.0
            daughters.append((kind.name, plane, (0, ycentre - mc_yc, zp - zc), rot))
            plane += 1
            z += PLANE_PITCH
        if i + 1 < MC_PAIRS:
            z += gap
            daughters.append((steel, i, (0, 0, z + MC_STEEL_HALF_T - zc), "rPlaneTop"))
            z += 2 * MC_STEEL_HALF_T + gap
    assert z < MC_BACK
    g.volume("vBlockMuon", "Air", block_half, daughters)
    g.volume("vSuperBlockMuon", "Air", block_half, [("vBlockMuon", 0, (0, 0, 0), None)])
    supers.append(("vSuperBlockMuon", 4, (0, mc_yc, zc), None))
    enclosure = (260.0, 260.0, 1700.0)
    world = (900.0, 900.0, 2300.0)
    return finish(g, enclosure, world, supers, rock_around(world, enclosure)), g


# ---------------------------------------------------------------------------
# Descriptions the geometry model must reject or treat specially.


def bad_downward_plane():
    def readout(p):
        return "rPlaneDown" if p == 3 else views_default(p)
    return stacked_detector(16, 2, 128.0, 130.0, readout=readout, planes_per_block=8,
                            planes_per_superblock=16, margin=(20, 20, 20), world_margin=(100, 100, 100))[0]


def bad_duplicate_copies():
    text = far_tiny16()[0]
    # Two placements of cell 1 in every module: the cell identifiers collide.
    return text.replace('<physvol copynumber="2">\n    <volumeref ref="vCellV"/>',
                        '<physvol copynumber="1">\n    <volumeref ref="vCellV"/>', 1)


def bad_no_main_planes():
    return stacked_detector(16, 2, 128.0, 130.0, names=("vPlaneX", "vPlaneY"), suffixes=("X", "Y"),
                            planes_per_block=8, planes_per_superblock=16,
                            margin=(20, 20, 20), world_margin=(100, 100, 100))[0]


def bad_too_deep(levels=17):
    """Planes hidden under a chain of `levels` nested boxes below the enclosure."""
    g = Gdml()
    kind = PlaneKind(g, "vPlaneV", "V", 1, 64.0, 66.0)
    layout = Layout(1.0)
    layout.planes.append((0, kind, "rPlaneTop", 0.0))
    layout.planes.append((1, kind, "rPlaneTop", 0.0))
    blocks = build_blocks(g, "vBlock1", layout, 0, 2, 2)
    inner = blocks[0][0]
    zc = (blocks[0][1] + blocks[0][2]) / 2.0
    half = [blocks[0][3], blocks[0][4], (blocks[0][2] - blocks[0][1]) / 2.0]
    for level in range(levels):
        half = [h + 1.0 for h in half]
        inner = g.volume("vShell%d" % level, "Air", tuple(half), [(inner, level, (0, 0, 0), None)])
    return finish(g, (150.0, 150.0, 150.0), (250.0, 250.0, 250.0),
                  [(inner, 1, (0, 0, zc), None)], [])


def bad_tube_solid():
    text = far_tiny16()[0]
    tube = '  <tube name="sPipe" rmin="0" rmax="5" z="20" deltaphi="360" aunit="deg" lunit="cm"/>'
    text = text.replace(' </solids>', tube + '\n </solids>', 1)
    return text.replace('  <volume name="vWorld">',
                        '  <volume name="vPipe">\n   <materialref ref="Steel"/>\n'
                        '   <solidref ref="sPipe"/>\n  </volume>\n  <volume name="vWorld">', 1)


# File name -> text maker.  The names decide the detector (see docs/geometry-files.md).
FILES = {
    "fardet-2013": lambda: fardet()[0],
    "neardet-2013": lambda: neardet()[0],
    "rozi-2010": lambda: rozi()[0],
    "testbeam-1x1-2block": lambda: testbeam(1, 2)[0],
    "testbeam-1x1-3block": lambda: testbeam(1, 3)[0],
    "testbeam-2x2-2block": lambda: testbeam(2, 2)[0],
    "testbeam-2x2-3block": lambda: testbeam(2, 3)[0],
    "far-tiny16": lambda: far_tiny16()[0],
    "rozi-in-far-hall": lambda: far_tiny16()[0],
    "bad-downward-plane": bad_downward_plane,
    "bad-duplicate-copies": bad_duplicate_copies,
    "bad-no-main-planes": bad_no_main_planes,
    "bad-too-deep": bad_too_deep,
    "bad-tube-solid": bad_tube_solid,
}


def summary():
    """Analytic superblock masses, printed by --summary (kg)."""
    for name, maker in (("fardet", fardet), ("neardet", neardet), ("rozi", rozi)):
        _, g = maker()
        total = sum(m for v, m in g.mass.items() if v.startswith("vSuperBlock"))
        print("%-8s superblocks %.1f t" % (name, total / 1000.0))


def main(argv):
    if len(argv) >= 2 and argv[1] == "--list":
        print(";".join(name + ".gdml" for name in FILES))
        return 0
    if len(argv) >= 2 and argv[1] == "--summary":
        summary()
        return 0
    if len(argv) != 2:
        sys.stderr.write("usage: make_detector_gdml.py <output directory> | --list | --summary\n")
        return 2
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    for name, maker in FILES.items():
        text = maker()
        path = os.path.join(outdir, name + ".gdml")
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
