#!/usr/bin/env python3
"""Writes the glyph table of the 2D canvas's built-in vector font.

    python3 data/src/font/make_vector_font.py --hershey /usr/share/hershey-fonts \\
        --hanzi NODE_MODULES/hanzi-writer-data [--out canvas2d/vector_font_glyphs.cpp] [--check]

Sources (data/base/fonts/FONT-SOURCES.txt names their versions and licences):
- the Hershey fonts of Debian's hershey-fonts-data (the .jhf files): Latin
  letters, digits and signs (rowmans), Greek (greek), Cyrillic (cyrilc_1 and
  cyrillic), mathematical signs (mathlow), kana and a few kanji (japanese);
- the stroke medians of hanzi-writer-data (npm, derived from Make Me a
  Hanzi): the kanji.
A few signs that neither has (brackets, arrows, geometric shapes, the
circled numbers) are drawn here from lines and arcs, or put together from
the glyphs above.

The table has 6900 glyphs in the order of the EUC-JP rows that the font's
index arithmetic gives (canvas2d/vector_font.h). Each glyph is a stroke text
of 5-character records, 'm' (move) or 'n' (line) and four lowercase hex
digits: x (0..144) and y (0..167, upwards from the cell's base line) of the
150 x 170 cell. A glyph that no source has is the blank glyph "m0000".

The output depends only on the inputs: the same files give the same bytes.
--check compares instead of writing and exits 1 when the file differs.
"""
import argparse
import json
import math
import os
import sys

# The generated files of data/src/ share one whole-or-nothing writer.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tables'))
from table_output import write_whole  # noqa: E402

GLYPH_COUNT = 6900
MAX_X = 144
MAX_Y = 167
BLANK = 'm0000'
# Points of a kanji's median closer than this (cell units) to the point kept
# before them are dropped: the glyphs stay small and lose nothing visible.
THIN_DISTANCE = 2.0

# ---- The index layout ------------------------------------------------------------------------

# (first EUC-JP code, last code) of the rows the table holds, in index order.
ROWS = [
    (0xA1A1, 0xA1FE), (0xA2A1, 0xA2AE), (0xA3B0, 0xA3B9), (0xA3C1, 0xA3DA), (0xA3E1, 0xA3FA),
    (0xA4A1, 0xA4F3), (0xA5A1, 0xA5F6), (0xA6A1, 0xA6B8), (0xA6C1, 0xA6D8), (0xA7A1, 0xA7C1),
    (0xA7D1, 0xA7F1), (0xADA1, 0xADFC), (0xB0A1, 0xCFD3), (0xD0A1, 0xF4A6),
]


def euc_to_glyph_index(code):
    """The font's index arithmetic, as the C++ code does it."""
    h, l = (code >> 8) & 0xFF, code & 0xFF
    if h < 0xA1 or h > 0xFE:
        return -1
    i = h * 94 + l - 15295
    for above, minus in ((108, 95), (118, 7), (144, 6), (170, 4), (253, 11), (339, 8), (363, 8), (387, 38),
                         (420, 15), (453, 483), (545, 190), (3511, 43)):
        if i > above:
            i -= minus
    return i


def table_codes():
    """The EUC-JP code of every glyph index."""
    codes = []
    for first, last in ROWS:
        for code in range(first, last + 1):
            if (code & 0xFF) < 0xA1 or (code & 0xFF) > 0xFE:
                continue
            codes.append(code)
    assert len(codes) == GLYPH_COUNT, len(codes)
    for index, code in enumerate(codes):
        assert euc_to_glyph_index(code) == index, (hex(code), index)
    return codes


def code_character(code):
    """The Unicode character of an EUC-JP code, through Shift-JIS and CP932 (the pairing the program's
    converters use, which also knows row 13); None when CP932 has none."""
    j1, j2 = ((code >> 8) & 0xFF) - 0x80, (code & 0xFF) - 0x80
    s1 = ((j1 + 1) >> 1) + (0x70 if j1 < 0x5F else 0xB0)
    s2 = j2 + (0x1F if j1 & 1 else 0x7E)
    if j1 & 1 and s2 >= 0x7F:
        s2 += 1
    try:
        text = bytes([s1, s2]).decode('cp932')
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


# ---- Strokes in cell units ---------------------------------------------------------------------
# A glyph while it is made: a list of strokes, each a list of (x, y) floats
# in cell units (x right 0..144, y up 0..167).


def transform(strokes, fn):
    return [[fn(x, y) for x, y in s] for s in strokes]


def fit_box(strokes, box, keep_aspect=True):
    """Strokes of a whole cell scaled into box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    sx, sy = (x1 - x0) / MAX_X, (y1 - y0) / MAX_Y
    if keep_aspect:
        s = min(sx, sy)
        ox = x0 + ((x1 - x0) - s * MAX_X) / 2
        oy = y0 + ((y1 - y0) - s * MAX_Y) / 2
        return transform(strokes, lambda x, y: (ox + x * s, oy + y * s))
    return transform(strokes, lambda x, y: (x0 + x * sx, y0 + y * sy))


def ink_box(strokes):
    xs = [x for s in strokes for x, _ in s]
    ys = [y for s in strokes for _, y in s]
    return min(xs), min(ys), max(xs), max(ys)


def fit_ink(strokes, box):
    """Strokes scaled (aspect kept) and centred so that their ink fills box."""
    x0, y0, x1, y1 = ink_box(strokes)
    w, h = max(x1 - x0, 1e-9), max(y1 - y0, 1e-9)
    bx0, by0, bx1, by1 = box
    s = min((bx1 - bx0) / w, (by1 - by0) / h)
    ox = (bx0 + bx1) / 2 - (x0 + x1) / 2 * s
    oy = (by0 + by1) / 2 - (y0 + y1) / 2 * s
    return transform(strokes, lambda x, y: (ox + x * s, oy + y * s))


def arc(cx, cy, r, a0, a1, steps=None):
    """Points of an arc from angle a0 to a1 (degrees, counter-clockwise positive)."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 15))
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * k / steps))) for k in range(steps + 1)]


def circle(cx, cy, r, steps=24):
    return arc(cx, cy, r, 90, 450, steps)


def closed(points):
    return list(points) + [points[0]]


def hatch(outline, step=5.0):
    """Horizontal lines that fill a closed outline (a filled shape of a stroke font)."""
    ys = [y for _, y in outline]
    lines = []
    y = min(ys) + step / 2
    while y < max(ys):
        xs = []
        for (ax, ay), (bx, by) in zip(outline, outline[1:]):
            if (ay <= y < by) or (by <= y < ay):
                xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
        xs.sort()
        for k in range(0, len(xs) - 1, 2):
            lines.append([(xs[k], y), (xs[k + 1], y)])
        y += step
    return lines


def encode(strokes):
    """The stroke text: every stroke a move and its lines, rounded into the cell; points that round
    onto the one before are dropped. Nothing to draw gives the blank glyph."""
    out = []
    for s in strokes:
        points = []
        for x, y in s:
            p = (min(MAX_X, max(0, int(round(x)))), min(MAX_Y, max(0, int(round(y)))))
            if not points or points[-1] != p:
                points.append(p)
        if len(points) < 2:
            continue
        out.append('m%02x%02x' % points[0])
        out.extend('n%02x%02x' % p for p in points[1:])
    return ''.join(out) if out else BLANK


# ---- Hershey fonts ---------------------------------------------------------------------------


def read_jhf(path):
    """The glyphs of a .jhf file in file order: (left, right, strokes), y downwards."""
    glyphs = []
    with open(path, encoding='latin-1') as f:
        text = f.read()
    lines = text.split('\n')
    k = 0
    while k < len(lines):
        line = lines[k].rstrip('\r')
        k += 1
        if not line.strip():
            continue
        count = int(line[5:8])
        body = line[8:]
        # A glyph's record may go on over following lines.
        while len(body) < 2 * count and k < len(lines):
            body += lines[k].rstrip('\r')
            k += 1
        left, right = ord(body[0]) - ord('R'), ord(body[1]) - ord('R')
        strokes, current = [], []
        for i in range(1, count):
            pair = body[2 * i:2 * i + 2]
            if pair == ' R':
                if current:
                    strokes.append(current)
                current = []
            else:
                current.append((ord(pair[0]) - ord('R'), ord(pair[1]) - ord('R')))
        if current:
            strokes.append(current)
        glyphs.append((left, right, strokes))
    return glyphs


# Latin, Greek and Cyrillic fonts: y from -16 (top) to 16 (bottom), base
# line 9. The whole height fills the cell, which puts the base line at 36.5;
# across, a common scale with each glyph centred on its advance, narrowed
# only when it would leave the cell.
WESTERN_SCALE_Y = MAX_Y / 32.0
WESTERN_SCALE_X = 6.0


def place_western(glyph):
    left, right, strokes = glyph
    if not strokes:
        return []
    centre = (left + right) / 2.0
    placed = transform(strokes, lambda x, y: (72 + (x - centre) * WESTERN_SCALE_X, (16 - y) * WESTERN_SCALE_Y))
    x0, _, x1, _ = ink_box(placed)
    if x0 < 0 or x1 > MAX_X:
        s = min(72 / max(72 - x0, 1e-9), 72 / max(x1 - 72, 1e-9))
        placed = transform(placed, lambda x, y: (72 + (x - 72) * s, y))
    return placed


# The Japanese font: ink within x -11..13, y -13..11 of a square of 26.
JAPANESE_SCALE_X = 5.4
JAPANESE_SCALE_Y = JAPANESE_SCALE_X * 170 / 150


def place_japanese(glyph):
    _, _, strokes = glyph
    return transform(strokes, lambda x, y: (72 + x * JAPANESE_SCALE_X, 83 - (y + 1) * JAPANESE_SCALE_Y))


class Hershey:
    def __init__(self, folder):
        self.fonts = {}
        for name in ('rowmans', 'greek', 'cyrilc_1', 'cyrillic', 'mathlow', 'japanese'):
            self.fonts[name] = read_jhf(os.path.join(folder, name + '.jhf'))

    def ascii(self, font, c):
        """A glyph of an ASCII-ordered font by its character."""
        return place_western(self.fonts[font][ord(c) - 32])

    def at(self, font, index):
        return place_western(self.fonts[font][index])

    def japanese(self, index):
        return place_japanese(self.fonts['japanese'][index])


# ---- hanzi-writer-data -----------------------------------------------------------------------


def place_hanzi(medians):
    """Medians of the 1024 box (y up, from -124 to 900) in the cell, thinned."""
    strokes = []
    for median in medians:
        points = [(x * MAX_X / 1024.0, (y + 124) * MAX_Y / 1024.0) for x, y in median]
        kept = [points[0]]
        for p in points[1:-1]:
            if math.hypot(p[0] - kept[-1][0], p[1] - kept[-1][1]) >= THIN_DISTANCE:
                kept.append(p)
        if len(points) > 1:
            kept.append(points[-1])
        strokes.append(kept)
    return strokes


def read_hanzi(folder, character):
    path = os.path.join(folder, character + '.json')
    if not os.path.isfile(path):
        return None
    with open(path, encoding='utf-8') as f:
        data = json.load(f)
    medians = data.get('medians') or []
    return place_hanzi(medians) if medians else None


# ---- The font ------------------------------------------------------------------------------

HIRAGANA_ORDER = ('あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもや\0ゆ\0よらりるれろわゐ\0ゑをん'
                  '\0\0\0\0がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ')
KATAKANA_ORDER = ('アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤ\0ユ\0ヨラリルレロワヰ\0ヱヲン'
                  '\0\0\0\0ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ')
HERSHEY_KANJI = '日円年大国人東中本京出時上者十一二三四五六七入九'
SMALL_KANA = {'ぁ': 'あ', 'ぃ': 'い', 'ぅ': 'う', 'ぇ': 'え', 'ぉ': 'お', 'っ': 'つ', 'ゃ': 'や', 'ゅ': 'ゆ', 'ょ': 'よ',
              'ゎ': 'わ', 'ァ': 'ア', 'ィ': 'イ', 'ゥ': 'ウ', 'ェ': 'エ', 'ォ': 'オ', 'ッ': 'ツ', 'ャ': 'ヤ', 'ュ': 'ユ',
              'ョ': 'ヨ', 'ヮ': 'ワ', 'ヵ': 'カ', 'ヶ': 'ケ'}

GREEK_CAPITALS = 'ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ'
# The ASCII key of each Greek letter in the Hershey Greek font.
GREEK_KEYS = 'ABGDEZHQIKLMNXOPRSTUFCYW'
CYRILLIC_CAPITALS = 'АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ'


def small(strokes):
    """A small kana: the full one at 70 %, kept at the foot of the cell."""
    return transform(strokes, lambda x, y: (66 + (x - 72) * 0.7, 6 + (y - 6) * 0.7))


def difference(with_marks, without):
    """The strokes of one glyph that another lacks (the voicing marks of ガ against カ)."""
    plain = {tuple(s) for s in without}
    return [s for s in with_marks if tuple(s) not in plain]


class Font:
    def __init__(self, hershey, hanzi_folder):
        self.h = hershey
        self.hanzi_folder = hanzi_folder
        self.glyphs = {}  # character -> strokes
        self.source = {}  # character -> 'hershey' | 'hanzi' | 'drawn'
        self.hershey_kanji = {}  # the few kanji of the Hershey font, for those the medians lack
        self.kana()
        self.western()
        self.signs()

    def put(self, character, strokes, source):
        if strokes and character not in self.glyphs:
            self.glyphs[character] = strokes
            self.source[character] = source

    def kana(self):
        for order, first in ((HIRAGANA_ORDER, 33), (KATAKANA_ORDER, 113)):
            for k, c in enumerate(order):
                if c != '\0':
                    self.put(c, self.h.japanese(first + k), 'hershey')
        for k, c in enumerate(HERSHEY_KANJI):
            self.hershey_kanji[c] = self.h.japanese(3 + k)
        for s, full in SMALL_KANA.items():
            self.put(s, small(self.glyphs[full]), 'hershey')
        dakuten = difference(self.glyphs['ガ'], self.glyphs['カ'])
        handakuten = difference(self.glyphs['パ'], self.glyphs['ハ'])
        self.put('ヴ', self.glyphs['ウ'] + dakuten, 'hershey')
        # The marks alone stand at the left of the cell.
        for c, marks in (('゛', dakuten), ('゜', handakuten)):
            x0, _, _, _ = ink_box(marks)
            self.put(c, transform(marks, lambda x, y, x0=x0: (x - x0 + 30, y)), 'hershey')
        self.put('ー', self.h.japanese(2), 'hershey')

    def western(self):
        for c in range(0x21, 0x7F):
            ch = chr(c)
            if ch in '^`\\':
                continue
            self.put(chr(0xFF00 + c - 0x20), self.h.ascii('rowmans', ch), 'hershey')
        self.put('＼', self.h.ascii('rowmans', '\\'), 'hershey')
        self.put('｀', self.h.ascii('rowmans', '`'), 'hershey')
        for k, c in enumerate(GREEK_CAPITALS):
            self.put(c, self.h.ascii('greek', GREEK_KEYS[k]), 'hershey')
            self.put(c.lower(), self.h.ascii('greek', GREEK_KEYS[k].lower()), 'hershey')
        # cyrilc_1 holds А..Щ in alphabetical order; the hard and soft
        # signs, Ы, Э, Ю and Я come from the other Cyrillic font.
        alphabet = 'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩ'
        for k, c in enumerate(alphabet):
            self.put(c, self.h.at('cyrilc_1', 33 + k), 'hershey')
            self.put(c.lower(), self.h.at('cyrilc_1', 65 + k), 'hershey')
        for c, capital, lower in (('Ъ', 61, 92), ('Ы', 4, 6), ('Ь', 63, 94), ('Э', 35, 67), ('Ю', 53, 85),
                                  ('Я', 62, 93)):
            self.put(c, self.h.at('cyrillic', capital), 'hershey')
            self.put(c.lower(), self.h.at('cyrillic', lower), 'hershey')
        for c, base, top in (('Ё', 'Е', 150), ('ё', 'е', 120)):
            dots = [closed(circle(58, top, 3, 8)), closed(circle(86, top, 3, 8))]
            self.put(c, self.glyphs[base] + dots, 'hershey')

    def ascii_sign(self, c):
        return self.glyphs[chr(0xFF00 + ord(c) - 0x20)]

    def signs(self):
        m = lambda i: self.h.at('mathlow', i)  # noqa: E731
        hershey = {'±': m(1), '×': m(3), '÷': m(88), '≠': m(31), '≦': m(6), '≧': m(7), '∞': m(63), '≡': m(32),
                   '∫': m(80), '∑': m(27), '√': m(79), '⊥': m(90), '∠': m(92), '∩': m(71), '∪': m(69), '∥': m(89),
                   '∴': m(94), '°': self.h.at('rowmans', 95), '′': None}
        for c, strokes in hershey.items():
            if strokes:
                self.put(c, strokes, 'hershey')
        self.put('∵', transform(self.glyphs['∴'], lambda x, y: (144 - x, 167 - y + 20)), 'hershey')
        self.put('∮', self.glyphs['∫'] + [closed(circle(72, 83, 14, 12))], 'hershey')
        self.put('≒', self.ascii_sign('=') + [closed(circle(50, 112, 3, 8)), closed(circle(94, 54, 3, 8))],
                 'hershey')
        self.put('‘', self.h.ascii('rowmans', '`'), 'hershey')
        self.put('’', self.h.ascii('rowmans', "'"), 'hershey')
        for c, single in (('“', '‘'), ('”', '’')):
            s = self.glyphs[single]
            self.put(c, transform(s, lambda x, y: (x - 14, y)) + transform(s, lambda x, y: (x + 14, y)), 'hershey')
        self.put('℃', fit_box(self.glyphs['°'], (-30, 0, 90, 167)) + fit_box(self.ascii_sign('C'), (40, 0, 150, 167)),
                 'hershey')
        self.drawn_signs()
        self.composed_signs()

    def drawn_signs(self):
        d = {}
        d['、'] = [[(26, 40), (44, 14)]]
        d['。'] = [closed(circle(34, 24, 13, 16))]
        d['・'] = [closed(circle(72, 83, 7, 10))] + hatch(closed(circle(72, 83, 7, 10)), 3)
        d['´'] = [[(64, 120), (84, 148)]]
        d['＾'] = [[(44, 120), (72, 150), (100, 120)]]
        d['¨'] = [closed(circle(56, 140, 5, 8)), closed(circle(88, 140, 5, 8))]
        d['￣'] = [[(0, 160), (144, 160)]]
        d['ヽ'] = [[(50, 120), (90, 70)]]
        d['ゝ'] = [[(40, 120), (88, 84), (60, 40)]]
        d['ヾ'] = d['ヽ'] + transform(self.glyphs['゛'], lambda x, y: (x + 70, y))
        d['ゞ'] = d['ゝ'] + transform(self.glyphs['゛'], lambda x, y: (x + 70, y))
        d['〃'] = [[(50, 130), (40, 100)], [(80, 130), (70, 100)]]
        d['々'] = [[(60, 150), (30, 90)], [(44, 118), (112, 118), (70, 20)], [(58, 84), (100, 56)]]
        d['〆'] = [[(40, 130), (106, 40)], [(100, 130), (40, 60), (40, 30)]]
        d['〇'] = [closed(circle(72, 83, 60, 32))]
        d['―'] = [[(0, 83), (144, 83)]]
        d['‐'] = [[(44, 83), (100, 83)]]
        d['…'] = [closed(circle(x, 16, 5, 8)) for x in (24, 72, 120)]
        d['‥'] = [closed(circle(x, 16, 5, 8)) for x in (48, 96)]
        d['〔'] = [[(100, 160), (80, 140), (80, 26), (100, 6)]]
        d['〕'] = [[(44, 160), (64, 140), (64, 26), (44, 6)]]
        d['〈'] = [[(100, 160), (60, 83), (100, 6)]]
        d['〉'] = [[(44, 160), (84, 83), (44, 6)]]
        d['《'] = [[(90, 160), (50, 83), (90, 6)], [(114, 160), (74, 83), (114, 6)]]
        d['》'] = [[(54, 160), (94, 83), (54, 6)], [(30, 160), (70, 83), (30, 6)]]
        d['「'] = [[(110, 160), (64, 160), (64, 60)]]
        d['」'] = [[(80, 106), (80, 6), (34, 6)]]
        d['『'] = [[(116, 160), (58, 160), (58, 50)], [(116, 148), (70, 148), (70, 50)], [(58, 50), (70, 50)],
                   [(116, 160), (116, 148)]]
        d['』'] = [[(86, 116), (86, 6), (28, 6)], [(74, 116), (74, 18), (28, 18)], [(74, 116), (86, 116)],
                   [(28, 6), (28, 18)]]
        d['【'] = [closed([(110, 160), (70, 160), (70, 6), (110, 6), (84, 40), (84, 126)])] + hatch(
            closed([(110, 160), (70, 160), (70, 6), (110, 6), (84, 40), (84, 126)]), 4)
        d['】'] = transform(d['【'], lambda x, y: (144 - x, y))
        d['♂'] = [closed(circle(60, 66, 34, 20)), [(84, 90), (124, 130)], [(96, 130), (124, 130), (124, 102)]]
        d['♀'] = [closed(circle(72, 106, 36, 20)), [(72, 70), (72, 10)], [(48, 36), (96, 36)]]
        d['′'] = [[(84, 150), (64, 110)]]
        d['″'] = [[(70, 150), (50, 110)], [(100, 150), (80, 110)]]
        d['￥'] = [[(30, 150), (72, 84), (114, 150)], [(72, 84), (72, 10)], [(36, 84), (108, 84)],
                   [(36, 56), (108, 56)]]
        d['￠'] = self.ascii_sign('c') + [[(72, 126), (72, 10)]]
        d['￡'] = [[(110, 130), (96, 150), (76, 150), (60, 134), (60, 16)], [(30, 80), (96, 80)],
                   [(30, 16), (120, 16)]]
        d['§'] = [[(100, 140), (84, 156), (60, 156), (44, 140), (44, 124), (100, 84), (100, 60)],
                  [(44, 110), (44, 86), (100, 46), (100, 28), (84, 12), (60, 12), (44, 28)]]
        star = closed([(72 + 66 * math.cos(math.radians(90 + 36 * k)) * (1 if k % 2 == 0 else 0.4),
                        80 + 66 * math.sin(math.radians(90 + 36 * k)) * (1 if k % 2 == 0 else 0.4))
                       for k in range(10)])
        d['☆'] = [star]
        d['★'] = [star] + hatch(star)
        ring = closed(circle(72, 83, 60, 32))
        d['○'] = [ring]
        d['●'] = [ring] + hatch(ring)
        d['◎'] = [ring, closed(circle(72, 83, 36, 24))]
        diamond = closed([(72, 150), (8, 83), (72, 16), (136, 83)])
        d['◇'] = [diamond]
        d['◆'] = [diamond] + hatch(diamond)
        square = closed([(14, 144), (14, 22), (130, 22), (130, 144)])
        d['□'] = [square]
        d['■'] = [square] + hatch(square)
        up = closed([(72, 150), (6, 30), (138, 30)])
        d['△'] = [up]
        d['▲'] = [up] + hatch(up)
        down = closed([(72, 16), (6, 136), (138, 136)])
        d['▽'] = [down]
        d['▼'] = [down] + hatch(down)
        d['※'] = [[(24, 140), (120, 26)], [(24, 26), (120, 140)]] + [closed(circle(x, y, 5, 8)) for x, y in
                                                                      ((72, 144), (72, 22), (20, 83), (124, 83))]
        d['〒'] = [[(10, 150), (134, 150)], [(10, 110), (134, 110)], [(72, 110), (72, 10)]]
        d['→'] = [[(6, 83), (138, 83)], [(96, 120), (138, 83), (96, 46)]]
        d['←'] = transform(d['→'], lambda x, y: (144 - x, y))
        d['↑'] = [[(72, 10), (72, 160)], [(36, 118), (72, 160), (108, 118)]]
        d['↓'] = transform(d['↑'], lambda x, y: (x, 170 - y))
        bar = closed([(6, 112), (138, 112), (138, 94), (6, 94)])
        bar2 = closed([(6, 72), (138, 72), (138, 54), (6, 54)])
        d['〓'] = [bar, bar2] + hatch(bar, 4) + hatch(bar2, 4)
        d['∟'] = [[(20, 150), (20, 20), (124, 20)]]
        d['⊿'] = [closed([(124, 150), (20, 20), (124, 20)])]
        d['〝'] = [[(56, 110), (40, 150)], [(86, 110), (70, 150)]]
        d['〟'] = [[(56, 6), (72, 46)], [(86, 6), (102, 46)]]
        for c, strokes in d.items():
            self.put(c, strokes, 'drawn')

    def text_in_row(self, text, box):
        """Glyphs side by side, each narrowed to its share of the box."""
        x0, y0, x1, y1 = box
        share = (x1 - x0) / len(text)
        out = []
        for k, c in enumerate(text):
            g = self.lookup(c)
            if g:
                out += fit_box(g, (x0 + k * share, y0, x0 + (k + 1) * share, y1), keep_aspect=False)
        return out

    def lookup(self, c):
        if c in self.glyphs:
            return self.glyphs[c]
        if 'Ａ' <= chr(ord(c) + 0xFEE0) <= 'ｚ' or '０' <= chr(ord(c) + 0xFEE0) <= '９':
            return self.glyphs.get(chr(ord(c) + 0xFEE0))
        if c in '.()':
            return self.glyphs.get(chr(ord(c) + 0xFEE0))
        return self.kanji(c)

    def kanji(self, c):
        strokes = read_hanzi(self.hanzi_folder, c)
        if strokes:
            return strokes
        return self.hershey_kanji.get(c)

    def composed_signs(self):
        ring = closed(circle(72, 83, 68, 32))
        for n in range(1, 21):
            digits = self.text_in_row(str(n), (44 if n < 10 else 30, 40, 100 if n < 10 else 114, 126))
            self.put(chr(0x2460 + n - 1), [ring] + digits, 'drawn')
        romans = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X']
        for n, r in enumerate(romans):
            width = 24 * len(r) + 10
            self.put(chr(0x2160 + n), self.text_in_row(r, (72 - width, 0, 72 + width, 167)), 'drawn')
        words = {'㍉': 'ミリ', '㌔': 'キロ', '㌢': 'センチ', '㍍': 'メートル', '㌘': 'グラム', '㌧': 'トン', '㌃': 'アール',
                 '㌶': 'ヘクタール', '㍑': 'リットル', '㍗': 'ワット', '㌍': 'カロリー', '㌦': 'ドル', '㌣': 'セント',
                 '㌫': 'パーセント', '㍊': 'ミリバール', '㌻': 'ページ'}
        for c, word in words.items():
            # Two rows of kana in the square.
            top = word[:(len(word) + 1) // 2]
            bottom = word[(len(word) + 1) // 2:]
            strokes = self.text_in_row(top, (4, 86, 140, 164))
            if bottom:
                strokes += self.text_in_row(bottom, (4, 4, 140, 82))
            self.put(c, strokes, 'drawn')
        for c, text in (('㎜', 'mm'), ('㎝', 'cm'), ('㎞', 'km'), ('㎎', 'mg'), ('㎏', 'kg'), ('㏄', 'cc'),
                        ('㏍', 'KK'), ('℡', 'TEL'), ('№', 'No')):
            self.put(c, self.text_in_row(text, (8, 0, 136, 167)), 'drawn')
        self.put('㎡', self.text_in_row('m', (8, 0, 100, 167)) + self.text_in_row('2', (100, 80, 140, 167)), 'drawn')
        for c, (a, b) in (('㍻', '平成'), ('㍾', '明治'), ('㍽', '大正'), ('㍼', '昭和')):
            strokes = self.text_in_row(a, (20, 86, 124, 164)) + self.text_in_row(b, (20, 4, 124, 82))
            if self.lookup(a) and self.lookup(b):
                self.put(c, strokes, 'drawn')
        for c, k in (('㊤', '上'), ('㊥', '中'), ('㊦', '下'), ('㊧', '左'), ('㊨', '右')):
            if self.lookup(k):
                self.put(c, [ring] + fit_box(self.lookup(k), (32, 36, 112, 130)), 'drawn')
        for c, k in (('㈱', '株'), ('㈲', '有'), ('㈹', '代')):
            if self.lookup(k):
                self.put(c, self.text_in_row('(', (0, 0, 36, 167)) + fit_box(self.lookup(k), (30, 30, 114, 137)) +
                         self.text_in_row(')', (108, 0, 144, 167)), 'drawn')

    def glyph(self, character):
        """(strokes, source) of a character of the table, or (None, None)."""
        if character is None:
            return None, None
        if character in self.glyphs:
            return self.glyphs[character], self.source[character]
        strokes = read_hanzi(self.hanzi_folder, character)
        if strokes:
            return strokes, 'hanzi'
        strokes = self.hershey_kanji.get(character)
        if strokes:
            return strokes, 'hershey'
        return None, None


# ---- Output --------------------------------------------------------------------------------

HEADER = '''\
// The glyphs of the built-in vector font, by glyph index (EUC-JP row
// order, canvas2d/vector_font.h).
//
// Made by data/src/font/make_vector_font.py from the Hershey fonts and
// hanzi-writer-data (data/base/fonts/FONT-SOURCES.txt): do not edit; run the
// script again instead.
#include "canvas2d/vector_font_glyphs.h"

// clang-format off
const char* const kVectorFontGlyphs[kVectorFontGlyphCount] = {
'''

FOOTER = '''\
};
// clang-format on
'''

CHUNK = 100


def render(texts, codes, characters):
    out = [HEADER]
    for index, (text, code, character) in enumerate(zip(texts, codes, characters)):
        name = character if character and character.isprintable() and not character.isspace() else ''
        out.append('    // %d 0x%04X %s\n' % (index, code, name) if name else '    // %d 0x%04X\n' % (index, code))
        chunks = [text[k:k + CHUNK] for k in range(0, len(text), CHUNK)]
        for k, chunk in enumerate(chunks):
            out.append('    "%s"%s\n' % (chunk, ',' if k == len(chunks) - 1 else ''))
    out.append(FOOTER)
    return ''.join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, '..', '..', '..', 'canvas2d', 'vector_font_glyphs.cpp'))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--hershey', required=True, help='folder of the .jhf files')
    parser.add_argument('--hanzi', required=True, help='folder of hanzi-writer-data (its <character>.json files)')
    parser.add_argument('--out', default=default_out)
    parser.add_argument('--check', action='store_true', help='compare with --out instead of writing it')
    args = parser.parse_args()

    codes = table_codes()
    font = Font(Hershey(args.hershey), args.hanzi)
    texts, characters, counts = [], [], {}
    for index, code in enumerate(codes):
        character = code_character(code)
        strokes, source = (None, None) if index == 0 else font.glyph(character)
        text = encode(strokes) if strokes else BLANK
        if text == BLANK:
            source = 'blank'
        counts[source] = counts.get(source, 0) + 1
        texts.append(text)
        characters.append(character)
    assert texts[0] == BLANK
    data = render(texts, codes, characters).encode('utf-8')
    summary = ', '.join('%s %d' % (k, counts.get(k, 0)) for k in ('hershey', 'hanzi', 'drawn', 'blank'))
    if args.check:
        with open(args.out, 'rb') as f:
            same = f.read() == data
        print('%s: %s (%s)' % (args.out, 'as made' if same else 'DIFFERS', summary))
        return 0 if same else 1
    write_whole(args.out, data)
    print('%s: %d glyphs (%s)' % (args.out, GLYPH_COUNT, summary))
    return 0


if __name__ == '__main__':
    sys.exit(main())
