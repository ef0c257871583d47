#!/usr/bin/env python3
"""Writes small valid inputs for every fuzz target: OUT/<target>/...

Usage: fuzz/make_seeds.py OUT [--vamo2dgen PATH] [--drawing PATH]

--vamo2dgen (the program of a Release build) writes middle files from parts
of the bundled example's description; --drawing adds a drawing file with
its appendix (the example drawing that vamo3d writes without DISPLAY).
"""
import argparse
import os
import re
import struct
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, 'tests', 'store', 'fixtures')
STORE_TARGETS = ('store_read', 'store_load', 'store_rewrite', 'drawing_file', 'drawing_open')

GEN1 = (b"START ENTITY\nTYPE system.0\nN00000005\nL3\nS1\nEND HEADER\n"
        b"START SUBRECORD\nTYPE loc\nSTART DATA\nREAL 1.5\nR2\nR3\nEND DATA\nEND SUBRECORD\n"
        b"ES\nCsystem.0\nN00000006\nL2\nEH\nSS\nCint\nDS\nI4\nDE\nSE\nSS\nCstring\nDS\nSTRING two words\nDE\nSE\n"
        b"SS\nCmodelno\nDS\nHEX 0x1f\nDE\nSE\nES\nCkan.1\nN00000008\nEH\nSS\nCloc\nDS\nR8\nR9\nR10\nDE\nSE\n")
GEN0 = (b"entity mode=1 modeno=2 del=0 no=7 layer=3 type=system.0 stat=1\n"
        b"record size=32 type=ppoint data=1 105 3 1.0 2.0 3.0\n"
        b"record size=24 type=loc data=1.5 -2 3e1\n"
        b"record size=1 type=string data=two words \n"
        b"entity mode=1 modeno=1 del=0 no=8 layer=1 type=system.0\n"
        b"record size=72 type=pline data=1ff 2 3 80000 1 2 3 4 5 6\n"
        b"record size=3 type=entitymask data=0aff017f\n")
HANDOVER_TABLES = ('Youto.tb', 'YoutoType.tb', 'KanSize.tb', 'Kanzai.tb', 'utypchg.tb', 'BuzaiClass.tb',
                   'VamoHansouBuzai.tb', 'VamoKanYoutoKigou.tb', 'VamoYouto.tb', 'Tugite.tb')


def put(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def store_seeds(out, drawing):
    plain = read(os.path.join(FIXTURES, 'every_kind_plain.db'))
    head, body = plain[:128], plain[128:]
    # Files of a few KB, split at entity boundaries.
    chunks, current = [], b''
    for part in (p for p in re.split(rb'(?m)^(?=ES\n)', body) if p):
        if current and len(current) + len(part) > 1500:
            chunks.append(current)
            current = b''
        current += part
    if current:
        chunks.append(current)
    seeds = {'plain%02d.db' % i: head + c for i, c in enumerate(chunks)}
    seeds['packed.db'] = read(os.path.join(FIXTURES, 'every_kind_packed.db'))
    seeds['gen1.db'] = GEN1
    seeds['gen0.db'] = GEN0
    if drawing:
        seeds['drawing.db'] = read(drawing)
    for target in STORE_TARGETS:
        for name, data in seeds.items():
            put(out, target, name, data)
    journal = read(os.path.join(FIXTURES, 'every_kind_journal.tmp'))
    current, k = b'', 0
    for line in journal[128:].split(b'\n'):
        current += line + b'\n'
        if len(current) > 2000:
            put(out, 'store_journal', 'j%02d.tmp' % k, journal[:128] + current)
            current, k = b'', k + 1
    put(out, 'store_journal', 'j%02d.tmp' % k, journal[:128] + current)
    packed = [seeds['packed.db']] + ([seeds['drawing.db']] if drawing else [])
    for i, data in enumerate(packed):
        at = data.index(b'Packed 1.00\n') + 14
        length, code = data[at:at + 4], data[at + 4:]
        put(out, 'lzhuf', 'code%d' % i, length + b'\x50' + code[:3000])
        put(out, 'lzhuf', 'code%d_whole' % i, length + b'\x07' + code)


def middle_seeds(out, vamo2dgen):
    desc = os.path.join(ROOT, 'data', 'base', 'examples', 'office-floor', 'office-2f.desc')
    with open(desc, encoding='utf-8') as f:
        lines = [l for l in f.read().split('\n') if not l.startswith('include')]
    figures = [i for i, l in enumerate(lines) if l.startswith('figure')]
    ends = [i for i, l in enumerate(lines) if l.startswith('end')]
    with tempfile.TemporaryDirectory() as scratch:
        for k, first in enumerate(range(0, len(figures), max(1, len(figures) // 12))):
            last = figures[min(first + 2, len(figures) - 1)]
            end = next(i for i in ends if i > last)
            text = '\n'.join(lines[:figures[0]] + lines[figures[first]:end + 1]) + '\n'
            with open(os.path.join(scratch, 'part.desc'), 'w', encoding='utf-8') as f:
                f.write(text)
            if subprocess.run([vamo2dgen, os.path.join(scratch, 'part.desc'), scratch],
                              capture_output=True).returncode == 0:
                put(out, 'middle_file', 'm%02d.mid' % k, read(os.path.join(scratch, 'office-2f.mid')))
    put(out, 'startup_info', 'vamo.ini', read(os.path.join(os.path.dirname(desc), 'handover', 'vamo.ini')))


def tiff(width, height, bits, rows, photometric=0):
    """An uncompressed one-strip TIFF (little-endian) of the given rows."""
    pixels = b''.join(rows)
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1), (262, 3, 1, photometric),
               (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, height), (279, 4, 1, len(pixels)), (282, 5, 1, 0),
               (283, 5, 1, 0), (296, 3, 1, 2)]
    ifd_size = 2 + 12 * len(entries) + 4
    rational_at = 8 + ifd_size
    pixels_at = rational_at + 8
    out = b''
    for tag, kind, count, value in entries:
        if tag == 273:
            value = pixels_at
        elif tag in (282, 283):
            value = rational_at
        out += struct.pack('<HHI', tag, kind, count) + (struct.pack('<HH', value, 0) if kind == 3 else
                                                         struct.pack('<I', value))
    return (b'II*\x00' + struct.pack('<I', 8) + struct.pack('<H', len(entries)) + out + struct.pack('<I', 0) +
            struct.pack('<II', 200, 1) + pixels)


def text(value):
    data = value.encode('cp932') if isinstance(value, str) else value
    return bytes([len(data)]) + data


def small_seeds(out):
    for target, message in (('a', (b'APP_VAMO_3D:3DVIEW', b'C:\\work\\a.db')), ('b', (b'APP_VAMO_2D:BASEPOINT', b'')),
                            ('c', (b'', b'x' * 100))):
        put(out, 'link_message', target, struct.pack('<II', len(message[0]), len(message[1])) + message[0] + message[1])

    def file_record(tag, content):
        return text(tag) + struct.pack('<Q', len(content)) + content

    records = [file_record('table\\Youto.tb', b'1,2,3\r\n'), file_record('<TempFolder>\\a.txt', b'abc'),
               file_record('<UserBuzaiFolder>\\sub\\p.db', b'CAD database Ver.2\n'),
               text('<Simple2:i>Key1') + struct.pack('<I', 7), text('<Simple2:t>Key2') + text('text'),
               text('<Simple2:d>Key3') + struct.pack('<d', 2.5), text('table\\*.bak<delete>')]
    header = struct.pack('<II', 0x08000000, 1) + text('設定\r\nSettings\r\n')
    put(out, 'user_settings', 'full.ust', header + b''.join(records))
    put(out, 'user_settings', 'old.ust', struct.pack('<II', 0x07000000, 0) + text('old') + file_record('x.txt', b'1'))
    wide = '説明'.encode('utf-16-le')
    put(out, 'user_settings', 'wide.ust',
        struct.pack('<II', 0x08000000, 0) + b'\xff\xfe\xff' + bytes([len(wide) // 2]) + wide)
    dump = (b'[registry]\r\nS5=s:C:\\data\r\n[Ini]\r\nBuzaiFolderUse=s:1\r\nName=b: 41 0a 42\r\n'
            b'[Smp]\r\nA=s:1\r\n[Smp2]\r\nKey=s:v\r\n[Def]\r\nD1=s:x\r\n')
    put(out, 'settings_dump', 'crlf.txt', dump)
    put(out, 'settings_dump', 'lf.txt', dump.replace(b'\r\n', b'\n'))
    put(out, 'startup_info', 'full.ini',
        b'MiddleFilePath=/tmp/x/\nMiddleFileName=m.mid\nZumenID=42\nZumenFileName=plan.dwg\nSheet1=1F\n'
        b'Point1=1.5,2\nPoint3=10,20\nSkyHigh=3\nAction=REP\nDelList=/tmp/d.lst\nErrorMsg=*a<br>b\n')
    for i, value in enumerate((b'\x001,3-5', b'\x00kan.1-kan.4', b'\x01EG1pipe', b'\x0075-', b'\x021-10,!3-4')):
        put(out, 'class_table', 'l%d' % i, value)
    put(out, 'raster_image', 'bilevel.tif', tiff(16, 4, 1, [b'\xf0\x0f', b'\x0f\xf0', b'\xff\x00', b'\x00\xff']))
    put(out, 'raster_image', 'grey.tif', tiff(4, 2, 8, [b'\x00\x40\x80\xff', b'\xff\x80\x40\x00'], 1))
    for i, name in enumerate(HANDOVER_TABLES):
        path = os.path.join(ROOT, 'data', 'base', 'table', name)
        if os.path.exists(path):
            put(out, 'handover_tables', '%02d' % i, bytes([i]) + read(path)[:12000])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('out')
    parser.add_argument('--vamo2dgen')
    parser.add_argument('--drawing')
    args = parser.parse_args()
    store_seeds(args.out, args.drawing)
    small_seeds(args.out)
    if args.vamo2dgen:
        middle_seeds(args.out, args.vamo2dgen)


if __name__ == '__main__':
    main()
