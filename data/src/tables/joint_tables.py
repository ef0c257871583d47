# Generates the tables by which the pipe joints of a read drawing are built (data/base/table/) and the plate
# parts of their bodies (data/base/parametric/): the type-change list (utypchg.tb), the branch-kind tables
# (uben%03d.tb), the joint size files (j%03d<word>.sz), the plate templates and parameter files of part
# library 2 (T002%04d.tnp, T002%04d.par) and that library's index of the end parts of cut pipe runs
# (data/base/buzai/Ubda002.idx). The generated files are committed; run this with python3 after
# conversion_tables.py and part_tables.py: it reads the conveyance parts (VamoHansouBuzai.tb), the pipe sizes
# (uksiz%03d.sz), the joint dimensions (upipe%04d.tb) and the pipe size tables (upipelen%03d.tb) that those
# write.
#
# How a shipped pipe joint is built:
# - The joint number a conversion stores is the joint table of its part code (VamoHansouBuzai.tb); the row of
#   that number in the table of the joint's branch kind, "uben<kind>.tb", gives its word and its part head.
# - Elbows (kinds 2 and 3) are "bendo": a bent tube whose radius is the one the conversion stored with the
#   joint (the bend radius of its size); its port lines are its tangent lengths, so it meets the pipes there.
# - Tees, reducers, sockets, flanges, unions, valves and caps are bodies of plate parts: their word names a
#   size file "j<series><word>.sz" of the part head's size series (the material number, Ubzihed.tb), whose
#   row for the joint's sizes gives the port-line lengths and the line of the plate's parameter file. The
#   plate's body reaches exactly the port-line length along each port with the pipe's outer diameter, so the
#   pipe, which ends at the port line's outer end, meets it face to face.
# - Refrigerant pairs (108) bend ("bendo") and branch through the separator ("reibai"); their in-line joints
#   have no rows.
# - A node where plain routes meet at an angle (no joint record) takes its word from the type-change list:
#   "bendo" at a corner, "non" (no joint) elsewhere.
import os

from table_output import write_lines

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
T = os.path.join(ROOT, 'data', 'base', 'table') + os.sep
P = os.path.join(ROOT, 'data', 'base', 'parametric') + os.sep


def w(path, lines):
    write_lines(path, lines)


def g(v):
    return '%.10g' % (v + 0.0)


def rows_of(path):
    for line in open(path, 'rb').read().decode('cp932').splitlines():
        if line.startswith("'") or not line.strip():
            continue
        yield line


# ---- what the other scripts wrote
joints = []  # (code, material, part, joint table)
for line in rows_of(T + 'VamoHansouBuzai.tb'):
    f = line.split(',')
    if len(f) >= 6 and f[4].strip() in ('10', '21'):
        joints.append((f[0].strip(), int(f[1]), int(f[2]), int(f[3])))


def pipe_sizes(material):
    # (nominal size, outer diameter) ascending
    return [(float(f[1]), float(f[2])) for f in (l.split() for l in rows_of(T + 'uksiz%03d.sz' % material))]


def joint_lengths(table):
    # nominal size -> (run length, second length); the header and the nominal-0 row are skipped
    out = {}
    for line in rows_of(T + 'upipe%04d.tb' % table):
        f = line.split()
        if len(f) < 14 or float(f[0]) <= 0:
            continue
        out[float(f[0])] = (float(f[1]), float(f[2]))
    return out


# ---- the part frame of a plate body
# A joint body is turned into place by the two reference lines of its figure variant: port 0's line runs
# out along -Y of the part, the line straight on (port 1 of a tee, port 2 of an in-line joint) along +Y, and
# a tee's branch (port 2) along -X; the joint point is the origin.
PORT0 = (0.0, -1.0, 0.0)
RUN = (0.0, 1.0, 0.0)
BRANCH = (-1.0, 0.0, 0.0)
# The branch of a lateral (a tee whose branch leaves at 45 degrees to the flow), in the plane of the
# branch, leaning on downstream.
LATERAL = (-0.5 ** 0.5, 0.5 ** 0.5, 0.0)
LIBRARY = 2
PLATE_TEE = 1
PLATE_INLINE = 2
PLATE_LATERAL = 3
PLATE_CROSS = 4
PORT_CODE = 6  # the port-line code of a body joint: no clearance table, the pipe ends at the port face


def scaled(v, s):
    return tuple(c * s for c in v)


# One cylinder of a template: its two circles' centres and radii are parameters (R$$$), the axes (the
# circle's in-plane axis x and the cylinder's direction z from the first circle to the second) literal.
def cylinder(x, z):
    def r(v):
        return ['R%s' % g(c) for c in v]
    return (['SS', 'Cscircle2'] + ['X0'] * 6 + ['R$$$'] * 3 + r(x) + r(z) + ['R$$$'] * 2 + ['X0'] * 3 +
            ['R$$$'] * 3 + r(x) + r(z) + ['R$$$'] * 2 + ['I1', 'R$$$'] +
            ['X0', 'X0', 'X0', 'X0', 'X201', 'X10000000', 'X0', 'X201', 'X10000000', 'X0', 'X201', 'X10000000',
             'SE'])


def template(cylinders):
    # One pipe body (class 75) with the style "solid" of pen 1; the reader turns it into the joint's body.
    lines = ['CAD database Ver.2'.ljust(127), 'ES', 'N00000000', 'Cpipe.0', 'L1', 'SS', 'Cstyle', 'X101', 'SE']
    for x, z in cylinders:
        lines += cylinder(x, z)
    return lines + ['EE', 'NE']


# The parameters of one cylinder: first centre, its two radii, second centre, its two radii, the solid's
# bend radius (0: straight).
def cylinder_values(a, ra, b, rb):
    return [g(c) for c in a] + [g(ra), g(ra)] + [g(c) for c in b] + [g(rb), g(rb), '0']


w(P + 'T%03d%04d.tnp' % (LIBRARY, PLATE_TEE), template([((1, 0, 0), RUN), ((0, 0, 1), BRANCH)]))
w(P + 'T%03d%04d.tnp' % (LIBRARY, PLATE_INLINE), template([((1, 0, 0), RUN)]))
w(P + 'T%03d%04d.tnp' % (LIBRARY, PLATE_LATERAL), template([((1, 0, 0), RUN), ((0, 0, 1), LATERAL)]))
# A cross: the run and a branch on each side, port 2 along -X and port 3 along +X.
BRANCH2 = (1.0, 0.0, 0.0)
w(P + 'T%03d%04d.tnp' % (LIBRARY, PLATE_CROSS), template([((1, 0, 0), RUN), ((0, 0, 1), BRANCH), ((0, 0, 1), BRANCH2)]))
par = {PLATE_TEE: [], PLATE_INLINE: [], PLATE_LATERAL: [], PLATE_CROSS: []}


def add_par(plate, name, values):
    # -> the byte offset of the new line in the plate's parameter file
    offset = sum(len(l.encode('cp932')) + 1 for l in par[plate])
    par[plate].append(','.join([name] + values))
    return offset


# ---- joint size files
WORDS = {13: 'tee', 14: 'red', 15: 'sock', 16: 'cap', 17: 'flng', 18: 'unin', 21: 'gatev', 22: 'ballv',
         23: 'chkv', 19: 'cross'}

# ---- symbols and connection codes of the size rows
# A joint drawn single-line is drawn from the symbol parts "D<symbol>" (symbol_parts.py) of the symbol its size
# row names: the drawing marks of Mark.tb by the jointing of the material (screwed 1001.., welded 1101..,
# socket, pressed, brazed or glued 1401..), flanges 1201, valves 1301.. (-1: the row names no symbol).
MARKS = {
    'screwed': {'tee': 1003, 'tee45': 1003, 'red': 1004, 'sock': 1005, 'cap': 1006, 'unin': 1007, 'cross': 1008},
    'welded': {'tee': 1103, 'tee45': 1103, 'red': 1104, 'cap': 1105, 'cross': 1106},
    'socket': {'tee': 1403, 'tee45': 1403, 'red': 1404, 'sock': 1405, 'cap': 1406, 'cross': 1407},
}
# the sockets and unions the welded and socket groups have no mark of their own for
MARKS['welded'].update(sock=1005, unin=1007)
MARKS['socket'].update(unin=1007)
JOINTING = {1: 'screwed', 2: 'screwed', 3: 'welded', 11: 'socket', 21: 'socket', 41: 'socket', 42: 'socket',
            51: 'socket'}
VALVE_MARKS = {'flng': 1201, 'gatev': 1301, 'ballv': 1304, 'chkv': 1303}


def symbol_of(word, material):
    if word in VALVE_MARKS:
        return VALVE_MARKS[word]
    return MARKS[JOINTING[material]].get(word, -1)


# The check valves of the steel pipes are wafer valves held between flanges: their ports carry the connection
# code 200 + material, which no pipe relates to (a route's ktype holds no -code), so "uacheck.tb" sets the
# material's flange (its companion flange) between the valve and each pipe. Every other port carries PORT_CODE,
# for which the table has no row.
FLANGED_VALVE_MATERIALS = (1, 2, 3)


def code_of(word, material):
    return 200 + material if word == 'chkv' and material in FLANGED_VALVE_MATERIALS else PORT_CODE
SIZE_HEAD = [
    "' %s: joint sizes of %s (size series %d, the material's pipes). The first line is the row mode: the",
    "' figure variant, negative for exact size matching. Rows: four port groups (size, port-line length, fourth",
    "' port-line value, port-line code), symbol number (-1 none), view mask, size name, then the part index:",
    "' nine variant offsets (-1 none), the line's byte offset in the plate's parameter file T%03d%04d.par and",
    "' the plate number.",
]


def size_row(groups, name, offset, plate, symbol=-1, code=PORT_CODE):
    f = []
    for s, a in groups:
        f += [g(s), g(a), '0', str(code if a > 0 else 0)]
    return ' '.join(f + [str(symbol), '0', name, ' '.join(['-1'] * 9), str(offset), str(plate)])


def size_name(s0, s2=None):
    return (g(s0) if s2 is None or s2 == s0 else '%sx%s' % (g(s0), g(s2))) + 'A'


size_files = {}  # file name -> lines
for code, material, part, table in joints:
    if material == 108 or part not in WORDS:
        continue
    series = material
    sizes = pipe_sizes(material)
    lengths = joint_lengths(table)
    od = dict(sizes)

    def length(n, k=0):
        return lengths[n][k] if n in lengths else 0.0

    def add(word, mode, plate, rows):
        name = 'j%03d%s.sz' % (series, word)
        head = [line % (name, code, series) if i == 0 else (line % (LIBRARY, plate) if i == 3 else line)
                for i, line in enumerate(SIZE_HEAD)]
        size_files[name] = [str(mode)] + head + rows

    if part == 13:
        # A tee of variant 1: the run is port 0 and port 1, the branch port 2; a tee entered from its branch
        # (kind 9) exchanges the roles, so the same body serves. Sizes of a row: run, run, branch; for each
        # run size the branch sizes ascend, so that the first row that fits is the one of the branch's size.
        # A lateral (kind 5) is the same body with its branch at 45 degrees.
        for word, plate, branch in (('tee', PLATE_TEE, BRANCH), ('tee45', PLATE_LATERAL, LATERAL)):
            rows = []
            for s0, d0 in sizes:
                a = length(s0)
                for s2, d2 in sizes:
                    a2 = length(s0, 1)
                    if a <= 0 or a2 <= 0:
                        continue
                    values = (cylinder_values(scaled(PORT0, a), d0 / 2, scaled(RUN, a), d0 / 2) +
                              cylinder_values((0, 0, 0), d2 / 2, scaled(branch, a2), d2 / 2))
                    offset = add_par(plate, '%s-%s' % (code, size_name(s0, s2)), values)
                    rows.append(size_row([(s0, a), (s0, a), (s2, a2), (0, 0)], size_name(s0, s2), offset, plate,
                                         symbol_of(word, material), code_of(word, material)))
            add(word, 1, plate, rows)
        continue

    if part == 19:
        # A cross of variant 1 like the tee: the run is port 0 and port 1, the branches ports 2 (along -X) and 3
        # (along +X), both of the branch size; for each run size the branch sizes ascend.
        rows = []
        for s0, d0 in sizes:
            a, a2 = length(s0), length(s0, 1)
            if a <= 0 or a2 <= 0:
                continue
            for s2, d2 in sizes:
                values = (cylinder_values(scaled(PORT0, a), d0 / 2, scaled(RUN, a), d0 / 2) +
                          cylinder_values((0, 0, 0), d2 / 2, scaled(BRANCH, a2), d2 / 2) +
                          cylinder_values((0, 0, 0), d2 / 2, scaled(BRANCH2, a2), d2 / 2))
                offset = add_par(PLATE_CROSS, '%s-%s' % (code, size_name(s0, s2)), values)
                rows.append(size_row([(s0, a), (s0, a), (s2, a2), (s2, a2)], size_name(s0, s2), offset, PLATE_CROSS,
                                     symbol_of('cross', material), code_of('cross', material)))
        add('cross', 1, PLATE_CROSS, rows)
        continue

    # In-line joints (variant 2, exact sizes): port 0 and port 2 on one line; port 1 is the joint's own
    # probe. A reducer takes every pair of sizes, the others one size at both ends.
    def inline(word, mode, pairs, a0_of, a2_of):
        rows = []
        for s0, s2 in pairs:
            a0, a2 = a0_of(s0, s2), a2_of(s0, s2)
            if a0 + a2 <= 0:
                continue
            values = cylinder_values(scaled(PORT0, a0), od[s0] / 2, scaled(RUN, a2), od[s2] / 2)
            offset = add_par(PLATE_INLINE, '%s-%s' % (code, size_name(s0, s2)), values)
            rows.append(size_row([(s0, a0), (0, 0), (s2, a2), (0, 0)], size_name(s0, s2), offset, PLATE_INLINE,
                                 symbol_of(word, material), code_of(word, material)))
        add(word, mode, PLATE_INLINE, rows)

    same = [(s, s) for s, _ in sizes]
    if part == 14:
        half = lambda s0, s2: length(max(s0, s2)) / 2
        inline('red', -2, [(s0, s2) for s0, _ in sizes for s2, _ in sizes], half, half)
    elif part == 16:
        # A cap closes the pipe at the joint point. Variant 3 lays port 0 along -Y and its made-up opposite
        # along +Y; which of the two holds the pipe depends on whether the pipe's link is the node's main
        # one (kind 1) or not (kind 11) and on the joint's reversed flag, which the conversion sets when it
        # turns a fitting round. So the cap's body reaches the cap length on both sides of the joint point:
        # the side of the pipe meets it at its port face, the other closes it beyond the drawn end.
        cap = lambda s0, s2: length(s0)
        inline('cap', -3, same, cap, cap)
    else:
        # Valves and reducers are as long as their table says between their ports; sockets, flanges and
        # unions reach that length on each side.
        if part in (21, 22, 23):
            each = lambda s0, s2: length(s0) / 2
        else:
            each = lambda s0, s2: length(s0)
        inline(WORDS[part], -2, same, each, each)

# ---- end parts of the cut pipe runs
# A straight run cut by its pipe size table (upipelen%03d.tb) starts each piece with the part "<prefix><size>"
# of the table's part head (15, the socket; Ubzihed.tb gives it library 2): a plate of the part library's
# index Ubda002.idx (folder 10), one line per part, read by name. The run turns the part's +Y onto the
# direction out of the piece and puts its origin at the piece's start; the body is the pipe's own cylinder
# over the end length, so the piece reaches the port face of the fitting before it.
index = []
for material in sorted({m for _, m, _, _ in joints if m != 108}):
    table = list(rows_of(T + 'upipelen%03d.tb' % material))
    prefix = table[0].split()[1]
    od = dict(pipe_sizes(material))
    for line in table[2:]:
        f = line.split()
        n, end = float(f[0]), float(f[11])
        if n not in od or end <= 0:
            continue
        name = '%s%s' % (prefix, g(n))
        offset = add_par(PLATE_INLINE, name, cylinder_values(scaled(PORT0, end), od[n] / 2, (0, 0, 0), od[n] / 2))
        index.append('%s %s %d %d' % (name, ' '.join(['-1'] * 9), offset, PLATE_INLINE))
w(os.path.join(ROOT, 'data', 'base', 'buzai', 'Ubda%03d.idx' % LIBRARY), index)

for name, lines in sorted(size_files.items()):
    w(T + name, lines)
for plate, lines in par.items():
    w(P + 'T%03d%04d.par' % (LIBRARY, plate), lines)

# ---- branch-kind tables: rows "joint number, word, part head"
KIND_TITLES = {1: 'an end (port 0 only)', 2: 'a 45-degree corner', 3: 'a 90-degree corner',
               8: 'a cross (the run and two opposite branches at 90 degrees)',
               4: 'a straight joint (ports 0 and 2 in line)', 6: 'a tee (run and a branch at 90 degrees)',
               5: 'a tee with a 45-degree branch', 9: 'a tee entered from its branch',
               11: 'an end (port 2 only)', 12: 'a corner at another angle', 14: 'a branch at another angle',
               16: 'a 22.5-degree corner', 17: 'a 11.25-degree corner', 18: 'a 30-degree corner',
               19: 'a 5.625-degree corner'}
uben = {k: [] for k in KIND_TITLES}
for code, material, part, table in joints:
    if part in (11, 12):
        # a bend is a bend whatever its angle came out as
        for kind in (2, 3, 12, 16, 17, 18, 19):
            uben[kind].append('%d bendo %d' % (table, part))
    elif material == 108:
        if part == 13:
            for kind in (5, 6, 9, 14):
                uben[kind].append('%d reibai %d' % (table, part))
    elif part == 13:
        for kind in (6, 9):
            uben[kind].append('%d tee %d' % (table, 10000 + table))
        uben[5].append('%d tee45 %d' % (table, 10000 + table))
    elif part == 16:
        for kind in (1, 11):
            uben[kind].append('%d cap %d' % (table, 10000 + table))
    elif part == 19:
        uben[8].append('%d cross %d' % (table, 10000 + table))
    elif part in WORDS:
        uben[4].append('%d %s %d' % (table, WORDS[part], 10000 + table))
for kind, lines in uben.items():
    if not lines:
        continue
    head = ["' uben%03d.tb: the joints of branch kind %d, %s." % (kind, kind, KIND_TITLES[kind]),
            "' Rows: joint number (the joint table of VamoHansouBuzai.tb), word (bendo: a bent tube; reibai: the",
            "' refrigerant separator; any other: the joint size file j<series><word>.sz), part head (Ubzihed.tb)."]
    w(T + 'uben%03d.tb' % kind, head + lines)

# ---- type-change list: the word of a joint without a joint number, by part number and branch kind
corner = {2, 3, 12, 16, 17, 18, 19}
def words(by_kind):
    return ' '.join(by_kind(k) for k in range(1, 20))
bend_at_corners = lambda k: 'bendo' if k in corner else 'non'
w(T + 'utypchg.tb', [
    "' utypchg.tb: the joint words of part numbers for joints that name no joint number (a node where plain",
    "' routes meet, a joint whose number no longer fits its routes). Each line: part number, then the words of",
    "' branch kinds 1 to 19 (bendo: a bent tube; non: no joint).",
    '1 ' + words(bend_at_corners),
    '11 ' + words(bend_at_corners),
    '12 ' + words(bend_at_corners),
])
# ---- connection joints: uacheck.tb (the companion flanges of the wafer check valves, code_of above)
# Rows "code A, code B, joint part number, word, condition type, threshold": a row applies to a port line of
# code a and a route whose ktype holds -B when A = -a (or holds -A when B = -a, the joint then turned round),
# and when the route's size s meets the condition (type 1 threshold >= s, 2 threshold <= s, 3 threshold < s,
# 4 threshold > s; threshold 0 always). The shipped materials give their routes a ktype of zeros, so B = 0
# reaches every route.
uacheck = [
    "' uacheck.tb: connection joints set between a joint's port and a route that does not relate to it.",
    "' Rows: code A, code B, joint part number (Ubzihed.tb), word (the joint size file j<series><word>.sz),",
    "' condition type (0 none, 1 threshold >= size, 2 threshold <= size, 3 threshold < size, 4 threshold > size),",
    "' threshold (0: every size). -(200 + material): the ports of the wafer check valves of that material; the",
    "' joint is the material's flange.",
]
for code, material, part, table in joints:
    if part == 17 and material in FLANGED_VALVE_MATERIALS:
        uacheck.append('%d 0 %d flng 0 0' % (-(200 + material), 10000 + table))
w(T + 'uacheck.tb', uacheck)
print(len(size_files), 'joint size files,', sum(len(v) for v in par.values()), 'plate lines')
