#!/usr/bin/env python3
"""Writes the sample workbooks shipped beside the program (resources/beside-program/Samples).

Each workbook is written as flat ODF XML and converted by a headless LibreOffice with a
private profile. All names and addresses are made up; the domains are reserved examples.
Usage: make-samples.py OUTPUT_FOLDER
"""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body>
  <office:spreadsheet>
"""
TAIL = """  </office:spreadsheet>
 </office:body>
</office:document>
"""


def cell(value):
    if value is None or value == "":
        return "<table:table-cell/>"
    if isinstance(value, (int, float)):
        return (f'<table:table-cell office:value-type="float" office:value="{value}">'
                f"<text:p>{value}</text:p></table:table-cell>")
    # Separate lines of one cell are separate paragraphs.
    paras = "".join(f"<text:p>{escape(line)}</text:p>" for line in str(value).split("\n"))
    return f'<table:table-cell office:value-type="string">{paras}</table:table-cell>'


def sheet(name, rows, top=0, left=0):
    out = [f'   <table:table table:name="{escape(name)}">']
    if left:
        out.append(f'    <table:table-column table:number-columns-repeated="{left}"/>')
    width = max((len(r) for r in rows), default=0)
    if width:
        out.append(f'    <table:table-column table:number-columns-repeated="{width}"/>')
    if top:
        out.append(f'    <table:table-row table:number-rows-repeated="{top}"><table:table-cell/></table:table-row>')
    for r in rows:
        lead = f'<table:table-cell table:number-columns-repeated="{left}"/>' if left else ""
        out.append("    <table:table-row>" + lead + "".join(cell(v) for v in r) + "</table:table-row>")
    if not rows:
        out.append("    <table:table-row><table:table-cell/></table:table-row>")
    out.append("   </table:table>")
    return "\n".join(out) + "\n"


def workbook(sheets):
    return HEAD + "".join(sheet(*s) for s in sheets) + TAIL


FIRST = ["Ann", "Bruno", "Chidi", "Dagny", "Emeka", "Farah", "Goran", "Hana", "Ivo", "Jude",
         "Kalani", "Lior", "Mireille", "Nuno", "Odile", "Pavel", "Quinn", "Rosa", "Sami", "Tove"]
LAST = ["Albrecht", "Bakker", "Castillo", "Duarte", "Eklund", "Fontaine", "Grieve", "Haddad",
        "Ito", "Jovanovic", "Kowal", "Lindqvist", "Moreau", "Nakamura", "Okafor", "Petrov",
        "Quist", "Rahman", "Sato", "Tanaka"]
DOMAINS = ["example.com", "example.org", "example.net"]


def person(i):
    f, l = FIRST[i % len(FIRST)], LAST[(i * 7) % len(LAST)]
    return f, l, f"{f.lower()}.{l.lower()}@{DOMAINS[i % 3]}"


BOOKS = {
    "Customer Contacts": [
        ("Customers",
         [["Name", "Company", "E-mail", "Phone", "Since"]] +
         [[f"{f} {l}", f"{l} Trading", mail, f"+1 555 01{i:02d}", 2015 + i % 9]
          for i, (f, l, mail) in enumerate(person(i) for i in range(12))]),
        ("Suppliers",
         [["Supplier", "Contact"],
          ["Northwind Paper", "Ruth Okafor <ruth.okafor@example.com>"],
          ["Blue Harbour Inks", '"Accounts" <accounts@blueharbour.example.net>'],
          ["Kestrel Freight", "<dispatch@kestrel.example.org>"],
          ["Lumen Office", "Sales Desk <SALES@lumen.example.com>, Support <support@lumen.example.com>"]]),
        ("Notes",
         [["Date", "Note"],
          ["2024-03-02", "Write to orders@example.org."],
          ["2024-03-09", "Copy both: ann.albrecht@example.com; legal@example.net"],
          ["2024-04-11", "No address here, only a price: 12.50 @ unit"],
          ["2024-05-20", "Ask (bruno.moreau@example.org) or [hana.quist@example.com] about it!"]]),
    ],
    "Event Signups": [
        ("Day 1",
         [["Session", "Attendees"],
          ["Opening", "chidi.eklund@example.net\nDagny.Nakamura@Example.org\nemeka.tanaka@example.com"],
          ["Workshop A", "farah.ito@example.com\tgoran.kowal@example.org"],
          ["Workshop B", "Ann@Example.com"]],
         4, 2),
        ("Day 2",
         [["Session", "Attendees"],
          ["Panel", "ann@example.com\nANN@EXAMPLE.COM"],
          ["Closing", "dagny.nakamura@example.org emeka.tanaka@example.com"],
          ["Dinner", "ivo.rahman@example.net, jude.sato@example.org"]]),
        ("Rooms", [["Room", "Seats"], ["Aula", 120], ["Lab 2", 24]]),
    ],
    "Newsletter": [
        ("Subscribers",
         [["E-mail", "Joined", "Topics"]] +
         [[person(i)[2], f"2023-{1 + i % 12:02d}-15", "news; offers" if i % 2 else "news"]
          for i in range(30)]),
        ("Bounced",
         [["Address", "Reason"],
          ["old.mailbox@example.com", "mailbox full"],
          ["not-an-address@", "invalid"],
          ["lior.petrov@example.org", "host unknown"]]),
        ("Empty", []),
    ],
}
XLSX_BOOK = {
    "Club Members": [
        ("Members",
         [["Member", "Contact"]] +
         [[f"{f} {l}", f"{f} {l} <{mail}>" if i % 2 else mail]
          for i, (f, l, mail) in enumerate(person(i + 40) for i in range(10))]),
        ("Committee",
         [["Role", "Holder"],
          ["Chair", "Mireille Moreau\nmireille.moreau@example.org"],
          ["Treasurer", "Nuno.Duarte@Example.net; nuno.duarte@example.net"],
          ["Secretary", "odile.grieve@example.com."]]),
    ],
}


def convert(folder, fods, target, out):
    with tempfile.TemporaryDirectory(prefix="tsl-samples-profile-") as profile:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                        "--convert-to", target, "--outdir", out, fods],
                       check=True, stdout=subprocess.DEVNULL, cwd=folder, timeout=300)


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for books, target in ((BOOKS, "ods"), (XLSX_BOOK, "xlsx:Calc MS Excel 2007 XML")):
            for name, sheets in books.items():
                fods = os.path.join(tmp, name + ".fods")
                with open(fods, "w", encoding="utf-8") as f:
                    f.write(workbook(sheets))
                convert(tmp, fods, target, out)


if __name__ == "__main__":
    main()
