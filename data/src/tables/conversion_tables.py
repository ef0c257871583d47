# Generates the conversion tables of the shipped table set (data/base/table/): the materials (Kanzai.tb),
# part classes (Buzai.tb), services (Youto.tb, YoutoType.tb, VamoYouto.tb, VamoKanYoutoKigou.tb, ujk01.tb), pipe sizes (KanSize.tb), joints (Tugite.tb),
# part heads (Ubzihed.tb), conveyance parts (VamoHansouBuzai.tb), the class bits of part numbers
# (BuzaiClass.tb) and the equipment mappings (KiroBuzaiMapping*.tb, ConvKiroCategory*.tb).
# The generated files are committed; run this with python3 after a change here, then part_tables.py, which
# reads VamoHansouBuzai.tb. Material numbers are the CAD family's where the conversion and the solid builders
# rely on them (ducts 101, 103, 106, 30; the refrigerant pair 108).
import os

from table_output import write_lines
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
OUT = os.path.join(ROOT, "data", "base", "table") + os.sep
os.makedirs(OUT, exist_ok=True)

def write(name, lines, enc="cp932"):
    write_lines(OUT + name, lines, enc)

def make_duct_type(joint, kind, sub):
    return (joint << 24) | (kind << 16) | sub

# ---- materials
# number, name1 (name), name2 (code name), value1 (standard length mm), value2 (second length mm),
# text3 (size table), value3 (sleeve kind), text4, flags, classBits
materials = [
    (1, "配管用炭素鋼鋼管(白)", "SGP", 5500, 0, "upipelen001.tb", 0, "ねじ接合", "", "0x0001"),
    (2, "配管用炭素鋼鋼管(黒)", "SGP", 5500, 0, "upipelen002.tb", 0, "ねじ接合", "", "0x0001"),
    (3, "圧力配管用炭素鋼鋼管 Sch40", "STPG", 5500, 0, "upipelen003.tb", 0, "溶接接合", "", "0x0001"),
    (11, "ステンレス鋼鋼管 SUS304", "SU", 4000, 0, "upipelen011.tb", 0, "メカニカル接合", "", "0x0001"),
    (21, "銅管 Mタイプ", "CUP", 4000, 0, "upipelen021.tb", 0, "はんだ接合", "", "0x0001"),
    (41, "硬質ポリ塩化ビニル管 VP", "VP", 4000, 0, "upipelen041.tb", 0, "接着接合", "haikan-enkan|haikan-porikan", "0x0001"),
    (42, "硬質ポリ塩化ビニル管 VU", "VU", 4000, 0, "upipelen042.tb", 0, "接着接合", "haikan-enkan|haikan-porikan", "0x0001"),
    (51, "ガス用ポリエチレン管", "PE", 5000, 0, "upipelen051.tb", 0, "融着接合", "haikan-porikan", "0x0001"),
    # The conversion builds every refrigerant pipe as material 108, whatever its part says. The pair is laid
    # whole from fitting to fitting as two touching tubes (coiled pipe, no standard length): no pipe size table.
    (108, "冷媒用銅管(液管・ガス管)", "CU", 4000, 0, "non", 0, "ろう付け・フレア接合", "reibaikan", "0x0008"),
    # Ducts: 101 and 106 get flanges at their plain ends, 103 is the rectangular duct without separate flanges
    # (its own piece length 1740), 30 the round duct of the parts the conversion makes itself.
    (30, "亜鉛鉄板丸ダクト", "MD", 1820, 0, "non", 0, "差込接合", "duct-maru|duct-maru-enkei", "0x8000"),
    (101, "亜鉛鉄板角ダクト", "KD", 1820, 0, "non", 0, "アングルフランジ工法", "duct-kaku", "0x0F00"),
    (103, "亜鉛鉄板角ダクト(共板フランジ)", "KDT", 1740, 0, "non", 0, "共板フランジ工法", "duct-kaku", "0x0F00"),
    (106, "亜鉛鉄板スパイラルダクト", "SD", 4000, 0, "non", 0, "差込接合", "duct-maru|duct-maru-enkei|duct-maru-sp", "0x8000"),
    (221, "アルミフレキシブルダクト", "FLX", 0, 0, "non", 0, "バンド接合",
     "duct-maru|duct-maru-flex|duct-flex-group|flex-or-enkan", "0x4000"),
]
lines = ["' Kanzai.tb: the materials of pipes and ducts.",
         "' number,name1,name2,value1,value2,text3,value3,text4,flags,classBits",
         "' name1 the material's name; name2 its code name (labels show it); value1 its standard length (mm),",
         "' value2 a second length (mm, 0 none); text3 its pipe size table (\"upipelen%03d.tb\" of the installation",
         "' tables, the standard lengths a straight run is cut into; \"non\": none, the run is one pipe from fitting",
         "' to fitting); value3 the sleeve kind; text4 the jointing method; flags the predicates it answers",
         "' ('|'-separated); classBits hex",
         "' (0x0F00 rectangular duct; round ducts have bits of 0xF000: 0x8000 a rigid round duct, 0x4000 a flexible",
         "' one, which the fitting and run builders tell apart; pipes have bits of 0x00FF: 0x0008 the refrigerant",
         "' pair, 0x0001 every other pipe, which labels show with the pipe formats).",
         "' The program relies on some numbers: 101 (rectangular) and 106 (round) are the ducts whose plain ends",
         "' get flanges, 103 the rectangular duct without separate flanges, 30 the round duct of the parts the",
         "' conversion makes itself, 108 the refrigerant pair (every refrigerant pipe is built with it)."]
for m in materials:
    lines.append("%d,%s,%s,%d,%d,%s,%d,%s,%s,%s" % m)
write("Kanzai.tb", lines)

# ---- part classes (Buzai.tb) number,name,group
classes = [
    (1, "直管", 1), (2, "管継手", 1), (3, "弁類", 1), (4, "冷媒管", 1),
    (11, "角ダクト", 2), (12, "丸ダクト", 2), (13, "フレキシブルダクト", 2), (14, "ダクト継手", 2),
    (15, "ダンパー", 2), (16, "消音器", 2), (17, "たわみ継手", 2),
    (21, "空調機器", 3), (22, "吹出口・吸込口", 3), (23, "衛生器具", 3), (24, "消火機器", 3),
    (31, "ケーブルラック", 4), (32, "電線管", 4), (33, "照明器具", 4),
    (41, "支持金物", 5), (42, "パラメトリック部材", 5),
]
lines = ["' Buzai.tb: the part classes of the part heads and parametric parts.",
         "' number,name,group   (group 1 piping, 2 ductwork, 3 equipment, 4 electrical, 5 supports and parametric)"]
for c in classes:
    lines.append("%d,%s,%d" % c)
write("Buzai.tb", lines)

# ---- label kinds (Utotalko.tb) "kind mode name", one per part class group of Buzai.tb. Label mode 2 marks the
# groups whose equipment parts get a label of their name in the 3D model; the other modes label nothing.
label_kinds = [(1, 1, "配管"), (2, 1, "ダクト"), (3, 2, "機器"), (4, 0, "電気"), (5, 0, "支持・パラメトリック")]
lines = ["' Utotalko.tb: the label kinds of the part class groups (Buzai.tb).",
         "' kind mode name   (blank-separated; kind the part class group, mode 2: its equipment parts are labelled;",
         "' the name has no blanks)"]
for k in label_kinds:
    lines.append("%d %d %s" % k)
write("Utotalko.tb", lines)

# ---- services
services = [
    (1, "給気", "SA", 1), (2, "還気", "RA", 1), (3, "外気", "OA", 1), (4, "排気", "EA", 1),
    (11, "冷水往", "CS", 0), (12, "冷水還", "CR", 0), (13, "温水往", "HS", 0), (14, "温水還", "HR", 0),
    (21, "給水", "W", 0), (31, "排水", "D", 0), (32, "通気", "V", 0), (33, "ドレン", "DR", 0),
    (41, "冷媒", "R", 0), (51, "スプリンクラー", "SP", 0), (61, "ガス", "G", 0),
]
extra_services = [(65, "その他配管", "", 0), (106, "その他ダクト", "", 1)]
# service types (YoutoType.tb): family -1 pipe services, -2 duct services; type -> name
service_types = [
    (-1, 1, "空調配管"), (-1, 2, "給水"), (-1, 3, "排水・通気"), (-1, 4, "冷媒"), (-1, 5, "消火"),
    (-1, 6, "ガス"), (-1, 7, "その他配管"),
    (-2, 11, "空調ダクト"), (-2, 12, "換気ダクト"), (-2, 13, "その他ダクト"),
]
type_of = {1: 11, 2: 11, 3: 12, 4: 12, 11: 1, 12: 1, 13: 1, 14: 1, 21: 2, 31: 3, 32: 3, 33: 3,
           41: 4, 51: 5, 61: 6, 65: 7, 106: 13}
lines = ["' Youto.tb: the services of pipes and ducts.",
         "' service,name,duct,abbreviation,type   (duct 1: an air service carried by ducts, 0: carried by pipes;",
         "' the abbreviation is what route labels show, none when empty; type the service type of YoutoType.tb)"]
for s in services + extra_services:
    lines.append("%d,%s,%d,%s,%d" % (s[0], s[1], s[3], s[2], type_of[s[0]]))
write("Youto.tb", lines)

lines = ["' YoutoType.tb: the service types that group the services in the layer-group drop-down.",
         "' family,type,name   (family -1 the pipe services, -2 the duct services)"]
for family, t, name in service_types:
    lines.append("%d,%d,%s" % (family, t, name))
write("YoutoType.tb", lines)

# KanSize.tb: the sizes the pipe-size drop-down offers, per size table
kan_sizes = {
    1: [15, 20, 25, 32, 40, 50, 65, 80, 100, 125, 150, 200, 250, 300],            # nominal pipe sizes (A)
    2: [6.35, 9.52, 12.7, 15.88, 19.05, 22.22, 25.4, 28.58, 31.75, 34.92, 38.1, 41.28],  # copper / refrigerant OD
    3: [100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 700, 800, 900, 1000, 1200, 1500],  # rectangular duct sides
    4: [100, 125, 150, 175, 200, 225, 250, 300, 350, 400, 450, 500, 550, 600],    # round duct diameters
}
lines = ["' KanSize.tb: the sizes of the pipe-size drop-down.",
         "' table,size   (table 1 nominal pipe sizes A, 2 copper and refrigerant outside diameters,",
         "' 3 rectangular duct sides, 4 round duct diameters; sizes in mm, in the order offered)"]
for table in sorted(kan_sizes):
    for size in kan_sizes[table]:
        lines.append("%d,%g" % (table, size))
write("KanSize.tb", lines)

# VamoYouto.tb duct,selector,code,service: the spec entry's number of a figure -> service combination.
lines = ["' VamoYouto.tb: the service of a conveyance figure from the number of its spec entry.",
         "' duct,selector,code,service   (duct 1 duct figures, 0 pipe figures; selector 2 plumbing pipe figures",
         "' (kind 8962), 1 all others; code the spec entry's number; service the service combination number)"]
for duct in (1, 0):
    for sel in (1, 2):
        for s in services:
            if s[3] == duct:
                lines.append("%d,%d,%d,%d" % (duct, sel, s[0], s[0]))
write("VamoYouto.tb", lines)

# VamoKanYoutoKigou.tb symbol,value
symbols = [("", 1)] + [(s[2], i + 1) for i, s in enumerate(services)]
lines = ["' VamoKanYoutoKigou.tb: symbol numbers of the pipe-service symbols of the spec entries.",
         "' symbol,value   (the row with an empty symbol is the number of a symbol the table does not list)"]
for sym, v in symbols:
    lines.append("%s,%d" % (sym, v))
write("VamoKanYoutoKigou.tb", lines)

# ujk01.tb: number c0..c9
colours = {1: 4, 2: 3, 3: 2, 4: 6, 11: 5, 12: 13, 13: 1, 14: 10, 21: 4, 31: 11, 32: 8, 33: 12,
           41: 6, 51: 1, 61: 2, 65: 7, 106: 7}
mat = {1: 101, 2: 101, 3: 101, 4: 101, 11: 2, 12: 2, 13: 2, 14: 2, 21: 1, 31: 41, 32: 41,
       33: 41, 41: 108, 51: 1, 61: 51, 65: 2, 106: 101}
lines = ["' ujk01.tb: service combinations of system 1, one row per service.",
         "' number c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 (whitespace-separated integers)",
         "' number the combination (= the service number), c0 the service code, c1 the default part number,",
         "' c2 the symbol mode (1..8), c3 the default material (1..1000), c4 the symbol number (1..199),",
         "' c5 the colour of the service's layer group, c6 extra value, c7 round-flange series,",
         "' c8 the service code of the older numbering, c9 the service combination."]
sym_of = {s[0]: i + 1 for i, s in enumerate(services)}
for s in services + extra_services:
    n = s[0]
    duct = s[3]
    part = 101 if duct else (2 if n == 41 else 1)
    mode = 7 if duct else (4 if n == 41 else 1)
    lines.append("%d %d %d %d %d %d %d %d %d %d %d" % (n, n, part, mode, mat[n], sym_of.get(n, 1), colours[n], 0, 0, n, n))
write("ujk01.tb", lines)

# ---- joints (Tugite.tb) and part heads
# part numbers: name, class, library
parts = {
    1: ("直管", 1), 2: ("冷媒管", 4),
    11: ("９０°エルボ", 2), 12: ("４５°エルボ", 2), 13: ("チーズ", 2), 14: ("径違いソケット", 2),
    15: ("ソケット", 2), 16: ("キャップ", 2), 17: ("フランジ", 2), 18: ("ユニオン", 2),
    21: ("仕切弁", 3), 22: ("ボール弁", 3), 23: ("逆止弁", 3),
    25: ("丸ダクト", 12), 26: ("フレキシブルダクト", 13),
    101: ("角ダクト", 11),
    111: ("角ダクトエルボ", 14), 112: ("丸ダクトエルボ", 14), 113: ("角ダクト分岐", 14), 114: ("丸ダクト分岐", 14),
    115: ("ホッパー", 14), 116: ("Ｓダクト", 14), 117: ("風量調整ダンパー", 15), 118: ("防火ダンパー", 15),
    119: ("消音エルボ", 16), 120: ("キャンバス継手", 17), 121: ("閉止板", 14), 122: ("丸ダクト径違い", 14),
    123: ("丸形風量調整ダンパー", 15),
    124: ("ズボン分岐", 14), 125: ("取出しカラー(延長付)", 14), 126: ("取出しカラー", 14),
    127: ("取出しカラー(フランジ付)", 14), 128: ("はめ込みカラー", 14), 129: ("差込みカラー", 14),
    130: ("短管", 14), 133: ("ダクトコイル", 14), 134: ("梁よけダクト", 14), 135: ("振分けエルボ", 14),
    136: ("消音エルボ(内貼り)", 16), 137: ("羽子板", 14), 138: ("ダクトボックス", 14), 139: ("VAVユニット", 15),
    140: ("ドラム", 14), 141: ("チャンバー", 16),
    131: ("ケーブルラック", 31), 132: ("電線管", 32),
    151: ("空調機", 21), 152: ("ファンコイルユニット", 21), 153: ("室外機", 21), 154: ("吹出口", 22),
    155: ("スプリンクラーヘッド", 24), 156: ("照明器具", 33),
}
# library 2: the plate parts of the pipe joints' bodies and of the sockets that start the pieces of a cut
# pipe run (part head 15, joint_tables.py)
libraries = {151: 1, 152: 1, 153: 1, 154: 1, 155: 1, 156: 1, 15: 2}
joint_parts = [11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23]
# the cross (a four-way joint of the run and two opposite branches), after the valves
parts[19] = ("クロス", 2)
joint_parts.append(19)
lines = ["' Tugite.tb: the joints and valves of pipes (their part numbers); the order of the rows is their order.",
         "' code,name"]
for n in joint_parts:
    lines.append("%d,%s" % (n, parts[n][0]))
write("Tugite.tb", lines)

# ---- pipe materials and joint kinds (part heads and conveyance parts)
pipe_mats = [(1, "白ガス管"), (2, "黒ガス管"), (3, "Sch40管"), (11, "ステンレス管"), (21, "銅管"),
             (41, "VP管"), (42, "VU管"), (51, "PE管")]
tag = {1: "SGPW", 2: "SGPB", 3: "STPG", 11: "SUS", 21: "CUM", 41: "VP", 42: "VU", 51: "PE"}
# The joint size table of a pipe joint: "upipe%04d.tb" numbered material * 100 + the joint kind.
def joint_table(material, kind):
    return material * 100 + kind
# joint kinds: suffix, part number, joint kind index, size-code text
# The elbows' size-code text is "bendo": a pipe elbow is built as a bent tube whose radius the conversion
# stores in the joint record (the bend radius of its size), so that every elbow has a radius and its ends
# meet the pipes at its tangent points.
jkinds = [("L90", 11, 1, "bendo"), ("L45", 12, 2, "bendo"), ("TEE", 13, 3, "tee"), ("RED", 14, 4, "red"),
          ("SOC", 15, 5, "sock"), ("CAP", 16, 6, "cap"), ("FLG", 17, 7, "flng"), ("UNI", 18, 8, "unin"),
          ("GV", 21, 11, "gatev"), ("BV", 22, 12, "ballv"), ("CV", 23, 13, "chkv")]

# ---- crosses: a four-way joint of the run and two opposite branches (part 19, joint kind index 9); its body
# is a plate part of library 2 like the tee's (joint_tables.py, the word "cross" of branch kind 8)
jkinds.append(("CRS", 19, 9, "cross"))

# ---- part heads (Ubzihed.tb)
lines = ["' Ubzihed.tb: part heads. Rows: number name library class third (whitespace-separated;",
         "' the name has no blanks and is EUC-JP; library the part library number, 0 none; class the part class",
         "' of Buzai.tb; third the value the part records keep).",
         "' 10000 + joint table (VamoHansouBuzai.tb): the bodies of the pipe joints of one material, drawn from",
         "' the plate parts of library 2 (parametric folder, T002%04d.tnp); third their size series, the",
         "' material number (the joint size files j%03d<word>.sz, joint_tables.py)."]
for n in sorted(parts):
    name, cls = parts[n]
    lines.append("%d %s %d %d %d" % (n, name, libraries.get(n, 0), cls, 0))
JOINT_BODY_LIBRARY = 2
for m, label in pipe_mats:
    for suf, pn, k, txt in jkinds:
        if pn in (11, 12) or (m in (41, 42, 51) and suf in ("FLG", "UNI", "GV", "CV")):
            continue
        name, cls = parts[pn]
        lines.append("%d %s %d %d %d" % (10000 + joint_table(m, k), name, JOINT_BODY_LIBRARY, cls, m))
# The symbol parts of joints drawn single-line ("D<symbol>", symbol_parts.py) are found under the part head
# that the mark table gives a symbol: 100 or 101 (by the symbol's group, Mark.tb) plus twice the project's
# work number (1..4), so 102..109, all in library 3.
SYMBOL_LIBRARY = 3
lines.append("' 102 .. 109: the symbol parts of single-line joints (library %d, Ubda%03d.idx)." %
             (SYMBOL_LIBRARY, SYMBOL_LIBRARY))
for n in range(102, 110):
    lines.append("%d %s %d %d %d" % (n, "図面記号", SYMBOL_LIBRARY, 2, 0))
write("Ubzihed.tb", lines, enc="euc_jp")

# ---- conveyance parts (VamoHansouBuzai.tb)
rows = []
for m, label in pipe_mats:
    rows.append(("P%sST" % tag[m], m, 1, 0, 1, 0, "0", "配管"))
for m, label in pipe_mats:
    for suf, pn, k, txt in jkinds:
        if m in (41, 42, 51) and suf in ("FLG", "UNI", "GV", "CV"):
            continue
        rows.append(("J%s%s" % (tag[m], suf), m, pn, joint_table(m, k), 10, 0, txt, "管継手" if pn < 21 else "弁類"))
# The wafer check valves of the steel pipes stand between companion flanges that the conversion sets as
# connection joints (uacheck.tb, joint_tables.py): shape code 21, a pipe joint whose node names no part for
# its routes, so that their ends are checked against the table.
WAFER_VALVES = {"JSGPWCV", "JSGPBCV", "JSTPGCV"}
rows = [r[:4] + (21,) + r[5:] if r[0] in WAFER_VALVES else r for r in rows]
# refrigerant pair
rows.append(("PCURST", 108, 2, 0, 4, 0, "0", "冷媒配管"))
for suf, pn, k, txt in jkinds[:5]:
    rows.append(("JCUR%s" % suf, 108, pn, joint_table(108, k), 10, 0, txt, "冷媒継手"))
# ducts
rows.append(("DKAKUST", 101, 101, 0, 55, 0, "", "ダクト"))
rows.append(("DMARUST", 106, 25, 0, 50, 0, "", "ダクト"))
rows.append(("DFLEX", 221, 26, 0, 51, 0, "", "ダクト"))
duct_fittings = [
    ("DKAKUL90", 101, 111, make_duct_type(3, 10, 2561), 70),   # elbow
    ("DKAKUL45", 101, 111, make_duct_type(3, 10, 2561), 70),
    ("DMARUL90", 106, 112, make_duct_type(3, 10, 2561), 70),
    ("DKAKUTEE", 101, 113, make_duct_type(1, 2, 513), 70),     # branch
    ("DMARUTEE", 106, 114, make_duct_type(1, 2, 513), 70),
    ("DKAKUHOP", 101, 115, make_duct_type(2, 3, 0), 70),        # hopper (size change)
    ("DMARURED", 106, 122, make_duct_type(2, 3, 0), 70),
    ("DKAKUSD", 101, 116, make_duct_type(2, 8, 0), 70),         # S-duct
    ("DKAKUVD", 101, 117, make_duct_type(2, 4, 1025), 70),      # volume damper
    ("DMARUVD", 106, 123, make_duct_type(2, 4, 1025), 70),
    ("DKAKUFD", 101, 118, make_duct_type(2, 4, 1026), 70),      # fire damper
    ("DKAKUSLE", 101, 119, make_duct_type(3, 11, 2817), 70),    # silencer elbow
    ("DKAKUCJ", 101, 120, make_duct_type(2, 6, 0), 70),         # canvas joint
    ("DKAKUEND", 101, 121, make_duct_type(2, 12, 0), 70),       # end cap
    ("DKAKUYB", 101, 124, make_duct_type(1, 1, 0), 70),         # split branch
    ("DKAKUTOE", 101, 125, make_duct_type(1, 2, 514), 70),      # take-off with a straight extension
    ("DKAKUTO", 101, 126, make_duct_type(1, 2, 515), 70),       # take-off
    ("DKAKUTOF", 101, 127, make_duct_type(1, 2, 516), 70),      # take-off with a flange at its branch end
    ("DKAKUCLH", 101, 128, make_duct_type(1, 2, 517), 70),      # collars of round branches
    ("DKAKUCLS", 101, 129, make_duct_type(1, 2, 518), 70),
    ("DKAKUSH", 101, 130, make_duct_type(2, 5, 0), 70),         # short duct
    ("DKAKUCOIL", 101, 133, make_duct_type(2, 7, 0), 70),       # duct coil
    ("DKAKUBW", 101, 134, make_duct_type(2, 9, 0), 70),         # beam wrap
    ("DKAKUL90W", 101, 135, make_duct_type(3, 10, 2561), 70),   # split elbow (an elbow with two branches)
    ("DKAKUSLE2", 101, 136, make_duct_type(3, 11, 2818), 70),   # lined silencer elbow
    ("DKAKUHGT", 101, 137, make_duct_type(3, 13, 0), 70),       # hagoita
    ("DKAKUBOX", 101, 138, make_duct_type(5, 14, 0), 70),       # box (joint type 5: any routes)
    ("DKAKUVAV", 101, 139, make_duct_type(2, 16, 0), 70),       # VAV unit
    ("DKAKUDRM", 101, 140, make_duct_type(2, 17, 0), 70),       # drum
    ("DKAKUCHM", 101, 141, make_duct_type(5, 18, 0), 70),       # chamber
]
for code, m, pn, dt, sc in duct_fittings:
    rows.append((code, m, pn, dt, sc, 0, "", "ダクト継手"))
# electrical ways
rows.append(("ELWTRAY", 101, 131, 0, 55, 0, "", "ケーブルラック"))
rows.append(("ELPCONDUIT", 1, 132, 0, 1, 0, "0", "電線管"))
lines = ["' VamoHansouBuzai.tb: conveyance parts by part code.",
         "' code,material,partNumber,jointTable,shapeCode,attributeFlag,partText,secondText",
         "' material: Kanzai.tb; partNumber: Ubzihed.tb (joints and valves also Tugite.tb); jointTable: the joint",
         "' size-table number of pipe joints, the duct type of duct fittings; shapeCode: how the structure is built",
         "' (1 pipe run, 4 refrigerant pair run, 10 pipe joint, 21 pipe joint whose ends may take connection joints,",
         "' 50 round duct, 51 flexible duct, 55 rectangular duct, 70 duct fitting); partText: the joint's size-code",
         "' text; secondText: the part's kind in the log."]
for r in rows:
    lines.append("%s,%d,%d,%d,%d,%d,%s,%s" % r)
write("VamoHansouBuzai.tb", lines)
print(len(rows), "parts")

# ---- class bits of the duct part numbers (BuzaiClass.tb)
rect_parts = [101, 111, 113, 115, 116, 117, 118, 119, 120, 121, 124, 125, 126, 127, 128, 129, 130, 133, 134, 135,
              136, 137, 138, 139, 140, 141]
round_parts = [25, 112, 114, 122, 123]
lines = ["' BuzaiClass.tb: the class bits of part numbers (those not listed have none: pipes, joints, valves).",
         "' partNumber,classBits   (0x0F00 rectangular duct parts; bits of 0xF000 round duct parts: 0x8000 rigid,",
         "' 0x4000 flexible)"]
for n in rect_parts:
    lines.append("%d,0x0F00" % n)
for n in round_parts:
    lines.append("%d,0x8000" % n)
lines.append("26,0x4000")
write("BuzaiClass.tb", lines)

# ---- mapping of equipment codes to library parts (KiroBuzaiMappingS/A/E.tb)
HDR = ["' %s: equipment codes mapped to parts (%s).",
       "' code,partNumber,partName,rotationMode,angleX,angleY,angleZ,offsetX,offsetY,offsetZ,variant,A,...,Z",
       "' partNumber > 0 the part head (Ubzihed.tb) of a library part named partName, < 0 a parametric part",
       "' (its number negated), 0 a box of the equipment's size;",
       "' angles in degrees; offsets (expressions) move the part in the equipment's frame before it is placed:",
       "' the library parts stand on the centre of their base, the frames start at a corner of the box."]
def mapping(name, what, rows):
    lines = [l % (name, what) if "%s" in l else l for l in HDR]
    lines += ["' A library part is made from the part index of its part head's library (Ubda<library>.idx /",
              "' .prt of the part folder); the shipped set has none, so the rows below stay comments and the",
              "' example's equipment becomes boxes of its size with part heads and ports. Remove the \"'\" of a row",
              "' once its part is in a library."]
    for r in rows:
        lines.append("'" + ",".join(str(v) for v in r) + "," * 26)
    write(name, lines)
mapping("KiroBuzaiMappingA.tb", "air conditioning", [
    ("A0AHU01", 151, "%AHU01", 0, 0, 0, 180, 1500, 750, 0, 0),
    ("A0FCU01", 152, "%FCU01", 0, 0, 0, 0, 420, 420, -30, 0),
    ("A0ODU01", 153, "%ODU01", 0, 0, 0, 0, 475, 165, 0, 0),
    ("A0DIF01", 154, "%DIFF01", 0, 0, 0, 0, 225, 225, 0, 0),
])
mapping("KiroBuzaiMappingS.tb", "plumbing and fire fighting", [
    ("S0SPH01", 155, "%SPH01", 0, 0, 0, 0, 17.5, 17.5, 0, 0),
])
mapping("KiroBuzaiMappingE.tb", "electrical", [
    ("L1250", 156, "%LIGHT01", 0, 0, 0, 0, 0, 0, 0, 0),
])

# ---- part head categories of equipment shown as region boxes (ConvKiroCategory*.tb)
CHDR = ["' %s: the part head category of equipment by the three letters after the first two of its code.",
        "' key,group,partClass,setNumber   (partClass: Buzai.tb)"]
def category(name, rows):
    lines = [l % name if "%s" in l else l for l in CHDR]
    for r in rows:
        lines.append("%s,%d,%d,%d" % r)
    write(name, lines)
category("ConvKiroCategoryA1.tb", [("AHU", 3, 21, 1), ("FCU", 3, 21, 2), ("ODU", 3, 21, 3), ("DIF", 3, 22, 1),
                                   ("RGR", 3, 22, 2)])
category("ConvKiroCategoryA2.tb", [("AHU", 3, 21, 1), ("FCU", 3, 21, 2), ("ODU", 3, 21, 3), ("DIF", 3, 22, 1),
                                   ("RGR", 3, 22, 2)])
category("ConvKiroCategoryS1.tb", [("SPH", 3, 24, 1), ("FHC", 3, 24, 2)])
category("ConvKiroCategoryS2.tb", [("SPH", 3, 24, 1), ("FHC", 3, 24, 2)])

# ---- user parts of the 2D application built as parametric parts (rows of KiroBuzaiMappingP.tb)
def mapped_parts_rows():
    # UTMSTAND01: a pipe support stand drawn as a user part, the parametric support base (1, PSUPPORT: width A
    # along x, depth B, height C, leg size D) of the part's first four part values, standing on its point.
    return ["UTMSTAND01,-1,架台,0,0,0,0,0,0,0,0,&1,&2,&3,&4"]

# ---- conveyance parts drawn as equipment (KiroBuzaiMappingP.tb): read only for parts of shape codes
# 1100 / 1101, which the shipped part set does not use; the header says what a row holds.
write("KiroBuzaiMappingP.tb", [
    "' KiroBuzaiMappingP.tb: conveyance parts built as library, parametric or box parts (shape codes 1100, 1101",
    "' of VamoHansouBuzai.tb), keyed by part code.",
    "' code,partNumber,partName,rotationMode,angleX,angleY,angleZ,offsetX,offsetY,offsetZ,variant,A,...,Z",
    "' partNumber > 0 the part head of a library part named partName, < 0 a parametric part (negated), 0 a box;",
    "' the offsets and A..Z are expressions that may use the part's values: \\1..\\8 its parameters, &1..&16 its",
    "' values, #n pipe sizes, $nW / $nH duct sizes, $nG / $nL refrigerant sizes.",
    "' Conveyance figures whose code VamoHansouBuzai.tb does not list (user parts \"UTM...\", hangers, bolts)",
    "' are looked up here too.",
] + mapped_parts_rows())
