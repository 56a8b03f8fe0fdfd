#!/usr/bin/python3
"""Writes the small workbooks that unpack into huge ones (tests/data/hostile):

  rows-bomb.ods     - one row of 1,024 cells holding an address, repeated over every row of
                      the sheet: about a billion cells for the suite to build.
  long-text-bomb.ods - one 20,000-character text (an address at its end) repeated over
                      100,000 rows: 2 billion characters to hand over.
  shared-text-bomb.xlsx - 300,000 cells all pointing at one shared 10,000-character text.

Usage: make-bomb-fixtures.py OUTDIR
"""
import os
import sys
import zipfile

ODS_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
ODS_MANIFEST = '''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
'''


def write_zip(path, parts):
    with zipfile.ZipFile(path, 'w') as z:
        for name, data in parts:
            # The ODF mimetype entry comes first and is stored, as the format asks.
            method = zipfile.ZIP_STORED if name == 'mimetype' else zipfile.ZIP_DEFLATED
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data, compresslevel=9)


def ods(path, table_xml):
    content = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<office:document-content %s office:version="1.3"><office:body>'
               '<office:spreadsheet>%s</office:spreadsheet></office:body>'
               '</office:document-content>\n' % (ODS_NS, table_xml))
    write_zip(path, [('mimetype', 'application/vnd.oasis.opendocument.spreadsheet'),
                     ('META-INF/manifest.xml', ODS_MANIFEST), ('content.xml', content)])


def rows_bomb(path):
    ods(path, '<table:table table:name="Rows">'
              '<table:table-column table:number-columns-repeated="1024"/>'
              '<table:table-row table:number-rows-repeated="1048576">'
              '<table:table-cell table:number-columns-repeated="1024" office:value-type="string">'
              '<text:p>rows@bomb.example</text:p></table:table-cell></table:table-row>'
              '</table:table>')


def long_text_bomb(path):
    text = 'x' * (20000 - len('long@bomb.example') - 1) + ' long@bomb.example'
    ods(path, '<table:table table:name="Long">'
              '<table:table-column/>'
              '<table:table-row table:number-rows-repeated="100000">'
              '<table:table-cell office:value-type="string"><text:p>%s</text:p>'
              '</table:table-cell></table:table-row></table:table>' % text)


def shared_text_bomb(path):
    text = 'y' * (10000 - len('shared@bomb.example') - 1) + ' shared@bomb.example'
    rows = []
    for r in range(1, 3001):
        rows.append('<row r="%d">%s</row>' % (r, '<c t="s"><v>0</v></c>' * 100))
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<sheetData>%s</sheetData></worksheet>' % ''.join(rows))
    main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
    pkg = 'http://schemas.openxmlformats.org/package/2006/relationships'
    ct = 'application/vnd.openxmlformats-officedocument.spreadsheetml'
    write_zip(path, [
        ('[Content_Types].xml',
         '<?xml version="1.0" encoding="UTF-8"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Override PartName="/xl/workbook.xml" ContentType="%s.sheet.main+xml"/>'
         '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%s.worksheet+xml"/>'
         '<Override PartName="/xl/sharedStrings.xml" ContentType="%s.sharedStrings+xml"/></Types>'
         % (ct, ct, ct)),
        ('_rels/.rels',
         '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="%s">'
         '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>'
         % (pkg, rel)),
        ('xl/workbook.xml',
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="%s" xmlns:r="%s">'
         '<sheets><sheet name="Shared" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel)),
        ('xl/_rels/workbook.xml.rels',
         '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="%s">'
         '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
         '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>'
         % (pkg, rel, rel)),
        ('xl/sharedStrings.xml',
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="%s" count="300000" '
         'uniqueCount="1"><si><t>%s</t></si></sst>' % (main, text)),
        ('xl/worksheets/sheet1.xml', sheet),
    ])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rows_bomb(os.path.join(out, 'rows-bomb.ods'))
    long_text_bomb(os.path.join(out, 'long-text-bomb.ods'))
    shared_text_bomb(os.path.join(out, 'shared-text-bomb.xlsx'))


if __name__ == '__main__':
    main()
