#!/usr/bin/env python3
"""Writes a workbook that takes the suite a long time to load: ROWS rows of COLUMNS texts, an
address in the first cell of every 1000th row. Usage: make-slow-workbook.py OUT.ods ROWS COLUMNS"""
import sys
import zipfile

out, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')


def content():
    yield ('<?xml version="1.0" encoding="UTF-8"?>\n'
           f'<office:document-content {ns} office:version="1.2"><office:body>'
           '<office:spreadsheet><table:table table:name="Data">\n')
    for r in range(rows):
        cells = []
        for c in range(columns):
            text = f"row{r}@slow.example" if c == 0 and r % 1000 == 0 else f"cell {r} {c} text"
            cells.append('<table:table-cell office:value-type="string">'
                         f'<text:p>{text}</text:p></table:table-cell>')
        yield '<table:table-row>' + ''.join(cells) + '</table:table-row>\n'
    yield '</table:table></office:spreadsheet></office:body></office:document-content>\n'


manifest = ('<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
            'manifest:version="1.2"><manifest:file-entry manifest:full-path="/" '
            'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
            '<manifest:file-entry manifest:full-path="content.xml" '
            'manifest:media-type="text/xml"/></manifest:manifest>\n')
with zipfile.ZipFile(out, 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
    z.writestr('META-INF/manifest.xml', manifest, compress_type=zipfile.ZIP_DEFLATED)
    info = zipfile.ZipInfo('content.xml', date_time=(2024, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    with z.open(info, 'w', force_zip64=True) as f:
        for piece in content():
            f.write(piece.encode())
