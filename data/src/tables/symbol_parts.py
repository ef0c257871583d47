# Generates the symbol parts of the pipe joints drawn single-line and the tables beside them: part library 3
# (data/base/buzai/Ubda003.prt, the parts as store text, and its index Ubda003.idx), "kigosin.tb" (the port
# line scales of the symbols) and "tandel.tb" (the symbols kept when single-line joints are thinned out)
# in data/base/table/. The generated files are committed; run this with python3 after joint_tables.py, whose
# size rows name the symbols (symbol_of there).
#
# How a symbol is drawn: a single-line joint takes the symbol number of its size row; the mark table
# (Mark.tb) gives the symbol's size and the part head (102..109, Ubzihed.tb) whose library holds the part
# "D<symbol>". The part is copied line by line, scaled by a quarter of the mark size times "Kscale" and turned
# into place like a joint body: port 0 runs out along -Y, the run on along +Y, the branch (port 2) along -X
# and a cross's second branch (port 3) along +X, the joint point at the origin. The port lines of a symbol are
# two units long before scaling, times the symbol's factor in kigosin.tb, so a symbol reaches 2 units along
# each port (tees, crosses) or 1 unit (the in-line joints and valves, factor 0.5).
import os

from table_output import write_lines

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
T = os.path.join(ROOT, 'data', 'base', 'table') + os.sep
B = os.path.join(ROOT, 'data', 'base', 'buzai') + os.sep
LIBRARY = 3
STYLE = 0x0101  # pen 1, line type 1 "solid"


def g(v):
    return '%.10g' % (v + 0.0)


# ---- the parts: lists of ('line', (x0, y0), (x1, y1)) and ('circle', (x, y), r) in the part frame
def line(a, b):
    return ('line', a, b)


def circle(c, r):
    return ('circle', c, r)


PORTS = {0: (0.0, -1.0), 1: (0.0, 1.0), 2: (-1.0, 0.0), 3: (1.0, 0.0)}


def leg(port, length):
    d = PORTS[port]
    return line((0.0, 0.0), (d[0] * length, d[1] * length))


# The jointing of each port end at 1.5 units: a bar across for screwed, a dot for welded, two bars for socket
# (pressed, brazed, glued) joints.
def end_mark(kind, port):
    dx, dy = PORTS[port]
    cx, cy = dx * 1.5, dy * 1.5
    px, py = -dy * 0.4, dx * 0.4  # across the port
    if kind == 'screwed':
        return [line((cx - px, cy - py), (cx + px, cy + py))]
    if kind == 'welded':
        return [circle((cx, cy), 0.15)]
    out = []
    for t in (-0.15, 0.15):
        ox, oy = cx + dx * t, cy + dy * t
        out.append(line((ox - px, oy - py), (ox + px, oy + py)))
    return out


def branching(kind, ports):
    shapes = [leg(p, 2.0) for p in ports]
    for p in ports:
        shapes += end_mark(kind, p)
    return shapes


def inline_run():
    return [line((0.0, -1.0), (0.0, 1.0))]


def bar(y, half):
    return line((-half, y), (half, y))


def bow_tie():
    return [line((-0.6, -1.0), (0.6, -1.0)), line((0.6, -1.0), (-0.6, 1.0)), line((-0.6, 1.0), (0.6, 1.0)),
            line((0.6, 1.0), (-0.6, -1.0))]


def reducer():
    # a trapezoid from the larger end (port 0) to the smaller one, with the pipe line through it
    return [line((0.0, -1.0), (0.0, -0.5)), line((-0.5, -0.5), (0.5, -0.5)), line((0.5, -0.5), (0.25, 0.5)),
            line((0.25, 0.5), (-0.25, 0.5)), line((-0.25, 0.5), (-0.5, -0.5)), line((0.0, 0.5), (0.0, 1.0))]


SYMBOLS = {}
for kind, base in (('screwed', 1000), ('welded', 1100), ('socket', 1400)):
    tee, red, cap, cross = {1000: (3, 4, 6, 8), 1100: (3, 4, 5, 6), 1400: (3, 4, 6, 7)}[base]
    SYMBOLS[base + tee] = ('tee, ' + kind, branching(kind, (0, 1, 2)))
    SYMBOLS[base + cross] = ('cross, ' + kind, branching(kind, (0, 1, 2, 3)))
    SYMBOLS[base + red] = ('reducer, ' + kind, reducer())
    SYMBOLS[base + cap] = ('cap, ' + kind, [line((0.0, -1.0), (0.0, 0.0)), bar(0.0, 0.6), bar(0.2, 0.4)])
    if kind != 'welded':
        SYMBOLS[base + 5] = ('socket, ' + kind, inline_run() + [bar(-0.3, 0.5), bar(0.3, 0.5)])
SYMBOLS[1007] = ('union, screwed', inline_run() + [bar(-0.25, 0.6), bar(0.25, 0.6), bar(0.0, 0.35)])
SYMBOLS[1201] = ('flange', inline_run() + [bar(-0.15, 0.8), bar(0.15, 0.8)])
# a gate valve with its stem and handwheel beside the body
SYMBOLS[1301] = ('gate valve', bow_tie() + [line((0.0, 0.0), (0.8, 0.0)), line((0.8, -0.3), (0.8, 0.3))])
SYMBOLS[1303] = ('check valve', bow_tie() + [line((0.0, -0.6), (0.0, 0.6))])
SYMBOLS[1304] = ('ball valve', bow_tie() + [circle((0.0, 0.0), 0.3)])
# the symbols whose port lines are half the standard length (they reach 1 unit along their ports)
HALF = sorted(n for n, (what, _) in SYMBOLS.items() if not what.startswith(('tee', 'cross')))


# ---- store text of one part: a line entity whose primitives the copy turns into lines and circles
def values(*items):
    out = []
    for code, v in items:
        if code == 'X':
            out.append('X%x' % v)
        else:
            out += ['R' + g(c) for c in (v if isinstance(v, (tuple, list)) else (v,))]
    return out


def primitive(shape):
    if shape[0] == 'line':
        (x0, y0), (x1, y1) = shape[1], shape[2]
        body = values(('X', 0), ('X', 0), ('X', STYLE), ('R', (x0, y0, 0)), ('R', (x1, y1, 0)), ('X', 0), ('X', 0),
                      ('X', 0))
        return ['SS', 'Cpline'] + body + ['SE']
    (x, y), r = shape[1], shape[2]
    body = values(('X', 0), ('X', 0), ('X', STYLE), ('R', (x, y, 0)), ('R', (r, r)), ('R', 0), ('R', (1, 0, 0)),
                  ('R', (0, 1, 0)), ('X', 0), ('X', 0))
    return ['SS', 'Cpcircle'] + body + ['SE']


HEADER = 'CAD database Ver.2'.ljust(127)
prt = [HEADER]
index = []
offset = len(HEADER.encode('ascii')) + 1
for number in sorted(SYMBOLS):
    what, shapes = SYMBOLS[number]
    lines = ['ES', 'N00000000', 'Cline.0', 'L1']
    for s in shapes:
        lines += primitive(s)
    lines.append('EE')
    # name, the offsets of variants 0..8 (only variant 0), the plate line and plate (none)
    index.append('D%d %d %s -1 0' % (number, offset, ' '.join(['-1'] * 8)))
    prt += lines
    offset += sum(len(l.encode('ascii')) + 1 for l in lines)
prt.append('NE')
write_lines(B + 'Ubda%03d.prt' % LIBRARY, prt, 'ascii')
write_lines(B + 'Ubda%03d.idx' % LIBRARY, index, 'ascii')

# ---- kigosin.tb: "symbol factor0 factor1 factor2 factor3", the port line scales of ports 0..3
kig = ["' kigosin.tb: the port lines of a joint symbol: symbol number, then the factors of the port lines of",
       "' ports 0 to 3 (the standard length is twice the symbol's scale, the reach of a tee's legs). A symbol",
       "' without a row keeps 1.0 on every port. The in-line joints and valves reach half as far."]
for n in HALF:
    kig.append('%d 0.5 0.5 0.5 0.5' % n)
write_lines(T + 'kigosin.tb', kig)

# ---- tandel.tb: "symbol symbol": with "Tansendel" 1 only the single-line joints listed here keep their symbol
# (drawn as the second number); the others keep their labels and port lines alone. Valves and flanges stay.
tan = ["' tandel.tb: the symbols of single-line joints that stay when the joint symbols are thinned out",
       "' (\"Tansendel\" 1): symbol number, the symbol drawn instead. Joints not listed keep only their labels and",
       "' port lines."]
for n in (1201, 1301, 1303, 1304):
    tan.append('%d %d' % (n, n))
write_lines(T + 'tandel.tb', tan)
print(len(SYMBOLS), 'symbol parts')
