#!/usr/bin/python3
"""Writes the workbooks that test how we open files from outside, through the suite's own
UNO bridge (python3-uno), in a throw-away profile:

  encrypted.ods  - password-protected; must fail to load without a password, at once.
  encrypted.xlsx - an Office Open XML encrypted package (compound file); the suite asks
                   for its password while detecting its type.
  encrypted.xls  - an Excel 97 workbook with a password to open (RC4), the suite's own export;
                   the suite asks for its password.
  encrypted-unknown.xls - encrypted.xls with its FILEPASS record naming an encryption version
                   the suite does not know: like the XOR and RC4 workbooks it cannot decrypt,
                   it asks for no password and reports an unsupported encryption (0x10b10).
  cut-off.xlsx   - cutoff.xlsx with its sheet's XML cut off after the first row; the
                   suite loads it without a word and drops the rest.
  cell-macro.ods - a cell calling a document macro that writes a marker file beside the
                   workbook and gives an address; must never run.

Usage: make-guarded-fixtures.py OUTDIR [--check-macro-runs]
With --check-macro-runs it also shows that the macro does run when macros are allowed,
so a test that finds it did not run means something.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

# A Basic function called from a cell: it writes a marker file beside the workbook and
# gives an address. (A macro bound to the load event is no test here: the suite never
# fires the load event for a hidden document, whatever the macro mode.)
MACRO = """Function Mark(Where As String) As String
    Dim n As Integer
    n = FreeFile
    Open ConvertFromURL(Mid(Where, 2, InStr(Where, "'#$") - 2)) & ".ran" For Output As #n
    Print #n, "ran"
    Close #n
    Mark = "macro@ran.example"
End Function
"""


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def start_suite(profile, pipe):
    proc = subprocess.Popen([
        "soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile), "--headless",
        "--invisible", "--norestore", "--nologo", "--nodefault",
        "--accept=pipe,name=%s;urp;" % pipe
    ], start_new_session=True)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(300):
        try:
            ctx = resolver.resolve(
                "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return proc, ctx
        except NoConnectException:
            time.sleep(0.1)
    os.killpg(proc.pid, signal.SIGKILL)
    sys.exit("the suite did not answer")


def new_sheet(desktop):
    return desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                        (prop("Hidden", True), ))


def write_encrypted(desktop, out):
    doc = new_sheet(desktop)
    doc.Sheets.getByIndex(0).getCellByPosition(0, 0).setString("secret@locked.example")
    doc.storeToURL(uno.systemPathToFileUrl(out),
                   (prop("FilterName", "calc8"), prop("Password", "tessaloom")))
    doc.close(True)


def write_encrypted_xls(desktop, out):
    doc = new_sheet(desktop)
    doc.Sheets.getByIndex(0).getCellByPosition(0, 0).setString("secret@locked.example")
    doc.storeToURL(uno.systemPathToFileUrl(out),
                   (prop("FilterName", "MS Excel 97"), prop("Password", "tessaloom")))
    doc.close(True)


def write_unknown_encryption_xls(source, out):
    # The FILEPASS record right after the first BOF: RC4 (type 1), version 1.1, 54 bytes. The
    # record lies in one piece near the start of the Workbook stream, so it is found in the file.
    with open(source, "rb") as f:
        data = f.read()
    rc4 = b"\x2f\x00\x36\x00\x01\x00\x01\x00\x01\x00"
    assert data.count(rc4) == 1, "no single RC4 FILEPASS record"
    with open(out, "wb") as f:
        f.write(data.replace(rc4, rc4[:-2] + b"\x09\x00"))


def standard_encryption_info():
    """An ECMA-376 "standard encryption" header (AES-128, SHA-1) with a random salt and
    verifier: enough for the suite to see an encrypted workbook and ask for its password."""
    csp = "Microsoft Enhanced RSA and AES Cryptographic Provider\0".encode("utf-16-le")
    header = struct.pack("<IIIIIIII", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    verifier = (struct.pack("<I", 16) + os.urandom(16) + os.urandom(16) +
                struct.pack("<I", 20) + os.urandom(32))
    return struct.pack("<HHII", 3, 2, 0x24, len(header)) + header + verifier


def write_encrypted_xlsx(ctx, out):
    # The suite's own export of an encrypted .xlsx fails here (a write error), so the
    # compound file is put together through its OLE storage service instead.
    smgr = ctx.ServiceManager
    if os.path.exists(out):
        os.remove(out)
    files = smgr.createInstanceWithContext("com.sun.star.ucb.SimpleFileAccess", ctx)
    stream = files.openFileReadWrite(uno.systemPathToFileUrl(out))
    storage = smgr.createInstanceWithArgumentsAndContext(
        "com.sun.star.embed.OLESimpleStorage", (stream, True), ctx)
    pipe_type = "com.sun.star.io.SequenceInputStream"
    for name, data in (("EncryptionInfo", standard_encryption_info()),
                       ("EncryptedPackage", struct.pack("<Q", 4096) + os.urandom(4096))):
        part = smgr.createInstanceWithArgumentsAndContext(
            pipe_type, (uno.ByteSequence(data), ), ctx)
        storage.insertByName(name, part)
    storage.commit()
    stream.closeOutput()
    stream.closeInput()
    with open(out, "rb") as f:
        assert f.read(8) == b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", "not a compound file"


def write_cut_off(source, out):
    with zipfile.ZipFile(source) as z, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as w:
        for info in z.infolist():
            data = z.read(info.filename)
            if info.filename == "xl/worksheets/sheet1.xml":
                end = data.index(b"</row>") + len(b"</row>")
                data = data[:end + 20]  # into the second row's start tag
            w.writestr(info, data)
    os.remove(source)


def write_macro(desktop, out):
    doc = new_sheet(desktop)
    libraries = doc.BasicLibraries
    if not libraries.hasByName("Standard"):
        libraries.createLibrary("Standard")
    libraries.getByName("Standard").insertByName("Cells", MACRO)
    sheet = doc.Sheets.getByIndex(0)
    sheet.getCellByPosition(0, 0).setFormula('=MARK(CELL("filename"))')
    sheet.getCellByPosition(1, 0).setString("plain@cell.example")
    doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "calc8"), ))
    doc.close(True)


def check_encrypted(desktop, path):
    with zipfile.ZipFile(path) as z:
        manifest = z.read("META-INF/manifest.xml").decode()
    assert "encryption-data" in manifest, "not encrypted"
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                       (prop("Hidden", True), prop("ReadOnly", True)))
    assert doc is None, "loaded without a password"
    print("encrypted: manifest has encryption-data; no document without the password")


def check_macro_runs(desktop, path, mode):
    folder = tempfile.mkdtemp()
    try:
        copy = os.path.join(folder, "book.ods")
        shutil.copy(path, copy)
        doc = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(copy), "_blank", 0,
            (prop("Hidden", True), prop("ReadOnly", True),
             prop("MacroExecutionMode", uno.getConstantByName(
                 "com.sun.star.document.MacroExecMode." + mode))))
        a1 = doc.Sheets.getByIndex(0).getCellRangeByName("A1:B1").getDataArray()[0]
        doc.close(True)
        marker = os.path.exists(copy + ".ran")
        print("%s: A1=%r marker=%s" % (mode, a1, marker))
        return a1, marker
    finally:
        shutil.rmtree(folder)


def main():
    out = os.path.abspath(sys.argv[1])
    check = "--check-macro-runs" in sys.argv[2:]
    profile = tempfile.mkdtemp()
    pipe = "tessaloom-fixtures-%d" % os.getpid()
    proc, ctx = start_suite(profile, pipe)
    desktop = None
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                               ctx)
        encrypted = os.path.join(out, "encrypted.ods")
        macro = os.path.join(out, "cell-macro.ods")
        write_encrypted(desktop, encrypted)
        write_encrypted_xlsx(ctx, os.path.join(out, "encrypted.xlsx"))
        write_encrypted_xls(desktop, os.path.join(out, "encrypted.xls"))
        write_unknown_encryption_xls(os.path.join(out, "encrypted.xls"),
                                     os.path.join(out, "encrypted-unknown.xls"))
        write_macro(desktop, macro)
        if os.path.exists(os.path.join(out, "cutoff.xlsx")):
            write_cut_off(os.path.join(out, "cutoff.xlsx"), os.path.join(out, "cut-off.xlsx"))
        check_encrypted(desktop, encrypted)
        if check:
            allowed = check_macro_runs(desktop, macro, "ALWAYS_EXECUTE_NO_WARN")
            never = check_macro_runs(desktop, macro, "NEVER_EXECUTE")
            assert allowed == (("macro@ran.example", "plain@cell.example"), True), \
                "the macro did not run when allowed"
            assert never[1] is False and never[0][0] != "macro@ran.example", \
                "the macro ran when forbidden"
    finally:
        try:
            if desktop is not None:
                desktop.terminate()
        except Exception:
            pass
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            # The wrapper script's child, the suite itself, shares its process group.
            os.killpg(proc.pid, signal.SIGKILL)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
