# Generates office-2f.desc of the bundled example (data/base/examples/office-floor/): the drawing, its spec
# lists, layers and line fonts, the sheet "2F" and the services of the floor (ducts, pipes, equipment).
# architecture.desc and electrical.desc, which it includes, are written by hand. The generated file is
# committed; after a change here run this with python3, then make the handover again:
#   build/<dir>/vamo2dgen data/base/examples/office-floor/office-2f.desc data/base/examples/office-floor/handover/
# The parts are named by their part codes of VamoHansouBuzai.tb (conversion_tables.py); the material numbers
# below are those of Kanzai.tb and only choose the codes.
import math
import os

from table_output import write_lines

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

FLOOR = 4000.0          # floor level of 2F: conveyance and equipment points carry absolute heights
out = []

def fmt(v):
    if abs(v - round(v)) < 1e-9:
        return str(int(round(v)))
    return ("%.3f" % v).rstrip("0").rstrip(".")

def pt(p):
    return ",".join(fmt(c) for c in p)

def pts(ps):
    return ";".join(pt(p) for p in ps)

def Z(h):
    return FLOOR + h

# ---- services: spec lists (position = spec index)
PIPE_SPECS = [(11, "冷水往", "CS"), (12, "冷水還", "CR"), (13, "温水往", "HS"), (14, "温水還", "HR"),
              (21, "給水", "W"), (31, "排水", "D"), (32, "通気", "V"), (33, "ドレン", "DR"),
              (41, "冷媒", "R"), (51, "スプリンクラー", "SP"), (61, "ガス", "G")]
DUCT_SPECS = [(1, "給気", "SA"), (2, "還気", "RA"), (3, "外気", "OA"), (4, "排気", "EA")]
def pipe_spec(sym):
    return [s[2] for s in PIPE_SPECS].index(sym)
def duct_spec(sym):
    return [s[2] for s in DUCT_SPECS].index(sym)

# layer, colour (RGB, red in the low byte) and figure kind of each service
def rgb(r, g, b):
    return r | (g << 8) | (b << 16)
SERVICE = {
    "SA": (10, rgb(0, 160, 255), 8704), "RA": (10, rgb(0, 200, 0), 8704),
    "CS": (11, rgb(0, 0, 255), 8706), "CR": (11, rgb(0, 0, 160), 8706),
    "HS": (11, rgb(255, 0, 0), 8706), "HR": (11, rgb(160, 0, 0), 8706),
    "DR": (11, rgb(160, 96, 0), 8706), "R": (12, rgb(255, 0, 255), 8706),
    "SP": (21, rgb(255, 96, 0), 8962),
}

class Port:
    def __init__(self, fig, index, pos, size):
        self.fig, self.index, self.pos, self.size = fig, index, pos, size

class Fig:
    counter = 50000
    def __init__(self):
        Fig.counter += 1
        self.element = Fig.counter
        self.links = []
        self.conns = []

figures = []   # in writing order

class Part(Fig):
    """A conveyance part: points (point 0 first), one connection entry per port point."""
    def __init__(self, service, code, name, sclass, points, entries, comment, length=0.0, size_values=()):
        super().__init__()
        self.service, self.code, self.name, self.sclass = service, code, name, sclass
        self.points, self.entries, self.comment, self.length = points, entries, comment, length
        self.size_values = size_values
        self.ports = {}
        figures.append(self)

    def port(self, i):
        return self.ports[i]

    def text(self):
        layer, colour, kind = SERVICE[self.service]
        L = ["# " + self.comment, "figure", "  kind=8193", "  class=%d" % kind, "  category=2",
             "  element=%d" % self.element]
        # the route in plan: lines from point 0 to the ports (fittings) or along the points (runs); ducts
        # get their two sides and a dash-dot centre line, a vertical piece its outline
        segs = list(zip(self.points[:-1], self.points[1:])) if self.run else [(self.points[0], p) for p in self.points[1:]]
        if getattr(self, "drawn", None):
            segs = self.drawn
        prims = []
        def line(a, b, font=1):
            prims.append(("2", "start=%s" % pt(a[:2]), "end=%s" % pt(b[:2]), font))
        for a, b in segs:
            plan = math.hypot(b[0] - a[0], b[1] - a[1])
            size = self.size_of(0)
            if plan < 0.5:
                r = max(size[0] / 2.0, 10)
                if self.sclass == 2:
                    w, h = size[0] / 2.0, size[1] / 2.0
                    c = [(a[0] - w, a[1] - h), (a[0] + w, a[1] - h), (a[0] + w, a[1] + h), (a[0] - w, a[1] + h)]
                    prims.append(("3", "points=" + ";".join(pt(p) for p in c), "close=0", 1))
                else:
                    prims.append(("4", "center=%s" % pt(a[:2]), "radius=%s" % fmt(r), 1))
            elif self.sclass in (2, 3):
                ux, uy = (b[0] - a[0]) / plan, (b[1] - a[1]) / plan
                half = size[0] / 2.0
                for sgn in (1, -1):
                    ox, oy = -uy * half * sgn, ux * half * sgn
                    line((a[0] + ox, a[1] + oy), (b[0] + ox, b[1] + oy))
                line(a, b, 3)
            else:
                line(a, b)
        seen = set()
        for kind, k1, k2, font in prims:
            if (kind, k1, k2, font) in seen:
                continue
            seen.add((kind, k1, k2, font))
            L += ["prim", "  kind=" + kind, "  color=%d" % colour, "  layer=%d" % layer, "  lineFont=%d" % font,
                  "  " + k1, "  " + k2]
        L += ["attr", "  kind=8193", "  code=" + self.code, "  name=" + self.name,
              "  sizeClass=%d" % self.sclass]
        duct = self.sclass in (2, 3)
        L.append("  specIndex=%d" % (duct_spec(self.service) if duct else pipe_spec(self.service)))
        if self.length > 0:
            L.append("  length=%s" % fmt(self.length))
        if self.size_values:
            L.append("  sizeValues=" + ",".join(fmt(v) for v in self.size_values))
        L.append("  points=" + pts(self.points))
        for own, partner, size in self.entries:
            if self.pair:
                L.append("  pairConnection=%d,%d,%s,%s,0,0" % (own, partner, fmt(size[0]), fmt(size[1])))
            elif len(size) == 3:
                L.append("  rectConnection=%d,%d,%s,%s,0,0,%s" % (own, partner, fmt(size[0]), fmt(size[1]), fmt(size[2])))
            else:
                L.append("  roundConnection=%d,%d,%s,0,0" % (own, partner, fmt(size[0])))
        for link in self.links:
            L.append("  link=%d,%d,0,%d,0" % link)
        L.append("end")
        return L

    def size_of(self, i):
        for own, partner, size in self.entries:
            if own == i:
                return size
        return self.entries[0][2]

def entry_size(size):
    return size

# The 2D application names a straight pipe by its material; "直管" (straight)
# alone is the name of duct straights, which the conversion turns into
# "角ダクト直管" / "丸ダクト直管".
PIPE_NAMES = {"PSGPWST": "白ガス管", "PSGPBST": "黒ガス管", "PSTPGST": "圧力配管用鋼管", "PSUSST": "ステンレス鋼管",
              "PCUMST": "銅管", "PVPST": "硬質塩ビ管VP", "PVUST": "硬質塩ビ管VU", "PPEST": "ガス用PE管"}


def straight(service, code, name, sclass, a, b, size, pair=False, via=()):
    """A straight run from port a to port b (Port objects or plain points)."""
    if sclass == 0 and name == "直管":
        name = PIPE_NAMES.get(code, name)
    pa = a.pos if isinstance(a, Port) else a
    pb = b.pos if isinstance(b, Port) else b
    points = [pa] + list(via) + [pb]
    n = len(points)
    entries = [(0, 1, size), (n - 1, n - 2, size)]
    length = sum(math.dist(p, q) for p, q in zip(points[:-1], points[1:]))
    p = Part(service, code, name, sclass, points, entries, "%s %s" % (service, name), length)
    p.run, p.pair = True, pair
    p.ports = {0: Port(p, 0, pa, size), n - 1: Port(p, n - 1, pb, size)}
    if isinstance(a, Port):
        connect(p.ports[0], a)
    if isinstance(b, Port):
        connect(p.ports[n - 1], b)
    return p

def fitting(service, code, name, sclass, center, ports, pair=False, length=0.0, size_values=(), drawn=None):
    """A fitting: point 0 its centre, points 1.. its ports [(pos, size)]. A duct fitting carries the
    parameters the 2D application hands over with it: its length (the first), then its size values.
    `drawn` gives the plan segments of its symbol when they are not those from its centre to its ports."""
    points = [center] + [q for q, s in ports]
    entries = [(0, -1, ports[0][1])] + [(i + 1, 0, s) for i, (q, s) in enumerate(ports)]
    p = Part(service, code, name, sclass, points, entries, "%s %s" % (service, name), length, size_values)
    p.run, p.pair = False, pair
    p.drawn = drawn
    p.ports = {i + 1: Port(p, i + 1, q, s) for i, (q, s) in enumerate(ports)}
    return p

def connect(pa, pb):
    """Two ports that meet: each figure links the other at its point."""
    for x, y in ((pa, pb), (pb, pa)):
        if isinstance(x.fig, Part):
            x.fig.links.append((y.fig.element, y.index, x.index))
        else:
            x.fig.connected[x.index] = y.fig.element

def along(p, q, d):
    """The point d from p towards q."""
    l = math.dist(p, q)
    return tuple(p[i] + (q[i] - p[i]) * d / l for i in range(3))

class Equip(Fig):
    def __init__(self, code, name, layer, colour, corner, L, W, H, ports, comment, fill=None):
        super().__init__()
        self.code, self.name, self.layer, self.colour = code, name, layer, colour
        self.corner, self.L, self.W, self.H, self.comment = corner, L, W, H, comment
        self.eports = ports   # (pos, class, first, second)
        self.connected = {}
        figures.append(self)

    def port(self, i):
        pos, cls, first, second = self.eports[i]
        return Port(self, i, pos, None)

    def text(self):
        x, y, z = self.corner
        L = ["# " + self.comment, "figure", "  kind=12289", "  class=12289", "  category=3",
             "  element=%d" % self.element]
        outline = [(x, y), (x + self.L, y), (x + self.L, y + self.W), (x, y + self.W)]
        L += ["prim", "  kind=3", "  color=%d" % self.colour, "  layer=%d" % self.layer, "  lineFont=1",
              "  points=" + ";".join(pt(p) for p in outline), "  close=0"]
        L += ["attr", "  kind=12289", "  code=" + self.code, "  name=" + self.name, "  classification=分類①",
              "  length=%s" % fmt(self.L), "  width=%s" % fmt(self.W), "  height=%s" % fmt(self.H),
              "  color=%d" % self.colour,
              "  frame=%s" % pts([(x, y, z), (x + 128, y, z), (x, y + 128, z), (x, y, z + 128)])]
        for i, (pos, cls, first, second) in enumerate(self.eports):
            L.append("  connection=%s;%d;0;%s;1;%s;%d" % (pt(pos), cls, fmt(first), fmt(second),
                                                         self.connected.get(i, 0)))
        L.append("end")
        return L

# =====================================================================================================
# Equipment
GREY = rgb(128, 128, 128)
ahu = Equip("A0AHU01", "空調機 AHU-1", 13, GREY, (16500, 9500, Z(0)), 3000, 1500, 2000, [
    ((19000, 10250, Z(2000)), 2, 800, 400),      # 0 supply outlet on top
    ((16500, 10800, Z(1000)), 2, 600, 300),      # 1 return inlet on the west side
    ((19500, 9800, Z(600)), 0, 80, 0),           # 2 chilled water in (CS)
    ((19500, 10100, Z(600)), 0, 80, 0),          # 3 chilled water out (CR)
    ((17000, 9500, Z(150)), 0, 50, 0),           # 4 drain pan (DR)
], "AHU-1 in the machine room")
fcu = []
for n, (cx, cy) in enumerate([(3600, 3600), (10800, 3600)]):
    fcu.append(Equip("A0FCU01", "ファンコイルユニット FCU-%d" % (n + 1), 13, GREY, (cx - 420, cy - 420, Z(2700)),
                     840, 840, 230, [
        ((cx + 420, cy - 300, Z(2800)), 0, 32, 0),   # 0 CS
        ((cx + 420, cy - 150, Z(2800)), 0, 32, 0),   # 1 CR
        ((cx + 420, cy + 0, Z(2800)), 0, 32, 0),     # 2 HS
        ((cx + 420, cy + 150, Z(2800)), 0, 32, 0),   # 3 HR
        # 4 drain (towards x = 9000): high enough that the 50A pipe (60 outside) clears the 950 panel
        # (top at 2730) where it overhangs the body; the drain socket stands 30 out of the casing, so
        # the square end of the sloping drain does not dip into it
        ((cx + 450 if n == 0 else cx - 450, cy + 300, Z(2780)), 0, 50, 0),
        ((cx - 200, cy + 420, Z(2800)), 0, 9.52, 15.88),  # 5 refrigerant pair (north face)
    ], "ceiling cassette FCU-%d" % (n + 1)))
odu = Equip("A0ODU01", "室外機 ACP-1", 13, GREY, (19000, 14850, Z(0)), 950, 330, 1380, [
    ((19000, 15015, Z(700)), 0, 9.52, 15.88),
], "refrigerant outdoor unit on the north balcony")
diffusers = []
for n, (cx, cy) in enumerate([(9000, 5400), (5400, 5400)]):
    diffusers.append(Equip("A0DIF01", "アネモ型吹出口 C-%d" % (n + 1), 13, GREY, (cx - 225, cy - 225, Z(2700)),
                           450, 450, 150, [((cx, cy, Z(2850)), 3, 200, 0)], "ceiling diffuser %d" % (n + 1)))
heads = []

# =====================================================================================================
# Supply air (SA): AHU top outlet -> riser -> south through the partition -> west along y = 3600.
# The duct fittings carry the parameters the 2D application hands over with them (`length`, then
# `sizeValues`), without which their solids cannot be built: an elbow or silencer elbow its bend radius as
# its first size value (the head of the output says how), a damper its length and orientation (1: which
# cross line of the duct is its width), a tee the length of its branch stub (100), the canvas joint, S-ducts
# and the hopper their length.
SA = "SA"
R84 = (800, 400, 9000)
R63 = (600, 300, 4000)
D200 = (200,)
# The canvas joint names its upper port first: the conversion turns the routes of a vertical run upwards
# and keeps a fitting's main route (the one at its first port) as it is, so a first port at the foot of
# the riser would leave the main route running into the joint and the joint would be refused as angled.
cj = fitting(SA, "DKAKUCJ", "キャンバス継手", 2, (19000, 10250, Z(2075)),
             [((19000, 10250, Z(2150)), R84), ((19000, 10250, Z(2000)), R84)], length=150)
connect(cj.port(2), ahu.port(0))
# The silencer elbow bends down, so it gives its width in the plane of its bend, as the vertical elbows of
# the return air do: 400 x 800. Its legs are as long as its bend and lining make them (radius
# (0.5 + 0.5) x 400 and the 100 lining): its ports are drawn where its body ends.
R84v = (400, 800, 9000)
sle = fitting(SA, "DKAKUSLE", "消音エルボ", 2, (19000, 10250, Z(2950)),
              [((19000, 10250, Z(2450)), R84v), ((19000, 9750, Z(2950)), R84v)], length=1, size_values=(0.5,))
straight(SA, "DKAKUST", "直管", 2, cj.port(1), sle.port(1), R84)
fd = fitting(SA, "DKAKUFD", "防火ダンパー", 2, (19000, 7200, Z(2950)),
             [((19000, 7400, Z(2950)), R84), ((19000, 7000, Z(2950)), R84)], length=400, size_values=(1,))
straight(SA, "DKAKUST", "直管", 2, sle.port(2), fd.port(1), R84)
el1 = fitting(SA, "DKAKUL90", "エルボ", 2, (19000, 3600, Z(2950)),
              [((19000, 4400, Z(2950)), R84), ((18200, 3600, Z(2950)), R84)], length=1, size_values=(0.5,))
straight(SA, "DKAKUST", "直管", 2, fd.port(2), el1.port(1), R84)
sd1 = fitting(SA, "DKAKUSD", "Sダクト", 2, (17800, 3600, Z(3075)),
              [((18200, 3600, Z(2950)), R84), ((17400, 3600, Z(3200)), R84)], length=800)
connect(el1.port(2), sd1.port(1))
sd2 = fitting(SA, "DKAKUSD", "Sダクト", 2, (13200, 3600, Z(3160)),
              [((13600, 3600, Z(3200)), R84), ((12800, 3600, Z(3120)), R84)], length=800)
# clash (1): this run crosses the beam on X3 (x = 14400) at centre height 3200, top 3400
straight(SA, "DKAKUST", "直管", 2, sd1.port(2), sd2.port(1), R84)
hop = fitting(SA, "DKAKUHOP", "ホッパー", 2, (12500, 3600, Z(3120)),
              [((12800, 3600, Z(3120)), R84), ((12200, 3600, Z(3120)), R63)], length=600)
connect(sd2.port(2), hop.port(1))
tee1 = fitting(SA, "DKAKUTEE", "分岐", 2, (9000, 3600, Z(3120)),
               [((9300, 3600, Z(3120)), R63), ((8700, 3600, Z(3120)), R63), ((9000, 3900, Z(3120)), (200, 200, 500))],
               length=100)
straight(SA, "DKAKUST", "直管", 2, hop.port(2), tee1.port(1), R63)
tee2 = fitting(SA, "DKAKUTEE", "分岐", 2, (5400, 3600, Z(3120)),
               [((5700, 3600, Z(3120)), R63), ((5100, 3600, Z(3120)), R63), ((5400, 3900, Z(3120)), (200, 200, 500))],
               length=100)
straight(SA, "DKAKUST", "直管", 2, tee1.port(2), tee2.port(1), R63)
# An end cap (a flange stop) has no length: its point is the end of the duct it closes, where its plate
# stands; its symbol is drawn beyond that end.
cap1 = fitting(SA, "DKAKUEND", "閉止板", 2, (2000, 3600, Z(3120)), [((2000, 3600, Z(3120)), R63)],
               drawn=[((1800, 3600), (2000, 3600))])
straight(SA, "DKAKUST", "直管", 2, tee2.port(2), cap1.port(1), R63)
# branch 1: round 200 with a volume damper, an elbow down and the diffuser
vd = fitting(SA, "DMARUVD", "風量調整ダンパー", 3, (9000, 4800, Z(3120)),
             [((9000, 4600, Z(3120)), D200), ((9000, 5000, Z(3120)), D200)], length=400, size_values=(1,))
straight(SA, "DMARUST", "直管", 3, tee1.port(3), vd.port(1), D200)
rel = fitting(SA, "DMARUL90", "エルボ", 3, (9000, 5400, Z(3120)),
              [((9000, 5200, Z(3120)), D200), ((9000, 5400, Z(2920)), D200)], length=1, size_values=(1,))
straight(SA, "DMARUST", "直管", 3, vd.port(2), rel.port(1), D200)
straight(SA, "DMARUST", "直管", 3, rel.port(2), diffusers[0].port(0), D200)
# branch 2: a flexible duct from the tee over the diffuser, then straight down into its neck (a slanting
# last leg would dip its square end into the diffuser)
straight(SA, "DFLEX", "フレキシブルダクト", 3, tee2.port(3), diffusers[1].port(0), D200,
         via=[(5400, 5000, Z(3120)), (5400, 5400, Z(3120))])

# Return air (RA): from an end cap at x = 3000 east along y = 10800, down into the AHU side.
RA = "RA"
R63r = (600, 300, 3500)
# An elbow that bends up or down gives its width in the plane of its bend:
# the vertical elbows of the 600 x 300 run (600 wide in plan) say 300 x 600.
R63v = (300, 600, 3500)
cap2 = fitting(RA, "DKAKUEND", "閉止板", 2, (3200, 10800, Z(3100)), [((3200, 10800, Z(3100)), R63r)],
               drawn=[((3000, 10800), (3200, 10800))])
rel1 = fitting(RA, "DKAKUL90", "エルボ", 2, (16000, 10800, Z(3100)),
               [((15700, 10800, Z(3100)), R63v), ((16000, 10800, Z(2800)), R63v)], length=1, size_values=(0.5,))
straight(RA, "DKAKUST", "直管", 2, cap2.port(1), rel1.port(1), R63r)
rel2 = fitting(RA, "DKAKUL90", "エルボ", 2, (16000, 10800, Z(1000)),
               [((16000, 10800, Z(1300)), R63v), ((16300, 10800, Z(1000)), R63v)], length=1, size_values=(0.5,))
straight(RA, "DKAKUST", "直管", 2, rel1.port(2), rel2.port(1), R63r)
straight(RA, "DKAKUST", "直管", 2, rel2.port(2), ahu.port(1), R63r)

# =====================================================================================================
# Pipes: a small network helper. A path is a list of points; corners get elbows, the ends ports.
def pipe_tag(material):
    return {1: "SGPW", 2: "SGPB", 41: "VP", 108: "CUR"}[material]

def elbow(service, mat, corner, a, b, size, pair=False):
    d = max(1.5 * size[0], 40) if not pair else 60
    p1 = along(corner, a, d)
    p2 = along(corner, b, d)
    sclass = 0
    return fitting(service, "J%sL90" % pipe_tag(mat), "エルボ", sclass, corner, [(p1, size), (p2, size)], pair=pair)

def tee(service, mat, center, a, b, c, sizes):
    """Tee at `center`: run towards a and b, branch towards c; sizes of the three ports."""
    d = [max(1.5 * s[0], 40) for s in sizes]
    ports = [(along(center, a, d[0]), sizes[0]), (along(center, b, d[1]), sizes[1]), (along(center, c, d[2]), sizes[2])]
    return fitting(service, "J%sTEE" % pipe_tag(mat), "チーズ", 0, center, ports)

def pipe_path(service, mat, start, path, size, end, pair=False):
    """Straight pipes and elbows along `path` (corner points) from port/point `start` to `end`."""
    code = "P%sST" % pipe_tag(mat)
    prev = start
    prev_pos = start.pos if isinstance(start, Port) else start
    pts_all = [prev_pos] + path + [end.pos if isinstance(end, Port) else end]
    for i, corner in enumerate(path):
        e = elbow(service, mat, corner, pts_all[i], pts_all[i + 2], size, pair)
        straight(service, code, "冷媒管" if pair else "直管", 0, prev, e.port(1), size, pair=pair)
        prev = e.port(2)
    straight(service, code, "冷媒管" if pair else "直管", 0, prev, end, size, pair=pair)

# Chilled / hot water (SGP black): risers in the machine room, mains west along y = 6450 .. 6000, a tee to
# FCU-2 and the end at FCU-1. Heights: CS 2400, CR 2300, HS 2500, HR 2600 (above the floor). CS leaves the
# machine room through the partition (clash (2): z 2400 at x = 20700, outside the door); the others leave
# it westwards (the machine room is open on x = 14400) and turn south at x = 13500 .. 13800.
s50, s32, s80 = (50,), (32,), (80,)
water = [("CS", 6450, 2400, 0), ("CR", 6300, 2300, 1), ("HS", 6150, 2500, 2), ("HR", 6000, 2600, 3)]
for svc, ym, h, fport in water:
    if svc == "CS":
        # AHU coil supply: riser at (21000, 9000) with a gate valve, north to a tee, west into the AHU
        gv = fitting(svc, "JSGPBGV", "仕切弁", 0, (21000, 9000, Z(300)),
                     [((21000, 9000, Z(150)), s80), ((21000, 9000, Z(450)), s80)], length=300)
        straight(svc, "PSGPBST", "直管", 0, (21000, 9000, Z(0)), gv.port(1), s80)
        t_ahu = tee(svc, 2, (21000, 9800, Z(600)), (21000, 9000, Z(600)), (21000, 10400, Z(600)),
                    (19500, 9800, Z(600)), [s80, s80, s80])
        pipe_path(svc, 2, gv.port(2), [(21000, 9000, Z(600))], s80, t_ahu.port(1))
        straight(svc, "PSGPBST", "直管", 0, t_ahu.port(3), ahu.port(2), s80)
        cap = fitting(svc, "JSGPBCAP", "キャップ", 0, (21000, 10400, Z(600)), [((21000, 10280, Z(600)), s80)])
        straight(svc, "PSGPBST", "直管", 0, t_ahu.port(2), cap.port(1), s80)
        # the office main: its own riser at (20700, 8400), 80A reduced to 50A
        red = fitting(svc, "JSGPBRED", "径違いソケット", 0, (20700, 8400, Z(1500)),
                      [((20700, 8400, Z(1450)), s80), ((20700, 8400, Z(1550)), s50)], length=100)
        straight(svc, "PSGPBST", "直管", 0, (20700, 8400, Z(0)), red.port(1), s80)
        start = red.port(2)
        path = [(20700, 8400, Z(h)), (20700, ym, Z(h))]
    else:
        xr, yr, xs = {"CR": (20800, 7800, 13500), "HS": (20600, 8000, 13650), "HR": (20400, 8200, 13800)}[svc]
        start = (xr, yr, Z(0))
        path = [(xr, yr, Z(h)), (xs, yr, Z(h)), (xs, ym, Z(h))]
    xt2 = 11370 + 50 * fport
    f2 = fcu[1].port(fport)
    f1 = fcu[0].port(fport)
    t2 = tee(svc, 2, (xt2, ym, Z(h)), (xt2 + 100, ym, Z(h)), (xt2 - 100, ym, Z(h)), (xt2, f2.pos[1], Z(h)),
             [s50, s50, s32])
    pipe_path(svc, 2, start, path, s50, t2.port(1))
    # to FCU-2: south to the port's y, up to the port's height, west into the unit
    pipe_path(svc, 2, t2.port(3), [(xt2, f2.pos[1], Z(h)), (xt2, f2.pos[1], Z(2800))], s32, f2)
    # on to FCU-1 (the main reduced at the last elbow)
    xt1 = 4170 + 50 * fport
    pipe_path(svc, 2, t2.port(2), [(xt1, ym, Z(h)), (xt1, f1.pos[1], Z(h)), (xt1, f1.pos[1], Z(2800))], s32, f1)
# AHU coil return: east from the AHU, down to the return riser at (20800, 10100)
pipe_path("CR", 2, ahu.port(3), [(20800, 10100, Z(600))], s80, (20800, 10100, Z(0)))

# Condensate drain (DR, PVC VP 50A): both units drain east / west into a tee at (9000, 3900), then north
# along x = 9000 at 1/100 to a stack at (9000, 7800). A tee is one rigid part: the pipe straight on from its
# first port continues that port's line (the conversion takes a port as straight on within 0.1 degree).
# Flows that meet head on therefore enter it level: each unit's drain falls at 1/100 towards the tee, drops
# to the tee's height just before it (elbows, the short side with a piece of pipe between them) and runs
# into it level. The drain stays below the ceiling light it passes at y = 5400 (its body 2650 .. 2750).
# Clash (3): it crosses the hot-water return (HR, y = 6000, z 2600) at (9000, 6000) at z 2563.
DRs = (50,)
DR_TEE = Z(2584)
t_dr = tee("DR", 41, (9000, 3900, DR_TEE), (8000, 3900, DR_TEE), (10000, 3900, DR_TEE),
           (9000, 7800, DR_TEE - 39), [DRs, DRs, DRs])
def drain_drop(outlet, x, into):
    """From a unit's drain outlet along y = 3900 at 1/100 to x, down to the tee's height, level into `into`."""
    o = outlet.pos
    top = (x, o[1], o[2] - abs(x - o[0]) / 100.0)
    foot = (x, o[1], DR_TEE)
    e1 = elbow("DR", 41, top, o, foot, DRs)
    e2 = elbow("DR", 41, foot, top, into.pos, DRs)
    straight("DR", "PVPST", "直管", 0, outlet, e1.port(1), DRs)
    if math.dist(e1.port(2).pos, e2.port(1).pos) > 0.5:
        straight("DR", "PVPST", "直管", 0, e1.port(2), e2.port(1), DRs)
    else:
        connect(e1.port(2), e2.port(1))
    straight("DR", "PVPST", "直管", 0, e2.port(2), into, DRs)
drain_drop(fcu[0].port(4), 8650, t_dr.port(1))   # falls 46 to 2734, then 150 straight down: elbow on elbow
drain_drop(fcu[1].port(4), 9300, t_dr.port(2))   # falls 10.5 to 2769.5, then 185.5 down
pipe_path("DR", 41, t_dr.port(3), [(9000, 7800, DR_TEE - 39)], DRs, (9000, 7800, Z(0)))
# the AHU drain pan to the floor drain of the machine room
pipe_path("DR", 41, ahu.port(4), [(17000, 9200, Z(150))], DRs, (17000, 9200, Z(0)))

# Refrigerant pair (R, copper 9.52 / 15.88): from the outdoor unit up to the ceiling, south into the
# building, west along y = 12600, south along x = 12000, west along y = 4200 past a branch to FCU-2.
PR = (9.52, 15.88)
t_r = fitting("R", "JCURTEE", "分岐管", 0, (10600, 4200, Z(2800)),
              [((10700, 4200, Z(2800)), PR), ((10500, 4200, Z(2800)), PR), ((10600, 4100, Z(2800)), PR)], pair=True)
pipe_path("R", 108, odu.port(0), [(18700, 15015, Z(700)), (18700, 15015, Z(2800)), (18700, 12600, Z(2800)),
                                  (12000, 12600, Z(2800)), (12000, 4200, Z(2800))], PR, t_r.port(1), pair=True)
straight("R", "PCURST", "冷媒管", 0, t_r.port(3), fcu[1].port(5), PR, pair=True)
pipe_path("R", 108, t_r.port(2), [(3400, 4200, Z(2800))], PR, fcu[0].port(5), pair=True)

# Sprinkler (SP, SGP white): riser at (15000, 9000), main west along y = 9000 at z 2900, branch lines at
# x = 11700 and x = 2700 south to y = 1800, one head at y = 5400 and one at y = 1800 on each line.
SPz = Z(2900)
gvs = fitting("SP", "JSGPWGV", "仕切弁", 0, (15000, 9000, Z(1200)),
              [((15000, 9000, Z(1050)), (65,)), ((15000, 9000, Z(1350)), (65,))], length=300)
straight("SP", "PSGPWST", "直管", 0, (15000, 9000, Z(0)), gvs.port(1), (65,))
t_sp = tee("SP", 1, (11700, 9000, SPz), (12000, 9000, SPz), (11400, 9000, SPz), (11700, 8700, SPz),
           [(65,), (65,), (25,)])
pipe_path("SP", 1, gvs.port(2), [(15000, 9000, SPz)], (65,), t_sp.port(1))
red_sp = fitting("SP", "JSGPWRED", "径違いソケット", 0, (11000, 9000, SPz),
                 [((11050, 9000, SPz), (65,)), ((10950, 9000, SPz), (40,))], length=100)
straight("SP", "PSGPWST", "直管", 0, t_sp.port(2), red_sp.port(1), (65,))
def sprinkler_line(x, top_port):
    hd = []
    for n, y in enumerate([5400, 1800]):
        hd.append(Equip("S0SPH01", "スプリンクラーヘッド", 22, rgb(255, 96, 0), (x - 17.5, y - 17.5, Z(2700)), 35, 35, 50,
                        [((x, y, Z(2750)), 0, 15, 0)], "sprinkler head"))
    th = tee("SP", 1, (x, 5400, SPz), (x, 5500, SPz), (x, 5300, SPz), (x, 5400, Z(2750)), [(25,), (25,), (15,)])
    straight("SP", "PSGPWST", "直管", 0, top_port, th.port(1), (25,))
    straight("SP", "PSGPWST", "直管", 0, th.port(3), hd[0].port(0), (15,))
    pipe_path("SP", 1, th.port(2), [(x, 1800, SPz)], (25,), hd[1].port(0))
    return hd
heads += sprinkler_line(11700, t_sp.port(3))
# main on to x = 2700 (40A), then the second line
el_sp = elbow("SP", 1, (2700, 9000, SPz), (3000, 9000, SPz), (2700, 8700, SPz), (40,))
straight("SP", "PSGPWST", "直管", 0, red_sp.port(2), el_sp.port(1), (40,))
red_sp2 = fitting("SP", "JSGPWRED", "径違いソケット", 0, (2700, 8500, SPz),
                  [((2700, 8550, SPz), (40,)), ((2700, 8450, SPz), (25,))], length=100)
straight("SP", "PSGPWST", "直管", 0, el_sp.port(2), red_sp2.port(1), (40,))
heads += sprinkler_line(2700, red_sp2.port(2))

# =====================================================================================================
# Domestic water (W, SGP white) in the machine room, low over the floor, clear of the AHU (from x = 16500),
# the return duct's drop (x = 16000, y = 10800), the sprinkler riser (y = 9000) and the refrigerant pair
# (y = 12600 at 2800): a 40A riser from the floor at (15000, 12000) through a wafer check valve, which the
# conversion holds between two companion flanges (connection joints of uacheck.tb), up to an elbow at 1200,
# east to a cross at x = 15600 with a 25A branch line north and south, and on to a cap; the branch lines end
# in caps too.
SERVICE["W"] = (20, rgb(0, 128, 255), 8962)
W40, W25 = (40,), (25,)
WZ = Z(1200)
cv = fitting("W", "JSGPWCV", "逆止弁", 0, (15000, 12000, Z(500)),
             [((15000, 12000, Z(350)), W40), ((15000, 12000, Z(650)), W40)], length=300)
straight("W", "PSGPWST", "直管", 0, (15000, 12000, Z(0)), cv.port(1), W40)
crs = fitting("W", "JSGPWCRS", "クロス", 0, (15600, 12000, WZ),
              [((15540, 12000, WZ), W40), ((15660, 12000, WZ), W40), ((15600, 12060, WZ), W25),
               ((15600, 11940, WZ), W25)])
pipe_path("W", 1, cv.port(2), [(15000, 12000, WZ)], W40, crs.port(1))
for port, end, size in ((2, (16200, 12000, WZ), W40), (3, (15600, 12500, WZ), W25), (4, (15600, 11500, WZ), W25)):
    inward = along(end, crs.port(port).pos, 60)
    wcap = fitting("W", "JSGPWCAP", "キャップ", 0, end, [(inward, size)])
    straight("W", "PSGPWST", "直管", 0, crs.port(port), wcap.port(1), size)

# A support stand under the run east of the cross, drawn as a user part of the 2D application ("UTMSTAND01"):
# the conversion builds it through the conveyance mapping table (KiroBuzaiMappingP.tb) as the parametric support
# base, 300 x 200, 1150 high (its top 25 below the pipe), legs of 40, from its part values.
class UserPart(Fig):
    def __init__(self, service, code, name, at, part_values, size, comment):
        super().__init__()
        self.service, self.code, self.name, self.at = service, code, name, at
        self.part_values, self.size, self.comment = part_values, size, comment
        figures.append(self)

    def text(self):
        layer, colour, kind = SERVICE[self.service]
        x, y, z = self.at
        a, b = self.part_values[0] / 2.0, self.part_values[1] / 2.0
        outline = [(x - a, y - b), (x + a, y - b), (x + a, y + b), (x - a, y + b)]
        return ["# " + self.comment, "figure", "  kind=8193", "  class=%d" % kind, "  category=2",
                "  element=%d" % self.element,
                "prim", "  kind=3", "  color=%d" % colour, "  layer=%d" % layer, "  lineFont=1",
                "  points=" + ";".join(pt(p) for p in outline), "  close=0",
                "attr", "  kind=8193", "  code=" + self.code, "  name=" + self.name,
                "  specIndex=%d" % pipe_spec(self.service),
                "  partValues=" + ",".join(fmt(v) for v in self.part_values),
                "  points=" + pt(self.at), "  directions=%s;%s" % (pt(self.at), pt((x + 1, y, z))),
                "  roundConnection=0,-1,%s" % fmt(self.size[0]), "end"]

UserPart("W", "UTMSTAND01", "架台", (15900, 12000, Z(0)), (300, 200, 1150, 40), W40, "W support stand")

# =====================================================================================================
# Output
HEAD = """# The bundled example: the second floor (2F) of a two-storey office building, 21.6 m x 14.4 m, as the 2D
# application hands it over (docs/handover-format.md describes the format).
#
# This file holds the drawing, its spec lists, layers and line fonts, the sheet "2F" and the services;
# architecture.desc and electrical.desc hold the building and the electrical installation.
#
# Units: millimetres, drawing scale 1:1 (coordinates are real sizes). The floor level of 2F is 4000:
# conveyance parts and equipment carry absolute heights (4000 + the height above the floor); 2D figures are
# raised to the floor level by the conversion.
#
# Element numbers: services 50001 and up (architecture and electrical use their own ranges).
#
# The domestic water line in the machine room (W, elements 50188 .. 50200) shows joints only the shipped
# tables make: a cross (50190), a wafer check valve (50188) that the conversion holds between two companion
# flanges (connection joints), and a support stand drawn as a user part (50200, the conveyance mapping table).
#
# Deliberate clashes:
#   (1) the supply main (800 x 400, centre 3200) crosses the beam on X3 (x = 14400, underside 3300);
#   (2) the chilled-water supply crosses the partition y = 7200 at z 2400 (x = 20700, outside the door);
#   (3) the condensate drain (z 2563 there) crosses the hot-water return (z 2600) at (9000, 6000).
#
# The interference check of the converted floor finds exactly these pairs of figures (2D element numbers;
# architecture.desc holds the 4000000 range), each for the reason given; a test compares its list with them.
# Runs that pass through a wall where the building has no opening for them are real passages: the drawing
# leaves the sleeve or the fire-stopping to the site.
# hit: 50016 4000033 designed clash (1): the 800 x 400 supply main against beam G1 on X3
# hit: 50051 4000048 designed clash (2): the chilled-water supply through partition W2
# hit: 50139 50119 designed clash (3): the condensate drain against the hot-water return
# hit: 50010 4000048 real passage: the supply main's fire damper stands in partition W2, blades and handle in it
# hit: 50150 4000043 real passage: the refrigerant pair through exterior wall W1 on Y3 to the outdoor unit
#
# Duct fittings carry their parameters where the 2D application puts them: a damper, canvas, hopper or
# S-duct its length, a tee its stub length, an elbow its bend radius as its first size value (r: a radius
# of (r - 0.5) widths of the branch; rectangular elbows hand r over 0.5 short).
"""

lines = HEAD.split("\n")
lines += ["handover 1", "",
          "startup vamo.ini",
          "  ZumenFilePath=",
          "  ZumenFileName=office-2f.zmn",
          "  ZumenID=1",
          "  Action=NEW",
          "  Sheet1=2F",
          "",
          "middle office-2f.mid id=1",
          "",
          "drawing",
          "  unit=1",
          "  scale=1",
          "",
          "# Spec lists: the spec index of a part is the position of its entry (from 0) in the list of its kind:",
          "# HVAC figures (kinds 8704..8959) read the list of specKind 8193, all others that of 8194.",
          "# An entry is used,number,name,symbol; the number is the service."]
for spec_kind in (8193, 8194):
    lines += ["global 1", "  kind=1", "  specKind=%d" % spec_kind]
    for n, name, sym in DUCT_SPECS:
        lines.append("  ductSpec=1,%d,%s,%s" % (n, name, sym))
    for n, name, sym in PIPE_SPECS:
        lines.append("  pipeSpec=1,%d,%s,%s" % (n, name, sym))
    lines.append("")

# 2D layers: number, name, kind (0 base, 1 architecture, 3 electrical, 4 HVAC, 5 plumbing)
LAYERS = [(10, "空調ダクト", 4), (11, "空調配管", 4), (12, "冷媒配管", 4), (13, "空調機器", 4),
          (20, "衛生配管", 5), (21, "消火配管", 5), (22, "衛生器具", 5)]
lines.append("# 2D layers of the services (kind 4 HVAC, 5 plumbing); architecture.desc and electrical.desc add theirs")
for n, name, kind in LAYERS:
    lines += ["layer %d" % n, "  number=%d" % n, "  name=%s" % name, "  kind=%d" % kind]
lines.append("")
lines.append("# Line fonts")
for n, pattern, name, dashes in [(1, 1, "実線", ""), (2, 2, "破線", "3,1.5"), (3, 4, "一点鎖線", "6,1,1,1"),
                                   (4, 3, "点線", "0.5,1")]:
    lines += ["linefont", "  number=%d" % n, "  pattern=%d" % pattern, "  name=%s" % name]
    if dashes:
        lines.append("  dashes=%s" % dashes)
lines += ["", "group", "  name=事務所ビル", "  read=1", "",
          "sheet", "  name=2F", "  floorName=2F", "  floorLevel=4000", "  read=1", "",
          "include architecture.desc",
          "include electrical.desc",
          "",
          "# ---- Services -----------------------------------------------------------------------------------"]
for f in figures:
    lines += f.text()
write_lines(os.path.join(ROOT, "data", "base", "examples", "office-floor", "office-2f.desc"), lines, "utf-8")
print(len(figures), "figures", Fig.counter)
