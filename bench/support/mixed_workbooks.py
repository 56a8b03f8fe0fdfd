#!/usr/bin/python3
"""A varied set of spreadsheet files, like the contact sheets found on real disks, for batch
benchmarks: small, medium and a few large workbooks in every format the suite can write, with
formulas, styles, merged cells, charts, images, notes, hyperlinks, hidden sheets and filters,
plus some damaged, password-protected and empty files.

Usage: python3 bench/support/mixed_workbooks.py OUTDIR [--count N]   (python3-uno; default 450)

The same files come out every run (fixed seed), apart from what the suite itself varies:
timestamps, the salts of encrypted files and the sheet GUIDs in .xls. A hidden suite with a
private profile in a temp folder builds them over UNO and is killed at the end. Formats
without an export filter here are skipped with a note: xlsb, Lotus and Quattro are
import-only, so none are made. Excel 2003 XML (.xml), which the suite cannot write, is written
directly as text; only those files have frozen panes (a hidden view ignores freezeAtPosition).
Password-protected .xlsx use the Standard (Excel 2007) encryption, the one this suite writes.
"""
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
import zlib
from collections import Counter

try:
    import uno
except ImportError:  # a python3 without the Debian bridge (pyenv shims): use the system one
    if sys.executable != '/usr/bin/python3':
        os.execv('/usr/bin/python3', ['/usr/bin/python3'] + sys.argv)
    raise
from com.sun.star.awt import Point, Rectangle, Size
from com.sun.star.beans import NamedValue, PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.lang import Locale
from com.sun.star.table import CellAddress, CellRangeAddress

PROGRAM = '/usr/lib/libreoffice/program/soffice.bin'
SEED = 21
PIPE = 'mixedwb%d' % os.getpid()

# extension -> export filter; weights are the share of ordinary files in that format.
FORMATS = {
    'xlsx': ('Calc MS Excel 2007 XML', 24), 'ods': ('calc8', 16), 'xls': ('MS Excel 97', 15),
    'csv': ('Text - txt - csv (StarCalc)', 12), 'fods': ('OpenDocument Spreadsheet Flat XML', 5),
    'html': ('HTML (StarCalc)', 5), 'slk': ('SYLK', 3), 'dif': ('DIF', 3), 'dbf': ('dBase', 3),
    'xlsm': ('Calc MS Excel 2007 VBA XML', 3), 'ots': ('calc8_template', 2),
    'xltx': ('Calc MS Excel 2007 XML Template', 2),
}
ONE_SHEET = {'csv', 'slk', 'dif', 'dbf'}  # these filters write the first sheet only, plainly

FIRST = ['Anna', 'Ben', 'Clara', 'David', 'Emma', 'Felix', 'Greta', 'Hugo', 'Ida', 'Jonas',
         'Karin', 'Lukas', 'Mia', 'Noah', 'Olga', 'Paul', 'Rosa', 'Sven', 'Tina', 'Victor',
         'Jürgen', 'Zoë', 'Øyvind', 'Renée', 'José', 'Małgorzata', 'Ines', 'Omar', 'Yuki', 'Li']
LAST = ['Meyer', 'Schmidt', 'Novak', 'Smith', 'Garcia', 'Rossi', 'Jensen', 'Dubois', 'Kowalski',
        'Brown', 'Müller', 'Weiß', 'Ångström', 'Łukasik', 'Peña', 'Tanaka', 'Okafor', 'Berg']
COMPANY = ['Acme', 'Nordwind', 'Blue Fjord', 'Sonnen', 'Kestrel', 'Orbit', 'Lindqvist', 'Vega']
FORM = ['GmbH', 'AG', 'Ltd', 'Inc.', 'S.A.', 'KG', 'Oy', 'BV']
CITY = ['Berlin', 'Wien', 'Zürich', 'Oslo', 'Lyon', 'Kraków', 'Porto', 'Leeds', 'Malmö']
SHEET_NAMES = ['Kunden', 'Lieferanten', 'Team', 'Archiv 2019', 'Übersicht', 'Leads', 'Presse',
               'Partner', 'Intern', 'Alt', 'Newsletter', 'Vereine', 'Ärzte']
PLAIN_STEMS = ['contacts', 'customers', 'kunden', 'suppliers', 'staff', 'members', 'leads',
               'export', 'adressen', 'newsletter', 'crm_dump', 'mailing']
ODD_STEMS = ['Kundenliste Müller', 'Répertoire clients', 'Adreßbuch Straße', 'Ärzte und Kliniken',
             'Lista de contactos España', 'Список контактов', 'Ολοι οι πελάτες']
COLUMNS = ['First name', 'Last name', 'Company', 'Phone', 'E-mail', 'Since', 'Amount', 'City',
           'Remark']


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def named(name, value):
    n = NamedValue()
    n.Name, n.Value = name, value
    return n


def ascii_part(name):
    """Addresses stay ASCII, as most real ones do: strip accents, map the letters NFKD keeps."""
    name = name.translate(str.maketrans({'ø': 'o', 'Ø': 'O', 'ß': 'ss', 'ł': 'l', 'Ł': 'L'}))
    name = unicodedata.normalize('NFKD', name).encode('ascii', 'ignore').decode()
    return name.lower().replace(' ', '')


def address(rng, first, last):
    return '%s.%s%d@example%d.org' % (ascii_part(first), ascii_part(last), rng.randrange(1000),
                                      rng.randrange(1, 40))


def png(rng, width=48, height=32):
    """A small gradient PNG, made here so the set needs no image files."""
    base = [rng.randrange(256) for _ in range(3)]
    raw = b''.join(b'\0' + bytes((base[0] + x * 4) % 256 if i == 0 else
                                 (base[1] + y * 6) % 256 if i == 1 else base[2]
                                 for x in range(width) for i in range(3)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack(
            '>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2,
                                                                 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def contact_rows(rng, count, columns):
    """Rows of cell values (str or float) for the given column headers."""
    rows = []
    for _ in range(count):
        first, last = rng.choice(FIRST), rng.choice(LAST)
        mail = address(rng, first, last)
        kind = rng.random()
        if kind < 0.07:  # two addresses in one cell
            mail = '%s; %s' % (mail, address(rng, rng.choice(FIRST), last))
        elif kind < 0.14:  # text around the address
            mail = rng.choice(['Mail: %s (office)', 'privat <%s>', 'ask %s first']) % mail
        elif kind < 0.19:
            mail = ''
        values = {
            'First name': first, 'Last name': last,
            'Company': '%s %s' % (rng.choice(COMPANY), rng.choice(FORM)),
            'Phone': rng.choice(['+49 30 %07d', '(555) 01%05d', '0171 %07d']) % rng.randrange(
                10 ** 5),
            'E-mail': mail, 'Since': float(rng.randrange(32000, 45500)),
            'Amount': round(rng.uniform(-500, 25000), 2), 'City': rng.choice(CITY),
            'Remark': rng.choice(['', '', 'VIP', 'cc %s' % address(rng, first, 'office'),
                                  'call back', 'moved']),
        }
        rows.append(tuple(values[c] for c in columns))
    return rows


def col_letter(i):
    return chr(ord('A') + i)


class Builder:
    """Builds one workbook in the suite from a plan entry and stores it."""

    def __init__(self, ctx, desktop):
        self.ctx, self.desktop = ctx, desktop
        self.smgr = ctx.ServiceManager

    def build(self, entry, rng):
        doc = self.desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0,
                                                (prop('Hidden', True),))
        try:
            sheets = doc.Sheets
            names = [entry['first_sheet']] + rng.sample(SHEET_NAMES, entry['sheets'] - 1)
            sheets.getByIndex(0).Name = names[0]
            for i, name in enumerate(names[1:], 1):
                sheets.insertNewByName(name, i)
            for i, name in enumerate(names):
                rows = entry['rows'] if i == 0 else rng.randint(5, 120)
                self.fill(doc, sheets.getByIndex(i), entry, rng, rows, fancy=(i == 0))
            if entry['sheets'] > 1 and 'hidden' in entry['features']:
                sheets.getByIndex(entry['sheets'] - 1).IsVisible = False
            args = [prop('FilterName', entry['filter']), prop('Overwrite', True)]
            if entry['ext'] == 'csv':  # UTF-8; some lists use semicolons, as German exports do
                args.append(prop('FilterOptions', '%d,34,76,1' % rng.choice([44, 44, 59])))
            if entry['ext'] == 'dbf':  # the default 8-bit charset refuses names like Łukasik
                args.append(prop('FilterOptions', 'UTF-8'))
            if entry.get('password') and entry['ext'] == 'xlsx':
                # The OOXML filter ignores "Password"; it encrypts from EncryptionData, and in
                # this version only with the Standard (Excel 2007) engine.
                data = (named('OOXPassword', 'geheim'), named('CryptoType', 'Standard'))
                args.append(prop('EncryptionData',
                                 uno.Any('[]com.sun.star.beans.NamedValue', data)))
            elif entry.get('password'):
                args.append(prop('Password', 'geheim'))
            doc.storeToURL(uno.systemPathToFileUrl(entry['path']), tuple(args))
        finally:
            doc.close(True)

    def fill(self, doc, sheet, entry, rng, count, fancy):
        feats = entry['features'] if fancy else set()
        columns = entry['columns'] if fancy else rng.sample(COLUMNS[:5], rng.randint(3, 5))
        top = 1 if 'title' in feats else 0  # a merged title row above the header
        data = [tuple(columns)] + contact_rows(rng, count, columns)
        width = len(columns)
        sheet.getCellRangeByPosition(0, top, width - 1, top + count).setDataArray(data)
        last = top + count  # 0-based row of the last data row
        if 'title' in feats:
            title = sheet.getCellRangeByPosition(0, 0, min(width, 4) - 1, 0)
            title.merge(True)
            sheet.getCellByPosition(0, 0).String = 'Kontaktliste %d' % rng.randint(2015, 2024)
            title.CharHeight, title.CharWeight = 16.0, 150.0
            sheet.Rows.getByIndex(0).Height = 900
        if 'formulas' in feats and count <= 5000:
            # Addresses that exist only as formula results, and a SUM under the amounts.
            sheet.getCellByPosition(width, top).String = 'Login'
            cells = sheet.getCellRangeByPosition(width, top + 1, width, last)
            cells.setFormulaArray(tuple(
                ('=LOWER(A%d)&"."&LOWER(B%d)&"@example.com"' % (r + 1, r + 1),)
                for r in range(top + 1, last + 1)))
        if 'Amount' in columns and entry['ext'] not in ('dbf', 'dif', 'slk') and count < 20000:
            amount = col_letter(columns.index('Amount'))
            sheet.getCellByPosition(columns.index('Amount'), last + 1).Formula = \
                '=SUM(%s%d:%s%d)' % (amount, top + 2, amount, last + 1)
        self.number_formats(doc, sheet, columns, top, last + 1, rng)
        if not feats:
            return
        self.decorate(doc, sheet, entry, feats, rng, columns, top, last)

    def number_formats(self, doc, sheet, columns, top, last, rng):
        formats = doc.NumberFormats
        for name, choices in (('Since', ['YYYY-MM-DD', 'DD.MM.YYYY', 'MM/DD/YY']),
                              ('Amount', ['#,##0.00', '0.00%', '[$€-407] #,##0.00'])):
            if name in columns:
                code = rng.choice(choices)
                key = formats.queryKey(code, Locale(), False)
                if key == -1:
                    key = formats.addNew(code, Locale())
                i = columns.index(name)
                sheet.getCellRangeByPosition(i, top + 1, i, last).NumberFormat = key

    def decorate(self, doc, sheet, entry, feats, rng, columns, top, last):
        width = len(columns)
        if 'styles' in feats:  # a named cell style on the header, fonts and colours in the body
            styles = doc.StyleFamilies.getByName('CellStyles')
            if not styles.hasByName('Kopf'):
                style = doc.createInstance('com.sun.star.style.CellStyle')
                styles.insertByName('Kopf', style)
                style.CharWeight, style.CellBackColor = 150.0, rng.choice([0xDDEEFF, 0xFFE4B5])
                style.CharFontName = rng.choice(['DejaVu Sans', 'Liberation Serif'])
            sheet.getCellRangeByPosition(0, top, width - 1, top).CellStyle = 'Kopf'
            body = sheet.getCellRangeByPosition(0, top + 1, 1, min(last, top + 40))
            body.CharColor, body.CharPosture = rng.choice([0x333399, 0x990000]), 2  # italic
            for i in range(width):
                sheet.Columns.getByIndex(i).Width = rng.choice([2000, 2600, 3500, 5200])
            sheet.Rows.getByIndex(top).Height = 700
        if 'merged' in feats and last - top > 6:
            sheet.getCellRangeByPosition(width - 1, top + 2, width - 1, top + 4).merge(True)
        if 'notes' in feats:
            for _ in range(rng.randint(1, 5)):
                where = CellAddress(0, rng.randrange(width), rng.randint(top + 1, last))
                sheet.Annotations.insertNew(where, rng.choice(
                    ['checked', 'new address from fair', 'duplicate? see %s' %
                     address(rng, rng.choice(FIRST), rng.choice(LAST))]))
        if 'links' in feats and 'E-mail' in columns:
            # Both kinds a reader meets: a URL field in the text and a HYPERLINK formula.
            col = columns.index('E-mail')
            for r in range(top + 1, min(last, top + 8) + 1):
                cell = sheet.getCellByPosition(col, r)
                if '@' not in cell.String or ' ' in cell.String:
                    continue
                if r % 2:
                    cell.Formula = '=HYPERLINK("mailto:%s";"%s")' % (cell.String, cell.String)
                else:
                    field = doc.createInstance('com.sun.star.text.TextField.URL')
                    field.URL, field.Representation = 'mailto:' + cell.String, cell.String
                    cell.String = ''
                    cell.insertTextContent(cell.createTextCursor(), field, False)
        if 'chart' in feats and 'Amount' in columns:
            i = columns.index('Amount')
            source = CellRangeAddress(sheet.RangeAddress.Sheet, i, top, i, min(last, top + 30))
            sheet.Charts.addNewByName('Chart%d' % rng.randrange(100),
                                      Rectangle(12000, 1000, 12000, 7000), (source,), True, False)
        if 'image' in feats:
            stream = self.smgr.createInstanceWithArgumentsAndContext(
                'com.sun.star.io.SequenceInputStream', (uno.ByteSequence(png(rng)),), self.ctx)
            provider = self.smgr.createInstanceWithContext('com.sun.star.graphic.GraphicProvider',
                                                           self.ctx)
            shape = doc.createInstance('com.sun.star.drawing.GraphicObjectShape')
            sheet.DrawPage.add(shape)
            shape.Graphic = provider.queryGraphic((prop('InputStream', stream),))
            shape.Size, shape.Position = Size(2400, 1600), Point(rng.randint(9000, 20000), 300)
        if 'autofilter' in feats:
            # The sheet's own unnamed range: the xlsx and xls exports skip named ones' buttons.
            tab = sheet.RangeAddress.Sheet
            ranges = doc.getPropertyValue('UnnamedDatabaseRanges')
            ranges.setByTable(CellRangeAddress(tab, 0, top, width - 1, last))
            ranges.getByTable(tab).AutoFilter = True


def spreadsheet_ml(entry, rng):
    """Excel 2003 XML, which the suite reads but cannot write: text made here."""
    esc = lambda s: s.replace('&', '&amp;').replace('<', '&lt;').replace('"', '&quot;')
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<?mso-application progid="Excel.Sheet"?>\n'
           '<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" '
           'xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">\n'
           '<Styles><Style ss:ID="h"><Font ss:Bold="1"/></Style></Styles>\n']
    for s in range(entry['sheets']):
        columns = entry['columns']
        out.append('<Worksheet ss:Name="%s"><Table>\n<Row>' % esc(
            entry['first_sheet'] if s == 0 else SHEET_NAMES[s]))
        out += ['<Cell ss:StyleID="h"><Data ss:Type="String">%s</Data></Cell>' % esc(c)
                for c in columns + ['Login']]
        out.append('</Row>\n')
        for row in contact_rows(rng, entry['rows'] if s == 0 else 20, columns):
            out.append('<Row>')
            for value in row:
                kind = 'Number' if isinstance(value, float) else 'String'
                link = ' ss:HRef="mailto:%s"' % esc(value) if ('@' in str(value) and
                                                             ' ' not in str(value)) else ''
                out.append('<Cell%s><Data ss:Type="%s">%s</Data></Cell>' % (
                    link, kind, esc(str(value))))
            # The formula builds an address from the first column (R1C1 references).
            out.append('<Cell ss:Formula="=LOWER(RC1)&amp;&quot;@example.com&quot;">'
                       '<Data ss:Type="String"></Data>'
                       '<Comment><Data>made by formula</Data></Comment></Cell></Row>\n')
        # Frozen panes live here only: freezeAtPosition does nothing in a hidden view.
        out.append('</Table><WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">'
                   '%s</WorksheetOptions></Worksheet>\n' % (
                       '<FreezePanes/><FrozenNoSplit/><SplitHorizontal>1</SplitHorizontal>'
                       '<TopRowBottomPane>1</TopRowBottomPane><ActivePane>2</ActivePane>'
                       if s == 0 else '<Visible>SheetHidden</Visible>'
                       if s == entry['sheets'] - 1 else ''))
    out.append('</Workbook>\n')
    return ''.join(out)


def plan(count, available):
    """Every file's name, format, size and features; decided up front from the seed alone."""
    rng = random.Random(SEED)
    exts = [e for e in FORMATS if e in available]
    weights = [FORMATS[e][1] for e in exts]
    n_damaged, n_locked = max(3, count * 3 // 100), max(2, count * 2 // 100)
    n_xml, n_large, n_medium = max(3, count // 80), max(1, count // 150), count // 9
    large = {count - 2 - k * (count // n_large) for k in range(n_large)}  # spread, at the end
    entries = []
    for i in range(count - 1):  # one slot is the empty file
        entry = {'index': i, 'features': set()}
        if i < n_damaged:
            entry['damage'] = ['half', 'half', 'zipmember', 'overwrite'][i % 4]
            entry['ext'] = {'half': rng.choice(['xlsx', 'ods']), 'zipmember': rng.choice(
                ['xlsx', 'ods']), 'overwrite': 'xls'}[entry['damage']]
        elif i < n_damaged + n_locked:
            entry['ext'], entry['password'] = ['ods', 'xlsx', 'xls'][i % 3], True
        elif i < n_damaged + n_locked + n_xml:
            entry['ext'] = 'xml'
        elif i in large:  # the few big ones in the formats big exports usually come in
            entry['ext'] = ['xlsx', 'csv', 'ods', 'xls'][len([j for j in large if j < i]) % 4]
        else:
            entry['ext'] = rng.choices(exts, weights)[0]
        size = rng.random()
        if i in large:
            entry['rows'], width = 20000, rng.randint(4, 6)
        elif size < n_medium / count:
            entry['rows'], width = rng.randint(1000, 5000), rng.randint(4, 7)
        else:
            entry['rows'], width = rng.randint(10, 300), rng.randint(3, 9)
        # Names and addresses first, the rest in the usual order, trimmed to the width.
        extra = rng.sample(COLUMNS[2:4] + COLUMNS[5:], width - 3)
        entry['columns'] = COLUMNS[:2] + ['E-mail'] + [c for c in COLUMNS if c in extra]
        one = entry['ext'] in ONE_SHEET
        entry['sheets'] = 1 if one else rng.choice([1, 1, 1, 2, 2, 3, 4, rng.randint(5, 12)])
        if entry['rows'] >= 20000:
            entry['sheets'] = 1
        elif not one:
            for feat, share in (('styles', .5), ('formulas', .5), ('title', .25), ('merged', .3),
                                ('notes', .25), ('links', .25), ('chart', .04), ('image', .05),
                                ('hidden', .3), ('autofilter', .15)):
                if rng.random() < share:
                    entry['features'].add(feat)
            if entry['ext'] == 'html':  # its export writes pictures as extra files beside it
                entry['features'] -= {'chart', 'image'}
            if 'chart' in entry['features'] and 'Amount' not in entry['columns']:
                entry['columns'].append('Amount')
        elif entry['ext'] == 'csv' and rng.random() < .4:
            entry['features'].add('formulas')  # stored as their results
        entry['first_sheet'] = rng.choice(['Kontakte', 'Contacts', 'Sheet1', 'Tabelle1', 'Liste'])
        stem = (rng.choice(ODD_STEMS) + ' %d' if rng.random() < .05 else
                rng.choice(PLAIN_STEMS) + '_%04d') % i
        entry['name'] = '%s.%s' % (stem, entry['ext'])
        entries.append(entry)
    return entries


def damage(path, kind, rng):
    """Faults seen on real disks: cut-off downloads, overwritten sectors, a broken zip member."""
    data = bytearray(open(path, 'rb').read())
    if kind == 'half':
        data = data[:len(data) // 2]
    elif kind == 'overwrite':
        middle = len(data) // 2
        data[middle:middle + 2048] = bytes(rng.randrange(256) for _ in range(2048))
    else:
        import zipfile
        with zipfile.ZipFile(path) as z:
            info = next(i for i in z.infolist() if i.filename in (
                'content.xml', 'xl/worksheets/sheet1.xml'))
        # The member's data follows its local header (30 bytes, name, extra field).
        name_len, extra_len = struct.unpack('<HH', data[info.header_offset + 26:
                                                        info.header_offset + 30])
        start = info.header_offset + 30 + name_len + extra_len + info.compress_size // 3
        data[start:start + 64] = bytes(rng.randrange(256) for _ in range(64))
    open(path, 'wb').write(bytes(data))


def start_suite(profile):
    pipe = PIPE
    args = [PROGRAM, '-env:UserInstallation=' + uno.systemPathToFileUrl(profile), '--headless',
            '--invisible', '--norestore', '--nologo', '--nodefault',
            '--accept=pipe,name=%s;urp;' % pipe]
    # A process group of its own, so that killing it takes every helper along.
    # SAL_RAND_REPEATABLE seeds the suite's own generator (chart axis ids and the like).
    start = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                 env=dict(os.environ, SAL_RAND_REPEATABLE='1'))
    proc = subprocess.Popen(args, **start)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        'com.sun.star.bridge.UnoUrlResolver', local)
    deadline = time.monotonic() + 60
    while True:
        try:
            ctx = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            return proc, ctx
        except NoConnectException:
            if time.monotonic() > deadline:
                raise
            if proc.poll() is not None:  # a fresh profile's first start ends with 81: again
                proc = subprocess.Popen(args, **start)
            time.sleep(0.1)


def export_filters(ctx):
    factory = ctx.ServiceManager.createInstanceWithContext(
        'com.sun.star.document.FilterFactory', ctx)
    found = set()
    for ext, (name, _) in FORMATS.items():
        if factory.hasByName(name):
            flags = {p.Name: p.Value for p in factory.getByName(name)}.get('Flags', 0)
            if flags & 2:  # EXPORT
                found.add(ext)
                continue
        print('note: no export filter "%s" here, no .%s files' % (name, ext))
    return found


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith('-'):
        sys.exit(__doc__)
    outdir, count = os.path.abspath(args[0]), 450
    if '--count' in args:
        count = int(args[args.index('--count') + 1])
    os.makedirs(outdir, exist_ok=True)
    began = time.monotonic()
    temp = tempfile.mkdtemp(prefix='mixedwb-')
    proc, ended = None, False
    try:
        proc, ctx = start_suite(os.path.join(temp, 'profile'))
        desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
        builder = Builder(ctx, desktop)
        entries = plan(count, export_filters(ctx))
        for entry in entries:
            rng = random.Random('%d-%d' % (SEED, entry['index']))
            entry['path'] = os.path.join(outdir, entry['name'])
            if entry['ext'] == 'xml':
                with open(entry['path'], 'w', encoding='utf-8') as f:
                    f.write(spreadsheet_ml(entry, rng))
                continue
            entry['filter'] = FORMATS[entry['ext']][0]
            builder.build(entry, rng)
            if 'damage' in entry:
                damage(entry['path'], entry['damage'], rng)
        open(os.path.join(outdir, 'leer.xlsx'), 'wb').close()
        # A suite that ends itself removes its pipe's socket; a killed one leaves it behind.
        ended = desktop.terminate()
    finally:
        if proc:  # the whole group, even when the suite has ended: helpers may linger
            try:
                proc.wait(timeout=10 if ended else 0)
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
        shutil.rmtree(temp, ignore_errors=True)
    sizes = Counter()
    kinds = Counter()
    for entry in entries + [{'name': 'leer.xlsx', 'ext': 'xlsx', 'empty': True}]:
        path = os.path.join(outdir, entry['name'])
        kinds[entry['ext']] += 1
        sizes[entry['ext']] += os.path.getsize(path)
    for ext in sorted(kinds, key=lambda e: -kinds[e]):
        print('%-5s %4d files %10d bytes' % (ext, kinds[ext], sizes[ext]))
    print('of them: %d damaged, %d with password, 1 empty, %d large (20000 rows)' % (
        sum('damage' in s for s in entries), sum(bool(s.get('password')) for s in entries),
        sum(s['rows'] >= 20000 for s in entries)))
    print('total %d files, %d bytes, %.0f s' % (sum(kinds.values()), sum(sizes.values()),
                                               time.monotonic() - began))


if __name__ == '__main__':
    main()
