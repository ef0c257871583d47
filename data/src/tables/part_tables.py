# Generates the size, joint, port, symbol and parametric-part tables of the shipped table set
# (data/base/table/) and the parametric expressions "t0000000.par" (data/base/parametric/): the size steps per
# material (uksiz%03d.sz), size systems, insulation, clearances (space%03d_%03d.tb), the joint dimensions
# (upipe%04d.tb, one per joint table of VamoHansouBuzai.tb), the pipe size tables of the pipe materials
# (upipelen%03d.tb), the connection ports (Ukuti%03d.tb) and the small tables beside them. The generated
# files are committed; run this with python3 after conversion_tables.py (it reads the VamoHansouBuzai.tb that
# one writes). Material numbers are those of Kanzai.tb (conversion_tables.py).
import os

from table_output import write_lines
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
T = os.path.join(ROOT, 'data', 'base', 'table') + os.sep
P = os.path.join(ROOT, 'data', 'base', 'parametric') + os.sep
def w(path, lines):
    write_lines(path, lines)

# ---- size-step tables per material: wall, nominal/standard size, outer size
sgp = [(15,21.7,2.8),(20,27.2,2.8),(25,34.0,3.2),(32,42.7,3.5),(40,48.6,3.5),(50,60.5,3.8),(65,76.3,4.2),
       (80,89.1,4.2),(100,114.3,4.5),(125,139.8,4.5),(150,165.2,5.0),(200,216.3,5.8),(250,267.4,6.6),(300,318.5,6.9)]
sch40 = [2.8,2.9,3.4,3.6,3.7,3.9,5.2,5.5,6.0,6.6,7.1,8.2,9.3,10.3]
sus = [(13,15.88,0.8),(20,22.22,1.0),(25,28.58,1.0),(30,34.0,1.2),(40,42.7,1.2),(50,48.6,1.2),(60,60.5,1.5),
       (75,76.3,1.5),(80,89.1,2.0),(100,114.3,2.0),(125,139.8,2.0),(150,165.2,3.0),(200,216.3,3.0),(250,267.4,3.5),(300,318.5,4.0)]
cu = [(10,12.70,0.64),(15,15.88,0.71),(20,22.22,0.81),(25,28.58,0.89),(32,34.92,1.07),(40,41.28,1.14),(50,53.98,1.27),
      (65,66.68,1.52),(80,79.38,1.65),(100,104.78,2.11),(125,130.18,2.41),(150,155.58,2.77)]
vp = [(13,18.0,2.5),(16,22.0,3.0),(20,26.0,3.0),(25,32.0,3.5),(30,38.0,3.5),(40,48.0,4.0),(50,60.0,4.5),(65,76.0,4.5),
      (75,89.0,5.9),(100,114.0,7.1),(125,140.0,7.5),(150,165.0,9.6),(200,216.0,10.3),(250,267.0,12.7),(300,318.0,15.1)]
vu = [(40,48.0,1.8),(50,60.0,1.8),(65,76.0,2.2),(75,89.0,2.7),(100,114.0,3.1),(125,140.0,4.1),(150,165.0,5.1),
      (200,216.0,6.5),(250,267.0,7.8),(300,318.0,9.2)]
ref = [(6.35,0.8),(9.52,0.8),(12.70,0.8),(15.88,1.0),(19.05,1.0),(22.22,1.0),(25.40,1.0),(28.58,1.0),(31.75,1.1),
       (34.92,1.2),(38.10,1.35),(41.28,1.45)]
pe = [(25,34.0,3.0),(30,42.0,3.5),(50,63.0,5.8),(75,90.0,8.2),(100,125.0,11.4),(150,180.0,16.4),(200,250.0,22.7)]

def g(v): return ('%.2f' % v)
def head(name, what, cols):
    return ["' %s: %s" % (name, what), "' columns: %s" % cols,
            "' rows ascending by the second column; the program reads the second and third columns"]
pipe_cols = 'wall thickness (mm, for reference), nominal size, outer diameter (mm)'
def pipe_table(no, title, rows):
    lines = head('uksiz%03d.sz' % no, title, pipe_cols)
    for n, od, t in rows: lines.append('%s %s %s' % (g(t), g(n), g(od)))
    w(T + 'uksiz%03d.sz' % no, lines)
pipe_table(1, 'SGP white steel pipe (galvanized), screwed', [(n, od, t) for n, od, t in sgp])
pipe_table(2, 'SGP black steel pipe, screwed', [(n, od, t) for n, od, t in sgp])
pipe_table(3, 'STPG370 Sch40 steel pipe, welded', [(n, od, sch40[i]) for i, (n, od, t) in enumerate(sgp)])
pipe_table(11, 'stainless steel pipe SUS304 (Su sizes)', sus)
pipe_table(21, 'copper pipe, M type', cu)
pipe_table(41, 'hard PVC pipe VP', vp)
pipe_table(42, 'hard PVC pipe VU', vu)
pipe_table(51, 'polyethylene gas pipe', pe)
lines = head('uksiz108.sz', 'refrigerant copper pipe (liquid and gas pipe of a pair, each looked up on its own)',
             'wall thickness (mm, for reference), outer diameter (the size), outer diameter (mm)')
for od, t in ref: lines.append('%s %s %s' % (g(t), g(od), g(od)))
w(T + 'uksiz108.sz', lines)
def duct_round(no, title, sizes, outer):
    lines = head('uksiz%03d.sz' % no, title, 'row number (for reference), nominal diameter, outside diameter (mm)')
    for i, d in enumerate(sizes): lines.append('%d %s %s' % (i + 1, g(d), g(outer(d))))
    w(T + 'uksiz%03d.sz' % no, lines)
spiral = [100,125,150,175,200,225,250,275,300,325,350,375,400,450,500,550,600,650,700,750,800,850,900,950,1000]
spiral_outer = lambda d: d + 2 * (0.5 if d <= 450 else 0.6 if d <= 710 else 0.8)
duct_round(106, 'galvanized spiral round duct', spiral, spiral_outer)
duct_round(30, 'galvanized round duct (the round duct of the parts the conversion makes)', spiral, spiral_outer)
flex = [100,125,150,175,200,225,250,300,350,400]
duct_round(221, 'flexible round duct (aluminium)', flex, lambda d: d + 10)
duct_round(29, 'outside size of round flexible ducts (their cross lines are drawn at it)', flex, lambda d: d + 10)
def duct_rect(no, title):
    lines = head('uksiz%03d.sz' % no, title + ': standard sides', 'row number (for reference), side (mm), side (mm)')
    for i, s in enumerate(range(100, 2001, 50)): lines.append('%d %d %d' % (i + 1, s, s))
    w(T + 'uksiz%03d.sz' % no, lines)
duct_rect(101, 'galvanized steel sheet rectangular duct, angle flanges')
duct_rect(103, 'galvanized steel sheet rectangular duct, common-plate flanges')

# ---- inch names
inch = [(6.35,'1/4"'),(8,'1/4B'),(9.52,'3/8"'),(10,'3/8B'),(12.70,'1/2"'),(15,'1/2B'),(15.88,'5/8"'),(19.05,'3/4"'),
        (20,'3/4B'),(22.22,'7/8"'),(25,'1B'),(25.40,'1"'),(28.58,'1-1/8"'),(31.75,'1-1/4"'),(32,'1-1/4B'),(34.92,'1-3/8"'),
        (38.10,'1-1/2"'),(40,'1-1/2B'),(41.28,'1-5/8"'),(50,'2B'),(65,'2-1/2B'),(80,'3B'),(100,'4B'),(125,'5B'),
        (150,'6B'),(200,'8B'),(250,'10B'),(300,'12B')]
lines = ["' uinch.tb: the inch name of a size", "' columns: size (nominal A or outer diameter mm), inch name (no blanks)"]
for s, n in inch: lines.append('%s %s' % (g(s), n))
w(T + 'uinch.tb', lines)

# ---- size systems
lines = ["' ksiztype.tb: the size system of a pipe material (0 nominal A, 1 outer diameter mm, 2 Su, 3 PVC nominal)",
         "' columns: material number, material (word, not read), size system"]
for m, n, s in [(1,'SGP-W',0),(2,'SGP',0),(3,'STPG-Sch40',0),(11,'SUS-Su',2),(21,'Cu-M',0),(41,'VP',3),
                (42,'VU',3),(51,'PE-Gas',0),(108,'Cu-Refrigerant',1)]:
    lines.append('%d %s %d' % (m, n, s))
w(T + 'ksiztype.tb', lines)
lines = ["' bsiztype.tb: the size system of a part number (0 nominal A, 1 outer diameter mm, 2 Su, 3 PVC nominal)",
         "' columns: part number, part (word, not read), size system"]
for m, n, s in [(1,'Equipment',0),(2,'Fittings',0)]:
    lines.append('%d %s %d' % (m, n, s))
# The bodies of the pipe joints (part heads 10000 + joint table, Ubzihed.tb) are sized in the size system of
# their material's pipes, so their size rows compare with the route sizes as they are.
for line in open(T + 'VamoHansouBuzai.tb', 'rb').read().decode('cp932').splitlines():
    f = line.split(',')
    if line.startswith("'") or len(f) < 6 or f[4].strip() not in ('10', '21'): continue
    material, part, table = int(f[1]), int(f[2]), int(f[3])
    if material == 108 or part in (11, 12): continue
    lines.append('%d %s %d' % (10000 + table, f[0].strip(), 0))
w(T + 'bsiztype.tb', lines)
# ksizch: same size in systems 0..9; -1 where none
rows = [(15,21.7,13,13),(20,27.2,20,20),(25,34.0,25,25),(32,42.7,30,30),(40,48.6,40,40),(50,60.5,50,50),
        (65,76.3,60,65),(80,89.1,80,75),(100,114.3,100,100),(125,139.8,125,125),(150,165.2,150,150),
        (200,216.3,200,200),(250,267.4,250,250),(300,318.5,300,300)]
lines = ["' ksizch.tb: one size in each size system, rows ascending",
         "' columns: system 0 nominal A, 1 outer diameter mm, 2 Su, 3 PVC nominal, systems 4..9 (-1: none)"]
for a, b, c, d in rows: lines.append(' '.join([g(a), g(b), g(c), g(d)] + ['-1'] * 6))
w(T + 'ksizch.tb', lines)

# ---- insulation thickness
def udan(no, title, rows):
    lines = ['// udan%04d.tb: insulation thickness, %s' % (no, title),
             '// columns: size up to (nominal A or mm; 0 = every larger size), thickness (mm)']
    for k, t in rows: lines.append('%s %s' % (g(k), g(t)))
    w(T + 'udan%04d.tb' % no, lines)
udan(1, 'chilled and hot water pipe (glass wool)', [(50,20),(125,25),(300,40),(0,50)])
udan(2, 'refrigerant pipe (polyethylene foam)', [(12.70,10),(28.58,20),(0,25)])
udan(3, 'duct (glass wool)', [(0,25)])
udan(4, 'drainage and condensate pipe (glass wool)', [(0,20)])
udan(5, 'hot water supply pipe (glass wool)', [(25,20),(100,25),(0,40)])

# ---- return services, project
w(T + 'ukaeri.tb', ["' ukaeri.tb: the return services (service numbers, ascending): return air, chilled and hot water return",
                   '2', '12', '14'])
w(T + 'ukouji.tb', ["' ukouji.tb: the projects of this installation", "' columns: project number, name (no blanks), current (1)",
                   '1 Standard 1'])

# ---- clearances: space%03d_%03d.tb (installation): (a, b) = (material, material)
def space(a, b, title, rows):
    lines = ["' space%03d_%03d.tb: %s" % (a, b, title), "' columns: row number (not read), size, clearance (mm)"]
    for i, (s, v) in enumerate(rows): lines.append('%d %s %s' % (i + 1, g(s), g(v)))
    w(T + 'space%03d_%03d.tb' % (a, b), lines)
space(1, 1, 'clearance between parallel SGP white pipes', [(n, 50 if n <= 50 else 75 if n <= 150 else 100) for n, _, _ in sgp])
space(2, 2, 'clearance between parallel SGP black pipes', [(n, 50 if n <= 50 else 75 if n <= 150 else 100) for n, _, _ in sgp])
space(41, 41, 'clearance between parallel PVC VP pipes', [(n, 50 if n <= 50 else 75) for n, _, _ in vp])
space(101, 101, 'clearance between parallel rectangular ducts', [(s, 100 if s <= 500 else 150) for s in range(100, 2001, 50)])

# ---- sprinkler head tables: no comment lines (every line is an entry)
w(T + 'sptable.tb', ['%s %s' % (g(k), g(v)) for k, v in
                     [(0,150),(300,150),(200,125),(100,100),(60,80),(30,65),(20,50),(10,40),(5,32),(3,25),(2,20),(1,15)]])
w(T + 'awatbl0.tb', ['%s %s' % (g(k), g(v)) for k, v in
                     [(0,150),(120,150),(70,125),(40,100),(25,80),(15,65),(9,50),(6,40),(4,32),(2,25),(1,20)]])

# ---- joint size tables (installation folder): upipe%04d.tb by the joint table numbers of VamoHansouBuzai.tb
import re, math
hansou = open(T + 'VamoHansouBuzai.tb', 'rb').read().decode('cp932').splitlines()
joints = []
for line in hansou:
    if line.startswith("'") or not line.strip(): continue
    f = line.split(',')
    if len(f) >= 6 and f[4].strip() in ('10', '21'):
        joints.append((f[0].strip(), int(f[1]), int(f[2]), int(f[3])))
el90 = {15:27,20:32,25:38,32:46,40:48,50:57,65:69,80:78,100:152,125:190,150:229,200:305,250:381,300:457}
el45 = {15:21,20:25,25:29,32:34,40:37,50:42,65:49,80:54,100:64,125:79,150:95,200:127,250:159,300:190}
teel = {15:27,20:32,25:38,32:46,40:48,50:57,65:69,80:78,100:105,125:124,150:143,200:178,250:216,300:254}
redl = {15:38,20:38,25:44,32:50,40:54,50:60,65:70,80:75,100:102,125:127,150:140,200:152,250:178,300:203}
sock = {15:34,20:38,25:44,32:50,40:54,50:60,65:70,80:75,100:90,125:100,150:110,200:130,250:150,300:170}
capl = {15:22,20:25,25:29,32:32,40:34,50:38,65:44,80:48,100:55,125:65,150:75,200:90,250:105,300:120}
flod = {15:95,20:100,25:125,32:135,40:140,50:155,65:175,80:185,100:210,125:250,150:280,200:330,250:400,300:445}
flt = {15:12,20:14,25:14,32:16,40:16,50:16,65:18,80:18,100:18,125:20,150:22,200:22,250:24,300:24}
def nearest(table, n):
    k = min(table, key=lambda s: abs(s - n))
    return table[k] * (n / k if n < min(table) else 1.0)
sizes = {1: [(n, od) for n, od, _ in sgp], 2: [(n, od) for n, od, _ in sgp], 3: [(n, od) for n, od, _ in sgp],
         11: [(n, od) for n, od, _ in sus], 21: [(n, od) for n, od, _ in cu], 41: [(n, od) for n, od, _ in vp],
         42: [(n, od) for n, od, _ in vu], 51: [(n, od) for n, od, _ in pe], 108: [(od, od) for od, _ in ref]}
connection = {1: 1, 2: 1, 3: 2, 11: 4, 21: 4, 41: 4, 42: 4, 51: 4, 108: 4}
kinds = {11: 'elbow 90', 12: 'elbow 45', 13: 'tee', 14: 'reducer', 15: 'socket', 16: 'cap', 17: 'flange', 18: 'union',
         21: 'gate valve', 22: 'ball valve', 23: 'check valve', 19: 'cross'}
def joint_row(part, n, od):
    # s1 run length (centre to end), s2 second length (branch, valve height), s3 bend radius, s4 body outer
    # diameter, s5 engagement length
    eng = round(min(max(0.6 * od, 10), 40))
    r = round(1.5 * n) if n >= 1 else 0
    if part == 11: return [nearest(el90, n), nearest(el90, n), r, od, eng]
    if part == 12: return [nearest(el45, n), nearest(el45, n), r, od, eng]
    if part == 13: return [nearest(teel, n), nearest(teel, n), 0, od, eng]
    if part == 19: return [nearest(teel, n), nearest(teel, n), 0, od, eng]  # a cross: a tee's lengths each way
    if part == 14: return [nearest(redl, n), 0, 0, od, eng]
    if part == 15: return [nearest(sock, n), 0, 0, od * 1.15, eng]
    if part == 16: return [nearest(capl, n), 0, 0, od * 1.15, eng]
    if part == 17: return [2 * nearest(flt, n), nearest(flt, n), 0, nearest(flod, n), 0]
    if part == 18: return [nearest(sock, n) * 1.3, 0, 0, od * 1.6, eng]
    valve = round(2.2 * nearest(teel, n) + 40)
    if part == 21: return [valve, round(3.0 * od + 80), 0, od * 1.5, eng]
    if part == 22: return [valve, round(1.6 * od + 60), 0, od * 1.4, eng]
    return [valve, round(1.2 * od + 30), 0, od * 1.4, eng]
seen = set()
for code, material, part, table in joints:
    if table in seen or material not in sizes: continue
    seen.add(table)
    lines = ["' upipe%04d.tb: joint dimensions of %s (%s, material %d)" % (table, code, kinds.get(part, 'joint'), material),
             "' header: part number, part name prefix, label name; then one row per size:",
             "' nominal size, run length (centre to end), second length (branch end or valve height), bend radius,",
             "' body outer diameter, engagement length, four unused sizes (0), connection (1 screwed, 2 welded,",
             "' 3 flanged, 4 socket, pressed or brazed), three reals (the nominal-0 row: sizes that a selector",
             "' makes the first size; 0 none)",
             '%d %s %s' % (part, code, kinds.get(part, 'joint').replace(' ', '-')),
             '0 0 0 0 0 0 0 0 0 0 0 0 0 0']
    for n, od in sizes[material]:
        vals = joint_row(part, n, od) + [0, 0, 0, 0]
        lines.append(' '.join([g(n)] + ['%.1f' % v for v in vals]) + ' %d 0 0 0' % connection[material])
    w(T + 'upipe%04d.tb' % table, lines)

# ---- pipe size tables (installation folder): upipelen%03d.tb per pipe material, named in text3 of Kanzai.tb.
# A straight run of a pipe material is cut into the standard lengths of its nominal size; each piece gets
# an end part (the socket or coupling at its start, part head 15) and a label "<label name><size> x <length>L".
# The refrigerant pair (108) has none: it is laid whole, two touching tubes, from fitting to fitting.
pipe_lengths = [
    # material, standard length, label name, title
    (1, 5500, 'SGP-W', 'SGP white steel pipe, screwed'),
    (2, 5500, 'SGP-B', 'SGP black steel pipe, screwed'),
    (3, 5500, 'STPG', 'STPG370 Sch40 steel pipe, welded'),
    (11, 4000, 'SUS', 'stainless steel pipe SUS304'),
    (21, 4000, 'CUP-M', 'copper pipe, M type'),
    (41, 4000, 'VP', 'hard PVC pipe VP'),
    (42, 4000, 'VU', 'hard PVC pipe VU'),
    (51, 5000, 'PE', 'polyethylene gas pipe'),
]
# The end length of a piece: for screwed pipe the screw-in length of its thread, for a welded one the root gap
# of the butt weld; the socket, pressed and glued joints take the screw-in length of the same nominal size
# (their end part is the coupling's half that the piece carries). A run shorter than it gets no pipe body,
# so it stays below the shortest straight between two fittings (the example has one of 30 at 80A).
screw_in = {15: 11, 20: 13, 25: 15, 32: 17, 40: 18, 50: 20, 65: 23, 80: 25, 100: 28, 125: 30, 150: 33, 200: 38,
            250: 42, 300: 46}
def end_length(material, n):
    if connection[material] == 2: return 2
    return nearest(screw_in, n) if n >= min(screw_in) else screw_in[15]
socket_codes = {1: 'JSGPWSOC', 2: 'JSGPBSOC', 3: 'JSTPGSOC', 11: 'JSUSSOC', 21: 'JCUMSOC', 41: 'JVPSOC',
                42: 'JVUSOC', 51: 'JPESOC'}
for material, standard, label, title in pipe_lengths:
    lines = ["' upipelen%03d.tb: standard lengths of %s (material %d) for cutting straight runs" % (material, title, material),
             "' header: part number of the end parts (part head 15, the socket or coupling at the start of each",
             "' piece), part name prefix (the end part is named prefix + size), label name (written before the size",
             "' in a piece's label: <label name><size> x <length>L)",
             "' rows: nominal size, then the lengths of groups 1..8 (1 the standard length; 2 a length used once",
             "' for a rest longer than the standard length; 0 none), an unused size (0), the connection (1 screwed,",
             "' 2 welded, 4 socket, pressed or glued), the end length (the end part's length at the start of each",
             "' piece and the shortest rest laid as a piece of its own), the length added in the label, the",
             "' connection again (kept with each piece's size).",
             "' The nominal-0 row: its first two trailing reals name a length that horizontal (first) or vertical",
             "' (second) runs take as their standard length instead; 0 keeps the standard length.",
             '15 %s %s' % (socket_codes[material], label),
             '0 0 0 0 0 0 0 0 0 0 0 0 0 0']
    for n, od in sizes[material]:
        row = [g(n), '%d' % standard] + ['0'] * 8
        lines.append(' '.join(row) + ' %d %s 0 %d' % (connection[material], g(end_length(material, n)),
                                                     connection[material]))
    w(T + 'upipelen%03d.tb' % material, lines)

# ---- Mark.tb: drawing marks; joint marks take their size group from the section 図面記号
mark = ["' Mark.tb: drawing marks, comma rows. Field 1 the row type: 1 section (field 2 its name),",
        "' 2 size group of the section (field 2 its name), 3 mark (field 2 its name, field 3 the symbol number).",
        "' A joint mark (1000..1699, 4100..4499) takes the size group it is listed under in the section 図面記号.",
        '1,図面記号',
        '2,ねじ込み継手']
for i, nm in enumerate(['エルボ', '45°エルボ', 'チーズ', 'レジューサ', 'ソケット', 'キャップ', 'ユニオン', 'クロス']):
    mark.append('3,%s,%d' % (nm, 1001 + i))
mark.append('2,溶接継手')
for i, nm in enumerate(['エルボ', '45°エルボ', 'チーズ', 'レジューサ', 'キャップ', 'クロス']):
    mark.append('3,%s,%d' % (nm, 1101 + i))
mark.append('2,フランジ')
mark += ['3,フランジ,1201', '3,ブラインドフランジ,1202']
mark.append('2,弁類')
for i, nm in enumerate(['仕切弁', '玉形弁', '逆止弁', 'ボール弁', 'バタフライ弁', 'ストレーナ', '減圧弁', '電動弁']):
    mark.append('3,%s,%d' % (nm, 1301 + i))
mark.append('2,差込み継手')
for i, nm in enumerate(['エルボ', '45°エルボ', 'チーズ', 'レジューサ', 'ソケット', 'キャップ', 'クロス']):
    mark.append('3,%s,%d' % (nm, 1401 + i))
mark.append('2,ダクト継手')
for i, nm in enumerate(['エルボ', 'T分岐', 'ホッパー', '風量調整ダンパー', '防火ダンパー', '消音エルボ', 'たわみ継手']):
    mark.append('3,%s,%d' % (nm, 4101 + i))
mark += ['1,配管記号', '2,標準', '3,立上り,2101', '3,立下り,2102', '3,流れ方向,2201']
w(T + 'Mark.tb', mark)

# ---- ubenkigo.tb: valve symbols
ub = ["' ubenkigo.tb: valve symbols. Ten integers a row: valve number, then the symbol numbers of",
      "' columns 1..9: 1 plan, 2 elevation, 3 single-line plan, 4 single-line elevation, 5 screwed end,",
      "' 6 flanged end, 7 welded end, 8 actuator mark, 9 reserved (0)"]
for v, base in [(1,1301),(2,1302),(3,1303),(4,1304),(5,1305),(6,1306),(7,1307),(8,1308)]:
    ub.append(' '.join(str(x) for x in [v, base, base, 2000 + base % 100, 2000 + base % 100, 1001, 1201, 1101,
                                        1308 if v == 8 else 0, 0]))
w(T + 'ubenkigo.tb', ub)

# ---- buribzi.tb: the labels of buried pipe connections. Rows are keyed by a row kind and four keys:
# kind 3 (part head, 0, 0, 0) names the joint parts whose buried connections are labelled; kind 2
# (material, 0, size, 0) gives the label of a buried connection of that material and size.
bb = ["' buribzi.tb: labels of buried pipe connections. Rows row kind,key 1,key 2,size 1,size 2,label",
      "' kind 3: key 1 a joint part head whose buried connections are labelled (the rest 0);",
      "' kind 2: key 1 a material, size 1 a nominal size: the label of its buried connection.",
      "' (the label without blanks, optionally in double quotes; keys compare exactly)"]
for part in (11, 13, 15):
    bb.append('3,%d,0,0,0,"PE-EF"' % part)
for n, od in sizes[51]:
    bb.append('2,51,0,%s,0,"PE-EF-%dA"' % (g(n), n))
for n, od in sizes[41]:
    if n >= 50: bb.append('2,41,0,%s,0,"VP-DL-%d"' % (g(n), n))
w(T + 'buribzi.tb', bb)

# ---- the ".kh" tables: ten header lines, then rows
def kh(name, title, cols, rows):
    lines = ["' %s: %s" % (name, title), "' columns: %s" % cols] + ["'"] * 8
    w(T + name, lines + rows)
kh('kigouchg.kh', 'symbols renumbered (old number, new number; the first row of a number counts)',
   'old symbol, new symbol', ['1009 1001', '1109 1101', '1209 1201'])
kh('tokusyu.kh', 'special joint values by joint number (used with a job standard number above 0)',
   'joint number, value of port 1, port 2, port 3, port 4', ['101 1 1 0 0', '103 1 1 1 0', '201 2 2 0 0'])
kh('tablechg.kh', 'symbol files replaced per job standard: a file (flag 0) followed by one row per standard (flag 1)',
   'file name, flag (0 the file, 1 its replacement for standard 1, 2, ...)',
   ['kigou1000.tb 0', 'kigou1000k.tb 1', 'kigou1000s.tb 1', 'kigou4100.tb 0', 'kigou4100k.tb 1', 'kigou4100s.tb 1'])

# ---- utansty.tp: single-line styles, line n = style n (no comment lines: every line is a style)
w(T + 'utansty.tp', ['1 1', '1 2', '1 4', '2 1', '2 6', '2 8', '3 1', '3 2', '1 10', '2 10'])

# ---- GenuineInUserArea.tb: library numbers 200..999 that belong to the system, not the user
w(T + 'GenuineInUserArea.tb', ["' GenuineInUserArea.tb: part library numbers from 200 to 999 that are system libraries",
                               '200', '201'])

# ---- spec texts (folder 8 falls back to the table folder)
spec = ["' UpSpec000.tb: spec texts of parts. '1,<part number>' opens a part, each following '2,<text>' is one text.",
        '1,1', '2,パラメトリック架台 (形鋼溶接、溶融亜鉛めっき)', '2,寸法 A:幅 B:奥行 C:高さ D:脚の太さ',
        '1,2', '2,パラメトリック弁 (フランジ形、青銅製)', '2,寸法 A:呼び径の外径 B:面間 C:フランジ外径 D:フランジ厚',
        '1,3', '2,パラメトリックフランジ (JIS 10K、鋼製)', '2,寸法 A:管外径 B:フランジ外径 C:フランジ厚 D:間隔']
w(T + 'UpSpec000.tb', spec)

# ---- parametric parts: Parametric.tb (installation) and ParametricDef.tb (system)
# fields: 1 name, 2 number, 3..28 default values of A..Z, 29..54 meaning of A..Z, 55 template file, 56 part class,
# 57 third value
params = [(1, 'PSUPPORT', [600, 400, 300, 50], ['幅', '奥行', '高さ', '脚の太さ'], 41, 1),
          (2, 'PVALVE', [60.5, 200, 155, 16], ['管外径', '面間', 'フランジ外径', 'フランジ厚'], 3, 2),
          (3, 'PFLANGE', [60.5, 155, 16, 3], ['管外径', 'フランジ外径', 'フランジ厚', '間隔'], 2, 3)]
def prow(no, name, defaults, meanings, cls, third):
    vals = [g(v) for v in defaults] + ['0'] * (26 - len(defaults))
    texts = meanings + [''] * (26 - len(meanings))
    return ','.join([name, str(no)] + vals + texts + ['T000%04d.tnp' % no, str(cls), str(third)])
head_p = ["' %s: parametric parts. Comma rows: 1 name, 2 parametric number, 3..28 default values of A..Z,",
          "' 29..54 meaning of A..Z, 55 template file, 56 part class (Buzai.tb), 57 third value of the part type"]
w(T + 'ParametricDef.tb', [head_p[0] % 'ParametricDef.tb', head_p[1]] + [prow(*p) for p in params])
w(T + 'Parametric.tb', [head_p[0] % 'Parametric.tb (this installation; a number here replaces ParametricDef.tb)', head_p[1]])

# ---- t0000000.par: line k is parametric part k (no comment lines: every line counts)
def box(o1, r1, o2, r2): return o1 + r1 + o2 + r2 + ['0'] * 4
def cyl(o1, r1, o2, r2): return o1 + [r1, r1] + o2 + [r2, r2] + ['0']
legs = []
for sx, sy in [('-', '-'), ('', '-'), ('', ''), ('-', '')]:
    px, py = sx + '(A/2-D/2)', sy + '(B/2-D/2)'
    legs += box([px, py, '0'], ['D', 'D'], [px, py, 'C-D'], ['D', 'D'])
support = ['PSUPPORT'] + box(['0', '0', 'C-D'], ['A', 'B'], ['0', '0', 'C'], ['A', 'B']) + legs
valve = (['PVALVE'] + cyl(['-B/2', '0', '0'], 'C/2', ['-B/2+D', '0', '0'], 'C/2')
         + cyl(['B/2-D', '0', '0'], 'C/2', ['B/2', '0', '0'], 'C/2')
         + cyl(['-B/2+D', '0', '0'], 'A*0.8', ['B/2-D', '0', '0'], 'A*0.8')
         + cyl(['0', '0', '0'], 'A*0.3', ['0', '0', 'A*1.5+40'], 'A*0.3'))
flange = (['PFLANGE'] + cyl(['-D/2-C', '0', '0'], 'B/2', ['-D/2', '0', '0'], 'B/2')
          + cyl(['D/2', '0', '0'], 'B/2', ['D/2+C', '0', '0'], 'B/2')
          + cyl(['-D/2-C-20', '0', '0'], 'A/2', ['D/2+C+20', '0', '0'], 'A/2'))
assert len(support) == 1 + 70 and len(valve) == 1 + 44 and len(flange) == 1 + 33
w(P + 't0000000.par', [','.join(support), ','.join(valve), ','.join(flange)])

# ---- connection-port tables: Ukuti%03d.tb (library = part number)
uk_head = ["' Ukuti%03d.tb: connection ports of the parts of part number %d, one row per port, sorted by part name.",
           "' columns: part name, x, y, port kind (1 pipe, 2 duct, 3 refrigerant, 4 drain), connection (1 screwed,",
           "' 2 welded, 3 flanged, 4 socket/brazed/glued), direction (0 horizontal, 1 up, 2 down), plan angle of",
           "' the port direction (deg), outer diameter or width, duct height (0 for pipes), nominal size, z, engagement",
           "' (rows that do not read, like these comments, are dropped when the program rewrites the table)"]
def fmt(name, r):
    return '%s %f %f %d %d %d %f %f %f %f %f %f' % ((name,) + tuple(r))
# equipment of the part library B1.brt (library 1); positions relative to the part's origin (bottom centre)
equip = {
    'AHU01': [(-1000, 0, 2, 3, 1, 90, 800, 400, 800, 2000, 0), (1500, 0, 2, 3, 0, 0, 600, 300, 600, 1000, 0),
              (500, -750, 1, 1, 0, 270, 89.1, 0, 80, 500, 0), (900, -750, 1, 1, 0, 270, 89.1, 0, 80, 500, 0),
              (-1200, -750, 4, 1, 0, 270, 34.0, 0, 25, 150, 0)],
    'DIFF01': [(0, 0, 2, 4, 1, 90, 200, 0, 200, 150, 0)],
    'EL90-50': [(-57, 0, 1, 1, 0, 180, 60.5, 0, 50, 0, 36), (0, 57, 1, 1, 0, 90, 60.5, 0, 50, 0, 36)],
    'FCU01': [(-200, 250, 1, 1, 0, 90, 27.2, 0, 20, 150, 0), (-140, 250, 1, 1, 0, 90, 27.2, 0, 20, 150, 0),
              (200, 250, 4, 4, 0, 90, 32.0, 0, 25, 100, 0),
              (-260, 250, 3, 4, 0, 90, 9.52, 0, 9.52, 150, 0), (-320, 250, 3, 4, 0, 90, 15.88, 0, 15.88, 150, 0)],
    'ODU01': [(475, -100, 3, 4, 0, 0, 9.52, 0, 9.52, 200, 0), (475, -40, 3, 4, 0, 0, 15.88, 0, 15.88, 200, 0)],
    'SPH01': [(0, 0, 1, 1, 1, 90, 21.7, 0, 15, 50, 13)],
    'TEE-50': [(-57, 0, 1, 1, 0, 180, 60.5, 0, 50, 0, 36), (57, 0, 1, 1, 0, 0, 60.5, 0, 50, 0, 36),
               (0, 57, 1, 1, 0, 90, 60.5, 0, 50, 0, 36)],
}
lines = [h % (1, 1) if i == 0 else h for i, h in enumerate(uk_head)]
for name in sorted(equip):
    for r in equip[name]: lines.append(fmt(name, r))
w(T + 'Ukuti001.tb', lines)
# joints: part numbers 11..18 and valves 21..23 of VamoHansouBuzai.tb, named "<part code>-<size>"
byparts = {}
for code, material, part, table in joints:
    if material not in sizes: continue
    for n, od in sizes[material]:
        dims = joint_row(part, n, od)
        L, L2, eng = dims[0], dims[1], dims[4]
        conn = connection[material]
        kind = 3 if material == 108 else 1
        ports = [(-L, 0, 180), (L, 0, 0)]
        if part == 11: ports = [(-L, 0, 180), (0, L2, 90)]
        if part == 12: ports = [(-L, 0, 180), (L2 * 0.7071, L2 * 0.7071, 45)]
        if part == 13: ports = [(-L, 0, 180), (L, 0, 0), (0, L2, 90)]
        if part == 19: ports = [(-L, 0, 180), (L, 0, 0), (0, L2, 90), (0, -L2, 270)]
        if part == 14: ports = [(-L / 2, 0, 180), (L / 2, 0, 0)]
        if part == 16: ports = [(-L, 0, 180)]
        if part in (21, 22, 23): ports = [(-L / 2, 0, 180), (L / 2, 0, 0)]
        name = '%s-%s' % (code, ('%g' % n))
        for x, y, a in ports:
            byparts.setdefault(part, []).append(fmt(name, (round(x, 2), round(y, 2), kind, conn, 0, a, od, 0, n, 0, eng)))
for part, rows in sorted(byparts.items()):
    rows.sort(key=lambda r: r.split(' ')[0].encode())  # byte order of the names, ports in their order
    lines = [h % (part, part) if i == 0 else h for i, h in enumerate(uk_head)]
    w(T + 'Ukuti%03d.tb' % part, lines + rows)
